#pragma once

#include "shell/Window.h"

#include <QVector>

class BankTextBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class ShownCheckBox;

/// The result of the practice session just ended (window name `frmPracticeResult`): right out
/// of asked with the percent, the time used, the result by category, then the review of the
/// wrong answers: for the one chosen from the list, its question, its choices in its own order
/// with the candidate's and the correct ones, and the explanation. Close goes back to the main
/// window.
class PracticeResultWindow : public Window {
    Q_OBJECT
public:
    PracticeResultWindow();

    /// Shows wrong answer `row` of the list in the review.
    void showWrong(int row);
    void closeResult();

protected:
    bool load() override;
    void closeRequested() override;

private:
    QLabel* m_result;
    QLabel* m_timeUsed;
    QTableWidget* m_categories;
    QLabel* m_wrongCaption;
    QListWidget* m_wrong;
    QWidget* m_review;
    BankTextBox* m_question;
    BankTextBox* m_answers[4];
    ShownCheckBox* m_yours[4];
    ShownCheckBox* m_correct[4];
    BankTextBox* m_explanation;
    QPushButton* m_close;
    QVector<int> m_wrongItems; ///< the session's item indexes, side by side with the list
};
