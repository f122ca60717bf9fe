// Questions in and out of a bank through Moodle XML and GIFT, and the check of a bank: what an
// import writes and refuses, round trips through both formats, and the check's findings.
#include "bankops/BankBuilder.h"
#include "bankops/BankCheck.h"
#include "bankops/BankExchange.h"
#include "bankops/BankSource.h"
#include "formats/HtmlText.h"
#include "store/Database.h"
#include "store/Limits.h"
#include "store/Schema.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <sys/stat.h>

namespace {

// Tests the import and export of questions between a bank and the XML and GIFT exchange formats,
// the HTML-to-text conversion they use, the bank check, and the command-line tool. Each test
// builds its inputs in its own working directory: question files written from strings, PNG bytes
// drawn in memory, links, FIFOs and sparse files, and banks made by makeBank or copied from the
// sample built once in initTestCase. importQuestions takes a parsed file, that file's path, the
// bank path, options naming the target exam and an edition, and returns counts, skipped questions
// and notes, or throws SourceError to refuse. exportQuestions reads an exam back as
// ExchangeQuestion values for writeExchangeFile, so round trips compare banks row by row. intoExam
// fills only the target exam and leaves the other options at their defaults.
ImportOptions intoExam(int exam)
{
    ImportOptions options;
    options.exam = exam;
    return options;
}

// An edition that draws three questions from each of three exams: small fixtures suffice.
constexpr EditionSettings smallEdition{"small.mdb", 3, 3, 10, 3, 690};

// Encodes a 12 by 8 PNG of one colour in memory; the tests compare these bytes with what import
// and export write, so two calls with one colour are expected to give the same bytes.
QByteArray pngBytes(QColor colour)
{
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A folder "outside" beside the bank's with a picture and a text in it, for links to point at.
QString makeOutsideFolder(const WorkingDirectory& dir)
{
    // The folder sits beside any bank folder a test makes; its digest is taken before and after to
    // show that nothing was written through a link.
    const QString outside = dir.file(QStringLiteral("outside"));
    QDir().mkdir(outside);
    writeFile(QDir(outside).filePath(QStringLiteral("secret.png")), pngBytes(Qt::red));
    writeFile(QDir(outside).filePath(QStringLiteral("notes.txt")), "private notes");
    return outside;
}

// Every row of a table as text, in ID or position order.
QStringList rowsOf(const QString& bank, const QString& table, const QString& order)
{
    // table and order go into the SQL as given, so a caller may pass a bracketed subquery as the
    // table, as importNotes does; fields are joined with '|', so a NULL and an empty text look the
    // same.
    Database db = Database::open(bank);
    QSqlQuery rows = db.query(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, order));
    QStringList out;
    while (rows.next()) {
        QStringList fields;
        for (int i = 0; i < rows.record().count(); ++i)
            fields.append(rows.value(i).toString());
        out.append(fields.join(u'|'));
    }
    return out;
}

// Builds one XML multichoice question, preceded by a category question when category is not empty.
// single gives fractions 100 and 0 to the first two choices, otherwise 50 and 50, so a
// multiple-answer question has two right choices; the third (-50) and fourth (0) are wrong either
// way. A non-empty extra adds an img for plan.png to the text and is placed after the text
// element.
QString multichoice(int id, const QString& category, bool single, const QString& extra = {})
{
    const QString cat =
        category.isEmpty()
            ? QString()
            : QStringLiteral("<question type=\"category\"><category><text>$course$/top/%1</text>"
                             "</category></question>\n")
                  .arg(category);
    // The general feedback holds "&amp;lt;", which reads as "&lt;" in the HTML and becomes '<' in
    // the stored explanation.
    return cat + QStringLiteral(R"(<question type="multichoice">
  <name><text>Question %1</text></name>
  <questiontext format="html"><text><![CDATA[<p>Which rows does query %1 return?</p>%2]]></text>%3</questiontext>
  <generalfeedback format="html"><text>General &amp;lt; feedback %1.</text></generalfeedback>
  <idnumber>%1</idnumber>
  <single>%4</single>
  <answer fraction="%5"><text>First</text><feedback><text>Right: first.</text></feedback></answer>
  <answer fraction="%6"><text>Second</text></answer>
  <answer fraction="-50"><text>Third</text></answer>
  <answer fraction="0"><text>Fourth</text></answer>
</question>
)")
                     .arg(id)
                     .arg(extra.isEmpty() ? QString()
                                          : QStringLiteral("<img src=\"@@PLUGINFILE@@/plan.png\">"))
                     .arg(extra)
                     .arg(single ? QStringLiteral("true") : QStringLiteral("false"))
                     .arg(single ? QStringLiteral("100") : QStringLiteral("50"))
                     .arg(single ? QStringLiteral("0") : QStringLiteral("50"));
}

// A Moodle XML quiz: four questions the program can show (one with a picture, two
// multiple-answer), the first before any category, and two it cannot.
QByteArray moodleFixture()
{
    // The picture is embedded as base64 inside question 30, and the stored exam2_30.png is later
    // checked against its blue colour.
    const QString picture =
        QStringLiteral("<file name=\"plan.png\" path=\"/\" encoding=\"base64\">%1</file>")
            .arg(QString::fromLatin1(pngBytes(Qt::blue).toBase64()));
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n");
    xml += multichoice(10, QString(), false);
    xml += multichoice(30, QStringLiteral("Joins"), true, picture);
    // A truefalse question has no choices; it is the one question skipped with "0 choices".
    xml += QStringLiteral("<question type=\"truefalse\"><name><text>Yes or no</text></name>"
                          "<questiontext><text>Is it?</text></questiontext></question>\n");
    xml += multichoice(20, QStringLiteral("Indexes"), true);
    xml += multichoice(40, QString(), false);
    // A single-answer question with only three choices, which the import still takes.
    xml += QStringLiteral(
        "<question type=\"multichoice\"><name><text>Three choices</text></name>"
        "<questiontext><text>Pick</text></questiontext><single>true</single><idnumber>50</idnumber>"
        "<answer fraction=\"100\"><text>a</text></answer><answer fraction=\"0\"><text>b</text>"
        "</answer><answer fraction=\"0\"><text>c</text></answer></question>\n</quiz>\n");
    return xml.toUtf8();
}

} // namespace

class BankExchangeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void htmlToText_data();
    void htmlToText();
    void textSurvivesHtml();
    void importIntoNewBank();
    void importReplacesOneExam();
    void importRefusals_data();
    void importRefusals();
    void importNotes();
    void importWritesNoPictureThroughALink_data();
    void importWritesNoPictureThroughALink();
    void importTextAlternatives_data();
    void importTextAlternatives();
    void importPassageBecomesExhibit_data();
    void importPassageBecomesExhibit();
    void importTextBesideAnEarlierFile_data();
    void importTextBesideAnEarlierFile();
    void exportTakesOnlyPicturesInTheBankFolder_data();
    void exportTakesOnlyPicturesInTheBankFolder();
    void exportWritesNoFileThroughALink_data();
    void exportWritesNoFileThroughALink();
    void roundTrips_data();
    void roundTrips();
    void checkFindings_data();
    void checkFindings();
    void checkNotes_data();
    void checkNotes();
    void commandLine();
    void exportCountsWhatTheFileHolds_data();
    void exportCountsWhatTheFileHolds();
    void importCombinesAppendsAndTries();
    void commandMessages_data();
    void commandMessages();

private:
    // m_sample holds the sample bank built once; sampleBank copies every file from it, pictures
    // and texts included, so each test changes only its own copy.
    QString sampleBank(const QString& folder);
    QTemporaryDir m_sample;
};

void BankExchangeTest::initTestCase()
{
    // The sample is built once from the bank source folder in the source tree, given at compile
    // time.
    QVERIFY(m_sample.isValid());
    buildBank(readBankSource(QStringLiteral(TAVRO_SOURCE_DIR "/banks/tavro09")),
              m_sample.filePath(QStringLiteral("tavro09.mdb")));
}

// A copy of the full sample bank and its pictures in `folder`.
QString BankExchangeTest::sampleBank(const QString& folder)
{
    // Only plain files are copied, and QFile::copy does not overwrite, so the target folder must
    // not already hold a file of the same name.
    for (const QString& name : QDir(m_sample.path()).entryList(QDir::Files))
        QFile::copy(m_sample.filePath(name), QDir(folder).filePath(name));
    return QDir(folder).filePath(QStringLiteral("tavro09.mdb"));
}

void BankExchangeTest::htmlToText_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("picture");
    // Each row gives the HTML, the text expected, and the first picture address found, empty when
    // there is none.
    QTest::newRow("paragraphs") << "<p>One\n  two</p>\n<p>Three</p>"
                                << "One two\n\nThree"
                                << "";
    QTest::newRow("line breaks") << "a<br>\n  b<br/>c"
                                 << "a\nb\nc"
                                 << "";
    // Decimal &#39; and hex &#x27; both give the apostrophe, and &eacute; gives é.
    QTest::newRow("entities") << "x &lt; 5 &amp;&amp; y&gt;2 &quot;q&quot; &#39;s&#x27; &eacute;"
                              << "x < 5 && y>2 \"q\" 's' \u00E9"
                              << "";
    // Names beyond the legacy set are decoded too, including those that stand for two code points:
    // &NotEqualTilde; gives U+2242 and U+0338, &fjlig; gives f and j; &AMP; is the upper-case
    // form.
    QTest::newRow("every named reference of HTML")
        << "&pi;r&sup2; &euro;5 &alpha;&beta;&Omega; &frac12; &rArr; &check; &NotEqualTilde; "
           "&fjlig; &CounterClockwiseContourIntegral; &AMP;"
        << "\u03C0r\u00B2 \u20AC5 \u03B1\u03B2\u03A9 \u00BD \u21D2 \u2713 \u2242\u0338 fj "
           "\u2233 &"
        << "";
    // As a browser reads text: only the legacy names stand without ';', at their longest.
    QTest::newRow("names without a semicolon")
        << "&copy 2024 AT&T &amp &ampx &notit; &notin; &pi &Amp; &unknown; & x &;"
        << "\u00A9 2024 AT&T & &x \u00ACit; \u2209 &pi &Amp; &unknown; & x &;"
        << "";
    // A missing ';' still decodes (&#39), X may be upper case, and zero, out-of-range, surrogate
    // and overflowing numbers become U+FFFD. Numbers 0x80 to 0x9F map through the HTML replacement
    // table, so &#150; gives an en dash and &#x80; the euro sign, while a reference with no digits
    // stays as written.
    QTest::newRow("numeric references")
        << "&#39 &#X41;&#x62; &#0; &#x110000; &#xD800; &#99999999999; &#150; &#x80; &#; &#x; &#a;"
        << "' Ab \uFFFD \uFFFD \uFFFD \uFFFD \u2013 \u20AC &#; &#x; &#a;"
        << "";
    // In an attribute a legacy name before '=' or a letter stays, as in a web address.
    QTest::newRow("references in a picture's address")
        << "<img src=\"a.png?x=1&copy=2&amp;y=3&ampz&lt;4&eacute;\">"
        << ""
        << "a.png?x=1&copy=2&y=3&ampz<4\u00E9";
    // &nbsp; and &#160; become ordinary spaces, and the two leading spaces are kept, not
    // collapsed.
    QTest::newRow("no-break spaces") << "<p>&nbsp;&nbsp;SELECT&#160;1</p>"
                                     << "  SELECT 1"
                                     << "";
    // Inside pre, spaces and line breaks stay, except the first line break right after the opening
    // tag, which HTML drops.
    QTest::newRow("preformatted") << "<pre>\nSELECT a\n  FROM t;</pre><p>Next</p>"
                                  << "SELECT a\n  FROM t;\n\nNext"
                                  << "";
    // List items become lines starting with "- ", with a blank line between the text before and
    // the list.
    QTest::newRow("list") << "Pick:<ul><li>one</li><li>two</li></ul>"
                          << "Pick:\n\n- one\n- two"
                          << "";
    // script and style content and comments are dropped whole, even where they contain tags.
    QTest::newRow("script and comment")
        << "a<script>alert('<p>')</script><!-- <b>x</b> -->b<style>p{}</style>"
        << "ab"
        << "";
    // Only the first img's src comes back, exactly as written with its placeholder and %20;
    // pictures leave no text, and the space around the first one collapses, giving "See and".
    QTest::newRow("first picture")
        << "<p>See <img alt='x' src=\"@@PLUGINFILE@@/my%20plan.png\"> and <img src=b.png></p>"
        << "See and"
        << "@@PLUGINFILE@@/my%20plan.png";
    // A '<' not followed by a tag name stays text.
    QTest::newRow("a lone less-than") << "a < b and c<d"
                                      << "a < b and c<d"
                                      << "";
    // A tag left open at the end of the input is kept as text, not dropped.
    QTest::newRow("unterminated tag") << "a <b"
                                      << "a <b"
                                      << "";
    // Superscripts and subscripts in Unicode's characters when each character has one; else
    // as written.
    QTest::newRow("superscripts and subscripts")
        << "A = &pi;r<sup>2</sup>, H<sub>2</sub>O, x<sup>n + 1</sup>, e<sup>-i</sup>, "
           "5<sup>th</sup>, C<sub>max</sub>, 10<sup>&minus;3</sup>, x<sup>(2)</sup>"
        << "A = \u03C0r\u00B2, H\u2082O, x\u207F\u207A\u00B9, e\u207B\u2071, 5\u1D57\u02B0, "
           "C\u2098\u2090\u2093, 10\u207B\u00B3, x\u207D\u00B2\u207E"
        << "";
    // If any character of a script lacks a Unicode form, the whole script is written plainly: b
    // has no subscript, so log<sub>b</sub> gives "logb". In a nested script only the inner part
    // that can be converted is, so a<sup>b<sup>c</sup></sup> gives "ab" and a superscript c; an
    // empty script leaves nothing.
    QTest::newRow("scripts without Unicode characters stay as written")
        << "log<sub>b</sub> x<sup>q</sup> note<sup>[1]</sup> x<sup>2,3</sup> "
           "a<sup>b<sup>c</sup></sup> <sup></sup>z"
        << "logb xq note[1] x2,3 ab\u1D9C z"
        << "";
    // Whitespace between MathML elements goes, operators get one space on each side, and an msup
    // whose script converts uses the superscript character, so c with 2 gives c².
    QTest::newRow("MathML as laid out by a writer")
        << "<p>Einstein:\n<math xmlns=\"http://www.w3.org/1998/Math/MathML\">\n  <mi>E</mi>\n"
           "  <mo>=</mo>\n  <mi>m</mi>\n  <msup>\n    <mi>c</mi>\n    <mn>2</mn>\n  </msup>\n"
           "</math>\n holds.</p>"
        << "Einstein: E = mc\u00B2 holds."
        << "";
    // mfrac puts a numerator of several items in brackets, (a + b)/2, but not a single one, 1/n;
    // msqrt does the same after √, mroot with index 3 gives ∛, and a script with a character
    // lacking a superscript (q) falls back to ^(a + q).
    QTest::newRow("MathML fractions, roots and scripts")
        << "<math><mfrac><mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow><mn>2</mn></mfrac>"
           "<mo>=</mo><msqrt><mi>x</mi><mo>&minus;</mo><mn>1</mn></msqrt><mo>,</mo>"
           "<msup><mi>e</mi><mrow><mo>-</mo><mi>x</mi></mrow></msup><mo>,</mo>"
           "<msub><mi>x</mi><mi>max</mi></msub><mo>,</mo>"
           "<msup><mi>x</mi><mrow><mi>a</mi><mo>+</mo><mi>q</mi></mrow></msup><mo>,</mo>"
           "<msubsup><mi>x</mi><mi>i</mi><mn>2</mn></msubsup><mo>,</mo>"
           "<mroot><mi>y</mi><mn>3</mn></mroot><mo>,</mo><mfrac><mn>1</mn><mi>n</mi></mfrac></math>"
        << "(a + b)/2 = \u221A(x \u2212 1), e\u207B\u02E3, x\u2098\u2090\u2093, x^(a + q), "
           "x\u1D62\u00B2, \u221By, 1/n"
        << "";
    // Namespace prefixes such as m: are read as the same elements, the TeX annotation is dropped,
    // and munderover on ∑ turns its lower and upper parts into subscript and superscript
    // characters; mover with a macron puts a combining macron after x.
    QTest::newRow("MathML operators, functions, accents, notations")
        << "<m:math><m:semantics><m:mrow><munderover><mo>&sum;</mo><mrow><mi>i</mi><mo>=</mo>"
           "<mn>1</mn></mrow><mi>n</mi></munderover><msub><mi>a</mi><mi>i</mi></msub>"
           "<mo>&lt;</mo><mi>sin</mi><mo>&ApplyFunction;</mo><mi>x</mi><mo>&InvisibleTimes;</mo>"
           "<mi>f</mi><mo>&#x2061;</mo><mo>(</mo><mover><mi>x</mi><mo>&#xAF;</mo></mover>"
           "<mo>)</mo><mtext> if </mtext><mi>x</mi><mo>&ge;</mo><mn>0</mn></m:mrow>"
           "<m:annotation encoding=\"TeX\">\\sum_{i=1}^n a_i</m:annotation></m:semantics></m:math>"
        << "\u2211\u1D62\u208C\u2081\u207Fa\u1D62 < sin xf(x\u0304) if x \u2265 0"
        << "";
}

void BankExchangeTest::htmlToText()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    QFETCH(QString, picture);
    QString found;
    // The global htmlToText is called with :: because the slot has the same name; found receives
    // the first picture address.
    QCOMPARE(::htmlToText(html, &found), text);
    QCOMPARE(found, picture);
}

void BankExchangeTest::textSurvivesHtml()
{
    const QStringList texts{
        QStringLiteral("SELECT a,\n       b\n  FROM t\n WHERE x < 5 AND y > 'q&a';"),
        QStringLiteral("  leading, trailing  \n\n\nand  double  spaces "),
        QStringLiteral("tab\tand \"quotes\" and ünïcödé → ≤"),
        QStringLiteral("\nstarts and ends with a line break\n"),
    };
    // Text turned into HTML by textToHtml and back must come out unchanged, with its leading and
    // trailing spaces, runs of spaces, blank lines, tabs, quotes, '<', '&' and non-ASCII letters.
    for (const QString& text : texts)
        QCOMPARE(::htmlToText(textToHtml(text)), text);
}

void BankExchangeTest::importIntoNewBank()
{
    WorkingDirectory dir;
    writeFile(dir.file(QStringLiteral("quiz.xml")), moodleFixture());
    // The bank goes into a folder "new" that does not exist yet; the import creates it and writes
    // the pictures there.
    const QString bank = dir.file(QStringLiteral("new/small.mdb"));
    const ExchangeFile file = readExchangeFile(dir.file(QStringLiteral("quiz.xml")));
    // Into exam 2 of the small edition: five of the six questions come in, and only the truefalse
    // one is skipped.
    const ImportReport report = importQuestions(file, dir.file(QStringLiteral("quiz.xml")), bank,
                                                intoExam(2), smallEdition);
    QCOMPARE(report.imported, 5);
    QCOMPARE(report.skipped.size(), 1);
    QCOMPARE(report.skipped[0].name, QStringLiteral("Yes or no"));
    QVERIFY2(report.skipped[0].reason.startsWith(QStringLiteral("0 choices")),
             qPrintable(report.skipped[0].reason));
    QVERIFY(report.notes.isEmpty());

    // Stored in ID order; exam table and key together; categories by first appearance, a
    // question before any category in "General"; a category holds until the next.
    QCOMPARE(rowsOf(bank, QStringLiteral("cat"), QStringLiteral("sl_no")),
             (QStringList{"1|General", "2|Joins", "3|Indexes"}));
    Database db = Database::open(bank);
    // e is the exam table and k the key table; the sum of e's answer flags must be 0, and the
    // picture name is written in both. catid counts from 0 while sl_no counts from 1, so General,
    // sl_no 1, is catid 0.
    QSqlQuery rows = db.query(QStringLiteral(
        "SELECT e.ID, e.catid, e.cat_desc, k.question_type, k.correctanswer1, k.correctanswer2, "
        "k.correctanswer3, e.correctanswer1 + e.correctanswer2, k.diagram1, e.diagram1 FROM "
        "exam2 e JOIN exam22 k ON k.ID = e.ID ORDER BY e.rowid"));
    const QStringList expected{
        "10|0|General|multiple_answer|1|1|0|0||",
        "20|2|Indexes|single_answer|1|0|0|0||",
        "30|1|Joins|single_answer|1|0|0|0|exam2_30.png|exam2_30.png",
        "40|2|Indexes|multiple_answer|1|1|0|0||",
        "50|2|Indexes|single_answer|1|0|0|0||",
    };
    QStringList got;
    while (rows.next()) {
        QStringList fields;
        // Only the first ten columns are read, the ones in the select list.
        for (int i = 0; i < 10; ++i)
            fields.append(rows.value(i).toString());
        got.append(fields.join(u'|'));
    }
    rows.finish();
    QCOMPARE(got, expected);
    // The question keeps only its paragraph text, since the picture leaves none; the explanation
    // joins the general feedback with each choice's feedback, labelled with the letter, the choice
    // and whether it is right.
    QSqlQuery texts =
        db.query(QStringLiteral("SELECT question, answer4, explanation FROM exam22 WHERE ID = 30"));
    QVERIFY(texts.next());
    QCOMPARE(texts.value(0).toString(), QStringLiteral("Which rows does query 30 return?"));
    QCOMPARE(texts.value(1).toString(), QStringLiteral("Fourth"));
    QCOMPARE(texts.value(2).toString(),
             QStringLiteral("General < feedback 30.\n\nA \"First\" (correct): Right: first."));
    texts.finish();
    // The picture stored beside the bank is the blue one embedded in question 30.
    QCOMPARE(QImage(dir.file(QStringLiteral("new/exam2_30.png"))).pixelColor(0, 0),
             QColor(Qt::blue));

    // The new bank has every table of the edition; only the exams not imported are empty.
    for (const BankFinding& f : checkBank(bank, smallEdition))
        QVERIFY2(f.exam != 2, qPrintable(f.toString()));
}

void BankExchangeTest::importReplacesOneExam()
{
    WorkingDirectory dir;
    const QString bank = dir.file(QStringLiteral("tavro09.mdb"));
    makeBank(bank, 3, questionRange(60), 2);
    // Exam 1's key rows and the category list are saved first, to show that importing into exam 2
    // leaves them as they were.
    const QStringList exam1 = rowsOf(bank, QStringLiteral("exam11"), QStringLiteral("ID"));
    const QStringList categories = rowsOf(bank, QStringLiteral("cat"), QStringLiteral("sl_no"));
    // section(u'|', 1) takes the name from the "sl_no|name" row of the second category, so the
    // first 30 questions reuse that category and questions 31 to 60 go under a new one,
    // Replication.
    QString gift =
        QStringLiteral("$CATEGORY: $course$/top/%1\n\n").arg(categories[1].section(u'|', 1));
    for (int i = 1; i <= 60; ++i) {
        if (i == 31)
            gift += QStringLiteral("$CATEGORY: $course$/top/Replication\n\n");
        gift += QStringLiteral("::%1::Question %1 {=right ~wrong ~other ~last}\n\n").arg(i);
    }
    writeFile(dir.file(QStringLiteral("exam2.gift")), gift.toUtf8());
    const ImportReport report = importQuestions(
        readExchangeFile(dir.file(QStringLiteral("exam2.gift"))),
        dir.file(QStringLiteral("exam2.gift")), bank, intoExam(2), proEditionSettings);
    QCOMPARE(report.imported, 60);

    QCOMPARE(rowsOf(bank, QStringLiteral("exam11"), QStringLiteral("ID")), exam1);
    const QStringList after = rowsOf(bank, QStringLiteral("cat"), QStringLiteral("sl_no"));
    // Existing categories keep their numbers and the new one is added as number size + 1; with 10
    // categories, for example, Replication becomes 11.
    QCOMPARE(after.mid(0, categories.size()), categories);
    QCOMPARE(after.mid(categories.size()),
             QStringList(QStringLiteral("%1|Replication").arg(categories.size() + 1)));
    // catid 1 is the second category (sl_no 2), since catid counts from 0; by the same rule the
    // new category's catid equals the old count.
    QCOMPARE(queryIntOn(bank, QStringLiteral("SELECT count(*) FROM exam2 WHERE catid = 1")), 30);
    QCOMPARE(queryIntOn(bank, QStringLiteral("SELECT count(*) FROM exam2 WHERE catid = ?"),
                        {int(categories.size())}),
             30);
    // In GIFT '=' marks the right choice, and here it comes first, so correctanswer1 is 1.
    QCOMPARE(queryIntOn(bank, QStringLiteral("SELECT count(*) FROM exam22 WHERE question = "
                                             "'Question 7' AND correctanswer1 = 1")),
             1);
    // The draw's index and the answered rows' index come with the new tables.
    QCOMPARE(queryIntOn(bank, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = "
                                             "'index' AND tbl_name = 'exam2'")),
             3);
}

void BankExchangeTest::importRefusals_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("exam");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("message");
    QString elevenCategories;
    // Sixty questions spread over C0 to C10 by i % 11, eleven categories; for example C1 gets IDs
    // 1, 12, 23, 34, 45 and 56.
    for (int i = 1; i <= 60; ++i)
        elevenCategories +=
            QStringLiteral("$CATEGORY: top/C%1\n\n::%2::Q{=a~b~c~d}\n\n").arg(i % 11).arg(i);
    QString fiftyNine;
    for (int i = 1; i <= 59; ++i)
        fiftyNine += QStringLiteral("::%1::Q{=a~b~c~d}\n\n").arg(i);
    // sixty is a sound exam of 60 questions, so the exam-4 row can fail only on the exam number.
    const QString sixty = fiftyNine + QStringLiteral("::60::Q{=a~b~c~d}\n");
    // An exam of any size is written; one without a question would only lose the exam's.
    QTest::newRow("nothing to take, existing bank")
        << QStringLiteral("::1::Q{=a}\n\n::2::Q{}\n") << 1 << true
        << "no question can be taken (2 left out)";
    // Even with no bank, an empty source is refused the same way, and no bank file may appear.
    QTest::newRow("nothing to take, no bank")
        << QString() << 1 << false << "no question can be taken";
    QTest::newRow("exam the edition lacks") << sixty << 4 << true << "there is no exam 4";
    // Without a bank the message counts the file's own 11 categories; with the sample bank its
    // categories are added, so only the end of the message is fixed.
    QTest::newRow("eleven categories, no bank")
        << elevenCategories << 1 << false << "11 categories, more than the 10";
    QTest::newRow("eleven with the bank's")
        << elevenCategories << 1 << true << "categories, more than the 10";
}

void BankExchangeTest::importRefusals()
{
    QFETCH(QString, source);
    QFETCH(int, exam);
    QFETCH(bool, existing);
    QFETCH(QString, message);
    WorkingDirectory dir;
    // existing copies the full sample bank into the folder; otherwise x.mdb names a bank that must
    // still not exist after the refusal.
    const QString bank = existing ? sampleBank(dir.path()) : dir.file(QStringLiteral("x.mdb"));
    // The bank's digest before the import, to show the refusal left it byte for byte.
    const QByteArray before = existing ? fileDigest(bank) : QByteArray();
    // Files are listed before q.gift is written and again after it is taken out of the list, so
    // any new file left behind by a refusal fails the test.
    const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);
    writeFile(dir.file(QStringLiteral("q.gift")), source.toUtf8());
    try {
        importQuestions(readExchangeFile(dir.file(QStringLiteral("q.gift"))),
                        dir.file(QStringLiteral("q.gift")), bank, intoExam(exam),
                        proEditionSettings);
        QFAIL("the import was not refused");
    } catch (const SourceError& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    QCOMPARE(QFileInfo::exists(bank), existing);
    if (existing)
        QCOMPARE(fileDigest(bank), before);
    QStringList filesAfter = QDir(dir.path()).entryList(QDir::Files);
    filesAfter.removeAll(QStringLiteral("q.gift"));
    QCOMPARE(filesAfter, filesBefore);
}

void BankExchangeTest::importNotes()
{
    WorkingDirectory dir;
    // Two questions share an ID: all are numbered in file order. One names a picture that is
    // beside the file, one a picture that is not, one a file that is no picture, one a link to
    // a picture; a picture outside the file's folder is never read.
    writeFile(dir.file(QStringLiteral("here.png")), pngBytes(Qt::green));
    writeFile(dir.file(QStringLiteral("note.png")), "not a picture");
    // to.png is a symbolic link to a picture in the same folder, and it is still refused.
    QVERIFY(QFile::link(dir.file(QStringLiteral("here.png")), dir.file(QStringLiteral("to.png"))));
    writeFile(dir.file(QStringLiteral("q.gift")),
              "::5::[html]<p>One</p><img src=\"here.png\">{=a~b~c~d}\n\n"
              "::5::[html]Two<img src=\"gone.png\">{=a~b~c~d}\n\n"
              "::7::[html]Three<img src=\"note.png\">{=a~b~c~d}\n\n"
              "::8::[html]Four<img src=\"../here.png\">{=a~b~c~d}\n\n"
              "::9::[html]Five<img src=\"to.png\">{=a~b~c~d}\n");
    const ImportReport report = importQuestions(
        readExchangeFile(dir.file(QStringLiteral("q.gift"))), dir.file(QStringLiteral("q.gift")),
        dir.file(QStringLiteral("b.mdb")), intoExam(1), smallEdition);
    // Four notes in file order: renumbering, missing picture, non-picture, link; the question
    // naming ../here.png gets no picture and no note of its own.
    QVERIFY2(report.notes.size() == 4, qPrintable(report.notes.join(u'\n')));
    QVERIFY(report.notes[0].contains(QStringLiteral("numbered 1 to 5")));
    QVERIFY(report.notes[1].contains(QStringLiteral("\"gone.png\" was not found")));
    QVERIFY(report.notes[2].contains(QStringLiteral("\"note.png\" is not a picture")));
    QVERIFY2(report.notes[3].contains(QStringLiteral("q.gift:9 (question 5): the picture "
                                                     "\"to.png\" cannot be read: it is a "
                                                     "symbolic link")),
             qPrintable(report.notes[3]));
    // The shared ID 5 makes all five be numbered 1 to 5 in file order; only the first gets a
    // picture, named exam1_1.png from the exam and its new ID.
    QCOMPARE(rowsOf(dir.file(QStringLiteral("b.mdb")),
                    QStringLiteral("(SELECT ID, question, "
                                   "diagram1 FROM exam11)"),
                    QStringLiteral("ID")),
             (QStringList{"1|One|exam1_1.png", "2|Two|", "3|Three|", "4|Four|", "5|Five|"}));
    // The stored picture is a byte copy of here.png.
    QCOMPARE(fileDigest(dir.file(QStringLiteral("exam1_1.png"))),
             fileDigest(dir.file(QStringLiteral("here.png"))));
}

void BankExchangeTest::importWritesNoPictureThroughALink_data()
{
    QTest::addColumn<QString>("target"); // where the link under the picture's name points
    // secret.png exists in the outside folder, so the link points at a real file there.
    QTest::newRow("link to a file") << "secret.png";
    // new.png does not exist, so the link dangles; opening it for writing would create a file
    // outside.
    QTest::newRow("dangling link") << "new.png";
}

// A link standing under the name an imported picture gets would have the picture written to
// wherever it points; the import is refused and nothing outside changes.
void BankExchangeTest::importWritesNoPictureThroughALink()
{
    QFETCH(QString, target);
    WorkingDirectory dir;
    const QString outside = makeOutsideFolder(dir);
    QDir().mkdir(dir.file(QStringLiteral("bank")));
    const QString link = dir.file(QStringLiteral("bank/exam1_1.png"));
    // The link stands under exam1_1.png, the exact name the first question's picture gets in exam
    // 1.
    QVERIFY(QFile::link(QDir(outside).filePath(target), link));
    writeFile(dir.file(QStringLiteral("plan.png")), pngBytes(Qt::blue));
    writeFile(dir.file(QStringLiteral("q.gift")),
              "::1::[html]One<img src=\"plan.png\">{=a~b~c~d}\n\n"
              "::2::Two{=a~b~c~d}\n\n::3::Three{=a~b~c~d}\n");
    const QByteArray before = folderDigest(outside);
    const QString bank = dir.file(QStringLiteral("bank/small.mdb"));
    try {
        importQuestions(readExchangeFile(dir.file(QStringLiteral("q.gift"))),
                        dir.file(QStringLiteral("q.gift")), bank, intoExam(1), smallEdition);
        QFAIL("the import was not refused");
    } catch (const SourceError& e) {
        // The message starts with the link's full path and the reason.
        QVERIFY2(e.message().startsWith(link + QStringLiteral(": cannot be written: it is a "
                                                              "symbolic link")),
                 qPrintable(e.message()));
    }
    QCOMPARE(folderDigest(outside), before);
    // The link is still a link and has not been replaced by a plain file.
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(!QFileInfo::exists(bank)); // the bank it was to make is gone again
}

void BankExchangeTest::importTextAlternatives_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("alt");  // the <img>'s alt attribute as the file writes it
    QTest::addColumn<QString>("text"); // what exam1_1.txt holds; empty: there is none
    // In XML the alt is an XML attribute, so &amp; and &#10; give '&' and a line break; the
    // leading spaces of the second line stay, the trailing spaces go, and the text ends with a
    // line break.
    QTest::newRow("Moodle XML, alt over lines") << "xml"
                                                << " alt=\"Plan of t &amp; u&#10;  SEQ SCAN t   \""
                                                << "Plan of t & u\n  SEQ SCAN t\n";
    QTest::newRow("Moodle XML, no alt") << "xml"
                                        << ""
                                        << "";
    // An alt of only spaces and a line break counts as none, so no text file is written.
    QTest::newRow("Moodle XML, blank alt") << "xml"
                                           << " alt=\" &#10; \""
                                           << "";
    // In GIFT a backslash escapes ':', so "\:" in the file reads as ':'.
    QTest::newRow("GIFT, alt") << "gift"
                               << " alt=\"Day\\: Sunday, Time\\: 01\\:00\""
                               << "Day: Sunday, Time: 01:00\n";
    QTest::newRow("GIFT, no alt") << "gift"
                                  << ""
                                  << "";
}

// A picture's alt text comes into the bank as its text alternative beside it; a picture without
// one gets none.
void BankExchangeTest::importTextAlternatives()
{
    QFETCH(QString, format);
    QFETCH(QString, alt);
    QFETCH(QString, text);
    WorkingDirectory dir;
    const QByteArray picture = pngBytes(Qt::blue);
    QString source;
    if (format == QLatin1String("xml")) {
        source = QStringLiteral("<quiz>\n");
        for (int id = 1; id <= 3; ++id)
            source += multichoice(
                id, QString(), true,
                id > 1 ? QString()
                       : QStringLiteral("<file name=\"plan.png\" path=\"/\" encoding=\"base64\">"
                                        "%1</file>")
                             .arg(QString::fromLatin1(picture.toBase64())));
        // The alt is spliced into the img tag that multichoice wrote for question 1, just before
        // its closing '>' inside the CDATA.
        source.replace(QStringLiteral("plan.png\">]]>"),
                       QStringLiteral("plan.png\"%1>]]>").arg(alt));
        source += QStringLiteral("</quiz>\n");
    } else {
        // For GIFT the picture lies beside the file and the img names it.
        writeFile(dir.file(QStringLiteral("plan.png")), picture);
        source = QStringLiteral("::1::[html]One<img src=\"plan.png\"%1>{=a~b~c~d}\n\n"
                                "::2::Two{=a~b~c~d}\n\n::3::Three{=a~b~c~d}\n")
                     .arg(alt);
    }
    const QString file = dir.file(QStringLiteral("quiz.") + format);
    writeFile(file, source.toUtf8());
    QDir().mkdir(dir.file(QStringLiteral("bank")));
    const ImportReport report =
        importQuestions(readExchangeFile(file), file, dir.file(QStringLiteral("bank/small.mdb")),
                        intoExam(1), smallEdition);
    QVERIFY2(report.notes.isEmpty(), qPrintable(report.notes.join(u'\n')));
    // The stored picture's digest must equal the SHA-256 of the embedded or beside-the-file bytes.
    QCOMPARE(fileDigest(dir.file(QStringLiteral("bank/exam1_1.png"))),
             QCryptographicHash::hash(picture, QCryptographicHash::Sha256));
    const QString textFile = dir.file(QStringLiteral("bank/exam1_1.txt"));
    // The text file exists exactly when the row expects a text.
    QCOMPARE(QFileInfo::exists(textFile), !text.isEmpty());
    if (!text.isEmpty()) {
        QFile written(textFile);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()), text);
    }
}

void BankExchangeTest::importPassageBecomesExhibit_data()
{
    QTest::addColumn<QString>("passage");
    QTest::newRow("a paragraph") << QStringLiteral("Read the text.\n\nThe river rises in May.");
    QTest::newRow("lines like a title and a table")
        << QStringLiteral("title: not a title\n| not | a table |");
    // One word of 500 characters with no place to break must still fit within the picture's width
    // limit.
    QTest::newRow("one word longer than a line") << QString(500, u'x');
    QString longText;
    // 200 lines of about 60 characters, more than the picture holds; the text file keeps all of
    // them.
    for (int i = 0; i < 200; ++i)
        longText +=
            QStringLiteral("Line %1 of a long passage that the picture cannot show whole.\n")
                .arg(i);
    QTest::newRow("more lines than the picture shows") << longText.trimmed();
}

// A passage the file gives a question without a picture (a QTI stimulus) is kept: it is drawn as
// the question's exhibit, a picture of a readable width, with the whole passage beside it as its
// text alternative, and a note says so.
void BankExchangeTest::importPassageBecomesExhibit()
{
    QFETCH(QString, passage);
    WorkingDirectory dir;
    ExchangeFile file;
    // The questions are built directly as ExchangeQuestion values, with no file parsed: three of
    // them, matching the small edition's draw of three per exam.
    for (int id = 1; id <= 3; ++id) {
        ExchangeQuestion q;
        q.id = id;
        q.where = QStringLiteral("items.zip: item%1.xml").arg(id);
        q.type = QStringLiteral("single_answer");
        q.text = QStringLiteral("Question %1").arg(id);
        // Two choices with the first one right: a two-choice single-answer question.
        q.choiceCount = 2;
        q.answers[0] = QStringLiteral("Yes");
        q.answers[1] = QStringLiteral("No");
        q.correct[0] = true;
        if (id == 1)
            q.exhibitText = passage;
        file.questions.append(q);
    }
    QDir().mkdir(dir.file(QStringLiteral("bank")));
    const QString items = dir.file(QStringLiteral("items.zip"));
    // The source path names no existing file; the note names its place from the question's where
    // field.
    const ImportReport report = importQuestions(
        file, items, dir.file(QStringLiteral("bank/small.mdb")), intoExam(1), smallEdition);
    QCOMPARE(report.notes.size(), 1);
    QVERIFY2(report.notes[0].contains(QStringLiteral("item1.xml (question 1): the passage")),
             qPrintable(report.notes[0]));
    const QImage picture(dir.file(QStringLiteral("bank/exam1_1.png")));
    QVERIFY(!picture.isNull());
    // The picture stays under 1400 by 1600 pixels whatever the passage's length.
    QVERIFY2(picture.width() < 1400 && picture.height() < 1600,
             qPrintable(QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height())));
    QFile text(dir.file(QStringLiteral("bank/exam1_1.txt")));
    QVERIFY(text.open(QIODevice::ReadOnly));
    // The text is trimmed before comparing, so a final line break added on writing does not
    // matter.
    QCOMPARE(QString::fromUtf8(text.readAll()).trimmed(), passage);
    // Only the question with a passage gets a picture.
    QVERIFY(!QFileInfo::exists(dir.file(QStringLiteral("bank/exam1_2.png"))));
}

void BankExchangeTest::importTextBesideAnEarlierFile_data()
{
    QTest::addColumn<QString>("earlier"); // the picture already under exam1_1.png
    QTest::addColumn<QString>("alt");
    QTest::addColumn<QString>("source"); // the questions file's name, beside the bank
    QTest::addColumn<QString>("text");   // what exam1_1.txt holds after; empty: there is none
    QTest::addColumn<QString>("note");
    const QString gift = QStringLiteral("::1::[html]One<img src=\"plan.png\"%1>{=a~b~c~d}\n\n"
                                        "::2::Two{=a~b~c~d}\n\n::3::Three{=a~b~c~d}\n");
    // The earlier red picture differs from the new blue one, so its old text no longer fits: it is
    // removed, and a note says so.
    QTest::newRow("a different picture: its text goes")
        << "red"
        << ""
        << "q.gift"
        << ""
        << "exam1_1.txt, the text of an earlier picture of that name, was removed";
    // The earlier picture is blue, the same bytes as the new one, so its text stays and no note is
    // given.
    QTest::newRow("the same picture: its text stays") << "blue"
                                                      << ""
                                                      << "q.gift"
                                                      << "earlier text\n"
                                                      << "";
    // A new alt replaces the earlier text, without a note.
    QTest::newRow("a new alt replaces the text") << "red"
                                                 << " alt=\"New text\""
                                                 << "q.gift"
                                                 << "New text\n"
                                                 << "";
    // The questions file is itself named exam1_1.txt, where the text would go: the text is not
    // written, a note says so, and the file still holds the questions.
    QTest::newRow("the questions file under the text's name")
        << ""
        << " alt=\"New text\""
        << "exam1_1.txt" << gift.arg(" alt=\"New text\"")
        << "the picture's text alternative would replace";
}

// A text beside an earlier picture of the same name describes the new one only when the picture
// is the same; a text is never written over the questions file.
void BankExchangeTest::importTextBesideAnEarlierFile()
{
    QFETCH(QString, earlier);
    QFETCH(QString, alt);
    QFETCH(QString, source);
    QFETCH(QString, text);
    QFETCH(QString, note);
    WorkingDirectory dir;
    // All names here are relative, so they resolve in the current directory the test works in.
    if (!earlier.isEmpty()) {
        // QColor reads the colour name, "red" or "blue".
        writeFile(QStringLiteral("exam1_1.png"), pngBytes(QColor(earlier)));
        writeFile(QStringLiteral("exam1_1.txt"), "earlier text\n");
    }
    writeFile(QStringLiteral("plan.png"), pngBytes(Qt::blue));
    writeFile(source, QStringLiteral("::1::[html]One<img src=\"plan.png\"%1>{=a~b~c~d}\n\n"
                                     "::2::Two{=a~b~c~d}\n\n::3::Three{=a~b~c~d}\n")
                          .arg(alt)
                          .toUtf8());
    const QByteArray sourceBefore = fileDigest(source);
    const ImportReport report = importQuestions(
        readExchangeFile(source), source, QStringLiteral("small.mdb"), intoExam(1), smallEdition);
    if (note.isEmpty())
        QVERIFY2(report.notes.isEmpty(), qPrintable(report.notes.join(u'\n')));
    else
        QVERIFY2(report.notes.size() == 1 && report.notes[0].contains(note),
                 qPrintable(report.notes.join(u'\n')));
    // The source's digest is checked except when the source has the text file's name, whose
    // content the text check below covers.
    if (source != QLatin1String("exam1_1.txt"))
        QCOMPARE(fileDigest(source), sourceBefore);
    // The new picture always replaces the earlier one under exam1_1.png.
    QCOMPARE(fileDigest(QStringLiteral("exam1_1.png")), fileDigest(QStringLiteral("plan.png")));
    QCOMPARE(QFileInfo::exists(QStringLiteral("exam1_1.txt")), !text.isEmpty());
    if (!text.isEmpty()) {
        QFile written(QStringLiteral("exam1_1.txt"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written.readAll()), text);
    }
}

void BankExchangeTest::exportTakesOnlyPicturesInTheBankFolder_data()
{
    QTest::addColumn<QString>("diagram"); // "@" stands for the outside folder
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("problem");
    const QString link = QStringLiteral("cannot be read: it is a symbolic link");
    const QString folderPart = QStringLiteral("cannot be read: only a plain file name");
    for (const QString& format : {QStringLiteral("xml"), QStringLiteral("gift")}) {
        // The suffix ", xml" or ", gift" gives the rows of both formats distinct names.
        const QByteArray as = (QStringLiteral(", ") + format).toUtf8();
        QTest::newRow("link" + as) << "linked.png" << format << link;
        // '@' is replaced by the outside folder's absolute path when the row runs.
        QTest::newRow("absolute path" + as) << "@/secret.png" << format << folderPart;
        // A relative path up out of the bank's folder is refused like an absolute one.
        QTest::newRow("parent folder" + as) << "../outside/secret.png" << format << folderPart;
        QTest::newRow("no picture" + as)
            << "notes.png" << format << "is not a picture the program can show";
    }
}

// An exhibit is exported only when it is a picture in the bank's own folder: no link, no path
// elsewhere, nothing that is not a picture goes into the file or beside it.
void BankExchangeTest::exportTakesOnlyPicturesInTheBankFolder()
{
    QFETCH(QString, diagram);
    QFETCH(QString, format);
    QFETCH(QString, problem);
    WorkingDirectory dir;
    const QString outside = makeOutsideFolder(dir);
    diagram.replace(u'@', outside);
    QDir().mkdir(dir.file(QStringLiteral("bank")));
    QDir().mkdir(dir.file(QStringLiteral("out")));
    // bank/linked.png is a link to the red outside picture, whose bytes must not reach the
    // exported file.
    QVERIFY(QFile::link(QDir(outside).filePath(QStringLiteral("secret.png")),
                        dir.file(QStringLiteral("bank/linked.png"))));
    writeFile(dir.file(QStringLiteral("bank/notes.png")), "private notes");
    writeFile(dir.file(QStringLiteral("bank/plan.png")), pngBytes(Qt::blue));
    QVector<TestQuestion> questions = questionRange(3);
    // Question 1 has a sound picture and question 2 the row's bad exhibit, so each export holds
    // one good exhibit and one refused one.
    questions[0].diagram = QStringLiteral("plan.png");
    questions[1].diagram = diagram;
    const QString bank = dir.file(QStringLiteral("bank/b.mdb"));
    makeBank(bank, 1, questions);
    const QByteArray before = folderDigest(outside);

    QStringList notes;
    // exportQuestions adds one note to notes for each exhibit it refuses, and leaves that
    // question's exhibit name and data empty.
    const QVector<ExchangeQuestion> exported = exportQuestions(bank, 1, &notes);
    QCOMPARE(exported.size(), 3);
    QCOMPARE(exported[0].exhibitData, pngBytes(Qt::blue)); // a picture of its own goes out
    QVERIFY(exported[1].exhibitName.isEmpty() && exported[1].exhibitData.isEmpty());
    QCOMPARE(notes.size(), 1);
    QVERIFY2(notes[0].startsWith(
                 QStringLiteral("exam 1, question 2: the exhibit \"%1\" %2").arg(diagram, problem)),
             qPrintable(notes[0]));

    const QString file = dir.file(QStringLiteral("out/quiz.") + format);
    writeExchangeFile(exported, file);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    // Neither the red picture's base64 nor the text of notes.png may appear in the written file.
    QVERIFY(!text.contains(pngBytes(Qt::red).toBase64()));
    QVERIFY(!text.contains("private notes"));
    // XML embeds pictures, so the out folder holds only the quiz; GIFT writes plan.png beside it.
    // The listing includes System entries, so a stray link or FIFO would show too.
    QStringList expected{QStringLiteral("quiz.") + format};
    if (format == QLatin1String("gift"))
        expected.prepend(QStringLiteral("plan.png"));
    QCOMPARE(QDir(dir.file(QStringLiteral("out")))
                 .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
             expected);
    QCOMPARE(folderDigest(outside), before);
}

void BankExchangeTest::exportWritesNoFileThroughALink_data()
{
    QTest::addColumn<QString>("file");   // the exported file's name
    QTest::addColumn<QString>("link");   // the name a link stands under beside it
    QTest::addColumn<QString>("target"); // where that link points
    // A link under the export's own name, pointing at an existing file outside.
    QTest::newRow("Moodle XML file") << "quiz.xml"
                                     << "quiz.xml"
                                     << "secret.png";
    // A dangling link under the file's name; following it would create new.gift outside.
    QTest::newRow("GIFT file, dangling") << "quiz.gift"
                                         << "quiz.gift"
                                         << "new.gift";
    // GIFT writes the picture beside the file as plan.png, so a link under that name must be
    // refused as well.
    QTest::newRow("picture beside a GIFT file") << "quiz.gift"
                                                << "plan.png"
                                                << "secret.png";
    QTest::newRow("picture beside a GIFT file, dangling") << "quiz.gift"
                                                          << "plan.png"
                                                          << "new.png";
}

void BankExchangeTest::exportWritesNoFileThroughALink()
{
    QFETCH(QString, file);
    QFETCH(QString, link);
    QFETCH(QString, target);
    WorkingDirectory dir;
    const QString outside = makeOutsideFolder(dir);
    QDir().mkdir(dir.file(QStringLiteral("bank")));
    QDir().mkdir(dir.file(QStringLiteral("out")));
    // plan.png in the bank's folder gives question 1 a picture, which GIFT writes beside the file.
    writeFile(dir.file(QStringLiteral("bank/plan.png")), pngBytes(Qt::blue));
    QVector<TestQuestion> questions = questionRange(3);
    questions[0].diagram = QStringLiteral("plan.png");
    makeBank(dir.file(QStringLiteral("bank/b.mdb")), 1, questions);
    const QString linkPath = dir.file(QStringLiteral("out/") + link);
    QVERIFY(QFile::link(QDir(outside).filePath(target), linkPath));
    const QByteArray before = folderDigest(outside);
    // A SourceError from either exporting or writing counts; its message must start with the
    // link's path.
    try {
        writeExchangeFile(exportQuestions(dir.file(QStringLiteral("bank/b.mdb")), 1),
                          dir.file(QStringLiteral("out/") + file));
        QFAIL("the export was not refused");
    } catch (const SourceError& e) {
        QVERIFY2(e.message().startsWith(linkPath + QStringLiteral(": cannot be written: it is a "
                                                                  "symbolic link")),
                 qPrintable(e.message()));
    }
    QCOMPARE(folderDigest(outside), before);
    // The link is left in place, still a link.
    QVERIFY(QFileInfo(linkPath).isSymLink());
}

void BankExchangeTest::roundTrips_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("Moodle XML") << "xml";
    QTest::newRow("GIFT") << "gift";
}

void BankExchangeTest::roundTrips()
{
    QFETCH(QString, format);
    WorkingDirectory dir;
    const QString sample = sampleBank(dir.path());
    QDir().mkdir(dir.file(QStringLiteral("one")));
    QDir().mkdir(dir.file(QStringLiteral("two")));
    const QString first = dir.file(QStringLiteral("first.") + format);
    const QString second = dir.file(QStringLiteral("one/second.") + format);
    const QString bank1 = dir.file(QStringLiteral("one/tavro09.mdb"));
    const QString bank2 = dir.file(QStringLiteral("two/tavro09.mdb"));

    // The sample's exam 3 out, into a new bank, out again and into another.
    const QVector<ExchangeQuestion> original = exportQuestions(sample, 3);
    // The sample's exam 3 holds 60 questions.
    QCOMPARE(original.size(), 60);
    writeExchangeFile(original, first);
    // Into exam 3 of a new bank with the pro edition; no notes means every picture and text came
    // through.
    ImportReport report =
        importQuestions(readExchangeFile(first), first, bank1, intoExam(3), proEditionSettings);
    QCOMPARE(report.imported, 60);
    QVERIFY2(report.notes.isEmpty(), qPrintable(report.notes.join(u'\n')));
    writeExchangeFile(exportQuestions(bank1, 3), second);
    report =
        importQuestions(readExchangeFile(second), second, bank2, intoExam(3), proEditionSettings);
    QVERIFY2(report.notes.isEmpty(), qPrintable(report.notes.join(u'\n')));

    // Banks made from the first and second files are equal row for row in both exam tables and in
    // cat, so exporting and importing again changes nothing after the first pass.
    for (const QString& table : {QStringLiteral("exam3"), QStringLiteral("exam33")})
        QCOMPARE(rowsOf(bank2, table, QStringLiteral("ID")),
                 rowsOf(bank1, table, QStringLiteral("ID")));
    QCOMPARE(rowsOf(bank2, QStringLiteral("cat"), QStringLiteral("sl_no")),
             rowsOf(bank1, QStringLiteral("cat"), QStringLiteral("sl_no")));

    // The first import holds what the sample holds: texts, keys, single or multiple answer,
    // category names and the same pictures under new names.
    const QVector<ExchangeQuestion> imported = exportQuestions(bank1, 3);
    QCOMPARE(imported.size(), original.size());
    // The sample's export and bank1's export agree question by question; picture names may differ
    // but their presence must match, and a text alternative exists exactly when there are picture
    // bytes.
    for (int i = 0; i < original.size(); ++i) {
        const ExchangeQuestion& a = original[i];
        const ExchangeQuestion& b = imported[i];
        QCOMPARE(b.id, a.id);
        QCOMPARE(b.text, a.text);
        QCOMPARE(b.explanation, a.explanation);
        QCOMPARE(b.category, a.category);
        QCOMPARE(b.isSingle(), a.isSingle());
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(b.answers[c], a.answers[c]);
            QCOMPARE(b.correct[c], a.correct[c]);
        }
        QCOMPARE(b.exhibitData, a.exhibitData);
        QCOMPARE(b.exhibitName.isEmpty(), a.exhibitName.isEmpty());
        QCOMPARE(b.exhibitText, a.exhibitText);
        QCOMPARE(b.exhibitText.isEmpty(), a.exhibitData.isEmpty());
    }
    // At least one question has a picture, so the picture comparisons above do not pass vacuously.
    QVERIFY(std::any_of(original.begin(), original.end(),
                        [](const ExchangeQuestion& q) { return !q.exhibitData.isEmpty(); }));
}

void BankExchangeTest::checkFindings_data()
{
    // statements run on a copy of the sample; each fragment must appear in the finding at the same
    // position, and the counts must be equal.
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QStringList>("findings");
    QTest::newRow("clean") << QStringList{} << QStringList{};
    QTest::newRow("missing key table")
        << QStringList{"DROP TABLE exam22"} << QStringList{"exam 2: The question bank"};
    // The index on catid is dropped first, since SQLite will not drop a column an index uses.
    QTest::newRow("missing field")
        << QStringList{"DROP INDEX exam3_category", "ALTER TABLE exam3 DROP COLUMN catid"}
        << QStringList{"the table \"exam3\" has no field \"catid\"."};
    // Ten rows are deleted whose category already has a lower ID, so no category loses its last
    // question, then their key rows: 60 becomes 50.
    QTest::newRow("too few questions")
        << QStringList{"DELETE FROM exam1 WHERE ID IN (SELECT ID FROM exam1 e WHERE EXISTS "
                       "(SELECT 1 FROM exam1 f WHERE f.catid = e.catid AND f.ID < e.ID) LIMIT 10)",
                       "DELETE FROM exam11 WHERE ID NOT IN (SELECT ID FROM exam1)"}
        << QStringList{"exam 1: 50 questions, fewer than the 60"};
    // Deleting key row 4 leaves exam1's question 4 without a key; renaming key 5 to 999 in exam 2
    // gives two findings, one from each side.
    QTest::newRow("IDs differ") << QStringList{"DELETE FROM exam11 WHERE ID = 4",
                                               "UPDATE exam22 SET ID = 999 WHERE ID = 5"}
                                << QStringList{"exam 1, question 4: in exam1 but not in exam11",
                                               "exam 2, question 5: in exam2 but not in exam22",
                                               "exam 2, question 999: in exam22 but not in exam2"};
    QTest::newRow("single answer with two")
        << QStringList{"UPDATE exam11 SET question_type = 'single_answer', correctanswer1 = 1, "
                       "correctanswer2 = 1, correctanswer3 = 0, correctanswer4 = 0 WHERE ID = 6"}
        << QStringList{"exam 1, question 6: a single-answer question with 2 correct choices"};
    QTest::newRow("multiple answer with none")
        << QStringList{"UPDATE exam33 SET question_type = 'multiple_answer', correctanswer1 = 0, "
                       "correctanswer2 = 0, correctanswer3 = 0, correctanswer4 = 0 WHERE ID = 9"}
        << QStringList{"exam 3, question 9: no correct choice in the key"};
    QTest::newRow("eleven categories")
        << QStringList{"INSERT INTO cat VALUES (11, 'More')"}
        << QStringList{"11 categories; a score sheet shows at most 10"};
    // Moving exam 2's category 4 questions to catid 0 leaves category 4 without a question in that
    // exam.
    QTest::newRow("category without questions in an exam")
        << QStringList{"UPDATE exam2 SET catid = 0, cat_desc = 'x' WHERE catid = 4"}
        << QStringList{"exam 2: no question in category 4 \""};
    QTest::newRow("exam without questions")
        << QStringList{"DELETE FROM exam2", "DELETE FROM exam22"}
        << QStringList{"exam 2: no questions"};
    // catid 'x' is not a number, and 10 lies outside the ten categories numbered 0 to 9.
    QTest::newRow("question outside the categories")
        << QStringList{"UPDATE exam1 SET catid = 'x' WHERE ID = 2",
                       "UPDATE exam1 SET catid = 10 WHERE ID = 3"}
        << QStringList{"exam 1, question 2: category x is not one of the bank's 10",
                       "exam 1, question 3: category 10 is not one"};
    // gone.png does not exist, notes.png is text the test writes, and a name with a folder part is
    // refused as not a file name.
    QTest::newRow("exhibits")
        << QStringList{"UPDATE exam1 SET diagram1 = 'gone.png' WHERE ID = 2",
                       "UPDATE exam1 SET diagram1 = 'notes.png' WHERE ID = 3",
                       "UPDATE exam1 SET diagram1 = '../tavro09.mdb' WHERE ID = 4"}
        << QStringList{"exam 1, question 2: the exhibit \"gone.png\" is not in the bank's folder",
                       "exam 1, question 3: the exhibit \"notes.png\" cannot be read",
                       "exam 1, question 4: the exhibit \"../tavro09.mdb\" is not a file name"};
    // linked.png and pipe.png are made by the test function before the statements run.
    QTest::newRow("exhibits that are a link or a FIFO")
        << QStringList{"UPDATE exam2 SET diagram1 = 'linked.png' WHERE ID = 5",
                       "UPDATE exam2 SET diagram1 = 'pipe.png' WHERE ID = 6"}
        << QStringList{"exam 2, question 5: the exhibit \"linked.png\" cannot be read: it is a "
                       "symbolic link",
                       "exam 2, question 6: the exhibit \"pipe.png\" cannot be read: it is not a "
                       "regular file"};
    // Answer flags in the exam table, not the key, must all be zero in a stored bank.
    QTest::newRow("answer flags left set")
        << QStringList{"UPDATE exam3 SET correctanswer2 = 1 WHERE ID = 12"}
        << QStringList{"exam 3, question 12: answer flags set in exam3"};
}

void BankExchangeTest::checkFindings()
{
    QFETCH(QStringList, statements);
    QFETCH(QStringList, findings);
    WorkingDirectory dir;
    const QString bank = sampleBank(dir.path());
    // Fixtures every row shares; only rows whose statements name them lead to findings about them.
    writeFile(dir.file(QStringLiteral("notes.png")), "text, not a picture");
    QDir().mkdir(dir.file(QStringLiteral("outside")));
    writeFile(dir.file(QStringLiteral("outside/plan.png")), pngBytes(Qt::blue));
    QVERIFY(QFile::link(dir.file(QStringLiteral("outside/plan.png")),
                        dir.file(QStringLiteral("linked.png"))));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.file(QStringLiteral("pipe.png"))).constData(), 0600),
             0);
    for (const QString& statement : statements)
        executeOn(bank, statement);
    QStringList found;
    for (const BankFinding& f : checkBank(bank, proEditionSettings))
        found.append(f.toString());
    QCOMPARE(found.size(), findings.size());
    // Fragment i must appear in finding i, so the check must report findings in a fixed order.
    for (int i = 0; i < findings.size(); ++i)
        QVERIFY2(found[i].contains(findings[i]), qPrintable(found.join(u'\n')));
}

void BankExchangeTest::checkNotes_data()
{
    QTest::addColumn<QString>("change"); // what becomes of e1_customers_orders.txt
    QTest::addColumn<QString>("note");
    // An empty change leaves the sample's text file in place, and no note is expected.
    QTest::newRow("there") << ""
                           << "";
    QTest::newRow("missing") << "remove"
                             << "has no text alternative \"e1_customers_orders.txt\" beside it";
    QTest::newRow("a link") << "link"
                            << "cannot be read: it is a symbolic link";
    QTest::newRow("a FIFO") << "fifo"
                            << "cannot be read: it is not a regular file";
    // One byte above Limits::exhibitTextBytes, which the note gives as 1 MB.
    QTest::newRow("too large") << "large"
                               << "cannot be read: it is larger than 1 MB";
    // Whitespace alone, including a carriage return, line feeds and a tab, counts as empty.
    QTest::newRow("blank") << "blank"
                           << "has an empty text alternative";
}

// An exhibit without a readable text alternative leaves the bank usable: a note, no finding.
void BankExchangeTest::checkNotes()
{
    QFETCH(QString, change);
    QFETCH(QString, note);
    WorkingDirectory dir;
    const QString bank = sampleBank(dir.path());
    const QString text = dir.file(QStringLiteral("e1_customers_orders.txt"));
    // Each change first removes the sample's text file, then puts a link, FIFO, blank file or
    // oversized file in its place; "remove" leaves nothing there.
    if (!change.isEmpty())
        QVERIFY(QFile::remove(text));
    if (change == QLatin1String("link"))
        QVERIFY(QFile::link(dir.file(QStringLiteral("e1_sales_table.txt")), text));
    else if (change == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(text).constData(), 0600), 0);
    else if (change == QLatin1String("blank"))
        writeFile(text, " \r\n\n\t\n");
    else if (change == QLatin1String("large")) {
        QFile file(text);
        // resize sets the new file's length to one byte over the limit without writing its bytes.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(Limits::exhibitTextBytes + 1));
    }
    QVector<BankFinding> notes;
    // Findings stay empty in every row; the problems go to the separate notes list.
    const QVector<BankFinding> findings = checkBank(bank, proEditionSettings, &notes);
    QVERIFY(findings.isEmpty());
    QStringList found;
    for (const BankFinding& f : notes)
        found.append(f.toString());
    // One note is expected for each exam 1 question that uses the picture, so the count comes from
    // the bank: if three questions use it, three notes.
    const int users = queryIntOn(
        bank,
        QStringLiteral("SELECT count(*) FROM exam1 WHERE diagram1 = 'e1_customers_orders.png'"));
    QCOMPARE(found.size(), note.isEmpty() ? 0 : users);
    for (const QString& line : found)
        QVERIFY2(line.startsWith(QStringLiteral("exam 1, question ")) &&
                     line.contains(QStringLiteral("the exhibit \"e1_customers_orders.png\" ")) &&
                     line.contains(note),
                 qPrintable(line));
}

void BankExchangeTest::commandLine()
{
    WorkingDirectory dir;
    const QString bank = sampleBank(dir.path());
    // run starts the built tool, waits up to 60 seconds and returns its exit code, putting
    // standard output and error together into output when asked.
    const auto run = [&](const QStringList& args, QString* output = nullptr) {
        QProcess tool;
        tool.start(QStringLiteral(TAVRO_BANK_TOOL), args);
        tool.waitForFinished(60000);
        if (output)
            *output = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
        return tool.exitCode();
    };
    QString output;
    // A sound sample checks with status 0 and says "no findings".
    QCOMPARE(run({QStringLiteral("check"), bank}, &output), 0);
    QVERIFY(output.contains(QStringLiteral("no findings")));
    // The demo's bank name checks against the demo edition: one exam of 20 questions.
    QFile::copy(bank, dir.file(QStringLiteral("tavro009.mdb")));
    // exam1 keeps only IDs up to 20 while exam11 keeps all its rows, so key rows without questions
    // are found: status 1, and there is no exam 2 to report on.
    executeOn(dir.file(QStringLiteral("tavro009.mdb")), QStringLiteral("DELETE FROM exam1 WHERE "
                                                                       "ID > 20"));
    QCOMPARE(run({QStringLiteral("check"), dir.file(QStringLiteral("tavro009.mdb"))}, &output), 1);
    QVERIFY2(output.contains(QStringLiteral("in exam11 but not in exam1")), qPrintable(output));
    QVERIFY(!output.contains(QStringLiteral("exam 2")));

    // Exam 2 exported to GIFT and imported into exam 3 of the same bank replaces exam 3 with 60
    // questions.
    QCOMPARE(run({QStringLiteral("export"), QStringLiteral("--exam"), QStringLiteral("2"), bank,
                  dir.file(QStringLiteral("two.gift"))}),
             0);
    QCOMPARE(run({QStringLiteral("import"), QStringLiteral("--exam"), QStringLiteral("3"),
                  dir.file(QStringLiteral("two.gift")), bank},
                 &output),
             0);
    QVERIFY2(output.contains(QStringLiteral("Imported 60 questions into exam 3")),
             qPrintable(output));
    QCOMPARE(rowsOf(bank, QStringLiteral("exam33"), QStringLiteral("ID")).size(), 60);
    QCOMPARE(run({QStringLiteral("check"), bank}), 0);

    // An unclosed brace is a mistake in the input: status 1, and the output names the file and
    // line as bad.gift:1.
    writeFile(dir.file(QStringLiteral("bad.gift")), "::1::Open {=a ~b\n\n");
    QCOMPARE(run({QStringLiteral("import"), dir.file(QStringLiteral("bad.gift")), bank}, &output),
             1);
    QVERIFY2(output.contains(QStringLiteral("bad.gift:1")), qPrintable(output));
    // An edition name the tool does not know is a wrong command, status 2.
    QCOMPARE(run({QStringLiteral("import"), QStringLiteral("--edition"), QStringLiteral("lite"),
                  dir.file(QStringLiteral("bad.gift")), bank}),
             2);

    // An exhibit without its text is noted; the bank is still usable.
    QVERIFY(QFile::remove(dir.file(QStringLiteral("e1_grant_script.txt"))));
    QCOMPARE(run({QStringLiteral("check"), bank}, &output), 0);
    QVERIFY2(output.contains(QStringLiteral(": note: exam 1, question ")) &&
                 output.contains(QStringLiteral("the exhibit \"e1_grant_script.png\" has no text "
                                                "alternative")) &&
                 output.contains(QStringLiteral("no findings (1 note).")),
             qPrintable(output));
}

void BankExchangeTest::importCombinesAppendsAndTries()
{
    WorkingDirectory dir;
    const QString bank = dir.file(QStringLiteral("mine.mdb"));
    // args is taken by value so "import" can be put in front; output always receives both streams.
    const auto run = [&](QStringList args, QString& output) {
        args.prepend(QStringLiteral("import"));
        QProcess tool;
        tool.start(QStringLiteral(TAVRO_BANK_TOOL), args);
        tool.waitForFinished(60000);
        output = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
        return tool.exitCode();
    };
    const QString gift = dir.file(QStringLiteral("week1.gift"));
    const QString aiken = dir.file(QStringLiteral("week2.txt"));
    writeFile(gift, "$CATEGORY: $course$/top/SQL/Joins\n\n::1:: Inner? {=a ~b ~c}\n\n"
                    "::2:: Tell {}\n");
    // A .txt is told GIFT or Aiken by what it holds.
    writeFile(aiken, "Which is a key?\nA) Primary\nB) Window\nANSWER: A\n");
    QString output;

    // A dry run lists what would come in and what would not, and writes nothing.
    QCOMPARE(run({QStringLiteral("--dry-run"), gift, aiken, bank}, output), 0);
    QVERIFY2(output.contains(QStringLiteral("Skipped %1:5 \"2\": an essay question").arg(gift)) &&
                 output.contains(QStringLiteral("Would import 2 questions")),
             qPrintable(output));
    QVERIFY(!QFileInfo::exists(bank));

    // Two files into a new bank: an exam too small to draw is written, and said so.
    QCOMPARE(run({gift, aiken, bank}, output), 0);
    QVERIFY2(output.contains(QStringLiteral("exam 1 has 2 questions; it needs at least 60")),
             qPrintable(output));
    QCOMPARE(rowsOf(bank, QStringLiteral("exam11"), QStringLiteral("ID")).size(), 2);
    // A category path's parts are joined with " / ", so SQL/Joins becomes "SQL / Joins".
    QCOMPARE(queryIntOn(bank, QStringLiteral("SELECT count(*) FROM cat WHERE cat_desc = "
                                             "'SQL / Joins'")),
             1);
    // Only the Aiken question, with two choices and A right, has both its third and fourth answers
    // empty; the GIFT one has a third choice.
    QCOMPARE(queryIntOn(bank, QStringLiteral("SELECT count(*) FROM exam11 WHERE answer3 = '' "
                                             "AND answer4 = '' AND correctanswer1 = 1")),
             1);

    // Appended, the file's IDs taken by the exam's questions are numbered on.
    QCOMPARE(run({QStringLiteral("--append"), gift, bank}, output), 0);
    QVERIFY2(output.contains(QStringLiteral("numbered 3 to 3")), qPrintable(output));
    QCOMPARE(rowsOf(bank, QStringLiteral("exam11"), QStringLiteral("ID")).size(), 3);

    // Eleven topics that each end in "Level 1" stay apart: refused, named, with ways through.
    QString topics;
    // Eleven full paths, "Course / Topic i / Level 1", make eleven categories, one more than the
    // ten a bank holds.
    for (int i = 1; i <= 11; ++i)
        topics += QStringLiteral("$CATEGORY: $course$/top/Course/Topic %1/Level 1\n\n"
                                 "::%1:: Q%1? {=a ~b}\n\n")
                      .arg(i);
    const QString many = dir.file(QStringLiteral("topics.gift"));
    writeFile(many, topics.toUtf8());
    // Refused with status 1: the message names a category, suggests --category-depth, and the exam
    // still has 3 rows.
    QCOMPARE(run({many, bank}, output), 1);
    QVERIFY2(output.contains(QStringLiteral("Course / Topic 11 / Level 1")) &&
                 output.contains(QStringLiteral("--category-depth")) &&
                 output.contains(QStringLiteral("nothing was imported")),
             qPrintable(output));
    QCOMPARE(rowsOf(bank, QStringLiteral("exam11"), QStringLiteral("ID")).size(), 3);
    // --category Practice puts all eleven questions into one category; catid + 1 = sl_no because
    // catid counts from 0.
    QCOMPARE(run({QStringLiteral("--category"), QStringLiteral("Practice"), many, bank}, output),
             0);
    QCOMPARE(queryIntOn(bank, QStringLiteral("SELECT count(*) FROM exam1 WHERE catid + 1 = (SELECT "
                                             "sl_no FROM cat WHERE cat_desc = 'Practice')")),
             11);

    // A refused import still lists every question it left out, with the reason.
    writeFile(gift, "::Open:: Tell {}\n\n::Five:: Q {=a ~b ~c ~d ~e}\n");
    QCOMPARE(run({gift, bank}, output), 1);
    QVERIFY2(output.contains(QStringLiteral("\"Open\": an essay question")) &&
                 output.contains(QStringLiteral("\"Five\": 5 choices")) &&
                 output.contains(QStringLiteral("no question can be taken")),
             qPrintable(output));
}

// The tool's export says how many questions the file holds, which for Aiken leaves out the
// multiple-answer ones, and says plainly when it holds none or the exam has none.
void BankExchangeTest::exportCountsWhatTheFileHolds_data()
{
    QTest::addColumn<QString>("change"); // SQL run on the bank first; %1 the exam's key table
    QTest::addColumn<QString>("out");
    QTest::addColumn<int>("written"); // questions in the file; -1 for no file
    // Every key row is set to single answer with the first choice right, so all 60 go into the
    // Aiken file.
    QTest::newRow("single-answer questions only")
        << "UPDATE %1 SET question_type = 'single_answer', correctanswer1 = 1, correctanswer2 = 0, "
           "correctanswer3 = 0, correctanswer4 = 0"
        << "Exported 60 questions of exam 1 to out.txt.\n"
        << 60;
    // Only the lowest ID becomes multiple answer, so 59 of 60 are written and one is left out.
    QTest::newRow("one multiple-answer question")
        << "UPDATE %1 SET question_type = CASE WHEN ID = (SELECT min(ID) FROM %1) THEN "
           "'multiple_answer' ELSE 'single_answer' END, correctanswer1 = 1, correctanswer2 = "
           "CASE WHEN ID = (SELECT min(ID) FROM %1) THEN 1 ELSE 0 END, correctanswer3 = 0, "
           "correctanswer4 = 0"
        << "Exported 59 of the 60 questions of exam 1 to out.txt; 1 was left out.\n"
        << 59;
    // None can be written, but a file with no questions is still made, so written is 0, not -1.
    QTest::newRow("multiple-answer questions only")
        << "UPDATE %1 SET question_type = 'multiple_answer', correctanswer1 = 1, correctanswer2 = 1"
        << "Nothing was exported: none of the 60 questions of exam 1 can be written in this "
           "format; out.txt holds no questions.\n"
        << 0;
    // The key table is emptied, so no file is written at all.
    QTest::newRow("an empty exam") << "DELETE FROM %1"
                                   << "Exam 1 has no questions; nothing was exported.\n"
                                   << -1;
}

void BankExchangeTest::exportCountsWhatTheFileHolds()
{
    QFETCH(QString, change);
    QFETCH(QString, out);
    QFETCH(int, written);
    WorkingDirectory dir;
    const QString bank = sampleBank(dir.path());
    // Schema::keyTable(1) fills %1 with the name of exam 1's key table.
    executeOn(bank, change.arg(Schema::keyTable(1)));
    QProcess tool;
    // The tool runs in the working folder, so the relative out.txt lands there.
    tool.setWorkingDirectory(dir.path());
    tool.start(QStringLiteral(TAVRO_BANK_TOOL),
               {QStringLiteral("export"), QStringLiteral("--exam"), QStringLiteral("1"),
                QStringLiteral("--format"), QStringLiteral("aiken"), bank,
                QStringLiteral("out.txt")});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitCode(), 0);
    const QString stdOut = QString::fromUtf8(tool.readAllStandardOutput());
    // The summary must be the last thing on standard output, after any notes.
    QVERIFY2(stdOut.endsWith(out), qPrintable(stdOut));
    // Each question left out is named in a note.
    QCOMPARE(stdOut.count(QStringLiteral("a multiple-answer question, which Aiken cannot hold")),
             written < 0 ? 0 : 60 - written);
    // With no file written there is nothing to read back.
    if (written < 0) {
        QVERIFY(!QFile::exists(dir.file(QStringLiteral("out.txt"))));
        return;
    }
    // Read back as Aiken, the file must hold exactly the number of questions the summary claims.
    QCOMPARE(readExchangeFile(dir.file(QStringLiteral("out.txt")), ExchangeFormat::Aiken)
                 .questions.size(),
             written);
}

void BankExchangeTest::commandMessages_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");   // the standard output, or a part of it
    QTest::addColumn<QString>("error"); // the first line on standard error, or its start
    // The reason shared by rows whose named input does not exist.
    const QString noFile = QStringLiteral("cannot be read: there is no such file");
    QTest::newRow("missing questions file") << QStringList{"import", "missing.xml", "bank.mdb"} << 1
                                            << QString() << "tavro_bank: missing.xml: " + noFile;
    QTest::newRow("folder as questions file")
        << QStringList{"import", "folder.gift", "bank.mdb"} << 1 << QString()
        << "tavro_bank: folder.gift: cannot be read: it is a folder, not a file";
    QTest::newRow("unreadable questions file")
        << QStringList{"import", "locked.gift", "bank.mdb"} << 1 << QString()
        << "tavro_bank: locked.gift: cannot be read: you have no permission to read it";
    QTest::newRow("missing source folder")
        << QStringList{"build", "nowhere", "bank.mdb"} << 1 << QString()
        << "tavro_bank: nowhere: cannot be read: there is no such folder";
    QTest::newRow("file as source folder")
        << QStringList{"build", "quiz.gift", "bank.mdb"} << 1 << QString()
        << "tavro_bank: quiz.gift: cannot be read: it is a file, not a folder";
    // A source folder without bank.txt is reported with the missing file's path inside the folder.
    QTest::newRow("source folder without bank.txt")
        << QStringList{"build", "empty", "bank.mdb"} << 1 << QString()
        << "tavro_bank: empty/bank.txt: " + noFile;
    QTest::newRow("missing bank to export")
        << QStringList{"export", "nothere.mdb", "out.gift"} << 1 << QString()
        << "tavro_bank: The question bank \"nothere.mdb\" could not be opened: there is no such "
           "file";
    // An import file is read only when it is a plain file of at most the import limit; a FIFO
    // is refused at once, never waited on.
    QTest::newRow("FIFO as questions file")
        << QStringList{"import", "pipe.gift", "bank.mdb"} << 1 << QString()
        << "tavro_bank: pipe.gift: cannot be read: it is not a regular file";
    // huge.xml is one byte above Limits::importFileBytes, which the message gives as 64 MB.
    QTest::newRow("questions file larger than the limit")
        << QStringList{"import", "huge.xml", "bank.mdb"} << 1 << QString()
        << "tavro_bank: huge.xml: cannot be read: it is larger than 64 MB";
    QTest::newRow("link as questions file")
        << QStringList{"import", "linked.gift", "bank.mdb"} << 1 << QString()
        << "tavro_bank: linked.gift: cannot be read: it is a symbolic link";
    // A FIFO as a picture is not an error: the question is kept without an exhibit, the note goes
    // to standard output, and the status is 0.
    QTest::newRow("FIFO as a picture beside the questions file")
        << QStringList{"import", "pictures.gift", "bank.mdb"} << 0
        << "Note: pictures.gift:1 (question 1): the picture \"pipe.png\" cannot be read: it is "
           "not a regular file; the question is kept without an exhibit\n"
        << QString();
    QTest::newRow("picture larger than the limit")
        << QStringList{"import", "pictures.gift", "bank.mdb"} << 0
        << "Note: pictures.gift:3 (question 2): the picture \"huge.png\" cannot be read: it is "
           "larger than 32 MB"
        << QString();
    // An unknown option is a wrong command: status 2, with the usage text after the first error
    // line.
    QTest::newRow("unknown option") << QStringList{"check", "--colour", "bank.mdb"} << 2
                                    << QString() << "tavro_bank: unknown option --colour";
    // quiz.gift holds an essay and 60 questions, so 60 come in and 1 is skipped.
    QTest::newRow("essay left out")
        << QStringList{"import", "quiz.gift", "bank.mdb"} << 0
        << "\"Essay\": an essay question; only multiple-choice questions can be taken\n"
           "Imported 60 questions into exam 1 of bank.mdb (1 skipped).\n"
        << QString();
    // Builds the demo bank from the source tree: one exam of 20 questions in 10 categories.
    QTest::newRow("sample bank built")
        << QStringList{"build", TAVRO_SOURCE_DIR "/banks/tavro009", "tavro009.mdb"} << 0
        << "Built tavro009.mdb: 1 exam, 20 questions, 10 categories.\n"
        << QString();
}

// What the tool says when run as a command: its own lines only, whatever the toolkit would say
// (no runtime folder, no display), each input file that cannot be read named with the reason,
// and the exit statuses of the usage text (0 done, 1 a mistake in an input, 2 a wrong command).
void BankExchangeTest::commandMessages()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, error);
    WorkingDirectory dir;
    // Every fixture is made in every run; each row uses only the names in its own args.
    QDir().mkdir(QStringLiteral("folder.gift"));
    QDir().mkdir(QStringLiteral("empty"));
    QByteArray quiz = "::Essay::Write about NULL. {}\n\n";
    for (int id = 1; id <= 60; ++id)
        quiz += "::" + QByteArray::number(id) + "::Which? {=a ~b ~c ~d}\n\n";
    writeFile(QStringLiteral("quiz.gift"), quiz);
    writeFile(QStringLiteral("locked.gift"), quiz);
    QVERIFY(QFile::link(QStringLiteral("quiz.gift"), QStringLiteral("linked.gift")));
    for (const char* fifo : {"pipe.gift", "pipe.png"})
        QCOMPARE(::mkfifo(fifo, 0600), 0);
    // Sparse files: as large as they say, without the disk space.
    const std::pair<const char*, qint64> huge[] = {{"huge.xml", Limits::importFileBytes + 1},
                                                   {"huge.png", Limits::pictureFileBytes + 1}};
    // Each file is made one byte larger than its limit.
    for (const auto& [name, size] : huge) {
        QFile file(QString::fromLatin1(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(size));
    }
    QByteArray pictures = "::1::[html]Which?<img src=\"pipe.png\">{=a ~b ~c ~d}\n\n"
                          "::2::[html]Which?<img src=\"huge.png\">{=a ~b ~c ~d}\n\n";
    for (int id = 3; id <= 60; ++id)
        pictures += "::" + QByteArray::number(id) + "::Which? {=a ~b ~c ~d}\n\n";
    writeFile(QStringLiteral("pictures.gift"), pictures);
    // locked.gift loses every permission; a user who can still open it, such as root, would make
    // that row meaningless, so the row is skipped.
    QFile::setPermissions(QStringLiteral("locked.gift"), QFileDevice::Permissions());
    if (args.contains(QStringLiteral("locked.gift")) &&
        QFile(QStringLiteral("locked.gift")).open(QIODevice::ReadOnly))
        QSKIP("this user may read any file");

    QProcess tool;
    // With these variables removed, any warning the toolkit prints about them would reach standard
    // error and fail the comparisons below.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(TAVRO_BANK_TOOL), args);
    QVERIFY(tool.waitForFinished(60000));
    const QString stdOut = QString::fromUtf8(tool.readAllStandardOutput());
    // Empty lines are dropped, so a trailing newline does not add an empty entry.
    const QStringList stdErr =
        QString::fromUtf8(tool.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    // NormalExit rules out a crash, or the tool being killed after the 60-second wait.
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), status);
    if (out.isEmpty())
        QCOMPARE(stdOut, QString());
    else
        QVERIFY2(stdOut.contains(out), qPrintable(stdOut));
    // When no error is expected, standard error must be empty, not merely free of the usage text.
    if (error.isEmpty()) {
        QCOMPARE(stdErr, QStringList());
        return;
    }
    QVERIFY2(!stdErr.isEmpty() && stdErr[0].startsWith(error), qPrintable(stdErr.join(u'\n')));
    // A mistake is one line; a wrong command is followed by the usage text.
    if (status == 1)
        QCOMPARE(stdErr.size(), 1);
    else
        QVERIFY(stdErr.value(1).startsWith(QStringLiteral("Usage: tavro_bank")));
}

QTEST_MAIN(BankExchangeTest)
#include "test_bankexchange.moc"
