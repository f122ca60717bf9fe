// Practice sessions on a bank of 100,000 questions per exam with a history of 10,000 finished
// sessions of 60 questions: building a session (the bank's questions by category, where each
// stands in the history, the draw, the drawn questions' texts and the working state written),
// a move with its write, and Check with its write.
#include "editions/Edition.h"
#include "practice/PracticeRun.h"
#include "progress/History.h"
#include "store/Database.h"

#include "bench/BenchBank.h"

#include <QApplication>
#include <QDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int sessionSize = 60;

// `sessions` finished practice sessions of 60 questions of exam 1, spread over `questions`
// questions; one answer in four wrong, one in ten marked.
void writeHistory(const QString& path, int sessions, int questions)
{
    const History history(path);
    const QDateTime start =
        QDateTime::fromString(QStringLiteral("2026-01-01T08:00:00"), Qt::ISODate);
    for (int i = 0; i < sessions; ++i) {
        Attempt a;
        a.kind = RunKind::Practice;
        a.takenAt = start.addSecs(qint64(i) * 600);
        a.edition = QStringLiteral("pro");
        a.exam = 1;
        a.asked = sessionSize;
        for (int j = 0; j < sessionSize; ++j) {
            const qint64 id = 1 + (qint64(i) * sessionSize + j * 7) % questions;
            const bool right = (i + j) % 4 != 0;
            a.right += right ? 1 : 0;
            a.questions.append({{1, id},
                                right ? QStringLiteral("A") : QStringLiteral("B"),
                                right,
                                30,
                                (i + j) % 10 == 0});
        }
        a.score = a.right * 1000 / a.asked;
        for (int k = 0; k < 10; ++k)
            a.categories.append({QStringLiteral("Category %1").arg(k), 4, 6});
        history.record(a);
    }
}

// The bank and history measured, built once: the working folder is the bank's.
void prepare(int size)
{
    static int prepared = 0;
    if (prepared == size)
        return;
    const QString folder = benchBankFolder(size, false);
    QDir::setCurrent(folder);
    const QString history = History::fileFor(QString::fromLatin1(editionSettings().DatabaseFile));
    if (!QFile::exists(history))
        writeHistory(history, std::max(1, size / 10), size);
    prepared = size;
}

SessionChoice choiceOf(const PracticePool& pool)
{
    SessionChoice choice;
    choice.exam = 1;
    for (int k = 0; k < int(pool.categories.size()); k += 2)
        choice.categories.insert(k); // half the categories
    choice.pick = QuestionPick::AnsweredWrong;
    choice.count = sessionSize;
    return choice;
}

void BM_BuildSession(benchmark::State& state)
{
    prepare(int(state.range(0)));
    PracticeRun& run = PracticeRun::instance();
    int asked = 0;
    for (auto _ : state) {
        const PracticePool pool = run.pool({1});
        asked = run.start(choiceOf(pool), pool, run.history());
    }
    state.counters["asked"] = asked;
}

// The parts of building: what the session window reads when it opens (the bank's questions by
// category, where each stands in the history), and what Start does with them.
void BM_ReadPool(benchmark::State& state)
{
    prepare(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(PracticeRun::instance().pool({1}));
}

void BM_ReadQuestionHistory(benchmark::State& state)
{
    prepare(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(PracticeRun::instance().history());
}

void BM_StartFromRead(benchmark::State& state)
{
    prepare(int(state.range(0)));
    PracticeRun& run = PracticeRun::instance();
    const PracticePool pool = run.pool({1});
    const QuestionHistory history = run.history();
    for (auto _ : state)
        run.start(choiceOf(pool), pool, history);
}

void BM_PracticeMove(benchmark::State& state)
{
    prepare(int(state.range(0)));
    PracticeRun& run = PracticeRun::instance();
    const PracticePool pool = run.pool({1});
    run.start(choiceOf(pool), pool, run.history());
    PracticeSession& session = run.session();
    int step = 0;
    for (auto _ : state) {
        session.choose(step % 4);
        session.goTo((session.current() + 1) % session.count());
        run.save();
        ++step;
    }
}

void BM_Check(benchmark::State& state)
{
    prepare(int(state.range(0)));
    PracticeRun& run = PracticeRun::instance();
    const PracticePool pool = run.pool({1});
    run.start(choiceOf(pool), pool, run.history());
    PracticeSession& session = run.session();
    session.choose(0);
    for (auto _ : state) {
        session.mutableItem(session.current()).checked = false;
        session.check();
        benchmark::DoNotOptimize(session.currentItem().right());
        run.save();
    }
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (const int size : benchSizes())
        if (size >= 1000 || benchSizes().size() == 1)
            b->Arg(size);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_BuildSession)->Apply(sizes);
BENCHMARK(BM_ReadPool)->Apply(sizes);
BENCHMARK(BM_ReadQuestionHistory)->Apply(sizes);
BENCHMARK(BM_StartFromRead)->Apply(sizes);
BENCHMARK(BM_PracticeMove)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Check)->Apply(sizes)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The bank stays open between uses, as in the programs.
    Database::KeepOpen keepBankOpen;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
