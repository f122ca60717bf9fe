#include "formats/Aiken.h"

#include "formats/SourceError.h"

#include <QStringView>
#include <algorithm>

namespace {

constexpr char16_t noBreakSpace = 0x00A0;

[[noreturn]] void failAt(const QString& file, int line, const QString& what)
{
    throw SourceError(QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(what));
}

// Moodle trims a line of spaces and tabs only; a no-break space is text.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView trimmedStart(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    return line.mid(i);
}

QStringView trimmedEnd(QStringView line)
{
    qsizetype n = line.size();
    while (n > 0 && isBlank(line[n - 1]))
        --n;
    return line.left(n);
}

QStringView trimmed(QStringView line)
{
    return trimmedStart(trimmedEnd(line));
}

// "A) text", "B. text": a capital letter, ")" or ".", a space or tab. `line` is trimmed.
bool isChoiceLine(QStringView line)
{
    return line.size() >= 3 && line[0] >= u'A' && line[0] <= u'Z' &&
           (line[1] == u')' || line[1] == u'.') && isBlank(line[2]);
}

bool isAnswerLine(QStringView line)
{
    return line.startsWith(QLatin1String("ANSWER:"));
}

// Whether a line of a question text would read as a choice or an ANSWER line, also once the
// no-break spaces and blanks before it are gone: such a line is written with one no-break space
// before it, which the reader takes away again.
bool readsAsSyntax(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && (isBlank(line[i]) || line[i] == QChar(noBreakSpace)))
        ++i;
    const QStringView rest = trimmedEnd(line.mid(i));
    return isChoiceLine(rest) || isAnswerLine(rest);
}

QString letter(qsizetype index)
{
    return QString(QChar(char16_t(u'A' + index)));
}

struct Choice {
    QString text;
    int line;
};

struct Pending {
    int firstLine = 0; ///< 0: between questions
    QStringList textLines;
    QVector<Choice> choices;
};

// A line of the question text as the question keeps it: without the blanks at its end (and, for
// the first line, at its start), without the one no-break space that guards a line that would
// otherwise read as a choice or an ANSWER line.
QString textLine(QStringView raw, bool first)
{
    QStringView line = trimmedEnd(raw);
    if (first)
        line = trimmedStart(line);
    const QStringView start = trimmedStart(line);
    if (start.startsWith(QChar(noBreakSpace)) && readsAsSyntax(start)) {
        const qsizetype at = line.size() - start.size();
        return line.left(at).toString() + start.mid(1).toString();
    }
    return line.toString();
}

void finishQuestion(ExchangeFile& file, Pending& q, QStringView answerLine, int number,
                    const QString& path)
{
    QString value = trimmed(answerLine.mid(7)).toString();
    if (value.isEmpty())
        failAt(path, number,
               QStringLiteral("the ANSWER line names no choice; it names the letter "
                              "of the correct one, as in \"ANSWER: B\""));
    if (value.size() != 1 || value[0].toUpper() < u'A' || value[0].toUpper() > u'Z')
        failAt(path, number,
               QStringLiteral("the ANSWER line names \"%1\"; it names the one letter of the "
                              "correct choice, as in \"ANSWER: B\" (Aiken holds single-answer "
                              "questions only)")
                   .arg(value.left(40)));
    const qsizetype answer = value[0].toUpper().unicode() - u'A';
    if (answer >= q.choices.size())
        failAt(path, number,
               q.choices.isEmpty()
                   ? QStringLiteral("ANSWER: %1, but the question on line %2 has no choices")
                         .arg(value.toUpper())
                         .arg(q.firstLine)
                   : QStringLiteral("ANSWER: %1 is not one of the choices A to %2 of the question "
                                    "on line %3")
                         .arg(value.toUpper(), letter(q.choices.size() - 1))
                         .arg(q.firstLine));

    while (!q.textLines.isEmpty() && q.textLines.last().isEmpty())
        q.textLines.removeLast();
    ParsedQuestion parsed;
    parsed.where = QStringLiteral("%1:%2").arg(path).arg(q.firstLine);
    parsed.kind = QStringLiteral("multichoice");
    parsed.single = true;
    parsed.text = q.textLines.join(u'\n');
    for (qsizetype i = 0; i < q.choices.size(); ++i)
        parsed.choices.append({q.choices[i].text, i == answer ? 1.0 : 0.0, QString()});
    addParsedQuestion(file, parsed);
    q = Pending();
}

} // namespace

ExchangeFile readAiken(const QString& text, const QString& path)
{
    QString source = text;
    if (source.startsWith(QChar(0xFEFF)))
        source.remove(0, 1);
    source.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    source.replace(u'\r', u'\n');

    ExchangeFile file;
    Pending q;
    int number = 0;
    for (const QStringView raw : QStringView(source).split(u'\n')) {
        ++number;
        const QStringView line = trimmed(raw);
        if (isChoiceLine(line)) {
            if (q.firstLine == 0)
                failAt(path, number, QStringLiteral("a choice without a question text before it"));
            const qsizetype expected = q.choices.size();
            if (line[0].unicode() - u'A' != expected)
                failAt(path, number,
                       QStringLiteral("choice %1 where choice %2 belongs; the choices of a "
                                      "question are lettered A, B, C and so on, in order")
                           .arg(line[0])
                           .arg(letter(expected)));
            q.choices.append({trimmed(line.mid(3)).toString(), number});
        } else if (isAnswerLine(line)) {
            if (q.firstLine == 0)
                failAt(path, number,
                       QStringLiteral("an ANSWER line without a question text before it"));
            finishQuestion(file, q, line, number, path);
        } else if (line.isEmpty()) {
            // Blank lines separate questions; inside a question's text they are part of it, and
            // between its choices they are layout.
            if (q.firstLine != 0 && q.choices.isEmpty())
                q.textLines.append(QString());
        } else if (!q.choices.isEmpty()) {
            failAt(path, number,
                   QStringLiteral("text after choice %1 of the question on line %2, where its "
                                  "ANSWER line belongs; a choice is one line")
                       .arg(letter(q.choices.size() - 1))
                       .arg(q.firstLine));
        } else {
            if (q.firstLine == 0)
                q.firstLine = number;
            q.textLines.append(textLine(raw, q.textLines.isEmpty()));
        }
    }
    if (q.firstLine != 0)
        failAt(path, q.firstLine,
               q.choices.isEmpty()
                   ? QStringLiteral("the question has neither choices nor an ANSWER line; the "
                                    "file ends before them")
                   : QStringLiteral("the question has no ANSWER line; the file ends after its "
                                    "choices"));
    return file;
}

namespace {

QString labelOf(const ExchangeQuestion& q)
{
    if (q.id)
        return QStringLiteral("question %1").arg(*q.id);
    const QString text = q.text.simplified();
    return QStringLiteral("question \"%1\"")
        .arg(text.size() > 40 ? text.left(39) + QChar(0x2026) : text);
}

QString block(const ExchangeQuestion& q, int count, int answer)
{
    QString out;
    for (const QStringView line : QStringView(q.text).split(u'\n')) {
        if (readsAsSyntax(line))
            out += QChar(noBreakSpace);
        out += line;
        out += u'\n';
    }
    for (int i = 0; i < count; ++i) {
        QString choice = q.answers[i];
        choice.replace(u'\n', u' ');
        out += letter(i) + QLatin1String(") ") + choice + u'\n';
    }
    out += QLatin1String("ANSWER: ") + letter(answer) + u'\n';
    return out;
}

} // namespace

QString writeAiken(const QVector<ExchangeQuestion>& questions, QStringList* notes)
{
    QStringList questionNotes;
    int explanations = 0;
    int categories = 0;
    int pictures = 0;
    int ids = 0;
    QString out;
    for (const ExchangeQuestion& q : questions) {
        const QString label = labelOf(q);
        const int count = std::clamp(choiceCountOf(q.answers), 0, 4);
        int answer = -1;
        int correctCount = 0;
        for (int i = 0; i < count; ++i) {
            if (q.correct[i]) {
                answer = i;
                ++correctCount;
            }
        }
        if (!q.isSingle()) {
            questionNotes.append(QStringLiteral("%1: a multiple-answer question, which Aiken "
                                                "cannot hold; left out")
                                     .arg(label));
            continue;
        }
        if (correctCount != 1) {
            questionNotes.append(
                QStringLiteral("%1: a single-answer question with %2; left out")
                    .arg(label, counted(correctCount, QStringLiteral("correct choice"),
                                        QStringLiteral("correct choices"))));
            continue;
        }

        // What Aiken cannot hold shows when the question is read back.
        const QString written = block(q, count, answer);
        ExchangeFile back;
        QString failure;
        try {
            back = readAiken(written, QString());
        } catch (const SourceError& e) {
            // Without a file name the message begins ":LINE: ".
            failure = e.message().mid(e.message().indexOf(QLatin1String(": ")) + 2);
        }
        if (back.questions.size() != 1) {
            if (failure.isEmpty() && !back.skipped.isEmpty())
                failure = back.skipped.first().reason;
            questionNotes.append(QStringLiteral("%1: cannot be written as Aiken (%2); left out")
                                     .arg(label, failure));
            continue;
        }
        const ExchangeQuestion& read = back.questions.first();
        QStringList changed;
        if (read.text != q.text)
            changed.append(QStringLiteral("its text (Aiken keeps no spaces at the ends of its "
                                          "lines and no blank lines at its ends)"));
        for (int i = 0; i < count; ++i) {
            if (read.answers[i] == q.answers[i])
                continue;
            changed.append(
                q.answers[i].contains(u'\n')
                    ? QStringLiteral("choice %1 (its lines joined with spaces, as a "
                                     "choice is one line)")
                          .arg(letter(i))
                    : QStringLiteral("choice %1 (without the spaces at its ends)").arg(letter(i)));
        }
        if (!changed.isEmpty())
            questionNotes.append(
                QStringLiteral("%1: Aiken cannot hold %2 exactly; written as it reads back")
                    .arg(label, changed.join(QLatin1String(", "))));

        explanations += q.explanation.isEmpty() ? 0 : 1;
        categories += q.category.isEmpty() ? 0 : 1;
        pictures += q.exhibitName.isEmpty() && q.exhibitData.isEmpty() ? 0 : 1;
        ids += q.id ? 1 : 0;
        if (!out.isEmpty())
            out += u'\n';
        out += written;
    }
    if (notes) {
        *notes += questionNotes;
        const auto heldNot = [&](int n, const QString& what, const QString& left) {
            if (n > 0)
                notes->append(QStringLiteral("Aiken holds no %1; %2 left out").arg(what, left));
        };
        heldNot(
            explanations, QStringLiteral("explanations"),
            counted(explanations, QStringLiteral("explanation"), QStringLiteral("explanations")));
        heldNot(categories, QStringLiteral("categories"),
                QStringLiteral("the category of ") +
                    counted(categories, QStringLiteral("question"), QStringLiteral("questions")));
        heldNot(pictures, QStringLiteral("pictures"),
                counted(pictures, QStringLiteral("picture"), QStringLiteral("pictures")));
        if (ids > 0)
            notes->append(QStringLiteral("Aiken holds no question IDs; %1 left out, and the "
                                         "questions are numbered anew when read back")
                              .arg(counted(ids, QStringLiteral("ID"), QStringLiteral("IDs"))));
    }
    return out;
}

bool looksLikeAiken(const QString& text)
{
    bool choiceSeen = false;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        if (raw.startsWith(QChar(0xFEFF)))
            raw = raw.mid(1);
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        const QStringView line = trimmed(raw);
        if (isChoiceLine(line)) {
            choiceSeen = true;
        } else if (isAnswerLine(line)) {
            const QStringView value = trimmed(line.mid(7));
            if (choiceSeen && value.size() == 1 && value[0].toUpper() >= u'A' &&
                value[0].toUpper() <= u'Z')
                return true;
            choiceSeen = false;
        }
    }
    return false;
}
