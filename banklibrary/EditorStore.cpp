/*
 * Runs the question editor's SQL on one connection that db() opens on first use and close()
 * discards. Reads serve the table (IDs with categories, short summaries), the search (texts paged
 * by ID) and the edit form, which joins a question's answer-key row with its exam-table row.
 * Writes go through written(), which closes the connection when a StoreError escapes so that the
 * next db() call opens a new one; save and remove put all their statements in one transaction.
 * examQuestionCount stands apart and opens its own connection to count one exam's answer key.
 */
#include "banklibrary/EditorStore.h"

#include "store/Schema.h"
#include "store/StoreError.h"

#include <QFileInfo>
#include <QSqlQuery>

namespace {

// A choice a question does not have is stored empty, not null, as every reader expects.
QString stored(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

EditorStore::EditorStore(QString bankFile) : m_file(std::move(bankFile)) {}

void EditorStore::close()
{
    // Resetting the optional destroys the Database; db() opens a new one on its next call.
    m_db.reset();
}

void EditorStore::written(const std::function<void()>& write)
{
    try {
        // Only StoreError closes the connection; any other exception passes through with the
        // connection left open.
        write();
    } catch (const StoreError&) {
        // A connection that failed to write is not trusted with the next: it is opened anew.
        close();
        throw;
    }
}

Database& EditorStore::db()
{
    // Opened on first use, so constructing the store does not touch the file.
    if (!m_db)
        m_db.emplace(Database::open(m_file));
    return *m_db;
}

QStringList EditorStore::categories()
{
    QStringList names;
    // Ordering by sl_no keeps the categories in the order save() adds them, each new one taking
    // the highest sl_no plus one.
    QSqlQuery rows = db().query(QStringLiteral("SELECT cat_desc FROM %1 ORDER BY sl_no")
                                    .arg(quoteName(Schema::categoryTable)));
    while (rows.next())
        names.append(rows.value(0).toString());
    db().requireWholeRead(rows);
    return names;
}

void EditorStore::forEachQuestion(int exam,
                                  const std::function<void(qint64 id, qint64 category)>& row)
{
    db().forEachNumberPair(
        QStringLiteral("SELECT ID, catid FROM %1").arg(quoteName(Schema::examTable(exam))), row);
}

QVector<EditorSummary> EditorStore::summaries(int exam, qint64 firstId, qint64 lastId,
                                              int textLength)
{
    QVector<EditorSummary> found;
    // substr from position 1 keeps the first textLength characters, and BETWEEN includes both
    // firstId and lastId.
    QSqlQuery rows =
        db().query(QStringLiteral("SELECT ID, question_type, substr(question, 1, ?) FROM %1 "
                                  "WHERE ID BETWEEN ? AND ? ORDER BY ID")
                       .arg(quoteName(Schema::examTable(exam))),
                   {textLength, firstId, lastId});
    while (rows.next())
        found.append(
            {rows.value(0).toLongLong(), rows.value(1).toString(), rows.value(2).toString()});
    db().requireWholeRead(rows);
    return found;
}

QVector<EditorTexts> EditorStore::texts(int exam, qint64 afterId, int limit)
{
    QVector<EditorTexts> found;
    found.reserve(limit);
    // Pages by key rather than by offset: passing one page's last ID as afterId yields the next
    // page, in the ascending order QuestionIndex::addTexts expects.
    QSqlQuery rows = db().query(
        QStringLiteral("SELECT ID, question_type, question, answer1, answer2, answer3, answer4 "
                       "FROM %1 WHERE ID > ? ORDER BY ID LIMIT ?")
            .arg(quoteName(Schema::examTable(exam))),
        {afterId, limit});
    while (rows.next()) {
        EditorTexts t;
        t.id = rows.value(0).toLongLong();
        t.type = rows.value(1).toString();
        t.text = rows.value(2).toString();
        for (int c = 0; c < 4; ++c)
            t.answers[c] = rows.value(3 + c).toString();
        found.append(std::move(t));
    }
    db().requireWholeRead(rows);
    return found;
}

std::optional<EditorQuestion> EditorStore::question(int exam, qint64 id)
{
    // The key holds the texts and the correct choices; the exam table the category. A row
    // only one of them holds is still shown, so that saving it mends the other.
    const QString key = quoteName(Schema::keyTable(exam));
    const QString table = quoteName(Schema::examTable(exam));
    const QString fields = QStringLiteral(
        "question, answer1, answer2, answer3, answer4, explanation, question_type, diagram1");
    EditorQuestion q;
    q.id = id;
    bool found = false;
    {
        // Columns 0 to 3 are the correct flags, 4 the question, 5 to 8 the choices, 9 the
        // explanation, 10 the type and 11 the diagram.
        QSqlQuery row = db().query(QStringLiteral("SELECT correctanswer1, correctanswer2, "
                                                  "correctanswer3, correctanswer4, %1 FROM %2 "
                                                  "WHERE ID = ?")
                                       .arg(fields, key),
                                   {id});
        if (row.next()) {
            found = true;
            for (int c = 0; c < 4; ++c)
                q.correct[c] = row.value(c).toInt() != 0;
            q.text = row.value(4).toString();
            for (int c = 0; c < 4; ++c)
                q.answers[c] = row.value(5 + c).toString();
            q.explanation = row.value(9).toString();
            q.type = row.value(10).toString();
            q.diagram = row.value(11).toString();
        }
        db().requireWholeRead(row);
    }
    // Here column 0 is catid and 1 cat_desc, and the same fields follow from column 2.
    QSqlQuery row = db().query(
        QStringLiteral("SELECT catid, cat_desc, %1 FROM %2 WHERE ID = ?").arg(fields, table), {id});
    if (row.next()) {
        q.category = row.value(0).toInt();
        q.categoryName = row.value(1).toString();
        // The exam table's texts are used only when the key has no row, and then all four correct
        // flags stay false.
        if (!found) {
            q.text = row.value(2).toString();
            for (int c = 0; c < 4; ++c)
                q.answers[c] = row.value(3 + c).toString();
            q.explanation = row.value(7).toString();
            q.type = row.value(8).toString();
            q.diagram = row.value(9).toString();
        }
        // Either table holding the ID is enough; a row that only the key holds keeps category 0
        // and an empty category name.
        found = true;
    }
    db().requireWholeRead(row);
    if (!found)
        return std::nullopt;
    return q;
}

qint64 EditorStore::highestId(int exam)
{
    // coalesce turns an empty table's NULL maximum into 0, so an exam maximum of 40 and a key
    // maximum of 42 give 42, and two empty tables give 0.
    QSqlQuery top =
        db().query(QStringLiteral("SELECT max(coalesce((SELECT max(ID) FROM %1), 0), "
                                  "coalesce((SELECT max(ID) FROM %2), 0))")
                       .arg(quoteName(Schema::examTable(exam)), quoteName(Schema::keyTable(exam))));
    // No result row also gives 0.
    const qint64 highest = top.next() ? top.value(0).toLongLong() : 0;
    db().requireWholeRead(top);
    return highest;
}

void EditorStore::save(int exam, const EditorQuestion& q, const QString& newCategory,
                       const std::function<void()>& lastStep)
{
    Database& bank = db();
    const QString table = quoteName(Schema::examTable(exam));
    const QString key = quoteName(Schema::keyTable(exam));
    // The eight texts, bound in this order for both tables, with null ones turned into empty
    // strings.
    const QVariantList texts{stored(q.text),       stored(q.answers[0]), stored(q.answers[1]),
                             stored(q.answers[2]), stored(q.answers[3]), stored(q.explanation),
                             stored(q.type),       stored(q.diagram)};
    const QVariantList flags{int(q.correct[0]), int(q.correct[1]), int(q.correct[2]),
                             int(q.correct[3])};
    QVariantList kept; // 1 keeps the exam table's answer flag of a choice, 0 clears it
    // A choice of only spaces counts as gone: answer3 "  " gives 0 here, and correctanswer3 * 0
    // clears that flag in the exam table.
    for (int c = 0; c < 4; ++c)
        kept.append(int(!q.answers[c].trimmed().isEmpty()));
    written([&] {
        bank.transaction([&] {
            // The new category's sl_no is one above the highest, or 1 in an empty table;
            // q.category is bound as given and is not taken from this insert.
            if (!newCategory.isEmpty())
                bank.execute(QStringLiteral("INSERT INTO %1 (sl_no, cat_desc) VALUES ((SELECT "
                                            "coalesce(max(sl_no), 0) + 1 FROM %1), ?)")
                                 .arg(quoteName(Schema::categoryTable)),
                             {newCategory});
            const QVariantList category{q.category, stored(q.categoryName)};
            // The bound values must follow the placeholders: eight texts, four kept multipliers,
            // catid, cat_desc and the ID, fifteen in all.
            const int examRows = bank.execute(
                QStringLiteral("UPDATE %1 SET question = ?, answer1 = ?, answer2 = ?, answer3 = ?, "
                               "answer4 = ?, explanation = ?, question_type = ?, diagram1 = ?, "
                               "correctanswer1 = correctanswer1 * ?, correctanswer2 = "
                               "correctanswer2 * ?, correctanswer3 = correctanswer3 * ?, "
                               "correctanswer4 = correctanswer4 * ?, catid = ?, cat_desc = ? "
                               "WHERE ID = ?")
                    .arg(table),
                texts + kept + category + QVariantList{q.id});
            // No exam row was updated, so one is made with all four flags 0: eleven bound values,
            // the ID first, then the texts and the category.
            if (examRows == 0)
                bank.execute(
                    QStringLiteral("INSERT INTO %1 (ID, correctanswer1, correctanswer2, "
                                   "correctanswer3, correctanswer4, question, answer1, "
                                   "answer2, answer3, answer4, explanation, question_type, "
                                   "diagram1, catid, cat_desc) VALUES "
                                   "(?, 0, 0, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                        .arg(table),
                    QVariantList{q.id} + texts + category);
            // The key takes the form's flags outright, while the exam table's flags are only kept
            // or cleared.
            const int keyRows = bank.execute(
                QStringLiteral("UPDATE %1 SET correctanswer1 = ?, correctanswer2 = ?, "
                               "correctanswer3 = ?, correctanswer4 = ?, question = ?, answer1 = ?, "
                               "answer2 = ?, answer3 = ?, answer4 = ?, explanation = ?, "
                               "question_type = ?, diagram1 = ? WHERE ID = ?")
                    .arg(key),
                flags + texts + QVariantList{q.id});
            // The key insert binds thirteen values: the ID, four flags and eight texts.
            if (keyRows == 0)
                bank.execute(
                    QStringLiteral("INSERT INTO %1 (ID, correctanswer1, correctanswer2, "
                                   "correctanswer3, correctanswer4, question, answer1, "
                                   "answer2, answer3, answer4, explanation, question_type, "
                                   "diagram1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                        .arg(key),
                    QVariantList{q.id} + flags + texts);
            // Runs inside the same transaction callback as the writes, after every one of them.
            if (lastStep)
                lastStep();
        });
    });
}

void EditorStore::remove(int exam, qint64 id)
{
    Database& bank = db();
    written([&] {
        bank.transaction([&] {
            // Both deletes share one transaction, and neither checks how many rows it removed, so
            // an ID absent from either table does not fail.
            bank.execute(QStringLiteral("DELETE FROM %1 WHERE ID = ?")
                             .arg(quoteName(Schema::examTable(exam))),
                         {id});
            bank.execute(QStringLiteral("DELETE FROM %1 WHERE ID = ?")
                             .arg(quoteName(Schema::keyTable(exam))),
                         {id});
        });
    });
}

int examQuestionCount(const QString& bank, int exam)
{
    // A missing file returns 0 before any Database::open call.
    if (!QFileInfo::exists(bank))
        return 0;
    Database db = Database::open(bank);
    // Uses a connection of its own, not an EditorStore's; an empty name from storedTableName gives
    // 0.
    const QString table = db.storedTableName(Schema::keyTable(exam));
    if (table.isEmpty())
        return 0;
    // Counts the answer key's rows, not the exam table's, so a question that only the exam table
    // holds is not counted.
    QSqlQuery rows = db.query(QStringLiteral("SELECT count(*) FROM %1").arg(quoteName(table)));
    return rows.next() ? rows.value(0).toInt() : 0;
}
