#pragma once

#include "practice/PracticeSession.h"

#include <memory>

class PracticeState;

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

private:
    PracticeRun();
    ~PracticeRun();
    PracticeState& state();

    PracticeSession m_session;
    int m_lastSaved = -1; ///< the item written last, written again when the screen moved off it
    SessionResult m_result;
    bool m_active = false;
    std::unique_ptr<PracticeState> m_state;
};
