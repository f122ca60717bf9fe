#pragma once

#include "results/ComputeScore.h"
#include "shell/Window.h"

class DataSource;
class QLabel;
class QTableView;

/// The score sheet: shows the score, the verdict and the breakdown by category once the exam
/// has ended, prints itself, opens the wrong-answer review and, on Exit, clears the exam's
/// answers and returns to the main window. Window name `Form3`.
class ScoreSheet : public Window {
    Q_OBJECT
public:
    ScoreSheet();

    /// Scores the exam and fills in the sheet; runs once, before the sheet is first shown.
    void ComputeScoreSheet();
    /// The edition's title, the pass mark into the shared state and its label.
    void SetPassMark();

    void cmdPrint_Click();
    void CmdAnswers_Click();
    void CmdExit_Click();

    const ExamScore& score() const { return m_score; }

protected:
    bool load() override;
    void unloadSteps() override;
    void closeRequested() override;

private:
    QLabel* m_examTitle;
    QLabel* m_candName;
    QLabel* m_examDate;
    QLabel* m_examTime;
    QLabel* m_passScore;
    QLabel* m_scoreObtained;
    QLabel* m_verdict;
    QLabel* m_totals[maxCategories];
    QLabel* m_corrects[maxCategories];
    QLabel* m_percents[maxCategories];
    QTableView* m_grid1;
    QTableView* m_grid2;
    DataSource* m_data[4];
    ExamScore m_score;
    bool m_computed = false;
};
