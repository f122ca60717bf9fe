#include "formats/HtmlText.h"

#include <QHash>

namespace {

const QChar noBreakSpace(0x00A0);

// The named character references that question texts use; others are kept as written.
const QHash<QString, QChar>& namedReferences()
{
    static const QHash<QString, QChar> names{
        {QStringLiteral("amp"), u'&'},
        {QStringLiteral("lt"), u'<'},
        {QStringLiteral("gt"), u'>'},
        {QStringLiteral("quot"), u'"'},
        {QStringLiteral("apos"), u'\''},
        {QStringLiteral("nbsp"), noBreakSpace},
        {QStringLiteral("ndash"), QChar(0x2013)},
        {QStringLiteral("mdash"), QChar(0x2014)},
        {QStringLiteral("lsquo"), QChar(0x2018)},
        {QStringLiteral("rsquo"), QChar(0x2019)},
        {QStringLiteral("ldquo"), QChar(0x201C)},
        {QStringLiteral("rdquo"), QChar(0x201D)},
        {QStringLiteral("hellip"), QChar(0x2026)},
        {QStringLiteral("bull"), QChar(0x2022)},
        {QStringLiteral("middot"), QChar(0x00B7)},
        {QStringLiteral("times"), QChar(0x00D7)},
        {QStringLiteral("divide"), QChar(0x00F7)},
        {QStringLiteral("le"), QChar(0x2264)},
        {QStringLiteral("ge"), QChar(0x2265)},
        {QStringLiteral("ne"), QChar(0x2260)},
        {QStringLiteral("rarr"), QChar(0x2192)},
        {QStringLiteral("larr"), QChar(0x2190)},
        {QStringLiteral("copy"), QChar(0x00A9)},
        {QStringLiteral("reg"), QChar(0x00AE)},
        {QStringLiteral("deg"), QChar(0x00B0)},
        {QStringLiteral("shy"), QChar(0x00AD)},
    };
    return names;
}

// Tags that begin and end a paragraph (a blank line around them), and those that only begin a
// new line.
bool isParagraphTag(const QString& tag)
{
    static const QStringList tags{
        QStringLiteral("p"),         QStringLiteral("div"), QStringLiteral("pre"),
        QStringLiteral("h1"),        QStringLiteral("h2"),  QStringLiteral("h3"),
        QStringLiteral("h4"),        QStringLiteral("h5"),  QStringLiteral("h6"),
        QStringLiteral("ul"),        QStringLiteral("ol"),  QStringLiteral("table"),
        QStringLiteral("blockquote")};
    return tags.contains(tag);
}

bool isLineTag(const QString& tag)
{
    return tag == QLatin1String("li") || tag == QLatin1String("tr") || tag == QLatin1String("dt") ||
           tag == QLatin1String("dd");
}

// Builds the text: white space of the markup becomes one pending space, line and paragraph
// breaks are pending until more text follows, so none trail at the end.
class TextBuilder {
public:
    void markupSpace()
    {
        // White space at the start of a line is not shown.
        if (!m_text.isEmpty() && m_breaks == 0 && !m_text.endsWith(u'\n'))
            m_space = true;
    }
    void requestBreaks(int lines)
    {
        m_space = false;
        if (!m_text.isEmpty())
            m_breaks = std::max(m_breaks, lines);
    }
    void lineBreak()
    {
        flushBreaks();
        m_space = false;
        m_text.append(u'\n');
    }
    void append(QChar c)
    {
        flushBreaks();
        if (m_space)
            m_text.append(u' ');
        m_space = false;
        m_text.append(c);
    }
    void append(const QString& s)
    {
        for (QChar c : s)
            append(c);
    }
    QString finish()
    {
        m_text.replace(noBreakSpace, u' ');
        return m_text;
    }

private:
    void flushBreaks()
    {
        // A line break already written counts towards the breaks wanted.
        int have = 0;
        for (qsizetype i = m_text.size() - 1; i >= 0 && m_text[i] == u'\n' && have < m_breaks; --i)
            ++have;
        for (int k = have; k < m_breaks; ++k)
            m_text.append(u'\n');
        m_breaks = 0;
    }

    QString m_text;
    bool m_space = false;
    int m_breaks = 0;
};

// Decodes the character reference at html[i] ('&'); returns false, leaving i, when there is none.
bool decodeReference(const QString& html, qsizetype& i, QString& out)
{
    // References are short: look no further than a few characters for the ';'.
    qsizetype end = i + 1;
    while (end < html.size() && end - i <= 40 && html[end] != u';')
        ++end;
    if (end >= html.size() || html[end] != u';')
        return false;
    const QString name = html.mid(i + 1, end - i - 1);
    if (name.startsWith(u'#')) {
        bool ok = false;
        const uint code = name.size() > 1 && (name[1] == u'x' || name[1] == u'X')
                              ? name.mid(2).toUInt(&ok, 16)
                              : name.mid(1).toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        const char32_t point = code;
        out = QString::fromUcs4(&point, 1);
    } else {
        const auto found = namedReferences().constFind(name);
        if (found == namedReferences().constEnd())
            return false;
        out = QString(*found);
    }
    i = end + 1;
    return true;
}

// The value of attribute `name` in the inside of a tag ("img src=\"a.png\" alt=''").
QString attribute(const QString& tag, const QString& name)
{
    qsizetype at = 0;
    while ((at = tag.indexOf(name, at, Qt::CaseInsensitive)) >= 0) {
        const bool startsWord = at > 0 && tag[at - 1].isSpace();
        qsizetype i = at + name.size();
        at = i;
        if (!startsWord)
            continue;
        while (i < tag.size() && tag[i].isSpace())
            ++i;
        if (i >= tag.size() || tag[i] != u'=')
            continue;
        ++i;
        while (i < tag.size() && tag[i].isSpace())
            ++i;
        if (i >= tag.size())
            return {};
        const QChar quote = tag[i];
        if (quote == u'"' || quote == u'\'') {
            const qsizetype end = tag.indexOf(quote, i + 1);
            return tag.mid(i + 1, end < 0 ? -1 : end - i - 1);
        }
        qsizetype end = i;
        while (end < tag.size() && !tag[end].isSpace() && tag[end] != u'>')
            ++end;
        return tag.mid(i, end - i);
    }
    return {};
}

QString decodeReferences(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        QString decoded;
        if (text[i] == u'&' && decodeReference(text, i, decoded)) {
            out += decoded;
        } else {
            out += text[i];
            ++i;
        }
    }
    return out;
}

} // namespace

QString htmlToText(const QString& html, QString* firstPicture, QString* firstPictureAlt)
{
    TextBuilder text;
    int preformatted = 0;
    bool pictureFound = false;
    // Where the next '>' is: a text full of '<' that start no tag is searched once, not again
    // from every '<'.
    qsizetype nextClose = -2;
    qsizetype i = 0;
    const qsizetype n = html.size();
    while (i < n) {
        const QChar c = html[i];
        if (c == u'<') {
            if (QStringView(html).mid(i, 4) == QLatin1String("<!--")) {
                const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
                i = end < 0 ? n : end + 3;
                continue;
            }
            if (nextClose != -1 && nextClose <= i)
                nextClose = html.indexOf(u'>', i + 1);
            const qsizetype end = nextClose;
            // A '<' that starts no tag is text.
            if (end < 0 || i + 1 >= n ||
                !(html[i + 1].isLetter() || html[i + 1] == u'/' || html[i + 1] == u'!')) {
                text.append(c);
                ++i;
                continue;
            }
            const QString inside = html.mid(i + 1, end - i - 1);
            i = end + 1;
            const bool closing = inside.startsWith(u'/');
            qsizetype nameEnd = closing ? 1 : 0;
            while (nameEnd < inside.size() && inside[nameEnd].isLetterOrNumber())
                ++nameEnd;
            const QString tag = inside.mid(closing ? 1 : 0, nameEnd - (closing ? 1 : 0)).toLower();
            if (!closing && (tag == QLatin1String("script") || tag == QLatin1String("style"))) {
                const qsizetype close =
                    html.indexOf(QStringLiteral("</") + tag, i, Qt::CaseInsensitive);
                i = close < 0 ? n : close;
                continue;
            }
            if (tag == QLatin1String("br")) {
                text.lineBreak();
            } else if (tag == QLatin1String("img")) {
                if (!closing && !pictureFound) {
                    if (firstPicture)
                        *firstPicture = decodeReferences(attribute(inside, QStringLiteral("src")));
                    if (firstPictureAlt)
                        *firstPictureAlt =
                            decodeReferences(attribute(inside, QStringLiteral("alt")));
                    pictureFound = true;
                }
            } else if (isParagraphTag(tag)) {
                text.requestBreaks(2);
                if (tag == QLatin1String("pre")) {
                    preformatted = std::max(0, preformatted + (closing ? -1 : 1));
                    // A line break right after <pre> is not shown.
                    if (!closing && i < n && html[i] == u'\n')
                        ++i;
                }
            } else if (isLineTag(tag)) {
                text.requestBreaks(1);
                if (!closing && tag == QLatin1String("li"))
                    text.append(QStringLiteral("- "));
            } else if (tag == QLatin1String("td") || tag == QLatin1String("th")) {
                text.markupSpace();
            }
            continue;
        }
        if (c == u'&') {
            QString decoded;
            if (decodeReference(html, i, decoded)) {
                text.append(decoded);
                continue;
            }
        }
        if (preformatted > 0) {
            if (c == u'\n')
                text.lineBreak();
            else if (c != u'\r')
                text.append(c);
        } else if (c.isSpace() && c != noBreakSpace) {
            text.markupSpace();
        } else {
            text.append(c);
        }
        ++i;
    }
    return text.finish();
}

QString textToHtml(const QString& text)
{
    QString html;
    html.reserve(text.size() + text.size() / 8 + 16);
    bool lineStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n') {
            html += QLatin1String("<br>");
            lineStart = true;
            continue;
        }
        if (c == u' ') {
            // A browser keeps a space only between other characters, one of a run.
            const bool keep = !lineStart && i + 1 < text.size() && text[i + 1] != u' ' &&
                              text[i + 1] != u'\n' && text[i - 1] != u' ';
            html += keep ? QStringLiteral(" ") : QStringLiteral("&#160;");
        } else if (c == u'&') {
            html += QLatin1String("&amp;");
        } else if (c == u'<') {
            html += QLatin1String("&lt;");
        } else if (c == u'>') {
            html += QLatin1String("&gt;");
        } else if (c == u'"') {
            html += QLatin1String("&quot;");
        } else if (c.isSpace() || c == noBreakSpace || c.category() == QChar::Other_Control) {
            html += QStringLiteral("&#%1;").arg(c.unicode());
        } else {
            html += c;
        }
        lineStart = false;
    }
    return html;
}

QString textToAttribute(const QString& text)
{
    QString value;
    value.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (c == u'&')
            value += QLatin1String("&amp;");
        else if (c == u'<')
            value += QLatin1String("&lt;");
        else if (c == u'>')
            value += QLatin1String("&gt;");
        else if (c == u'"')
            value += QLatin1String("&quot;");
        else if (c.isSpace() && c != u' ')
            value += QStringLiteral("&#%1;").arg(c.unicode());
        else
            value += c;
    }
    return value;
}

QString xmlSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (c.isHighSurrogate()) {
            if (i + 1 < n && text.at(i + 1).isLowSurrogate()) {
                out += c;
                out += text.at(++i);
            }
        } else if (c.isLowSurrogate() || u == 0xFFFE || u == 0xFFFF) {
            // dropped
        } else if (u == '\r') {
            out += QLatin1Char('\n');
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (u >= 0x20 || u == '\t' || u == '\n') {
            out += c;
        }
    }
    return out;
}
