/*
 * Names, creates and checks the question bank's tables and indexes, and every name is derived from
 * the exam number. createStatements gathers each exam's tables and indexes plus the shared tables,
 * and create runs them all through one db.transaction call. idIndexClause looks in sqlite_master
 * so that a query names the ID index only when the bank has it, and readIdsAhead uses that clause
 * to read the index ahead of a draw. requireExamTables checks an opened bank through
 * Database::requireFields before an exam is taken.
 */
#include "store/Schema.h"

#include "store/Database.h"

#include <QSqlQuery>

namespace Schema {

QString examTable(int n)
{
    return QStringLiteral("exam%1").arg(n);
}
QString keyTable(int n)
{
    // Both %1 markers take n, so n = 2 gives "exam22".
    return QStringLiteral("exam%1%1").arg(n);
}
QString idIndex(int n)
{
    return examTable(n) + QStringLiteral("_ids");
}
QString idIndexClause(Database& db, int n)
{
    QSqlQuery hasIndex =
        db.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"),
                 {idIndex(n)});
    // Naming an index that does not exist in INDEXED BY makes SQLite reject the statement, so a
    // bank without the index gets an empty clause and the plain table scan.
    return hasIndex.next() ? QStringLiteral(" INDEXED BY ") + quoteName(idIndex(n)) : QString();
}
void readIdsAhead(Database& db, int n)
{
    const QString indexed = idIndexClause(db, n);
    // Without the index the count below would read every question row, which is the cost this
    // function exists to avoid.
    if (indexed.isEmpty())
        return;
    QSqlQuery all = db.query(
        QStringLiteral("SELECT count(ID) FROM %1%2").arg(quoteName(examTable(n)), indexed));
    // Stepping to the one result row runs the count, and SQLite walks every entry of the named
    // index to produce it.
    all.next();
}

namespace {

// ID, the four answer flags and the texts, shared by exam tables and answer keys.
const QStringList commonFields{QStringLiteral("ID"),
                               QStringLiteral("correctanswer1"),
                               QStringLiteral("correctanswer2"),
                               QStringLiteral("correctanswer3"),
                               QStringLiteral("correctanswer4"),
                               QStringLiteral("question"),
                               QStringLiteral("answer1"),
                               QStringLiteral("answer2"),
                               QStringLiteral("answer3"),
                               QStringLiteral("answer4"),
                               QStringLiteral("explanation"),
                               QStringLiteral("question_type"),
                               QStringLiteral("diagram1")};

// Yes/No fields hold 0 (No) or 1 (Yes).
constexpr auto flag = "INTEGER NOT NULL DEFAULT 0 CHECK (%1 IN (0, 1))";

QString columnDefinition(const QString& field)
{
    // ID INTEGER PRIMARY KEY is SQLite's rowid alias, so lookups by ID use the table's own key.
    if (field == QLatin1String("ID"))
        return QStringLiteral("ID INTEGER PRIMARY KEY");
    if (field.startsWith(QLatin1String("correctanswer")))
        return field + u' ' + QString::fromLatin1(flag).arg(field);
    if (field == QLatin1String("catid"))
        return QStringLiteral("catid INTEGER NOT NULL DEFAULT 0");
    // Every field not matched above, including cat_desc and diagram1, is stored as TEXT.
    return field + QStringLiteral(" TEXT");
}

QString createTable(const QString& table, const QStringList& fields)
{
    QStringList columns;
    for (const QString& f : fields)
        columns.append(columnDefinition(f));
    // Only the table name is quoted; the field names are plain identifiers from the lists in this
    // file.
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(quoteName(table), columns.join(QStringLiteral(", ")));
}

} // namespace

QStringList examFields()
{
    // catid and cat_desc come after the common fields, so an exam table has 15 fields and its key
    // the first 13 of them.
    return commonFields + QStringList{QStringLiteral("catid"), QStringLiteral("cat_desc")};
}

QStringList keyFields()
{
    return commonFields;
}

QStringList informationFields()
{
    return {QStringLiteral("test_name"),       QStringLiteral("author_name"),
            QStringLiteral("copyright_date"),  QStringLiteral("test_description"),
            QStringLiteral("test_disclaimer"), QStringLiteral("number_of_questions")};
}

QString answeredCondition()
{
    return QStringLiteral(
        " WHERE (correctanswer1 <> 0 OR correctanswer2 <> 0 OR correctanswer3 <> 0 OR "
        "correctanswer4 <> 0)");
}

QStringList examStatements(int n)
{
    QStringList statements;
    statements.append(createTable(examTable(n), examFields()));
    // Both tables are created before the indexes that the following statements define on the exam
    // table.
    statements.append(createTable(keyTable(n), keyFields()));
    // The answered rows of the running exam, so clearing them does not read the whole bank.
    statements.append(
        QStringLiteral("CREATE INDEX %1 ON %2 (ID)")
            .arg(quoteName(examTable(n) + QStringLiteral("_answered")), quoteName(examTable(n))) +
        answeredCondition());
    // The IDs alone: the draw looks up candidates here without reading the questions.
    statements.append(QStringLiteral("CREATE INDEX %1 ON %2 (ID)")
                          .arg(quoteName(idIndex(n)), quoteName(examTable(n))));
    // A small index: counting the questions reads it instead of the whole table.
    statements.append(
        QStringLiteral("CREATE INDEX %1 ON %2 (catid)")
            .arg(quoteName(examTable(n) + QStringLiteral("_category")), quoteName(examTable(n))));
    return statements;
}

QStringList createStatements(int examCount)
{
    QStringList statements;
    // An examCount of 0 or less adds no exam tables, and only the shared tables are created.
    for (int n = 1; n <= examCount; ++n)
        statements.append(examStatements(n));
    // The draw: one row per drawn question, in draw order; a question is drawn at most once.
    statements.append(QStringLiteral(
        "CREATE TABLE tblrandom (sl_no INTEGER PRIMARY KEY, ID INTEGER NOT NULL UNIQUE)"));
    // The question whose answer is shown; its ID is the second field.
    statements.append(
        QStringLiteral("CREATE TABLE showans (row_no INTEGER PRIMARY KEY, id INTEGER)"));
    statements.append(
        QStringLiteral("CREATE TABLE cat (sl_no INTEGER PRIMARY KEY, cat_desc TEXT)"));
    // The last score sheet's breakdown: total, right and percent at positions 2, 3 and 4.
    statements.append(QStringLiteral(
        "CREATE TABLE cat_scores (row_no INTEGER PRIMARY KEY, catid INTEGER, cat_total INTEGER, "
        "Cat_correct INTEGER, cat_scores INTEGER)"));
    QStringList info;
    for (const QString& f : informationFields())
        info.append(f + QStringLiteral(" TEXT"));
    // The information table's name contains a space, so it must go through quoteName.
    statements.append(QStringLiteral("CREATE TABLE %1 (%2)")
                          .arg(quoteName(informationTable), info.join(QStringLiteral(", "))));
    return statements;
}

void create(Database& db, int examCount)
{
    db.transaction([&] {
        // The statements run in the order createStatements returns them, so each index is created
        // after its table.
        for (const QString& statement : createStatements(examCount))
            db.execute(statement);
    });
}

} // namespace Schema

namespace Schema {

void requireKeyTable(Database& db, int n)
{
    // Only the listed fields are checked, so extra columns in a bank are accepted.
    db.requireFields(keyTable(n), keyFields());
}

void requireExamTables(Database& db, int n)
{
    db.requireFields(examTable(n), examFields());
    requireKeyTable(db, n);
    // Only the fields the exam code reads or writes are required of each shared table, so
    // shownAnswerTable and categoryScoreTable are checked for a subset of their columns.
    db.requireFields(drawTable, {QStringLiteral("sl_no"), QStringLiteral("ID")});
    db.requireFields(shownAnswerTable, {QStringLiteral("id")});
    db.requireFields(categoryTable, {QStringLiteral("sl_no"), QStringLiteral("cat_desc")});
    db.requireFields(categoryScoreTable,
                     {QStringLiteral("Cat_correct"), QStringLiteral("cat_scores")});
    db.requireFields(informationTable, informationFields());
}

} // namespace Schema
