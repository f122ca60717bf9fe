#pragma once

#include "shell/Window.h"

class DataSource;
class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QWidget;

/// The wrong-answer review of one exam (window names `Form41`, `Form42`, `Form43`): steps through
/// the questions answered wrongly with their choices (their own only), the correct ones beside the
/// candidate's, the explanation and the category, prints itself and returns to the score sheet.
class WrongAnswerReview : public Window {
    Q_OBJECT
public:
    explicit WrongAnswerReview(int exam);

    void cmdNextQ_Click();
    void cmdPrevQ_Click();
    void Picture1_Click();
    void cmdPrintQ_Click();
    void cmdScoreRep_Click();
    int exam() const { return m_exam; }

protected:
    bool load() override;
    void unloadSteps() override;
    void closeRequested() override;

private:
    void followExhibit();
    /// Shows the rows of the question's own choices only.
    void showChoices();
    /// The question on screen is spoken (see announceQuestion); `returnTo` moved to it.
    void announce(QWidget* returnTo);

    int m_exam;
    DataSource* m_questionData;
    QWidget* m_picture1;
    QPlainTextEdit* m_question;
    QPlainTextEdit* m_answers[4];
    QWidget* m_correct[4];
    QWidget* m_yours[4];
    QList<QPushButton*> m_buttons; ///< Previous, Next, Print Question, Score Report
};
