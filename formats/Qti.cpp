// IMS QTI 2.1 items and content packages. The reader turns each assessmentItem into a
// ParsedQuestion and lets addParsedQuestion decide whether the programs can show it; the writer
// produces items that validate against the QTI 2.1 schema and read back into the same questions.
// Packages are zips, read from memory only and through libzip, with every entry's size capped.
#include "formats/Qti.h"

#include "formats/HtmlText.h"
#include "formats/SourceError.h"
#include "store/Limits.h"
#include "store/SafeFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <zip.h>

namespace {

const QString qtiNamespace = QStringLiteral("http://www.imsglobal.org/xsd/imsqti_v2p1");
const QString cpNamespace = QStringLiteral("http://www.imsglobal.org/xsd/imscp_v1p1");
const QString itemResourceType = QStringLiteral("imsqti_item_xmlv2p1");
const QString manifestName = QStringLiteral("imsmanifest.xml");

/// The most entries a package may hold, and the most bytes its entries may hold together.
constexpr qint64 maxZipEntries = 100000;
constexpr qint64 maxZipTotalBytes = Limits::importFileBytes * 4;

// ---------------------------------------------------------------------------------------------
// Reading an item

struct Choice {
    QString identifier;
    QString html;
    bool picture = false;
};

struct Feedback {
    QString identifier;
    QString showHide;
    QString html;
    int choice = -1; ///< the choice it stands in, or -1
};

struct Response {
    QStringList correct;
    QHash<QString, double> mapping;
};

/// What an item holds, as read.
struct ParsedItem {
    ParsedQuestion question;
    QString exhibitSource; ///< the src of the exhibit picture as written, empty for none
};

class ItemReader {
public:
    ItemReader(const QByteArray& bytes, const QString& where) : m_xml(bytes), m_where(where) {}

    ParsedItem read()
    {
        for (;;) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement)
                break;
            if (token == QXmlStreamReader::Invalid || m_xml.atEnd())
                fail(m_xml.hasError() ? m_xml.errorString()
                                      : QStringLiteral("the file holds no XML element"));
        }
        if (m_xml.name() != QLatin1String("assessmentItem") || m_xml.namespaceUri() != qtiNamespace)
            fail(QStringLiteral("not a QTI 2.1 assessment item: the root element is <%1>%2")
                     .arg(m_xml.qualifiedName().toString(),
                          m_xml.namespaceUri().isEmpty()
                              ? QString()
                              : QStringLiteral(" of namespace %1")
                                    .arg(m_xml.namespaceUri().toString())));
        const QXmlStreamAttributes root = m_xml.attributes();
        const QString title = root.value(QLatin1String("title")).toString().trimmed();
        const QString identifier = root.value(QLatin1String("identifier")).toString().trimmed();

        while (nextChild()) {
            const QStringView name = m_xml.name();
            if (name == QLatin1String("responseDeclaration")) {
                readResponseDeclaration();
            } else if (name == QLatin1String("itemBody")) {
                readContent(&m_textHtml, -1);
            } else if (name == QLatin1String("modalFeedback")) {
                readFeedback(-1);
            } else {
                skip();
            }
        }
        while (!m_xml.atEnd()) {
            if (m_xml.readNext() == QXmlStreamReader::Invalid)
                fail(m_xml.errorString());
        }
        return build(title, identifier);
    }

private:
    [[noreturn]] void fail(const QString& what) const
    {
        throw SourceError(QStringLiteral("%1: line %2: %3")
                              .arg(m_where, QString::number(m_xml.lineNumber()), what));
    }

    [[noreturn]] void failInside() const
    {
        fail(m_xml.hasError() ? m_xml.errorString()
                              : QStringLiteral("the file ends inside an element"));
    }

    bool nextChild()
    {
        for (;;) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndElement:
                return false;
            case QXmlStreamReader::Invalid:
            case QXmlStreamReader::EndDocument:
                failInside();
            default:
                break;
            }
        }
    }

    void skip()
    {
        m_xml.skipCurrentElement();
        if (m_xml.hasError())
            fail(m_xml.errorString());
    }

    QString elementText()
    {
        const QString text =
            m_xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return text;
    }

    void readResponseDeclaration()
    {
        const QString identifier =
            m_xml.attributes().value(QLatin1String("identifier")).toString().trimmed();
        Response response;
        while (nextChild()) {
            if (m_xml.name() == QLatin1String("correctResponse")) {
                while (nextChild()) {
                    if (m_xml.name() == QLatin1String("value"))
                        response.correct.append(elementText());
                    else
                        skip();
                }
            } else if (m_xml.name() == QLatin1String("mapping")) {
                while (nextChild()) {
                    if (m_xml.name() == QLatin1String("mapEntry")) {
                        const QXmlStreamAttributes a = m_xml.attributes();
                        bool ok = false;
                        const double value =
                            a.value(QLatin1String("mappedValue")).toString().toDouble(&ok);
                        if (ok && std::isfinite(value))
                            response.mapping.insert(
                                a.value(QLatin1String("mapKey")).toString().trimmed(), value);
                    }
                    skip();
                }
            } else {
                skip();
            }
        }
        if (!m_responses.contains(identifier))
            m_responses.insert(identifier, response);
    }

    void append(QString* out, const QString& html)
    {
        // The question text is what comes before the interaction.
        if (out && !(out == &m_textHtml && m_interactionSeen))
            *out += html;
    }

    /// Reads the content of the current element up to its end as HTML into `out` (nowhere when
    /// null). `choice` is the index of the choice being read, or -1.
    void readContent(QString* out, int choice)
    {
        for (;;) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference:
                append(out, m_xml.text().toString().toHtmlEscaped());
                break;
            case QXmlStreamReader::StartElement:
                readElement(out, choice);
                break;
            case QXmlStreamReader::EndElement:
                return;
            case QXmlStreamReader::Invalid:
            case QXmlStreamReader::EndDocument:
                failInside();
            default:
                break;
            }
        }
    }

    void readElement(QString* out, int choice)
    {
        const QString name = m_xml.name().toString();
        if (name.endsWith(QLatin1String("Interaction"))) {
            m_interactions.append(name);
            if (m_interactions.size() == 1 && name == QLatin1String("choiceInteraction"))
                readChoiceInteraction();
            else
                skip();
            m_interactionSeen = true;
        } else if (name == QLatin1String("feedbackBlock") ||
                   name == QLatin1String("feedbackInline")) {
            readFeedback(choice);
        } else if (name == QLatin1String("img")) {
            const QXmlStreamAttributes a = m_xml.attributes();
            if (choice >= 0) {
                m_choices[choice].picture = true;
            } else if (!m_exhibitFound) {
                m_exhibitFound = true;
                m_exhibitSource = a.value(QLatin1String("src")).toString().trimmed();
                m_exhibitText = a.value(QLatin1String("alt")).toString();
            }
            readContent(nullptr, choice);
        } else if (name == QLatin1String("br")) {
            append(out, QStringLiteral("<br>"));
            readContent(nullptr, choice);
        } else {
            append(out, QLatin1Char('<') + name + QLatin1Char('>'));
            readContent(out, choice);
            append(out, QLatin1String("</") + name + QLatin1Char('>'));
        }
    }

    void readFeedback(int choice)
    {
        const QXmlStreamAttributes a = m_xml.attributes();
        Feedback feedback;
        feedback.identifier = a.value(QLatin1String("identifier")).toString().trimmed();
        feedback.showHide = a.value(QLatin1String("showHide")).toString().trimmed();
        feedback.choice = choice;
        readContent(&feedback.html, choice);
        m_feedback.append(feedback);
    }

    void readChoiceInteraction()
    {
        const QXmlStreamAttributes a = m_xml.attributes();
        m_responseIdentifier = a.value(QLatin1String("responseIdentifier")).toString().trimmed();
        if (a.hasAttribute(QLatin1String("maxChoices"))) {
            bool ok = false;
            const int maxChoices = a.value(QLatin1String("maxChoices")).toString().toInt(&ok);
            m_single = ok && maxChoices == 1;
        }
        while (nextChild()) {
            const QStringView name = m_xml.name();
            if (name == QLatin1String("prompt")) {
                readContent(&m_promptHtml, -1);
            } else if (name == QLatin1String("simpleChoice")) {
                Choice c;
                c.identifier =
                    m_xml.attributes().value(QLatin1String("identifier")).toString().trimmed();
                m_choices.append(c);
                const int index = int(m_choices.size() - 1);
                QString html;
                readContent(&html, index);
                m_choices[index].html = html;
            } else {
                readElement(nullptr, -1);
            }
        }
    }

    static QString plain(const QString& html) { return xmlSafe(htmlToText(html)).trimmed(); }

    ParsedItem build(const QString& title, const QString& identifier) const
    {
        ParsedItem item;
        ParsedQuestion& q = item.question;
        q.name = title;
        q.where = m_where;
        // Items written by this program, and by many others, are named Q and the question's ID.
        static const QRegularExpression numbered(QStringLiteral("^Q([0-9]+)$"));
        const QRegularExpressionMatch match = numbered.match(identifier);
        q.idText = match.hasMatch() ? match.captured(1) : identifier;
        if (m_interactions.isEmpty())
            q.kind.clear();
        else if (m_interactions.size() > 1)
            q.kind = QStringLiteral("composite");
        else if (m_interactions.first() == QLatin1String("choiceInteraction"))
            q.kind = QStringLiteral("multichoice");
        else
            q.kind = m_interactions.first();
        q.single = m_single;

        QStringList text;
        for (const QString& html : {m_textHtml, m_promptHtml}) {
            const QString part = plain(html);
            if (!part.isEmpty())
                text.append(part);
        }
        q.text = text.join(QStringLiteral("\n\n"));

        const Response response = m_responses.value(m_responseIdentifier);
        for (const Choice& c : m_choices) {
            ExchangeChoice choice;
            choice.text = plain(c.html);
            choice.picture = c.picture;
            if (!response.correct.isEmpty())
                choice.fraction = response.correct.contains(c.identifier) ? 1 : 0;
            else
                choice.fraction = std::clamp(response.mapping.value(c.identifier), -1.0, 1.0);
            q.choices.append(choice);
        }

        QStringList general;
        for (const Feedback& f : m_feedback) {
            const QString text = plain(f.html);
            if (text.isEmpty())
                continue;
            int target = f.choice;
            if (target < 0 && f.showHide != QLatin1String("hide")) {
                for (int i = 0; i < m_choices.size(); ++i) {
                    if (!f.identifier.isEmpty() && m_choices[i].identifier == f.identifier)
                        target = i;
                }
            }
            if (target >= 0) {
                QString& feedback = q.choices[target].feedback;
                feedback += (feedback.isEmpty() ? QString() : QStringLiteral("\n\n")) + text;
            } else {
                general.append(text);
            }
        }
        q.generalFeedback = general.join(QStringLiteral("\n\n"));

        if (m_exhibitFound) {
            q.exhibitName = xmlSafe(m_exhibitSource);
            q.exhibitText = xmlSafe(m_exhibitText);
            item.exhibitSource = m_exhibitSource;
        }
        return item;
    }

    QXmlStreamReader m_xml;
    QString m_where;
    QHash<QString, Response> m_responses;
    QString m_textHtml;
    QString m_promptHtml;
    QStringList m_interactions;
    bool m_interactionSeen = false;
    QString m_responseIdentifier;
    bool m_single = true; // maxChoices defaults to 1
    QVector<Choice> m_choices;
    QVector<Feedback> m_feedback;
    bool m_exhibitFound = false;
    QString m_exhibitSource;
    QString m_exhibitText;
};

// ---------------------------------------------------------------------------------------------
// Zip archives through libzip

struct ZipCloser {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

QString zipErrorText(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

/// A zip archive read from memory; nothing touches the disk.
class ZipReader {
public:
    ZipReader(const QByteArray& bytes, const QString& path) : m_bytes(bytes), m_path(path)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source =
            zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &error);
        if (!source) {
            const QString why = zipErrorText(&error);
            zip_error_fini(&error);
            throw SourceError(
                QStringLiteral("%1: cannot be read as a zip archive: %2").arg(m_path, why));
        }
        zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!zip) {
            zip_source_free(source);
            const QString why = zipErrorText(&error);
            zip_error_fini(&error);
            throw SourceError(QStringLiteral("%1: not a zip archive (a QTI content package): %2")
                                  .arg(m_path, why));
        }
        zip_error_fini(&error);
        m_zip.reset(zip);

        const zip_int64_t count = zip_get_num_entries(zip, 0);
        if (count > maxZipEntries)
            throw SourceError(
                QStringLiteral("%1: the package holds %2 files, more than the %3 "
                               "the program reads")
                    .arg(m_path, QString::number(count), QString::number(maxZipEntries)));
        qint64 total = 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t stat;
            zip_stat_init(&stat);
            if (zip_stat_index(zip, zip_uint64_t(i), 0, &stat) != 0 ||
                !(stat.valid & ZIP_STAT_SIZE))
                continue;
            total += qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(maxZipTotalBytes) + 1));
            if (total > maxZipTotalBytes)
                throw SourceError(QStringLiteral("%1: the files of the package hold more than "
                                                 "%2 together, more than the program reads")
                                      .arg(m_path, Limits::megabytes(maxZipTotalBytes)));
        }
    }

    enum class Status { Read, Missing };

    /// Reads the entry `name` of at most `maxBytes` into `bytes`. Throws SourceError for an
    /// entry that is larger or cannot be read.
    Status read(const QString& name, qint64 maxBytes, QByteArray& bytes) const
    {
        const zip_int64_t index = zip_name_locate(m_zip.get(), name.toUtf8().constData(), 0);
        if (index < 0)
            return Status::Missing;
        const auto tooLarge = [&] {
            return SourceError(QStringLiteral("%1: %2: the file is larger than %3, the most the "
                                              "program reads")
                                   .arg(m_path, name, Limits::megabytes(maxBytes)));
        };
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_zip.get(), zip_uint64_t(index), 0, &stat) == 0 &&
            (stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(maxBytes))
            throw tooLarge();
        std::unique_ptr<zip_file_t, ZipFileCloser> file(
            zip_fopen_index(m_zip.get(), zip_uint64_t(index), 0));
        if (!file)
            throw SourceError(
                QStringLiteral("%1: %2: cannot be read: %3")
                    .arg(m_path, name, QString::fromLocal8Bit(zip_strerror(m_zip.get()))));
        bytes.clear();
        // The size the archive states may be false: read no more than the limit allows.
        char buffer[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
            if (n < 0)
                throw SourceError(
                    QStringLiteral("%1: %2: cannot be read: %3")
                        .arg(m_path, name, QString::fromLocal8Bit(zip_file_strerror(file.get()))));
            if (n == 0)
                break;
            if (bytes.size() + n > maxBytes)
                throw tooLarge();
            bytes.append(buffer, qsizetype(n));
        }
        return Status::Read;
    }

private:
    QByteArray m_bytes; // the source reads from these bytes; they live as long as the archive
    QString m_path;
    std::unique_ptr<zip_t, ZipCloser> m_zip;
};

/// The path inside the package that `reference` (percent-encoded, relative to the folder of the
/// entry `base`) names, or an empty text when it names a web address, an absolute path or a
/// place outside the package.
QString packagePath(const QString& base, const QString& reference)
{
    QString decoded = QUrl::fromPercentEncoding(reference.toUtf8());
    if (decoded.isEmpty() || decoded.startsWith(QLatin1Char('/')) ||
        decoded.startsWith(QLatin1Char('\\')) || decoded.contains(QLatin1Char(':')))
        return {};
    const qsizetype slash = base.lastIndexOf(QLatin1Char('/'));
    const QString joined = slash < 0 ? decoded : base.left(slash + 1) + decoded;
    const QString clean = QDir::cleanPath(joined);
    if (clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")) ||
        clean.startsWith(QLatin1Char('/')) || clean == QLatin1String("."))
        return {};
    return clean;
}

/// The hrefs of the item resources of a manifest, in order, with their identifiers.
QVector<std::pair<QString, QString>> manifestItems(const QByteArray& bytes, const QString& where)
{
    QXmlStreamReader xml(bytes);
    QVector<std::pair<QString, QString>> items;
    bool rootSeen = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::Invalid)
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (!rootSeen) {
            rootSeen = true;
            if (xml.name() != QLatin1String("manifest"))
                throw SourceError(QStringLiteral("%1: line %2: not a content package manifest: "
                                                 "the root element is <%3>")
                                      .arg(where, QString::number(xml.lineNumber()),
                                           xml.qualifiedName().toString()));
        }
        if (xml.name() == QLatin1String("resource") &&
            xml.attributes().value(QLatin1String("type")).trimmed() == itemResourceType) {
            const QXmlStreamAttributes a = xml.attributes();
            items.append({a.value(QLatin1String("identifier")).toString().trimmed(),
                          a.value(QLatin1String("href")).toString().trimmed()});
        }
    }
    if (xml.hasError())
        throw SourceError(QStringLiteral("%1: line %2: %3")
                              .arg(where, QString::number(xml.lineNumber()), xml.errorString()));
    if (!rootSeen)
        throw SourceError(QStringLiteral("%1: the file holds no XML element").arg(where));
    return items;
}

// ---------------------------------------------------------------------------------------------
// Writing

/// Splits a text into the paragraphs written as <p> or <pre>: at every pair of line breaks
/// standing alone. Longer runs of line breaks stay inside a paragraph, as <br/>s.
QStringList paragraphs(const QString& text)
{
    QStringList parts;
    QString part;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (text[i] != u'\n') {
            part += text[i++];
            continue;
        }
        qsizetype run = 0;
        while (i + run < n && text[i + run] == u'\n')
            ++run;
        if (run == 2) {
            parts.append(part);
            part.clear();
        } else {
            part += QString(run, u'\n');
        }
        i += run;
    }
    parts.append(part);
    return parts;
}

/// Whether a paragraph holds white space that markup would collapse: a line starting or ending
/// with a space, a run of spaces, a tab or another space character.
bool needsPreformatting(const QString& paragraph)
{
    for (const QString& line : paragraph.split(u'\n')) {
        if (line.startsWith(u' ') || line.endsWith(u' ') || line.contains(QLatin1String("  ")))
            return true;
        for (const QChar c : line) {
            if (c.isSpace() && c != u' ')
                return true;
        }
    }
    return false;
}

/// Writes lines with <br/> between them.
void writeLines(QXmlStreamWriter& xml, const QString& text)
{
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            xml.writeEmptyElement(QStringLiteral("br"));
        if (!lines[i].isEmpty())
            xml.writeCharacters(lines[i]);
    }
}

/// Writes plain text as XHTML blocks that the reader turns back into the same text: a <p> per
/// paragraph, <br/> for a line break, <pre> for a paragraph whose spaces markup would collapse.
/// With `inlineWhenPlain`, a text of one plain paragraph is written without a block around it.
void writeText(QXmlStreamWriter& xml, const QString& plainText, bool inlineWhenPlain)
{
    const QString text = xmlSafe(plainText);
    const QStringList parts = paragraphs(text);
    if (inlineWhenPlain && parts.size() == 1 && !needsPreformatting(parts.first())) {
        writeLines(xml, parts.first());
        return;
    }
    for (const QString& part : parts) {
        if (part.isEmpty())
            continue;
        if (needsPreformatting(part)) {
            xml.writeStartElement(QStringLiteral("pre"));
            // A line break right after <pre> is not shown; one more keeps a leading break.
            xml.writeCharacters(part.startsWith(u'\n') ? u'\n' + part : part);
            xml.writeEndElement();
        } else {
            xml.writeStartElement(QStringLiteral("p"));
            writeLines(xml, part);
            xml.writeEndElement();
        }
    }
}

/// The last part of a picture's name, reduced to characters safe in a zip and in a URI.
QString pictureFileName(const QString& exhibitName)
{
    const qsizetype slash = std::max(exhibitName.lastIndexOf(QLatin1Char('/')),
                                     exhibitName.lastIndexOf(QLatin1Char('\\')));
    QString name = exhibitName.mid(slash + 1);
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        const bool safe = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                          (u >= '0' && u <= '9') || u == '.' || u == '_' || u == '-';
        if (!safe)
            c = u'_';
    }
    if (name.isEmpty() || name.startsWith(u'.'))
        name.prepend(QStringLiteral("exhibit"));
    return name;
}

QString itemTitle(const ExchangeQuestion& q, const QString& identifier)
{
    QString title = xmlSafe(q.name).simplified();
    if (title.isEmpty())
        title = xmlSafe(q.text).section(u'\n', 0, 0).simplified().left(80);
    return title.isEmpty() ? identifier : title;
}

/// One question as an assessmentItem; `picture` is the src of its exhibit, empty for none.
QByteArray writeItem(const ExchangeQuestion& q, const QString& identifier, const QString& picture)
{
    static const char* const letters[4] = {"A", "B", "C", "D"};
    const int count = std::clamp(q.choiceCount, 2, 4);
    const bool single = q.isSingle();

    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(qtiNamespace);
    xml.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"),
                       QStringLiteral("xsi"));
    xml.writeStartElement(qtiNamespace, QStringLiteral("assessmentItem"));
    xml.writeAttribute(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"),
                       QStringLiteral("schemaLocation"),
                       qtiNamespace + QStringLiteral(" http://www.imsglobal.org/xsd/qti/qtiv2p1/"
                                                     "imsqti_v2p1p2.xsd"));
    xml.writeAttribute(QStringLiteral("identifier"), identifier);
    xml.writeAttribute(QStringLiteral("title"), itemTitle(q, identifier));
    xml.writeAttribute(QStringLiteral("adaptive"), QStringLiteral("false"));
    xml.writeAttribute(QStringLiteral("timeDependent"), QStringLiteral("false"));

    xml.writeStartElement(QStringLiteral("responseDeclaration"));
    xml.writeAttribute(QStringLiteral("identifier"), QStringLiteral("RESPONSE"));
    xml.writeAttribute(QStringLiteral("cardinality"),
                       single ? QStringLiteral("single") : QStringLiteral("multiple"));
    xml.writeAttribute(QStringLiteral("baseType"), QStringLiteral("identifier"));
    if (std::any_of(q.correct, q.correct + count, [](bool c) { return c; })) {
        xml.writeStartElement(QStringLiteral("correctResponse"));
        for (int i = 0; i < count; ++i) {
            if (q.correct[i])
                xml.writeTextElement(QStringLiteral("value"), QLatin1String(letters[i]));
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("outcomeDeclaration"));
    xml.writeAttribute(QStringLiteral("identifier"), QStringLiteral("SCORE"));
    xml.writeAttribute(QStringLiteral("cardinality"), QStringLiteral("single"));
    xml.writeAttribute(QStringLiteral("baseType"), QStringLiteral("float"));
    xml.writeStartElement(QStringLiteral("defaultValue"));
    xml.writeTextElement(QStringLiteral("value"), QStringLiteral("0"));
    xml.writeEndElement();
    xml.writeEndElement();
    const QString explanation = xmlSafe(q.explanation).trimmed();
    if (!explanation.isEmpty()) {
        xml.writeStartElement(QStringLiteral("outcomeDeclaration"));
        xml.writeAttribute(QStringLiteral("identifier"), QStringLiteral("FEEDBACK"));
        xml.writeAttribute(QStringLiteral("cardinality"), QStringLiteral("single"));
        xml.writeAttribute(QStringLiteral("baseType"), QStringLiteral("identifier"));
        xml.writeEndElement();
    }

    xml.writeStartElement(QStringLiteral("itemBody"));
    writeText(xml, q.text, false);
    if (!picture.isEmpty()) {
        xml.writeStartElement(QStringLiteral("p"));
        xml.writeEmptyElement(QStringLiteral("img"));
        xml.writeAttribute(QStringLiteral("src"), picture);
        xml.writeAttribute(QStringLiteral("alt"), xmlSafe(q.exhibitText));
        xml.writeEndElement();
    }
    xml.writeStartElement(QStringLiteral("choiceInteraction"));
    xml.writeAttribute(QStringLiteral("responseIdentifier"), QStringLiteral("RESPONSE"));
    xml.writeAttribute(QStringLiteral("shuffle"), QStringLiteral("false"));
    xml.writeAttribute(QStringLiteral("maxChoices"),
                       single ? QStringLiteral("1") : QStringLiteral("0"));
    for (int i = 0; i < count; ++i) {
        xml.writeStartElement(QStringLiteral("simpleChoice"));
        xml.writeAttribute(QStringLiteral("identifier"), QLatin1String(letters[i]));
        writeText(xml, q.answers[i], true);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();

    xml.writeEmptyElement(QStringLiteral("responseProcessing"));
    xml.writeAttribute(
        QStringLiteral("template"),
        QStringLiteral("http://www.imsglobal.org/question/qti_v2p1/rptemplates/match_correct"));

    if (!explanation.isEmpty()) {
        // The response processing never sets FEEDBACK, so feedback hidden only when it names
        // EXPLANATION is shown after every attempt: the explanation of the answer.
        xml.writeStartElement(QStringLiteral("modalFeedback"));
        xml.writeAttribute(QStringLiteral("outcomeIdentifier"), QStringLiteral("FEEDBACK"));
        xml.writeAttribute(QStringLiteral("showHide"), QStringLiteral("hide"));
        xml.writeAttribute(QStringLiteral("identifier"), QStringLiteral("EXPLANATION"));
        writeText(xml, explanation, false);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

QString itemIdentifier(const ExchangeQuestion& q, int number)
{
    return q.id ? QStringLiteral("Q%1").arg(*q.id) : QStringLiteral("ITEM%1").arg(number);
}

} // namespace

ExchangeFile readQtiItem(const QByteArray& xml, const QString& path)
{
    ExchangeFile file;
    addParsedQuestion(file, ItemReader(xml, path).read().question);
    return file;
}

ExchangeFile readQtiPackage(const QByteArray& zipBytes, const QString& path)
{
    const ZipReader zip(zipBytes, path);
    QByteArray manifest;
    if (zip.read(manifestName, Limits::importFileBytes, manifest) == ZipReader::Status::Missing)
        throw SourceError(QStringLiteral("%1: the package has no %2; it is not a QTI content "
                                         "package")
                              .arg(path, manifestName));
    const auto items = manifestItems(manifest, path + QStringLiteral(": ") + manifestName);

    ExchangeFile file;
    for (const auto& [identifier, href] : items) {
        const QString where = path + QStringLiteral(": ") + href;
        const QString name = identifier.isEmpty() ? href : identifier;
        const QString entry = packagePath(QString(), href);
        if (entry.isEmpty()) {
            file.skipped.append(
                {name, where, QStringLiteral("the item's file lies outside the package")});
            continue;
        }
        QByteArray bytes;
        if (zip.read(entry, Limits::importFileBytes, bytes) == ZipReader::Status::Missing) {
            file.skipped.append(
                {name, where, QStringLiteral("the package has no file %1").arg(entry)});
            continue;
        }
        ParsedItem item = ItemReader(bytes, path + QStringLiteral(": ") + entry).read();
        item.question.where = where;
        QString pictureNote;
        const QString source = item.exhibitSource;
        const bool webAddress = source.startsWith(QLatin1String("http://")) ||
                                source.startsWith(QLatin1String("https://"));
        if (!source.isEmpty() && !webAddress) {
            const QString picture = packagePath(entry, source);
            QByteArray data;
            if (picture.isEmpty())
                pictureNote = QStringLiteral("lies outside the package");
            else if (zip.read(picture, Limits::pictureFileBytes, data) ==
                     ZipReader::Status::Missing)
                pictureNote = QStringLiteral("is not in the package");
            if (pictureNote.isEmpty() && data.isEmpty())
                pictureNote = QStringLiteral("is empty");
            if (pictureNote.isEmpty()) {
                item.question.exhibitData = data;
            } else {
                item.question.exhibitName.clear();
                item.question.exhibitText.clear();
            }
        }
        const qsizetype kept = file.questions.size();
        addParsedQuestion(file, item.question);
        if (!pictureNote.isEmpty() && file.questions.size() > kept)
            file.notes.append(QStringLiteral("%1: the picture \"%2\" %3; the question is kept "
                                             "without an exhibit")
                                  .arg(where, xmlSafe(source), pictureNote));
    }
    return file;
}

QByteArray writeQtiItem(const ExchangeQuestion& q)
{
    const QString picture = q.exhibitData.isEmpty()
                                ? QString()
                                : QStringLiteral("images/") + pictureFileName(q.exhibitName);
    return writeItem(q, itemIdentifier(q, 1), picture);
}

void writeQtiPackage(const QVector<ExchangeQuestion>& questions, const QString& path,
                     QStringList* notes)
{
    QVector<std::pair<QString, QByteArray>> entries;
    QHash<QString, QByteArray> pictures; // by the name in the package
    QSet<QString> identifiers;

    QByteArray manifest;
    QXmlStreamWriter xml(&manifest);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(cpNamespace);
    xml.writeStartElement(cpNamespace, QStringLiteral("manifest"));
    xml.writeAttribute(QStringLiteral("identifier"), QStringLiteral("MANIFEST"));
    xml.writeStartElement(QStringLiteral("metadata"));
    xml.writeTextElement(QStringLiteral("schema"), QStringLiteral("QTIv2.1 Package"));
    xml.writeTextElement(QStringLiteral("schemaversion"), QStringLiteral("1.0.0"));
    xml.writeEndElement();
    xml.writeEmptyElement(QStringLiteral("organizations"));
    xml.writeStartElement(QStringLiteral("resources"));
    int withCategory = 0;
    int number = 0;
    for (const ExchangeQuestion& q : questions) {
        ++number;
        if (!xmlSafe(q.category).trimmed().isEmpty())
            ++withCategory;
        QString identifier = itemIdentifier(q, number);
        for (int k = 2; identifiers.contains(identifier); ++k)
            identifier = itemIdentifier(q, number) + QStringLiteral("-%1").arg(k);
        identifiers.insert(identifier);

        QString picture;
        if (!q.exhibitData.isEmpty()) {
            const QString base = pictureFileName(q.exhibitName);
            const qsizetype dot = base.lastIndexOf(u'.');
            const QString stem = dot > 0 ? base.left(dot) : base;
            const QString extension = dot > 0 ? base.mid(dot) : QString();
            picture = QStringLiteral("images/") + base;
            for (int k = 2; pictures.contains(picture) && pictures.value(picture) != q.exhibitData;
                 ++k)
                picture = QStringLiteral("images/%1-%2%3").arg(stem).arg(k).arg(extension);
            if (!pictures.contains(picture)) {
                pictures.insert(picture, q.exhibitData);
                entries.append({picture, q.exhibitData});
            }
        }
        const QString itemFile = identifier + QStringLiteral(".xml");
        entries.append({itemFile, writeItem(q, identifier, picture)});

        xml.writeStartElement(QStringLiteral("resource"));
        xml.writeAttribute(QStringLiteral("identifier"), identifier);
        xml.writeAttribute(QStringLiteral("type"), itemResourceType);
        xml.writeAttribute(QStringLiteral("href"), itemFile);
        xml.writeEmptyElement(QStringLiteral("file"));
        xml.writeAttribute(QStringLiteral("href"), itemFile);
        if (!picture.isEmpty()) {
            xml.writeEmptyElement(QStringLiteral("file"));
            xml.writeAttribute(QStringLiteral("href"), picture);
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    entries.prepend({manifestName, manifest});

    if (withCategory > 0 && notes)
        notes->append(QStringLiteral("%1: the categories of %2 are left out; a QTI item has no "
                                     "place for them")
                          .arg(path, counted(withCategory, QStringLiteral("question"),
                                             QStringLiteral("questions"))));

    const QByteArray bytes = zipArchive(entries);
    const QFileInfo info(path);
    QString reason;
    if (!SafeFile::writeInFolder(info.absoluteDir(), info.fileName(), bytes, reason))
        throw SourceError(QStringLiteral("%1: cannot be written: %2").arg(path, reason));
}

bool looksLikeQtiItem(const QByteArray& head)
{
    // Through a device, so that only the file's beginning is read up to its root element,
    // however large the file.
    QBuffer device;
    device.setData(head);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&device);
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement)
            return xml.name() == QLatin1String("assessmentItem") &&
                   xml.namespaceUri() == qtiNamespace;
        if (token == QXmlStreamReader::Invalid)
            return false;
    }
    return false;
}

bool looksLikeZip(const QByteArray& head)
{
    return head.startsWith(QByteArrayLiteral("PK\x03\x04"));
}

QByteArray zipArchive(const QVector<std::pair<QString, QByteArray>>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    const auto fail = [&](const QString& why) {
        zip_error_fini(&error);
        return SourceError(QStringLiteral("the zip archive cannot be made: %1").arg(why));
    };
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target)
        throw fail(zipErrorText(&error));
    zip_t* zip = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!zip) {
        zip_source_free(target);
        throw fail(zipErrorText(&error));
    }
    // The archive is written into `target`, which outlives it.
    zip_source_keep(target);
    for (const auto& [name, bytes] : entries) {
        zip_source_t* source =
            zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (!source || zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            const QString why = QString::fromLocal8Bit(zip_strerror(zip));
            if (source)
                zip_source_free(source);
            zip_discard(zip);
            zip_source_free(target);
            throw fail(QStringLiteral("%1: %2").arg(name, why));
        }
    }
    if (zip_close(zip) != 0) {
        const QString why = QString::fromLocal8Bit(zip_strerror(zip));
        zip_discard(zip);
        zip_source_free(target);
        throw fail(why);
    }
    QByteArray out;
    if (zip_source_open(target) != 0) {
        zip_source_free(target);
        throw fail(QStringLiteral("the archive cannot be read back"));
    }
    char buffer[65536];
    zip_int64_t n = 0;
    while ((n = zip_source_read(target, buffer, sizeof buffer)) > 0)
        out.append(buffer, qsizetype(n));
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    if (n < 0)
        throw SourceError(QStringLiteral("the zip archive cannot be made: it cannot be read back"));
    return out;
}
