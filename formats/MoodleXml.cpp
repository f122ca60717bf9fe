// Moodle XML quiz files: the reader turns each <question> into a ParsedQuestion and lets
// addParsedQuestion decide whether the programs can show it; the writer produces a quiz that
// Moodle imports and that the reader reads back into the same questions.
#include "formats/MoodleXml.h"

#include "formats/HtmlText.h"
#include "formats/SourceError.h"

#include <QBuffer>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>

namespace {

const QString pluginFilePrefix = QStringLiteral("@@PLUGINFILE@@/");

/// The category a path such as "$course$/top/Databases/Joins" names: its parts joined
/// ("Databases / Joins"), with "//" standing for a "/" inside a name. The leading context
/// ("$course$", "$system$", ...) and "top" are not categories; a path of only those names none.
QString categoryFromPath(const QString& path)
{
    QStringList parts;
    QString part;
    const qsizetype n = path.size();
    for (qsizetype i = 0; i < n;) {
        if (path.at(i) != QLatin1Char('/')) {
            part += path.at(i++);
            continue;
        }
        qsizetype run = 0;
        while (i < n && path.at(i) == QLatin1Char('/')) {
            ++run;
            ++i;
        }
        // An odd run holds one separator. The writer puts a name's own slashes after the
        // separator, so the separator goes first.
        if (run % 2 == 1) {
            parts.append(part);
            part.clear();
        }
        part += QString(run / 2, QLatin1Char('/'));
    }
    parts.append(part);

    qsizetype first = 0;
    const QString head = parts.at(0).trimmed();
    if (head.size() >= 2 && head.startsWith(QLatin1Char('$')) && head.endsWith(QLatin1Char('$')))
        ++first;
    if (first < parts.size() && parts.at(first).trimmed() == QLatin1String("top"))
        ++first;
    QStringList names;
    for (qsizetype i = first; i < parts.size(); ++i)
        names.append(xmlSafe(parts.at(i)));
    return categoryFromParts(names);
}

/// A file embedded in a question text.
struct EmbeddedFile {
    QString name;
    QString path; ///< the folder, "/" for the top one
    QString base64;
};

/// A text element (<questiontext>, <feedback>, ...) as the file holds it.
struct RawText {
    QString text;
    QString format; ///< the format attribute, empty when absent
    QVector<EmbeddedFile> files;
};

struct RawAnswer {
    QString fraction;
    RawText text;
    RawText feedback;
};

/// Turns a text of the given Moodle format into plain text. `firstPicture` and `firstPictureAlt`
/// receive the src and alt of the first picture of an HTML text.
QString convertText(const QString& raw, const QString& format, QString* firstPicture = nullptr,
                    QString* firstPictureAlt = nullptr)
{
    QString text;
    if (format.compare(QLatin1String("plain_text"), Qt::CaseInsensitive) == 0 ||
        format.compare(QLatin1String("markdown"), Qt::CaseInsensitive) == 0) {
        text = raw;
    } else if (format.compare(QLatin1String("moodle_auto_format"), Qt::CaseInsensitive) == 0) {
        QString html = raw;
        html.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
        text = htmlToText(html, firstPicture, firstPictureAlt);
    } else {
        // "html", and what Moodle assumes for a missing or unknown format.
        text = htmlToText(raw, firstPicture, firstPictureAlt);
    }
    return xmlSafe(text).trimmed();
}

/// "-33.33333" -> -0.3333333; a missing or unreadable number is 0.
double fractionFromPercent(const QString& value)
{
    bool ok = false;
    const double percent = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(percent))
        return 0;
    return std::clamp(percent / 100, -1.0, 1.0);
}

class Reader {
public:
    Reader(const QByteArray& bytes, const QString& path) : m_path(path)
    {
        // Read through a device, a part at a time: handed the whole file at once, the reader
        // spends more time moving what is left of it than reading it.
        m_bytes.setData(bytes);
        m_bytes.open(QIODevice::ReadOnly);
        m_xml.setDevice(&m_bytes);
    }

    ExchangeFile read()
    {
        ExchangeFile file;
        // The root element.
        for (;;) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement)
                break;
            if (token == QXmlStreamReader::Invalid || m_xml.atEnd())
                fail(m_xml.hasError() ? m_xml.errorString()
                                      : QStringLiteral("the file holds no XML element"));
        }
        if (m_xml.name() != QLatin1String("quiz"))
            throw SourceError(
                QStringLiteral("%1:%2: not a Moodle XML quiz: the root element is <%3>")
                    .arg(m_path, QString::number(m_xml.lineNumber()),
                         m_xml.qualifiedName().toString()));

        m_context = QStringLiteral("<quiz>");
        while (nextChild()) {
            if (m_xml.name() == QLatin1String("question"))
                readQuestion(file);
            else
                skip();
        }
        // Whatever follows </quiz> must still be well-formed.
        m_context = QStringLiteral("after </quiz>");
        while (!m_xml.atEnd()) {
            if (m_xml.readNext() == QXmlStreamReader::Invalid)
                fail(m_xml.errorString());
        }
        return file;
    }

private:
    [[noreturn]] void fail(const QString& what) const
    {
        const QString place = m_context.isEmpty() ? QString() : m_context + QStringLiteral(": ");
        throw SourceError(QStringLiteral("%1:%2: %3%4")
                              .arg(m_path, QString::number(m_xml.lineNumber()), place, what));
    }

    /// The reader stopped inside an element: at a mistake, or at the end of the file.
    [[noreturn]] void failInside() const
    {
        fail(m_xml.hasError() ? m_xml.errorString()
                              : QStringLiteral("the file ends inside an element"));
    }

    /// Moves to the next child element of the current element and returns true, or to the end
    /// of the current element and returns false. Character data on the way is added to `text`.
    bool nextChild(QString* text = nullptr)
    {
        for (;;) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndElement:
                return false;
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference:
                if (text)
                    *text += m_xml.text();
                break;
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

    /// The content of the current element. Moodle escapes the HTML of a text or wraps it in
    /// CDATA; markup written as XML elements is turned back into the HTML it stands for.
    QString readContent()
    {
        QString content;
        int depth = 0;
        for (;;) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference:
                if (depth == 0)
                    content += m_xml.text();
                else
                    content += escapeHtml(m_xml.text());
                break;
            case QXmlStreamReader::StartElement:
                ++depth;
                content += QLatin1Char('<') + m_xml.name().toString();
                for (const QXmlStreamAttribute& a : m_xml.attributes())
                    content += QLatin1Char(' ') + a.name().toString() + QLatin1String("=\"") +
                               escapeHtml(a.value()) + QLatin1Char('"');
                content += QLatin1Char('>');
                break;
            case QXmlStreamReader::EndElement:
                if (depth == 0)
                    return content;
                --depth;
                content += QLatin1String("</") + m_xml.name().toString() + QLatin1Char('>');
                break;
            case QXmlStreamReader::Invalid:
            case QXmlStreamReader::EndDocument:
                failInside();
            default:
                break;
            }
        }
    }

    /// An element that holds its text in a <text> child, and for a question text the embedded
    /// files. Old files put the text straight into the element; that is read too.
    RawText readText()
    {
        RawText raw;
        raw.format = m_xml.attributes().value(QLatin1String("format")).toString().trimmed();
        QString direct;
        bool hasText = false;
        while (nextChild(&direct)) {
            if (m_xml.name() == QLatin1String("text")) {
                raw.text = readContent();
                hasText = true;
            } else if (m_xml.name() == QLatin1String("file")) {
                EmbeddedFile file;
                const QXmlStreamAttributes attributes = m_xml.attributes();
                file.name = attributes.value(QLatin1String("name")).toString();
                file.path = attributes.value(QLatin1String("path")).toString();
                file.base64 = readContent();
                raw.files.append(file);
            } else {
                skip();
            }
        }
        if (!hasText)
            raw.text = direct;
        return raw;
    }

    RawAnswer readAnswer()
    {
        RawAnswer answer;
        const QXmlStreamAttributes attributes = m_xml.attributes();
        answer.fraction = attributes.value(QLatin1String("fraction")).toString();
        answer.text.format = attributes.value(QLatin1String("format")).toString().trimmed();
        while (nextChild()) {
            if (m_xml.name() == QLatin1String("text"))
                answer.text.text = readContent();
            else if (m_xml.name() == QLatin1String("feedback"))
                answer.feedback = readText();
            else
                skip();
        }
        return answer;
    }

    void readQuestion(ExchangeFile& file)
    {
        ++m_questionNumber;
        const qint64 line = m_xml.lineNumber();
        const QString type = m_xml.attributes().value(QLatin1String("type")).toString().trimmed();
        m_context = QStringLiteral("<question> element %1").arg(m_questionNumber);

        ParsedQuestion question;
        question.where = QStringLiteral("%1: <question> element %2 (line %3)")
                             .arg(m_path, QString::number(m_questionNumber), QString::number(line));
        question.kind = type;
        question.category = m_category;
        RawText questionText;
        RawText generalFeedback;
        QVector<RawAnswer> answers;
        QString categoryPath;
        bool hasCategory = false;
        while (nextChild()) {
            const QStringView name = m_xml.name();
            if (name == QLatin1String("name")) {
                question.name = xmlSafe(readText().text).trimmed();
            } else if (name == QLatin1String("questiontext")) {
                questionText = readText();
            } else if (name == QLatin1String("generalfeedback")) {
                generalFeedback = readText();
            } else if (name == QLatin1String("idnumber")) {
                question.idText = xmlSafe(readContent()).trimmed();
            } else if (name == QLatin1String("single")) {
                const QString single = readContent().trimmed().toLower();
                if (single == QLatin1String("false") || single == QLatin1String("0"))
                    question.single = false;
                else if (single == QLatin1String("true") || single == QLatin1String("1"))
                    question.single = true;
            } else if (name == QLatin1String("answer")) {
                answers.append(readAnswer());
            } else if (name == QLatin1String("category")) {
                categoryPath = readText().text;
                hasCategory = true;
            } else {
                skip();
            }
        }
        m_context = QStringLiteral("<quiz>");
        // Without an ID number, a name that is a number is the question's ID, as in files
        // that the writer made from a bank.
        if (question.idText.isEmpty())
            question.idText = question.name;

        if (type == QLatin1String("category")) {
            if (hasCategory)
                m_category = categoryFromPath(categoryPath);
            return;
        }
        // A true/false statement is a two-choice single-answer question.
        const bool trueFalse = type == QLatin1String("truefalse");
        if (trueFalse) {
            question.kind = QStringLiteral("multichoice");
            question.single = true;
        }
        if (type == QLatin1String("multichoice") || trueFalse) {
            // Texts without a format of their own take the question text's.
            const QString format =
                questionText.format.isEmpty() ? QStringLiteral("html") : questionText.format;
            auto formatOf = [&](const QString& own, const QString& fallback) {
                return own.isEmpty() ? fallback : own;
            };
            QString picture;
            QString pictureAlt;
            question.text = convertText(questionText.text, format, &picture, &pictureAlt);
            question.generalFeedback =
                convertText(generalFeedback.text, formatOf(generalFeedback.format, format));
            for (const RawAnswer& a : answers) {
                const QString answerFormat = formatOf(a.text.format, format);
                QString choicePicture;
                QString text = convertText(a.text.text, answerFormat, &choicePicture);
                if (trueFalse) {
                    const QString word = text.trimmed().toLower();
                    if (word == QLatin1String("true") || word == QLatin1String("false"))
                        text = word == QLatin1String("true") ? QStringLiteral("True")
                                                             : QStringLiteral("False");
                }
                question.choices.append(
                    {text, fractionFromPercent(a.fraction),
                     convertText(a.feedback.text, formatOf(a.feedback.format, answerFormat)),
                     !choicePicture.isEmpty()});
            }
            setExhibit(question, picture, xmlSafe(pictureAlt), questionText.files);
        }
        addParsedQuestion(file, question);
    }

    /// The picture the question text shows: the embedded file its first <img> refers to as
    /// @@PLUGINFILE@@/NAME, with that <img>'s alt as its text alternative, or else the first
    /// embedded file, without one. A referenced file that is not embedded leaves the name
    /// without data, for the importer to report.
    static void setExhibit(ParsedQuestion& question, const QString& picture, const QString& alt,
                           const QVector<EmbeddedFile>& files)
    {
        const EmbeddedFile* chosen = nullptr;
        if (picture.startsWith(pluginFilePrefix)) {
            QString reference = picture.mid(pluginFilePrefix.size());
            const qsizetype query = reference.indexOf(QLatin1Char('?'));
            if (query >= 0)
                reference.truncate(query);
            reference = xmlSafe(QUrl::fromPercentEncoding(reference.toUtf8()));
            question.exhibitName = reference;
            for (const EmbeddedFile& file : files) {
                // The reference is the file's folder without its leading "/", then its name.
                QStringView folder(file.path);
                while (folder.startsWith(QLatin1Char('/')))
                    folder = folder.mid(1);
                QString filePath = folder.toString();
                if (!filePath.isEmpty() && !filePath.endsWith(QLatin1Char('/')))
                    filePath += QLatin1Char('/');
                if (filePath + file.name == reference) {
                    chosen = &file;
                    question.exhibitText = alt;
                    break;
                }
            }
        } else if (!files.isEmpty()) {
            chosen = &files.first();
        } else if (!picture.isEmpty()) {
            // A picture elsewhere (a web address): named, for the import to report.
            question.exhibitName = xmlSafe(picture);
        }
        if (chosen) {
            question.exhibitName = xmlSafe(chosen->name);
            question.exhibitData = QByteArray::fromBase64(chosen->base64.toLatin1());
        }
    }

    QBuffer m_bytes;
    QXmlStreamReader m_xml;
    QString m_path;
    QString m_context; ///< the element being read, for messages
    QString m_category;
    int m_questionNumber = 0;
};

/// 100 -> "100", 100.0 / 3 -> "33.33333": Moodle's percentages, with the seven decimals of its
/// fractions.
QString percentText(double percent)
{
    QString text = QString::number(percent, 'f', 5);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString categoryPath(const QString& category)
{
    return moodleCategoryPath(category);
}

/// The last part of a path, "exhibit" when that is empty.
QString fileNamePart(const QString& name)
{
    const qsizetype slash =
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const QString part = name.mid(slash + 1);
    return part.isEmpty() ? QStringLiteral("exhibit") : part;
}

/// Starts `element` and writes its HTML <text>; the caller ends the element.
void startHtmlText(QXmlStreamWriter& xml, const QString& element, const QString& html)
{
    xml.writeStartElement(element);
    xml.writeAttribute(QStringLiteral("format"), QStringLiteral("html"));
    xml.writeStartElement(QStringLiteral("text"));
    if (html.isEmpty())
        xml.writeCharacters(QString());
    else
        xml.writeCDATA(html);
    xml.writeEndElement();
}

void writeQuestion(QXmlStreamWriter& xml, const ExchangeQuestion& q)
{
    const QString name = q.id ? QString::number(*q.id) : xmlSafe(q.name);
    const bool single = q.isSingle();

    xml.writeStartElement(QStringLiteral("question"));
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("multichoice"));
    xml.writeStartElement(QStringLiteral("name"));
    xml.writeTextElement(QStringLiteral("text"), name);
    xml.writeEndElement();

    QString html = textToHtml(xmlSafe(q.text));
    QString fileName;
    if (!q.exhibitData.isEmpty()) {
        fileName = fileNamePart(xmlSafe(q.exhibitName));
        html += QStringLiteral("<p><img src=\"%1%2\" alt=\"%3\"></p>")
                    .arg(pluginFilePrefix, QString::fromLatin1(QUrl::toPercentEncoding(fileName)),
                         textToAttribute(xmlSafe(q.exhibitText)));
    }
    startHtmlText(xml, QStringLiteral("questiontext"), html);
    if (!q.exhibitData.isEmpty()) {
        xml.writeStartElement(QStringLiteral("file"));
        xml.writeAttribute(QStringLiteral("name"), fileName);
        xml.writeAttribute(QStringLiteral("path"), QStringLiteral("/"));
        xml.writeAttribute(QStringLiteral("encoding"), QStringLiteral("base64"));
        xml.writeCharacters(QString::fromLatin1(q.exhibitData.toBase64()));
        xml.writeEndElement();
    }
    xml.writeEndElement();

    startHtmlText(xml, QStringLiteral("generalfeedback"), textToHtml(xmlSafe(q.explanation)));
    xml.writeEndElement();
    xml.writeTextElement(QStringLiteral("defaultgrade"), QStringLiteral("1.0000000"));
    xml.writeTextElement(QStringLiteral("penalty"), QStringLiteral("0.3333333"));
    xml.writeTextElement(QStringLiteral("hidden"), QStringLiteral("0"));
    xml.writeTextElement(QStringLiteral("idnumber"), name);
    xml.writeTextElement(QStringLiteral("single"),
                         single ? QStringLiteral("true") : QStringLiteral("false"));
    xml.writeTextElement(QStringLiteral("shuffleanswers"), QStringLiteral("false"));
    xml.writeTextElement(QStringLiteral("answernumbering"), QStringLiteral("abc"));

    // A multiple-answer question shares the grade among its correct choices and takes the same
    // away for the wrong ones, so that ticking every box scores nothing.
    const int correctCount = int(std::count(std::begin(q.correct), std::end(q.correct), true));
    const QString right =
        single ? QStringLiteral("100") : percentText(100.0 / std::max(correctCount, 1));
    const int count = std::clamp(q.choiceCount, 1, 4);
    const QString wrong = single || correctCount == 0 || correctCount >= count
                              ? QStringLiteral("0")
                              : percentText(-100.0 / (count - correctCount));
    for (int i = 0; i < count; ++i) {
        xml.writeStartElement(QStringLiteral("answer"));
        xml.writeAttribute(QStringLiteral("fraction"), q.correct[i] ? right : wrong);
        xml.writeAttribute(QStringLiteral("format"), QStringLiteral("html"));
        const QString answer = textToHtml(xmlSafe(q.answers[i]));
        xml.writeStartElement(QStringLiteral("text"));
        if (answer.isEmpty())
            xml.writeCharacters(QString());
        else
            xml.writeCDATA(answer);
        xml.writeEndElement();
        startHtmlText(xml, QStringLiteral("feedback"), QString());
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

} // namespace

ExchangeFile readMoodleXml(const QByteArray& bytes, const QString& path)
{
    return Reader(bytes, path).read();
}

QByteArray writeMoodleXml(const QVector<ExchangeQuestion>& questions)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("quiz"));
    QString category;
    for (const ExchangeQuestion& q : questions) {
        // A category entry starts each run of questions of one category; one naming no
        // category ends a run, so that the questions after it read back without one.
        const QString questionCategory = xmlSafe(q.category).trimmed();
        if (questionCategory != category) {
            category = questionCategory;
            xml.writeStartElement(QStringLiteral("question"));
            xml.writeAttribute(QStringLiteral("type"), QStringLiteral("category"));
            xml.writeStartElement(QStringLiteral("category"));
            xml.writeTextElement(QStringLiteral("text"), categoryPath(category));
            xml.writeEndElement();
            xml.writeEndElement();
        }
        writeQuestion(xml, q);
    }
    xml.writeEndDocument();
    return out;
}
