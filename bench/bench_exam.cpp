// What a candidate waits for, at every bank size: the draw, opening the exam screen, moving
// between questions, scoring, clearing the answers, and the answer-key review.
#include "app/Windows.h"
#include "bench/BenchBank.h"
#include "editions/Edition.h"
#include "results/ComputeScore.h"
#include "review/KeyReview.h"
#include "shell/Ops.h"
#include "shell/SharedState.h"
#include "shell/WindowRegistry.h"
#include "store/AnswerFlags.h"
#include "store/BankGuard.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "taking/DrawQuestionSet.h"
#include "taking/ExamScreen.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <benchmark/benchmark.h>
#include <optional>

namespace {

QString bankFile()
{
    return QString::fromLatin1(editionSettings().DatabaseFile);
}
WindowRegistry& windows()
{
    return WindowRegistry::instance();
}

// Runs the benchmark in the bank's folder, as the program runs in its working directory.
void enterBank(benchmark::State& state)
{
    QDir::setCurrent(benchBankFolder(int(state.range(0)), state.range(1) != 0));
    sharedState() = SharedState();
    sharedState().ExamMode = 1;
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// What the event loop does between a person's clicks: the events the screens posted (layouts,
// repaints) delivered and released windows deleted. Without it they pile up in the queue, and
// each later post and deletion searches a longer queue: a cost the programs never pay.
void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The bank kept open between uses, as in the programs; ended and begun again to measure the
// first exam of a run.
std::optional<Database::KeepOpen>& keepOpen()
{
    static std::optional<Database::KeepOpen> keep;
    return keep;
}

// The first draw of a run: the bank is opened anew, and only what the program does before the
// draw has run on it (the exam menu's check of the tables and its read of the IDs while the
// name prompt shows, the exam screen's reset of answers).
void BM_Draw(benchmark::State& state)
{
    enterBank(state);
    quint64 seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        keepOpen().reset();
        keepOpen().emplace();
        {
            Database db = Database::open(bankFile());
            Schema::requireExamTables(db, 1);
            Schema::readIdsAhead(db, 1);
        }
        // The event loop turns while the name prompt, the exam information and the notice show.
        QCoreApplication::processEvents();
        {
            Database db = Database::open(bankFile());
            ResetAnswerFlags(db, 1);
        }
        state.ResumeTiming();
        int count = editionSettings().DrawSize;
        if (DrawQuestionSet(count, {QString(), seed++}) != DrawOutcome::Drawn)
            state.SkipWithError("draw failed");
    }
}

// A later draw of the same run, on the connection the earlier ones kept open.
void BM_DrawAgain(benchmark::State& state)
{
    enterBank(state);
    quint64 seed = 1;
    for (auto _ : state) {
        int count = editionSettings().DrawSize;
        if (DrawQuestionSet(count, {QString(), seed++}) != DrawOutcome::Drawn)
            state.SkipWithError("draw failed");
    }
}

void BM_DrawRefused(benchmark::State& state)
{
    enterBank(state);
    for (auto _ : state) {
        int count = int(state.range(0)) + 1;
        if (DrawQuestionSet(count) != DrawOutcome::BankTooSmall)
            state.SkipWithError("the draw was not refused");
    }
}

void BM_OpenExamScreen(benchmark::State& state)
{
    enterBank(state);
    for (auto _ : state) {
        sharedState().ExamMode = 1;
        if (!windows().show(QStringLiteral("Form211")))
            state.SkipWithError("the exam screen did not open");
        state.PauseTiming();
        windows().release(QStringLiteral("Form211"));
        settle();
        sharedState().QuestionNumber = 0;
        state.ResumeTiming();
    }
}

ExamScreen* openExam()
{
    sharedState().ExamMode = 1;
    windows().show(QStringLiteral("Form211"));
    return qobject_cast<ExamScreen*>(windows().find(QStringLiteral("Form211")));
}

void closeExam()
{
    windows().release(QStringLiteral("Form211"));
    settle();
}

void BM_NextWithAnswer(benchmark::State& state)
{
    enterBank(state);
    ExamScreen* exam = openExam();
    bool forward = true;
    for (auto _ : state) {
        state.PauseTiming();
        settle();
        state.ResumeTiming();
        auto* check = exam->findChild<QCheckBox*>(QStringLiteral("Check2"));
        check->setChecked(!check->isChecked());
        if (sharedState().QuestionNumber == editionSettings().DrawSize)
            forward = false;
        else if (sharedState().QuestionNumber == 1)
            forward = true;
        forward ? exam->CmdNextQ_Click() : exam->cmdPrevQ_Click();
    }
    closeExam();
}

void BM_JumpWholeSet(benchmark::State& state)
{
    enterBank(state);
    ExamScreen* exam = openExam();
    for (auto _ : state) {
        for (int i = 0; i < editionSettings().DrawSize; ++i)
            exam->CmdNextQ_Click();
        for (int i = 0; i < editionSettings().DrawSize; ++i)
            exam->cmdPrevQ_Click();
        state.PauseTiming();
        settle();
        state.ResumeTiming();
    }
    closeExam();
}

void BM_ComputeScore(benchmark::State& state)
{
    enterBank(state);
    int count = editionSettings().DrawSize;
    DrawQuestionSet(count, {QString(), 7});
    Database db = Database::open(bankFile());
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeScore(db, 1));
}

void BM_ResetAnswerFlags(benchmark::State& state)
{
    enterBank(state);
    int count = editionSettings().DrawSize;
    DrawQuestionSet(count, {QString(), 7});
    Database db = Database::open(bankFile());
    for (auto _ : state) {
        state.PauseTiming();
        db.execute(QStringLiteral(
            "UPDATE exam1 SET correctanswer2 = 1 WHERE ID IN (SELECT ID FROM tblrandom)"));
        state.ResumeTiming();
        ResetAnswerFlags(db, 1);
    }
}

void BM_OpenReview(benchmark::State& state)
{
    enterBank(state);
    for (auto _ : state) {
        sharedState().ExamMode = 11;
        windows().show(QStringLiteral("Form11"));
        state.PauseTiming();
        windows().release(QStringLiteral("Form11"));
        settle();
        state.ResumeTiming();
    }
}

void BM_ReviewStep(benchmark::State& state)
{
    enterBank(state);
    sharedState().ExamMode = 11;
    windows().show(QStringLiteral("Form11"));
    auto* review = qobject_cast<KeyReview*>(windows().find(QStringLiteral("Form11")));
    for (auto _ : state) {
        state.PauseTiming();
        settle();
        state.ResumeTiming();
        if (review->reviewQuestionNumber() >= 200)
            review->cmdEnd_Click();
        review->CmdNextQ_Click();
    }
    windows().release(QStringLiteral("Form11"));
    settle();
}

// The memory an exam takes on top of the program: resident size with the exam screen open.
void BM_ExamMemory(benchmark::State& state)
{
    enterBank(state);
    long before = 0, during = 0;
    for (auto _ : state) {
        before = residentKiB();
        ExamScreen* exam = openExam();
        for (int i = 0; i < editionSettings().DrawSize; ++i)
            exam->CmdNextQ_Click();
        during = residentKiB();
        closeExam();
    }
    state.counters["rss_kib"] = double(during);
    state.counters["rss_growth_kib"] = double(during - before);
}

// Opening the bank anew, as the first use of a run does: the checks of the files beside it,
// the connection's limits, the check of its schema and the engine's own opening. Another
// connection stays open meanwhile, so no close copies the log into the bank.
void BM_OpenBank(benchmark::State& state)
{
    enterBank(state);
    keepOpen().reset();
    {
        Database holder = Database::open(bankFile());
        for (auto _ : state) {
            Database db = Database::open(bankFile());
            benchmark::DoNotOptimize(db.isOpen());
        }
    }
    keepOpen().emplace();
}

// The guards alone, on an open connection: the checks of the bank and the files beside it
// (with its log looked at, as at a run's first open) and of the schema.
void BM_BankGuards(benchmark::State& state)
{
    enterBank(state);
    Database db = Database::open(bankFile());
    const QVariant handle = db.handle().driver()->handle();
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.constData());
    const QString path = QFileInfo(bankFile()).absoluteFilePath();
    for (auto _ : state) {
        if (!BankGuard::checkFiles(path, false).isEmpty() ||
            !BankGuard::checkSchema(connection).isEmpty())
            state.SkipWithError("the bank was refused");
    }
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int gaps : {0, 1})
        for (int size : benchSizes())
            b->Args({size, gaps});
    b->ArgNames({"questions", "gaps"});
    b->Unit(benchmark::kMillisecond);
}

} // namespace

// Each iteration opens the bank anew, untimed: a short minimum keeps the run's length in bounds.
BENCHMARK(BM_Draw)->Apply(sizes)->MinTime(0.1);
BENCHMARK(BM_DrawAgain)->Apply(sizes);
BENCHMARK(BM_DrawRefused)->Apply(sizes);
BENCHMARK(BM_OpenExamScreen)->Apply(sizes);
BENCHMARK(BM_NextWithAnswer)->Apply(sizes);
BENCHMARK(BM_JumpWholeSet)->Apply(sizes);
BENCHMARK(BM_ComputeScore)->Apply(sizes);
BENCHMARK(BM_ResetAnswerFlags)->Apply(sizes);
BENCHMARK(BM_OpenReview)->Apply(sizes);
BENCHMARK(BM_ReviewStep)->Apply(sizes);
BENCHMARK(BM_OpenBank)->Apply(sizes);
BENCHMARK(BM_BankGuards)->Apply(sizes);
BENCHMARK(BM_ExamMemory)->Apply(sizes)->Iterations(1);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    keepOpen().emplace();
    registerAllWindows();
    // A bank too small for the draw is refused with a message; here nobody reads it.
    Ops::setMessageBoxHandler([](const QString&) { return int(Ops::Ok); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    windows().releaseAll();
    keepOpen().reset();
    return 0;
}
