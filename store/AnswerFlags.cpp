/*
 * Builds the SQL that clears an exam's answer flags and the conditions that test whether an answer
 * text is a choice, and counts a question's choices. A text is a choice when it holds something
 * other than the blanks that isBlank lists, and the SQL trims those same characters.
 */
#include "store/AnswerFlags.h"

#include "store/Database.h"
#include "store/Schema.h"

#include <algorithm>

void ResetAnswerFlags(Database& db, int n)
{
    // Exams are numbered 1 to 3; any other number writes nothing.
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

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

} // namespace

bool isChoiceText(const QString& answer)
{
    // An empty text is all blanks and so is not a choice.
    return !std::all_of(answer.begin(), answer.end(), isBlank);
}

int choiceCount(const QStringList& answers)
{
    int count = 0;
    // Counting stops at the first text that is not a choice and at maxChoices: ["a", "", "c"]
    // gives 1.
    while (count < std::min<qsizetype>(answers.size(), maxChoices) && isChoiceText(answers[count]))
        ++count;
    return count;
}

QString choiceTextCondition(const QString& table, int n)
{
    // The same blanks as isBlank: char(32, 9, 10, 11, 12, 13).
    return QStringLiteral("(trim(coalesce(%1.answer%2, ''), char(32, 9, 10, 11, 12, 13)) <> '')")
        .arg(table)
        .arg(n);
}

QString choiceShownCondition(const QString& table, int n)
{
    QStringList held;
    // `n` is clamped to 1..4, so n = 2 gives "((text 1 holds a choice) AND (text 2 holds a
    // choice))".
    for (int i = 1; i <= std::clamp(n, 1, maxChoices); ++i)
        held.append(choiceTextCondition(table, i));
    return u'(' + held.join(QStringLiteral(" AND ")) + u')';
}
