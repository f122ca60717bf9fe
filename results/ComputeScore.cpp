/*
 * Scores exam `n` by counting the rows that stored statements return, builds its category
 * breakdown, and rewrites cat_scores with it, all inside one database transaction.
 * scoreFromCount() and categoryPercent() hold the arithmetic. ComputeScore() writes the edition's
 * question count into the shared state on every call, and the pass score only for exams 1 to 3, so
 * code that reads that state afterwards sees those settings.
 */
#include "results/ComputeScore.h"

#include "editions/Edition.h"
#include "results/ScoreStatements.h"
#include "shell/SharedState.h"
#include "store/Database.h"
#include "store/Recordset.h"

#include <cmath>

int scoreFromCount(int counted, int questionCount, bool countsWrong)
{
    if (questionCount <= 0)
        return 0;
    // Example: with 50 questions and 6 wrong (full edition), 44 / 50 = 0.88 gives 880. The demo
    // edition gives the same for 44 right.
    const double fraction = countsWrong ? (double(questionCount) - counted) / questionCount
                                        : double(counted) / questionCount;
    return int(std::floor(fraction * 1000.0));
}

std::optional<int> categoryPercent(int right, int total)
{
    if (total <= 0)
        return std::nullopt;
    return int(std::floor(double(right) / double(total) * 100.0));
}

namespace {

int rowCount(Database& db, const QString& statement)
{
    return db.openRecordset(statement, RecordsetKind::Dynaset).recordCount();
}

QVariant asText(int value)
{
    return QString::number(value);
}

} // namespace

ExamScore ComputeScore(Database& db, int n)
{
    SharedState& state = sharedState();
    state.ExamQuestionCount = editionSettings().ExamQuestionCount;
    const bool countsWrong = edition().traits.scoreCount == ScoreCount::Wrong;

    ExamScore result;
    db.transaction([&] {
        // cat_scores is emptied before the exam number is checked, so an `n` outside 1 to 3 leaves
        // the table empty and returns a zero score.
        db.execute(QStringLiteral("delete from cat_scores;"));
        if (n < 1 || n > 3)
            return;
        result.counted = rowCount(db, countsWrong ? ScoreStatements::wrongAnswers(n)
                                                  : ScoreStatements::rightAnswers(n));
        result.score = scoreFromCount(result.counted, state.ExamQuestionCount, countsWrong);
        state.PassScore = editionSettings().PassScore;
        result.passed = result.score >= state.PassScore;

        result.categoryRows =
            db.openRecordset(QStringLiteral("cat"), RecordsetKind::Dynaset).recordCount();
        // Only the first maxCategories categories are broken down, while categoryRows still
        // reports every row of the category table.
        const int shown = std::min(result.categoryRows, maxCategories);
        for (int k = 0; k < shown; ++k) {
            CategoryScore category;
            category.total =
                rowCount(db, ScoreStatements::categoryQuestions(n) + QString::number(k));
            category.right =
                rowCount(db, ScoreStatements::categoryRightAnswers(n) + QString::number(k));
            category.percent = categoryPercent(category.right, category.total);
            result.categories.append(category);
        }
        Recordset scores = db.openRecordset(QStringLiteral("cat_scores"), RecordsetKind::Dynaset);
        for (const CategoryScore& category : result.categories) {
            scores.addNew();
            scores.setField(2, asText(category.total));
            scores.setField(3, asText(category.right));
            // A category without questions gets a null percent field rather than a number.
            scores.setField(4, category.percent ? asText(*category.percent) : QVariant());
            scores.update();
        }
    });
    return result;
}
