/*
 * Keeps the set of marked question IDs and turns a drawn set into overview rows, filters them and
 * gives the words for their cells.
 */
#include "taking/Marks.h"

// Marking an ID that is already marked, or unmarking one that isn't, leaves the set unchanged.
void ReviewMarks::set(qint64 id, bool marked)
{
    if (marked)
        m_ids.insert(id);
    else
        m_ids.remove(id);
}

// Rows past the end of `choices` stay not answered. For example, ids {7, 9} with a single choice
// entry {F, T, F, F} give row 1 (ID 7, answered) and row 2 (ID 9, not answered).
QVector<OverviewRow> buildOverview(const QVector<qint64>& ids, const QVector<ChoiceFlags>& choices,
                                   const ReviewMarks& marks)
{
    QVector<OverviewRow> rows;
    rows.reserve(ids.size());
    for (int i = 0; i < ids.size(); ++i) {
        OverviewRow row;
        row.number = i + 1;
        row.id = ids[i];
        if (i < choices.size())
            for (bool chosen : choices[i])
                row.answered = row.answered || chosen;
        row.marked = marks.isMarked(ids[i]);
        rows.append(row);
    }
    return rows;
}

QVector<OverviewRow> filterOverview(const QVector<OverviewRow>& rows, OverviewFilter filter)
{
    QVector<OverviewRow> kept;
    for (const OverviewRow& row : rows) {
        const bool keep = filter == OverviewFilter::All ||
                          (filter == OverviewFilter::NotAnswered && !row.answered) ||
                          (filter == OverviewFilter::Marked && row.marked);
        if (keep)
            kept.append(row);
    }
    return kept;
}

QString answeredText(const OverviewRow& row)
{
    return row.answered ? QStringLiteral("Answered") : QStringLiteral("Not answered");
}

QString markedText(const OverviewRow& row)
{
    return row.marked ? QStringLiteral("Marked") : QString();
}
