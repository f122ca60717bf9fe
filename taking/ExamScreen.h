#pragma once

#include "shell/Controls.h"
#include "shell/Window.h"
#include "taking/Marks.h"

class ClickableLabel;
class QAbstractButton;
class QCheckBox;
class DataSource;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

/// The exam screen: draws the question set when it opens, shows one drawn question at a time
/// with its choices (two to four), stores the candidate's choices in the exam table as it moves
/// between questions, counts down the exam's time and ends the exam. Window name `Form211`.
class ExamScreen : public Window, public ExamOverviewSource {
    Q_OBJECT
public:
    ExamScreen();

    /// The exam statement of exam `n`: its drawn questions joined with the draw table, in draw
    /// order.
    static QString examStatement(int n);

    // Handlers, as the candidate's clicks and the clock run them.
    void CmdNextQ_Click();
    void cmdPrevQ_Click();
    void cmdEndExam_Click();
    void Command1_Click();
    void Picture1_Click();
    void LblPause_Click();
    /// One second of the exam clock; ends the exam on the tick that reaches the limit.
    void Timer1_Timer();
    /// Opens the overview of the drawn questions over the exam.
    void cmdOverview_Click();

    // The overview's view of the running exam.
    QVector<OverviewRow> overviewRows() const override;
    bool goToQuestion(int number) override;
    /// The questions marked for review in this exam.
    const ReviewMarks& marks() const { return m_marks; }

    /// Seconds the exam has run (one per tick while the clock runs).
    qint16 elapsedSeconds() const { return m_elapsedSeconds; }
    QTimer* timer() const { return m_timer; }

protected:
    bool load() override;
    void unloadSteps() override;
    void closeRequested() override;

private:
    void applyChoiceRule();
    void showQuestionNumber();
    void followExhibit();
    /// The mark check box shows the current question's mark.
    void showMark();
    /// The question on screen is spoken: see announceQuestion. `returnTo` is the control that
    /// moved to it.
    void announce(QWidget* returnTo);
    /// Moves the exam record set, reporting a failure; false when it failed.
    bool move(void (DataSource::*step)());
    void abandonOpening();

    QLineEdit* m_text1;
    QLabel* m_recCount;
    ClickableLabel* m_pause;
    QLabel* m_clock;
    QAbstractButton* m_picture1;
    QPlainTextEdit* m_question;
    QPlainTextEdit* m_answers[4];
    QLineEdit* m_text3;
    ChoiceControls m_choices;
    QPushButton* m_endExam;
    QPushButton* m_showAnswer;
    QPushButton* m_prev;
    QPushButton* m_next;
    QCheckBox* m_mark;
    QPushButton* m_overview;
    ReviewMarks m_marks;
    QTimer* m_timer;
    DataSource* m_questionData;
    DataSource* m_data1;
    qint16 m_elapsedSeconds = 0;
    bool m_ending = false;
};
