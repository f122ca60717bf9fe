#pragma once

#include <QSet>
#include <QString>
#include <QVector>
#include <array>

/// The questions a candidate has marked to come back to in the running exam, by question ID.
/// Marks live in memory beside the drawn set only: a new exam starts with none, and they are
/// never written into the bank.
class ReviewMarks {
public:
    void set(qint64 id, bool marked);
    bool isMarked(qint64 id) const { return m_ids.contains(id); }
    void clear() { m_ids.clear(); }
    int count() const { return int(m_ids.size()); }

private:
    QSet<qint64> m_ids;
};

/// One drawn question as the overview lists it.
struct OverviewRow {
    int number = 0; ///< 1-based position in draw order, as the exam screen counts it
    qint64 id = 0;  ///< the question's ID
    bool answered = false;
    bool marked = false;

    bool operator==(const OverviewRow&) const = default;
};

/// The choices of one drawn question as they stand: stored, or still pending on the screen.
using ChoiceFlags = std::array<bool, 4>;

/// The overview of a drawn set: one row per question in draw order (`ids` and `choices` side by
/// side), answered when any of its four choices is set, marked as `marks` says.
QVector<OverviewRow> buildOverview(const QVector<qint64>& ids, const QVector<ChoiceFlags>& choices,
                                   const ReviewMarks& marks);

/// Which rows the overview lists.
enum class OverviewFilter { All, NotAnswered, Marked };

/// The rows that `filter` keeps, in their order.
QVector<OverviewRow> filterOverview(const QVector<OverviewRow>& rows, OverviewFilter filter);

/// The words of the overview's cells: "Answered" or "Not answered"; "Marked" or nothing.
QString answeredText(const OverviewRow& row);
QString markedText(const OverviewRow& row);

/// What the overview window asks of the running exam. The exam screen provides it, so the
/// overview reaches it through the window registry without either screen including the other.
class ExamOverviewSource {
public:
    virtual ~ExamOverviewSource() = default;
    /// The drawn questions as they stand now, including a choice not yet stored.
    virtual QVector<OverviewRow> overviewRows() const = 0;
    /// Shows question `number` (1-based) with the same store-first move that Next and Previous
    /// use, so a pending choice is stored before the screen moves. Returns false, staying on the
    /// question shown, when the move failed (and was reported).
    virtual bool goToQuestion(int number) = 0;
};
