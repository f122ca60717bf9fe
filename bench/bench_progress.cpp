// Opening the Progress window on a history of 1,000 finished exams: reading the history file,
// filling the tables and laying out and painting the charts, until the window is shown.
#include "app/Windows.h"
#include "editions/Edition.h"
#include "progress/History.h"
#include "shell/Window.h"
#include "shell/WindowRegistry.h"

#include <QApplication>
#include <QDir>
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
