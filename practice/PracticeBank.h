#pragma once

#include "practice/PracticeSession.h"

class Database;

/// What practice reads from the question bank. It only reads: a practice session writes nothing
/// into the bank.
namespace PracticeBank {

/// Every question of exams `exams` with its category (the exam row's cat_desc; an empty one is
/// "No category"). Throws StoreError.
PracticePool loadPool(Database& bank, const QVector<int>& exams);

/// The questions `refs` with their texts and keys, in the order of `refs`. A question that the
/// bank no longer holds is left out. Throws StoreError.
QVector<PracticeQuestion> loadQuestions(Database& bank, const QVector<QuestionRef>& refs);

/// The bank's test name, or nothing. Throws StoreError.
QString testName(Database& bank);

} // namespace PracticeBank
