// QTI items and content packages (2.1, 2.2 and 3.0): what the reader makes of each kind of item,
// packages with pictures and shared passages, hostile packages, exports checked against the QTI
// and content packaging schemas, and export followed by import giving back the same questions.
#include "formats/Qti.h"
#include "formats/SourceError.h"
#include "store/Limits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString itemPath = QStringLiteral("item.xml");
// The name every package is read under; each `where`, note and error from a package starts with it
// and the entry's path, as in "quiz.zip: items/one.xml".
const QString packagePath = QStringLiteral("quiz.zip");

/// An assessmentItem around `body` (the itemBody's content) with a response declaration whose
/// correct values are `correct` (letters), and `extra` after the body (modal feedback).
QByteArray item(const QByteArray& body, const QByteArray& correct = "B",
                const QByteArray& cardinality = "single", const QByteArray& extra = {})
{
    // Each letter of `correct` becomes its own value, so "AC" gives
    // <value>A</value><value>C</value>. An empty `correct` leaves correctResponse empty, which is
    // how skipsItems builds interactions whose key is no choice letter.
    QByteArray values;
    for (char c : correct)
        values += "<value>" + QByteArray(1, c) + "</value>";
    // The identifier and title are fixed, so every readsItems row expects the name "Capitals" and
    // the id 7. `extra` goes after responseProcessing, where modal feedback stands in an item.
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
    // maxChoices is spliced in as text, so rows can give "0" (no limit) or "3" as well as the
    // default "1". Every choice is marked fixed even though the interaction shuffles.
    QByteArray xml = "<choiceInteraction responseIdentifier=\"RESPONSE\" shuffle=\"true\" "
                     "maxChoices=\"" +
                     maxChoices + "\">";
    if (!prompt.isEmpty())
        xml += "<prompt>" + prompt + "</prompt>";
    // The n-th text gets the letter 'A' + n. These are the same letters that item() writes as
    // correct values, so "B" marks the second text.
    char id = 'A';
    for (const QByteArray& text : texts)
        xml += "\n  <simpleChoice identifier=\"" + QByteArray(1, id++) + "\" fixed=\"true\">" +
               text + "</simpleChoice>";
    return xml + "\n</choiceInteraction>";
}

// The default choice texts. readsItems compares the answers read back with the same four strings.
const QList<QByteArray> four = {"Paris", "Rome", "Oslo", "Bern"};

// The key as a string of '0' and '1', one per used choice. For example, three choices with the
// third correct give "001". Slots past choiceCount are not looked at.
QString flags(const ExchangeQuestion& q)
{
    QString out;
    for (int i = 0; i < q.choiceCount; ++i)
        out += q.correct[i] ? u'1' : u'0';
    return out;
}

// A content package manifest (CP 1.1) that lists each href as a QTI 2.1 item, with identifiers R1,
// R2 and so on. A trailing webcontent resource names style.css, which no test puts in the zip, so
// the reader must pass over resources that are not items without skipping them.
QString manifest(const QStringList& hrefs)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\"?>\n<manifest "
                                 "xmlns=\"http://www.imsglobal.org/xsd/imscp_v1p1\" "
                                 "identifier=\"M\"><organizations/><resources>\n");
    int n = 0;
    // QString::arg fills every occurrence of the lowest-numbered marker. The first arg() therefore
    // sets %1 to the counter, and the second sets both %2 markers to the same href.
    for (const QString& href : hrefs)
        xml += QStringLiteral("<resource identifier=\"R%1\" type=\"imsqti_item_xmlv2p1\" "
                              "href=\"%2\"><file href=\"%2\"/></resource>\n")
                   .arg(++n)
                   .arg(href);
    return xml + QStringLiteral("<resource identifier=\"W\" type=\"webcontent\" "
                                "href=\"style.css\"/></resources></manifest>\n");
}

using Entries = QVector<std::pair<QString, QByteArray>>;

// Picture bytes used as exhibit data. Tests only compare them byte for byte against what the
// reader or writer produces.
const QByteArray png = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlE"
                                              "QVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");

// Items and packages shaped as the QTI 2.2 and 3.0 files that platforms export.

/// A QTI 2.2 choice item as an authoring platform exports it: the interaction inside layout
/// blocks, its prompt as the question, the key as a CDATA value.
const QByteArray item22 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p2\"\n"
    "    xmlns:m=\"http://www.w3.org/1998/Math/MathML\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
    "    xsi:schemaLocation=\"http://www.imsglobal.org/xsd/imsqti_v2p2 "
    "http://www.imsglobal.org/xsd/qti/qtiv2p2/imsqti_v2p2.xsd\"\n"
    "    identifier=\"i15f8a7b2c3d4e5\" title=\"Photosynthesis\" label=\"Photosynthesis\" "
    "xml:lang=\"en-US\"\n"
    "    adaptive=\"false\" timeDependent=\"false\" toolName=\"TAO\" toolVersion=\"3.4.0\">\n"
    "  <responseDeclaration identifier=\"RESPONSE\" cardinality=\"single\" "
    "baseType=\"identifier\">\n"
    "    <correctResponse>\n"
    "      <value><![CDATA[choice_2]]></value>\n"
    "    </correctResponse>\n"
    "  </responseDeclaration>\n"
    "  <outcomeDeclaration identifier=\"SCORE\" cardinality=\"single\" baseType=\"float\" "
    "normalMaximum=\"1\"/>\n"
    "  <outcomeDeclaration identifier=\"MAXSCORE\" cardinality=\"single\" baseType=\"float\">\n"
    "    <defaultValue><value>1</value></defaultValue>\n"
    "  </outcomeDeclaration>\n"
    "  <stylesheet href=\"style/custom/tao-user-styles.css\" type=\"text/css\" media=\"all\" "
    "title=\"\"/>\n"
    "  <itemBody>\n"
    "    <div class=\"grid-row\">\n"
    "      <div class=\"col-12\">\n"
    "        <choiceInteraction responseIdentifier=\"RESPONSE\" shuffle=\"false\" maxChoices=\"1\" "
    "minChoices=\"0\" orientation=\"vertical\">\n"
    "          <prompt>Which gas do plants take in for photosynthesis?</prompt>\n"
    "          <simpleChoice identifier=\"choice_1\" fixed=\"false\" "
    "showHide=\"show\">Oxygen</simpleChoice>\n"
    "          <simpleChoice identifier=\"choice_2\" fixed=\"false\" showHide=\"show\">Carbon "
    "dioxide</simpleChoice>\n"
    "          <simpleChoice identifier=\"choice_3\" fixed=\"false\" "
    "showHide=\"show\">Nitrogen</simpleChoice>\n"
    "        </choiceInteraction>\n"
    "      </div>\n"
    "    </div>\n"
    "  </itemBody>\n"
    "  <responseProcessing "
    "template=\"http://www.imsglobal.org/question/qti_v2p2/rptemplates/match_correct\"/>\n"
    "</assessmentItem>\n";

/// A QTI 3.0 multiple-response item: kebab-case elements and attributes, inline feedback in a
/// choice, the explanation as modal feedback around a content body.
const QByteArray item30 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<qti-assessment-item xmlns=\"http://www.imsglobal.org/xsd/imsqtiasi_v3p0\"\n"
    "    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
    "    xsi:schemaLocation=\"http://www.imsglobal.org/xsd/imsqtiasi_v3p0 "
    "https://purl.imsglobal.org/spec/qti/v3p0/schema/xsd/imsqti_asiv3p0_v1p0.xsd\"\n"
    "    identifier=\"Q12\" title=\"Primes\" adaptive=\"false\" time-dependent=\"false\" "
    "xml:lang=\"en\">\n"
    "  <qti-response-declaration identifier=\"RESPONSE\" cardinality=\"multiple\" "
    "base-type=\"identifier\">\n"
    "    <qti-correct-response>\n"
    "      <qti-value>A</qti-value>\n"
    "      <qti-value>C</qti-value>\n"
    "    </qti-correct-response>\n"
    "  </qti-response-declaration>\n"
    "  <qti-outcome-declaration identifier=\"SCORE\" cardinality=\"single\" base-type=\"float\"/>\n"
    "  <qti-outcome-declaration identifier=\"FEEDBACK\" cardinality=\"single\" "
    "base-type=\"identifier\"/>\n"
    "  <qti-item-body>\n"
    "    <p>A prime has no divisor but 1 and <em>itself</em>.</p>\n"
    "    <qti-choice-interaction response-identifier=\"RESPONSE\" max-choices=\"0\" "
    "shuffle=\"true\">\n"
    "      <qti-prompt>Which of these are prime?</qti-prompt>\n"
    "      <qti-simple-choice identifier=\"A\">2</qti-simple-choice>\n"
    "      <qti-simple-choice identifier=\"B\">4</qti-simple-choice>\n"
    "      <qti-simple-choice identifier=\"C\">7<qti-feedback-inline "
    "outcome-identifier=\"FEEDBACK\" identifier=\"C\" show-hide=\"show\">Seven is "
    "prime.</qti-feedback-inline></qti-simple-choice>\n"
    "      <qti-simple-choice identifier=\"D\">9</qti-simple-choice>\n"
    "    </qti-choice-interaction>\n"
    "  </qti-item-body>\n"
    "  <qti-response-processing "
    "template=\"https://purl.imsglobal.org/spec/qti/v3p0/rptemplates/match_correct.xml\"/>\n"
    "  <qti-modal-feedback outcome-identifier=\"FEEDBACK\" identifier=\"EXPLANATION\" "
    "show-hide=\"hide\">\n"
    "    <qti-content-body><p>Two and seven have two divisors each.</p></qti-content-body>\n"
    "  </qti-modal-feedback>\n"
    "</qti-assessment-item>\n";

/// A QTI 3.0 single-choice item scored by a mapping, with a picture and, when `stimulus` is
/// given, a reference to that stimulus file.
QByteArray item30With(const QByteArray& identifier, const QByteArray& stimulus,
                      const QByteArray& picture = {})
{
    // The key comes from a qti-mapping rather than a correct response. The tests expect the entry
    // mapped to 1 (T, the first choice) to be taken as correct, which gives the key "10". The
    // title is "Orkney " plus the identifier, so package tests can check order by name.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<qti-assessment-item xmlns=\"http://www.imsglobal.org/xsd/imsqtiasi_v3p0\" "
                     "identifier=\"" +
                     identifier + "\" title=\"Orkney " + identifier +
                     "\" adaptive=\"false\" time-dependent=\"false\">\n"
                     "  <qti-response-declaration identifier=\"RESPONSE\" cardinality=\"single\" "
                     "base-type=\"identifier\">\n"
                     "    <qti-mapping default-value=\"0\"><qti-map-entry map-key=\"T\" "
                     "mapped-value=\"1\"/><qti-map-entry map-key=\"F\" mapped-value=\"0\"/>"
                     "</qti-mapping>\n"
                     "  </qti-response-declaration>\n";
    // The stimulus reference stands before the item body. With an empty `stimulus` no reference is
    // written, so an item read alone gives no note about a shared text.
    if (!stimulus.isEmpty())
        xml += "  <qti-assessment-stimulus-ref identifier=\"stim\" href=\"" + stimulus +
               "\" title=\"The Orkney Islands\"/>\n";
    xml += "  <qti-item-body>\n"
           "    <p>Read the text about the Orkney Islands.</p>\n";
    // An optional picture with its own alt text. When it is present, readsQti30PackageWithStimulus
    // expects the alt as the exhibit text and a note that the shared passage was left out.
    if (!picture.isEmpty())
        xml += "    <p><img src=\"" + picture + "\" alt=\"A map of the islands\"/></p>\n";
    // Two choices, T and F, so every item from this helper has choiceCount 2.
    xml += "    <qti-choice-interaction response-identifier=\"RESPONSE\" max-choices=\"1\">\n"
           "      <qti-prompt>Some islands are home to animals rather than people.</qti-prompt>\n"
           "      <qti-simple-choice identifier=\"T\">Correct</qti-simple-choice>\n"
           "      <qti-simple-choice identifier=\"F\">Incorrect</qti-simple-choice>\n"
           "    </qti-choice-interaction>\n"
           "  </qti-item-body>\n"
           "</qti-assessment-item>\n";
    return xml;
}

/// A QTI 3.0 stimulus around `body`, with the parts that are not its text: a stylesheet and a
/// catalog of spoken alternatives.
QByteArray stimulus30(const QByteArray& body)
{
    // The stylesheet and the catalog's "Spoken words" are not text of the passage. orkneyText
    // holds only the heading and the two paragraphs.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<qti-assessment-stimulus xmlns=\"http://www.imsglobal.org/xsd/imsqtiasi_v3p0\" "
           "identifier=\"stim\" title=\"The Orkney Islands\" xml:lang=\"en\">\n"
           "  <qti-stylesheet href=\"../css/passage.css\" type=\"text/css\"/>\n"
           "  <qti-stimulus-body>\n" +
           body +
           "\n  </qti-stimulus-body>\n"
           "  <qti-catalog-info><qti-catalog id=\"c1\"><qti-card support=\"spoken\">"
           "<qti-html-content>Spoken words</qti-html-content></qti-card></qti-catalog>"
           "</qti-catalog-info>\n"
           "</qti-assessment-stimulus>\n";
}

// A heading and two paragraphs, indented as in a file. orkneyText is what the reader is expected
// to make of them: each block on its own, blocks separated by a blank line, indentation dropped.
const QByteArray orkneyPassage = "    <h2>The Orkney Islands</h2>\n"
                                 "    <p>The islands lie off the north coast of Scotland.</p>\n"
                                 "    <p>Some are home only to seals and seabirds.</p>";
const QString orkneyText = QStringLiteral("The Orkney Islands\n\nThe islands lie off the north "
                                          "coast of Scotland.\n\nSome are home only to seals and "
                                          "seabirds.");

/// A content package manifest in `namespaceUri` (prefixed by `prefix` when given) around the
/// resource elements `resources`, written without the prefix and given it here.
QByteArray manifestIn(const QByteArray& namespaceUri, const QByteArray& resources,
                      const QByteArray& prefix = {})
{
    // `p` is "imscp:" (or whatever prefix is given) or nothing, so one builder writes both the
    // default-namespace and the prefixed form of a manifest.
    const QByteArray p = prefix.isEmpty() ? QByteArray() : prefix + ":";
    QByteArray body = resources;
    if (!prefix.isEmpty()) {
        for (const char* name : {"resource", "file", "dependency"}) {
            body.replace("<" + QByteArray(name) + " ", "<" + p + name + " ");
            body.replace("</" + QByteArray(name) + ">", "</" + p + name + ">");
        }
    }
    // The metadata carries an imsmd:resource element. Its local name is "resource" too, but it
    // lies in the LOM namespace, so it is not one of the manifest's resources. The manifest's own
    // namespace is the default one, or bound to the prefix when a prefix is given.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + p + "manifest xmlns" +
           (prefix.isEmpty() ? QByteArray() : ":" + prefix) + "=\"" + namespaceUri +
           "\" xmlns:imsmd=\"http://ltsc.ieee.org/xsd/LOM\" identifier=\"MANIFEST-1\">\n  <" + p +
           "metadata><" + p + "schema>QTI Package</" + p + "schema><" + p +
           "schemaversion>3.0.0</" + p +
           "schemaversion><imsmd:lom><imsmd:relation>"
           "<imsmd:resource><imsmd:identifier>x</imsmd:identifier></imsmd:resource>"
           "</imsmd:relation></imsmd:lom></" +
           p + "metadata>\n  <" + p + "organizations/>\n  <" + p + "resources>\n" + body + "  </" +
           p + "resources>\n</" + p + "manifest>\n";
}

const QByteArray cp11 = "http://www.imsglobal.org/xsd/imscp_v1p1";
const QByteArray cp30 = "http://www.imsglobal.org/xsd/qti/qtiv3p0/imscp_v1p1";

/// "What is {a} times 10?": the number is drawn when the item is shown (QTI 2.2).
const QByteArray template22 =
    "<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p2\"\n"
    "    identifier=\"times\" title=\"Times ten\" adaptive=\"false\" timeDependent=\"false\">\n"
    "  <responseDeclaration identifier=\"RESPONSE\" cardinality=\"single\" "
    "baseType=\"identifier\">\n"
    "    <correctResponse><value>A</value></correctResponse>\n"
    "  </responseDeclaration>\n"
    "  <templateDeclaration identifier=\"a\" cardinality=\"single\" baseType=\"integer\" "
    "mathVariable=\"false\" paramVariable=\"false\"/>\n"
    "  <templateProcessing>\n"
    "    <setTemplateValue identifier=\"a\"><randomInteger min=\"2\" "
    "max=\"9\"/></setTemplateValue>\n"
    "  </templateProcessing>\n"
    "  <itemBody>\n"
    "    <p>What is <printedVariable identifier=\"a\"/> times 10?</p>\n"
    "    <choiceInteraction responseIdentifier=\"RESPONSE\" maxChoices=\"1\">\n"
    "      <simpleChoice identifier=\"A\">Ten times as much</simpleChoice>\n"
    "      <simpleChoice identifier=\"B\">The same</simpleChoice>\n"
    "    </choiceInteraction>\n"
    "  </itemBody>\n"
    "</assessmentItem>";

/// The same in QTI 3.0.
const QByteArray template30 =
    "<qti-assessment-item xmlns=\"http://www.imsglobal.org/xsd/imsqtiasi_v3p0\"\n"
    "    identifier=\"times\" title=\"Times ten\" time-dependent=\"false\">\n"
    "  <qti-response-declaration identifier=\"RESPONSE\" cardinality=\"single\" "
    "base-type=\"identifier\">\n"
    "    <qti-correct-response><qti-value>A</qti-value></qti-correct-response>\n"
    "  </qti-response-declaration>\n"
    "  <qti-template-declaration identifier=\"a\" cardinality=\"single\" base-type=\"integer\"/>\n"
    "  <qti-item-body>\n"
    "    <p>What is <qti-printed-variable identifier=\"a\"/> times 10?</p>\n"
    "    <qti-choice-interaction response-identifier=\"RESPONSE\" max-choices=\"1\">\n"
    "      <qti-simple-choice identifier=\"A\">Ten times as much</qti-simple-choice>\n"
    "      <qti-simple-choice identifier=\"B\">The same</qti-simple-choice>\n"
    "    </qti-choice-interaction>\n"
    "  </qti-item-body>\n"
    "</qti-assessment-item>";

/// The resources of a package as an authoring platform exports a test: the test first,
/// depending on its items; an item listed twice; one item only a dependency of the test (under a
/// general type), and beside it a passage, which is no item.
const QByteArray resources22 =
    "\n"
    "    <resource identifier=\"test1\" type=\"imsqti_test_xmlv2p2\" "
    "href=\"tests/test1/test.xml\">\n"
    "      <file href=\"tests/test1/test.xml\"/>\n"
    "      <dependency identifierref=\"i3\"/>\n"
    "      <dependency identifierref=\"i1\"/>\n"
    "      <dependency identifierref=\"passage\"/>\n"
    "      <dependency identifierref=\"missing\"/>\n"
    "    </resource>\n"
    "    <resource identifier=\"i1\" type=\"imsqti_item_xmlv2p2\" href=\"items/i1/qti.xml\">\n"
    "      <metadata><imsmd:lom><imsmd:general/></imsmd:lom></metadata>\n"
    "      <file href=\"items/i1/qti.xml\"/>\n"
    "      <file href=\"items/i1/style/custom/tao-user-styles.css\"/>\n"
    "    </resource>\n"
    "    <resource identifier=\"passage\" type=\"webcontent\" href=\"shared/passage.xml\">\n"
    "      <file href=\"shared/passage.xml\"/>\n"
    "    </resource>\n"
    "    <resource identifier=\"i3\" type=\"webcontent\" href=\"items/i3/qti.xml\">\n"
    "      <file href=\"items/i3/qti.xml\"/>\n"
    "    </resource>\n"
    "    <resource identifier=\"i1-again\" type=\"imsqti_item_xmlv2p2\" "
    "href=\"items/i1/qti.xml\"/>\n"
    "    <resource identifier=\"i2\" type=\"imsqti_item_xmlv3p0\" href=\"items/i2.xml\"/>\n";

/// The resources of a QTI 3.0 package whose items share a stimulus.
const QByteArray resources30 =
    "\n"
    "    <resource identifier=\"test\" type=\"imsqti_test_xmlv3p0\" href=\"test.xml\">\n"
    "      <file href=\"test.xml\"/>\n"
    "      <dependency identifierref=\"item1\"/><dependency identifierref=\"item2\"/>\n"
    "      <dependency identifierref=\"item3\"/>\n"
    "    </resource>\n"
    "    <resource identifier=\"item1\" type=\"imsqti_item_xmlv3p0\" href=\"items/item1.xml\">\n"
    "      <file href=\"items/item1.xml\"/><dependency identifierref=\"stim\"/>\n"
    "    </resource>\n"
    "    <resource identifier=\"item2\" type=\"imsqti_item_xmlv3p0\" href=\"items/item2.xml\">\n"
    "      <file href=\"items/item2.xml\"/><file href=\"img/map.png\"/><dependency "
    "identifierref=\"stim\"/>\n"
    "    </resource>\n"
    "    <resource identifier=\"item3\" type=\"imsqti_item_xmlv3p0\" href=\"items/item3.xml\">\n"
    "      <file href=\"items/item3.xml\"/>\n"
    "    </resource>\n"
    "    <resource identifier=\"stim\" type=\"imsqti_stimulus_xmlv3p0\" "
    "href=\"stimuli/orkney.xml\">\n"
    "      <file href=\"stimuli/orkney.xml\"/>\n"
    "    </resource>\n";

/// The names of the questions of a file, joined by commas.
QString names(const ExchangeFile& file)
{
    // Collects the names in order, so a single string comparison checks both which questions were
    // read and their order.
    QStringList out;
    for (const ExchangeQuestion& q : file.questions)
        out.append(q.name);
    return out.join(u',');
}

/// A schema file (or the catalog) from the published schemas, which are kept packed as they were
/// published and unpacked once, into a temporary folder; empty when they cannot be unpacked.
QString schema(const QString& name)
{
    // Static, so the folder and the one unpacking last until the program ends and serve every
    // test. The lambda runs only on the first call; when it fails, every later call also returns
    // an empty path.
    static QTemporaryDir folder;
    static const bool unpacked = [] {
        // The -xJf options extract an xz-compressed tar archive. The archive's path is built at
        // compile time by joining the source-folder macro with the literal.
        QProcess tar;
        tar.start(QStringLiteral("tar"),
                  {QStringLiteral("-xJf"),
                   QStringLiteral(TAVRO_SOURCE_DIR "/tests/data/schemas/ims-schemas.tar.xz"),
                   QStringLiteral("-C"), folder.path()});
        // A timeout of -1 waits without limit. Unpacking counts as successful only when tar exits
        // normally with code 0 into a valid folder.
        return folder.isValid() && tar.waitForFinished(-1) &&
               tar.exitStatus() == QProcess::NormalExit && tar.exitCode() == 0;
    }();
    return unpacked ? folder.filePath(name) : QString();
}

/// Runs a program; returns its exit code, -1 when it cannot be started.
int run(const QString& program, const QStringList& arguments, QString* output = nullptr)
{
    // Merging stderr into stdout puts xmllint's diagnostics into `output`, which callers show when
    // a check fails.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The schemas' imports of the W3C xml.xsd resolve to the local copy.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Calling schema() here unpacks the schemas even when the program run is python3; the catalog
    // then points at the unpacked copy.
    environment.insert(QStringLiteral("XML_CATALOG_FILES"), schema(QStringLiteral("catalog.xml")));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // A program that cannot start, or does not finish, yields -1 and leaves `output` unset.
    if (!process.waitForStarted(-1) || !process.waitForFinished(-1))
        return -1;
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    // A crash also yields -1, so callers that test `> 0` or `== 0` do not take a crash for a
    // result.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Paths inside the unpacked schemas. Exported items are checked against the QTI 2.1 item schema,
// and the manifest against CP 1.1.
const QString qtiSchema = QStringLiteral("qti/imsqti_v2p1p2.xsd");
const QString cpSchema = QStringLiteral("imscp_v1p1.xsd");

/// Validates a file with xmllint against one of the schemas, never over the network.
void requireValid(const QString& file, const QString& schemaName)
{
    // QVERIFY2 returns only from this helper. The test is then already marked failed, and the
    // caller's later checks do not hide that.
    QVERIFY2(!schema(schemaName).isEmpty(), "the published schemas cannot be unpacked");
    QString output;
    // --nonet stops xmllint from fetching imported schemas, so those imports must resolve through
    // the catalog set in run(). --noout keeps the document itself out of the output, leaving only
    // the diagnostics.
    const int code = run(QStringLiteral("xmllint"),
                         {QStringLiteral("--nonet"), QStringLiteral("--noout"),
                          QStringLiteral("--schema"), schema(schemaName), file},
                         &output);
    QVERIFY2(code == 0, qPrintable(output));
}

// Builds a question with placeholder texts. The name is "Question N", or "Question 0" without an
// id. Answers are "Answer A", "Answer B" and so on. Each '1' in `correct` marks that choice. For
// example, 3 and "101" give three answers with the first and third correct. `correct` must have at
// least choiceCount characters.
ExchangeQuestion question(std::optional<int> id, const QString& text, int choiceCount,
                          const QString& correct, bool single)
{
    ExchangeQuestion q;
    q.id = id;
    q.name = QStringLiteral("Question %1").arg(id.value_or(0));
    q.type = single ? QStringLiteral("single_answer") : QStringLiteral("multiple_answer");
    q.text = text;
    q.choiceCount = choiceCount;
    // Only the first choiceCount of the four slots are filled. compareQuestions still compares all
    // four, so the reader must also leave the unused slots at their defaults.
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
    // The text holds a blank line, four-space indentation, a tab, three newlines in a row, a
    // double space, a trailing space before a newline, and the characters <, &, > and ". A round
    // trip must keep every one of these. The key "0100" marks the second answer.
    ExchangeQuestion code = question(
        12,
        QStringLiteral("What does this print?\n\nint main() {\n    if (a < b && c > d)\n\treturn "
                       "\"x\";\n}\n\n\nTwo  spaces, a trailing one \nand the end."),
        4, QStringLiteral("0100"), true);
    // Markup inside an answer must come back as literal text, not as bold. The next answer tests
    // that a line break and the indentation after it survive.
    code.answers[2] = QStringLiteral("<b>not bold</b> & more");
    code.answers[3] = QStringLiteral("two lines\n    the second indented");
    code.explanation = QStringLiteral("Because of the branch.\n\nSecond paragraph\nwith a break.");
    // The space in the name does not survive export: exportsValidPackages expects
    // images/diagram_1.png, and roundTrips expects the same path.
    code.exhibitName = QStringLiteral("diagram 1.png");
    code.exhibitData = png;
    code.exhibitText = QStringLiteral("A \"flow\" chart\nof the code");
    // This is the only question with a category, which is why the one export note speaks of
    // "categories of 1 question".
    code.category = QStringLiteral("Basics");

    ExchangeQuestion multiple =
        question(13, QStringLiteral("Pick the even numbers."), 3, QStringLiteral("101"), false);
    // Without an id, this question's exported file is ITEM3.xml in exportsValidPackages. The
    // numbered ones become Q12.xml and Q13.xml.
    ExchangeQuestion two =
        question(std::nullopt, QStringLiteral("True or false?"), 2, QStringLiteral("01"), true);
    two.name = QStringLiteral("Unnumbered");
    // Two exhibits share one name but differ in their bytes. Export must keep both, which
    // exportsValidPackages checks as diagram_1.png and diagram_1-2.png.
    two.exhibitName = QStringLiteral("diagram 1.png"); // the same name, other bytes
    two.exhibitData = png + "other";
    two.exhibitText = QStringLiteral("Another picture");
    return {code, multiple, two};
}

// Compares questions by position. The name, where, category and exhibit name are not compared:
// export renames the exhibit, and only ids, texts, keys, exhibit bytes and exhibit text must
// survive.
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

// Qt Test suite for the QTI reader and writer. Each private slot is one test. A slot ending in
// _data adds rows, and its namesake runs once per row, taking the row's values with QFETCH.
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
        // Expected text: body blocks, then the prompt, with a blank line between blocks. Inline
        // markup is dropped, runs of white space become one space, and <br/> becomes a newline. So
        // "One  more\n line<br/>broken" becomes "One more line\nbroken".
        QTest::newRow("single, body text and prompt")
            << item("<p>Capitals of <b>Europe</b>.</p>\n<p>One  more\n line<br/>broken</p>" +
                    choices(four, "1", "Which is <i>Italy's</i>?"))
            << "single_answer"
            << "Capitals of Europe.\n\nOne more line\nbroken\n\nWhich is Italy's?" << fourAnswers
            << "0100" << QString() << QString();
        // maxChoices 0 means no limit, and with cardinality multiple the key "AC" gives "1010".
        QTest::newRow("multiple, maxChoices 0")
            << item("<p>Pick two.</p>" + choices(four, "0"), "AC", "multiple") << "multiple_answer"
            << "Pick two." << fourAnswers << "1010" << QString() << QString();
        // A single key letter still gives multiple_answer here, because the type follows the
        // declaration and maxChoices, not how many choices are correct.
        QTest::newRow("multiple, maxChoices 3")
            << item("<p>Pick.</p>" + choices(four, "3"), "D", "multiple") << "multiple_answer"
            << "Pick." << fourAnswers << "0001" << QString() << QString();
        QTest::newRow("three choices")
            << item("<div>Three.</div>" + choices({"x", "y", "z"}), "C") << "single_answer"
            << "Three." << QStringList{"x", "y", "z"} << "001" << QString() << QString();
        // Only the picture before the interaction becomes the exhibit. Its src stays
        // percent-encoded as the name, and &quot; in the alt is decoded. "See " loses its trailing
        // space. The paragraph after the interaction, with its second picture, is dropped.
        QTest::newRow("exhibit picture and text after the interaction left out")
            << item("<p>See <img src=\"pics/graph%201.png\" alt=\"A &quot;graph&quot;\"/></p>" +
                    choices(four) + "<p>Not part of it <img src=\"second.png\" alt=\"\"/></p>")
            << "single_answer"
            << "See" << fourAnswers << "0100" << QString() << "pics/graph%201.png|A \"graph\"";
        // The expected explanation is block feedback, then modal feedback, then the inline
        // feedback of the correct choice, blocks separated by blank lines. Rome's answer is still
        // plain "Rome", so inline feedback is taken out of the choice text.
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
        // QVERIFY2 evaluates its message even when the check passes, so the message must not index
        // an empty list. The ternary guards that.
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
        // With no exhibit both parts are empty, so the joined value is just "|".
        QCOMPARE(q.exhibitName + u'|' + q.exhibitText,
                 exhibit.isEmpty() ? QStringLiteral("|") : exhibit);
        // A lone item has no package to take the picture's bytes from, so only the name and alt
        // text are set.
        QVERIFY(q.exhibitData.isEmpty());
    }

    void skipsItems_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("reason");

        // Each expected reason is a substring of the skip reason. An empty correct value is given,
        // because neither interaction is keyed by a choice letter.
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
        // Two choice interactions in one body make the item composite, and it is skipped rather
        // than read as its first interaction.
        QTest::newRow("two interactions") << item(choices(four) + choices(four)) << "composite";
        QTest::newRow("a picture as a choice")
            << item(choices({"Paris", "<img src=\"rome.png\" alt=\"Rome\"/>", "Oslo", "Bern"}))
            << "picture";
        // A single choice is not a question. The reason is expected to name the count, as in "1
        // choice".
        QTest::newRow("one choice") << item(choices({"Paris"}), "A") << "1 choice";
    }

    void skipsItems()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, reason);
        const ExchangeFile file = readQtiItem(xml, itemPath);
        // A skipped item yields no question at all, only one skip entry that names the item's
        // source.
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
        // The QTI 2.0 namespace is refused with the list of versions that are read.
        QTest::newRow("QTI 2.0 namespace")
            << QByteArray("<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p0\"/>")
            << "item.xml: line 1: not a QTI assessment item (2.1, 2.2 or 3.0)";
        QTest::newRow("empty") << QByteArray() << "item.xml: line 1: ";
        // The expected message is just the "line " prefix. This row alone may also read without
        // any error.
        QTest::newRow("external entity is not read")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE assessmentItem [<!ENTITY x SYSTEM "
                          "\"file:///etc/passwd\">]>\n<assessmentItem xmlns=\"http://"
                          "www.imsglobal.org/xsd/imsqti_v2p1\"><itemBody><p>&x;</p></itemBody>"
                          "</assessmentItem>")
            << "item.xml: line ";
    }

    // Any row may throw, and then its message must start with the expected prefix. A read that
    // completes passes only for the entity row, whose message is exactly "item.xml: line "; any
    // other row that reads fails with "no error".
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
        // Detection must work from the start of a file alone (300 or 600 bytes here), must accept
        // a UTF-8 byte order mark, and must refuse stimuli and a 3.0 namespace on a 2.x element
        // name.
        QVERIFY(looksLikeQtiItem(item(choices(four)).left(300)));
        QVERIFY(!looksLikeQtiItem("<quiz><question/></quiz>"));
        QVERIFY(!looksLikeQtiItem(
            "<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p0\"/>"));
        QVERIFY(!looksLikeQtiItem("PK\x03\x04"));
        QVERIFY(looksLikeQtiItem("\xEF\xBB\xBF" + item22));
        QVERIFY(looksLikeQtiItem(item30.left(600)));
        QVERIFY(!looksLikeQtiItem(stimulus30(orkneyPassage)));
        QVERIFY(!looksLikeQtiItem(
            "<assessmentItem xmlns=\"http://www.imsglobal.org/xsd/imsqtiasi_v3p0\"/>"));
        // zipArchive is the zip builder that every package test uses, so its output must count as
        // a zip.
        QVERIFY(looksLikeZip(zipArchive({{QStringLiteral("a.txt"), "a"}})));
        QVERIFY(!looksLikeZip("<?xml version=\"1.0\"?>"));
    }

    void readsPackageWithPictures()
    {
        // The picture path is relative to items/, so "../images/a%20b.png" must resolve and
        // percent-decode to the entry "images/a b.png".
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
        // Questions follow the manifest's order. The missing middle entry becomes the one skip,
        // and "1000" is the second item's key "A".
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

    void readsQti22And30Items_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<int>>("id");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("correct");
        QTest::addColumn<QString>("explanation");

        // Every element of a document under another prefix: the names are the same.
        const auto prefixed = [](QByteArray xml, const QByteArray& prefix) {
            xml.replace("xmlns=", "xmlns:" + prefix + "=");
            return QString::fromUtf8(xml)
                .replace(QRegularExpression(QStringLiteral("<(/?)([A-Za-z])")),
                         QStringLiteral("<\\1") + QString::fromUtf8(prefix) +
                             QStringLiteral(":\\2"))
                .toUtf8();
        };
        const QStringList gases{"Oxygen", "Carbon dioxide", "Nitrogen"};
        const QStringList numbers{"2", "4", "7", "9"};
        const QString primes =
            QStringLiteral("A prime has no divisor but 1 and itself.\n\nWhich of these are prime?");
        // The identifier "i15f8a7b2c3d4e5" yields no id, whereas "Q12" and "Q3" in later rows give
        // 12 and 3. The layout divs add no text, so the prompt alone is the question text. The
        // CDATA key choice_2 gives "010".
        QTest::newRow("2.2") << item22 << "Photosynthesis" << std::optional<int>()
                             << "single_answer"
                             << "Which gas do plants take in for photosynthesis?" << gases << "010"
                             << QString();
        QTest::newRow("2.2, prefixed")
            << prefixed(item22, "qti") << "Photosynthesis" << std::optional<int>()
            << "single_answer"
            << "Which gas do plants take in for photosynthesis?" << gases << "010" << QString();
        // A printed variable for the SCORE outcome inside feedback does not make this a template
        // item. The feedback is kept as "Your score:", with the variable left out.
        QTest::newRow("2.2, the score printed in feedback")
            << QByteArray(item22).replace(
                   "</assessmentItem>",
                   "<modalFeedback outcomeIdentifier=\"SCORE\" identifier=\"S\" showHide=\"hide\">"
                   "<p>Your score: <printedVariable identifier=\"SCORE\"/></p></modalFeedback>"
                   "</assessmentItem>")
            << "Photosynthesis" << std::optional<int>() << "single_answer"
            << "Which gas do plants take in for photosynthesis?" << gases << "010"
            << "Your score:";
        // The body paragraph and the prompt make the text, with <em> dropped. The modal feedback
        // is used even though it is marked hide. Choice C's inline feedback follows it as `C "7"
        // (correct): ...`, and C's answer stays "7".
        QTest::newRow("3.0") << item30 << "Primes" << std::optional<int>(12) << "multiple_answer"
                             << primes << numbers << "1010"
                             << "Two and seven have two divisors each.\n\nC \"7\" (correct): "
                                "Seven is prime.";
        QTest::newRow("3.0, prefixed")
            << prefixed(item30, "qti3") << "Primes" << std::optional<int>(12) << "multiple_answer"
            << primes << numbers << "1010"
            << "Two and seven have two divisors each.\n\nC \"7\" (correct): Seven is prime.";
        QTest::newRow("3.0, scored by a mapping")
            << item30With("Q3", {}) << "Orkney Q3" << std::optional<int>(3) << "single_answer"
            << "Read the text about the Orkney Islands.\n\nSome islands are home to animals "
               "rather than people."
            << QStringList{"Correct", "Incorrect"} << "10" << QString();
    }

    void readsQti22And30Items()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, name);
        QFETCH(std::optional<int>, id);
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(QStringList, answers);
        QFETCH(QString, correct);
        QFETCH(QString, explanation);

        // Detection must accept the whole document, including the prefixed forms.
        QVERIFY(looksLikeQtiItem(xml));
        const ExchangeFile file = readQtiItem(xml, itemPath);
        QVERIFY2(file.skipped.isEmpty(),
                 qPrintable(file.skipped.isEmpty() ? QString() : file.skipped[0].reason));
        QCOMPARE(file.questions.size(), 1);
        const ExchangeQuestion& q = file.questions[0];
        QCOMPARE(q.name, name);
        QCOMPARE(q.id, id);
        QCOMPARE(q.type, type);
        QCOMPARE(q.text, text);
        QCOMPARE(q.choiceCount, answers.size());
        for (int i = 0; i < answers.size(); ++i)
            QCOMPARE(q.answers[i], answers[i]);
        QCOMPARE(flags(q), correct);
        QCOMPARE(q.explanation, explanation);
        QVERIFY(file.notes.isEmpty());
    }

    void skipsTemplateItems_data()
    {
        QTest::addColumn<QByteArray>("xml");

        // A template variable can appear as a declaration, as processing, or only as a printed
        // variable in the body. Each of these rows is expected to be skipped.
        QTest::newRow("2.2, declaration, processing and printed variable")
            << QByteArray(template22);
        QTest::newRow("2.1, printed variable only")
            << item("<p>What is <printedVariable identifier=\"a\"/> times 10?</p>" + choices(four));
        QTest::newRow("3.0, declaration") << QByteArray(template30);
    }

    void skipsTemplateItems()
    {
        QFETCH(QByteArray, xml);
        const ExchangeFile file = readQtiItem(xml, itemPath);
        QCOMPARE(file.questions.size(), 0);
        QCOMPARE(file.skipped.size(), 1);
        // The skip must give a reason, name the item and point at its source, so a user can tell
        // which item was left out.
        QVERIFY2(file.skipped[0].reason.contains(QLatin1String("drawn when it is shown")),
                 qPrintable(file.skipped[0].reason));
        QCOMPARE(file.skipped[0].where, itemPath);
        QVERIFY(!file.skipped[0].name.isEmpty());
    }

    void readsQti22Package()
    {
        // The manifest lists the test first. i3 is only a webcontent dependency of the test, i1 is
        // listed twice, and the test also names a passage and a missing resource.
        const QByteArray manifest = manifestIn(cp11, resources22);
        QByteArray third = item("<p>Third.</p>" + choices(four));
        // The helper writes a QTI 2.1 item, so the namespace is switched to 2.2 to match the
        // package. The title is changed so its name can be told apart.
        third.replace("imsqti_v2p1", "imsqti_v2p2");
        third.replace("title=\"Capitals\"", "title=\"Third\"");
        const QByteArray package = zipArchive({
            {QStringLiteral("imsmanifest.xml"), manifest},
            {QStringLiteral("tests/test1/test.xml"), "<assessmentTest/>"},
            {QStringLiteral("items/i1/qti.xml"), item22},
            {QStringLiteral("shared/passage.xml"), "<div><p>A passage.</p></div>"},
            {QStringLiteral("items/i3/qti.xml"), third},
            {QStringLiteral("items/i2.xml"), item30},
        });
        const ExchangeFile file = readQtiPackage(package, packagePath);
        // The expected order is i1, i3, i2, which is the order of the resources in the manifest,
        // not the test's dependency order (i3 before i1). i1-again adds no second question. The
        // test file, the passage and the missing dependency give no skips.
        QCOMPARE(names(file), QStringLiteral("Photosynthesis,Third,Primes"));
        QCOMPARE(file.questions[0].where, QStringLiteral("quiz.zip: items/i1/qti.xml"));
        QCOMPARE(flags(file.questions[0]), QStringLiteral("010"));
        QVERIFY(file.skipped.isEmpty());
        QVERIFY2(file.notes.isEmpty(), qPrintable(file.notes.join(u'\n')));
    }

    void readsQti30PackageWithStimulus()
    {
        // item1 and item2 share the stimulus from items/ through "../stimuli/orkney.xml". item3
        // refers to a stimulus that is not in the zip.
        const QByteArray manifest = manifestIn(cp30, resources30);
        const QByteArray package = zipArchive({
            {QStringLiteral("imsmanifest.xml"), manifest},
            {QStringLiteral("test.xml"), "<qti-assessment-test/>"},
            {QStringLiteral("items/item1.xml"), item30With("item1", "../stimuli/orkney.xml")},
            {QStringLiteral("items/item2.xml"),
             item30With("item2", "../stimuli/orkney.xml", "../img/map.png")},
            {QStringLiteral("items/item3.xml"), item30With("item3", "../stimuli/gone.xml")},
            {QStringLiteral("stimuli/orkney.xml"), stimulus30(orkneyPassage)},
            {QStringLiteral("img/map.png"), png},
        });
        const ExchangeFile file = readQtiPackage(package, packagePath);
        QCOMPARE(names(file), QStringLiteral("Orkney item1,Orkney item2,Orkney item3"));
        QVERIFY(file.skipped.isEmpty());
        // The passage becomes item1's exhibit text with no exhibit name, because it is text, not a
        // picture.
        QCOMPARE(file.questions[0].exhibitText, orkneyText);
        QVERIFY(file.questions[0].exhibitName.isEmpty());
        // The picture keeps its own text; the passage cannot be its exhibit text too.
        QCOMPARE(file.questions[1].exhibitData, png);
        QCOMPARE(file.questions[1].exhibitText, QStringLiteral("A map of the islands"));
        // A missing stimulus leaves the question in place, without exhibit text, and produces the
        // second note.
        QVERIFY(file.questions[2].exhibitText.isEmpty());
        QCOMPARE(file.notes.size(), 2);
        QVERIFY2(file.notes[0].startsWith(QLatin1String("quiz.zip: items/item2.xml \"Orkney "
                                                        "item2\": the shared text "
                                                        "\"../stimuli/orkney.xml\" was left out")),
                 qPrintable(file.notes[0]));
        QVERIFY2(file.notes[1].startsWith(QLatin1String("quiz.zip: items/item3.xml")) &&
                     file.notes[1].contains(QLatin1String("\"../stimuli/gone.xml\"")) &&
                     file.notes[1].contains(QLatin1String("is not in the package")),
                 qPrintable(file.notes[1]));

        // An item read alone says that its stimulus was not read.
        const ExchangeFile alone = readQtiItem(item30With("item1", "stim.xml"), itemPath);
        QCOMPARE(alone.questions.size(), 1);
        QVERIFY(alone.questions[0].exhibitText.isEmpty());
        QCOMPARE(alone.notes.size(), 1);
        QVERIFY2(alone.notes[0].contains(QLatin1String("\"stim.xml\"")) &&
                     alone.notes[0].contains(QLatin1String("content package")),
                 qPrintable(alone.notes[0]));
    }

    void keepsSharedTexts_data()
    {
        QTest::addColumn<QByteArray>("body"); // the body of a QTI 2.2 item at items/q.xml
        QTest::addColumn<Entries>("files");   // more files of the package
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("exhibitText");
        QTest::addColumn<QString>("note"); // part of the one note, empty for none

        // The head's title and style must not reach the passage text. &amp; must come out as "&".
        const QByteArray html = "<?xml version=\"1.0\"?>\n<!DOCTYPE html>\n<html><head>"
                                "<title>Not shown</title><style>p { }</style></head>\n<body>"
                                "<h1>Orkney</h1><p>Seals &amp; seabirds.</p></body></html>";
        const Entries htmlFile{{QStringLiteral("items/shared/orkney.html"), html}};
        // The object's data "shared/orkney.html" is resolved from items/, the item's folder. The
        // div around it adds nothing to the question text.
        QTest::newRow("object, an HTML passage")
            << QByteArray("<div><object data=\"shared/orkney.html\" type=\"text/html\"/></div>"
                          "<p>Read the text.</p>")
            << htmlFile << "Read the text."
            << "Orkney\n\nSeals & seabirds." << QString();
        // Without a type the object is taken as HTML by its extension, and its fallback content is
        // not read. A picture with an empty alt does not take the place of the passage.
        QTest::newRow("object by its extension, and a picture without text")
            << QByteArray("<p>Read.<img src=\"map.png\" alt=\"\"/></p>"
                          "<object data=\"shared/orkney.html\">fallback</object>")
            << (htmlFile + Entries{{QStringLiteral("items/map.png"), png}}) << "Read."
            << "Orkney\n\nSeals & seabirds." << QString();
        // "../passages/p1.xml" from items/ resolves to passages/p1.xml. The xi:fallback text and
        // the XHTML head are left out.
        QTest::newRow("XInclude of an XHTML document")
            << QByteArray("<xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" "
                          "href=\"../passages/p1.xml\"><xi:fallback>none</xi:fallback>"
                          "</xi:include><p>Q</p>")
            << Entries{{QStringLiteral("passages/p1.xml"),
                        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Not shown"
                        "</title></head><body><p>One.</p><p>Two <b>bold</b>.</p></body></html>"}}
            << "Q"
            << "One.\n\nTwo bold." << QString();
        // With parse="text" the file is taken as it is, so "<one>" stays literal; only the final
        // newline is trimmed.
        QTest::newRow("XInclude of plain text")
            << QByteArray("<xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" "
                          "href=\"p.txt\" parse=\"text\"/><p>Q</p>")
            << Entries{{QStringLiteral("items/p.txt"), "Line <one>\nLine two\n"}} << "Q"
            << "Line <one>\nLine two" << QString();
        // keepsSharedTexts adds the stimulus reference for this row. The stylesheet inside the
        // stimulus is not text.
        QTest::newRow("2.2 stimulus")
            << QByteArray("<p>Q</p>")
            << Entries{{QStringLiteral("items/s.xml"),
                        "<assessmentStimulus xmlns=\"http://www.imsglobal.org/xsd/imsqti_v2p2\" "
                        "identifier=\"s\" title=\"S\"><stylesheet href=\"s.css\" "
                        "type=\"text/css\"/><stimulusBody><p>Stimulus.</p></stimulusBody>"
                        "</assessmentStimulus>"}}
            << "Q"
            << "Stimulus." << QString();
        // A rubric whose view list includes candidate is kept as exhibit text. One only for the
        // scorer is dropped.
        QTest::newRow("rubric blocks: the candidate's kept, the scorer's not shown")
            << QByteArray("<rubricBlock view=\"scorer\"><p>Give a point.</p></rubricBlock>"
                          "<rubricBlock view=\"candidate tutor\"><p>Read the passage.</p>"
                          "</rubricBlock><p>Q</p>")
            << Entries{} << "Q"
            << "Read the passage." << QString();
        // The rubric comes before the passage, separated by a blank line.
        QTest::newRow("a passage and a rubric together")
            << QByteArray("<rubricBlock view=\"candidate\"><p>Rubric.</p></rubricBlock>"
                          "<object data=\"shared/orkney.html\" type=\"text/html\"/><p>Q</p>")
            << htmlFile << "Q"
            << "Rubric.\n\nOrkney\n\nSeals & seabirds." << QString();
        // The question is kept and a note names the missing href.
        QTest::newRow("missing passage")
            << QByteArray("<object data=\"gone.html\" type=\"text/html\"/><p>Q</p>") << Entries{}
            << "Q" << QString()
            << "\"gone.html\" it refers to (a passage or stimulus) is not in "
               "the package; the question is kept without it";
        // From items/q.xml this path would point at items/items/shared/orkney.html, which is
        // absent. The expected passage shows that a path naming the package's root is also
        // accepted.
        QTest::newRow("passage named from the package's root")
            << QByteArray("<object data=\"items/shared/orkney.html\" type=\"text/html\"/><p>Q</p>")
            << htmlFile << "Q"
            << "Orkney\n\nSeals & seabirds." << QString();
        // "../../" from items/ climbs above the package root; the result is a note and no passage.
        QTest::newRow("passage outside the package")
            << QByteArray("<object data=\"../../etc/passwd\" type=\"text/plain\"/><p>Q</p>")
            << Entries{} << "Q" << QString() << "lies outside the package";
        QTest::newRow("passage at a web address")
            << QByteArray("<object data=\"https://example.org/p.html\" type=\"text/html\"/>"
                          "<p>Q</p>")
            << Entries{} << "Q" << QString() << "is a web address";
        // A stimulus that does not parse gives a note rather than an error, and the question is
        // kept without it.
        QTest::newRow("broken XML passage")
            << QByteArray("<p>Q</p>")
            << Entries{{QStringLiteral("items/s.xml"), "<assessmentStimulus><p>"}} << "Q"
            << QString() << "is not well-formed XML";
        // The picture's alt text keeps the exhibit slot, and the note says the passage was left
        // out because of it.
        QTest::newRow("passage with a picture that has its own text")
            << QByteArray("<p>Q<img src=\"map.png\" alt=\"Map\"/></p>"
                          "<object data=\"shared/orkney.html\" type=\"text/html\"/>")
            << (htmlFile + Entries{{QStringLiteral("items/map.png"), png}}) << "Q"
            << "Map"
            << "has a text alternative of its own";
        // An object of an image type counts as a picture, and its content "The map" serves as its
        // text.
        QTest::newRow("object showing a picture")
            << QByteArray("<p>Q <object data=\"map.png\" type=\"image/png\">The map</object></p>")
            << Entries{{QStringLiteral("items/map.png"), png}} << "Q"
            << "The map" << QString();
    }

    void keepsSharedTexts()
    {
        QFETCH(QByteArray, body);
        QFETCH(Entries, files);
        QFETCH(QString, text);
        QFETCH(QString, exhibitText);
        QFETCH(QString, note);

        // Every row's body is made into a QTI 2.2 item with the four choices and stored at
        // items/q.xml, so relative paths resolve from items/.
        QByteArray xml = item(body + choices(four));
        xml.replace("imsqti_v2p1", "imsqti_v2p2");
        // The stimulus reference stands before the body.
        if (files.size() == 1 && files[0].first == QLatin1String("items/s.xml"))
            xml.replace("<itemBody>",
                        "<assessmentStimulusRef identifier=\"s\" href=\"s.xml\"/>\n<itemBody>");
        // The manifest lists only the item. The row's extra files are added to the zip but are not
        // listed.
        Entries entries{{QStringLiteral("imsmanifest.xml"),
                         manifestIn(cp11, "<resource identifier=\"q\" type=\"imsqti_item_xmlv2p2\" "
                                          "href=\"items/q.xml\"/>")},
                        {QStringLiteral("items/q.xml"), xml}};
        entries += files;
        const ExchangeFile file = readQtiPackage(zipArchive(entries), packagePath);
        QCOMPARE(file.questions.size(), 1);
        const ExchangeQuestion& q = file.questions[0];
        QCOMPARE(q.text, text);
        QCOMPARE(q.exhibitText, exhibitText);
        // A row gives either no note or exactly one, and that note must start with the item's own
        // location.
        QCOMPARE(file.notes.size(), note.isEmpty() ? 0 : 1);
        if (!note.isEmpty())
            QVERIFY2(file.notes[0].startsWith(QLatin1String("quiz.zip: items/q.xml")) &&
                         file.notes[0].contains(note),
                     qPrintable(file.notes[0]));
    }

    void readsALargePackageInItsOrder()
    {
        // Enough items to be read on several threads: the questions, the items left out and
        // the first broken item are those a reading in the manifest's order gives.
        const int count = 300;
        QByteArray resources;
        Entries entries;
        for (int i = 1; i <= count; ++i) {
            const QByteArray n = QByteArray::number(i);
            resources += "<resource identifier=\"r" + n +
                         "\" type=\"imsqti_item_xmlv2p1\" href=\"i" + n + ".xml\"/>\n";
            if (i % 50 == 0)
                continue; // listed, not in the package
            QByteArray xml = item("<p>Question " + n + "</p>" + choices(four));
            xml.replace("title=\"Capitals\"", "title=\"Item " + n + "\"");
            entries.append({QStringLiteral("i%1.xml").arg(i), xml});
        }
        // The first item listed again is read once.
        resources += "<resource identifier=\"again\" type=\"imsqti_item_xmlv2p1\" "
                     "href=\"i1.xml\"/>\n";
        // The manifest is put first in the zip, ahead of the 294 item files.
        entries.prepend({QStringLiteral("imsmanifest.xml"), manifestIn(cp11, resources)});

        const ExchangeFile file = readQtiPackage(zipArchive(entries), packagePath);
        QStringList expected, skipped;
        for (int i = 1; i <= count; ++i)
            (i % 50 == 0 ? skipped : expected).append(QStringLiteral("Item %1").arg(i));
        // The names must follow the manifest exactly. The repeated resource for i1.xml must add
        // nothing.
        QCOMPARE(names(file), expected.join(u','));
        // No item before 50 is missing, so index 41 holds item 42.
        QCOMPARE(file.questions[41].text, QStringLiteral("Question 42"));
        QStringList skippedNames;
        for (const auto& s : file.skipped)
            skippedNames.append(s.where);
        QCOMPARE(skippedNames,
                 QStringList(
                     {QStringLiteral("quiz.zip: i50.xml"), QStringLiteral("quiz.zip: i100.xml"),
                      QStringLiteral("quiz.zip: i150.xml"), QStringLiteral("quiz.zip: i200.xml"),
                      QStringLiteral("quiz.zip: i250.xml"), QStringLiteral("quiz.zip: i300.xml")}));

        // Two broken items: the first in the manifest's order is the one named.
        for (auto& [name, bytes] : entries) {
            if (name == QLatin1String("i271.xml") || name == QLatin1String("i133.xml"))
                bytes.replace("</itemBody>", "</itemBod>");
        }
        try {
            readQtiPackage(zipArchive(entries), packagePath);
            QFAIL("a broken item was read");
        } catch (const SourceError& e) {
            // i133 comes before i271 in the manifest, so its error is the one reported, whichever
            // item's reading ends first.
            QVERIFY2(e.message().startsWith(QLatin1String("quiz.zip: i133.xml: line")),
                     qPrintable(e.message()));
        }
    }

    void matchesNamespacesNotPrefixes()
    {
        // The manifest under a prefix, its resources under an xml:base; a resource of another
        // namespace is not the manifest's.
        const QByteArray manifest =
            manifestIn(cp30,
                       "<resource identifier=\"a\" type=\"imsqti_item_xmlv3p0\" href=\"a.xml\"/>\n"
                       "<x:resource xmlns:x=\"urn:other\" identifier=\"b\" "
                       "type=\"imsqti_item_xmlv3p0\" href=\"b.xml\"/>\n",
                       "imscp")
                .replace("<imscp:resources>", "<imscp:resources xml:base=\"content/\">");
        const QByteArray package = zipArchive({{QStringLiteral("imsmanifest.xml"), manifest},
                                               {QStringLiteral("content/a.xml"), item30},
                                               {QStringLiteral("content/b.xml"), item22}});
        const ExchangeFile file = readQtiPackage(package, packagePath);
        QCOMPARE(names(file), QStringLiteral("Primes"));
        QVERIFY(file.skipped.isEmpty());
    }

    void readsItemsNamedOnlyByTheTest()
    {
        // The manifest lists the items only as files of the test; the test names them, from its
        // own folder. One of them is listed as an item too, and read once.
        const QByteArray manifest = manifestIn(
            cp30,
            "<resource identifier=\"T\" type=\"imsqti_test_xmlv3p0\" href=\"tests/t.xml\">"
            "<file href=\"tests/t.xml\"/><file href=\"items/a.xml\"/>"
            "<file href=\"items/b.xml\"/></resource>\n"
            "<resource identifier=\"b\" type=\"imsqti_item_xmlv3p0\" href=\"items/b.xml\"/>\n");
        const QByteArray test =
            "<qti-assessment-test xmlns=\"http://www.imsglobal.org/xsd/imsqtiasi_v3p0\" "
            "identifier=\"t\" title=\"T\"><qti-test-part identifier=\"p\" "
            "navigation-mode=\"linear\" "
            "submission-mode=\"individual\"><qti-assessment-section identifier=\"s\" title=\"S\" "
            "visible=\"true\"><qti-assessment-item-ref identifier=\"a\" href=\"../items/a.xml\"/>"
            "<qti-assessment-item-ref identifier=\"b\" href=\"../items/b.xml\"/>"
            "<qti-assessment-item-ref identifier=\"gone\" href=\"../items/gone.xml\"/>"
            "</qti-assessment-section></qti-test-part></qti-assessment-test>";
        const QByteArray package =
            zipArchive({{QStringLiteral("imsmanifest.xml"), manifest},
                        {QStringLiteral("tests/t.xml"), test},
                        {QStringLiteral("items/a.xml"), item30With("Q1", {})},
                        {QStringLiteral("items/b.xml"), item30}});
        const ExchangeFile file = readQtiPackage(package, packagePath);
        // b, listed as an item, comes first. a, found only through the test, follows it, and b is
        // not read a second time.
        QCOMPARE(names(file), QStringLiteral("Primes,Orkney Q1"));
        QCOMPARE(file.questions[1].where, QStringLiteral("quiz.zip: items/a.xml"));
        QCOMPARE(file.skipped.size(), 1);
        // The missing ref is named by its identifier in the test, and the reason gives the path it
        // resolved to.
        QCOMPARE(file.skipped[0].name, QStringLiteral("gone"));
        QVERIFY(file.skipped[0].reason.contains(QLatin1String("no file items/gone.xml")));
    }

    void readsManifestsWithoutItemTypes()
    {
        // No resource typed as an item and no test: the XML files that are items are read, the
        // others passed over; a broken one is listed, not fatal. QTI 1.2 is named as such.
        const QByteArray manifest =
            manifestIn(cp11, "<resource identifier=\"a\" type=\"webcontent\" href=\"a.xml\"/>\n"
                             "<resource identifier=\"n\" type=\"webcontent\" href=\"notes.xml\"/>\n"
                             "<resource identifier=\"c\" type=\"webcontent\" href=\"c.xml\"/>\n"
                             "<resource identifier=\"p\" type=\"webcontent\" href=\"p.png\"/>\n"
                             "<resource identifier=\"old\" type=\"imsqti_xmlv1p2\" "
                             "href=\"old/quiz.xml\"/>\n");
        const QByteArray package =
            zipArchive({{QStringLiteral("imsmanifest.xml"), manifest},
                        {QStringLiteral("a.xml"), item22},
                        {QStringLiteral("notes.xml"), "<div>Notes</div>"},
                        {QStringLiteral("c.xml"), QByteArray(item22).replace("</itemBody>", "")},
                        {QStringLiteral("p.png"), png}});
        const ExchangeFile file = readQtiPackage(package, packagePath);
        // notes.xml and p.png are passed over without a skip, because neither is an item.
        QCOMPARE(names(file), QStringLiteral("Photosynthesis"));
        // Skips follow the manifest: the broken c.xml first, then the QTI 1.2 resource. Unlike a
        // broken item under an item type, the broken c.xml does not throw.
        QCOMPARE(file.skipped.size(), 2);
        QCOMPARE(file.skipped[0].where, QStringLiteral("quiz.zip: c.xml"));
        QVERIFY2(file.skipped[0].reason.startsWith(QLatin1String("quiz.zip: c.xml: line ")),
                 qPrintable(file.skipped[0].reason));
        QCOMPARE(file.skipped[1].name, QStringLiteral("old"));
        QVERIFY2(file.skipped[1].reason.contains(QLatin1String("QTI 1.x")),
                 qPrintable(file.skipped[1].reason));
    }

    void readsSharedStimulusOnce()
    {
        // A stimulus of 40 MB (of markup that holds no text) named by ten items: inflated for
        // each of them, the package would give more than the program reads in all.
        const QByteArray stimulus =
            stimulus30("<p>Short passage.</p><!--" + QByteArray(40 << 20, 'x') + "-->");
        Entries entries;
        QByteArray resources;
        for (int i = 1; i <= 10; ++i) {
            const QString name = QStringLiteral("items/i%1.xml").arg(i);
            resources += "<resource identifier=\"i" + QByteArray::number(i) +
                         "\" type=\"imsqti_item_xmlv3p0\" href=\"" + name.toUtf8() + "\"/>\n";
            // Every item lives in items/ and refers to "../s.xml", which is the one entry s.xml at
            // the root.
            entries.append({name, item30With("Q" + QByteArray::number(i), "../s.xml")});
        }
        entries.prepend({QStringLiteral("imsmanifest.xml"), manifestIn(cp30, resources)});
        entries.append({QStringLiteral("s.xml"), stimulus});
        const ExchangeFile file = readQtiPackage(zipArchive(entries), packagePath);
        QCOMPARE(file.questions.size(), 10);
        for (const ExchangeQuestion& q : file.questions)
            QCOMPARE(q.exhibitText, QStringLiteral("Short passage."));
        QVERIFY2(file.notes.isEmpty(), qPrintable(file.notes.join(u'\n')));
    }

    void handlesHostilePackages_data()
    {
        // Each row expects one of three outcomes: a SourceError, exactly one skip, or exactly one
        // note with the question kept.
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<QString>("error");   // the start of the SourceError, empty for none
        QTest::addColumn<QString>("skipped"); // part of the one skip reason, empty for none
        QTest::addColumn<QString>("note");    // part of the one note, empty for none

        const QByteArray plain = item("<p>Q</p>" + choices(four));
        const auto withPicture = [](const QByteArray& src) {
            return item("<p>Q<img src=\"" + src + "\" alt=\"p\"/></p>" + choices(four));
        };
        const QByteArray manifestOne = manifest({QStringLiteral("q.xml")}).toUtf8();

        // An item path that leaves the package is skipped, even though the zip holds an entry
        // under that very name.
        QTest::newRow("item outside the package")
            << zipArchive({{QStringLiteral("imsmanifest.xml"),
                            manifest({QStringLiteral("../q.xml")}).toUtf8()},
                           {QStringLiteral("../q.xml"), plain}})
            << QString() << "outside the package" << QString();
        // A picture path outside the package gives a note and no exhibit, even though an entry of
        // that name is in the zip.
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
        // The item listed in the manifest is not in the zip. This is a skip, not an error.
        QTest::newRow("missing item")
            << zipArchive({{QStringLiteral("imsmanifest.xml"), manifestOne}}) << QString()
            << "no file q.xml" << QString();
        // One byte over Limits::pictureFileBytes is an error for the whole package, naming the
        // file, and not a note.
        QTest::newRow("oversized picture")
            << zipArchive(
                   {{QStringLiteral("imsmanifest.xml"), manifestOne},
                    {QStringLiteral("q.xml"), withPicture("big.png")},
                    {QStringLiteral("big.png"), QByteArray(Limits::pictureFileBytes + 1, '\0')}})
            << "quiz.zip: big.png: the file is larger than" << QString() << QString();
        // The item is typed as an item in the manifest, so its parse failure throws;
        // readsManifestsWithoutItemTypes shows the other case.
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
        // The first 100 bytes of a real zip give the same error as bytes that are not a zip at
        // all.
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
            // A row that expects an error but reads without one fails here with "no error".
            QVERIFY2(error.isEmpty(), "no error");
            QCOMPARE(file.skipped.size(), skipped.isEmpty() ? 0 : 1);
            if (!skipped.isEmpty())
                QVERIFY2(file.skipped[0].reason.contains(skipped),
                         qPrintable(file.skipped[0].reason));
            QCOMPARE(file.notes.size(), note.isEmpty() ? 0 : 1);
            // When a reference is refused, the question survives without any exhibit name or
            // bytes.
            if (!note.isEmpty()) {
                QVERIFY2(file.notes[0].contains(note), qPrintable(file.notes[0]));
                QCOMPARE(file.questions.size(), 1);
                QVERIFY(file.questions[0].exhibitData.isEmpty());
                QVERIFY(file.questions[0].exhibitName.isEmpty());
            }
        } catch (const SourceError& e) {
            // An exception passes only when the row expects one and the message starts with it.
            QVERIFY2(!error.isEmpty() && e.message().startsWith(error), qPrintable(e.message()));
        }
    }

    void exportsValidPackages()
    {
        // Both tools are needed: xmllint checks against the schemas, and python3 unpacks the zip
        // so the check does not rely on the code under test.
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
        // The zipfile module run with -e extracts out.zip into `unpacked`, and 0 means it read the
        // archive.
        QCOMPARE(run(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("zipfile"),
                                                 QStringLiteral("-e"), zip, unpacked}),
                 0);
        const QDir folder(unpacked);
        // QDir::Name sorts case-sensitively, so the upper-case names come before
        // "imsmanifest.xml".
        QCOMPARE(folder.entryList(QDir::Files, QDir::Name),
                 (QStringList{"ITEM3.xml", "Q12.xml", "Q13.xml", "imsmanifest.xml"}));
        // The space becomes an underscore, and the second exhibit with the same name gets "-2".
        // "-" sorts before ".", which puts diagram_1-2.png first.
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
        // Reading back the written zip must give no skips and no notes, and questions equal in
        // every compared field.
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
        // out.zip is a symbolic link to target.txt, which holds "keep".
        const QString link = dir.filePath(QStringLiteral("out.zip"));
        QVERIFY(QFile::link(target, link));
        // Writing through the link must throw. Afterwards the link is still a link and the target
        // still holds "keep".
        QVERIFY_THROWS_EXCEPTION(SourceError, writeQtiPackage(sampleQuestions(), link));
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), QByteArray("keep"));
    }
};

// Runs the suite with a QCoreApplication and no GUI. The .moc include is needed because a Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestQti)
#include "test_qti.moc"
