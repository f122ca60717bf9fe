#pragma once

class Database;

/// Sets the four answer flags of every row of exam `n`'s table to No, drawn or not. Other
/// exams' tables are not touched.
void ResetAnswerFlags(Database& db, int n);
