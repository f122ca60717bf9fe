// Opening the Progress window on a history of 1,000 finished exams: reading the history file,
// filling the tables and laying out and painting the charts, until the window is shown. And a
// history of 10,000 finished practice sessions of 60 questions each over 100,000 questions: where
// each question stands read for a new session, one more session recorded, and the Progress window
// opened on it.
#include "app/Windows.h"
#include "editions/Edition.h"
#include "progress/History.h"
#include "shell/Window.h"
#include "shell/WindowRegistry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A history of `count` attempts over three exams and ten categories.
void writeHistory(const QString& path, int count)
{
    const History history(path);
    const QDateTime start =
        QDateTime::fromString(QStringLiteral("2026-01-01T08:00:00"), Qt::ISODate);
    for (int i = 0; i < count; ++i) {
        Attempt a;
        a.takenAt = start.addSecs(qint64(i) * 3600);
        a.edition = QStringLiteral("pro");
        a.exam = 1 + i % 3;
        a.testName = QStringLiteral("Pelnor Tavro Practice Exam");
        a.candidate = QStringLiteral("Candidate %1").arg(i % 7);
        a.score = (i * 37) % 1001;
        a.passMark = 690;
        a.passed = a.score >= 690;
        a.asked = 60;
        a.right = a.score * 60 / 1000;
        a.secondsUsed = 1800 + i % 2700;
        for (int k = 0; k < 10; ++k)
            a.categories.append({QStringLiteral("Category %1").arg(k), (i + k) % 7, 6});
        history.record(a);
    }
}

void BM_OpenProgressWindow(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    // TAVRO_BENCH_MAX_SIZE caps the history, so the test command's single run stays short.
    int count = int(state.range(0));
    if (qEnvironmentVariableIsSet("TAVRO_BENCH_MAX_SIZE"))
        count = std::min(count, qEnvironmentVariableIntValue("TAVRO_BENCH_MAX_SIZE"));
    writeHistory(History::fileFor(QString::fromLatin1(editionSettings().DatabaseFile)), count);
    WindowRegistry& windows = WindowRegistry::instance();
    for (auto _ : state) {
        windows.show(QStringLiteral("frmProgress"));
        Window* progress = windows.find(QStringLiteral("frmProgress"));
        progress->repaint(); // the charts are laid out and painted, as on the first frame
        state.PauseTiming();
        windows.release(QStringLiteral("frmProgress"));
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    QDir::setCurrent(previous);
}
BENCHMARK(BM_OpenProgressWindow)->Arg(1000)->Unit(benchmark::kMillisecond);

constexpr int questionsPerSession = 60;
constexpr int distinctQuestions = 100000;

// TAVRO_BENCH_MAX_SIZE caps the sessions and the questions, so the test command's single run
// stays short.
int capped(int size)
{
    if (qEnvironmentVariableIsSet("TAVRO_BENCH_MAX_SIZE"))
        return std::min(size, qEnvironmentVariableIntValue("TAVRO_BENCH_MAX_SIZE"));
    return size;
}

// Practice session `n` as it is recorded: 60 questions spread over every question of the three
// exams, about seven in ten right and one in ten marked, in ten categories.
Attempt practiceSession(int n, int questions)
{
    Attempt a;
    a.takenAt = QDateTime::fromString(QStringLiteral("2026-01-01T08:00:00"), Qt::ISODate)
                    .addSecs(qint64(n) * 600);
    a.edition = QStringLiteral("pro");
    a.exam = 0;
    a.testName = QStringLiteral("Pelnor Tavro Practice Exam");
    a.candidate = QStringLiteral("Candidate");
    a.kind = RunKind::Practice;
    a.asked = questionsPerSession;
    a.secondsUsed = 600 + n % 900;
    for (int k = 0; k < questionsPerSession; ++k) {
        // A step prime to the number of questions visits each of them in turn.
        const int q = int((qint64(n) * questionsPerSession + k) * 7919 % questions);
        const quint32 mix = quint32(n * 2654435761u + k * 40503u);
        AskedQuestion asked;
        asked.ref = {1 + q % 3, q / 3 + 1};
        asked.right = mix % 10 < 7;
        asked.given = asked.right ? QStringLiteral("A") : QStringLiteral("BC");
        asked.seconds = int(mix % 90);
        asked.marked = (mix >> 8) % 10 == 0;
        a.right += asked.right;
        a.questions.append(asked);
    }
    a.score = a.right * 1000 / a.asked;
    for (int k = 0; k < 10; ++k)
        a.categories.append({QStringLiteral("Category %1").arg(k), (n + k) % 7, 6});
    return a;
}

// The history of the practice benchmarks, written once for all of them in a folder of its own,
// under the name the Progress window reads there.
struct PracticeHistory {
    QTemporaryDir dir;
    QString path;
    int sessions = 0;
    int questions = 0;
};

PracticeHistory& practiceHistory()
{
    static PracticeHistory history;
    if (history.path.isEmpty()) {
        history.sessions = capped(10000);
        history.questions = capped(distinctQuestions);
        history.path =
            QDir(history.dir.path())
                .filePath(
                    QFileInfo(History::fileFor(QString::fromLatin1(editionSettings().DatabaseFile)))
                        .fileName());
        // Written where a commit costs no wait for the disk when the system has such a place
        // (the sessions' own commits are not what is measured here), then copied beside.
        QTemporaryDir memory(QStringLiteral("/dev/shm/bench_progress-XXXXXX"));
        const QString scratch =
            memory.isValid() ? memory.filePath(QStringLiteral("history.db")) : history.path;
        const History writer(scratch);
        for (int n = 0; n < history.sessions; ++n)
            writer.record(practiceSession(n, history.questions));
        if (scratch != history.path && !QFile::copy(scratch, history.path))
            qFatal("the history could not be copied");
    }
    return history;
}

void BM_QuestionHistory(benchmark::State& state)
{
    const PracticeHistory& fixture = practiceHistory();
    const History history(fixture.path);
    qsizetype answered = 0;
    for (auto _ : state) {
        const QuestionHistory standing = history.questionHistory();
        answered = standing.answered().size();
        benchmark::DoNotOptimize(answered);
    }
    state.counters["sessions"] = fixture.sessions;
    state.counters["answered"] = double(answered);
}
BENCHMARK(BM_QuestionHistory)->Unit(benchmark::kMillisecond);

void BM_RecordPracticeSession(benchmark::State& state)
{
    PracticeHistory& fixture = practiceHistory();
    const History history(fixture.path);
    for (auto _ : state) {
        state.PauseTiming();
        const Attempt session = practiceSession(fixture.sessions, fixture.questions);
        state.ResumeTiming();
        history.record(session);
        ++fixture.sessions;
    }
}
BENCHMARK(BM_RecordPracticeSession)->Unit(benchmark::kMillisecond);

void BM_OpenProgressWindowOnPractice(benchmark::State& state)
{
    const PracticeHistory& fixture = practiceHistory();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(fixture.dir.path());
    WindowRegistry& windows = WindowRegistry::instance();
    for (auto _ : state) {
        windows.show(QStringLiteral("frmProgress"));
        Window* progress = windows.find(QStringLiteral("frmProgress"));
        progress->repaint();
        state.PauseTiming();
        windows.release(QStringLiteral("frmProgress"));
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["sessions"] = fixture.sessions;
    QDir::setCurrent(previous);
}
BENCHMARK(BM_OpenProgressWindowOnPractice)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    registerAllWindows();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
