#include "store/AnswerFlags.h"

#include "store/Database.h"
#include "store/Schema.h"

void ResetAnswerFlags(Database& db, int n)
{
    if (n < 1 || n > 3)
        return;
    const QString exam = Schema::examTable(n);
    // Only rows with a flag set need writing; the partial index on answered rows finds them
    // without reading the whole table.
    const QString statement =
        QStringLiteral("UPDATE ") + exam + QStringLiteral(" SET correctanswer1 = 0, ") +
        QStringLiteral(" correctanswer2 = 0, ") + QStringLiteral(" correctanswer3 = 0, ") +
        QStringLiteral(" correctanswer4 = 0") + Schema::answeredCondition() + u';';
    db.execute(statement);
}
