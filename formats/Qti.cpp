// IMS QTI items and content packages. The reader takes QTI 2.1, 2.2 and 3.0 (whose elements and
// attributes are the 2.x ones in kebab case, "qti-choice-interaction" for "choiceInteraction"),
// turns each assessment item into a ParsedQuestion and lets addParsedQuestion decide whether the
// programs can show it; the writer produces QTI 2.1 items that validate against its schema and
// read back into the same questions. Packages are zips, read from memory only and through
// libzip, with every entry's size capped and each entry inflated once.
#include "formats/Qti.h"

#include "formats/HtmlText.h"
#include "formats/SourceError.h"
#include "formats/Zip.h"
#include "store/Limits.h"
#include "store/SafeFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <optional>
#include <thread>
#include <vector>
#include <zip.h>

namespace {

/// QTI 2.1's namespace, which the writer uses; 2.2's and 3.0's are read as well.
const QString qtiNamespace = QStringLiteral("http://www.imsglobal.org/xsd/imsqti_v2p1");
const QString qti22Namespace = QStringLiteral("http://www.imsglobal.org/xsd/imsqti_v2p2");
const QString qti30Namespace = QStringLiteral("http://www.imsglobal.org/xsd/imsqtiasi_v3p0");
const QString xincludeNamespace = QStringLiteral("http://www.w3.org/2001/XInclude");
const QString cpNamespace = QStringLiteral("http://www.imsglobal.org/xsd/imscp_v1p1");
const QString itemResourceType = QStringLiteral("imsqti_item_xmlv2p1");
const QString manifestName = QStringLiteral("imsmanifest.xml");

/// How deep the elements of an item may nest; real items stay within a few dozen.
constexpr int maxDepth = 1000;

/// The most characters of shared texts joined for the items of one package (an item that shows a
/// single shared text keeps it as read, once for all the items that name it): a reading test of
/// thousands of items with two passages each stays far below it.
constexpr qint64 maxJoinedCharacters = 16 << 20;

// ---------------------------------------------------------------------------------------------
// Which QTI document a root element makes

enum class QtiDocument { Other, Item, Stimulus };

struct QtiRoot {
    QtiDocument document = QtiDocument::Other;
    bool kebab = false; ///< QTI 3.0: elements "qti-...", attributes in kebab case
};

QtiRoot qtiRoot(QStringView name, QStringView namespaceUri)
{
    if (namespaceUri == qtiNamespace || namespaceUri == qti22Namespace) {
        if (name == QLatin1String("assessmentItem"))
            return {QtiDocument::Item, false};
        if (name == QLatin1String("assessmentStimulus"))
            return {QtiDocument::Stimulus, false};
    } else if (namespaceUri == qti30Namespace) {
        if (name == QLatin1String("qti-assessment-item"))
            return {QtiDocument::Item, true};
        if (name == QLatin1String("qti-assessment-stimulus"))
            return {QtiDocument::Stimulus, true};
    }
    return {};
}

/// The QTI 2.x name of a QTI 3.0 element name without its "qti-": "choice-interaction" gives
/// "choiceInteraction".
QString camelName(QStringView kebab)
{
    QString name;
    name.reserve(kebab.size());
    bool upper = false;
    for (const QChar c : kebab) {
        if (c == u'-') {
            upper = true;
        } else {
            name += upper ? c.toUpper() : c;
            upper = false;
        }
    }
    return name;
}

/// The QTI 3.0 name of a QTI 2.x attribute: "maxChoices" gives "max-choices".
QString kebabName(QLatin1StringView camel)
{
    QString name;
    name.reserve(camel.size() + 4);
    for (const char c : camel) {
        if (c >= 'A' && c <= 'Z') {
            name += u'-';
            name += QLatin1Char(char(c - 'A' + 'a'));
        } else {
            name += QLatin1Char(c);
        }
    }
    return name;
}

/// The local name of the current element as QTI 2.x spells it, whatever the version.
QString elementName(const QXmlStreamReader& xml, bool kebab)
{
    const QStringView name = xml.name();
    if (kebab && name.startsWith(QLatin1String("qti-")) && xml.namespaceUri() == qti30Namespace)
        return camelName(name.mid(4));
    return name.toString();
}

/// The trimmed value of the attribute QTI 2.x calls `camel`, or of its QTI 3.0 spelling.
QString attribute(const QXmlStreamAttributes& a, QLatin1StringView camel, bool kebab)
{
    if (kebab) {
        const QString name = kebabName(camel);
        if (a.hasAttribute(name))
            return a.value(name).toString().trimmed();
    }
    return a.value(camel).toString().trimmed();
}

/// The plain text of an HTML document (a passage a package holds): what its body shows.
QString htmlDocumentText(const QString& html)
{
    QStringView body(html);
    const qsizetype start = html.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    if (start >= 0) {
        const qsizetype open = html.indexOf(u'>', start);
        const qsizetype end =
            open < 0 ? -1 : html.indexOf(QLatin1String("</body"), open, Qt::CaseInsensitive);
        body = open < 0 ? QStringView()
                        : QStringView(html).mid(open + 1, end < 0 ? -1 : end - open - 1);
    } else {
        const qsizetype headEnd = html.indexOf(QLatin1String("</head>"), 0, Qt::CaseInsensitive);
        if (headEnd >= 0)
            body = body.mid(headEnd + 7);
        else if (body.trimmed().startsWith(QLatin1String("<?"))) {
            const qsizetype declarationEnd = html.indexOf(QLatin1String("?>"));
            body = declarationEnd < 0 ? QStringView() : body.mid(declarationEnd + 2);
        }
    }
    return xmlSafe(htmlToText(body.toString())).trimmed();
}

/// The text of an XML document a package holds as shared text: the body of a QTI stimulus
/// (2.2 or 3.0), or everything in any other root element (an XHTML fragment, a passage of the
/// platform's own making). Empty with `error` set for a file that is not well-formed XML.
QString xmlDocumentText(const QByteArray& bytes, QString* error)
{
    QXmlStreamReader xml(bytes);
    QString html;
    int depth = 0;       // below the element whose content is taken; 0 before it
    bool inside = false; // within that element
    bool stimulus = false;
    bool rootSeen = false;
    bool kebab = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (!rootSeen) {
                rootSeen = true;
                const QtiRoot root = qtiRoot(xml.name(), xml.namespaceUri());
                stimulus = root.document == QtiDocument::Stimulus;
                kebab = root.kebab;
                inside = !stimulus;
                continue;
            }
            const QString name = elementName(xml, kebab);
            if (!inside) {
                if (depth == 0 && name == QLatin1String("stimulusBody"))
                    inside = true;
                else
                    xml.skipCurrentElement();
                continue;
            }
            if (name == QLatin1String("catalogInfo") || name == QLatin1String("stylesheet") ||
                name == QLatin1String("apipAccessibility") || name == QLatin1String("head") ||
                name == QLatin1String("script") || name == QLatin1String("style")) {
                xml.skipCurrentElement();
                continue;
            }
            ++depth;
            html += QLatin1Char('<') + name + QLatin1Char('>');
        } else if (token == QXmlStreamReader::EndElement) {
            if (!inside)
                continue;
            if (depth == 0) {
                inside = false; // the end of the body (or of the root)
                continue;
            }
            --depth;
            html += QLatin1String("</") + xml.name().toString() + QLatin1Char('>');
        } else if (inside && (token == QXmlStreamReader::Characters ||
                              token == QXmlStreamReader::EntityReference)) {
            html += escapeHtml(xml.text());
        }
    }
    if (xml.hasError()) {
        *error =
            QStringLiteral("line %1: %2").arg(QString::number(xml.lineNumber()), xml.errorString());
        return {};
    }
    if (!rootSeen) {
        *error = QStringLiteral("it holds no XML element");
        return {};
    }
    return xmlSafe(htmlToText(html)).trimmed();
}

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

/// A text the item shows beside its question, shared by several items as a rule: a passage, a
/// stimulus, a candidate's rubric.
struct SharedText {
    enum class Kind { Inline, Xml, Html, Plain };
    Kind kind = Kind::Inline;
    QString reference; ///< the href or data of a file, as written; empty for an inline text
    QString text;      ///< an inline text, plain
};

/// What an item holds, as read.
struct ParsedItem {
    ParsedQuestion question;
    QString exhibitSource;      ///< the src of the exhibit picture as written, empty for none
    QVector<SharedText> shared; ///< in the order of the item
    QString leftOut;            ///< why the item cannot be taken at all, empty when it may be
};

class ItemReader {
public:
    ItemReader(const QByteArray& bytes, const QString& where) : m_xml(bytes), m_where(where) {}

    /// Reads the item. Throws SourceError for a file that is not well-formed XML or not an
    /// assessment item.
    ParsedItem read()
    {
        QString root;
        std::optional<ParsedItem> item = readIfItem(&root);
        if (!item)
            fail(root);
        return *item;
    }

    /// Reads the item; nothing, with `notItem` saying what the root element is, when the file is
    /// another XML document. Throws SourceError for a file that is not well-formed XML.
    std::optional<ParsedItem> readIfItem(QString* notItem)
    {
        for (;;) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement)
                break;
            if (token == QXmlStreamReader::Invalid || m_xml.atEnd())
                fail(m_xml.hasError() ? m_xml.errorString()
                                      : QStringLiteral("the file holds no XML element"));
        }
        const QtiRoot kind = qtiRoot(m_xml.name(), m_xml.namespaceUri());
        if (kind.document != QtiDocument::Item) {
            *notItem = QStringLiteral("not a QTI assessment item (2.1, 2.2 or 3.0): the root "
                                      "element is <%1>%2")
                           .arg(m_xml.qualifiedName().toString(),
                                m_xml.namespaceUri().isEmpty()
                                    ? QString()
                                    : QStringLiteral(" of namespace %1")
                                          .arg(m_xml.namespaceUri().toString()));
            return std::nullopt;
        }
        m_kebab = kind.kebab;
        const QXmlStreamAttributes root = m_xml.attributes();
        const QString title = root.value(QLatin1String("title")).toString().trimmed();
        const QString identifier = root.value(QLatin1String("identifier")).toString().trimmed();

        while (nextChild()) {
            const QString name = elementName(m_xml, m_kebab);
            if (name == QLatin1String("responseDeclaration")) {
                readResponseDeclaration();
            } else if (name == QLatin1String("itemBody")) {
                readContent(&m_textHtml, -1);
            } else if (name == QLatin1String("modalFeedback")) {
                readFeedback(-1);
            } else if (name == QLatin1String("outcomeDeclaration")) {
                m_outcomes.insert(attr(QLatin1String("identifier")));
                skip();
            } else if (name == QLatin1String("templateDeclaration") ||
                       name == QLatin1String("templateProcessing")) {
                m_template = true;
                skip();
            } else if (name == QLatin1String("assessmentStimulusRef")) {
                const QString href = m_xml.attributes().value(QLatin1String("href")).toString();
                m_shared.append({SharedText::Kind::Xml, href.trimmed(), QString()});
                skip();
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

    QString attr(QLatin1StringView camel) const
    {
        return attribute(m_xml.attributes(), camel, m_kebab);
    }

    void readResponseDeclaration()
    {
        const QString identifier = attr(QLatin1String("identifier"));
        Response response;
        while (nextChild()) {
            const QString name = elementName(m_xml, m_kebab);
            if (name == QLatin1String("correctResponse")) {
                while (nextChild()) {
                    if (elementName(m_xml, m_kebab) == QLatin1String("value"))
                        response.correct.append(elementText());
                    else
                        skip();
                }
            } else if (name == QLatin1String("mapping")) {
                while (nextChild()) {
                    if (elementName(m_xml, m_kebab) == QLatin1String("mapEntry")) {
                        bool ok = false;
                        const double value = attr(QLatin1String("mappedValue")).toDouble(&ok);
                        if (ok && std::isfinite(value))
                            response.mapping.insert(attr(QLatin1String("mapKey")), value);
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
        if (++m_depth > maxDepth)
            fail(QStringLiteral("the elements nest more than %1 deep").arg(maxDepth));
        for (;;) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference:
                append(out, escapeHtml(m_xml.text()));
                break;
            case QXmlStreamReader::StartElement:
                readElement(out, choice);
                break;
            case QXmlStreamReader::EndElement:
                --m_depth;
                return;
            case QXmlStreamReader::Invalid:
            case QXmlStreamReader::EndDocument:
                failInside();
            default:
                break;
            }
        }
    }

    /// Takes a picture (an <img>, or an <object> showing one) at the current element: a choice
    /// that shows it is a picture; outside the choices the first one is the exhibit.
    void readPicture(const QString& source, int choice, bool altFromContent)
    {
        if (choice >= 0) {
            m_choices[choice].picture = true;
        } else if (!m_exhibitFound) {
            m_exhibitFound = true;
            m_exhibitSource = source;
            if (altFromContent) {
                QString content;
                readContent(&content, choice);
                m_exhibitText = plain(content);
                return;
            }
            m_exhibitText = m_xml.attributes().value(QLatin1String("alt")).toString();
        }
        readContent(nullptr, choice);
    }

    /// An <object>: a picture, a passage from a file of the package, or else its fallback
    /// content as part of the text.
    bool readObject(int choice)
    {
        const QXmlStreamAttributes a = m_xml.attributes();
        const QString data = a.value(QLatin1String("data")).toString().trimmed();
        const QString type = a.value(QLatin1String("type")).toString().trimmed().toLower();
        QString extension = QUrl(data).path().section(u'.', -1).toLower();
        if (!QUrl(data).path().contains(u'.'))
            extension.clear();
        static const QStringList pictures = {QStringLiteral("png"),  QStringLiteral("jpg"),
                                             QStringLiteral("jpeg"), QStringLiteral("gif"),
                                             QStringLiteral("bmp"),  QStringLiteral("svg"),
                                             QStringLiteral("webp")};
        const auto is = [&](std::initializer_list<const char*> types,
                            std::initializer_list<const char*> extensions) {
            for (const char* t : types) {
                if (type == QLatin1String(t))
                    return true;
            }
            if (!type.isEmpty())
                return false;
            for (const char* e : extensions) {
                if (extension == QLatin1String(e))
                    return true;
            }
            return false;
        };
        if (data.isEmpty())
            return false;
        if (type.startsWith(QLatin1String("image/")) ||
            (type.isEmpty() && pictures.contains(extension))) {
            readPicture(data, choice, true);
            return true;
        }
        if (choice >= 0)
            return false;
        SharedText::Kind kind;
        if (is({"text/html", "application/xhtml+xml"}, {"html", "htm", "xhtml"}))
            kind = SharedText::Kind::Html;
        else if (is({"text/plain"}, {"txt"}))
            kind = SharedText::Kind::Plain;
        else if (is({"application/xml", "text/xml"}, {"xml"}))
            kind = SharedText::Kind::Xml;
        else
            return false;
        m_shared.append({kind, data, QString()});
        skip();
        return true;
    }

    void readElement(QString* out, int choice)
    {
        const QString name = elementName(m_xml, m_kebab);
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
            readPicture(m_xml.attributes().value(QLatin1String("src")).toString().trimmed(), choice,
                        false);
        } else if (name == QLatin1String("object") && readObject(choice)) {
            // read as a picture or a passage
        } else if (name == QLatin1String("include") && m_xml.namespaceUri() == xincludeNamespace) {
            const QXmlStreamAttributes a = m_xml.attributes();
            if (choice < 0) {
                const bool text =
                    a.value(QLatin1String("parse")).trimmed() == QLatin1String("text");
                m_shared.append({text ? SharedText::Kind::Plain : SharedText::Kind::Xml,
                                 a.value(QLatin1String("href")).toString().trimmed(), QString()});
            }
            skip();
        } else if (name == QLatin1String("rubricBlock")) {
            // Shown to candidates when its view names them; other views are for scorers,
            // proctors, authors or tutors.
            const QStringList views = attr(QLatin1String("view")).split(u' ', Qt::SkipEmptyParts);
            if (views.isEmpty() || views.contains(QLatin1String("candidate"))) {
                QString html;
                readContent(&html, choice);
                const QString text = plain(html);
                if (!text.isEmpty())
                    m_shared.append({SharedText::Kind::Inline, QString(), text});
            } else {
                skip();
            }
        } else if (name == QLatin1String("printedVariable") ||
                   name == QLatin1String("templateBlock") ||
                   name == QLatin1String("templateInline")) {
            // A printed outcome (the score in feedback) is not a value drawn for the item.
            if (name != QLatin1String("printedVariable") ||
                !m_outcomes.contains(attr(QLatin1String("identifier"))))
                m_template = true;
            skip();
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
        Feedback feedback;
        feedback.identifier = attr(QLatin1String("identifier"));
        feedback.showHide = attr(QLatin1String("showHide"));
        feedback.choice = choice;
        readContent(&feedback.html, choice);
        m_feedback.append(feedback);
    }

    void readChoiceInteraction()
    {
        m_responseIdentifier = attr(QLatin1String("responseIdentifier"));
        const QXmlStreamAttributes a = m_xml.attributes();
        if (a.hasAttribute(QLatin1String("maxChoices")) ||
            (m_kebab && a.hasAttribute(QLatin1String("max-choices")))) {
            bool ok = false;
            const int count = attr(QLatin1String("maxChoices")).toInt(&ok);
            m_single = ok && count == 1;
        }
        while (nextChild()) {
            const QString name = elementName(m_xml, m_kebab);
            if (name == QLatin1String("prompt")) {
                readContent(&m_promptHtml, -1);
            } else if (name == QLatin1String("simpleChoice")) {
                Choice c;
                c.identifier = attr(QLatin1String("identifier"));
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
        const QStringView digits = QStringView(identifier).mid(1);
        const bool numbered = identifier.startsWith(u'Q') && !digits.isEmpty() &&
                              std::all_of(digits.begin(), digits.end(),
                                          [](QChar c) { return c >= u'0' && c <= u'9'; });
        q.idText = numbered ? digits.toString() : identifier;
        if (m_interactions.isEmpty())
            q.kind.clear();
        else if (m_interactions.size() > 1)
            q.kind = QStringLiteral("composite");
        else if (m_interactions.first() == QLatin1String("choiceInteraction"))
            q.kind = QStringLiteral("multichoice");
        else
            q.kind = m_interactions.first();
        q.single = m_single;
        if (m_template)
            item.leftOut = QStringLiteral("its values are drawn when it is shown (template "
                                          "variables), so its text and key are not fixed");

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
        item.shared = m_shared;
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
    bool m_kebab = false;     // QTI 3.0 names
    bool m_template = false;  // template variables seen
    QSet<QString> m_outcomes; // the outcome variables declared
    QVector<SharedText> m_shared;
    int m_depth = 0;
};

// ---------------------------------------------------------------------------------------------
// Packages: paths and manifests (the archive itself is read by ZipReader)

QString zipErrorText(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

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

/// An item a manifest names.
struct ManifestItem {
    QString identifier;
    QString href; ///< as written, with the xml:base around it
    QString base; ///< the entry `href` is relative to: empty for the manifest, else a test
    /// Reached only as a dependency of a test, or found in a manifest that types no item, under
    /// a type that is not an item's: taken when its file turns out to be an item.
    bool guessed = false;
    /// Why the resource is left out without being read (a QTI version the program does not
    /// read); empty for an item to read.
    QString leftOut;
};

/// Whether a resource type is that of an item, of any QTI version (an APIP item too).
bool isItemType(QStringView type)
{
    return type.startsWith(QLatin1String("imsqti_item_xml"), Qt::CaseInsensitive) ||
           type.startsWith(QLatin1String("imsqti_apipitem_xml"), Qt::CaseInsensitive);
}

bool isTestType(QStringView type)
{
    return type.startsWith(QLatin1String("imsqti_test_xml"), Qt::CaseInsensitive) ||
           type.startsWith(QLatin1String("imsqti_apiptest_xml"), Qt::CaseInsensitive);
}

/// `href` read against an xml:base: a relative reference is joined to the base, an empty one is
/// the base.
QString withBase(const QString& base, const QString& href)
{
    if (href.isEmpty())
        return base;
    if (base.isEmpty() || href.startsWith(u'/') || href.contains(u':'))
        return href;
    return base.endsWith(u'/') ? base + href : base + u'/' + href;
}

/// The items a manifest names, in its order, each once: the resources of an item's type, and
/// those a test depends on that may be items (an XML file of no other QTI type). Elements are
/// matched by the manifest's namespace and their local names, whatever their prefix.
/// What a manifest names: its items, and its tests, whose files name items too.
struct Manifest {
    QVector<ManifestItem> items;
    QStringList tests; ///< the hrefs of the tests, with the xml:base around them
};

Manifest readManifest(const QByteArray& bytes, const QString& where)
{
    struct Resource {
        QString identifier;
        QString type;
        QString href;
        QStringList dependencies;
    };
    QXmlStreamReader xml(bytes);
    QVector<Resource> resources;
    QString manifestNamespace;
    QString manifestBase;
    QString resourcesBase;
    bool rootSeen = false;
    int inResource = 0; // the depth inside the current <resource>, 0 outside
    QString resourceBase;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::Invalid)
            break;
        if (token == QXmlStreamReader::EndElement) {
            if (inResource > 0)
                --inResource;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const QString base = a.value(QLatin1String("xml:base")).toString().trimmed();
        if (!rootSeen) {
            rootSeen = true;
            if (xml.name() != QLatin1String("manifest"))
                throw SourceError(QStringLiteral("%1: line %2: not a content package manifest: "
                                                 "the root element is <%3>")
                                      .arg(where, QString::number(xml.lineNumber()),
                                           xml.qualifiedName().toString()));
            manifestNamespace = xml.namespaceUri().toString();
            manifestBase = base;
            continue;
        }
        if (inResource > 0)
            ++inResource;
        if (xml.namespaceUri() != manifestNamespace)
            continue;
        const QStringView name = xml.name();
        if (name == QLatin1String("resources")) {
            resourcesBase = withBase(manifestBase, base);
        } else if (name == QLatin1String("resource") && inResource == 0) {
            inResource = 1;
            resourceBase = withBase(resourcesBase, base);
            resources.append({a.value(QLatin1String("identifier")).toString().trimmed(),
                              a.value(QLatin1String("type")).toString().trimmed(),
                              a.value(QLatin1String("href")).toString().trimmed(),
                              {}});
            if (!resources.last().href.isEmpty())
                resources.last().href = withBase(resourceBase, resources.last().href);
        } else if (inResource == 2 && name == QLatin1String("file") &&
                   resources.last().href.isEmpty()) {
            // A resource without an href starts with its first file.
            resources.last().href = withBase(withBase(resourceBase, base),
                                             a.value(QLatin1String("href")).toString().trimmed());
        } else if (inResource == 2 && name == QLatin1String("dependency")) {
            resources.last().dependencies.append(
                a.value(QLatin1String("identifierref")).toString().trimmed());
        }
    }
    if (xml.hasError())
        throw SourceError(QStringLiteral("%1: line %2: %3")
                              .arg(where, QString::number(xml.lineNumber()), xml.errorString()));
    if (!rootSeen)
        throw SourceError(QStringLiteral("%1: the file holds no XML element").arg(where));

    QHash<QString, qsizetype> byIdentifier;
    for (qsizetype i = 0; i < resources.size(); ++i) {
        if (!resources[i].identifier.isEmpty() && !byIdentifier.contains(resources[i].identifier))
            byIdentifier.insert(resources[i].identifier, i);
    }
    // Sections, stimuli and other QTI documents are not items; nor is a picture.
    const auto mayBeItem = [](const Resource& r) {
        return !r.type.startsWith(QLatin1String("imsqti_"), Qt::CaseInsensitive) &&
               r.href.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive);
    };
    enum class Take { No, Item, Guessed, OldVersion };
    QVector<Take> take(resources.size(), Take::No);
    bool typed = false;
    for (qsizetype i = 0; i < resources.size(); ++i) {
        const QString& type = resources[i].type;
        if (isItemType(type)) {
            take[i] = Take::Item;
            typed = true;
        } else if (type.startsWith(QLatin1String("imsqti_xmlv1"), Qt::CaseInsensitive)) {
            take[i] = Take::OldVersion;
        }
    }
    for (const Resource& test : resources) {
        if (!isTestType(test.type))
            continue;
        for (const QString& dependency : test.dependencies) {
            const qsizetype i = byIdentifier.value(dependency, -1);
            if (i >= 0 && take[i] == Take::No && mayBeItem(resources[i])) {
                take[i] = Take::Guessed;
                typed = true;
            }
        }
    }
    // A manifest that types no item at all: its XML files may be items nonetheless.
    for (qsizetype i = 0; !typed && i < resources.size(); ++i) {
        if (take[i] == Take::No && mayBeItem(resources[i]))
            take[i] = Take::Guessed;
    }
    Manifest manifest;
    for (const Resource& r : resources) {
        if (isTestType(r.type) && !r.href.isEmpty())
            manifest.tests.append(r.href);
    }
    QVector<ManifestItem>& items = manifest.items;
    for (qsizetype i = 0; i < resources.size(); ++i) {
        if (take[i] == Take::No)
            continue;
        items.append({resources[i].identifier, resources[i].href, QString(),
                      take[i] == Take::Guessed,
                      take[i] == Take::OldVersion
                          ? QStringLiteral("a QTI 1.x assessment (%1), which the program does "
                                           "not read; it reads QTI 2.1, 2.2 and 3.0 items")
                                .arg(resources[i].type)
                          : QString()});
    }
    return manifest;
}

/// The items the test at `entry` refers to (assessmentItemRef, qti-assessment-item-ref), in its
/// order; nothing, with a note in `notes`, when it cannot be read.
QVector<ManifestItem> testItems(const ZipReader& zip, const QString& entry, const QString& path,
                                QStringList& notes)
{
    QByteArray bytes;
    const QString where = path + QStringLiteral(": ") + entry;
    try {
        if (zip.read(entry, Limits::importFileBytes, bytes) == ZipReader::Status::Missing)
            return {};
    } catch (const SourceError& e) {
        notes.append(QStringLiteral("%1: the test cannot be read (%2); the items only it names "
                                    "are not read")
                         .arg(where, e.message()));
        return {};
    }
    QVector<ManifestItem> items;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        const QStringView namespaceUri = xml.namespaceUri();
        const bool itemRef =
            namespaceUri == qti30Namespace
                ? name == QLatin1String("qti-assessment-item-ref")
                : (namespaceUri == qtiNamespace || namespaceUri == qti22Namespace) &&
                      name == QLatin1String("assessmentItemRef");
        if (!itemRef)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const QString href = a.value(QLatin1String("href")).toString().trimmed();
        if (!href.isEmpty())
            items.append({a.value(QLatin1String("identifier")).toString().trimmed(), href, entry,
                          false, QString()});
    }
    if (xml.hasError())
        notes.append(QStringLiteral("%1: line %2: the test is not well-formed XML (%3); the items "
                                    "only it names after that line are not read")
                         .arg(where, QString::number(xml.lineNumber()), xml.errorString()));
    return items;
}

/// Whether a reference names a web address, which is never fetched.
bool isWebAddress(const QString& reference)
{
    return reference.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           reference.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
           reference.startsWith(QLatin1String("//"));
}

/// What a file of the package gave: its bytes or text, or why it gave none.
struct PackageFile {
    QByteArray bytes;
    QString text;
    QString problem; ///< "is not in the package", ...; empty when it was read
};

/// The files of a package that items share (pictures, passages), each inflated once however
/// many items name it.
class SharedFiles {
public:
    explicit SharedFiles(const ZipReader& zip) : m_zip(zip) {}

    /// The picture `source` names from the item `entry`. Throws SourceError for a picture larger
    /// than the program reads.
    PackageFile picture(const QString& entry, const QString& source)
    {
        const QString name = packagePath(entry, source);
        if (name.isEmpty())
            return {{}, {}, QStringLiteral("lies outside the package")};
        if (const auto found = m_pictures.constFind(name); found != m_pictures.cend())
            return *found;
        PackageFile file;
        if (m_zip.read(name, Limits::pictureFileBytes, file.bytes) == ZipReader::Status::Missing)
            file.problem = QStringLiteral("is not in the package");
        else if (file.bytes.isEmpty())
            file.problem = QStringLiteral("is empty");
        m_pictures.insert(name, file);
        return file;
    }

    /// The text of the shared file `reference` names from the item `entry`, read as `kind`.
    PackageFile text(const QString& entry, const QString& reference, SharedText::Kind kind)
    {
        if (isWebAddress(reference))
            return {{}, {}, QStringLiteral("is a web address; nothing is downloaded")};
        const QString name = packagePath(entry, reference);
        if (name.isEmpty())
            return {{}, {}, QStringLiteral("lies outside the package")};
        const PackageFile file = textAt(name, kind);
        // Some packages name shared files from the package's root rather than the item's folder.
        const QString fromRoot = packagePath(QString(), reference);
        if (file.problem == missing && !fromRoot.isEmpty() && fromRoot != name) {
            const PackageFile atRoot = textAt(fromRoot, kind);
            if (atRoot.problem != missing)
                return atRoot;
        }
        return file;
    }

    /// Whether `characters` more of texts made for one item (several shared texts joined) fit
    /// in what the program keeps for a package; a text read once and shared costs nothing.
    bool spend(qsizetype characters)
    {
        m_spent += characters;
        return m_spent <= maxJoinedCharacters;
    }

private:
    /// The text of the entry `name`, read as `kind`, read once.
    PackageFile textAt(const QString& name, SharedText::Kind kind)
    {
        const QString key = QString::number(int(kind)) + u'|' + name;
        if (const auto found = m_texts.constFind(key); found != m_texts.cend())
            return *found;
        PackageFile file;
        QByteArray bytes;
        try {
            if (m_zip.read(name, Limits::importFileBytes, bytes) == ZipReader::Status::Missing)
                file.problem = missing;
        } catch (const SourceError& e) {
            file.problem = QStringLiteral("cannot be read (%1)").arg(e.message());
        }
        if (file.problem.isEmpty()) {
            QString error;
            switch (kind) {
            case SharedText::Kind::Xml:
                file.text = xmlDocumentText(bytes, &error);
                break;
            case SharedText::Kind::Html:
                file.text = htmlDocumentText(QString::fromUtf8(bytes));
                break;
            case SharedText::Kind::Plain:
            case SharedText::Kind::Inline:
                file.text = xmlSafe(QString::fromUtf8(bytes)).trimmed();
                break;
            }
            if (!error.isEmpty())
                file.problem = QStringLiteral("is not well-formed XML (%1)").arg(error);
            else if (file.text.isEmpty())
                file.problem = QStringLiteral("holds no text");
            else if (file.text.toUtf8().size() > Limits::exhibitTextBytes)
                file.problem = QStringLiteral("is longer than %1, the most an exhibit's text "
                                              "holds")
                                   .arg(Limits::megabytes(Limits::exhibitTextBytes));
            if (!file.problem.isEmpty())
                file.text.clear();
        }
        m_texts.insert(key, file);
        return file;
    }

    const QString missing = QStringLiteral("is not in the package");
    const ZipReader& m_zip;
    QHash<QString, PackageFile> m_pictures;
    QHash<QString, PackageFile> m_texts;
    qint64 m_spent = 0;
};

/// Sets the shared texts of an item as its question's exhibit text, or notes why they are not
/// kept. `files` reads those the item names from its package (`entry`); without it (an item
/// read alone) a named file is not read.
void addSharedTexts(ParsedItem& item, SharedFiles* files, const QString& entry)
{
    QStringList texts;
    QStringList named; // how each kept text is named in notes
    for (const SharedText& shared : item.shared) {
        if (shared.kind == SharedText::Kind::Inline) {
            texts.append(shared.text);
            named.append(QStringLiteral("a text for candidates (a rubric block)"));
            continue;
        }
        const QString name = QStringLiteral("\"%1\"").arg(xmlSafe(shared.reference).left(200));
        if (shared.reference.isEmpty()) {
            item.question.notes.append(QStringLiteral("a shared text it refers to names no file "
                                                      "and was left out"));
            continue;
        }
        if (!files) {
            item.question.notes.append(
                QStringLiteral("the shared text %1 it refers to (a passage or stimulus) was left "
                               "out; it is read only from a QTI content package that holds it")
                    .arg(name));
            continue;
        }
        const PackageFile file = files->text(entry, shared.reference, shared.kind);
        if (!file.problem.isEmpty()) {
            item.question.notes.append(
                QStringLiteral("the shared text %1 it refers to (a passage or stimulus) %2; the "
                               "question is kept without it")
                    .arg(name, file.problem));
            continue;
        }
        texts.append(file.text);
        named.append(QStringLiteral("the shared text %1").arg(name));
    }
    if (texts.isEmpty())
        return;
    if (!item.question.exhibitText.isEmpty()) {
        item.question.notes.append(
            QStringLiteral("%1 %2 left out: the question's picture has a text alternative of "
                           "its own, which stays the exhibit's text")
                .arg(named.join(QLatin1String(" and ")),
                     named.size() > 1 ? QStringLiteral("were") : QStringLiteral("was")));
        return;
    }
    if (texts.size() == 1) {
        item.question.exhibitText = texts.first(); // shared with every item that names it
        return;
    }
    qsizetype size = 0;
    for (const QString& text : texts)
        size += text.size() + 2;
    if (files && !files->spend(size)) {
        item.question.notes.append(
            QStringLiteral("%1 were left out: the texts the package's items share are longer "
                           "together than the program keeps")
                .arg(named.join(QLatin1String(" and "))));
        return;
    }
    item.question.exhibitText = texts.join(QStringLiteral("\n\n"));
}

/// The name a left-out item is listed by, as addParsedQuestion names it.
QString itemLabel(const ParsedQuestion& q)
{
    return q.name.isEmpty() ? q.text.left(60).simplified() : q.name;
}

/// Adds an item's question to `file`, or lists the item as skipped when it cannot be taken.
/// Returns whether the question was kept.
bool addItem(ExchangeFile& file, const ParsedItem& item)
{
    if (!item.leftOut.isEmpty()) {
        file.skipped.append({itemLabel(item.question), item.question.where, item.leftOut});
        return false;
    }
    const qsizetype kept = file.questions.size();
    addParsedQuestion(file, item.question);
    return file.questions.size() > kept;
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
    ParsedItem item = ItemReader(xml, path).read();
    addSharedTexts(item, nullptr, QString());
    addItem(file, item);
    return file;
}

namespace {

/// An entry of a package read as an item, and what came of it.
struct ItemEntry {
    QString entry;
    QString where;        ///< the package and the entry, for messages
    bool guessed = false; ///< only guessed to be an item: a mistake in it spoils nothing
    bool missing = false;
    std::optional<ParsedItem> parsed;
    QString notItem; ///< what the file is when it is no item
    /// Why the entry could not be read; `sourceError` when it is a mistake in the file.
    std::exception_ptr failure;
    std::optional<SourceError> sourceError;
};

void readItemEntry(const ZipReader& zip, ItemEntry& item)
{
    try {
        QByteArray bytes;
        if (zip.read(item.entry, Limits::importFileBytes, bytes) == ZipReader::Status::Missing) {
            item.missing = true;
            return;
        }
        try {
            item.parsed = ItemReader(bytes, item.where).readIfItem(&item.notItem);
        } catch (const SourceError& e) {
            item.sourceError = e;
            throw;
        }
    } catch (...) {
        item.failure = std::current_exception();
    }
}

/// Reads the entries as items, on as many threads as the machine has cores (up to four) when
/// there are many: items are independent, and inflating and parsing them is most of the time an
/// import takes. A reader of the archive per thread; the entries' results stay in their order.
void readItemEntries(const ZipReader& zip, QVector<ItemEntry>& entries)
{
    constexpr qsizetype itemsPerThread = 64;
    const int threads =
        int(std::min<qsizetype>({qsizetype(std::max(1u, std::thread::hardware_concurrency())),
                                 qsizetype(4), entries.size() / itemsPerThread}));
    std::atomic<qsizetype> nextEntry{0};
    std::atomic<bool> failed{false};
    const auto work = [&](const ZipReader& reader) {
        for (qsizetype i; !failed && (i = nextEntry++) < entries.size();) {
            readItemEntry(reader, entries[i]);
            // A file that spoils the package ends the reading: the entries before it are
            // all taken already, and those after it are not needed.
            if (entries[i].failure && (!entries[i].guessed || !entries[i].sourceError))
                failed = true;
        }
    };
    if (threads <= 1) {
        work(zip);
        return;
    }
    std::vector<std::unique_ptr<ZipReader>> readers;
    for (int t = 1; t < threads; ++t)
        readers.push_back(zip.sibling());
    std::vector<std::thread> running;
    for (const auto& reader : readers)
        running.emplace_back([&work, r = reader.get()] { work(*r); });
    work(zip);
    for (std::thread& t : running)
        t.join();
}

} // namespace

ExchangeFile readQtiPackage(const QByteArray& zipBytes, const QString& path)
{
    const ZipReader zip(zipBytes, path, QStringLiteral("a QTI content package"));
    QByteArray manifest;
    if (zip.read(manifestName, Limits::importFileBytes, manifest) == ZipReader::Status::Missing)
        throw SourceError(QStringLiteral("%1: the package has no %2; it is not a QTI content "
                                         "package")
                              .arg(path, manifestName));
    const Manifest contents = readManifest(manifest, path + QStringLiteral(": ") + manifestName);

    ExchangeFile file;
    // The items the manifest lists, then those only its tests name.
    QVector<ManifestItem> items = contents.items;
    for (const QString& test : contents.tests) {
        const QString entry = packagePath(QString(), test);
        if (!entry.isEmpty())
            items += testItems(zip, entry, path, file.notes);
    }
    SharedFiles shared(zip);
    // The entries to read as items, each once, in the manifest's order.
    QVector<ItemEntry> entries;
    QSet<QString> read;
    for (const ManifestItem& listed : items) {
        const QString entry = packagePath(listed.base, listed.href);
        if (listed.leftOut.isEmpty() && !entry.isEmpty() && !read.contains(entry)) {
            read.insert(entry);
            ItemEntry item;
            item.entry = entry;
            item.where = path + QStringLiteral(": ") + entry;
            item.guessed = listed.guessed;
            entries.append(std::move(item));
        }
    }
    readItemEntries(zip, entries);

    read.clear();
    qsizetype next = 0;
    for (const ManifestItem& listed : items) {
        const QString entry = packagePath(listed.base, listed.href);
        const QString where =
            path + QStringLiteral(": ") + (listed.base.isEmpty() ? listed.href : entry);
        const QString name = listed.identifier.isEmpty() ? listed.href : listed.identifier;
        if (!listed.leftOut.isEmpty()) {
            file.skipped.append({name, where, listed.leftOut});
            continue;
        }
        if (entry.isEmpty()) {
            file.skipped.append(
                {name, where, QStringLiteral("the item's file lies outside the package")});
            continue;
        }
        if (read.contains(entry))
            continue;
        read.insert(entry);
        ItemEntry& done = entries[next++];
        if (done.failure) {
            // A file only guessed to be an item does not spoil the package.
            if (!listed.guessed || !done.sourceError)
                std::rethrow_exception(done.failure);
            file.skipped.append({name, where, done.sourceError->message()});
            continue;
        }
        if (done.missing) {
            file.skipped.append(
                {name, where, QStringLiteral("the package has no file %1").arg(entry)});
            continue;
        }
        std::optional<ParsedItem> parsed = std::move(done.parsed);
        const QString notItem = done.notItem;
        if (!parsed) {
            // A file a test depends on may be a passage or a section rather than an item.
            if (!listed.guessed)
                file.skipped.append({name, where, notItem});
            continue;
        }
        ParsedItem& item = *parsed;
        item.question.where = where;
        QString pictureNote;
        const QString source = item.exhibitSource;
        if (!source.isEmpty() && !isWebAddress(source)) {
            const PackageFile picture = shared.picture(entry, source);
            pictureNote = picture.problem;
            if (pictureNote.isEmpty()) {
                item.question.exhibitData = picture.bytes;
            } else {
                item.question.exhibitName.clear();
                item.question.exhibitText.clear();
            }
        }
        addSharedTexts(item, &shared, entry);
        if (addItem(file, item) && !pictureNote.isEmpty())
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
            return qtiRoot(xml.name(), xml.namespaceUri()).document == QtiDocument::Item;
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
