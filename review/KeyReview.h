#pragma once

#include "shell/Controls.h"
#include "shell/Window.h"

class DataSource;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

/// The answer-key review of one exam (window names `Form11`, `Form12`, `Form13`): the whole key in
/// stored order, one question at a time with its correct choices and explanation, and a clock of
/// the time since the screen was first opened. Edits of the key's ticks, the question (full
/// edition) and the explanation are stored when the record set moves.
class KeyReview : public Window {
    Q_OBJECT
public:
    explicit KeyReview(int exam);

    void CmdNextQ_Click();
    void cmdPrevQ_Click();
    void Picture1_Click();
    void cmdEnd_Click();
    void Timer1_Timer();

    int exam() const { return m_exam; }
    qint16 reviewQuestionNumber() const { return m_reviewQuestionNumber; }
    qint16 elapsedSeconds() const { return m_elapsedSeconds; }
    QTimer* timer() const { return m_timer; }

protected:
    bool load() override;
    void closeRequested() override { cmdEnd_Click(); }

private:
    void applyChoiceRule();
    void showNumber();
    void followExhibit();
    /// The question on screen is spoken (see announceQuestion); `returnTo` moved to it.
    void announce(QWidget* returnTo);
    bool move(void (DataSource::*step)());

    int m_exam;
    DataSource* m_questionData;
    QLabel* m_counter;
    QLabel* m_clock;
    QWidget* m_picture1;
    QPlainTextEdit* m_question;
    QList<QPushButton*> m_buttons; ///< Previous, Next, End
    QLineEdit* m_text4;
    ChoiceControls m_choices;
    QTimer* m_timer;
    qint16 m_reviewQuestionNumber = 0;
    qint16 m_elapsedSeconds = 0;
    bool m_created = false;
};
