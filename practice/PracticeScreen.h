#pragma once

#include "shell/Controls.h"
#include "shell/Window.h"
#include "taking/Marks.h"

#include <functional>

class BankTextBox;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
struct SessionItem;

/// The practice screen (window name `frmPractice`): the running practice session one question
/// at a time, with its choices at their screen positions, the mark, the overview with jump,
/// the exhibit, the clock of a timed session, and, with feedback after each question, Check,
/// which locks the answer and shows right or wrong, the correct choices and the explanation.
/// Keys 1-4 and A-D choose the choice at that position. Every change is written through
/// PracticeRun::save(); the end records the session and shows its result.
class PracticeScreen : public Window, public ExamOverviewSource {
    Q_OBJECT
    /// The question shown, 1-based; the overview starts from it.
    Q_PROPERTY(int currentQuestion READ currentQuestion)
public:
    PracticeScreen();

    int currentQuestion() const;

    // What the candidate's clicks and keys run.
    void next();
    void previous();
    /// Chooses the choice at screen `position` (0-based), toggling it in a multi-answer question.
    /// False where the question has no such choice or its answer is locked.
    bool chooseAt(int position);
    /// Locks the answer and shows the feedback (only with feedback after each question).
    void check();
    /// Shows the correct choices and the explanation without locking the answer.
    void showAnswer();
    void togglePause();
    void openOverview();
    void openExhibit();
    /// Asks whether to end, and ends on Yes.
    void endSession();
    /// Ends at once: records the session and shows its result.
    void endNow();
    /// One second of the session's clock; ends a timed session on the tick that reaches its
    /// limit.
    void tick();
    QTimer* timer() const { return m_timer; }

    /// Retake My Mistakes from the main window: starts a session of the questions answered
    /// wrong the last time, or says that there are none.
    Q_INVOKABLE void retakeMistakes();
    /// Review Due Questions: starts a session of the questions due for review today, or says
    /// when the next one is due.
    Q_INVOKABLE void reviewDue();
    /// The caption of Review Due Questions, with today's count.
    Q_INVOKABLE QString dueMenuCaption();
    /// Asks how many due questions a review asks at most, and keeps the answer.
    Q_INVOKABLE void chooseDueLimit();
    /// Starts a session of the questions given as exam and ID pairs, one after the other
    /// (exam, id, exam, id, ...).
    Q_INVOKABLE void practiseQuestions(const QList<qint64>& examsAndIds);
    /// At the program's start: offers the session an earlier run left unfinished, resuming it on
    /// Yes and discarding it on No.
    Q_INVOKABLE void offerResume();

    // The overview's view of the running session.
    QVector<OverviewRow> overviewRows() const override;
    bool goToQuestion(int number) override;

protected:
    bool load() override;
    void unloadSteps() override;
    void closeRequested() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// Shows the current item: question, choices at their positions, mark, exhibit, feedback.
    void showItem();
    void showFeedback(const SessionItem& item);
    /// Takes the check boxes' state as the answer of a multi-answer question.
    void takeScreenChoices();
    /// Writes the session's working state, reporting a failure.
    void save();
    void moveTo(int index, QWidget* returnTo);
    /// Runs `starter` (which returns the number of questions asked) unless a session is running
    /// already, and shows the session it started; false when none started.
    bool startAndShow(const std::function<int()>& starter);

    QLabel* m_number;
    QLabel* m_category;
    QCheckBox* m_mark;
    QPushButton* m_pause;
    QLabel* m_clockCaption;
    QLabel* m_clock;
    QAbstractButton* m_exhibit;
    BankTextBox* m_question;
    BankTextBox* m_answers[4];
    QLabel* m_correctSigns[4];
    ChoiceControls m_choices;
    QLabel* m_feedbackCaption;
    BankTextBox* m_feedback;
    QPushButton* m_prev;
    QPushButton* m_next;
    QPushButton* m_check;
    QPushButton* m_showAnswer;
    QPushButton* m_overview;
    QPushButton* m_end;
    QTimer* m_timer;
    int m_answerShownFor = -1; ///< the item whose answer Show Answer shows
    int m_ticksSinceSave = 0;
    bool m_showing = false; ///< the screen is being filled: control changes are not answers
    bool m_ending = false;
};
