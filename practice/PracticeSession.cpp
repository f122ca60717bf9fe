/*
 * Selects, draws and runs practice questions. eligibleQuestions filters a PracticePool by the
 * candidate's SessionChoice and the QuestionHistory sets, and drawQuestions then takes a random
 * subset of that list. choiceOrder gives each SessionItem the order its choices appear in on
 * screen. PracticeSession holds the items with a current index and a clock, and every edit goes to
 * the current item. result() then totals the items.
 */
#include "practice/PracticeSession.h"

#include <QRandomGenerator>
#include <algorithm>

// Each count sits at the same index as its name in categories; a question whose category index is
// out of range is counted nowhere.
QVector<int> PracticePool::categoryCounts() const
{
    QVector<int> counts(categories.size(), 0);
    for (const PoolQuestion& q : questions)
        if (q.category >= 0 && q.category < counts.size())
            ++counts[q.category];
    return counts;
}

QVector<QuestionRef> eligibleQuestions(const PracticePool& pool, const QuestionHistory& history,
                                       const SessionChoice& choice)
{
    QVector<QuestionRef> eligible;
    // The categories chosen, looked up by index; only the set the pick needs is read.
    QVector<bool> chosen(pool.categories.size(), false);
    // Indexes outside the pool's categories are ignored, so they select nothing.
    for (const int k : choice.categories)
        if (k >= 0 && k < chosen.size())
            chosen[k] = true;
    // The set stays null for All and Due: All keeps every question that passes the exam and
    // category tests, and Due is tested through the due map instead.
    const QSet<QuestionRef>* set = nullptr;
    switch (choice.pick) {
    case QuestionPick::All:
    case QuestionPick::Due:
        break;
    case QuestionPick::NeverAnswered:
        set = &history.answered();
        break;
    case QuestionPick::AnsweredWrong:
        set = &history.wrong();
        break;
    case QuestionPick::Marked:
        set = &history.marked();
        break;
    }
    const QHash<QuestionRef, QDate>* due =
        choice.pick == QuestionPick::Due ? &history.due() : nullptr;
    for (const PoolQuestion& q : pool.questions) {
        // An exam of 0 lets questions of every exam through.
        if (choice.exam != 0 && q.ref.exam != choice.exam)
            continue;
        if (q.category < 0 || q.category >= chosen.size() || !chosen[q.category])
            continue;
        bool kept = true;
        if (due)
            kept = due->contains(q.ref);
        else if (set)
            kept = set->contains(q.ref) != (choice.pick == QuestionPick::NeverAnswered);
        if (kept)
            eligible.append(q.ref);
    }
    // Earliest due date first; stable_sort keeps pool order among questions due on the same day.
    if (due)
        std::stable_sort(eligible.begin(), eligible.end(),
                         [&](const QuestionRef& a, const QuestionRef& b) {
                             return due->value(a) < due->value(b);
                         });
    return eligible;
}

QVector<QuestionRef> drawQuestions(const QVector<QuestionRef>& from, int count,
                                   QRandomGenerator& random)
{
    // A partial Fisher-Yates shuffle: the first `count` places take distinct questions.
    QVector<QuestionRef> drawn = from;
    const int n = int(drawn.size());
    // The count is clamped, so a negative count draws none and one above n draws all n in shuffled
    // order.
    const int take = std::clamp(count, 0, n);
    for (int k = 0; k < take; ++k) {
        // With n = 5 and take = 3, place 0 swaps with a random index 0..4, place 1 with 1..4 and
        // place 2 with 2..4.
        const int pick = k + int(random.bounded(quint32(n - k)));
        std::swap(drawn[k], drawn[pick]);
    }
    drawn.resize(take);
    return drawn;
}

std::array<int, 4> choiceOrder(int count, bool shuffle, QRandomGenerator& random)
{
    std::array<int, 4> order{0, 1, 2, 3};
    // With count 3, only places 0..2 are shuffled and place 3 keeps choice 3.
    const int n = std::clamp(count, 0, 4);
    if (shuffle)
        for (int k = n - 1; k > 0; --k)
            std::swap(order[size_t(k)], order[random.bounded(quint32(k + 1))]);
    return order;
}

int SessionItem::position(int own) const
{
    for (int p = 0; p < 4; ++p)
        if (order[size_t(p)] == own)
            return p;
    // An own choice missing from the order maps to its own index.
    return own;
}

bool SessionItem::answered() const
{
    for (int c = 0; c < choiceCount(); ++c)
        if (given[size_t(c)])
            return true;
    return false;
}

// Unanswered counts as wrong. Key entries beyond the question's own choices are never compared.
bool SessionItem::right() const
{
    if (!answered())
        return false;
    for (int c = 0; c < choiceCount(); ++c)
        if (given[size_t(c)] != question.key[size_t(c)])
            return false;
    return true;
}

QString SessionItem::givenLetters() const
{
    QString letters = QStringLiteral(""); // empty, never null: a null text is stored as NULL
    for (int c = 0; c < choiceCount(); ++c)
        if (given[size_t(c)])
            letters += QChar(u'A' + c);
    return letters;
}

PracticeSession::PracticeSession(SessionChoice choice, QVector<SessionItem> items)
    : m_choice(std::move(choice)), m_items(std::move(items))
{
}

bool PracticeSession::goTo(int index)
{
    if (index < 0 || index >= count())
        return false;
    m_current = index;
    return true;
}

bool PracticeSession::choose(int position)
{
    if (m_items.isEmpty())
        return false;
    SessionItem& item = m_items[m_current];
    if (item.checked || position < 0 || position >= item.choiceCount())
        return false;
    const size_t own = size_t(item.ownChoice(position));
    if (item.question.singleAnswer()) {
        // Clicking the one choice already given changes nothing and returns false. When several
        // are given, the click leaves this choice alone.
        if (item.given[own] && item.givenLetters().size() == 1)
            return false;
        item.given.fill(false);
        item.given[own] = true;
    } else {
        item.given[own] = !item.given[own];
    }
    return true;
}

void PracticeSession::setGivenFromScreen(const std::array<bool, 4>& byPosition)
{
    if (m_items.isEmpty())
        return;
    SessionItem& item = m_items[m_current];
    if (item.checked)
        return;
    std::array<bool, 4> given{};
    // Screen positions past the question's choices are ignored, and own choices not filled in stay
    // false.
    for (int p = 0; p < item.choiceCount(); ++p)
        given[size_t(item.ownChoice(p))] = byPosition[size_t(p)];
    item.given = given;
}

bool PracticeSession::check()
{
    if (m_items.isEmpty() || m_items[m_current].checked)
        return false;
    m_items[m_current].checked = true;
    return true;
}

void PracticeSession::setMarked(bool marked)
{
    if (!m_items.isEmpty())
        m_items[m_current].marked = marked;
}

// Each call adds one second to the clock and one to the current item.
void PracticeSession::tick()
{
    ++m_elapsed;
    if (!m_items.isEmpty())
        ++m_items[m_current].seconds;
}

int PracticeSession::secondsLeft() const
{
    if (m_choice.minutes <= 0)
        return -1;
    // With 2 minutes and 130 seconds elapsed, this gives 0, so timeUp() becomes true.
    return std::max(0, m_choice.minutes * 60 - m_elapsed);
}

SessionResult PracticeSession::result() const
{
    SessionResult r;
    r.asked = count();
    r.secondsUsed = m_elapsed;
    for (int k = 0; k < count(); ++k) {
        const SessionItem& item = m_items[k];
        const bool right = item.right();
        r.right += right ? 1 : 0;
        if (!right)
            r.wrong.append(k);
        auto c = std::find_if(
            r.categories.begin(), r.categories.end(),
            [&](const SessionResult::Category& e) { return e.name == item.question.category; });
        if (c == r.categories.end()) {
            r.categories.append({item.question.category, 0, 0});
            c = r.categories.end() - 1;
        }
        c->total += 1;
        c->right += right ? 1 : 0;
    }
    // Integer division: 7 right of 9 gives 77.
    r.percent = r.asked > 0 ? r.right * 100 / r.asked : 0;
    return r;
}
