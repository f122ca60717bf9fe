#include "tools/BankExchange.h"

#include "shell/Exhibit.h"
#include "store/Database.h"
#include "store/Limits.h"
#include "store/SafeFile.h"
#include "store/Schema.h"
#include "tools/BankBuilder.h"
#include "tools/BankSource.h"
#include "formats/Gift.h"
#include "formats/MoodleXml.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <numeric>

namespace {

constexpr int maxCategories = 10;
const QString defaultCategory = QStringLiteral("General");

// The image format of picture bytes ("png", "jpeg"...), empty when they are no picture.
QString pictureFormat(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return {};
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > 64LL * 1024 * 1024)
        return {};
    return QString::fromLatin1(reader.format());
}

struct Picture {
    QString fileName;
    QByteArray bytes;
    QString text; ///< its text alternative, written beside it; empty for none
};

// The picture a question brings, loaded and checked; empty with a note when it cannot be used.
Picture questionPicture(const ExchangeQuestion& q, int exam, int id, const QDir& sourceFolder,
                        ImportReport& report)
{
    if (q.exhibitName.isEmpty())
        return {};
    const auto leaveOut = [&](const QString& why) {
        report.notes.append(
            QStringLiteral("%1 (question %2): %3; the question is kept without an exhibit")
                .arg(q.where, QString::number(id), why));
        return Picture{};
    };
    QByteArray bytes = q.exhibitData;
    if (bytes.isEmpty()) {
        // A GIFT file names its pictures; they lie beside it.
        const SafeFile::ReadResult read =
            SafeFile::readInFolder(sourceFolder, q.exhibitName, Limits::pictureFileBytes);
        if (read.error == SafeFile::ReadError::NotFound ||
            read.error == SafeFile::ReadError::NotPlainName)
            return leaveOut(QStringLiteral("the picture \"%1\" was not found").arg(q.exhibitName));
        if (!read.ok())
            return leaveOut(QStringLiteral("the picture \"%1\" cannot be read: %2")
                                .arg(q.exhibitName, read.reason));
        bytes = read.bytes;
    } else if (bytes.size() > Limits::pictureFileBytes) {
        return leaveOut(QStringLiteral("the picture \"%1\" is larger than %2, the most the "
                                       "program reads")
                            .arg(q.exhibitName, Limits::megabytes(Limits::pictureFileBytes)));
    }
    QString format = pictureFormat(bytes);
    if (format.isEmpty())
        return leaveOut(
            QStringLiteral("\"%1\" is not a picture the program can show").arg(q.exhibitName));
    if (format == QLatin1String("jpeg"))
        format = QStringLiteral("jpg");
    Picture picture{QStringLiteral("exam%1_%2.%3").arg(exam).arg(id).arg(format), bytes,
                    plainExhibitText(q.exhibitText)};
    if (picture.text.toUtf8().size() > Limits::exhibitTextBytes) {
        report.notes.append(
            QStringLiteral("%1 (question %2): the picture's text alternative is "
                           "longer than %3, the most the program reads; the "
                           "picture is kept without it")
                .arg(q.where, QString::number(id), Limits::megabytes(Limits::exhibitTextBytes)));
        picture.text.clear();
    }
    return picture;
}

// Whether `a` and `b` name the same file (either may not exist yet).
bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo first(a), second(b);
    if (QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath()))
        return true;
    return first.exists() && second.exists() &&
           first.canonicalFilePath() == second.canonicalFilePath();
}

// What becomes of the text alternative beside one imported picture.
enum class TextStep { None, Write, Remove };

// The text alternative of `picture` goes beside it as NAME.txt; one there already that belongs
// to an earlier, different picture of that name is removed, so it never describes the new one.
// A text that would replace the questions file or the bank is left out with a note.
TextStep textStep(Picture& picture, const QString& where, int id, const QDir& bankFolder,
                  const QStringList& keep, ImportReport& report)
{
    if (picture.fileName.isEmpty())
        return TextStep::None;
    const QString textPath = bankFolder.filePath(exhibitTextName(picture.fileName));
    for (const QString& kept : keep) {
        if (!sameFile(textPath, kept))
            continue;
        if (!picture.text.isEmpty())
            report.notes.append(QStringLiteral("%1 (question %2): the picture's text alternative "
                                               "would replace %3; the picture is kept without it")
                                    .arg(where, QString::number(id), kept));
        picture.text.clear();
        return TextStep::None;
    }
    if (!picture.text.isEmpty())
        return TextStep::Write;
    const QFileInfo there(textPath);
    if (there.isSymLink() || !there.isFile())
        return TextStep::None;
    const SafeFile::ReadResult old =
        SafeFile::readInFolder(bankFolder, picture.fileName, Limits::pictureFileBytes);
    if (old.ok() && old.bytes == picture.bytes)
        return TextStep::None; // the same picture: its text still fits
    report.notes.append(QStringLiteral("%1 (question %2): %3, the text of an earlier picture of "
                                       "that name, was removed")
                            .arg(where, QString::number(id), textPath));
    return TextStep::Remove;
}

// Writes the file at `path` whole, in its folder, never through a link standing under its name.
void writeFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo file(path);
    QString reason;
    if (!SafeFile::writeInFolder(file.absoluteDir(), file.fileName(), bytes, reason))
        throw SourceError(QStringLiteral("%1: cannot be written: %2").arg(path, reason));
}

// IDs as the file gives them when every question has its own; otherwise 1, 2, 3... in file order.
QVector<int> questionIds(const QVector<ExchangeQuestion>& questions, ImportReport& report)
{
    QVector<int> ids;
    QSet<int> seen;
    for (const ExchangeQuestion& q : questions) {
        if (!q.id || seen.contains(*q.id))
            break;
        seen.insert(*q.id);
        ids.append(*q.id);
    }
    if (ids.size() == questions.size())
        return ids;
    ids.clear();
    for (int i = 1; i <= questions.size(); ++i)
        ids.append(i);
    report.notes.append(QStringLiteral("not every question has an ID of its own; the questions "
                                       "are numbered 1 to %1 in the order of the file")
                            .arg(questions.size()));
    return ids;
}

// The text alternative beside a bank's picture, read as the program reads it; a text that is
// there but cannot be read is left out, with a note in `notes` when given.
QString exportedText(const QDir& bankFolder, const QString& picture, int exam, qint64 id,
                     QStringList* notes)
{
    const QString name = exhibitTextName(picture);
    if (name.isEmpty())
        return {};
    const SafeFile::ReadResult read =
        SafeFile::readInFolder(bankFolder, name, Limits::exhibitTextBytes);
    if (read.ok())
        return plainExhibitText(QString::fromUtf8(read.bytes));
    if (read.error != SafeFile::ReadError::NotFound && notes)
        notes->append(QStringLiteral("exam %1, question %2: the text alternative \"%3\" cannot "
                                     "be read: %4; the picture is exported without it")
                          .arg(exam)
                          .arg(id)
                          .arg(name, read.reason));
    return {};
}

void createBank(const QString& bankFile, const QString& sourcePath, const EditionSettings& edition)
{
    writeNewBank(bankFile, [&](Database& db) {
        Schema::create(db, edition.ExamCount);
        db.execute(QStringLiteral("INSERT INTO %1 (test_name, number_of_questions) VALUES (?, ?)")
                       .arg(quoteName(Schema::informationTable)),
                   {QFileInfo(sourcePath).completeBaseName(), QString::number(edition.DrawSize)});
    });
}

} // namespace

ExchangeFormat exchangeFormatOf(const QString& path, const QByteArray& head)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xml"))
        return ExchangeFormat::MoodleXml;
    if (suffix == QLatin1String("gift") || suffix == QLatin1String("txt"))
        return ExchangeFormat::Gift;
    QByteArray start = head.left(64);
    if (start.startsWith("\xEF\xBB\xBF"))
        start = start.mid(3);
    return start.trimmed().startsWith('<') ? ExchangeFormat::MoodleXml : ExchangeFormat::Gift;
}

ExchangeFile readExchangeFile(const QString& path)
{
    const QByteArray bytes = readInputFile(path);
    if (exchangeFormatOf(path, bytes) == ExchangeFormat::MoodleXml)
        return readMoodleXml(bytes, path);
    return readGift(QString::fromUtf8(bytes), path);
}

ImportReport importQuestions(const ExchangeFile& file, const QString& sourcePath,
                             const QString& bankFile, int exam, const EditionSettings& edition)
{
    ImportReport report;
    report.skipped = file.skipped;
    if (exam < 1 || exam > edition.ExamCount)
        throw SourceError(QStringLiteral("%1: there is no exam %2; the bank has exams 1 to %3")
                              .arg(bankFile)
                              .arg(exam)
                              .arg(edition.ExamCount));
    if (file.questions.size() < edition.DrawSize)
        throw SourceError(
            QStringLiteral("%1: only %2 of its questions can be taken (%3 skipped), fewer than "
                           "the %4 an exam draws; nothing was imported")
                .arg(sourcePath)
                .arg(file.questions.size())
                .arg(file.skipped.size())
                .arg(edition.DrawSize));

    const QVector<int> ids = questionIds(file.questions, report);
    QVector<int> order(file.questions.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return ids[a] < ids[b]; });

    const bool created = !QFileInfo::exists(bankFile);
    if (created)
        createBank(bankFile, sourcePath, edition);
    try {
        Database db = Database::open(bankFile);
        // The bank's categories by position; the file's new ones come after them.
        QStringList categories;
        QSqlQuery rows = db.query(QStringLiteral("SELECT cat_desc FROM cat ORDER BY sl_no"));
        while (rows.next())
            categories.append(rows.value(0).toString());
        rows.finish();
        const int existing = int(categories.size());
        for (const ExchangeQuestion& q : file.questions) {
            const QString name = q.category.isEmpty() ? defaultCategory : q.category;
            if (!categories.contains(name))
                categories.append(name);
        }
        if (categories.size() > maxCategories)
            throw SourceError(
                QStringLiteral("%1: the bank would have %2 categories, more than the %3 a score "
                               "sheet shows; nothing was imported")
                    .arg(sourcePath)
                    .arg(categories.size())
                    .arg(maxCategories));

        const QDir sourceFolder = QFileInfo(sourcePath).absoluteDir();
        const QDir bankFolder = QFileInfo(bankFile).absoluteDir();
        QVector<Picture> pictures(file.questions.size());
        QVector<TextStep> textSteps(file.questions.size());
        for (int i = 0; i < file.questions.size(); ++i) {
            pictures[i] = questionPicture(file.questions[i], exam, ids[i], sourceFolder, report);
            textSteps[i] = textStep(pictures[i], file.questions[i].where, ids[i], bankFolder,
                                    {sourcePath, bankFile}, report);
        }
        // A link or a folder under a picture's name, or its text's, refuses the import before
        // anything is written; writing never goes through one either way.
        for (int i = 0; i < pictures.size(); ++i) {
            const Picture& picture = pictures[i];
            if (picture.fileName.isEmpty())
                continue;
            QStringList names{picture.fileName};
            if (textSteps[i] == TextStep::Write)
                names.append(exhibitTextName(picture.fileName));
            for (const QString& name : names) {
                const QString path = bankFolder.filePath(name);
                const QString reason = SafeFile::refusal(path);
                if (!reason.isEmpty())
                    throw SourceError(
                        QStringLiteral("%1: cannot be written: %2; nothing was imported")
                            .arg(path, reason));
            }
        }

        db.transaction([&] {
            db.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(Schema::examTable(exam)));
            db.execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(Schema::keyTable(exam)));
            for (const QString& statement : Schema::examStatements(exam))
                db.execute(statement);
            QSqlQuery top = db.query(QStringLiteral("SELECT coalesce(max(sl_no), 0) FROM cat"));
            const int last = top.next() ? top.value(0).toInt() : 0;
            top.finish();
            for (int k = existing; k < categories.size(); ++k)
                db.execute(QStringLiteral("INSERT INTO cat (sl_no, cat_desc) VALUES (?, ?)"),
                           {last + 1 + k - existing, categories[k]});
            for (int i : order) {
                const ExchangeQuestion& q = file.questions[i];
                QuestionRow row;
                row.id = ids[i];
                for (int c = 0; c < 4; ++c) {
                    row.correct[c] = q.correct[c];
                    row.answers[c] = q.answers[c];
                }
                row.text = q.text;
                row.explanation = q.explanation;
                row.type = q.type;
                row.diagram = pictures[i].fileName;
                row.category =
                    int(categories.indexOf(q.category.isEmpty() ? defaultCategory : q.category));
                row.categoryName = categories[row.category];
                insertQuestion(db, exam, row);
            }
            // The pictures go in place last, so a refused import leaves none behind.
            for (int i = 0; i < pictures.size(); ++i) {
                const Picture& picture = pictures[i];
                if (picture.fileName.isEmpty())
                    continue;
                writeFile(bankFolder.filePath(picture.fileName), picture.bytes);
                const QString textPath = bankFolder.filePath(exhibitTextName(picture.fileName));
                if (textSteps[i] == TextStep::Write)
                    writeFile(textPath, (picture.text + u'\n').toUtf8());
                else if (textSteps[i] == TextStep::Remove)
                    QFile::remove(textPath);
            }
        });
    } catch (...) {
        if (created)
            QFile::remove(bankFile);
        throw;
    }
    report.imported = int(file.questions.size());
    return report;
}

QVector<ExchangeQuestion> exportQuestions(const QString& bankFile, int exam, QStringList* notes)
{
    Database db = Database::open(bankFile);
    Schema::requireKeyTable(db, exam);
    QStringList categories;
    if (!db.storedTableName(Schema::categoryTable).isEmpty()) {
        QSqlQuery rows = db.query(QStringLiteral("SELECT cat_desc FROM cat ORDER BY sl_no"));
        while (rows.next())
            categories.append(rows.value(0).toString());
    }
    QHash<qint64, int> categoryOf;
    if (!db.storedTableName(Schema::examTable(exam)).isEmpty()) {
        QSqlQuery rows =
            db.query(QStringLiteral("SELECT ID, catid FROM %1").arg(Schema::examTable(exam)));
        while (rows.next())
            categoryOf.insert(rows.value(0).toLongLong(), rows.value(1).toInt());
    }
    const QDir bankFolder = QFileInfo(bankFile).absoluteDir();
    QVector<ExchangeQuestion> questions;
    QSqlQuery rows =
        db.query(QStringLiteral("SELECT ID, correctanswer1, correctanswer2, correctanswer3, "
                                "correctanswer4, question, answer1, answer2, answer3, answer4, "
                                "explanation, question_type, diagram1 FROM %1 ORDER BY ID")
                     .arg(Schema::keyTable(exam)));
    while (rows.next()) {
        ExchangeQuestion q;
        const qint64 id = rows.value(0).toLongLong();
        q.id = int(id);
        q.name = QString::number(id);
        for (int i = 0; i < 4; ++i) {
            q.correct[i] = rows.value(1 + i).toInt() != 0;
            q.answers[i] = rows.value(6 + i).toString();
        }
        q.choiceCount = choiceCountOf(q.answers);
        q.text = rows.value(5).toString();
        q.explanation = rows.value(10).toString();
        q.type = rows.value(11).toString();
        const int category = categoryOf.value(id, -1);
        q.category =
            category >= 0 && category < categories.size() ? categories[category] : QString();
        const QString picture = rows.value(12).toString().trimmed();
        if (!picture.isEmpty()) {
            // Only a picture in the bank's own folder goes out with the questions.
            SafeFile::ReadResult read =
                SafeFile::readInFolder(bankFolder, picture, Limits::pictureFileBytes);
            QString problem;
            if (!read.ok())
                problem = QStringLiteral("cannot be read: ") + read.reason;
            else if (pictureFormat(read.bytes).isEmpty())
                problem = QStringLiteral("is not a picture the program can show");
            if (problem.isEmpty()) {
                q.exhibitName = picture;
                q.exhibitData = read.bytes;
                q.exhibitText = exportedText(bankFolder, picture, exam, id, notes);
            } else if (notes) {
                notes->append(
                    QStringLiteral("exam %1, question %2: the exhibit \"%3\" %4; the question is "
                                   "exported without it")
                        .arg(exam)
                        .arg(id)
                        .arg(picture, problem));
            }
        }
        questions.append(q);
    }
    return questions;
}

void writeExchangeFile(const QVector<ExchangeQuestion>& questions, const QString& path)
{
    if (exchangeFormatOf(path) == ExchangeFormat::MoodleXml) {
        writeFile(path, writeMoodleXml(questions));
        return;
    }
    writeFile(path, writeGift(questions).toUtf8());
    const QDir folder = QFileInfo(path).absoluteDir();
    for (const ExchangeQuestion& q : questions) {
        if (q.exhibitName.isEmpty() || q.exhibitData.isEmpty())
            continue;
        const QString picture = folder.filePath(q.exhibitName);
        const SafeFile::ReadResult there =
            SafeFile::readInFolder(folder, q.exhibitName, Limits::pictureFileBytes);
        if (there.error == SafeFile::ReadError::NotFound) {
            writeFile(picture, q.exhibitData);
            continue;
        }
        // A picture of that name already there is kept; it must be the same one.
        if (there.error != SafeFile::ReadError::TooLarge && !there.ok())
            throw SourceError(
                QStringLiteral("%1: cannot be written: %2").arg(picture, there.reason));
        if (there.bytes != q.exhibitData)
            throw SourceError(QStringLiteral("%1: a different picture of that name is already "
                                             "there; it was left as it is")
                                  .arg(picture));
    }
}
