// The import preview of a question file of 10,000 questions: the file read, what an import into
// exam 1 of the bank in use would do found without writing (a dry run), and the preview window
// shown with its tables filled and painted once. The bank in use holds 60 questions per exam
// table; the files are written once by the formats' own writers, from made-up questions of
// realistic length (as bench_import's). The file read alone and the dry run alone are measured
// beside it, to show where the time goes.
#include "app/Windows.h"
#include "banklibrary/ImportPreviewWindow.h"
#include "bankops/BankExchange.h"
#include "bench/BenchBank.h"
#include "shell/Ops.h"
#include "shell/WindowRegistry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>

namespace {

// Questions in each file: 10,000, or TAVRO_BENCH_MAX_SIZE when that is fewer (the test command
// runs each benchmark once on a small file).
int questionCount()
{
    const int max = qEnvironmentVariableIntValue("TAVRO_BENCH_MAX_SIZE");
    return max > 0 && max < 10000 ? max : 10000;
}

struct Variant {
    ExchangeFormat format;
    const char* fileName;
};

const Variant gift{ExchangeFormat::Gift, "questions.gift"};
const Variant csv{ExchangeFormat::Csv, "questions.csv"};
const Variant moodle{ExchangeFormat::MoodleXml, "questions.xml"};

// A fixed sequence of pseudo-random numbers, so every run reads the same files.
struct Numbers {
    quint32 state = 12345;
    int below(int n)
    {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % quint32(n));
    }
};

const char* const words[] = {"the",     "server",  "network", "address",   "packet",    "route",
                             "table",   "which",   "option",  "configure", "interface", "default",
                             "gateway", "client",  "request", "database",  "index",     "query",
                             "backup",  "restore", "policy",  "a",         "of",        "to"};

QString sentence(Numbers& numbers, int length, const char* end = ".")
{
    QString text;
    while (text.size() < length) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QLatin1String(words[numbers.below(int(std::size(words)))]);
    }
    text[0] = text[0].toUpper();
    return text + QLatin1String(end);
}

// 10,000 questions: about 300 characters of question, 2 to 4 choices of about 40, an explanation
// of about 300; single and multiple answer mixed, in 8 of the bank's categories, so that the
// import would go through.
QVector<ExchangeQuestion> madeUpQuestions()
{
    Numbers numbers;
    QVector<ExchangeQuestion> questions;
    for (int i = 1; i <= questionCount(); ++i) {
        ExchangeQuestion q;
        q.id = i;
        q.name = QStringLiteral("Question %1").arg(i);
        q.category = QStringLiteral("Category %1").arg(i % 8); // among the bank's ten
        q.text = sentence(numbers, 290, "?");
        q.choiceCount = 2 + numbers.below(3);
        const bool single = numbers.below(3) != 0;
        q.type = single ? QStringLiteral("single_answer") : QStringLiteral("multiple_answer");
        for (int c = 0; c < q.choiceCount; ++c)
            q.answers[c] = sentence(numbers, 38);
        if (single) {
            q.correct[numbers.below(q.choiceCount)] = true;
        } else {
            q.correct[0] = true;
            for (int c = 1; c < q.choiceCount; ++c)
                q.correct[c] = numbers.below(2) != 0;
        }
        q.explanation = sentence(numbers, 290);
        questions.append(q);
    }
    return questions;
}

QString benchFile(const Variant& variant)
{
    static QTemporaryDir root;
    static std::map<const Variant*, QString> written;
    if (auto found = written.find(&variant); found != written.end())
        return found->second;
    const QString path = root.filePath(QLatin1String(variant.fileName));
    QStringList notes;
    writeExchangeFile(madeUpQuestions(), path, variant.format, &notes);
    written[&variant] = path;
    return path;
}

void BM_ImportPreview(benchmark::State& state, const Variant* variant)
{
    const QString path = benchFile(*variant);
    const QString previous = QDir::currentPath();
    QDir::setCurrent(benchBankFolder(60, false));
    WindowRegistry& windows = WindowRegistry::instance();
    auto* preview =
        qobject_cast<ImportPreviewWindow*>(windows.window(QStringLiteral("frmImportPreview")));
    int shown = 0;
    bool ok = false;
    for (auto _ : state) {
        if (!preview->preview({path}))
            state.SkipWithError("the preview was not shown");
        preview->repaint(); // the first frame, with the tables' rows in sight
        state.PauseTiming();
        ok = preview->findChild<QAbstractButton*>(QStringLiteral("cmdOK"))->isEnabled();
        shown = preview->findChild<QAbstractItemView*>(QStringLiteral("grdIncoming"))
                    ->model()
                    ->rowCount();
        windows.unload(QStringLiteral("frmImportPreview"));
        state.ResumeTiming();
    }
    if (shown != questionCount())
        state.SkipWithError("the preview did not list every question");
    if (!ok)
        state.SkipWithError("the import would be refused");
    state.counters["file_kib"] = double(QFileInfo(path).size()) / 1024;
    QDir::setCurrent(previous);
}

// The file read alone, as the preview reads it.
void BM_ReadFile(benchmark::State& state, const Variant* variant)
{
    const QString path = benchFile(*variant);
    for (auto _ : state)
        benchmark::DoNotOptimize(readExchangeFile(path).questions.size());
}

// What an import into exam 1 of the bank would do, found without writing, on the file read.
void BM_DryRun(benchmark::State& state, const Variant* variant)
{
    const QString path = benchFile(*variant);
    const ExchangeFile file = readExchangeFile(path);
    const QString bank =
        QDir(benchBankFolder(60, false)).filePath(QLatin1String(proEditionSettings.DatabaseFile));
    ImportOptions options;
    options.append = true;
    options.dryRun = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            importQuestions(file, path, bank, options, proEditionSettings).imported);
}

BENCHMARK_CAPTURE(BM_ImportPreview, gift, &gift)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadFile, gift, &gift)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DryRun, gift, &gift)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportPreview, csv, &csv)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadFile, csv, &csv)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DryRun, csv, &csv)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportPreview, moodle_xml, &moodle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadFile, moodle_xml, &moodle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DryRun, moodle_xml, &moodle)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerAllWindows();
    Ops::setMessageBoxHandler([](const QString&) { return int(Ops::Ok); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WindowRegistry::instance().releaseAll();
    return 0;
}
