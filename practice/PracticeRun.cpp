#include "practice/PracticeRun.h"

#include "editions/Edition.h"
#include "practice/PracticeBank.h"
#include "practice/PracticeState.h"
#include "shell/SharedState.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QRandomGenerator>

PracticeRun& PracticeRun::instance()
{
    static PracticeRun run;
    return run;
}

PracticeRun::PracticeRun() = default;
PracticeRun::~PracticeRun() = default;

QString PracticeRun::bankFile()
{
    return QString::fromLatin1(editionSettings().DatabaseFile);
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

QuestionHistory PracticeRun::history()
{
    return History(History::fileFor(bankFile())).questionHistory();
}

int PracticeRun::start(const SessionChoice& choice, const PracticePool& pool,
                       const QuestionHistory& history)
{
    QRandomGenerator random(QRandomGenerator::system()->generate64());
    const QVector<QuestionRef> drawn =
        drawQuestions(eligibleQuestions(pool, history, choice), choice.count, random);
    if (drawn.isEmpty())
        return 0;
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
    QVector<int> exams;
    for (int n = 1; n <= editionSettings().ExamCount; ++n)
        exams.append(n);
    const PracticePool all = pool(exams);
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
    const QDateTime now = QDateTime::currentDateTime();
    attempt.takenAt =
        QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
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
    History(History::fileFor(bankFile())).record(attempt);
    state().clear();
}
