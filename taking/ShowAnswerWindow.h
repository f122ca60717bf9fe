#pragma once

#include "shell/Window.h"

class DataSource;
class QLabel;
class QPlainTextEdit;
class QTimer;

/// The show-answer window: the answer key's row of the question on the exam screen, with its
/// choices (two to four, its own only), the correct ones ticked, and explanation, and a clock of
/// the time spent here. Return goes back to the exam on the same question; the exam clock runs on
/// meanwhile. Window name `Form5`.
class ShowAnswerWindow : public Window {
    Q_OBJECT
public:
    ShowAnswerWindow();
    /// The statement of exam `n`: its answer key joined with the shown-answer table.
    static QString answerStatement(int n);

    void cmdEnd_Click();
    void Timer1_Timer();
    qint16 elapsedSeconds() const { return m_elapsedSeconds; }
    QTimer* timer() const { return m_timer; }

protected:
    bool load() override;
    void unloadSteps() override;
    void closeRequested() override { cmdEnd_Click(); }

private:
    /// Shows the rows of the question's own choices only.
    void showChoices();

    DataSource* m_data1;
    QPlainTextEdit* m_answers[4];
    QWidget* m_correct[4];
    QLabel* m_clock;
    QTimer* m_timer;
    qint16 m_elapsedSeconds = 0;
};
