#include "results/RecordAttempt.h"

#include "editions/Edition.h"
#include "results/ComputeScore.h"
#include "shell/BankInUse.h"
#include "shell/ExamSession.h"
#include "store/AnswerFlags.h"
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

namespace {

// The drawn questions of exam `n` in draw order: the ID, whether it was answered right, and its
// four choices as given (1 or 0). Right is the scoring's own test: the key holds the question and
// every choice is chosen alike on both sides, a choice the question has not counting as not
// chosen; a flag without a value makes it neither right nor wrong there, so not right here.
QString drawnAnswersStatement(int n)
{
    const QString exam = Schema::examTable(n);
    const QString key = Schema::keyTable(n);
    QStringList given;
    QStringList alike{QStringLiteral("%1.ID IS NOT NULL").arg(key)};
    for (int c = 1; c <= maxChoices; ++c) {
        const QString shown = choiceShownCondition(exam, c);
        const QString chosen =
            QStringLiteral("(%1 AND %2.correctanswer%3 <> 0)").arg(shown, exam).arg(c);
        const QString inKey =
            QStringLiteral("(%1 AND %2.correctanswer%3 <> 0)").arg(shown, key).arg(c);
        given << QStringLiteral("coalesce(%1, 0)").arg(chosen);
        alike << QStringLiteral("(%1 = %2)").arg(chosen, inKey);
    }
    // The draw leads the join, so the statement reads the drawn questions by key.
    return QStringLiteral("SELECT tblrandom.ID, coalesce(%1, 0), %2")
               .arg(alike.join(QStringLiteral(" AND ")), given.join(QStringLiteral(", "))) +
           QStringLiteral(" FROM tblrandom CROSS JOIN %1 ON %1.ID = tblrandom.ID"
                          " LEFT JOIN %2 ON %2.ID = %1.ID ORDER BY tblrandom.sl_no")
               .arg(exam, key);
}

} // namespace

QVector<AskedQuestion> askedQuestions(Database& db, int exam, const ExamSession& session)
{
    QVector<AskedQuestion> asked;
    if (exam < 1 || exam > 3)
        return asked;
    QSqlQuery rows = db.query(drawnAnswersStatement(exam));
    while (rows.next()) {
        AskedQuestion q;
        q.ref = {exam, rows.value(0).toLongLong()};
        q.right = rows.value(1).toInt() != 0;
        for (int c = 0; c < maxChoices; ++c)
            if (rows.value(2 + c).toInt() != 0)
                q.given += QChar(u'A' + c);
        q.seconds = session.secondsOn.value(q.ref.id);
        q.marked = session.marked.contains(q.ref.id);
        asked.append(q);
    }
    db.requireWholeRead(rows);
    return asked;
}

void RecordAttempt(int exam, const ExamScore& score, const QString& candidate,
                   const QDateTime& takenAt, const ExamSession& session)
{
    const QString bank = BankInUse::file();
    Attempt attempt;
    {
        Database db = Database::open(bank);
        attempt = attemptFromScore(db, exam, score, candidate, takenAt, session.secondsUsed);
        attempt.questions = askedQuestions(db, exam, session);
    }
    History::forBank(bank).record(attempt);
}
