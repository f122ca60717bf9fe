#include "formats/Gift.h"

#include "formats/HtmlText.h"
#include "formats/SourceError.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <optional>

// GIFT is Moodle's plain-text question format. A file is a series of questions separated by
// blank lines; a question is an optional ::title::, an optional [format] marker, the question
// text and its answers in braces. The reader works in two steps: it first gathers the lines of
// one question, following where the title and the braces open and close so that a blank line
// inside the braces does not end the question, and then takes the gathered text apart at those
// places. Both steps are linear in the size of the file.

namespace {

[[noreturn]] void failAt(const QString& file, int line, const QString& what)
{
    throw SourceError(QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(what));
}

// The characters that are syntax in GIFT and need a backslash to stand for themselves.
bool isSpecial(QChar c)
{
    return c == u'~' || c == u'=' || c == u'#' || c == u'{' || c == u'}' || c == u':';
}

QString unescape(QStringView raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == u'\\' && i + 1 < raw.size()) {
            const QChar next = raw[i + 1];
            if (next == u'n') {
                out += u'\n';
                ++i;
                continue;
            }
            if (next == u'\\' || isSpecial(next)) {
                out += next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString escape(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        if (c == u'\n') {
            out += QLatin1String("\\n");
        } else {
            if (c == u'\\' || isSpecial(c))
                out += u'\\';
            out += c;
        }
    }
    return out;
}

bool isPositiveWholeNumber(const QString& text)
{
    if (text.isEmpty() || text.size() > 10)
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n > 0;
}

// The picture of an [html] question is taken only when it names a file beside the GIFT file:
// no folder, no URL scheme, no data: address.
bool namesFileBeside(const QString& src)
{
    if (src.isEmpty() || src == QLatin1String(".") || src == QLatin1String(".."))
        return false;
    for (const QChar c : src) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20)
            return false;
    }
    return true;
}

// "$course$/top/Outer/Inner" names the category "Outer / Inner". A "//" is a slash inside a
// name. The leading context ($course$ and the like) and Moodle's "top" say nothing about the
// category, so a path of only those names none.
QString categoryName(QStringView path)
{
    QStringList segments;
    QString current;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path[i] != u'/') {
            current += path[i];
        } else if (i + 1 < path.size() && path[i + 1] == u'/') {
            current += u'/';
            ++i;
        } else {
            segments.append(current.trimmed());
            current.clear();
        }
    }
    segments.append(current.trimmed());

    static const QStringList contexts = {QStringLiteral("$course$"), QStringLiteral("$system$"),
                                         QStringLiteral("$module$"), QStringLiteral("$cat1$")};
    qsizetype first = 0;
    if (first < segments.size() && contexts.contains(segments[first]))
        ++first;
    if (first < segments.size() && segments[first] == QLatin1String("top"))
        ++first;
    return categoryFromParts(segments.mid(first));
}

bool isCommentLine(QStringView line)
{
    return line.trimmed().startsWith(QLatin1String("//"));
}

std::optional<QStringView> categoryLine(QStringView line)
{
    static const QLatin1String keyword("$CATEGORY:");
    const QStringView trimmed = line.trimmed();
    if (!trimmed.startsWith(keyword, Qt::CaseInsensitive))
        return std::nullopt;
    return trimmed.mid(keyword.size());
}

// The lines of one question, joined, and where its parts begin and end in that text.
struct Block {
    enum class Phase { Lead, Title, Body, Answers, After };

    QString src;
    QVector<QPair<qsizetype, int>> lineStarts; ///< position in src, line number in the file
    qsizetype scanned = 0;
    bool escaped = false;
    Phase phase = Phase::Lead;
    qsizetype titleOpen = -1;  ///< the first ':' of the opening "::"
    qsizetype titleClose = -1; ///< the first ':' of the closing "::"
    qsizetype bodyStart = -1;
    qsizetype open = -1;  ///< the '{' of the answers
    qsizetype close = -1; ///< the '}' of the answers

    bool inBraces() const { return phase == Phase::Answers; }

    bool isEmpty() const { return lineStarts.isEmpty(); }
    int firstLine() const { return lineStarts.first().second; }

    int lineAt(qsizetype pos) const
    {
        auto it = std::upper_bound(
            lineStarts.begin(), lineStarts.end(), pos,
            [](qsizetype p, const QPair<qsizetype, int>& start) { return p < start.first; });
        return it == lineStarts.begin() ? firstLine() : std::prev(it)->second;
    }

    void append(QStringView line, int number, const QString& path)
    {
        if (!lineStarts.isEmpty())
            src += u'\n';
        lineStarts.append({src.size(), number});
        src += line;
        scan(path);
    }

    // Follows the question's structure over the text appended since the last call.
    void scan(const QString& path)
    {
        qsizetype i = scanned;
        while (i < src.size()) {
            const QChar c = src[i];
            if (escaped) {
                escaped = false;
                ++i;
                continue;
            }
            const bool doubleColon = c == u':' && i + 1 < src.size() && src[i + 1] == u':';
            switch (phase) {
            case Phase::Lead:
                if (c.isSpace()) {
                    ++i;
                } else if (doubleColon) {
                    phase = Phase::Title;
                    titleOpen = i;
                    i += 2;
                } else {
                    phase = Phase::Body;
                    bodyStart = i;
                }
                continue; // the first character of the body is looked at again as body
            case Phase::Title:
                if (c == u'\\') {
                    escaped = true;
                } else if (doubleColon) {
                    phase = Phase::Body;
                    titleClose = i;
                    bodyStart = i + 2;
                    ++i;
                }
                break;
            case Phase::Body:
                if (c == u'\\') {
                    escaped = true;
                } else if (c == u'{') {
                    phase = Phase::Answers;
                    open = i;
                } else if (c == u'}') {
                    failAt(path, lineAt(i), QStringLiteral("a } without a { before it"));
                }
                break;
            case Phase::Answers:
                if (c == u'\\') {
                    escaped = true;
                } else if (c == u'}') {
                    phase = Phase::After;
                    close = i;
                } else if (c == u'{') {
                    // The answers' own { was never closed (or a brace of the text was not
                    // written as \{): the mistake is where that block starts.
                    failAt(path, lineAt(open),
                           QStringLiteral("the { of the answers is not closed with } before "
                                          "another { at line %1 (a brace in a text is written "
                                          "\\{)")
                               .arg(lineAt(i)));
                }
                break;
            case Phase::After:
                // A question has one set of answers. A second one after it is a question of
                // its own that lacks the blank line before it, never text of this one.
                if (c == u'\\') {
                    escaped = true;
                } else if (c == u'{') {
                    failAt(path, lineAt(i),
                           QStringLiteral("a second set of answers in braces, after the "
                                          "question's answers closed at line %1; is a blank "
                                          "line missing before this question?")
                               .arg(lineAt(close)));
                } else if (c == u'}') {
                    failAt(path, lineAt(i), QStringLiteral("a } without a { before it"));
                }
                break;
            }
            ++i;
        }
        scanned = i;
    }
};

enum class Format { Moodle, Html, Plain, Markdown };

// Turns one part of a question (text, answer, feedback) into plain text. The source's layout
// around a part is not part of it, so its ends are trimmed before the escapes are undone; an
// escaped line break at an end stays.
QString partText(QStringView raw, Format format, QString* picture = nullptr,
                 QString* pictureAlt = nullptr)
{
    const QString text = unescape(raw.trimmed());
    if (format == Format::Html)
        return htmlToText(text, picture, pictureAlt);
    return text;
}

// An answer or a feedback may say its own format: "[plain]blue", "[html]<b>No</b>". The marker
// says how the text after it is written and is not part of it.
QString ownPartText(QStringView raw, Format format, QString* picture = nullptr)
{
    QStringView part = raw.trimmed();
    if (part.startsWith(u'[')) {
        static const std::pair<const char*, Format> markers[] = {{"[html]", Format::Html},
                                                                 {"[moodle]", Format::Moodle},
                                                                 {"[plain]", Format::Plain},
                                                                 {"[markdown]", Format::Markdown}};
        for (const auto& [marker, own] : markers) {
            if (part.startsWith(QLatin1String(marker), Qt::CaseInsensitive)) {
                part = part.mid(qsizetype(qstrlen(marker)));
                format = own;
                break;
            }
        }
    }
    return partText(part, format, format == Format::Html ? picture : nullptr);
}

// One answer of the braces: its mark ('=' or '~'), its text and its feedback, still escaped.
struct RawAnswer {
    QChar mark;
    QStringView text;
    QStringView feedback;
};

struct RawAnswers {
    QVector<RawAnswer> answers;
    QVector<QStringView> general; ///< the parts after "####"
};

// Cuts the inside of the braces at its unescaped marks: '=' and '~' begin an answer, '#' begins
// the current answer's feedback, "####" the general feedback, which runs to the next answer.
RawAnswers splitAnswers(QStringView inside)
{
    enum class Part { None, Answer, Feedback, General };
    RawAnswers result;
    Part part = Part::None;
    qsizetype partStart = 0;
    auto endPart = [&](qsizetype end) {
        const QStringView slice = inside.mid(partStart, std::max<qsizetype>(0, end - partStart));
        if (part == Part::Answer)
            result.answers.last().text = slice;
        else if (part == Part::Feedback)
            result.answers.last().feedback = slice;
        else if (part == Part::General)
            result.general.append(slice);
    };
    qsizetype i = 0;
    const qsizetype n = inside.size();
    while (i < n) {
        const QChar c = inside[i];
        if (c == u'\\') {
            i += 2;
            continue;
        }
        if (c == u'=' || c == u'~') {
            endPart(i);
            result.answers.append({c, {}, {}});
            part = Part::Answer;
            partStart = ++i;
            continue;
        }
        if (c == u'#') {
            if (inside.mid(i, 4) == QLatin1String("####")) {
                endPart(i);
                part = Part::General;
                partStart = i += 4;
                continue;
            }
            if (part == Part::Answer) {
                endPart(i);
                part = Part::Feedback;
                partStart = ++i;
                continue;
            }
        }
        ++i;
    }
    endPart(n);
    return result;
}

bool containsArrow(QStringView raw)
{
    for (qsizetype i = 0; i + 1 < raw.size(); ++i) {
        if (raw[i] == u'\\')
            ++i;
        else if (raw[i] == u'-' && raw[i + 1] == u'>')
            return true;
    }
    return false;
}

// An answer's weight in percent, "%50%" or "%-33.33333%", right after its mark; `text` is left
// with the answer after it. Anything else between percent signs is answer text.
std::optional<double> takeWeight(QStringView& text)
{
    if (!text.startsWith(u'%'))
        return std::nullopt;
    qsizetype i = 1;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    int digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= u'0' && text[i] <= u'9')
            ++digits;
        else if (text[i] == u'.' && !point)
            point = true;
        else
            break;
    }
    if (digits == 0 || i >= text.size() || text[i] != u'%')
        return std::nullopt;
    bool ok = false;
    const double percent = text.mid(1, i - 1).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    text = text.mid(i + 1).trimmed();
    return std::clamp(percent / 100.0, -1.0, 1.0);
}

QString kindOf(QStringView inside, const RawAnswers& raw)
{
    const QStringView trimmed = inside.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("essay");
    QStringView beforeFeedback = trimmed;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        if (trimmed[i] == u'\\') {
            ++i;
        } else if (trimmed[i] == u'#') {
            beforeFeedback = trimmed.left(i).trimmed();
            break;
        }
    }
    if (trimmed.startsWith(u'#') && !trimmed.startsWith(QLatin1String("####")))
        return QStringLiteral("numerical");
    // As the format's own reader decides: a wrong answer (~) makes a multiple-choice question,
    // whatever its answers say ("->" included); only right answers that all pair up with "->"
    // make a matching one.
    bool wrong = false;
    bool right = false;
    bool arrows = !raw.answers.isEmpty();
    for (const RawAnswer& a : raw.answers) {
        (a.mark == u'~' ? wrong : right) = true;
        arrows = arrows && containsArrow(a.text);
    }
    if (wrong)
        return QStringLiteral("multichoice");
    if (right && arrows)
        return QStringLiteral("matching");
    for (const char* value : {"T", "F", "TRUE", "FALSE"}) {
        if (beforeFeedback.compare(QLatin1String(value), Qt::CaseInsensitive) == 0)
            return QStringLiteral("truefalse");
    }
    // Only general feedback: nothing to answer with but words.
    if (!right && beforeFeedback.isEmpty())
        return QStringLiteral("essay");
    // Right answers, or a bare word ({One}): the answer is typed in.
    return QStringLiteral("shortanswer");
}

// {T}, {FALSE#Feedback when wrong#Feedback when right####General feedback}: a statement to
// call true or false, taken as a two-choice single-answer question "True" / "False".
void trueFalse(ParsedQuestion& q, QStringView inside, Format format)
{
    QStringView body = inside;
    QStringList general;
    for (qsizetype i = 0; i + 3 < body.size(); ++i) {
        if (body[i] == u'\\') {
            ++i;
        } else if (body.mid(i, 4) == QLatin1String("####")) {
            const QString text = partText(body.mid(i + 4), format);
            if (!text.isEmpty())
                general.append(text);
            body = body.left(i);
            break;
        }
    }
    QVector<QStringView> parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] == u'\\') {
            ++i;
        } else if (body[i] == u'#') {
            parts.append(body.mid(start, i - start));
            start = i + 1;
        }
    }
    parts.append(body.mid(start));
    const bool isTrue = parts[0].trimmed().startsWith(u'T', Qt::CaseInsensitive);
    const QString whenWrong = parts.size() > 1 ? ownPartText(parts[1], format) : QString();
    const QString whenRight = parts.size() > 2 ? ownPartText(parts[2], format) : QString();
    q.kind = QStringLiteral("multichoice");
    q.single = true;
    q.choices.append({QStringLiteral("True"), isTrue ? 1.0 : 0.0, isTrue ? whenRight : whenWrong});
    q.choices.append({QStringLiteral("False"), isTrue ? 0.0 : 1.0, isTrue ? whenWrong : whenRight});
    q.generalFeedback = general.join(QLatin1String("\n\n"));
}

Format formatAt(const Block& b, qsizetype& pos, const QString& path)
{
    const QString& s = b.src;
    while (pos < s.size() && s[pos].isSpace())
        ++pos;
    if (pos >= s.size() || s[pos] != u'[')
        return Format::Moodle;
    qsizetype end = pos + 1;
    while (end < s.size() && end - pos <= 16 && s[end].isLetter())
        ++end;
    // Only [letters] is a marker; other text in brackets belongs to the question.
    if (end == pos + 1 || end >= s.size() || s[end] != u']')
        return Format::Moodle;
    const QString name = s.mid(pos + 1, end - pos - 1).toLower();
    Format format;
    if (name == QLatin1String("html"))
        format = Format::Html;
    else if (name == QLatin1String("moodle"))
        format = Format::Moodle;
    else if (name == QLatin1String("plain"))
        format = Format::Plain;
    else if (name == QLatin1String("markdown"))
        format = Format::Markdown;
    else
        failAt(path, b.lineAt(pos),
               QStringLiteral("unknown text format [%1]; known are [html], [moodle], [plain] and "
                              "[markdown]")
                   .arg(s.mid(pos + 1, end - pos - 1)));
    pos = end + 1;
    return format;
}

void finishBlock(ExchangeFile& file, const Block& b, const QString& path, const QString& category)
{
    if (b.phase == Block::Phase::Title)
        failAt(path, b.lineAt(b.titleOpen), QStringLiteral("the title is not closed with ::"));
    if (b.phase == Block::Phase::Answers)
        failAt(path, b.lineAt(b.open), QStringLiteral("the { of the answers is not closed with }"));

    const QStringView s(b.src);
    ParsedQuestion q;
    q.where = QStringLiteral("%1:%2").arg(path).arg(b.firstLine());
    q.category = category;
    if (b.titleOpen >= 0) {
        q.name = unescape(s.mid(b.titleOpen + 2, b.titleClose - b.titleOpen - 2).trimmed());
        if (isPositiveWholeNumber(q.name))
            q.idText = q.name;
    }

    qsizetype textStart = b.bodyStart;
    const Format format = formatAt(b, textStart, path);
    const qsizetype textEnd = b.open >= 0 ? b.open : s.size();
    QString picture;
    QString pictureAlt;
    q.text = partText(s.mid(textStart, std::max<qsizetype>(0, textEnd - textStart)), format,
                      &picture, &pictureAlt);
    if (b.open < 0) {
        q.kind = QStringLiteral("description");
    } else {
        // Text after the braces makes the answers a missing word in the middle of the text.
        const QStringView after = s.mid(b.close + 1).trimmed();
        if (!after.isEmpty()) {
            QString afterPicture;
            QString afterPictureAlt;
            const QString rest = partText(after, format, &afterPicture, &afterPictureAlt);
            q.text = q.text.isEmpty() ? QStringLiteral("_____ ") + rest
                                      : q.text + QStringLiteral(" _____ ") + rest;
            if (picture.isEmpty()) {
                picture = afterPicture;
                pictureAlt = afterPictureAlt;
            }
        }
        const QStringView inside = s.mid(b.open + 1, b.close - b.open - 1);
        const RawAnswers raw = splitAnswers(inside);
        q.kind = kindOf(inside, raw);
        if (q.kind == QLatin1String("multichoice")) {
            int rightMarks = 0;
            bool weighted = false;
            QVector<std::optional<double>> weights;
            for (const RawAnswer& a : raw.answers) {
                QStringView text = a.text.trimmed();
                weights.append(takeWeight(text));
                weighted = weighted || weights.last().has_value();
                rightMarks += a.mark == u'=' ? 1 : 0;
                QString choicePicture;
                const QString choiceText = ownPartText(text, format, &choicePicture);
                q.choices.append(
                    {choiceText, 0.0, ownPartText(a.feedback, format), !choicePicture.isEmpty()});
            }
            // Any right mark makes a single-answer question (several of them are each
            // accepted); only weights, without one, share the grade among several answers.
            q.single = rightMarks > 0 || !weighted;
            for (qsizetype i = 0; i < raw.answers.size(); ++i) {
                const bool right = raw.answers[i].mark == u'=';
                q.choices[i].fraction = weights[i].value_or(right ? 1.0 : 0.0);
            }
            QStringList general;
            for (const QStringView part : raw.general) {
                const QString text = partText(part, format);
                if (!text.isEmpty())
                    general.append(text);
            }
            q.generalFeedback = general.join(QLatin1String("\n\n"));
        } else if (q.kind == QLatin1String("truefalse")) {
            trueFalse(q, inside, format);
        }
    }
    if (format == Format::Html && namesFileBeside(picture)) {
        q.exhibitName = picture;
        q.exhibitText = pictureAlt;
    }
    addParsedQuestion(file, q);
}

} // namespace

ExchangeFile readGift(const QString& text, const QString& path)
{
    QString source = text;
    if (source.startsWith(QChar(0xFEFF)))
        source.remove(0, 1);
    source.replace(QLatin1String("\r\n"), QLatin1String("\n"));

    ExchangeFile file;
    QString category;
    Block block;
    auto finish = [&] {
        if (!block.isEmpty())
            finishBlock(file, block, path, category);
        block = Block();
    };
    int number = 0;
    for (const QStringView line : QStringView(source).split(u'\n')) {
        ++number;
        if (isCommentLine(line))
            continue;
        if (block.inBraces()) {
            block.append(line, number, path);
            continue;
        }
        // A title after a question's answers closed starts the next question, blank line or
        // not.
        if (block.phase == Block::Phase::After && line.trimmed().startsWith(QLatin1String("::")))
            finish();
        if (line.trimmed().isEmpty()) {
            finish();
            continue;
        }
        if (const auto categoryPath = categoryLine(line)) {
            finish();
            category = categoryName(*categoryPath);
            continue;
        }
        block.append(line, number, path);
    }
    finish();
    return file;
}

namespace {

QString weightText(double percent)
{
    return QString::number(percent, 'g', 7);
}

// The [plain] form keeps a part only when the reader's trimming cannot touch it: escaped line
// breaks are safe at the ends, other white space is not.
bool survivesPlain(const QString& text)
{
    const QString escaped = escape(text);
    return escaped.isEmpty() || (!escaped.front().isSpace() && !escaped.back().isSpace());
}

// textToHtml already writes '>' as "&gt;", so no answer reads as a matching pair; a leading
// "%n%" would still read as a weight.
QString safeHtml(QString html)
{
    if (html.startsWith(u'%'))
        html.replace(0, 1, QLatin1String("&#37;"));
    else if (html.startsWith(u'['))
        html.replace(0, 1, QLatin1String("&#91;")); // never read as a format marker
    return html;
}

bool needsHtml(const ExchangeQuestion& q)
{
    if (!q.exhibitName.isEmpty() || !survivesPlain(q.text) || !survivesPlain(q.explanation))
        return true;
    if (q.explanation.startsWith(u'['))
        return true;
    for (const QString& answer : q.answers) {
        if (!survivesPlain(answer) || answer.contains(QLatin1String("->")) ||
            answer.startsWith(u'['))
            return true;
        if (q.isSingle() && answer.startsWith(u'%'))
            return true;
    }
    return false;
}

QString categoryLineFor(const QString& category)
{
    QString line = QStringLiteral("$CATEGORY: $course$/top");
    for (QString name : category.split(QString::fromUtf16(categorySeparator))) {
        name.replace(u'\n', u' '); // a category line is one line
        name.replace(QLatin1String("/"), QLatin1String("//"));
        // A name that starts with a slash would join the separator before it; the space keeps
        // them apart and is trimmed away by the reader.
        if (name.startsWith(u'/'))
            name.prepend(u' ');
        line += u'/' + name;
    }
    return line + QLatin1String("\n\n");
}

} // namespace

QString writeGift(const QVector<ExchangeQuestion>& questions)
{
    QString out = QStringLiteral("// Corvanti exam questions, GIFT format\n\n");
    QString category;
    for (const ExchangeQuestion& q : questions) {
        if (q.category != category) {
            // Going back to no category needs a line too, or the previous one would carry on.
            out += q.category.isEmpty() ? QStringLiteral("$CATEGORY: $course$/top\n\n")
                                        : categoryLineFor(q.category);
            category = q.category;
        }

        // A numeric name without an ID would come back as an ID, so such a name is left out.
        if (q.id)
            out += QStringLiteral("::%1::").arg(*q.id);
        else if (!q.name.isEmpty() && !isPositiveWholeNumber(q.name.trimmed()))
            out += QLatin1String("::") + escape(q.name) + QLatin1String("::");

        const bool html = needsHtml(q);
        auto part = [html](const QString& text) {
            return escape(html ? safeHtml(textToHtml(text)) : text);
        };
        if (html) {
            QString text = safeHtml(textToHtml(q.text));
            if (!q.exhibitName.isEmpty())
                text += QStringLiteral("<p><img src=\"%1\" alt=\"%2\"></p>")
                            .arg(QFileInfo(q.exhibitName).fileName().toHtmlEscaped(),
                                 textToAttribute(q.exhibitText));
            out += QLatin1String("[html]") + escape(text);
        } else {
            out += QLatin1String("[plain]") + escape(q.text);
        }
        out += QLatin1String("{\n");

        int correctCount = 0;
        for (const bool c : q.correct)
            correctCount += c ? 1 : 0;
        const int count = std::clamp(q.choiceCount, 1, 4);
        for (int i = 0; i < count; ++i) {
            out += u'\t';
            if (q.isSingle())
                out += q.correct[i] ? u'=' : u'~';
            else
                out += QLatin1String("~%") +
                       weightText(q.correct[i] ? 100.0 / correctCount
                                               : -100.0 / (count - correctCount)) +
                       u'%';
            out += part(q.answers[i]) + u'\n';
        }
        if (!q.explanation.isEmpty())
            out += QLatin1String("\t####") + part(q.explanation) + u'\n';
        out += QLatin1String("}\n\n");
    }
    if (out.endsWith(QLatin1String("\n\n")))
        out.chop(1);
    return out;
}
