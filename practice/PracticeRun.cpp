#include "practice/PracticeRun.h"

#include "editions/Edition.h"
#include "practice/PracticeBank.h"
#include "practice/PracticeState.h"
#include "shell/BankInUse.h"
#include "shell/SharedState.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QRandomGenerator>

namespace {

std::function<QDateTime()>& testClock()
{
    static std::function<QDateTime()> c;
    return c;
}

/// A session of given questions: every category, shuffled, with feedback after each question.
SessionChoice reviewChoice(int count)
{
    SessionChoice choice;
    choice.count = count;
    return choice;
}

} // namespace

PracticeRun& PracticeRun::instance()
{
    static PracticeRun run;
    return run;
}

PracticeRun::PracticeRun()
{
    // The working state's connection goes with the application, while Qt SQL is still there to
    // close it: left to the end of the program, it would be closed after Qt SQL is gone.
    qAddPostRoutine([] { instance().m_state.reset(); });
}
PracticeRun::~PracticeRun() = default;

QString PracticeRun::bankFile()
{
    return BankInUse::file();
}

PracticeState& PracticeRun::state()
{
    // The file beside the bank as the working folder names it now.
    const QString path = PracticeState::fileFor(bankFile());
    if (!m_state || m_state->path() != path)
        m_state = std::make_unique<PracticeState>(path);
    return *m_state;
}

PracticePool PracticeRun::pool(const QVector<int>& exams)
{
    Database bank = Database::open(bankFile());
    return PracticeBank::loadPool(bank, exams);
}

QVector<int> PracticeRun::exams()
{
    QVector<int> exams;
    for (int n = 1; n <= editionSettings().ExamCount; ++n)
        exams.append(n);
    return exams;
}

QDateTime PracticeRun::now()
{
    const QDateTime t = testClock() ? testClock()() : QDateTime::currentDateTime();
    // To the second, as the history keeps it.
    return QDateTime(t.date(), QTime(t.time().hour(), t.time().minute(), t.time().second()));
}

void PracticeRun::setClock(std::function<QDateTime()> c)
{
    testClock() = std::move(c);
}

History PracticeRun::historyFile() const
{
    return History::forBank(bankFile());
}

QuestionHistory PracticeRun::history()
{
    return historyFile().questionHistory(now().date());
}

int PracticeRun::dueCount()
{
    return historyFile().dueCount(now().date(), exams());
}

QDate PracticeRun::nextDue()
{
    return historyFile().nextDue(now().date(), exams());
}

int PracticeRun::dueLimit()
{
    return historyFile().dueLimit();
}

void PracticeRun::setDueLimit(int limit)
{
    historyFile().setDueLimit(limit);
}

int PracticeRun::startDue()
{
    const History known = historyFile();
    const QVector<QuestionRef> due = known.dueQuestions(now().date(), exams(), known.dueLimit());
    SessionChoice choice = reviewChoice(int(due.size()));
    choice.pick = QuestionPick::Due;
    return due.isEmpty() ? 0 : begin(choice, due);
}

int PracticeRun::startQuestions(const QVector<QuestionRef>& refs)
{
    QVector<QuestionRef> asked;
    const QVector<int> mine = exams();
    for (const QuestionRef& r : refs)
        if (mine.contains(r.exam) && !asked.contains(r))
            asked.append(r);
    return asked.isEmpty() ? 0 : begin(reviewChoice(int(asked.size())), asked);
}

int PracticeRun::start(const SessionChoice& choice, const PracticePool& pool,
                       const QuestionHistory& history)
{
    QRandomGenerator random(QRandomGenerator::system()->generate64());
    const QVector<QuestionRef> eligible = eligibleQuestions(pool, history, choice);
    // Due questions are asked most overdue first; any others at random.
    const QVector<QuestionRef> drawn = choice.pick == QuestionPick::Due
                                           ? eligible.mid(0, std::max(0, choice.count))
                                           : drawQuestions(eligible, choice.count, random);
    return drawn.isEmpty() ? 0 : begin(choice, drawn);
}

int PracticeRun::begin(const SessionChoice& choice, const QVector<QuestionRef>& drawn)
{
    QRandomGenerator random(QRandomGenerator::system()->generate64());
    QVector<PracticeQuestion> questions;
    {
        Database bank = Database::open(bankFile());
        questions = PracticeBank::loadQuestions(bank, drawn);
    }
    if (questions.isEmpty())
        return 0;
    QVector<SessionItem> items;
    items.reserve(questions.size());
    for (const PracticeQuestion& q : questions) {
        SessionItem item;
        item.question = q;
        item.order = choiceOrder(item.choiceCount(), choice.shuffle, random);
        items.append(item);
    }
    SessionChoice asked = choice;
    asked.count = int(items.size());
    PracticeSession session(asked, items);
    // The working state is written before the session counts as started: a session that
    // cannot be kept does not begin.
    state().begin(session);
    m_session = session;
    m_result = {};
    m_lastSaved = 0;
    m_active = true;
    return m_session.count();
}

int PracticeRun::startMistakes()
{
    const PracticePool all = pool(exams());
    const QuestionHistory known = history();
    SessionChoice choice;
    for (int k = 0; k < all.categories.size(); ++k)
        choice.categories.insert(k);
    choice.pick = QuestionPick::AnsweredWrong;
    choice.count = int(all.questions.size());
    return start(choice, all, known);
}

void PracticeRun::save()
{
    if (!m_active)
        return;
    // The item the screen moved off is written too, so a move writes what was left behind.
    const int current = m_session.current();
    if (m_lastSaved >= 0 && m_lastSaved != current)
        state().saveItem(m_session, m_lastSaved);
    state().saveItem(m_session, current);
    m_lastSaved = current;
}

void PracticeRun::finish()
{
    if (!m_active)
        return;
    m_result = m_session.result();
    try {
        save();
    } catch (const StoreError&) {
        // The history below keeps the session; a working state that could not be written last
        // does not stop it from being recorded.
    }

    Attempt attempt;
    attempt.takenAt = now();
    attempt.kind = RunKind::Practice;
    attempt.edition = edition().traits.isDemo ? QStringLiteral("demo") : QStringLiteral("pro");
    attempt.exam = m_session.choice().exam;
    attempt.candidate = sharedState().CandidateName;
    attempt.asked = m_result.asked;
    attempt.right = m_result.right;
    attempt.score = m_result.asked > 0 ? m_result.right * 1000 / m_result.asked : 0;
    attempt.secondsUsed = m_result.secondsUsed;
    for (const SessionResult::Category& c : m_result.categories)
        attempt.categories.append({c.name, c.right, c.total});
    for (const SessionItem& item : m_session.items())
        attempt.questions.append(
            {item.question.ref, item.givenLetters(), item.right(), item.seconds, item.marked});
    {
        Database bank = Database::open(bankFile());
        attempt.testName = PracticeBank::testName(bank);
    }
    // The session ends for the screens either way; its working state is dropped only once the
    // history holds it, so answers that could not be recorded are not lost.
    m_active = false;
    History::forBank(bankFile()).record(attempt);
    state().clear();
}

PracticeState::Kept PracticeRun::interrupted()
{
    if (m_active)
        return {};
    return state().read();
}

int PracticeRun::resume(const PracticeState::Kept& kept)
{
    // Only the edition's exams, each question once: the file is read as anyone may have left it.
    const QVector<int> mine = exams();
    QVector<QuestionRef> refs;
    for (const QuestionRef& r : kept.refs)
        if (mine.contains(r.exam) && !refs.contains(r))
            refs.append(r);
    QVector<PracticeQuestion> questions;
    {
        Database bank = Database::open(bankFile());
        questions = PracticeBank::loadQuestions(bank, refs);
    }
    QVector<SessionItem> items;
    int current = 0;
    for (const PracticeQuestion& q : questions) {
        const auto found =
            std::find_if(kept.items.begin(), kept.items.end(),
                         [&](const SessionItem& i) { return i.question.ref == q.ref; });
        SessionItem item = *found;
        item.question = q;
        // A question that lost choices since: its plain order, and no answer to a choice gone.
        const int count = item.choiceCount();
        for (int p = 0; p < count; ++p)
            if (item.order[size_t(p)] >= count)
                item.order = {0, 1, 2, 3};
        for (int c = count; c < 4; ++c)
            item.given[size_t(c)] = false;
        if (found - kept.items.begin() == kept.current)
            current = int(items.size());
        items.append(item);
    }
    if (items.isEmpty())
        return 0;
    SessionChoice choice = kept.choice;
    choice.count = int(items.size());
    PracticeSession session(choice, items);
    session.restore(current, kept.elapsed);
    state().begin(session);
    m_session = session;
    m_result = {};
    m_lastSaved = current;
    m_active = true;
    return m_session.count();
}

void PracticeRun::discardInterrupted()
{
    if (!m_active)
        state().clear();
}
