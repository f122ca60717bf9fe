// Question files from the world outside: learning platforms' own import fixtures, parser test
// suites and format samples (tests/data/corpus, their sources and licences in SOURCES.md), each
// read as the bank tool reads it. expected.tsv says how many questions each file gives and why the
// others are left out; every kept question must be one the programs can show.
#include "bankops/BankExchange.h"
#include "formats/SourceError.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString corpus = QStringLiteral(TAVRO_SOURCE_DIR "/tests/data/corpus");

// Whether the reader knows a format: Moodle XML and GIFT always; the others once ExchangeFormat
// names them, so their rows turn on by themselves when their readers land.
template <typename E> constexpr bool namesAiken = requires
{
    E::Aiken;
};
template <typename E> constexpr bool namesCsv = requires
{
    E::Csv;
};
template <typename E> constexpr bool namesQti = requires
{
    E::Qti;
}
|| requires
{
    E::Qti21;
};

bool readerKnows(const QString& format)
{
    if (format == u"moodlexml" || format == u"gift")
        return true;
    if (format == u"aiken")
        return namesAiken<ExchangeFormat>;
    if (format == u"csv")
        return namesCsv<ExchangeFormat>;
    if (format == u"qti")
        return namesQti<ExchangeFormat>;
    return false;
}

// A skip reason as a short keyword, so the expectations survive rewording:
// "an essay question; only multiple-choice ..." -> kind:essay, "3 choices; ..." -> choices:3,
// "2 correct choices; a single-answer ..." -> correct:2, "no correct choice" -> nocorrect,
// a reason about a picture as a choice -> picture-choice, anything else -> other:first-three-words.
QString reasonKeyword(const QString& reason)
{
    static const QRegularExpression kind(QStringLiteral("^an? (\\S+) question\\b"));
    static const QRegularExpression correct(QStringLiteral("^(\\d+) correct choices?\\b"));
    static const QRegularExpression choices(QStringLiteral("^(\\d+) choices?\\b"));
    const QString text = reason.trimmed();
    if (const auto m = kind.match(text); m.hasMatch())
        return QStringLiteral("kind:") + m.captured(1);
    if (text.contains(QLatin1String("picture"), Qt::CaseInsensitive))
        return QStringLiteral("picture-choice");
    if (text.startsWith(QLatin1String("no correct"), Qt::CaseInsensitive) ||
        text.startsWith(QLatin1String("0 correct")))
        return QStringLiteral("nocorrect");
    if (const auto m = correct.match(text); m.hasMatch())
        return QStringLiteral("correct:") + m.captured(1);
    if (const auto m = choices.match(text); m.hasMatch())
        return QStringLiteral("choices:") + m.captured(1);
    QStringList words =
        text.toLower().split(QRegularExpression(QStringLiteral("[^\\w-]+")), Qt::SkipEmptyParts);
    return QStringLiteral("other:") + words.mid(0, 3).join(u'-');
}

// "choices:3=2;kind:essay=1", keywords in order; "-" for none.
QString reasonCounts(const QVector<SkippedQuestion>& skipped)
{
    QMap<QString, int> counts;
    for (const SkippedQuestion& s : skipped)
        ++counts[reasonKeyword(s.reason)];
    QStringList parts;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        parts.append(it.key() + u'=' + QString::number(it.value()));
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(u';');
}

// The same list, written in any order in expected.tsv.
QString normalisedCounts(const QString& written)
{
    if (written.trimmed() == u"-" || written.trimmed().isEmpty())
        return QStringLiteral("-");
    QStringList parts = written.split(u';', Qt::SkipEmptyParts);
    for (QString& p : parts)
        p = p.trimmed();
    parts.sort();
    return parts.join(u';');
}

struct Row {
    QString file, format, kept, skipped, reasons;
    QString countsFault; ///< why the reader is known to get the counts wrong, else empty
    QString textsFault;  ///< why the reader is known to get the kept texts wrong, else empty
};

// The rows of expected.tsv. A comment line "# fault(counts): WHY" or "# fault(texts): WHY" before
// a row says that the reader is known to get that part of the file wrong: the row gives what the
// format's documentation says, and the check reports an expected failure until the reader is
// right (then an unexpected pass, and the comment goes).
QVector<Row> expectedRows()
{
    QFile f(corpus + QStringLiteral("/expected.tsv"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot read %s", qPrintable(f.fileName()));
    QVector<Row> rows;
    QString countsFault, textsFault;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        if (line.trimmed().isEmpty())
            continue;
        if (line.startsWith(u'#')) {
            const QString comment = line.mid(1).trimmed();
            if (comment.startsWith(QLatin1String("fault(counts):")))
                countsFault = comment.mid(14).trimmed();
            else if (comment.startsWith(QLatin1String("fault(texts):")))
                textsFault = comment.mid(13).trimmed();
            continue;
        }
        const QStringList cells = line.split(u'\t');
        if (cells.size() != 5)
            qFatal("expected.tsv: not five tab-separated cells: %s", qPrintable(line));
        rows.append({cells[0], cells[1], cells[2], cells[3], cells[4], countsFault, textsFault});
        countsFault.clear();
        textsFault.clear();
    }
    return rows;
}

// What the reader makes of a file, in expected.tsv's terms: kept, skipped and the reason counts;
// kept "error" with the message when the file is refused.
struct Outcome {
    QString kept, skipped, reasons, error;
    ExchangeFile file;
};

Outcome readCorpusFile(const QString& name)
{
    Outcome out;
    try {
        out.file = readExchangeFile(corpus + u'/' + name);
        out.kept = QString::number(out.file.questions.size());
        out.skipped = QString::number(out.file.skipped.size());
        out.reasons = reasonCounts(out.file.skipped);
    } catch (const SourceError& e) {
        out.kept = QStringLiteral("error");
        out.skipped = QStringLiteral("-");
        out.reasons = QStringLiteral("-");
        out.error = e.message();
    }
    return out;
}

void addRows()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("skipped");
    QTest::addColumn<QString>("reasons");
    QTest::addColumn<QString>("countsFault");
    QTest::addColumn<QString>("textsFault");
    for (const Row& r : expectedRows())
        QTest::newRow(qPrintable(r.file)) << r.file << r.format << r.kept << r.skipped << r.reasons
                                          << r.countsFault << r.textsFault;
}

} // namespace

class TestCorpus : public QObject {
    Q_OBJECT
private slots:
    void everyFileIsListed();
    void keptAndSkipped_data() { addRows(); }
    void keptAndSkipped();
    void keptQuestionsCanBeShown_data() { addRows(); }
    void keptQuestionsCanBeShown();
};

// A file added to the corpus without a row, or a row without its file, is a mistake.
void TestCorpus::everyFileIsListed()
{
    QStringList listed;
    for (const Row& r : expectedRows()) {
        QVERIFY2(QFile::exists(corpus + u'/' + r.file), qPrintable(r.file));
        listed.append(r.file);
    }
    const QStringList own = {QStringLiteral("expected.tsv"), QStringLiteral("SOURCES.md")};
    QDir dir(corpus);
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (!own.contains(name))
            QVERIFY2(listed.contains(name), qPrintable(name + QStringLiteral(" has no row")));
    }
}

void TestCorpus::keptAndSkipped()
{
    QFETCH(QString, file);
    QFETCH(QString, format);
    QFETCH(QString, kept);
    QFETCH(QString, skipped);
    QFETCH(QString, reasons);
    QFETCH(QString, countsFault);
    if (!readerKnows(format))
        QSKIP(qPrintable(QStringLiteral("the bank tool reads no %1 files yet").arg(format)));

    const Outcome out = readCorpusFile(file);
    const QString actual = out.kept + u'\t' + out.skipped + u'\t' + out.reasons;
    const QString expected = kept + u'\t' + skipped + u'\t' + normalisedCounts(reasons);
    if (actual != expected) {
        qInfo().noquote() << "read:" << file << format << actual
                          << (out.error.isEmpty() ? QString() : out.error);
        for (const SkippedQuestion& s : out.file.skipped)
            qInfo().noquote() << "  skipped" << s.where << s.name << "-" << s.reason;
    }
    if (!countsFault.isEmpty())
        QEXPECT_FAIL("", qPrintable(countsFault), Continue);
    QCOMPARE(actual, expected);
}

// Whatever a file gives, a kept question has a text, two to four choices with text each, and a
// single-answer question exactly one correct choice (a multiple-answer one at least one). No
// text keeps the markup of its format: GIFT's "[html]", "[moodle]", "[plain]" and "[markdown]"
// before a question text, a choice or a feedback say how the text after them is written and are
// never part of it.
void TestCorpus::keptQuestionsCanBeShown()
{
    QFETCH(QString, file);
    QFETCH(QString, format);
    QFETCH(QString, textsFault);
    if (!readerKnows(format))
        QSKIP(qPrintable(QStringLiteral("the bank tool reads no %1 files yet").arg(format)));

    const Outcome out = readCorpusFile(file);
    // None of these files writes such a marker as text of its own.
    static const QRegularExpression giftMarker(
        QStringLiteral("\\[(html|moodle|plain|markdown)\\]"));
    QStringList marked;
    for (const ExchangeQuestion& q : out.file.questions) {
        for (const QString* text : {&q.text, &q.answers[0], &q.answers[1], &q.answers[2],
                                    &q.answers[3], &q.explanation}) {
            if (const auto m = giftMarker.match(*text); m.hasMatch())
                marked.append(q.where + QStringLiteral(": ") + text->mid(m.capturedStart(), 30));
        }
    }
    if (!textsFault.isEmpty())
        QEXPECT_FAIL("", qPrintable(textsFault), Continue);
    QVERIFY2(marked.isEmpty(), qPrintable(marked.join(QStringLiteral("; "))));

    for (const ExchangeQuestion& q : out.file.questions) {
        const QString who = q.where + QStringLiteral(" \"") + q.name + u'"';
        QVERIFY2(!q.text.trimmed().isEmpty(), qPrintable(who + QStringLiteral(": no text")));
        QVERIFY2(q.choiceCount >= 2 && q.choiceCount <= 4,
                 qPrintable(who + QStringLiteral(": %1 choices").arg(q.choiceCount)));
        int correct = 0;
        for (int i = 0; i < 4; ++i) {
            if (i < q.choiceCount) {
                QVERIFY2(!q.answers[i].trimmed().isEmpty(),
                         qPrintable(who + QStringLiteral(": choice %1 is empty").arg(i + 1)));
                correct += q.correct[i] ? 1 : 0;
            } else {
                QVERIFY2(!q.correct[i], qPrintable(who + QStringLiteral(": a missing choice "
                                                                        "is correct")));
            }
        }
        if (q.isSingle())
            QVERIFY2(correct == 1,
                     qPrintable(who + QStringLiteral(": %1 correct choices").arg(correct)));
        else
            QVERIFY2(correct >= 1, qPrintable(who + QStringLiteral(": no correct choice")));
    }
}

QTEST_GUILESS_MAIN(TestCorpus)
#include "test_corpus.moc"
