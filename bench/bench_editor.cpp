// The question editor on large exams: opening it to its first paint, reading the texts for
// the search (done a chunk at a time after the window shows), a key press in the search field
// and a change of the category filter, each with the table painted again.
#include "app/Windows.h"
#include "banklibrary/QuestionEditor.h"
#include "bench/BenchBank.h"
#include "shell/Ops.h"
#include "shell/WindowRegistry.h"
#include "store/Database.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <optional>

namespace {

const QString editorName = QStringLiteral("frmQuestionEditor");

WindowRegistry& windows()
{
    return WindowRegistry::instance();
}

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::optional<Database::KeepOpen>& keepOpen()
{
    static std::optional<Database::KeepOpen> keep;
    return keep;
}

QuestionEditor* showEditor()
{
    if (!windows().show(editorName))
        return nullptr;
    return qobject_cast<QuestionEditor*>(windows().find(editorName));
}

// The editor open on the bench bank of the benchmark's size, with every text read.
QuestionEditor* openWholeEditor(benchmark::State& state)
{
    QDir::setCurrent(benchBankFolder(int(state.range(0)), false));
    windows().releaseAll();
    settle();
    QuestionEditor* editor = showEditor();
    if (!editor) {
        state.SkipWithError("the editor did not open");
        return nullptr;
    }
    editor->readAllTexts();
    editor->findChild<QTableView*>(QStringLiteral("tblQuestions"))->grab();
    return editor;
}

// From Edit Questions to the first paint: the exam's IDs and categories read, the table laid
// out and painted with the kind and first line of the rows on show.
void BM_EditorOpen(benchmark::State& state)
{
    QDir::setCurrent(benchBankFolder(int(state.range(0)), false));
    for (auto _ : state) {
        QuestionEditor* editor = showEditor();
        if (!editor) {
            state.SkipWithError("the editor did not open");
            break;
        }
        editor->grab();
        state.PauseTiming();
        windows().releaseAll();
        settle();
        state.ResumeTiming();
    }
}

// Every text of the exam read and folded for the search: the work the editor spreads over the
// event loop's idle turns after it shows, a chunk at a time.
void BM_EditorReadTexts(benchmark::State& state)
{
    QDir::setCurrent(benchBankFolder(int(state.range(0)), false));
    for (auto _ : state) {
        state.PauseTiming();
        windows().releaseAll();
        settle();
        QuestionEditor* editor = showEditor();
        state.ResumeTiming();
        if (!editor) {
            state.SkipWithError("the editor did not open");
            break;
        }
        editor->readAllTexts();
    }
}

// One key press in the search field while "word123" is typed, and then cleared, on average:
// the search over the texts and choices, the table filled anew and painted.
void BM_EditorSearchKey(benchmark::State& state)
{
    QuestionEditor* editor = openWholeEditor(state);
    if (!editor)
        return;
    auto* search = editor->findChild<QLineEdit*>(QStringLiteral("txtSearch"));
    auto* table = editor->findChild<QTableView*>(QStringLiteral("tblQuestions"));
    const QString word = QStringLiteral("word123");
    int step = 0;
    for (auto _ : state) {
        const int typed = step++ % (int(word.size()) + 1);
        search->setText(word.left(typed));
        table->grab();
    }
    state.counters["shown"] = editor->shownCount();
}

// A change of the category filter: every tenth question shown, then another tenth, then all.
void BM_EditorCategoryFilter(benchmark::State& state)
{
    QuestionEditor* editor = openWholeEditor(state);
    if (!editor)
        return;
    auto* filter = editor->findChild<QComboBox*>(QStringLiteral("cboCategoryFilter"));
    auto* table = editor->findChild<QTableView*>(QStringLiteral("tblQuestions"));
    int step = 0;
    for (auto _ : state) {
        filter->setCurrentIndex(step++ % filter->count());
        table->grab();
    }
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int size : benchSizes())
        b->Args({size});
    b->ArgNames({"questions"});
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_EditorOpen)->Apply(sizes);
BENCHMARK(BM_EditorReadTexts)->Apply(sizes);
BENCHMARK(BM_EditorSearchKey)->Apply(sizes);
BENCHMARK(BM_EditorCategoryFilter)->Apply(sizes);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    keepOpen().emplace();
    registerAllWindows();
    Ops::setMessageBoxHandler([](const QString&) { return int(Ops::Ok); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    windows().releaseAll();
    keepOpen().reset();
    return 0;
}
