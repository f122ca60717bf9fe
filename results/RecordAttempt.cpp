#include "results/RecordAttempt.h"

#include "editions/Edition.h"
#include "results/ComputeScore.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QSqlQuery>
#include <algorithm>

Attempt attemptFromScore(Database& db, int exam, const ExamScore& score, const QString& candidate,
                         const QDateTime& takenAt, int secondsUsed)
{
    Attempt a;
    a.takenAt = takenAt;
    a.takenAt.setTime(
        QTime(takenAt.time().hour(), takenAt.time().minute(), takenAt.time().second()));
    a.edition = edition().traits.isDemo ? QStringLiteral("demo") : QStringLiteral("pro");
    a.exam = exam;
    a.candidate = candidate;
    a.score = score.score;
    a.passMark = editionSettings().PassScore;
    a.passed = score.passed;
    a.secondsUsed = secondsUsed;

    QSqlQuery info =
        db.query(QStringLiteral("SELECT test_name FROM [%1]").arg(Schema::informationTable));
    if (info.next())
        a.testName = info.value(0).toString();
    QSqlQuery drawn = db.query(QStringLiteral("SELECT COUNT(*) FROM %1").arg(Schema::drawTable));
    if (drawn.next())
        a.asked = drawn.value(0).toInt();
    const bool countsWrong = edition().traits.scoreCount == ScoreCount::Wrong;
    a.right = std::max(0, countsWrong ? a.asked - score.counted : score.counted);

    QStringList names;
    QSqlQuery categories = db.query(
        QStringLiteral("SELECT cat_desc FROM %1 ORDER BY rowid").arg(Schema::categoryTable));
    while (categories.next())
        names.append(categories.value(0).toString());
    for (int k = 0; k < score.categories.size(); ++k) {
        const CategoryScore& c = score.categories[k];
        const QString name = k < names.size() ? names[k] : QStringLiteral("Category %1").arg(k + 1);
        a.categories.append({name, c.right, c.total});
    }
    return a;
}

void RecordAttempt(int exam, const ExamScore& score, const QString& candidate,
                   const QDateTime& takenAt, int secondsUsed)
{
    const QString bank = QString::fromLatin1(editionSettings().DatabaseFile);
    Attempt attempt;
    {
        Database db = Database::open(bank);
        attempt = attemptFromScore(db, exam, score, candidate, takenAt, secondsUsed);
    }
    History(History::fileFor(bank)).record(attempt);
}
