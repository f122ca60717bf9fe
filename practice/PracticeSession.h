#pragma once

#include "progress/History.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

class QRandomGenerator;

/// One question a practice session may ask, as the bank lists it: which one, and its category.
struct PoolQuestion {
    QuestionRef ref;
    int category = 0; ///< index into PracticePool::categories
};

/// Every question of the exams a session draws from, light enough to filter and count live.
struct PracticePool {
    QStringList categories;          ///< category names, in the order first met
    QVector<PoolQuestion> questions; ///< by exam, then by category as the bank's index has them
    /// Questions per category, side by side with `categories`.
    QVector<int> categoryCounts() const;
};

/// Which questions a session asks, before the count.
enum class QuestionPick { All, NeverAnswered, AnsweredWrong, Marked, Due };

/// What the candidate chose for a new session.
struct SessionChoice {
    int exam = 0;         ///< the exam whose questions are asked; 0 for every exam
    QSet<int> categories; ///< indexes into the pool's categories; empty asks none
    QuestionPick pick = QuestionPick::All;
    int count = 0;             ///< questions to ask
    int minutes = 0;           ///< time limit; 0 for none
    bool shuffle = true;       ///< choices in a new order per question
    bool feedbackEach = true;  ///< right or wrong after each question, else at the end
    bool examDayRules = false; ///< no pause, no shown answer, no feedback; ends when time is up
};

/// The questions of the pool that `choice` allows (exam, categories, pick), in pool order (the
/// most overdue first for the questions due for review); the count is not applied.
QVector<QuestionRef> eligibleQuestions(const PracticePool& pool, const QuestionHistory& history,
                                       const SessionChoice& choice);
/// `count` distinct questions of `from` at random, in the order they are asked; all of them
/// when it holds fewer.
QVector<QuestionRef> drawQuestions(const QVector<QuestionRef>& from, int count,
                                   QRandomGenerator& random);

/// A question as the practice screen shows it, in its own terms: its choices as the bank holds
/// them (two to four), and which of them are right.
struct PracticeQuestion {
    QuestionRef ref;
    QString question;
    QStringList answers;       ///< the question's own choices, two to four
    std::array<bool, 4> key{}; ///< right choices, by the question's own order
    QString explanation;
    QString questionType; ///< "single_answer" shows option buttons
    QString exhibit;      ///< picture file name, or empty
    QString category;
    bool singleAnswer() const { return questionType == QLatin1String("single_answer"); }
};

/// One asked question of a running session. Everything kept is in the question's own terms;
/// `order` maps a screen position to the question's own choice.
struct SessionItem {
    PracticeQuestion question;
    std::array<int, 4> order{0, 1, 2, 3}; ///< screen position -> own choice index
    std::array<bool, 4> given{};          ///< own choices given
    bool checked = false;                 ///< answer locked by Check
    bool marked = false;
    int seconds = 0; ///< time spent on the question

    int choiceCount() const { return int(question.answers.size()); }
    /// The own choice shown at screen position `position`.
    int ownChoice(int position) const { return order[size_t(position)]; }
    /// The screen position of own choice `own`.
    int position(int own) const;
    bool answered() const;
    /// Right when the given choices are exactly the key's (of the choices the question has).
    bool right() const;
    /// The own choices given as letters in own order ("AC"); empty when none.
    QString givenLetters() const;
};

/// A random order of `count` choices (the rest stay in place), or the plain order.
std::array<int, 4> choiceOrder(int count, bool shuffle, QRandomGenerator& random);

/// The result of a finished session.
struct SessionResult {
    int asked = 0;
    int right = 0;
    int percent = 0; ///< whole percent right, rounded down
    int secondsUsed = 0;
    struct Category {
        QString name;
        int right = 0;
        int total = 0;
    };
    QVector<Category> categories; ///< in the order first asked
    QVector<int> wrong;           ///< item indexes answered wrong or not at all
};

/// A running practice session: the asked questions in order, the answers given and the clock.
class PracticeSession {
public:
    PracticeSession() = default;
    PracticeSession(SessionChoice choice, QVector<SessionItem> items);

    const SessionChoice& choice() const { return m_choice; }
    const QVector<SessionItem>& items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    int current() const { return m_current; }
    const SessionItem& item(int index) const { return m_items[index]; }
    const SessionItem& currentItem() const { return m_items[m_current]; }

    /// Goes to item `index` (0-based); false when out of range.
    bool goTo(int index);
    /// Chooses the choice at screen `position` of the current item: a single-answer question
    /// takes it alone, a multi-answer one toggles it. Nothing changes once the item is checked
    /// or for a position the question has not. Returns whether anything changed.
    bool choose(int position);
    /// Sets the current item's given own choices from screen positions (as the controls show).
    void setGivenFromScreen(const std::array<bool, 4>& byPosition);
    /// Locks the current item's answer; false when it was already checked.
    bool check();
    void setMarked(bool marked);
    /// One second of the session: counted to the current item and to the clock.
    void tick();
    int elapsedSeconds() const { return m_elapsed; }
    /// Seconds left of a timed session, or -1 when it has no limit.
    int secondsLeft() const;
    bool timeUp() const { return secondsLeft() == 0; }
    /// Whether Check and feedback are offered after each question.
    bool feedbackEach() const { return m_choice.feedbackEach && !m_choice.examDayRules; }

    SessionResult result() const;

    /// For restoring a session's working state.
    void restore(int current, int elapsed) { m_current = current, m_elapsed = elapsed; }
    SessionItem& mutableItem(int index) { return m_items[index]; }

private:
    SessionChoice m_choice;
    QVector<SessionItem> m_items;
    int m_current = 0;
    int m_elapsed = 0;
};
