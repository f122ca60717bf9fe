/*
 * Implements record sets that either page through a stored table one keyed query at a time or hold
 * a statement's rows in memory, together with the case-insensitive column lookup that RecordModel
 * shares. The constructor chooses the mode, and every method branches on m_isTable: m_place and
 * m_key track a table cursor, while m_position indexes m_rows for a statement. Table queries go
 * through run(), which prepares each SQL text once with the quoted table name and keeps it in
 * m_statements; callers finish() the query after reading it. The current table row is fetched
 * lazily into m_cachedRow, and a new record collects its values in m_newValues between addNew()
 * and update().
 */
#include "store/Recordset.h"

#include "store/StoreError.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <algorithm>

// Example: "q.Title" splits at the first dot into table q and field Title and matches a column
// Title of table q in any case; a name with no dot takes the first column named Title, whatever
// its table.
int findColumn(const QVector<Column>& columns, const QString& name)
{
    const int dot = name.indexOf(u'.');
    const QString table = dot >= 0 ? name.left(dot) : QString();
    const QString field = dot >= 0 ? name.mid(dot + 1) : name;
    auto same = [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    };
    for (int i = 0; i < columns.size(); ++i) {
        if (same(columns[i].name, field) && (table.isEmpty() || same(columns[i].table, table)))
            return i;
    }
    // The engine may not know the table of every column: a qualified name then finds the first
    // field of that name.
    if (!table.isEmpty()) {
        for (int i = 0; i < columns.size(); ++i) {
            if (same(columns[i].name, field) && columns[i].table.isEmpty())
                return i;
        }
    }
    return -1;
}

namespace {

QVector<Column> columnsOf(const QSqlRecord& record)
{
    QVector<Column> columns;
    columns.reserve(record.count());
    for (int i = 0; i < record.count(); ++i)
        columns.append({record.fieldName(i), record.field(i).tableName()});
    return columns;
}

} // namespace

Recordset::Recordset(Database& db, const QString& source, RecordsetKind kind) : m_db(&db)
{
    // A name that storedTableName() resolves opens a cursor on the table; anything else is run as
    // a statement and read whole.
    const QString stored = db.storedTableName(source.trimmed());
    if (!stored.isEmpty()) {
        m_isTable = true;
        m_table = stored;
        QSqlQuery info =
            db.query(QStringLiteral("SELECT name, pk, type FROM pragma_table_info(?)"), {stored});
        // keyParts counts the primary key's parts, and m_keyIsRowid holds when the key is declared
        // INTEGER, which in SQLite makes it the rowid, so rowid order is key order. A composite
        // key or none clears both, and seek() then refuses.
        int keyParts = 0;
        while (info.next()) {
            m_columns.append({info.value(0).toString(), stored});
            if (info.value(1).toInt() > 0) {
                ++keyParts;
                m_keyColumn = info.value(0).toString();
                m_keyIsRowid = info.value(2).toString().compare(QLatin1String("INTEGER"),
                                                                Qt::CaseInsensitive) == 0;
            }
        }
        if (keyParts != 1) {
            m_keyColumn.clear();
            m_keyIsRowid = false;
        }
        // Puts the cursor on the lowest rowid, or at Empty when the table has no rows.
        moveFirst();
    } else {
        // A caller that asked for a table gets an error rather than having the name run as SQL.
        if (kind == RecordsetKind::Table)
            db.fail(QStringLiteral("the table \"%1\" is missing.").arg(source));
        QSqlQuery rows = db.query(source);
        m_columns = columnsOf(rows.record());
        while (rows.next()) {
            QVector<QVariant> row(m_columns.size());
            for (int i = 0; i < m_columns.size(); ++i)
                row[i] = rows.value(i);
            m_rows.append(row);
        }
        db.requireWholeRead(rows);
    }
}

Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;
Recordset::~Recordset() = default;

QSqlQuery& Recordset::run(const QString& sql, const QVariantList& values) const
{
    // The hash key is the SQL text before %1 is filled in; a record set reads one table, so the
    // text alone identifies the prepared statement.
    std::shared_ptr<QSqlQuery>& q = m_statements[sql];
    if (!q) {
        q = std::make_shared<QSqlQuery>(m_db->handle());
        q->setForwardOnly(true);
        if (!q->prepare(sql.arg(quoteName(m_table))))
            m_db->fail(q->lastError());
    }
    // finish() releases any result still open from the statement's last use before new values are
    // bound; positions 0 to n-1 fill the ? marks in order.
    q->finish();
    for (int i = 0; i < values.size(); ++i)
        q->bindValue(i, values[i]);
    if (!q->exec())
        m_db->fail(q->lastError());
    return *q;
}

bool Recordset::eof() const
{
    // A table cursor is at the end only past the last row or on an empty table. A statement's
    // position runs from -1 to the row count: with three rows, position 3 is EOF and -1 is BOF.
    return m_isTable ? m_place == Place::After || m_place == Place::Empty
                     : m_position >= int(m_rows.size());
}

bool Recordset::bof() const
{
    return m_isTable ? m_place == Place::Before || m_place == Place::Empty
                     : m_position < 0 || m_rows.isEmpty();
}

int Recordset::recordCount() const
{
    if (!m_isTable)
        return int(m_rows.size());
    // The table's count is queried once and cached; update() adds one for each record it stores.
    if (!m_count) {
        QSqlQuery& q = run(QStringLiteral("SELECT count(*) FROM %1"), {});
        m_count = q.next() ? q.value(0).toInt() : 0;
        q.finish();
    }
    return *m_count;
}

bool Recordset::holdsAtLeast(int n) const
{
    // With the count cached or the rows in memory the answer costs nothing; otherwise LIMIT stops
    // the inner scan after n rows, so holdsAtLeast(1) on a large table reads one row.
    if (!m_isTable || m_count)
        return recordCount() >= n;
    QSqlQuery& q = run(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 LIMIT ?)"), {n});
    const bool enough = q.next() && q.value(0).toInt() >= n;
    q.finish();
    return enough;
}

void Recordset::moveToKey(const char* sql, const QVariantList& values, bool pastEnd)
{
    // An empty result means no row lies in the direction of travel: pastEnd gives After for
    // forward moves and Before for backward ones.
    QSqlQuery& q = run(QString::fromLatin1(sql), values);
    if (q.next()) {
        m_key = q.value(0).toLongLong();
        m_place = Place::On;
    } else {
        m_place = pastEnd ? Place::After : Place::Before;
    }
    q.finish();
}

void Recordset::moveFirst()
{
    if (!m_isTable) {
        m_position = 0;
        return;
    }
    moveToKey("SELECT rowid FROM %1 ORDER BY rowid LIMIT 1", {}, true);
    // No first row means no rows at all, so the place becomes Empty, which counts as both BOF and
    // EOF.
    if (m_place != Place::On)
        m_place = Place::Empty;
}

void Recordset::moveLast()
{
    if (!m_isTable) {
        m_position = int(m_rows.size()) - 1;
        return;
    }
    moveToKey("SELECT rowid FROM %1 ORDER BY rowid DESC LIMIT 1", {}, false);
    if (m_place != Place::On)
        m_place = Place::Empty;
}

void Recordset::moveNext()
{
    if (!m_isTable) {
        // Statement positions are clamped: moving next stops at the row count (EOF), moving back
        // stops at -1 (BOF).
        m_position = std::min(m_position + 1, int(m_rows.size()));
        return;
    }
    // From Before or Empty the next record is the first one; from After nothing moves, so EOF
    // stays until the caller moves back. The next row is the smallest rowid above the current one,
    // so a deleted neighbour is skipped.
    if (m_place == Place::Before || m_place == Place::Empty)
        moveFirst();
    else if (m_place == Place::On)
        moveToKey("SELECT rowid FROM %1 WHERE rowid > ? ORDER BY rowid LIMIT 1", {m_key}, true);
}

void Recordset::movePrevious()
{
    if (!m_isTable) {
        m_position = std::max(m_position - 1, -1);
        return;
    }
    // The mirror of moveNext(): from After or Empty it goes to the last row, and from Before
    // nothing moves.
    if (m_place == Place::After || m_place == Place::Empty)
        moveLast();
    else if (m_place == Place::On)
        moveToKey("SELECT rowid FROM %1 WHERE rowid < ? ORDER BY rowid DESC LIMIT 1", {m_key},
                  false);
}

int Recordset::requireColumn(const QString& name) const
{
    const int index = findColumn(m_columns, name);
    if (index < 0)
        m_db->fail(QStringLiteral("the field \"%1\" is missing from \"%2\".")
                       .arg(name, m_isTable ? m_table : QStringLiteral("the query")));
    return index;
}

const QVector<QVariant>& Recordset::currentRow() const
{
    if (bof() || eof())
        m_db->fail(QStringLiteral("there is no current record."));
    if (!m_isTable)
        return m_rows[m_position];
    // The row is read again only after the cursor has moved, so repeated field() calls on one
    // record share a single SELECT.
    if (m_key != m_cachedKey) {
        QSqlQuery& q = run(QStringLiteral("SELECT * FROM %1 WHERE rowid = ?"), {m_key});
        if (!q.next()) {
            m_db->requireWholeRead(q);
            m_db->fail(QStringLiteral("a record of \"%1\" has disappeared.").arg(m_table));
        }
        m_cachedRow.resize(m_columns.size());
        for (int i = 0; i < m_columns.size(); ++i)
            m_cachedRow[i] = q.value(i);
        q.finish();
        m_cachedKey = m_key;
    }
    return m_cachedRow;
}

QVariant Recordset::field(const QString& name) const
{
    return currentRow()[requireColumn(name)];
}

QVariant Recordset::field(int position) const
{
    const QVector<QVariant>& row = currentRow();
    if (position < 0 || position >= row.size())
        m_db->fail(QStringLiteral("there is no field at position %1.").arg(position));
    return row[position];
}

void Recordset::addNew()
{
    if (!m_isTable)
        m_db->fail(QStringLiteral("records can only be added to a table."));
    // Starts with no values; any values set for an earlier record and not stored are dropped.
    m_adding = true;
    m_newValues.clear();
}

void Recordset::setField(const QString& name, const QVariant& value)
{
    setField(requireColumn(name), value);
}

void Recordset::setField(int position, const QVariant& value)
{
    // Values can be set only for a record being added; existing rows are never changed through a
    // record set.
    if (!m_adding)
        m_db->fail(QStringLiteral("a field can only be set on a new record."));
    if (position < 0 || position >= m_columns.size())
        m_db->fail(QStringLiteral("there is no field at position %1.").arg(position));
    // Setting a field twice keeps the last value.
    m_newValues.insert(position, value);
}

void Recordset::update()
{
    if (!m_adding)
        m_db->fail(QStringLiteral("there is no new record to store."));
    m_db->requirePresent();
    QStringList names;
    QStringList marks;
    QVariantList values;
    QList<int> positions = m_newValues.keys();
    // Sorting makes the statement text the same for the same fields in any order of assignment, so
    // run() reuses its prepared statement. Example: fields set at 3 and then 1 give columns 1 and
    // 3 with two ? marks.
    std::sort(positions.begin(), positions.end());
    for (int position : positions) {
        names.append(quoteName(m_columns[position].name));
        marks.append(QStringLiteral("?"));
        values.append(m_newValues.value(position));
    }
    // The table's name goes in through %1 when the statement is prepared.
    const QString sql = names.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES")
                            : QStringLiteral("INSERT INTO %1 (") + names.join(u',') +
                                  QStringLiteral(") VALUES (") + marks.join(u',') + u')';
    // With no field set, the table's defaults fill the whole row.
    QSqlQuery& inserted = run(sql, values);
    if (inserted.numRowsAffected() == 0)
        m_db->fail(QStringLiteral("the new record of \"%1\" was not stored: the bank added no "
                                  "row.")
                       .arg(m_table));
    inserted.finish();
    // The cursor does not move; a cached count grows by one.
    m_adding = false;
    m_newValues.clear();
    if (m_count)
        ++*m_count;
}

void Recordset::setIndex(const QString& name)
{
    // Only the primary key can be named; any other index name fails.
    if (name.compare(QLatin1String("primaryKey"), Qt::CaseInsensitive) != 0)
        m_db->fail(QStringLiteral("the index \"%1\" is missing.").arg(name));
    // A table whose key has more than one part, or none, has an empty m_keyColumn and is refused
    // here.
    if (!m_isTable || m_keyColumn.isEmpty())
        m_db->fail(QStringLiteral("\"%1\" has no primary key.").arg(m_table));
}

bool Recordset::seek(const QString& comparison, const QVariant& key)
{
    if (comparison != QLatin1String("="))
        m_db->fail(QStringLiteral("only \"=\" is supported by Seek."));
    setIndex(QStringLiteral("primaryKey"));
    // The match is found through the key column, but the cursor keeps the rowid, as every other
    // move does.
    QSqlQuery& q = run(QStringLiteral("SELECT rowid FROM %1 WHERE ") + quoteName(m_keyColumn) +
                           QStringLiteral(" = ?"),
                       {key});
    // Without a match the current record stays where it was; only noMatch() changes.
    m_noMatch = !q.next();
    if (!m_noMatch) {
        m_key = q.value(0).toLongLong();
        m_place = Place::On;
    }
    q.finish();
    return !m_noMatch;
}

bool Recordset::findFirst(const QString& field, const QVariant& value)
{
    const int column = requireColumn(field);
    // On a table the first match is the lowest rowid under the engine's comparison. In memory it
    // is the first row from the top whose QVariant equals the value, and m_position moves there.
    if (m_isTable) {
        QSqlQuery& q =
            run(QStringLiteral("SELECT rowid FROM %1 WHERE ") + quoteName(m_columns[column].name) +
                    QStringLiteral(" = ? ORDER BY rowid LIMIT 1"),
                {value});
        m_noMatch = !q.next();
        if (!m_noMatch) {
            m_key = q.value(0).toLongLong();
            m_place = Place::On;
        }
        q.finish();
        return !m_noMatch;
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i][column] == value) {
            m_position = i;
            m_noMatch = false;
            return true;
        }
    }
    m_noMatch = true;
    return false;
}
