// QTI 2.1 items and content packages: what the reader makes of each kind of item, packages with
// pictures, hostile packages, exports checked against the QTI and content packaging schemas,
// and export followed by import giving back the same questions.
#include "formats/Qti.h"
#include "formats/SourceError.h"
#include "store/Limits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString itemPath = QStringLiteral("item.xml");
const QString packagePath = QStringLiteral("quiz.zip");

/// An assessmentItem around `body` (the itemBody's content) with a response declaration whose
/// correct values are `correct` (letters), and `extra` after the body (modal feedback).
QByteArray item(const QByteArray& body, const QByteArray& correct = "B",
                const QByteArray& cardinality = "single", const QByteArray& extra = {})
{
    QByteArray values;
    for (char c : correct)
        values += "<value>" + QByteArray(1, c) + "</value>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p1\" identifier=\"Q7\" "
           "title=\"Capitals\" adaptive=\"false\" timeDependent=\"false\">\n"
           "<responseDeclaration identifier=\"RESPONSE\" cardinality=\"" +
           cardinality + "\" baseType=\"identifier\"><correctResponse>" + values +
           "</correctResponse></responseDeclaration>\n"
           "<itemBody>\n" +
           body +
           "\n</itemBody>\n"
           "<responseProcessing template=\"http://www.imsglobal.org/question/qti_v2p1/"
           "rptemplates/match_correct\"/>\n" +
           extra + "</assessmentItem>\n";
}

/// A choiceInteraction with choices A, B, ... of the texts given.
QByteArray choices(const QList<QByteArray>& texts, const QByteArray& maxChoices = "1",
                   const QByteArray& prompt = {})
{
    QByteArray xml = "<choiceInteraction responseIdentifier=\"RESPONSE\" shuffle=\"true\" "
                     "maxChoices=\"" +
                     maxChoices + "\">";
    if (!prompt.isEmpty())
        xml += "<prompt>" + prompt + "</prompt>";
    char id = 'A';
    for (const QByteArray& text : texts)
        xml += "\n  <simpleChoice identifier=\"" + QByteArray(1, id++) + "\" fixed=\"true\">" +
               text + "</simpleChoice>";
    return xml + "\n</choiceInteraction>";
}

const QList<QByteArray> four = {"Paris", "Rome", "Oslo", "Bern"};

QString flags(const ExchangeQuestion& q)
{
    QString out;
    for (int i = 0; i < q.choiceCount; ++i)
        out += q.correct[i] ? u'1' : u'0';
    return out;
}

QString manifest(const QStringList& hrefs)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\"?>\n<manifest "
                                 "xmlns=\"http://www.imsglobal.org/xsd/imscp_v1p1\" "
                                 "identifier=\"M\"><organizations/><resources>\n");
    int n = 0;
    for (const QString& href : hrefs)
        xml += QStringLiteral("<resource identifier=\"R%1\" type=\"imsqti_item_xmlv2p1\" "
                              "href=\"%2\"><file href=\"%2\"/></resource>\n")
                   .arg(++n)
                   .arg(href);
    return xml + QStringLiteral("<resource identifier=\"W\" type=\"webcontent\" "
                                "href=\"style.css\"/></resources></manifest>\n");
}

using Entries = QVector<std::pair<QString, QByteArray>>;

const QByteArray png = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlE"
                                              "QVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");

/// A schema file (or the catalog) from the published schemas, which are kept packed as they were
/// published and unpacked once, into a temporary folder; empty when they cannot be unpacked.
QString schema(const QString& name)
{
    static QTemporaryDir folder;
    static const bool unpacked = [] {
        QProcess tar;
        tar.start(QStringLiteral("tar"),
                  {QStringLiteral("-xJf"),
                   QStringLiteral(TAVRO_SOURCE_DIR "/tests/data/schemas/ims-schemas.tar.xz"),
                   QStringLiteral("-C"), folder.path()});
        return folder.isValid() && tar.waitForFinished(-1) &&
               tar.exitStatus() == QProcess::NormalExit && tar.exitCode() == 0;
    }();
    return unpacked ? folder.filePath(name) : QString();
}

/// Runs a program; returns its exit code, -1 when it cannot be started.
int run(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The schemas' imports of the W3C xml.xsd resolve to the local copy.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XML_CATALOG_FILES"), schema(QStringLiteral("catalog.xml")));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1))
        return -1;
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

const QString qtiSchema = QStringLiteral("qti/imsqti_v2p1p2.xsd");
const QString cpSchema = QStringLiteral("imscp_v1p1.xsd");

/// Validates a file with xmllint against one of the schemas, never over the network.
void requireValid(const QString& file, const QString& schemaName)
{
    QVERIFY2(!schema(schemaName).isEmpty(), "the published schemas cannot be unpacked");
    QString output;
    const int code = run(QStringLiteral("xmllint"),
                         {QStringLiteral("--nonet"), QStringLiteral("--noout"),
                          QStringLiteral("--schema"), schema(schemaName), file},
                         &output);
    QVERIFY2(code == 0, qPrintable(output));
}

ExchangeQuestion question(std::optional<int> id, const QString& text, int choiceCount,
                          const QString& correct, bool single)
{
    ExchangeQuestion q;
    q.id = id;
    q.name = QStringLiteral("Question %1").arg(id.value_or(0));
    q.type = single ? QStringLiteral("single_answer") : QStringLiteral("multiple_answer");
    q.text = text;
    q.choiceCount = choiceCount;
    for (int i = 0; i < choiceCount; ++i) {
        q.answers[i] = QStringLiteral("Answer %1").arg(QChar(u'A' + i));
        q.correct[i] = correct[i] == u'1';
    }
    return q;
}

/// Questions that use every feature the writer has: code with leading spaces, runs of blank
/// lines, markup characters, an exhibit with its text, explanations, two to four choices. (White
/// space around a whole text is not kept, as by every reader.)
QVector<ExchangeQuestion> sampleQuestions()
{
    ExchangeQuestion code = question(
        12,
        QStringLiteral("What does this print?\n\nint main() {\n    if (a < b && c > d)\n\treturn "
                       "\"x\";\n}\n\n\nTwo  spaces, a trailing one \nand the end."),
        4, QStringLiteral("0100"), true);
    code.answers[2] = QStringLiteral("<b>not bold</b> & more");
    code.answers[3] = QStringLiteral("two lines\n    the second indented");
    code.explanation = QStringLiteral("Because of the branch.\n\nSecond paragraph\nwith a break.");
    code.exhibitName = QStringLiteral("diagram 1.png");
    code.exhibitData = png;
    code.exhibitText = QStringLiteral("A \"flow\" chart\nof the code");
    code.category = QStringLiteral("Basics");

    ExchangeQuestion multiple =
        question(13, QStringLiteral("Pick the even numbers."), 3, QStringLiteral("101"), false);
    ExchangeQuestion two =
        question(std::nullopt, QStringLiteral("True or false?"), 2, QStringLiteral("01"), true);
    two.name = QStringLiteral("Unnumbered");
    two.exhibitName = QStringLiteral("diagram 1.png"); // the same name, other bytes
    two.exhibitData = png + "other";
    two.exhibitText = QStringLiteral("Another picture");
    return {code, multiple, two};
}

void compareQuestions(const QVector<ExchangeQuestion>& got, const QVector<ExchangeQuestion>& want)
{
    QCOMPARE(got.size(), want.size());
    for (qsizetype n = 0; n < want.size(); ++n) {
        const ExchangeQuestion& a = got[n];
        const ExchangeQuestion& b = want[n];
        QCOMPARE(a.id, b.id);
        QCOMPARE(a.type, b.type);
        QCOMPARE(a.text, b.text);
        QCOMPARE(a.choiceCount, b.choiceCount);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(a.answers[i], b.answers[i]);
            QCOMPARE(a.correct[i], b.correct[i]);
        }
        QCOMPARE(a.explanation, b.explanation);
        QCOMPARE(a.exhibitData, b.exhibitData);
        QCOMPARE(a.exhibitText, b.exhibitText);
    }
}

} // namespace

class TestQti : public QObject {
    Q_OBJECT

private slots:
    void readsItems_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("correct");
        QTest::addColumn<QString>("explanation"); // its start: the general feedback
        QTest::addColumn<QString>("exhibit");     // "NAME|ALT"

        const QStringList fourAnswers{"Paris", "Rome", "Oslo", "Bern"};
        QTest::newRow("single, body text and prompt")
            << item("<p>Capitals of <b>Europe</b>.</p>\n<p>One  more\n line<br/>broken</p>" +
                    choices(four, "1", "Which is <i>Italy's</i>?"))
            << "single_answer"
            << "Capitals of Europe.\n\nOne more line\nbroken\n\nWhich is Italy's?" << fourAnswers
            << "0100" << QString() << QString();
        QTest::newRow("multiple, maxChoices 0")
            << item("<p>Pick two.</p>" + choices(four, "0"), "AC", "multiple") << "multiple_answer"
            << "Pick two." << fourAnswers << "1010" << QString() << QString();
        QTest::newRow("multiple, maxChoices 3")
            << item("<p>Pick.</p>" + choices(four, "3"), "D", "multiple") << "multiple_answer"
            << "Pick." << fourAnswers << "0001" << QString() << QString();
        QTest::newRow("three choices")
            << item("<div>Three.</div>" + choices({"x", "y", "z"}), "C") << "single_answer"
            << "Three." << QStringList{"x", "y", "z"} << "001" << QString() << QString();
        QTest::newRow("exhibit picture and text after the interaction left out")
            << item("<p>See <img src=\"pics/graph%201.png\" alt=\"A &quot;graph&quot;\"/></p>" +
                    choices(four) + "<p>Not part of it <img src=\"second.png\" alt=\"\"/></p>")
            << "single_answer"
            << "See" << fourAnswers << "0100" << QString() << "pics/graph%201.png|A \"graph\"";
        QTest::newRow("feedback: modal, block, and inline in the correct choice")
            << item("<p>Q</p>" +
                        choices({"Paris",
                                 "Rome <feedbackInline outcomeIdentifier=\"FEEDBACK\" "
                                 "identifier=\"B\" showHide=\"show\">Its capital.</feedbackInline>",
                                 "Oslo", "Bern"}) +
                        "<feedbackBlock outcomeIdentifier=\"FEEDBACK\" identifier=\"X\" "
                        "showHide=\"show\"><p>Block.</p></feedbackBlock>",
                    "B", "single",
                    "<modalFeedback outcomeIdentifier=\"FEEDBACK\" identifier=\"M\" "
                    "showHide=\"show\"><p>General.</p></modalFeedback>\n")
            << "single_answer"
            << "Q" << fourAnswers << "0100"
            << "Block.\n\nGeneral.\n\n"
            << QString();
    }

    void readsItems()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QStringList, answers);
        QFETCH(QString, correct);
        QFETCH(QString, explanation);
        QFETCH(QString, exhibit);

        const ExchangeFile file = readQtiItem(xml, itemPath);
        QVERIFY2(file.skipped.isEmpty(),
                 qPrintable(file.skipped.isEmpty() ? QString() : file.skipped[0].reason));
        QCOMPARE(file.questions.size(), 1);
        const ExchangeQuestion& q = file.questions[0];
        QCOMPARE(q.name, QStringLiteral("Capitals"));
        QCOMPARE(q.id, std::optional<int>(7));
        QCOMPARE(q.where, itemPath);
        QCOMPARE(q.type, type);
        QCOMPARE(q.text, text);
        QCOMPARE(q.choiceCount, answers.size());
        for (int i = 0; i < answers.size(); ++i)
            QCOMPARE(q.answers[i], answers[i]);
        QCOMPARE(flags(q), correct);
        QVERIFY2(q.explanation.startsWith(explanation), qPrintable(q.explanation));
        // The feedback of the correct choice follows the general feedback.
        QCOMPARE(q.explanation.endsWith(QLatin1String("Its capital.")), !explanation.isEmpty());
        QCOMPARE(q.exhibitName + u'|' + q.exhibitText,
                 exhibit.isEmpty() ? QStringLiteral("|") : exhibit);
        QVERIFY(q.exhibitData.isEmpty());
    }

    void skipsItems_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("reason");

        QTest::newRow("text entry")
            << item("<p>Capital of France: <textEntryInteraction responseIdentifier=\"RESPONSE\" "
                    "expectedLength=\"10\"/></p>",
                    "")
            << "textEntryInteraction";
        QTest::newRow("order") << item("<orderInteraction responseIdentifier=\"RESPONSE\">"
                                       "<simpleChoice identifier=\"A\">a</simpleChoice>"
                                       "<simpleChoice identifier=\"B\">b</simpleChoice>"
                                       "</orderInteraction>",
                                       "")
                               << "orderInteraction";
        QTest::newRow("two interactions") << item(choices(four) + choices(four)) << "composite";
        QTest::newRow("a picture as a choice")
            << item(choices({"Paris", "<img src=\"rome.png\" alt=\"Rome\"/>", "Oslo", "Bern"}))
            << "picture";
        QTest::newRow("one choice") << item(choices({"Paris"}), "A") << "1 choice";
    }

    void skipsItems()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, reason);
        const ExchangeFile file = readQtiItem(xml, itemPath);
        QCOMPARE(file.questions.size(), 0);
        QCOMPARE(file.skipped.size(), 1);
        QVERIFY2(file.skipped[0].reason.contains(reason), qPrintable(file.skipped[0].reason));
        QCOMPARE(file.skipped[0].where, itemPath);
    }

    void refusesBrokenItems_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("message");

        QTest::newRow("not well-formed") << QByteArray("<?xml version=\"1.0\"?>\n<assessmentItem "
                                                       "xmlns=\"http://www.imsglobal.org/xsd/"
                                                       "imsqti_v2p1\">\n<itemBody>\n</item>")
                                         << "item.xml: line 4: ";
        QTest::newRow("another root") << QByteArray("<quiz/>") << "item.xml: line 1: not a QTI";
        QTest::newRow("QTI 2.0 namespace")
            << QByteArray("<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p0\"/>")
            << "item.xml: line 1: not a QTI 2.1";
        QTest::newRow("empty") << QByteArray() << "item.xml: line 1: ";
        QTest::newRow("external entity is not read")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE assessmentItem [<!ENTITY x SYSTEM "
                          "\"file:///etc/passwd\">]>\n<assessmentItem xmlns=\"http://"
                          "www.imsglobal.org/xsd/imsqti_v2p1\"><itemBody><p>&x;</p></itemBody>"
                          "</assessmentItem>")
            << "item.xml: line ";
    }

    void refusesBrokenItems()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, message);
        try {
            const ExchangeFile file = readQtiItem(xml, itemPath);
            // An entity that is not expanded leaves nothing of the file it names.
            for (const SkippedQuestion& s : file.skipped)
                QVERIFY(!s.name.contains(QLatin1String("root:")));
            QVERIFY2(message == QLatin1String("item.xml: line "), "no error");
        } catch (const SourceError& e) {
            QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
        }
    }

    void recognisesFiles()
    {
        QVERIFY(looksLikeQtiItem(item(choices(four)).left(300)));
        QVERIFY(!looksLikeQtiItem("<quiz><question/></quiz>"));
        QVERIFY(!looksLikeQtiItem(
            "<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p0\"/>"));
        QVERIFY(!looksLikeQtiItem("PK\x03\x04"));
        QVERIFY(looksLikeZip(zipArchive({{QStringLiteral("a.txt"), "a"}})));
        QVERIFY(!looksLikeZip("<?xml version=\"1.0\"?>"));
    }

    void readsPackageWithPictures()
    {
        const QByteArray first =
            item("<p>Look: <img src=\"../images/a%20b.png\" alt=\"Dots\"/></p>" + choices(four));
        const QByteArray second = item("<p>No picture.</p>" + choices(four), "A");
        const QByteArray package = zipArchive({
            {QStringLiteral("imsmanifest.xml"),
             manifest({QStringLiteral("items/one.xml"), QStringLiteral("missing.xml"),
                       QStringLiteral("two.xml")})
                 .toUtf8()},
            {QStringLiteral("items/one.xml"), first},
            {QStringLiteral("images/a b.png"), png},
            {QStringLiteral("two.xml"), second},
        });
        const ExchangeFile file = readQtiPackage(package, packagePath);
        QCOMPARE(file.questions.size(), 2);
        QCOMPARE(file.questions[0].exhibitData, png);
        QCOMPARE(file.questions[0].exhibitText, QStringLiteral("Dots"));
        QCOMPARE(file.questions[0].where, QStringLiteral("quiz.zip: items/one.xml"));
        QCOMPARE(file.questions[1].text, QStringLiteral("No picture."));
        QCOMPARE(flags(file.questions[1]), QStringLiteral("1000"));
        QCOMPARE(file.skipped.size(), 1);
        QCOMPARE(file.skipped[0].where, QStringLiteral("quiz.zip: missing.xml"));
        QVERIFY(file.skipped[0].reason.contains(QLatin1String("no file missing.xml")));
    }

    void handlesHostilePackages_data()
    {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<QString>("error");   // the start of the SourceError, empty for none
        QTest::addColumn<QString>("skipped"); // part of the one skip reason, empty for none
        QTest::addColumn<QString>("note");    // part of the one note, empty for none

        const QByteArray plain = item("<p>Q</p>" + choices(four));
        const auto withPicture = [](const QByteArray& src) {
            return item("<p>Q<img src=\"" + src + "\" alt=\"p\"/></p>" + choices(four));
        };
        const QByteArray manifestOne = manifest({QStringLiteral("q.xml")}).toUtf8();

        QTest::newRow("item outside the package")
            << zipArchive({{QStringLiteral("imsmanifest.xml"),
                            manifest({QStringLiteral("../q.xml")}).toUtf8()},
                           {QStringLiteral("../q.xml"), plain}})
            << QString() << "outside the package" << QString();
        QTest::newRow("picture outside the package")
            << zipArchive({{QStringLiteral("imsmanifest.xml"), manifestOne},
                           {QStringLiteral("q.xml"), withPicture("../../etc/passwd")},
                           {QStringLiteral("../../etc/passwd"), png}})
            << QString() << QString() << "lies outside the package";
        QTest::newRow("absolute picture path")
            << zipArchive({{QStringLiteral("imsmanifest.xml"), manifestOne},
                           {QStringLiteral("q.xml"), withPicture("/etc/passwd")}})
            << QString() << QString() << "lies outside the package";
        QTest::newRow("missing picture")
            << zipArchive({{QStringLiteral("imsmanifest.xml"), manifestOne},
                           {QStringLiteral("q.xml"), withPicture("gone.png")}})
            << QString() << QString() << "is not in the package";
        QTest::newRow("missing item")
            << zipArchive({{QStringLiteral("imsmanifest.xml"), manifestOne}}) << QString()
            << "no file q.xml" << QString();
        QTest::newRow("oversized picture")
            << zipArchive(
                   {{QStringLiteral("imsmanifest.xml"), manifestOne},
                    {QStringLiteral("q.xml"), withPicture("big.png")},
                    {QStringLiteral("big.png"), QByteArray(Limits::pictureFileBytes + 1, '\0')}})
            << "quiz.zip: big.png: the file is larger than" << QString() << QString();
        QTest::newRow("broken item")
            << zipArchive({{QStringLiteral("imsmanifest.xml"), manifestOne},
                           {QStringLiteral("q.xml"), "<assessmentItem"}})
            << "quiz.zip: q.xml: line 1: " << QString() << QString();
        QTest::newRow("broken manifest")
            << zipArchive({{QStringLiteral("imsmanifest.xml"), "<manifest><resources>"}})
            << "quiz.zip: imsmanifest.xml: line 1: " << QString() << QString();
        QTest::newRow("no manifest")
            << zipArchive({{QStringLiteral("q.xml"), plain}})
            << "quiz.zip: the package has no imsmanifest.xml" << QString() << QString();
        QTest::newRow("not a zip")
            << plain << "quiz.zip: not a zip archive" << QString() << QString();
        QTest::newRow("truncated zip")
            << zipArchive({{QStringLiteral("imsmanifest.xml"), manifestOne},
                           {QStringLiteral("q.xml"), plain}})
                   .left(100)
            << "quiz.zip: not a zip archive" << QString() << QString();
    }

    void handlesHostilePackages()
    {
        QFETCH(QByteArray, package);
        QFETCH(QString, error);
        QFETCH(QString, skipped);
        QFETCH(QString, note);
        try {
            const ExchangeFile file = readQtiPackage(package, packagePath);
            QVERIFY2(error.isEmpty(), "no error");
            QCOMPARE(file.skipped.size(), skipped.isEmpty() ? 0 : 1);
            if (!skipped.isEmpty())
                QVERIFY2(file.skipped[0].reason.contains(skipped),
                         qPrintable(file.skipped[0].reason));
            QCOMPARE(file.notes.size(), note.isEmpty() ? 0 : 1);
            if (!note.isEmpty()) {
                QVERIFY2(file.notes[0].contains(note), qPrintable(file.notes[0]));
                QCOMPARE(file.questions.size(), 1);
                QVERIFY(file.questions[0].exhibitData.isEmpty());
                QVERIFY(file.questions[0].exhibitName.isEmpty());
            }
        } catch (const SourceError& e) {
            QVERIFY2(!error.isEmpty() && e.message().startsWith(error), qPrintable(e.message()));
        }
    }

    void exportsValidPackages()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
            QSKIP("xmllint is not installed");
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            QSKIP("python3 is not installed to unpack the package");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString zip = dir.filePath(QStringLiteral("out.zip"));
        QStringList notes;
        writeQtiPackage(sampleQuestions(), zip, &notes);
        QCOMPARE(notes.size(), 1);
        QVERIFY(notes[0].contains(QLatin1String("categories of 1 question")));

        const QString unpacked = dir.filePath(QStringLiteral("unpacked"));
        QCOMPARE(run(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("zipfile"),
                                                 QStringLiteral("-e"), zip, unpacked}),
                 0);
        const QDir folder(unpacked);
        QCOMPARE(folder.entryList(QDir::Files, QDir::Name),
                 (QStringList{"ITEM3.xml", "Q12.xml", "Q13.xml", "imsmanifest.xml"}));
        QCOMPARE(QDir(folder.filePath(QStringLiteral("images"))).entryList(QDir::Files),
                 (QStringList{"diagram_1-2.png", "diagram_1.png"}));
        requireValid(folder.filePath(QStringLiteral("imsmanifest.xml")), cpSchema);
        for (const char* name : {"ITEM3.xml", "Q12.xml", "Q13.xml"})
            requireValid(folder.filePath(QLatin1String(name)), qtiSchema);

        // The schema is strict: an item that breaks it is refused.
        const QString bad = dir.filePath(QStringLiteral("bad.xml"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(item("<simpleChoice identifier=\"A\">loose</simpleChoice>"));
        file.close();
        QVERIFY(run(QStringLiteral("xmllint"),
                    {QStringLiteral("--nonet"), QStringLiteral("--noout"),
                     QStringLiteral("--schema"), schema(qtiSchema), bad}) > 0);
    }

    void roundTrips()
    {
        const QVector<ExchangeQuestion> questions = sampleQuestions();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString zip = dir.filePath(QStringLiteral("out.zip"));
        writeQtiPackage(questions, zip);
        QFile file(zip);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const ExchangeFile read = readQtiPackage(file.readAll(), zip);
        QVERIFY(read.skipped.isEmpty());
        QVERIFY2(read.notes.isEmpty(), qPrintable(read.notes.join(u'\n')));
        compareQuestions(read.questions, questions);

        // A single item: the same, apart from the picture's bytes, which stay beside it.
        const ExchangeFile one = readQtiItem(writeQtiItem(questions[0]), itemPath);
        QCOMPARE(one.questions.size(), 1);
        QCOMPARE(one.questions[0].text, questions[0].text);
        QCOMPARE(one.questions[0].explanation, questions[0].explanation);
        QCOMPARE(one.questions[0].exhibitName, QStringLiteral("images/diagram_1.png"));
        QCOMPARE(one.questions[0].exhibitText, questions[0].exhibitText);
    }

    void refusesToWriteThroughLinks()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("target.txt"));
        QFile original(target);
        QVERIFY(original.open(QIODevice::WriteOnly));
        original.write("keep");
        original.close();
        const QString link = dir.filePath(QStringLiteral("out.zip"));
        QVERIFY(QFile::link(target, link));
        QVERIFY_THROWS_EXCEPTION(SourceError, writeQtiPackage(sampleQuestions(), link));
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), QByteArray("keep"));
    }
};

QTEST_GUILESS_MAIN(TestQti)
#include "test_qti.moc"
