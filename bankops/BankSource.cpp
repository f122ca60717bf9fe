/*
 * Reads a bank's source folder of plain-text files into a BankSource: bank.txt with the
 * information fields and categories, exhibit descriptions under exhibits/, and exam1.txt up to
 * exam3.txt with the questions. Each text file goes through readInputFile, then parseEntries
 * splits it into key: value entries with line numbers, joining indented continuation lines through
 * joinValue. readInformation and readExam interpret those entries, and checkQuestion tests each
 * finished question against the bank's categories and exhibits, so exhibits must be loaded before
 * any exam is read. Every error is thrown as a SourceError naming the file and, where known, the
 * line.
 */
#include "bankops/BankSource.h"

#include "store/SafeFile.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

// One key with its joined value; line is the number of the key's own line, used in every error
// about the entry.
struct Entry {
    QString key;
    QString value;
    int line;
};

// Formats errors as "file:line: message" and throws, so callers never continue past a failed
// check.
[[noreturn]] void failAt(const QString& file, int line, const QString& what)
{
    throw SourceError(QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(what));
}

// Goes through readInputFile, so every source file gets the same size limit and error wording; the
// bytes are decoded as UTF-8.
QString readText(const QString& path)
{
    return QString::fromUtf8(readInputFile(path));
}

// One line of a value: a paragraph line (at the value's indentation, or the text after the
// key), a line indented further (kept as it stands, with the indentation beyond the value's), or
// a blank line.
struct ValueLine {
    enum Kind { Paragraph, Indented, Blank } kind;
    QString text;
};

// Joins the lines of a value: the lines of a paragraph flow into one line, a blank line
// separates paragraphs, and further indented lines keep their own lines.
QString joinValue(const QVector<ValueLine>& lines)
{
    QString value;
    int blanks = 0;
    ValueLine::Kind previous = ValueLine::Blank;
    for (const ValueLine& line : lines) {
        // Blanks before the first text are dropped because value is still empty, and trailing
        // blanks are never written since they are flushed only before a later text line.
        if (line.kind == ValueLine::Blank) {
            if (!value.isEmpty())
                ++blanks;
            continue;
        }
        // Example: Paragraph "a", Paragraph "b", Blank, Paragraph "c", Indented "  d" gives "a
        // b\n\nc\n  d".
        if (value.isEmpty())
            value = line.text;
        else if (blanks > 0)
            value += QString(u'\n').repeated(1 + blanks) + line.text;
        else if (line.kind == ValueLine::Paragraph && previous == ValueLine::Paragraph)
            value += u' ' + line.text;
        else
            value += u'\n' + line.text;
        // n blank lines become n+1 newlines, so the empty lines between paragraphs are kept as
        // they were.
        blanks = 0;
        previous = line.kind;
    }
    return value;
}

// Continuation lines may follow a key anywhere below it, so raw lines are collected per entry and
// joined only after the whole file is read.
struct PendingEntry {
    Entry entry;
    QVector<ValueLine> lines;
};

// Splits the text of a source file into its key: value entries, joining continuation lines.
QVector<Entry> parseEntries(const QString& text, const QString& path)
{
    // A key starts with a lowercase letter and may hold digits and underscores; the value must
    // follow the colon after one space, so "key:value" fails while a bare "key:" gives an empty
    // first line.
    static const QRegularExpression keyLine(QStringLiteral("^([a-z][a-z0-9_]*):(?: (.*))?$"));
    const QStringList lines = text.split(u'\n');
    QVector<PendingEntry> pending;
    int blanksBefore = 0; // blank lines since the last key or continuation line
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Strips the carriage return of CRLF files so it never ends up in a value.
        if (line.endsWith(u'\r'))
            line.chop(1);
        const int number = i + 1;
        // Only a '#' in the first column marks a comment; comment lines leave blanksBefore
        // untouched, so one inside a value neither splits nor joins its paragraphs.
        if (line.startsWith(u'#'))
            continue;
        // Tested before the blank check; a line of spaces only is still treated as blank below.
        const bool continuation = line.startsWith(QLatin1String("  "));
        if (line.trimmed().isEmpty()) {
            ++blanksBefore;
            continue;
        }
        if (continuation) {
            if (pending.isEmpty())
                failAt(path, number, QStringLiteral("a continuation line comes before any key"));
            QVector<ValueLine>& value = pending.last().lines;
            // Blank lines count only between two lines of one value.
            for (; blanksBefore > 0; --blanksBefore)
                value.append({ValueLine::Blank, QString()});
            // The line has a non-space character at index 2 or later, so this stops before the
            // line gets shorter than three characters and rest below is never empty.
            while (line.back().isSpace())
                line.chop(1);
            // A third leading space marks an Indented line whose extra spaces are kept: "    code"
            // gives rest "  code".
            const QString rest = line.mid(2);
            value.append(
                {rest.front().isSpace() ? ValueLine::Indented : ValueLine::Paragraph, rest});
            continue;
        }
        // Blank lines just before a key are dropped, so they never reach the previous value.
        blanksBefore = 0;
        const QRegularExpressionMatch m = keyLine.match(line);
        if (!m.hasMatch())
            failAt(path, number, QStringLiteral("expected \"key: value\", found \"%1\"").arg(line));
        PendingEntry e{{m.captured(1), QString(), number}, {}};
        const QString first = m.captured(2).trimmed();
        if (!first.isEmpty())
            e.lines.append({ValueLine::Paragraph, first});
        pending.append(e);
    }
    QVector<Entry> entries;
    entries.reserve(pending.size());
    for (PendingEntry& e : pending) {
        e.entry.value = joinValue(e.lines);
        entries.append(e.entry);
    }
    return entries;
}

QVector<Entry> readEntries(const QString& path)
{
    return parseEntries(readText(path), path);
}

// toInt fails on an empty value, on non-digits and on numbers outside int, and the error points at
// the key's line.
int toNumber(const Entry& e, const QString& path)
{
    bool ok = false;
    const int n = e.value.toInt(&ok);
    if (!ok)
        failAt(path, e.line, QStringLiteral("\"%1\" must be a whole number").arg(e.key));
    return n;
}

void readInformation(BankSource& bank)
{
    const QString path = QDir(bank.directory).filePath(QStringLiteral("bank.txt"));
    const QStringList fields = Schema::informationFields();
    for (const Entry& e : readEntries(path)) {
        // Categories may repeat and keep their order; a question's category is an index into this
        // list.
        if (e.key == QLatin1String("category")) {
            if (e.value.isEmpty())
                failAt(path, e.line, QStringLiteral("a category needs a description"));
            bank.categories.append(e.value);
        } else if (fields.contains(e.key)) {
            if (bank.information.contains(e.key))
                failAt(path, e.line, QStringLiteral("\"%1\" is given twice").arg(e.key));
            bank.information.insert(e.key, e.value);
        } else {
            failAt(path, e.line, QStringLiteral("unknown key \"%1\"").arg(e.key));
        }
    }
    // Missing fields are checked only after the whole file, so unknown or doubled keys are
    // reported first.
    for (const QString& field : fields) {
        if (!bank.information.contains(field))
            throw SourceError(QStringLiteral("%1: \"%2\" is missing").arg(path, field));
    }
    if (bank.categories.isEmpty() || bank.categories.size() > 10)
        throw SourceError(QStringLiteral("%1: a bank needs 1 to 10 categories, found %2")
                              .arg(path)
                              .arg(bank.categories.size()));
}

// Checks run in a fixed order and the first failure throws, reported at the question's own
// "question" line.
void checkQuestion(const SourceQuestion& q, const BankSource& bank)
{
    auto fail = [&](const QString& what) {
        failAt(q.file, q.line, QStringLiteral("question %1: %2").arg(q.id).arg(what));
    };
    if (q.type.isEmpty())
        fail(QStringLiteral("\"type\" is missing"));
    // Zero-based: with three categories, 0 to 2 are valid.
    if (q.category < 0 || q.category >= bank.categories.size())
        fail(QStringLiteral("\"category\" must be 0 to %1").arg(bank.categories.size() - 1));
    if (q.correct.isEmpty())
        fail(QStringLiteral("\"correct\" is missing"));
    // Only single_answer limits the count; any other type accepts one to four correct choices.
    if (q.type == QLatin1String("single_answer") && q.correct.size() != 1)
        fail(QStringLiteral("a single_answer question has exactly one correct choice"));
    if (q.text.isEmpty())
        fail(QStringLiteral("\"text\" is missing"));
    for (int i = 0; i < 4; ++i) {
        if (q.answers[i].isEmpty())
            fail(QStringLiteral("\"answer%1\" is missing").arg(i + 1));
    }
    if (q.explanation.isEmpty())
        fail(QStringLiteral("\"explanation\" is missing"));
    // Relies on bank.exhibits being filled already, which readBankSource does before reading the
    // exams.
    if (!q.exhibit.isEmpty() && !bank.exhibits.contains(q.exhibit))
        fail(
            QStringLiteral("the exhibit \"%1\" has no description exhibits/%1.txt").arg(q.exhibit));
}

QVector<SourceQuestion> readExam(const QVector<Entry>& entries, const QString& path,
                                 const BankSource& bank)
{
    QVector<SourceQuestion> questions;
    QSet<int> ids;
    QSet<QString> seen;
    for (const Entry& e : entries) {
        // A "question" key opens a new record; seen is cleared so each later question may give
        // every key once.
        if (e.key == QLatin1String("question")) {
            SourceQuestion q;
            q.id = toNumber(e, path);
            q.file = path;
            q.line = e.line;
            if (q.id <= 0)
                failAt(path, e.line, QStringLiteral("a question ID must be positive"));
            if (ids.contains(q.id))
                failAt(path, e.line, QStringLiteral("question %1 is given twice").arg(q.id));
            ids.insert(q.id);
            questions.append(q);
            seen.clear();
            continue;
        }
        if (questions.isEmpty())
            failAt(path, e.line,
                   QStringLiteral("\"%1\" comes before the first question").arg(e.key));
        if (seen.contains(e.key))
            failAt(path, e.line, QStringLiteral("\"%1\" is given twice").arg(e.key));
        seen.insert(e.key);
        SourceQuestion& q = questions.last();
        if (e.key == QLatin1String("type")) {
            q.type = e.value;
        } else if (e.key == QLatin1String("category")) {
            q.category = toNumber(e, path);
        } else if (e.key == QLatin1String("correct")) {
            // "2, 4" gives [2, 4]; empty parts are skipped, so "2,,4" is accepted, while a value
            // with no numbers leaves correct empty and checkQuestion reports it missing.
            for (const QString& part : e.value.split(u',', Qt::SkipEmptyParts)) {
                bool ok = false;
                const int choice = part.trimmed().toInt(&ok);
                if (!ok || choice < 1 || choice > 4 || q.correct.contains(choice))
                    failAt(path, e.line, QStringLiteral("\"correct\" lists choice numbers 1 to 4"));
                q.correct.append(choice);
            }
        } else if (e.key == QLatin1String("exhibit")) {
            q.exhibit = e.value;
        } else if (e.key == QLatin1String("text")) {
            q.text = e.value;
        } else if (e.key == QLatin1String("explanation")) {
            q.explanation = e.value;
        } else if (e.key.size() == 7 && e.key.startsWith(QLatin1String("answer")) &&
                   e.key[6] >= u'1' && e.key[6] <= u'4') {
            // The digit after "answer" picks the slot: "answer3" fills answers[2].
            q.answers[e.key[6].unicode() - u'1'] = e.value;
        } else {
            failAt(path, e.line, QStringLiteral("unknown key \"%1\"").arg(e.key));
        }
    }
    if (questions.isEmpty())
        throw SourceError(QStringLiteral("%1: holds no question").arg(path));
    // Checked only after every entry is read, because a question's keys may come in any order.
    for (const SourceQuestion& q : questions)
        checkQuestion(q, bank);
    // Questions come out in ID order whatever their order in the file.
    std::sort(questions.begin(), questions.end(),
              [](const SourceQuestion& a, const SourceQuestion& b) { return a.id < b.id; });
    return questions;
}

} // namespace

QByteArray readInputFile(const QString& path, qint64 maxBytes)
{
    SafeFile::ReadResult read = SafeFile::readFile(path, maxBytes);
    if (read.ok())
        return read.bytes;
    QString reason = read.reason;
    // QFileInfo is asked again only to pick plainer wording; any other failure keeps SafeFile's
    // reason.
    if (read.error == SafeFile::ReadError::NotRegular && QFileInfo(path).isDir())
        reason = QStringLiteral("it is a folder, not a file");
    else if (read.error == SafeFile::ReadError::Unreadable && !QFileInfo(path).isReadable())
        reason = QStringLiteral("you have no permission to read it");
    throw SourceError(QStringLiteral("%1: cannot be read: %2").arg(path, reason));
}

QVector<SourceQuestion> parseExamSource(const QString& text, const QString& path,
                                        const BankSource& bank)
{
    return readExam(parseEntries(text, path), path, bank);
}

BankSource readBankSource(const QString& directory)
{
    BankSource bank;
    bank.directory = directory;
    // Tells an existing file apart from a path that does not exist, for the message.
    if (!QFileInfo(directory).isDir())
        throw SourceError(QStringLiteral("%1: cannot be read: %2")
                              .arg(directory, QFileInfo::exists(directory)
                                                  ? QStringLiteral("it is a file, not a folder")
                                                  : QStringLiteral("there is no such folder")));
    readInformation(bank);

    // A missing exhibits folder yields an empty list, so exhibits are optional; each key is the
    // file name without ".txt".
    const QDir exhibits(QDir(directory).filePath(QStringLiteral("exhibits")));
    for (const QString& name :
         exhibits.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        bank.exhibits.insert(name.chopped(4), readText(exhibits.filePath(name)));

    // Exam files must be numbered without gaps: reading stops at the first missing one, so
    // exam3.txt is ignored without exam2.txt.
    for (int n = 1; n <= 3; ++n) {
        const QString path = QDir(directory).filePath(QStringLiteral("exam%1.txt").arg(n));
        if (!QFile::exists(path))
            break;
        bank.exams.append(readExam(readEntries(path), path, bank));
    }
    if (bank.exams.isEmpty())
        throw SourceError(QStringLiteral("%1: exam1.txt is missing").arg(directory));
    return bank;
}
