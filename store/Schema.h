#pragma once

#include <QString>
#include <QStringList>

class Database;

/// The question bank's tables, defined once for the programs, the bank tool and the tests.
namespace Schema {

/// The exam table of exam `n` (1 to 3): "exam1".
QString examTable(int n);
/// The answer key of exam `n`: "exam" and the number written twice, "exam11".
QString keyTable(int n);
/// The index of exam `n`'s question IDs.
QString idIndex(int n);
/// " INDEXED BY" and exam `n`'s index of IDs where the bank through `db` has it, or nothing.
/// Lookups by ID that name it read a few small pages instead of the questions.
QString idIndexClause(Database& db, int n);
/// Reads every entry of exam `n`'s index of IDs through `db`, so that a draw on the same
/// connection later finds them in its cache instead of reading them one page at a time. Does
/// nothing where the bank has no such index: it would read every question.
void readIdsAhead(Database& db, int n);

inline const QString drawTable = QStringLiteral("tblrandom");
inline const QString shownAnswerTable = QStringLiteral("showans");
inline const QString categoryTable = QStringLiteral("cat");
inline const QString categoryScoreTable = QStringLiteral("cat_scores");
inline const QString informationTable = QStringLiteral("Test Information");

/// The fields of an exam table, in stored order.
QStringList examFields();
/// The fields of an answer key, in stored order.
QStringList keyFields();
/// The six fields of the exam information table.
QStringList informationFields();

/// " WHERE" and the condition that an exam table's row has an answer flag set; the partial
/// index of answered rows is defined on it, so statements that use it find those rows quickly.
QString answeredCondition();

/// The statements that create exam `n`'s exam table and answer key with their indexes.
QStringList examStatements(int n);

/// The statements that create every table of a bank with `examCount` exams.
QStringList createStatements(int examCount);

/// Creates every table of a bank in an empty database.
void create(Database& db, int examCount);

} // namespace Schema

namespace Schema {
/// Throws StoreError, naming the file and the table or field, unless the bank holds everything
/// that taking exam `n` needs: its exam table and answer key, the draw, shown-answer, category
/// and category score tables, and the exam information.
void requireExamTables(Database& db, int n);
/// Throws StoreError unless the bank holds the answer key of exam `n`.
void requireKeyTable(Database& db, int n);
} // namespace Schema
