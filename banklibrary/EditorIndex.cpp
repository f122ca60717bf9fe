/*
 * Keeps an exam's questions in memory for the editor. QuestionIndex holds rows sorted by ID, one
 * byte buffer of folded searchable texts with parallel arrays of IDs and start offsets, and a hash
 * of texts rewritten since they were read. matches() folds the search, scans the buffer with
 * memmem (split over threads for large buffers), adds the rewritten texts and a match on the ID,
 * and caches its text result so that a lengthened search only rechecks earlier hits; every mutator
 * drops that cache. QuestionTableModel hands a sorted list of index row positions to a view in
 * batches of 1000, and asks a reader callback for a row's summary the first time its kind or text
 * is shown.
 */
#include "banklibrary/EditorIndex.h"

#include <algorithm>
#include <cstring>
#include <thread>

QString QuestionIndex::firstLineOf(const QString& text)
{
    // Walks the text line by line and returns the first line that is not blank after simplified();
    // a text with no such line gives a default-constructed QString.
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        // Only the beginning of a long line is looked at: the table shows no more.
        const QString line =
            text.mid(start, std::min<qsizetype>(end - start, firstLineLength * 4)).simplified();
        // A line of 300 characters becomes its first 119 characters plus one added character, 120
        // in all, while a 120-character line is returned unchanged.
        if (!line.isEmpty())
            return line.size() > firstLineLength ? line.left(firstLineLength - 1) + QChar(0x2026)
                                                 : line;
        // On the last line, end is text.size(), so start moves past the end and the loop stops.
        start = end + 1;
    }
    return {};
}

QByteArray QuestionIndex::folded(const QString& text)
{
    // Most texts are plain ASCII: folded here a character at a time, much faster than the
    // general folding, which every other text takes.
    QByteArray ascii(text.size(), Qt::Uninitialized);
    char* out = ascii.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // One character at or above 0x80 discards the partial ASCII output and folds the whole
        // text the general way.
        if (u >= 0x80)
            return text.toCaseFolded().toUtf8();
        *out++ = char(u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u);
    }
    return ascii;
}

QByteArray QuestionIndex::searchText(const QString& text, const QString (&answers)[4])
{
    // The text and the four choices are joined by newlines, so text "Q" with choices "A", "", "",
    // "" gives "q\na\n\n\n".
    QByteArray all = folded(text);
    for (const QString& answer : answers) {
        all += '\n';
        all += folded(answer);
    }
    // The 0 byte ends a question's texts in the search; none may stand inside them.
    all.replace('\0', ' ');
    return all;
}

void QuestionIndex::clear()
{
    // Rows, texts, rewritten texts and the cached search all go, and textsComplete() reads false
    // until setTextsComplete() is called again.
    forgetSearch();
    m_rows.clear();
    m_blob.clear();
    m_blobIds.clear();
    m_blobStarts.clear();
    m_replaced.clear();
    m_complete = false;
}

void QuestionIndex::forgetSearch()
{
    m_lastNeedle.clear();
    m_lastHits.clear();
}

int QuestionIndex::rowOf(qint64 id) const
{
    // A binary search, correct only while m_rows stays in ascending ID order.
    const auto found = std::lower_bound(m_rows.begin(), m_rows.end(), id,
                                        [](const Row& r, qint64 v) { return r.id < v; });
    return found != m_rows.end() && found->id == id ? int(found - m_rows.begin()) : -1;
}

void QuestionIndex::append(const Row& row)
{
    // Row positions and the row count change, so the cached hits would no longer line up with the
    // rows.
    forgetSearch();
    // Nothing is checked here: the ID must exceed every existing one, or rowOf and the forward
    // walks in searchQuestions stop working.
    m_rows.append(row);
}

void QuestionIndex::remove(qint64 id)
{
    forgetSearch();
    // Rows after the removed one move up one position; the model's removeShown renumbers its shown
    // positions the same way.
    const int row = rowOf(id);
    if (row >= 0)
        m_rows.remove(row);
    // Its texts read earlier stay in the search, matched to no row.
    m_replaced.remove(id);
}

void QuestionIndex::addTexts(qint64 id, const QByteArray& searchable)
{
    forgetSearch();
    // The ID and the offset where its bytes begin are pushed side by side, so entry i of m_blobIds
    // and of m_blobStarts describe the same question; "ab" then "cd" give starts 0 and 3 in
    // "ab\0cd\0".
    m_blobIds.push_back(id);
    m_blobStarts.push_back(m_blob.size());
    m_blob += searchable;
    m_blob += '\0';
}

void QuestionIndex::replaceTexts(qint64 id, const QByteArray& searchable)
{
    forgetSearch();
    // The buffer is left as it is: searchQuestions skips every ID in this hash and matches()
    // checks the hash's texts itself, so the newest text wins. A second call for an ID overwrites
    // the first.
    m_replaced.insert(id, searchable);
}

void QuestionIndex::searchQuestions(size_t first, size_t last, const QByteArray& needle,
                                    const std::vector<char>* candidates,
                                    std::vector<char>& hits) const
{
    if (candidates) {
        // Only the questions an earlier, shorter search found can hold a longer one.
        qsizetype row = first < last ? rowAtOrAfter(m_blobIds[first]) : 0;
        const bool anyReplaced = !m_replaced.isEmpty();
        for (size_t question = first; question < last; ++question) {
            const qint64 id = m_blobIds[question];
            while (row < m_rows.size() && m_rows[row].id < id)
                ++row;
            // A question is skipped when its row is gone, when the earlier search did not hit it,
            // or when its text was rewritten, since matches() checks rewritten texts itself.
            if (row >= m_rows.size() || m_rows[row].id != id || !(*candidates)[size_t(row)] ||
                (anyReplaced && m_replaced.contains(id)))
                continue;
            const size_t start = size_t(m_blobStarts[question]);
            // Each slice runs to the next question's start and so includes its 0 terminator, which
            // the needle, holding no 0 byte, cannot match.
            const size_t end = question + 1 < m_blobStarts.size()
                                   ? size_t(m_blobStarts[question + 1])
                                   : size_t(m_blob.size());
            if (memmem(m_blob.constData() + start, end - start, needle.constData(),
                       size_t(needle.size())))
                hits[size_t(row)] = 1;
        }
        return;
    }
    // One pass over the texts of questions first to last (in ID order): each hit names its
    // question, found by walking the questions' starts and the rows (both in ID order) forward;
    // the search goes on at the next question's texts.
    if (first >= last)
        return;
    const char* blob = m_blob.constData();
    const size_t end =
        last < m_blobStarts.size() ? size_t(m_blobStarts[last]) : size_t(m_blob.size());
    size_t position = size_t(m_blobStarts[first]);
    size_t question = first;
    qsizetype row = rowAtOrAfter(m_blobIds[first]);
    const bool anyReplaced = !m_replaced.isEmpty();
    while (position < end) {
        const void* found =
            memmem(blob + position, end - position, needle.constData(), size_t(needle.size()));
        if (!found)
            break;
        const size_t at = size_t(static_cast<const char*>(found) - blob);
        // A match cannot straddle two questions, since each ends with a 0 byte the needle lacks,
        // so it belongs to the last question starting at or before it: in "ab\0cd\0", a hit for
        // "d" at offset 4 moves question from 0 to 1.
        while (question + 1 < last && size_t(m_blobStarts[question + 1]) <= at)
            ++question;
        const qint64 id = m_blobIds[question];
        while (row < m_rows.size() && m_rows[row].id < id)
            ++row;
        // A hit on a removed row or on a rewritten text marks nothing, but the search still jumps
        // past that question below.
        if (row < m_rows.size() && m_rows[row].id == id &&
            !(anyReplaced && m_replaced.contains(id)))
            hits[size_t(row)] = 1;
        // One hit is enough for a question, so scanning resumes at the next question's start
        // rather than just after the hit.
        position = question + 1 < last ? size_t(m_blobStarts[question + 1]) : end;
    }
}

qsizetype QuestionIndex::rowAtOrAfter(qint64 id) const
{
    // Returns m_rows.size() when every ID is lower than id.
    return std::lower_bound(m_rows.begin(), m_rows.end(), id,
                            [](const Row& r, qint64 v) { return r.id < v; }) -
           m_rows.begin();
}

std::vector<char> QuestionIndex::matches(const QString& search) const
{
    std::vector<char> hits(size_t(m_rows.size()), 0);
    // An empty search marks every row and leaves the cached search as it was.
    if (search.isEmpty()) {
        std::fill(hits.begin(), hits.end(), 1);
        return hits;
    }
    const QByteArray needle = folded(search).replace('\0', ' ');
    // A search that lengthens the last one looks only among what that one found.
    const bool narrows = !m_lastNeedle.isEmpty() && needle.contains(m_lastNeedle) &&
                         m_lastHits.size() == hits.size();
    const std::vector<char>* candidates = narrows ? &m_lastHits : nullptr;
    // A large exam's texts are searched in parts side by side, one part a processor.
    const size_t questions = m_blobStarts.size();
    // Buffers under 4 << 20 bytes are searched on this thread alone; larger ones are split into as
    // many parts as the hardware reports threads, kept between 1 and 8, so a report of 0 gives 1.
    const size_t parts = m_blob.size() < (4 << 20)
                             ? 1
                             : size_t(std::clamp(int(std::thread::hardware_concurrency()), 1, 8));
    std::vector<std::thread> others;
    for (size_t p = 1; p < parts; ++p)
        others.emplace_back([&, p] {
            // Part p covers questions questions*p/parts up to questions*(p+1)/parts: 10 questions
            // in 4 parts give 0–2, 2–5, 5–7 and 7–10, with the calling thread taking the first.
            searchQuestions(questions * p / parts, questions * (p + 1) / parts, needle, candidates,
                            hits);
        });
    searchQuestions(0, questions / parts, needle, candidates, hits);
    // Every thread must be joined before hits is read or the function returns, because the lambdas
    // capture hits, needle and candidates by reference.
    for (std::thread& t : others)
        t.join();
    // Every part skipped the rewritten texts, so each is matched here and marks its row if the row
    // still exists.
    for (auto it = m_replaced.constBegin(); it != m_replaced.constEnd(); ++it) {
        if (it.value().contains(needle)) {
            const int r = rowOf(it.key());
            if (r >= 0)
                hits[size_t(r)] = 1;
        }
    }
    // What the texts hold, kept for the next search; an ID found by its number is not.
    m_lastNeedle = needle;
    m_lastHits = hits;
    bool isNumber = false;
    // A search such as " 42 " that parses as a whole number also marks the row with ID 42; this
    // happens after the cache is saved, so a later lengthened search never treats that row as a
    // text hit.
    const qint64 id = search.trimmed().toLongLong(&isNumber);
    if (isNumber) {
        const int r = rowOf(id);
        if (r >= 0)
            hits[size_t(r)] = 1;
    }
    return hits;
}

QuestionTableModel::QuestionTableModel(QuestionIndex& index, QObject* parent)
    : QAbstractTableModel(parent), m_index(index)
{
}

void QuestionTableModel::setShown(std::vector<int> shown)
{
    // The view is reset and sees at most the first batch of 1000 rows; the others come through
    // fetchMore or viewRowOf.
    beginResetModel();
    m_shown = std::move(shown);
    m_fetched = int(std::min<size_t>(m_shown.size(), batch));
    endResetModel();
}

int QuestionTableModel::viewRowOf(int indexRow)
{
    const auto found = std::lower_bound(m_shown.begin(), m_shown.end(), indexRow);
    if (found == m_shown.end() || *found != indexRow)
        return -1;
    const int row = int(found - m_shown.begin());
    if (row >= m_fetched) {
        // The view grows to the end of the batch that holds the row: with 1000 of 4000 shown rows
        // fetched, row 2500 raises m_fetched to 3000.
        const int more = std::min(int(m_shown.size()), (row / batch + 1) * batch);
        beginInsertRows({}, m_fetched, more - 1);
        m_fetched = more;
        endInsertRows();
    }
    return row;
}

void QuestionTableModel::appendShown(int indexRow)
{
    // Every row before it is fetched first, so the new row comes right after them.
    if (m_fetched < int(m_shown.size())) {
        beginInsertRows({}, m_fetched, int(m_shown.size()) - 1);
        m_fetched = int(m_shown.size());
        endInsertRows();
    }
    beginInsertRows({}, m_fetched, m_fetched);
    // m_shown stays ascending, as the binary searches need, only when indexRow is above every
    // shown position.
    m_shown.push_back(indexRow);
    ++m_fetched;
    endInsertRows();
}

void QuestionTableModel::removeShown(int row, int indexRow)
{
    // row may be -1 for a row not on show, and then only the renumbering below happens; a shown
    // row not yet fetched leaves m_shown without the view being told, as it never saw it.
    const bool fetched = row >= 0 && row < m_fetched;
    if (fetched)
        beginRemoveRows({}, row, row);
    if (row >= 0 && row < int(m_shown.size()))
        m_shown.erase(m_shown.begin() + row);
    // Keeps shown positions aligned with the index after QuestionIndex::remove moved its later
    // rows up by one.
    for (int& shown : m_shown)
        if (shown > indexRow)
            --shown;
    if (fetched) {
        --m_fetched;
        endRemoveRows();
    }
}

void QuestionTableModel::rowChanged(int indexRow)
{
    const auto found = std::lower_bound(m_shown.begin(), m_shown.end(), indexRow);
    if (found == m_shown.end() || *found != indexRow)
        return;
    const int row = int(found - m_shown.begin());
    // Rows not yet fetched are read when they are fetched, so they need no signal.
    if (row < m_fetched)
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

int QuestionTableModel::rowCount(const QModelIndex& parent) const
{
    // Only fetched rows count; the rest reach the view through canFetchMore and fetchMore.
    return parent.isValid() ? 0 : m_fetched;
}

int QuestionTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString QuestionTableModel::categoryName(int category) const
{
    // A category number outside the list, such as 7, shows as "(category 7)".
    return category >= 0 && category < m_categories.size()
               ? m_categories[category]
               : QStringLiteral("(category %1)").arg(category);
}

QVariant QuestionTableModel::data(const QModelIndex& index, int role) const
{
    // Display, tooltip and accessible text all get the same strings; every other role gets an
    // empty QVariant.
    if (!index.isValid() || index.row() >= m_fetched ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole))
        return {};
    const int indexRow = m_shown[size_t(index.row())];
    const QuestionIndex::Row* row = &m_index.rows()[indexRow];
    // ID and category are known for every row, so these columns never call the reader.
    if (index.column() == IdColumn)
        return QString::number(row->id);
    if (index.column() == CategoryColumn)
        return categoryName(row->category);
    if (row->kind == QuestionIndex::Unknown && m_needRow) {
        // The reader writes into the index's rows, so the pointer is taken again rather than
        // reusing the one taken before the call.
        m_needRow(indexRow);
        row = &m_index.rows()[indexRow];
    }
    if (index.column() == KindColumn)
        return row->kind == QuestionIndex::Unknown  ? QString()
               : row->kind == QuestionIndex::Single ? QStringLiteral("Single answer")
                                                    : QStringLiteral("Multiple answer");
    return row->firstLine;
}

QVariant QuestionTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case IdColumn:
        return QStringLiteral("ID");
    case CategoryColumn:
        return QStringLiteral("Category");
    case KindColumn:
        return QStringLiteral("Kind");
    default:
        // Every section after the first three, TextColumn included, is titled Question.
        return QStringLiteral("Question");
    }
}

bool QuestionTableModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_fetched < int(m_shown.size());
}

void QuestionTableModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid())
        return;
    // At most one batch per call: with 2500 shown and 2000 fetched, 500 rows are added.
    const int more = std::min(int(m_shown.size()) - m_fetched, batch);
    if (more <= 0)
        return;
    beginInsertRows({}, m_fetched, m_fetched + more - 1);
    m_fetched += more;
    endInsertRows();
}
