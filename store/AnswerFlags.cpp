#include "store/AnswerFlags.h"

#include "store/Database.h"
#include "store/Schema.h"

void ResetAnswerFlags(Database& db, int n)
{
    if (n < 1 || n > 3)
        return;
    const QString exam = Schema::examTable(n);
    // Built from its pieces, given here for exam1: "UPDATE exam1 SET exam1.correctanswer1 = No, "
    // and so on; SQLite names the flags without the table and spells No as 0.
    const QString statement =
        QStringLiteral("UPDATE ") + exam + QStringLiteral(" SET correctanswer1 = 0, ") +
        QStringLiteral(" correctanswer2 = 0, ") + QStringLiteral(" correctanswer3 = 0, ") +
        QStringLiteral(" correctanswer4 = 0;");
    db.execute(statement);
}
