#pragma once

#include <QVector>
#include <optional>

class Database;

/// One category of the score sheet's breakdown.
struct CategoryScore {
    int total = 0;              ///< questions of the category in the exam
    int right = 0;              ///< of them answered right
    std::optional<int> percent; ///< whole percent right, rounded down; none without questions
};

/// What a finished exam scores.
struct ExamScore {
    int counted = 0; ///< wrong answers (full edition) or right answers (demo)
    int score = 0;   ///< 0 to 1000
    bool passed = false;
    int categoryRows = 0;              ///< rows of the category table
    QVector<CategoryScore> categories; ///< the breakdown, at most the first 10 categories
};

/// The most categories the score sheet breaks the score down into.
constexpr int maxCategories = 10;

/// The score from a count: full edition floor((questions - wrong) / questions * 1000), demo
/// floor(right / questions * 1000), computed in double precision, division first.
int scoreFromCount(int counted, int questionCount, bool countsWrong);
/// Whole percent right in a category, rounded down after dividing first (29 of 50 gives 57);
/// none for a category without questions.
std::optional<int> categoryPercent(int right, int total);

/// Scores exam `n` from the answer flags stored in its table against its key, for the questions
/// drawn for it, empties `cat_scores` and writes one row per category (total, right and percent
/// at positions 2, 3 and 4). Throws StoreError.
ExamScore ComputeScore(Database& db, int n);
