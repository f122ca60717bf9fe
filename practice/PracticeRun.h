#pragma once

#include "practice/PracticeSession.h"
#include "practice/PracticeState.h"

#include <QDateTime>
#include <functional>
#include <memory>

/// The practice session of this run of the program, shared by the practice windows: the
/// session window starts it, the practice screen moves through it, the result window reads it.
/// Every change that the screen makes goes through here, so the working state beside the bank
/// is written on every move.
class PracticeRun {
public:
    static PracticeRun& instance();

    /// The questions the bank offers for a new session, and where each stands for the
    /// candidate. Throws StoreError.
    PracticePool pool(const QVector<int>& exams);
    QuestionHistory history();

    /// Draws the session that `choice` asks for (shuffling as it says) from `pool` and starts
    /// it; its working state is written beside the bank. Returns the number of questions
    /// asked (0 when the choice leaves none, and nothing starts). Throws StoreError.
    int start(const SessionChoice& choice, const PracticePool& pool,
              const QuestionHistory& history);
    /// Starts a session of the questions answered wrong the last time they were asked, in
    /// every exam of the edition, with the usual settings. Returns the number asked, 0 when
    /// there are none. Throws StoreError.
    int startMistakes();

    /// Where the review schedule stands for the edition's exams today. Throws StoreError.
    int dueCount();
    /// The first day after today that a question falls due; null when none will.
    QDate nextDue();
    /// How many due questions a review session asks at most, and the candidate's change of it.
    int dueLimit();
    void setDueLimit(int limit);
    /// Starts a session of the questions due for review today, most overdue first, at most
    /// dueLimit() of them, with feedback after each question. Returns the number asked, 0 when
    /// none are due. Throws StoreError.
    int startDue();
    /// Starts a session of exactly `refs`, in that order, with feedback after each question;
    /// questions of other exams than the edition's, or that the bank no longer holds, are left
    /// out. Returns the number asked. Throws StoreError.
    int startQuestions(const QVector<QuestionRef>& refs);

    /// The session that an earlier run of the program left unfinished, as kept beside the bank;
    /// it has no items when there is none. Throws StoreError.
    PracticeState::Kept interrupted();
    /// Takes `kept` up again: its questions read from the bank, with its answers, marks, position
    /// and clock; the working state is written anew from it. Questions that the bank no longer
    /// holds are left out. Returns the number of questions; 0 when none is left, and nothing
    /// starts. Throws StoreError.
    int resume(const PracticeState::Kept& kept);
    /// Forgets the session an earlier run left. Throws StoreError.
    void discardInterrupted();

    /// The date and time the sessions go by: the system's clock, or the one a test sets (an
    /// empty function sets the system's back).
    static QDateTime now();
    static void setClock(std::function<QDateTime()> clock);

    bool active() const { return m_active; }
    PracticeSession& session() { return m_session; }

    /// Writes the current item and the clock. Throws StoreError.
    void save();
    /// Ends the session: records it in the progress history (kind Practice, every asked
    /// question) and clears the working state. The result stays readable through result().
    /// Throws StoreError when the history cannot be written; the result is kept all the same.
    void finish();
    const SessionResult& result() const { return m_result; }

    /// The edition's bank file, by bare name from the working folder.
    static QString bankFile();
    /// The edition's exam numbers.
    static QVector<int> exams();

private:
    PracticeRun();
    ~PracticeRun();
    PracticeState& state();
    History historyFile() const;
    /// Starts a session of `drawn` in that order, with `choice`'s settings.
    int begin(const SessionChoice& choice, const QVector<QuestionRef>& drawn);

    PracticeSession m_session;
    int m_lastSaved = -1; ///< the item written last, written again when the screen moved off it
    SessionResult m_result;
    bool m_active = false;
    std::unique_ptr<PracticeState> m_state;
};
