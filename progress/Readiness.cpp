/*
 * Turns how each question stands into readiness rows, one per bank category plus one for the whole
 * bank, and picks the questions answered wrong most often. readiness() first gives each bank
 * question a category index, with categories in the order the bank first names them. It then
 * counts each standing once against its question's category and derives each row's estimate and
 * the weighted whole-bank estimate. mostMissed() keeps standings with at least one wrong answer
 * whose question the bank holds, and partially sorts them with a comparator of several keys. In
 * both, a later standing of a question already taken is skipped.
 */
#include "progress/Readiness.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace {

/// 1000 x right / seen, rounded to the nearest, a half up; -1 when nothing was seen.
int scaledShare(qint64 right, qint64 seen)
{
    if (seen <= 0)
        return -1;
    // Integer rounding, half up: adding `seen` before dividing by twice `seen` adds one half. For
    // example, 1 right of 2000 seen gives (2000 + 2000) / 4000 = 1, and 2 right of 3 gives 4003 /
    // 6 = 667.
    return int((2000 * right + seen) / (2 * seen));
}

/// The share right of a question's answers as a fraction: right / asked (0 when never asked).
struct Share {
    qint64 right = 0;
    // A never-asked question compares as 0 of 1, so the cross-multiplication in mostMissed() never
    // multiplies by a zero `asked`.
    qint64 asked = 1;
};

Share shareRight(const MissedQuestion& q)
{
    if (q.asked <= 0)
        return {};
    // Right answers are clamped at 0, so a count of wrong answers above `asked` cannot give a
    // negative share.
    return {std::max<qint64>(q.asked - q.wrong, 0), q.asked};
}

} // namespace

Readiness readiness(const QVector<BankQuestion>& bank, const QVector<QuestionStanding>& standings)
{
    Readiness result;
    QHash<QString, int> categoryIndex;
    QHash<QuestionRef, int> categoryOf; // each question once, in the category first given
    categoryOf.reserve(bank.size());
    for (const BankQuestion& q : bank) {
        // A question the bank lists twice keeps the category of its first listing and adds to
        // `questions` only once.
        if (categoryOf.contains(q.ref))
            continue;
        auto found = categoryIndex.constFind(q.category);
        if (found == categoryIndex.constEnd()) {
            // A new category's index is its position in result.categories, so the rows keep the
            // bank's first-naming order.
            found = categoryIndex.insert(q.category, int(result.categories.size()));
            ReadinessRow row;
            row.category = q.category;
            result.categories.append(row);
        }
        categoryOf.insert(q.ref, *found);
        ++result.categories[*found].questions;
    }

    QSet<QuestionRef> counted;
    for (const QuestionStanding& s : standings) {
        const auto found = categoryOf.constFind(s.ref);
        // Standings of questions the bank does not hold are dropped. A second standing for the
        // same question is dropped too, so `seen` never exceeds `questions`.
        if (found == categoryOf.constEnd() || counted.contains(s.ref))
            continue;
        counted.insert(s.ref);
        ReadinessRow& row = result.categories[*found];
        ++row.seen;
        row.rightLatest += s.lastRight ? 1 : 0;
        row.topBox += s.review.box == topReviewBox ? 1 : 0;
    }

    // The whole bank: the answered categories' shares weighted by what each holds.
    double weighted = 0;
    qint64 weights = 0;
    for (ReadinessRow& row : result.categories) {
        row.estimate = scaledShare(row.rightLatest, row.seen);
        result.whole.questions += row.questions;
        result.whole.seen += row.seen;
        result.whole.rightLatest += row.rightLatest;
        result.whole.topBox += row.topBox;
        if (row.seen > 0) {
            // Example: category A holds 10 questions and has 2 of 3 seen right, which adds 6.667;
            // B holds 30 and has 4 of 4 right, which adds 30. That gives 36.667 over weights 40,
            // so 917 after the rounding below.
            weighted += double(row.questions) * row.rightLatest / row.seen;
            weights += row.questions;
        }
    }
    // When no category has a seen question, the whole-bank estimate keeps its default of -1.
    if (weights > 0)
        result.whole.estimate = int(std::lround(1000.0 * weighted / double(weights)));
    return result;
}

QVector<MissedQuestion> mostMissed(const QVector<BankQuestion>& bank,
                                   const QVector<QuestionStanding>& standings, int limit)
{
    QHash<QuestionRef, QString> categoryOf;
    categoryOf.reserve(bank.size());
    for (const BankQuestion& q : bank)
        categoryOf.insert(q.ref, q.category);

    QVector<MissedQuestion> missed;
    QHash<QuestionRef, bool> wrongLatest;
    for (const QuestionStanding& s : standings) {
        // `wrongLatest` also marks the questions already taken, so only the first standing of a
        // question with wrong answers counts.
        if (s.wrong <= 0 || wrongLatest.contains(s.ref))
            continue;
        const auto found = categoryOf.constFind(s.ref);
        if (found == categoryOf.constEnd())
            continue;
        missed.append({s.ref, *found, s.wrong, s.asked});
        wrongLatest.insert(s.ref, !s.lastRight);
    }

    auto before = [&](const MissedQuestion& a, const MissedQuestion& b) {
        if (a.wrong != b.wrong)
            return a.wrong > b.wrong;
        const Share sa = shareRight(a);
        const Share sb = shareRight(b);
        // The two shares are compared without division: a at 1 of 3 against b at 1 of 2 gives 1*2
        // = 2 against 1*3 = 3, so a sorts first.
        const qint64 left = sa.right * sb.asked;
        const qint64 right = sb.right * sa.asked;
        if (left != right)
            return left < right;
        const bool aWrong = wrongLatest.value(a.ref);
        const bool bWrong = wrongLatest.value(b.ref);
        if (aWrong != bWrong)
            return aWrong;
        if (a.ref.exam != b.ref.exam)
            return a.ref.exam < b.ref.exam;
        return a.ref.id < b.ref.id;
    };
    // A negative `limit` keeps nothing, and one above the count keeps every missed question. Only
    // the kept front is sorted.
    const qsizetype kept = std::clamp<qsizetype>(limit, 0, missed.size());
    std::partial_sort(missed.begin(), missed.begin() + kept, missed.end(), before);
    missed.resize(kept);
    return missed;
}
