#pragma once

#include "progress/History.h"

#include <QString>
#include <QVector>

/// A question of the bank with the name of its category.
struct BankQuestion {
    QuestionRef ref;
    QString category;
};

/// How ready the candidate is in one category, or in the whole bank.
struct ReadinessRow {
    QString category;    ///< empty for the whole bank
    int questions = 0;   ///< questions the bank holds
    int seen = 0;        ///< of them answered at least once
    int rightLatest = 0; ///< of them answered right the latest time they were asked
    int topBox = 0;      ///< of them in the top review box
    int estimate = -1;   ///< estimated exam score, 0 to 1000; -1 when none was answered yet

    bool operator==(const ReadinessRow&) const = default;
};

struct Readiness {
    QVector<ReadinessRow> categories; ///< in the order the bank first names them
    ReadinessRow whole;
};

/// Where the candidate stands in each category of `bank` and in the whole bank, from how each
/// question stands (`standings`); standings of questions the bank does not hold are left out.
///
/// A category's estimate is the share of its answered questions that were right on their latest
/// try, on the exam's scale of 0 to 1000, rounded to the nearest (a half up). The whole bank's is
/// each answered category's share weighted by the number of questions that category holds in the
/// bank, over the answered categories only: an exam draws at random from the whole bank, so a
/// category weighs what it holds. A category with no answered question counts in neither.
Readiness readiness(const QVector<BankQuestion>& bank, const QVector<QuestionStanding>& standings);

/// A question answered wrong at least once.
struct MissedQuestion {
    QuestionRef ref;
    QString category;
    int wrong = 0; ///< times answered wrong or not at all
    int asked = 0; ///< times asked

    bool operator==(const MissedQuestion&) const = default;
};

/// The questions of `bank` answered wrong at least once, at most `limit` of them: most often
/// wrong first; of those wrong as often, the one with the lower share right first (so the one
/// asked fewer times), then the one answered wrong on its latest try, then by exam and ID.
QVector<MissedQuestion> mostMissed(const QVector<BankQuestion>& bank,
                                   const QVector<QuestionStanding>& standings, int limit);
