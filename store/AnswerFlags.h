#pragma once

#include <QString>
#include <QStringList>

class Database;

/// Sets the four answer flags of every row of exam `n`'s table to No, drawn or not. Other
/// exams' tables are not touched.
void ResetAnswerFlags(Database& db, int n);

/// A question row holds four answer texts and four flags; a question with fewer choices leaves
/// the texts of the rest empty and their flags No.
constexpr int maxChoices = 4;

/// Whether an answer text is a choice: anything but nothing, spaces, tabs and line breaks.
bool isChoiceText(const QString& answer);

/// How many choices a question has: its leading answer texts that are choices. A text after an
/// empty one is not a choice of the question (the bank check reports the gap).
int choiceCount(const QStringList& answers);

/// An SQL condition, 1 or 0, on whether answer text `n` (1 to 4) of the row of `table` holds a
/// choice, read as isChoiceText reads it.
QString choiceTextCondition(const QString& table, int n);
/// An SQL condition, 1 or 0, on whether choice `n` (1 to 4) of the row of `table` is one of its
/// choices: answer texts 1 to `n` all hold a choice.
QString choiceShownCondition(const QString& table, int n);
