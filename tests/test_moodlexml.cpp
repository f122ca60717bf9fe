// Moodle XML quiz files: what the reader makes of questions, categories, texts and pictures,
// which questions it skips and why, its report of broken files, and the writer's output.
#include "bankops/BankSource.h"
#include "formats/MoodleXml.h"
#include "store/Limits.h"

#include <QTest>
#include <QXmlStreamReader>

namespace {

// Every read passes this name, so each expected location and error message in these tests begins
// with "quiz.xml".
const QString path = QStringLiteral("quiz.xml");

QByteArray quiz(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n" + body + "</quiz>\n";
}

// A category entry is a <question> of type category, written over four lines, with its path on the
// second. The path goes in verbatim, so a caller can pass an entity such as &amp; or an undefined
// one such as &nbsp;.
QByteArray category(const QByteArray& categoryPath)
{
    return "<question type=\"category\">\n<category><text>" + categoryPath +
           "</text></category>\n<info format=\"html\"><text></text></info>\n</question>\n";
}

/// An <answer>; a null fraction leaves the attribute out.
QByteArray answer(const QByteArray& fraction, const QByteArray& text,
                  const QByteArray& feedback = {})
{
    // Text and feedback are pasted in unescaped, so a caller's CDATA or markup stays markup. A
    // <feedback> element is always written, and it is empty when none is given.
    QByteArray xml = "<answer";
    // Only a null array drops the attribute. An empty but non-null fraction would still write
    // fraction="".
    if (!fraction.isNull())
        xml += " fraction=\"" + fraction + "\"";
    return xml + "><text>" + text + "</text><feedback><text>" + feedback +
           "</text></feedback></answer>\n";
}

// Builds four choices, "Choice 1" to "Choice 4". Character i of correct gives fraction 100 for '1'
// and 0 otherwise, so the default "1000" gives full credit to the first choice only.
QByteArray fourAnswers(const QByteArray& correct = "1000")
{
    QByteArray xml;
    for (int i = 0; i < 4; ++i)
        xml += answer(correct[i] == '1' ? "100" : "0", "Choice " + QByteArray::number(i + 1));
    return xml;
}

/// A multiple-choice question; `single` null leaves <single> out.
QByteArray multichoice(const QByteArray& name, const QByteArray& answers,
                       const QByteArray& single = "true", const QByteArray& extra = {})
{
    QByteArray xml = "<question type=\"multichoice\">\n<name><text>" + name +
                     "</text></name>\n<questiontext format=\"html\"><text><![CDATA[<p>Which "
                     "one?</p>]]></text></questiontext>\n";
    // With <single> left out, the reader uses its default, which the "single by default" row shows
    // to be single answer.
    if (!single.isNull())
        xml += "<single>" + single + "</single>\n";
    return xml + extra + answers + "</question>\n";
}

// Every test parses through this helper, so every location and message carries the same file name.
ExchangeFile read(const QByteArray& xml)
{
    return readMoodleXml(xml, path);
}

/// The correct flags as "1010".
QString correctFlags(const ExchangeQuestion& q)
{
    // Writes one character per entry of q.correct, so the length follows that array and not
    // choiceCount. keys() therefore compares only the first choiceCount flags and checks that the
    // rest hold no '1'.
    QString flags;
    for (bool c : q.correct)
        flags += c ? QLatin1Char('1') : QLatin1Char('0');
    return flags;
}

// Builds an input for the writer tests whose choices are "Answer 1" to "Answer 4". The first four
// characters of correct set the flags. An empty id lets writerRoundTrip check that the name is
// written instead.
ExchangeQuestion question(std::optional<int> id, const QString& name, const QString& type,
                          const QString& category, const QString& text, const QString& correct)
{
    ExchangeQuestion q;
    q.id = id;
    q.name = name;
    q.type = type;
    q.category = category;
    q.text = text;
    for (int i = 0; i < 4; ++i) {
        q.answers[i] = QStringLiteral("Answer %1").arg(i + 1);
        q.correct[i] = correct[i] == QLatin1Char('1');
    }
    return q;
}

/// The values of `attribute` on every `element` of the document, in order.
QStringList attributeValues(const QByteArray& xml, const QString& element, const QString& attribute)
{
    // When the attribute is missing, value() gives an empty string for that element instead of
    // skipping it, so the list stays aligned with the elements.
    QStringList values;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == element)
            values.append(reader.attributes().value(attribute).toString());
    }
    return values;
}

/// The text of every <category><text> of the document.
QStringList categoryPaths(const QByteArray& xml)
{
    // A flag marks being inside <category>, so only its <text> is collected. The <text> of the
    // entry's <info> and all question texts are skipped. The flag assumes <category> elements do
    // not nest.
    QStringList paths;
    QXmlStreamReader reader(xml);
    bool inCategory = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("category"))
            inCategory = true;
        else if (reader.isEndElement() && reader.name() == QLatin1String("category"))
            inCategory = false;
        else if (inCategory && reader.isStartElement() && reader.name() == QLatin1String("text"))
            paths.append(reader.readElementText());
    }
    return paths;
}

} // namespace

// Each _data slot fills a table with QTest::newRow, and its partner fetches the columns by name
// with QFETCH, so the names and types of the columns must match in both.
class MoodleXmlTest : public QObject {
    Q_OBJECT
private slots:
    void choices_data();
    void choices();
    void questionFields();
    void ids_data();
    void ids();
    void categories_data();
    void categories();
    void exhibit_data();
    void exhibit();
    void textFormats_data();
    void textFormats();
    void keys_data();
    void keys();
    void skipped_data();
    void skipped();
    void errors_data();
    void errors();
    void textsLongerThanABankHolds_data();
    void textsLongerThanABankHolds();
    void writerRoundTrip();
    void writerFractions_data();
    void writerFractions();
    void writerCategories_data();
    void writerCategories();
    void writerDropsWhatXmlCannotCarry();
};

// A row gives the <single> value and four fractions, with the expected flags and type. In
// multiple-answer rows any fraction that parses as positive marks its choice correct, " 90 " and
// "25" included. Zero, negative, missing, "abc" and "nan" fractions count as wrong. In
// single-answer rows only the full-credit choice is correct.
void MoodleXmlTest::choices_data()
{
    QTest::addColumn<QByteArray>("single");
    QTest::addColumn<QByteArrayList>("fractions");
    QTest::addColumn<QString>("correct");
    QTest::addColumn<QString>("type");
    const QString single = QStringLiteral("single_answer");
    const QString multiple = QStringLiteral("multiple_answer");
    QTest::newRow("single") << QByteArray("true") << QByteArrayList{"0", "100", "0", "0"} << "0100"
                            << single;
    // "1" is read like "true", and the fraction "100.0000000" still counts as full credit.
    QTest::newRow("single written as 1")
        << QByteArray("1") << QByteArrayList{"0", "0", "0", "100.0000000"} << "0001" << single;
    QTest::newRow("single by default")
        << QByteArray() << QByteArrayList{"100", "0", "0", "0"} << "1000" << single;
    // Negative penalties on the wrong choices do not change the key of a single-answer question:
    // it gives 0100.
    QTest::newRow("single with penalties")
        << QByteArray("true") << QByteArrayList{"-33.33333", "100", "-33.33333", "-33.33333"}
        << "0100" << single;
    QTest::newRow("multiple halves")
        << QByteArray("false") << QByteArrayList{"50", "-50", "50", "-50"} << "1010" << multiple;
    // "0" is read like "false", which makes the question multiple answer.
    QTest::newRow("multiple thirds written as 0")
        << QByteArray("0") << QByteArrayList{"33.33333", "33.33333", "-100", "33.33333"} << "1101"
        << multiple;
    QTest::newRow("partial credit counts as correct")
        << QByteArray("false") << QByteArrayList{"10", "0", " 90 ", "-100"} << "1010" << multiple;
    QTest::newRow("missing and unreadable fractions are wrong")
        << QByteArray("false") << QByteArrayList{QByteArray(), "abc", "25", "nan"} << "0010"
        << multiple;
}

// A null entry in fractions leaves its attribute out, which covers the "missing" case. The last
// check shows that choice text passes through unchanged.
void MoodleXmlTest::choices()
{
    QFETCH(QByteArray, single);
    QFETCH(QByteArrayList, fractions);
    QFETCH(QString, correct);
    QFETCH(QString, type);
    QByteArray answers;
    for (int i = 0; i < 4; ++i)
        answers += answer(fractions[i], "Choice " + QByteArray::number(i + 1));
    const ExchangeFile file = read(quiz(multichoice("Q", answers, single)));
    QVERIFY(file.skipped.isEmpty());
    QCOMPARE(file.questions.size(), 1);
    const ExchangeQuestion& q = file.questions[0];
    QCOMPARE(correctFlags(q), correct);
    QCOMPARE(q.type, type);
    QCOMPARE(q.answers[3], QStringLiteral("Choice 4"));
}

void MoodleXmlTest::questionFields()
{
    // Elements in any order, unknown ones in between, and feedback on the choices: the general
    // feedback and that of the correct choices make the explanation.
    const QByteArray xml = quiz(
        "<question type=\"multichoice\">\n"
        "  <answer fraction=\"50\" format=\"html\"><text>A</text>\n"
        "    <feedback format=\"html\"><text><![CDATA[<p>A is right.</p>]]></text></feedback>\n"
        "  </answer>\n"
        "  <answer fraction=\"-50\"><text>B</text>\n"
        "    <feedback><text>B is wrong.</text></feedback></answer>\n"
        "  <tags><tag><text>joins</text></tag></tags>\n"
        "  <generalfeedback format=\"html\">\n"
        "    <text><![CDATA[<p>Both A and C.</p>]]></text>\n"
        "  </generalfeedback>\n"
        "  <name>\n    <text>  Joins 1  </text>\n  </name>\n"
        "  <idnumber> 42 </idnumber>\n"
        "  <answer fraction=\"50\"><text>C</text><feedback><text>C too.</text></feedback>"
        "</answer>\n"
        "  <questiontext format=\"html\">\n"
        "    <text><![CDATA[<p>Which two?</p>]]></text>\n  </questiontext>\n"
        "  <hint format=\"html\"><text>Think.</text></hint>\n"
        "  <answer fraction=\"-50\"><text>D</text><feedback><text></text></feedback></answer>\n"
        "  <single>false</single>\n"
        "</question>\n");
    // The order of elements inside <question> does not matter to the reader, so name and idnumber
    // can come after the answers.
    const ExchangeFile file = read(xml);
    QVERIFY(file.skipped.isEmpty());
    QCOMPARE(file.questions.size(), 1);
    const ExchangeQuestion& q = file.questions[0];
    QCOMPARE(q.name, QStringLiteral("Joins 1"));
    QCOMPARE(q.where, QStringLiteral("quiz.xml: <question> element 1 (line 3)"));
    // The idnumber " 42 " is trimmed and gives the id, while the name "Joins 1" stays the name.
    QCOMPARE(q.id, std::optional<int>(42));
    QCOMPARE(q.text, QStringLiteral("Which two?"));
    QCOMPARE(q.answers[0], QStringLiteral("A"));
    QCOMPARE(q.answers[1], QStringLiteral("B"));
    QCOMPARE(q.answers[2], QStringLiteral("C"));
    QCOMPARE(q.answers[3], QStringLiteral("D"));
    // The fractions 50, -50, 50, -50 with <single>false</single> mark the positive ones correct,
    // which gives 1010.
    QCOMPARE(correctFlags(q), QStringLiteral("1010"));
    // Each choice's feedback names its choice and says whether it is correct.
    QCOMPARE(q.explanation, QStringLiteral("Both A and C.\n\nA \"A\" (correct): A is right.\n\n"
                                           "B \"B\" (wrong): B is wrong.\n\n"
                                           "C \"C\" (correct): C too."));
    // No category entry comes before the question, so its category stays empty.
    QVERIFY(q.category.isEmpty());
    QVERIFY(q.exhibitName.isEmpty());
}

// The rows trace the id rules. An idnumber that is present and non-empty decides alone. It beats a
// numeric name ("5" against "8" gives 8), and when it is not a number ("J-1") there is no id, even
// though the name "17" is numeric. With no idnumber, or an empty one, a numeric name gives the id
// after trimming. Zero and negative values give none.
void MoodleXmlTest::ids_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("idnumber");
    QTest::addColumn<int>("id"); // 0 for none
    QTest::newRow("ID number") << QByteArray("Joins 1") << QByteArray(" 42 ") << 42;
    QTest::newRow("ID number before the name") << QByteArray("5") << QByteArray("8") << 8;
    QTest::newRow("numeric name") << QByteArray(" 17 ") << QByteArray() << 17;
    QTest::newRow("empty ID number") << QByteArray("17") << QByteArray("") << 17;
    QTest::newRow("ID number not a number") << QByteArray("17") << QByteArray("J-1") << 0;
    QTest::newRow("name not a number") << QByteArray("Joins 1") << QByteArray() << 0;
    QTest::newRow("zero") << QByteArray("0") << QByteArray() << 0;
    QTest::newRow("negative") << QByteArray("Q") << QByteArray("-3") << 0;
}

// A null idnumber leaves the element out. An empty one writes <idnumber></idnumber>, and both rows
// expect the name to supply the id. The name always reads back trimmed.
void MoodleXmlTest::ids()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, idnumber);
    QFETCH(int, id);
    const QByteArray extra =
        idnumber.isNull() ? QByteArray() : "<idnumber>" + idnumber + "</idnumber>\n";
    const ExchangeFile file = read(quiz(multichoice(name, fourAnswers(), "true", extra)));
    QCOMPARE(file.questions.size(), 1);
    QCOMPARE(file.questions[0].id, id ? std::optional<int>(id) : std::nullopt);
    QCOMPARE(file.questions[0].name, QString::fromLatin1(name.trimmed()));
}

// The expected values trace the path rules. A leading $context$ is dropped, and so is a first
// "top" segment after it. The remaining segments are joined with " / ", and a doubled slash stands
// for a slash inside a name. Surrounding space is trimmed and one trailing slash is ignored. A
// path with nothing after the context or top clears the category.
void MoodleXmlTest::categories_data()
{
    QTest::addColumn<QByteArray>("categoryPath");
    QTest::addColumn<QString>("expected");
    QTest::newRow("course") << QByteArray("$course$/top/Joins and sets") << "Joins and sets";
    // The whole path: topics that end alike stay apart.
    QTest::newRow("path of several")
        << QByteArray("$course$/top/Databases/Joins") << "Databases / Joins";
    // "Input//output" keeps one slash inside one name and does not split it into two segments.
    QTest::newRow("slash inside a name")
        << QByteArray("$course$/top/Input//output") << "Input/output";
    // "///etc" after top/ is a doubled slash followed by "etc", so the name is "/etc".
    QTest::newRow("name starting with a slash") << QByteArray("$course$/top///etc") << "/etc";
    QTest::newRow("space around") << QByteArray("$system$/top/  Sets \n") << "Sets";
    QTest::newRow("trailing slash") << QByteArray("$module$/top/Sets/") << "Sets";
    QTest::newRow("empty part") << QByteArray("$module$/top/Sets//") << "Sets/";
    // Only the first "top" is dropped, so a category really named top survives.
    QTest::newRow("a category named top") << QByteArray("$course$/top/top") << "top";
    QTest::newRow("without context") << QByteArray("top/Old style") << "Old style";
    QTest::newRow("without top") << QByteArray("$cat1$/Legacy") << "Legacy";
    QTest::newRow("entities") << QByteArray("$course$/top/R&amp;D") << "R&D";
    QTest::newRow("top only clears") << QByteArray("$course$/top") << "";
    QTest::newRow("context only clears") << QByteArray("$system$") << "";
    QTest::newRow("empty clears") << QByteArray("") << "";
}

// Questions 1 and 2 take "Before", and the row's entry applies to questions 3 and 4. The element
// count includes category entries: "Before" is element 1, questions 1 and 2 are elements 2 and 3,
// the row's entry is 4, so question 4 is element 6.
void MoodleXmlTest::categories()
{
    QFETCH(QByteArray, categoryPath);
    QFETCH(QString, expected);
    // The category holds for the questions after it, until the next category entry.
    const ExchangeFile file =
        read(quiz(category("$course$/top/Before") + multichoice("1", fourAnswers()) +
                  multichoice("2", fourAnswers()) + category(categoryPath) +
                  multichoice("3", fourAnswers()) + multichoice("4", fourAnswers())));
    QVERIFY(file.skipped.isEmpty());
    QCOMPARE(file.questions.size(), 4);
    QCOMPARE(file.questions[0].category, QStringLiteral("Before"));
    QCOMPARE(file.questions[1].category, QStringLiteral("Before"));
    QCOMPARE(file.questions[2].category, expected);
    QCOMPARE(file.questions[3].category, expected);
    // Category entries count among the <question> elements.
    QVERIFY2(file.questions[3].where.startsWith(QStringLiteral("quiz.xml: <question> element 6 (")),
             qPrintable(file.questions[3].where));
}

void MoodleXmlTest::exhibit_data()
{
    // The explicit lengths keep the bytes after the embedded zero, where the plain const char*
    // constructor would stop.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\xff", 10);
    const QByteArray gif("GIF89a\0\x01", 8);
    const QByteArray pngFile =
        "<file name=\"plan.png\" path=\"/\" encoding=\"base64\">" + png.toBase64() + "</file>";
    const QByteArray gifFile = "<file name=\"my plan.gif\" path=\"/\" encoding=\"base64\">\n" +
                               gif.toBase64() + "\n</file>";
    QTest::addColumn<QByteArray>("questionText");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("alt"); // the picture's text alternative
    QTest::newRow("referenced")
        << "<text><![CDATA[<p>See the plan.</p><p><img src=\"@@PLUGINFILE@@/plan.png\" "
           "alt=\"plan\" width=\"300\"></p>]]></text>" +
               pngFile
        << "plan.png" << png << "plan";
    // The alt uses a numeric reference for a line break and escaped entities, and these come back
    // decoded as a two-line text.
    QTest::newRow("alt over lines, with references")
        << "<text><![CDATA[<img alt=\"Day: Sunday,&#10;Time: 01:00 &amp; &lt;later&gt;\" "
           "src=\"@@PLUGINFILE@@/plan.png\"><p>See the plan.</p>]]></text>" +
               pngFile
        << "plan.png" << png << "Day: Sunday,\nTime: 01:00 & <later>";
    QTest::newRow("percent-encoded name, second file")
        << pngFile +
               "<text><![CDATA[<p>See the plan.</p><img alt=\"\" "
               "src=\"@@PLUGINFILE@@/my%20plan.gif\">]]></text>" +
               gifFile
        << "my plan.gif" << gif << "";
    // With no reference, document order decides: the gif file comes first here, so it is the
    // exhibit.
    QTest::newRow("not referenced: the first file")
        << "<text><![CDATA[<p>See the plan.</p>]]></text>" + gifFile + pngFile << "my plan.gif"
        << gif << "";
    // The alt of another picture does not describe the embedded one.
    QTest::newRow("external picture: the first file, without its alt")
        << "<text><![CDATA[<p>See the plan.</p><img src=\"https://example.org/x.png\" "
           "alt=\"a web picture\">]]></text>" +
               pngFile
        << "plan.png" << png << "";
    QTest::newRow("referenced but not embedded")
        << "<text><![CDATA[<p>See the plan.</p><img src=\"@@PLUGINFILE@@/gone.png\" "
           "alt=\"gone\">]]></text>" +
               pngFile
        << "gone.png" << QByteArray() << "";
    QTest::newRow("none") << QByteArray("<text>&lt;p&gt;See the plan.&lt;/p&gt;</text>") << ""
                          << QByteArray() << "";
}

void MoodleXmlTest::exhibit()
{
    QFETCH(QByteArray, questionText);
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(QString, alt);
    const ExchangeFile file =
        read(quiz("<question type=\"multichoice\"><name><text>P</text></name>"
                  "<questiontext format=\"html\">" +
                  questionText + "</questiontext>" + fourAnswers() + "</question>\n"));
    QCOMPARE(file.questions.size(), 1);
    const ExchangeQuestion& q = file.questions[0];
    QCOMPARE(q.text, QStringLiteral("See the plan."));
    QCOMPARE(q.exhibitName, name);
    QCOMPARE(q.exhibitData, data);
    QCOMPARE(q.exhibitText, alt);
}

// A row pairs a question text in one format with a first choice, and gives the plain text expected
// from each. Html is read whether it is in CDATA, escaped, or written as real elements; paragraphs
// become blank lines, <br> one break, and runs of space collapse. moodle_auto_format keeps line
// breaks but drops tags. plain_text and markdown are only XML-decoded. A missing format counts as
// html.
void MoodleXmlTest::textFormats_data()
{
    QTest::addColumn<QByteArray>("questionText");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("choice");
    QTest::newRow("html in CDATA")
        << QByteArray("<questiontext format=\"html\"><text><![CDATA[\n  <p>Tom &amp; "
                      "Jerry&nbsp;&lt;3</p>\n  <p>Second   line\n of it</p>\n]]></text>"
                      "</questiontext>")
        << QByteArray("<answer fraction=\"100\"><text><![CDATA[<b>a</b> &gt; b]]></text></answer>")
        << "Tom & Jerry <3\n\nSecond line of it"
        << "a > b";
    QTest::newRow("escaped html, no format attribute")
        << QByteArray("<questiontext><text>&lt;p&gt;One&lt;br&gt;Two &amp;amp; "
                      "&amp;quot;three&amp;quot;&lt;/p&gt;</text></questiontext>")
        << QByteArray("<answer fraction=\"100\"><text>x &amp;lt; y</text></answer>")
        << "One\nTwo & \"three\""
        << "x < y";
    QTest::newRow("markup written as XML elements")
        << QByteArray("<questiontext format=\"html\"><text><p>First</p><p>a &lt; b</p></text>"
                      "</questiontext>")
        << QByteArray("<answer fraction=\"100\"><text><em>x</em> &amp; y</text></answer>")
        << "First\n\na < b"
        << "x & y";
    QTest::newRow("moodle_auto_format")
        << QByteArray("<questiontext format=\"moodle_auto_format\"><text>Line one\nline "
                      "<b>two</b>\n\nthree &amp;amp; four</text></questiontext>")
        << QByteArray("<answer fraction=\"100\"><text>a\nb</text></answer>")
        << "Line one\nline two\n\nthree & four"
        << "a\nb";
    QTest::newRow("plain_text")
        << QByteArray("<questiontext format=\"plain_text\"><text><![CDATA[\n"
                      "Is <b> a tag & &amp; an entity?\n\n    SELECT 1;\n]]></text>"
                      "</questiontext>")
        << QByteArray("<answer fraction=\"100\"><text>&lt;b&gt;</text></answer>")
        << "Is <b> a tag & &amp; an entity?\n\n    SELECT 1;"
        << "<b>";
    QTest::newRow("markdown")
        << QByteArray("<questiontext format=\"markdown\"><text>**Bold** &lt;i&gt;</text>"
                      "</questiontext>")
        << QByteArray("<answer fraction=\"100\"><text>_x_</text></answer>") << "**Bold** <i>"
        << "_x_";
    // The answer's own format attribute overrides the question's: html here turns
    // "<p>Html&amp;</p>" into "Html&".
    QTest::newRow("answer format of its own")
        << QByteArray("<questiontext format=\"plain_text\"><text>Plain &lt;p&gt;</text>"
                      "</questiontext>")
        << QByteArray("<answer fraction=\"100\" format=\"html\"><text>&lt;p&gt;Html&amp;amp;"
                      "&lt;/p&gt;</text></answer>")
        << "Plain <p>"
        << "Html&";
    // Raw UTF-8, character references, and references escaped a second time are all decoded to the
    // characters in the expected strings.
    QTest::newRow("non-ASCII and character references")
        << QByteArray("<questiontext format=\"html\"><text>Caf\xc3\xa9 &#8211; "
                      "&amp;#252;ber &amp;ndash; &amp;#x6771;</text></questiontext>")
        << QByteArray("<answer fraction=\"100\"><text>\xe6\x9d\xb1\xe4\xba\xac</text></answer>")
        << QString::fromUtf8("Caf\xc3\xa9 \xe2\x80\x93 \xc3\xbc"
                             "ber \xe2\x80\x93 \xe6\x9d\xb1")
        << QString::fromUtf8("\xe6\x9d\xb1\xe4\xba\xac");
}

// The row's answer becomes choice A, followed by three plain wrong choices. ::answer is qualified
// because the QFETCH local named answer hides the helper.
void MoodleXmlTest::textFormats()
{
    QFETCH(QByteArray, questionText);
    QFETCH(QByteArray, answer);
    QFETCH(QString, text);
    QFETCH(QString, choice);
    const ExchangeFile file = read(
        quiz("<question type=\"multichoice\"><name><text>F</text></name>" + questionText + answer +
             ::answer("0", "b") + ::answer("0", "c") + ::answer("0", "d") + "</question>\n"));
    QVERIFY(file.skipped.isEmpty());
    QCOMPARE(file.questions.size(), 1);
    QCOMPARE(file.questions[0].text, text);
    QCOMPARE(file.questions[0].answers[0], choice);
}

// A single-answer question keeps its full-credit choice as the key and notes any dropped partial
// credit. Two full-credit choices turn it into multiple answer, with a note. A lone partial-credit
// choice with none at full credit becomes the key, with a note. Fewer than four answers leave
// empty slots, and choiceCount follows the number of answers.
void MoodleXmlTest::keys_data()
{
    QTest::addColumn<QByteArray>("question");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("note"); ///< what the import says about it, empty for nothing

    // All or nothing: the full-credit choice is the key; a partial credit counts as wrong.
    QTest::newRow("partial credit")
        << multichoice("G1", answer("100", "Canberra") + answer("50", "Sydney") +
                                 answer("0", "Perth") + answer("0", "Darwin"))
        << "single_answer"
        << "Canberra|Sydney|Perth|Darwin"
        << "1000"
        << "partial credit of choice B \"Sydney\" (50%) is not kept";
    QTest::newRow("each of two accepted")
        << multichoice("Either", answer("100", "2") + answer("100", "3") + answer("0", "4") +
                                     answer("0", "6"))
        << "multiple_answer"
        << "2|3|4|6"
        << "1100"
        << "each of A \"2\", B \"3\" is accepted";
    QTest::newRow("one choice with credit, none full")
        << multichoice("Half", answer("50", "a") + answer("0", "b") + answer("0", "c"))
        << "single_answer"
        << "a|b|c|"
        << "100"
        << "only 50% credit";
    QTest::newRow("multiple keeps every credit")
        << multichoice("Multi", answer("50", "a") + answer("50", "b") + answer("-100", "c"),
                       "false")
        << "multiple_answer"
        << "a|b|c|"
        << "110"
        << "";
    // Two choices are enough: choiceCount is 2 and slots C and D stay empty.
    QTest::newRow("two choices") << multichoice("Two", answer("0", "yes") + answer("100", "no"))
                                 << "single_answer"
                                 << "yes|no||"
                                 << "01"
                                 << "";
    // True/false choices are renamed "True" and "False", and the choice with fraction 100 is the
    // key. Choice feedback gives no note.
    QTest::newRow("true/false")
        << QByteArray("<question type=\"truefalse\"><name><text>Sky is blue</text></name>"
                      "<questiontext><text>The sky is blue.</text></questiontext>"
                      "<answer fraction=\"0\"><text>true</text><feedback><text>No: it is "
                      "not.</text></feedback></answer>"
                      "<answer fraction=\"100\"><text>false</text></answer></question>\n")
        << "single_answer"
        << "True|False||"
        << "01"
        << "";
    // A picture named by a web address is left out with a note instead of becoming an exhibit.
    QTest::newRow("picture by web address")
        << QByteArray("<question type=\"multichoice\"><name><text>Web</text></name>"
                      "<questiontext format=\"html\"><text><![CDATA[<p>Which?</p><img "
                      "src=\"https://example.com/a.png\">]]></text></questiontext>") +
               answer("100", "a") + answer("0", "b") + "</question>\n"
        << "single_answer"
        << "a|b||"
        << "10"
        << "web address (https://example.com/a.png) and was left out";
}

// The choices are joined with '|', so empty slots show as trailing bars. Flags beyond choiceCount
// must all be unset. A note must start with the question's where, so it names the place it refers
// to.
void MoodleXmlTest::keys()
{
    QFETCH(QByteArray, question);
    QFETCH(QString, type);
    QFETCH(QString, answers);
    QFETCH(QString, key);
    QFETCH(QString, note);
    const ExchangeFile file = read(quiz(question));
    QVERIFY2(file.skipped.isEmpty(), qPrintable(file.skipped.value(0).reason));
    QCOMPARE(file.questions.size(), 1);
    const ExchangeQuestion& q = file.questions[0];
    QCOMPARE(q.type, type);
    QCOMPARE(QStringList({q.answers[0], q.answers[1], q.answers[2], q.answers[3]}).join(u'|'),
             answers);
    QCOMPARE(q.choiceCount, int(key.size()));
    QCOMPARE(correctFlags(q).left(key.size()), key);
    QVERIFY(!correctFlags(q).mid(key.size()).contains(u'1'));
    QVERIFY(q.exhibitName.isEmpty());
    if (note.isEmpty()) {
        QVERIFY2(file.notes.isEmpty(), qPrintable(file.notes.join(u'\n')));
    } else {
        QCOMPARE(file.notes.size(), 1);
        QVERIFY2(file.notes[0].contains(note), qPrintable(file.notes[0]));
        QVERIFY2(file.notes[0].startsWith(q.where), qPrintable(file.notes[0]));
    }
}

// Each row is a question the reader must skip, with its name and a fragment of the reason. Taken
// together they show that only multiple-choice and true/false questions are read, with two to four
// text choices and at least one correct choice. A single answer also needs one choice at full
// credit, unless only one choice has partial credit as in keys_data.
void MoodleXmlTest::skipped_data()
{
    QTest::addColumn<QByteArray>("question");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("essay") << QByteArray("<question type=\"essay\"><name><text>Tell</text></name>"
                                         "</question>\n")
                           << "Tell"
                           << "essay";
    QTest::newRow("no type") << QByteArray("<question><name><text>Bare</text></name>"
                                           "</question>\n")
                             << "Bare"
                             << "only multiple-choice";
    // A single choice is too few, while two are accepted in keys_data.
    QTest::newRow("one choice") << multichoice("One", answer("100", "a")) << "One"
                                << "1 choice";
    QTest::newRow("picture as a choice")
        << multichoice("Pictures", answer("100", "<![CDATA[<img src=\"@@PLUGINFILE@@/a.png\">]]>") +
                                       answer("0", "b"))
        << "Pictures"
        << "choice A is a picture";
    QTest::newRow("empty choice") << multichoice("Empty", answer("100", "a") + answer("0", ""))
                                  << "Empty"
                                  << "choice B has no text";
    // Two partial-credit choices with none at full credit give no key to keep, unlike the lone 50%
    // choice in keys_data.
    QTest::newRow("single with only partial credits")
        << multichoice("Halves", answer("50", "a") + answer("50", "b") + answer("0", "c"))
        << "Halves"
        << "no choice gives full credit";
    QTest::newRow("five choices") << multichoice("Five", fourAnswers() + answer("0", "e")) << "Five"
                                  << "5 choices";
    QTest::newRow("single with none correct")
        << multichoice("None right", fourAnswers("0000")) << "None right"
        << "no correct choice";
    QTest::newRow("multiple with none correct")
        << multichoice("Multi none", fourAnswers("0000"), "false") << "Multi none"
        << "no correct";
}

// The category entry is element 1 and "First" is element 2, so the row's question is element 3.
// "Last" reads normally after it, so a skip does not stop the reading.
void MoodleXmlTest::skipped()
{
    QFETCH(QByteArray, question);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    // The skipped question sits between two that are read, after a category entry.
    const ExchangeFile file =
        read(quiz(category("$course$/top/C") + multichoice("First", fourAnswers()) + question +
                  multichoice("Last", fourAnswers())));
    QCOMPARE(file.questions.size(), 2);
    QCOMPARE(file.questions[0].name, QStringLiteral("First"));
    QCOMPARE(file.questions[1].name, QStringLiteral("Last"));
    QCOMPARE(file.skipped.size(), 1);
    const SkippedQuestion& s = file.skipped[0];
    QCOMPARE(s.name, name);
    QVERIFY2(s.where.startsWith(QStringLiteral("quiz.xml: <question> element 3 (line ")),
             qPrintable(s.where));
    QVERIFY2(s.reason.contains(reason), qPrintable(s.reason));
}

// Each expected value is a prefix: file and line, then the element being read when the XML reader
// stopped, then the reader's own description.
void MoodleXmlTest::errors_data()
{
    const QByteArray good = quiz(multichoice("1", fourAnswers()) + multichoice("2", fourAnswers()));
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("expected");
    QTest::newRow("mismatched tag")
        << quiz(multichoice("1", fourAnswers()) +
                "<question type=\"multichoice\">\n<name><text>2</name>\n</question>\n")
        << "quiz.xml:13: <question> element 2: ";
    QTest::newRow("bad entity in a category")
        << quiz(category("$course$/top/A &nbsp; B")) << "quiz.xml:4: <question> element 1: ";
    QTest::newRow("truncated") << good.left(good.indexOf("Choice 2"))
                               << "quiz.xml:8: <question> element 1: ";
    QTest::newRow("wrong root") << QByteArray(
                                       "<?xml version=\"1.0\"?>\n\n<html><body>Quiz</body></html>")
                                << "quiz.xml:3: not a Moodle XML quiz: the root element is <html>";
    // Neither of these rows reaches an element, so only the line is given.
    QTest::newRow("not XML") << QByteArray("question: 1\ntype: single_answer\n") << "quiz.xml:1: ";
    QTest::newRow("empty") << QByteArray() << "quiz.xml:1: ";
    QTest::newRow("content after the quiz")
        << quiz(multichoice("1", fourAnswers())) + "<quiz>\n</quiz>\n"
        << "quiz.xml:13: after </quiz>: ";
}

void MoodleXmlTest::errors()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, expected);
    // read must throw. Reaching QFAIL fails the row.
    try {
        read(xml);
        QFAIL("no error");
    } catch (const SourceError& e) {
        QVERIFY2(e.message().startsWith(expected), qPrintable(e.message()));
        // The XML reader's own description of the problem follows the place.
        if (expected.endsWith(QLatin1String(": ")))
            QVERIFY2(e.message().size() > expected.size() + 5, qPrintable(e.message()));
    }
}

void MoodleXmlTest::textsLongerThanABankHolds_data()
{
    QTest::addColumn<QByteArray>("xml"); // "@" stands for the long text
    QTest::addColumn<qint64>("count");   // its length
    QTest::addColumn<QString>("field");  // empty when the question is taken
    const auto question = [](const QByteArray& text, const QByteArray& answers,
                             const QByteArray& feedback = {}) {
        return quiz("<question type=\"multichoice\">\n<name><text>Q1</text></name>\n"
                    "<questiontext format=\"html\"><text>" +
                    text + "</text></questiontext>\n<generalfeedback><text>" + feedback +
                    "</text></generalfeedback>\n" + answers + "</question>\n");
    };
    // A text is handed to the bank in UTF-16, two bytes a letter.
    const qint64 over = Limits::valueBytes / 2 + 1;
    // over letters take 2*over bytes in UTF-16, which is more than Limits::valueBytes, so the
    // question text is refused.
    QTest::newRow("question text") << question("@", fourAnswers()) << over << "question text";
    // The long text is the third answer, and the message counts choices from 1.
    QTest::newRow("choice") << question("Which?", answer("100", "a") + answer("0", "b") +
                                                      answer("0", "@") + answer("0", "d"))
                            << over << "choice 3";
    // Each feedback within the limit, the explanation they make together above it.
    QTest::newRow("feedbacks together") << question("Which?",
                                                    answer("100", "a", "@") + answer("0", "b") +
                                                        answer("0", "c") + answer("0", "d"),
                                                    "@")
                                        << over / 2 + 1 << "explanation";
    // One letter fewer than over is accepted, and the whole text is kept.
    QTest::newRow("just within") << question("@", fourAnswers()) << over - 1 << "";
}

// Each "@" is replaced with count letters only here, so the rows stay small. A row with no field
// must read without error. Otherwise the message must name the question, the field and the limit
// in megabytes.
void MoodleXmlTest::textsLongerThanABankHolds()
{
    QFETCH(QByteArray, xml);
    QFETCH(qint64, count);
    QFETCH(QString, field);
    xml.replace("@", QByteArray(count, 'x'));
    try {
        const ExchangeFile file = read(xml);
        QVERIFY2(field.isEmpty(), "no error");
        QCOMPARE(file.questions.size(), 1);
        // The text comes back with all count letters, untrimmed and unshortened.
        QCOMPARE(file.questions[0].text.size(), count);
    } catch (const SourceError& e) {
        // Only the first 300 characters are compared and printed.
        const QString message = e.message().left(300);
        QVERIFY2(!field.isEmpty(), qPrintable(message));
        QVERIFY2(message.startsWith(QStringLiteral("quiz.xml: <question> element 1 (line 3): "
                                                   "question \"Q1\": its %1 is longer than %2")
                                        .arg(field, Limits::megabytes(Limits::valueBytes))),
                 qPrintable(message));
    }
}

// The first question packs in characters that need escaping, blank lines and indentation, "]]>" in
// its alt, and binary exhibit data under a name with a directory. The second has no id and "]]>"
// inside its texts. All of these must survive writing and reading back.
void MoodleXmlTest::writerRoundTrip()
{
    QVector<ExchangeQuestion> questions;
    ExchangeQuestion q =
        question(17, QStringLiteral("Q17"), QStringLiteral("single_answer"),
                 QStringLiteral("Joins and sets"),
                 QStringLiteral("Which query returns every row?\n\n"
                                "    SELECT *\n      FROM t\n"
                                "     WHERE a < 3 & b > \"x\" AND c = 'y';\n\n"
                                "Pick one \u2014 caf\u00e9, \u00dcbung, \u6771\u4eac."),
                 QStringLiteral("0010"));
    q.answers[0] = QStringLiteral("<none>");
    q.answers[1] = QStringLiteral("a  &  b");
    q.explanation = QStringLiteral("Because \"*\" selects all.\n\n  See the manual.");
    q.exhibitName = QStringLiteral("diagrams/my plan #1.png");
    // The data holds a zero byte and the CDATA terminator, so it could not go into the file as raw
    // text.
    q.exhibitData = QByteArray("\x89PNG\r\n\x1a\n\0]]>\xff", 13);
    q.exhibitText = QStringLiteral("Plan \"A\" & <B>\n\n  SEQ SCAN t\tcost ]]> 10");
    questions.append(q);

    // With no id, the written name must carry "Union & co" through, escaped.
    q = question({}, QStringLiteral("Union & co"), QStringLiteral("multiple_answer"),
                 QStringLiteral("Joins and sets"), QStringLiteral("Is a]]>b valid?"),
                 QStringLiteral("1010"));
    q.answers[3] = QStringLiteral("x ]]> y");
    questions.append(q);

    // Another stored type reads back as multiple_answer; no category after one.
    questions.append(question(3, QStringLiteral("3"), QStringLiteral("multiple"), QString(),
                              QStringLiteral("All of them?"), QStringLiteral("1111")));
    // The category "Input/output" has a slash inside it, and the text has a tab, and both must
    // read back unchanged.
    questions.append(question(4, QStringLiteral("4"), QStringLiteral("single_answer"),
                              QStringLiteral("Input/output"), QStringLiteral("Tab\there"),
                              QStringLiteral("1000")));

    // The expected start shows the writer's indentation and a category entry before the first
    // question, using the $course$/top form.
    const QByteArray xml = writeMoodleXml(questions);
    QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n"
                           "  <question type=\"category\">\n    <category>\n"
                           "      <text>$course$/top/Joins and sets</text>\n"));
    const ExchangeFile file = read(xml);
    QVERIFY(file.skipped.isEmpty());
    QCOMPARE(file.questions.size(), questions.size());
    for (int i = 0; i < questions.size(); ++i) {
        const ExchangeQuestion& in = questions[i];
        const ExchangeQuestion& out = file.questions[i];
        QCOMPARE(out.id, in.id);
        // When there is an id, the name reads back as that number. The id itself reads back in
        // every case.
        QCOMPARE(out.name, in.id ? QString::number(*in.id) : in.name);
        // isSingle decides the type, so the stored type "multiple" comes back as multiple_answer.
        QCOMPARE(out.type, in.isSingle() ? QStringLiteral("single_answer")
                                         : QStringLiteral("multiple_answer"));
        QCOMPARE(out.category, in.category);
        QCOMPARE(out.text, in.text);
        for (int c = 0; c < 4; ++c)
            QCOMPARE(out.answers[c], in.answers[c]);
        QCOMPARE(correctFlags(out), correctFlags(in));
        QCOMPARE(out.explanation, in.explanation);
        QCOMPARE(out.exhibitData, in.exhibitData);
        QCOMPARE(out.exhibitText, in.exhibitText);
    }
    // Only the file name comes back as the exhibit name, without its directory. The second
    // question has no exhibit.
    QCOMPARE(file.questions[0].exhibitName, QStringLiteral("my plan #1.png"));
    QVERIFY(file.questions[1].exhibitName.isEmpty());
}

// A single answer gives 100 to the key and 0 elsewhere. A multiple answer splits 100 among the k
// correct choices and -100 among the wrong ones, written to five decimals. With one of four
// correct that gives 100 and three of -33.33333; with all four correct, 25 each.
void MoodleXmlTest::writerFractions_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("correct");
    QTest::addColumn<QStringList>("fractions");
    QTest::addColumn<QString>("single");
    QTest::newRow("single") << "single_answer"
                            << "0010" << QStringList{"0", "0", "100", "0"} << "true";
    QTest::newRow("multiple, one correct")
        << "multiple_answer"
        << "1000" << QStringList{"100", "-33.33333", "-33.33333", "-33.33333"} << "false";
    QTest::newRow("multiple, two correct")
        << "multiple_answer"
        << "0101" << QStringList{"-50", "50", "-50", "50"} << "false";
    QTest::newRow("multiple, three correct")
        << "multiple_answer"
        << "1101" << QStringList{"33.33333", "33.33333", "-100", "33.33333"} << "false";
    QTest::newRow("multiple, all correct")
        << "multiple_answer"
        << "1111" << QStringList{"25", "25", "25", "25"} << "false";
}

// Checks the fraction attributes in order and the <single> value, then confirms that reading the
// file back gives the same flags.
void MoodleXmlTest::writerFractions()
{
    QFETCH(QString, type);
    QFETCH(QString, correct);
    QFETCH(QStringList, fractions);
    QFETCH(QString, single);
    const QByteArray xml = writeMoodleXml(
        {question(1, QStringLiteral("1"), type, QString(), QStringLiteral("Q"), correct)});
    QCOMPARE(attributeValues(xml, QStringLiteral("answer"), QStringLiteral("fraction")), fractions);
    QVERIFY(xml.contains("<single>" + single.toLatin1() + "</single>"));
    QCOMPARE(correctFlags(read(xml).questions.value(0)), correct);
}

// A category entry is written only when the category changes. An empty category after a non-empty
// one writes the bare $course$/top to clear it, while empty categories at the start write nothing.
// Slashes in a name are doubled, so "A/B" becomes A//B and "/x/" becomes ///x// after top/.
void MoodleXmlTest::writerCategories_data()
{
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("runs") << QStringList{"A", "A", "B", "A"}
                          << QStringList{"$course$/top/A", "$course$/top/B", "$course$/top/A"};
    QTest::newRow("none at first")
        << QStringList{"", "", "A/B", "A/B"} << QStringList{"$course$/top/A//B"};
    QTest::newRow("none after one")
        << QStringList{"A", "", "", "/x/"}
        << QStringList{"$course$/top/A", "$course$/top", "$course$/top///x//"};
}

// The questions get ids 1, 2 and so on, and empty names. Both the written paths and the categories
// read back are checked.
void MoodleXmlTest::writerCategories()
{
    QFETCH(QStringList, categories);
    QFETCH(QStringList, paths);
    QVector<ExchangeQuestion> questions;
    for (const QString& c : categories)
        questions.append(question(int(questions.size() + 1), QString(),
                                  QStringLiteral("single_answer"), c, QStringLiteral("Q"),
                                  QStringLiteral("1000")));
    const QByteArray xml = writeMoodleXml(questions);
    QCOMPARE(categoryPaths(xml), paths);
    const ExchangeFile file = read(xml);
    QCOMPARE(file.questions.size(), categories.size());
    for (int i = 0; i < categories.size(); ++i)
        QCOMPARE(file.questions[i].category, categories[i]);
}

void MoodleXmlTest::writerDropsWhatXmlCannotCarry()
{
    // XML 1.0 has no control characters, not even as references: a name or category holding
    // one would make the file unreadable.
    ExchangeQuestion q = question({}, QStringLiteral("Be\x07ll"), QStringLiteral("single_answer"),
                                  QStringLiteral("Cat\x01\uFFFF"), QStringLiteral("a\x02\r\nb"),
                                  QStringLiteral("0100"));
    // The single code unit 0xD800 has no partner, so it is not a valid character on its own.
    q.answers[0] = QStringLiteral("half \xD800 a pair");
    // Control characters, U+FFFF and the unpaired surrogate are gone after the round trip. The
    // text keeps a single "\n" between a and b.
    const ExchangeFile file = read(writeMoodleXml({q}));
    QCOMPARE(file.questions.size(), 1);
    QCOMPARE(file.questions[0].name, QStringLiteral("Bell"));
    QCOMPARE(file.questions[0].category, QStringLiteral("Cat"));
    QCOMPARE(file.questions[0].text, QStringLiteral("a\nb"));
    QCOMPARE(file.questions[0].answers[0], QStringLiteral("half  a pair"));
}

// Runs the slots under a core application without a GUI. The moc include is needed because a
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(MoodleXmlTest)
#include "test_moodlexml.moc"
