// Importing a question file of 10,000 questions into a new bank, in each format the bank tool
// reads: the file read (readExchangeFile) and its questions written into a fresh bank
// (importQuestions), with the pro edition's settings. Each file is written once, by the formats'
// own writers, from made-up questions of realistic length. The time is measured in this process;
// the peak memory of one import in a process of its own (bench_import_once), which reports its
// peak resident size.
#include "bench/bench_import.h"
#include "formats/Qti.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How a variant's file is written: by the format's own writer, or as a spreadsheet saves a
// question table.
enum class Writer { Own, SpreadsheetCsv, Workbook };

struct Variant {
    const char* formatName; ///< as `tavro_bank --format` names it
    ExchangeFormat format;
    const char* fileName;
    bool pictures; ///< one question in a hundred shows a small PNG exhibit
    Writer writer = Writer::Own;
};

const Variant moodle{"moodle", ExchangeFormat::MoodleXml, "questions.xml", false};
const Variant moodlePictures{"moodle", ExchangeFormat::MoodleXml, "questions.xml", true};
const Variant gift{"gift", ExchangeFormat::Gift, "questions.gift", false};
const Variant csv{"csv", ExchangeFormat::Csv, "questions.csv", false};
const Variant qti{"qti", ExchangeFormat::Qti, "questions.zip", false};
// The same questions as a spreadsheet holds them, with real files' column names, read through
// the detection of the columns: CSV with semicolons, and an .xlsx workbook.
const Variant spreadsheetCsv{"csv", ExchangeFormat::Csv, "questions.csv", false,
                             Writer::SpreadsheetCsv};
const Variant workbook{"csv", ExchangeFormat::Csv, "questions.xlsx", false, Writer::Workbook};

// A fixed sequence of pseudo-random numbers, so every run reads the same files.
struct Numbers {
    quint32 state = 12345;
    quint32 next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    int below(int n) { return int(next() % quint32(n)); }
};

const char* const words[] = {
    "the",        "server",    "network",     "address",   "packet",  "route",    "table",
    "which",      "option",    "configure",   "interface", "default", "gateway",  "protocol",
    "when",       "client",    "request",     "response",  "must",    "should",   "administrator",
    "database",   "index",     "query",       "backup",    "restore", "policy",   "account",
    "permission", "group",     "domain",      "service",   "port",    "firewall", "rule",
    "traffic",    "encrypted", "certificate", "key",       "storage", "volume",   "cluster",
    "node",       "failover",  "replica",     "latency",   "a",       "of",       "to",
    "in",         "for",       "with",        "is",        "are",     "on",       "after"};

// Words up to about `length` characters, as a sentence.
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

QByteArray smallPng()
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.drawRect(10, 10, 140, 100);
    painter.drawLine(10, 10, 150, 110);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// 10,000 questions: about 300 characters of question, 2 to 4 choices of about 40, an explanation
// of about 300; single and multiple answer mixed, in 8 categories.
QVector<ExchangeQuestion> madeUpQuestions(bool pictures)
{
    Numbers numbers;
    const QByteArray png = pictures ? smallPng() : QByteArray();
    QVector<ExchangeQuestion> questions;
    questions.reserve(importQuestionCount());
    for (int i = 1; i <= importQuestionCount(); ++i) {
        ExchangeQuestion q;
        q.id = i;
        q.name = QStringLiteral("Question %1").arg(i);
        q.category = QStringLiteral("Topic %1").arg(i % 8 + 1);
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
        if (pictures && i % 100 == 0) {
            q.exhibitName = QStringLiteral("exhibit%1.png").arg(i);
            q.exhibitData = png;
            q.exhibitText = QStringLiteral("A diagram of the network");
        }
        questions.append(q);
    }
    return questions;
}

// The header and rows of a question table as a spreadsheet user writes it.
QVector<QStringList> spreadsheetRows(const QVector<ExchangeQuestion>& questions)
{
    QVector<QStringList> rows{{QStringLiteral("Question"), QStringLiteral("Option A"),
                               QStringLiteral("Option B"), QStringLiteral("Option C"),
                               QStringLiteral("Option D"), QStringLiteral("Correct Answer"),
                               QStringLiteral("Explanation"), QStringLiteral("Topic")}};
    for (const ExchangeQuestion& q : questions) {
        QStringList key;
        for (int c = 0; c < q.choiceCount; ++c) {
            if (q.correct[c])
                key.append(QString(QChar(u'A' + c)));
        }
        rows.append({q.text, q.answers[0], q.answers[1], q.answers[2], q.answers[3], key.join(u','),
                     q.explanation, q.category});
    }
    return rows;
}

// Semicolons between fields, each field quoted as a spreadsheet quotes one with a separator.
QByteArray spreadsheetCsvBytes(const QVector<QStringList>& rows)
{
    QByteArray out;
    for (const QStringList& row : rows) {
        QStringList fields;
        for (QString field : row) {
            if (field.contains(u';') || field.contains(u'"') || field.contains(u',')) {
                field.replace(QLatin1String("\""), QLatin1String("\"\""));
                field = u'"' + field + u'"';
            }
            fields.append(field);
        }
        out += fields.join(u';').toUtf8() + "\r\n";
    }
    return out;
}

QString xmlText(QString text)
{
    return text.replace(u'&', QLatin1String("&amp;"))
        .replace(u'<', QLatin1String("&lt;"))
        .replace(u'>', QLatin1String("&gt;"));
}

// A workbook of one sheet whose cells are shared strings, as spreadsheet programs save one.
QByteArray workbookBytes(const QVector<QStringList>& rows)
{
    QString strings, sheet;
    int count = 0;
    for (int r = 0; r < rows.size(); ++r) {
        sheet += QStringLiteral("<row r=\"%1\">").arg(r + 1);
        for (int c = 0; c < rows[r].size(); ++c) {
            if (rows[r][c].isEmpty())
                continue;
            sheet += QStringLiteral("<c r=\"%1%2\" t=\"s\"><v>%3</v></c>")
                         .arg(QChar(u'A' + c))
                         .arg(r + 1)
                         .arg(count++);
            strings += QStringLiteral("<si><t xml:space=\"preserve\">%1</t></si>")
                           .arg(xmlText(rows[r][c]));
        }
        sheet += QLatin1String("</row>");
    }
    const QString main =
        QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
    const QString rel =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    return zipArchive(
        {{QStringLiteral("[Content_Types].xml"),
          QStringLiteral("<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/"
                         "package/2006/content-types\"><Override PartName=\"/xl/workbook.xml\" "
                         "ContentType=\"application/vnd.openxmlformats-officedocument."
                         "spreadsheetml.sheet.main+xml\"/></Types>")
              .toUtf8()},
         {QStringLiteral("xl/workbook.xml"),
          QStringLiteral("<?xml version=\"1.0\"?><workbook xmlns=\"%1\" xmlns:r=\"%2\"><sheets>"
                         "<sheet name=\"Questions\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                         "</workbook>")
              .arg(main, rel)
              .toUtf8()},
         {QStringLiteral("xl/_rels/workbook.xml.rels"),
          QStringLiteral("<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas."
                         "openxmlformats.org/package/2006/relationships\"><Relationship "
                         "Id=\"rId1\" Type=\"%1/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                         "</Relationships>")
              .arg(rel)
              .toUtf8()},
         {QStringLiteral("xl/sharedStrings.xml"),
          QStringLiteral("<?xml version=\"1.0\"?><sst xmlns=\"%1\" count=\"%2\">%3</sst>")
              .arg(main)
              .arg(count)
              .arg(strings)
              .toUtf8()},
         {QStringLiteral("xl/worksheets/sheet1.xml"),
          QStringLiteral("<?xml version=\"1.0\"?><worksheet xmlns=\"%1\"><sheetData>%2"
                         "</sheetData></worksheet>")
              .arg(main, sheet)
              .toUtf8()}});
}

// The file of a variant, written on first use into a folder kept for the whole run.
QString benchFile(const Variant& variant)
{
    static QTemporaryDir root;
    static std::map<const Variant*, QString> written;
    // BENCH_IMPORT_KEEP=1 keeps the files for profiling one read with bench_import_once.
    if (written.empty() && qEnvironmentVariableIsSet("BENCH_IMPORT_KEEP")) {
        root.setAutoRemove(false);
        std::fprintf(stderr, "bench_import: files kept in %s\n", qPrintable(root.path()));
    }
    if (auto found = written.find(&variant); found != written.end())
        return found->second;
    const QString folder = root.filePath(QString::number(written.size()));
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + QLatin1String(variant.fileName);
    QStringList notes;
    if (variant.writer == Writer::Own) {
        writeExchangeFile(madeUpQuestions(variant.pictures), path, variant.format, &notes);
    } else {
        const QVector<QStringList> rows = spreadsheetRows(madeUpQuestions(false));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write(variant.writer == Writer::Workbook ? workbookBytes(rows)
                                                      : spreadsheetCsvBytes(rows));
    }
    written[&variant] = path;
    return path;
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// One import, timed: the file read, then its questions written into a new bank in a fresh
// folder. The read and the write are also given apart, to show where the time goes.
void BM_Import(benchmark::State& state, const Variant* variant)
{
    const QString path = benchFile(*variant);
    double readSeconds = 0, writeSeconds = 0;
    int imported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto folder = std::make_unique<QTemporaryDir>();
        const QString bank = folder->filePath(QLatin1String(proEditionSettings.DatabaseFile));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const ExchangeFile file = readExchangeFile(path, variant->format);
        const auto read = std::chrono::steady_clock::now();
        imported = importQuestions(file, path, bank, ImportOptions{}, proEditionSettings).imported;
        const auto written = std::chrono::steady_clock::now();
        readSeconds += seconds(read - start);
        writeSeconds += seconds(written - read);
        state.PauseTiming();
        folder.reset();
        state.ResumeTiming();
    }
    if (imported != importQuestionCount())
        state.SkipWithError(("imported " + std::to_string(imported) + " questions").c_str());
    const double n = double(state.iterations());
    state.counters["read_ms"] = readSeconds * 1000 / n;
    state.counters["write_ms"] = writeSeconds * 1000 / n;
    state.counters["file_kib"] = double(QFileInfo(path).size()) / 1024;
}

// One import in a process of its own; returns the peak resident size in KiB it reports of itself.
// A failed run ends the whole benchmark: the library cannot summarise repetitions of which some
// failed.
long importInChild(const Variant& variant, const QString& path, const QString& bank)
{
    const std::string program = std::string(BENCH_BIN_DIR) + "/bench_import_once";
    const QByteArray file = path.toLocal8Bit(), bankFile = bank.toLocal8Bit();
    int out[2];
    if (pipe(out) != 0) {
        std::perror("bench_import: pipe");
        std::_Exit(1);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(program.c_str(), program.c_str(), variant.formatName, file.constData(),
              bankFile.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string said;
    char buffer[256];
    ssize_t n = 0;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, size_t(n));
    close(out[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_import: %s failed on %s (status %d)\n", program.c_str(),
                     file.constData(), status);
        std::_Exit(1);
    }
    return std::atol(said.c_str());
}

void BM_ImportPeak(benchmark::State& state, const Variant* variant)
{
    const QString path = benchFile(*variant);
    long peak = 0;
    for (auto _ : state) {
        QTemporaryDir folder;
        peak = importInChild(*variant, path,
                             folder.filePath(QLatin1String(proEditionSettings.DatabaseFile)));
    }
    state.counters["peak_rss_kib"] = double(peak);
}

} // namespace

BENCHMARK_CAPTURE(BM_Import, moodle, &moodle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Import, moodle_pictures, &moodlePictures)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Import, gift, &gift)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Import, csv, &csv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Import, qti, &qti)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Import, spreadsheet_csv, &spreadsheetCsv)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Import, workbook, &workbook)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ImportPeak, moodle, &moodle)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ImportPeak, moodle_pictures, &moodlePictures)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ImportPeak, gift, &gift)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ImportPeak, csv, &csv)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ImportPeak, qti, &qti)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ImportPeak, spreadsheet_csv, &spreadsheetCsv)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ImportPeak, workbook, &workbook)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

int main(int argc, char** argv)
{
    // The exhibits are read without a display, as the bank tool reads them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
