#include "bankops/BankCheck.h"

#include "bankops/BankSource.h"
#include "shell/Exhibit.h"
#include "store/AnswerFlags.h"
#include "store/Database.h"
#include "store/Limits.h"
#include "store/SafeFile.h"
#include "store/Schema.h"
#include "store/StoreError.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QSet>
#include <QSqlQuery>

namespace {

constexpr int maxCategories = 10;

class Checker {
public:
    Checker(Database& db, const QString& bankFile, const EditionSettings& edition)
        : m_db(db), m_folder(QFileInfo(bankFile).absoluteDir()), m_edition(edition)
    {
    }

    /// What run() found that leaves the bank usable.
    const QVector<BankFinding>& notes() const { return m_notes; }

    QVector<BankFinding> run()
    {
        int categories = 0;
        try {
            QSqlQuery count = m_db.query(QStringLiteral("SELECT count(*) FROM cat"));
            categories = count.next() ? count.value(0).toInt() : 0;
        } catch (const StoreError& e) {
            add(0, std::nullopt, e.message());
        }
        try {
            // Category k is the (k+1)-th row of the category table: its name, for the findings.
            QSqlQuery names =
                m_db.query(QStringLiteral("SELECT cat_desc FROM cat ORDER BY sl_no LIMIT %1")
                               .arg(maxCategories));
            while (names.next())
                m_categoryNames.append(names.value(0).toString().simplified());
        } catch (const StoreError&) {
            // told above, or the names are simply not given
        }
        if (categories > maxCategories)
            add(0, std::nullopt,
                QStringLiteral("%1 categories; a score sheet shows at most %2")
                    .arg(categories)
                    .arg(maxCategories));
        for (int n = 1; n <= m_edition.ExamCount; ++n) {
            try {
                Schema::requireExamTables(m_db, n);
            } catch (const StoreError& e) {
                add(n, std::nullopt, e.message());
                continue;
            }
            checkExam(n, categories);
        }
        return m_findings;
    }

private:
    void add(int exam, std::optional<qint64> id, const QString& text)
    {
        m_findings.append({exam, id, text});
    }

    QSqlQuery query(const QString& sql) { return m_db.query(sql); }

    bool rowsIn(const QString& table)
    {
        QSqlQuery any = query(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(table));
        return any.next();
    }

    void checkExam(int n, int categories)
    {
        const QString exam = Schema::examTable(n);
        const QString key = Schema::keyTable(n);
        QSqlQuery count = query(QStringLiteral("SELECT count(*) FROM %1").arg(exam));
        const qint64 questions = count.next() ? count.value(0).toLongLong() : 0;
        count.finish();
        // An exam with no question at all is one finding, not one for each of its categories.
        if (questions == 0 && !rowsIn(key)) {
            add(n, std::nullopt, QStringLiteral("no questions"));
            return;
        }
        if (questions < m_edition.DrawSize)
            add(n, std::nullopt,
                QStringLiteral("%1, fewer than the %2 an exam draws")
                    .arg(
                        counted(questions, QStringLiteral("question"), QStringLiteral("questions")))
                    .arg(m_edition.DrawSize));

        for (const auto& [from, to] : {std::pair{exam, key}, std::pair{key, exam}}) {
            QSqlQuery missing = query(QStringLiteral("SELECT ID FROM %1 WHERE ID NOT IN (SELECT "
                                                     "ID FROM %2) ORDER BY ID")
                                          .arg(from, to));
            while (missing.next())
                add(n, missing.value(0).toLongLong(),
                    QStringLiteral("in %1 but not in %2").arg(from, to));
        }

        checkChoices(n, exam, key);

        QSqlQuery answered = query(QStringLiteral("SELECT ID FROM %1%2 ORDER BY ID")
                                       .arg(exam, Schema::answeredCondition()));
        while (answered.next())
            add(n, answered.value(0).toLongLong(),
                QStringLiteral("answer flags set in %1; they must all be No").arg(exam));
        answered.finish();

        QSqlQuery outside =
            query(QStringLiteral("SELECT ID, catid FROM %1 WHERE catid IS NULL OR typeof(catid) <> "
                                 "'integer' OR catid < 0 OR catid >= %2 ORDER BY ID")
                      .arg(exam)
                      .arg(categories));
        while (outside.next())
            add(n, outside.value(0).toLongLong(),
                QStringLiteral("category %1 is not one of the bank's %2 categories")
                    .arg(outside.value(1).toString())
                    .arg(categories));
        outside.finish();
        QSet<int> used;
        QSqlQuery usedCategories = query(QStringLiteral("SELECT DISTINCT catid FROM %1").arg(exam));
        while (usedCategories.next())
            used.insert(usedCategories.value(0).toInt());
        usedCategories.finish();
        for (int k = 0; k < std::min(categories, maxCategories); ++k)
            if (!used.contains(k))
                add(n, std::nullopt,
                    m_categoryNames.value(k).isEmpty()
                        ? QStringLiteral("no question in category %1").arg(k)
                        : QStringLiteral("no question in category %1 \"%2\"")
                              .arg(k)
                              .arg(m_categoryNames.value(k)));

        checkExhibits(n, exam);
    }

    // The choices of each question as the key holds them: two to four leading answer texts, no
    // text after an empty one, no correct flag on an empty text, and the right number of
    // correct choices among the question's own. The exam table shows the same choices. The
    // texts are read as the screens read them, in the statement, so none is fetched whole.
    void checkChoices(int n, const QString& exam, const QString& key)
    {
        QStringList columns{QStringLiteral("k.ID"), QStringLiteral("k.question_type")};
        QStringList examShown;
        for (int i = 1; i <= maxChoices; ++i) {
            columns << QStringLiteral("k.correctanswer%1").arg(i)
                    << choiceTextCondition(QStringLiteral("k"), i);
            examShown << choiceShownCondition(QStringLiteral("e"), i);
        }
        columns << QStringLiteral("e.ID") << examShown.join(QStringLiteral(" + "));
        QSqlQuery keys = query(QStringLiteral("SELECT %1 FROM %2 AS k LEFT JOIN %3 AS e ON e.ID "
                                              "= k.ID ORDER BY k.ID")
                                   .arg(columns.join(QStringLiteral(", ")), key, exam));
        while (keys.next()) {
            const qint64 id = keys.value(0).toLongLong();
            const bool single = keys.value(1).toString() == QLatin1String("single_answer");
            bool flagged[maxChoices];
            bool text[maxChoices];
            for (int i = 0; i < maxChoices; ++i) {
                flagged[i] = keys.value(2 + 2 * i).toInt() != 0;
                text[i] = keys.value(3 + 2 * i).toInt() != 0;
            }
            int count = 0;
            while (count < maxChoices && text[count])
                ++count;
            if (count < 2)
                add(n, id,
                    QStringLiteral("%1; a question needs at least two")
                        .arg(counted(count, QStringLiteral("choice"), QStringLiteral("choices"))));
            for (int i = count + 1; i < maxChoices; ++i)
                if (text[i]) {
                    add(n, id,
                        QStringLiteral("choice %1 is empty but choice %2 after it is not; only "
                                       "the choices before the gap are shown")
                            .arg(letter(count), letter(i)));
                    break;
                }
            int correct = 0;
            for (int i = 0; i < maxChoices; ++i) {
                if (flagged[i] && !text[i])
                    add(n, id,
                        QStringLiteral("choice %1 is correct in the key but has no text")
                            .arg(letter(i)));
                correct += flagged[i] && i < count;
            }
            if (single && correct != 1)
                add(n, id,
                    QStringLiteral("a single-answer question with %1 in the key")
                        .arg(counted(correct, QStringLiteral("correct choice"),
                                     QStringLiteral("correct choices"))));
            else if (!single && correct == 0)
                add(n, id, QStringLiteral("no correct choice in the key"));
            const int examCount = keys.value(2 + 2 * maxChoices + 1).toInt();
            if (!keys.value(2 + 2 * maxChoices).isNull() && examCount != count)
                add(n, id,
                    QStringLiteral("%1 in %2 but %3 in %4")
                        .arg(
                            counted(examCount, QStringLiteral("choice"), QStringLiteral("choices")),
                            exam,
                            counted(count, QStringLiteral("choice"), QStringLiteral("choices")),
                            key));
        }
    }

    static QString letter(int i) { return QString(QChar(u'A' + i)); }

    void checkExhibits(int n, const QString& exam)
    {
        QHash<QString, QString> problems; // picture name -> what is wrong, empty when it is fine
        QHash<QString, QString> textProblems; // the same for its text alternative
        QSqlQuery rows = query(QStringLiteral("SELECT ID, diagram1 FROM %1 WHERE diagram1 IS NOT "
                                              "NULL AND trim(diagram1) <> '' ORDER BY ID")
                                   .arg(exam));
        while (rows.next()) {
            const QString name = rows.value(1).toString().trimmed();
            const qint64 id = rows.value(0).toLongLong();
            auto found = problems.find(name);
            if (found == problems.end())
                found = problems.insert(name, pictureProblem(name));
            if (!found->isEmpty()) {
                add(n, id, QStringLiteral("the exhibit \"%1\" %2").arg(name, *found));
                continue;
            }
            auto text = textProblems.find(name);
            if (text == textProblems.end())
                text = textProblems.insert(name, textProblem(name));
            if (!text->isEmpty())
                m_notes.append({n, id, QStringLiteral("the exhibit \"%1\" %2").arg(name, *text)});
        }
    }

    // Read as the program reads a text alternative.
    QString textProblem(const QString& picture) const
    {
        const QString name = exhibitTextName(picture);
        const QString unread = QStringLiteral("; a screen reader cannot read it out");
        if (name.isEmpty())
            return QStringLiteral("can have no text alternative") + unread;
        const SafeFile::ReadResult read =
            SafeFile::readInFolder(m_folder, name, Limits::exhibitTextBytes);
        switch (read.error) {
        case SafeFile::ReadError::None:
            break;
        case SafeFile::ReadError::NotFound:
            return QStringLiteral("has no text alternative \"%1\" beside it").arg(name) + unread;
        default:
            return QStringLiteral("has a text alternative \"%1\" that cannot be read: %2")
                       .arg(name, read.reason) +
                   unread;
        }
        if (plainExhibitText(QString::fromUtf8(read.bytes)).isEmpty())
            return QStringLiteral("has an empty text alternative \"%1\"").arg(name) + unread;
        return {};
    }

    // Read as the programs read an exhibit: a plain file in the bank's folder, never through a
    // link, never waiting on a FIFO.
    QString pictureProblem(const QString& name) const
    {
        SafeFile::ReadResult read =
            SafeFile::readInFolder(m_folder, name, Limits::pictureFileBytes);
        switch (read.error) {
        case SafeFile::ReadError::None:
            break;
        case SafeFile::ReadError::NotPlainName:
            return QStringLiteral("is not a file name in the bank's folder");
        case SafeFile::ReadError::NotFound:
            return QStringLiteral("is not in the bank's folder");
        default:
            return QStringLiteral("cannot be read: ") + read.reason;
        }
        QBuffer buffer(&read.bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        if (!reader.canRead() || reader.read().isNull())
            return QStringLiteral("cannot be read as a picture");
        return {};
    }

    Database& m_db;
    QDir m_folder;
    EditionSettings m_edition;
    QVector<BankFinding> m_findings;
    QVector<BankFinding> m_notes;
    QStringList m_categoryNames; ///< by category number, as far as the bank names them
};

} // namespace

QString BankFinding::toString() const
{
    if (exam == 0)
        return text;
    if (!id)
        return QStringLiteral("exam %1: %2").arg(exam).arg(text);
    return QStringLiteral("exam %1, question %2: %3").arg(exam).arg(*id).arg(text);
}

QVector<BankFinding> checkBank(const QString& bankFile, const EditionSettings& edition,
                               QVector<BankFinding>* notes)
{
    try {
        Database db = Database::open(bankFile);
        Checker checker(db, bankFile, edition);
        QVector<BankFinding> findings = checker.run();
        if (notes)
            *notes = checker.notes();
        return findings;
    } catch (const StoreError& e) {
        return {{0, std::nullopt, e.message()}};
    }
}
