#include "store/Recordset.h"

#include "store/StoreError.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <algorithm>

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
    const QString stored = db.storedTableName(source.trimmed());
    if (!stored.isEmpty()) {
        m_isTable = true;
        m_table = stored;
        QSqlQuery info =
            db.query(QStringLiteral("SELECT name, pk FROM pragma_table_info(?)"), {stored});
        while (info.next()) {
            m_columns.append({info.value(0).toString(), stored});
            if (info.value(1).toInt() == 1)
                m_keyColumn = info.value(0).toString();
        }
        QSqlQuery keys =
            db.query(QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(quoteName(stored)));
        while (keys.next())
            m_keys.append(keys.value(0).toLongLong());
    } else {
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
    }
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
    const qint64 key = m_keys[m_position];
    if (key != m_cachedKey) {
        QSqlQuery q = m_db->query(
            QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(quoteName(m_table)), {key});
        if (!q.next())
            m_db->fail(QStringLiteral("a record of \"%1\" has disappeared.").arg(m_table));
        m_cachedRow.resize(m_columns.size());
        for (int i = 0; i < m_columns.size(); ++i)
            m_cachedRow[i] = q.value(i);
        m_cachedKey = key;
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
    m_adding = true;
    m_newValues.clear();
}

void Recordset::setField(const QString& name, const QVariant& value)
{
    setField(requireColumn(name), value);
}

void Recordset::setField(int position, const QVariant& value)
{
    if (!m_adding)
        m_db->fail(QStringLiteral("a field can only be set on a new record."));
    if (position < 0 || position >= m_columns.size())
        m_db->fail(QStringLiteral("there is no field at position %1.").arg(position));
    m_newValues.insert(position, value);
}

void Recordset::update()
{
    if (!m_adding)
        m_db->fail(QStringLiteral("there is no new record to store."));
    QStringList names;
    QStringList marks;
    QVariantList values;
    QList<int> positions = m_newValues.keys();
    std::sort(positions.begin(), positions.end());
    for (int position : positions) {
        names.append(quoteName(m_columns[position].name));
        marks.append(QStringLiteral("?"));
        values.append(m_newValues.value(position));
    }
    const QString sql =
        names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteName(m_table))
                        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(quoteName(m_table), names.join(u','), marks.join(u','));
    QSqlQuery q = m_db->query(sql, values);
    const qint64 key = q.lastInsertId().toLongLong();
    m_adding = false;
    m_newValues.clear();
    // Keep the keys in stored order; the current record stays the one it was.
    const auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key);
    const int index = int(at - m_keys.begin());
    m_keys.insert(index, key);
    if (index <= m_position && m_position < count() - 1)
        ++m_position;
}

void Recordset::setIndex(const QString& name)
{
    if (name.compare(QLatin1String("primaryKey"), Qt::CaseInsensitive) != 0)
        m_db->fail(QStringLiteral("the index \"%1\" is missing.").arg(name));
    if (!m_isTable || m_keyColumn.isEmpty())
        m_db->fail(QStringLiteral("\"%1\" has no primary key.").arg(m_table));
}

void Recordset::positionOnKey(qint64 key)
{
    const auto at = std::lower_bound(m_keys.begin(), m_keys.end(), key);
    m_noMatch = at == m_keys.end() || *at != key;
    if (!m_noMatch)
        m_position = int(at - m_keys.begin());
}

bool Recordset::seek(const QString& comparison, const QVariant& key)
{
    if (comparison != QLatin1String("="))
        m_db->fail(QStringLiteral("only \"=\" is supported by Seek."));
    setIndex(QStringLiteral("primaryKey"));
    QSqlQuery q = m_db->query(QStringLiteral("SELECT rowid FROM %1 WHERE %2 = ?")
                                  .arg(quoteName(m_table), quoteName(m_keyColumn)),
                              {key});
    if (q.next())
        positionOnKey(q.value(0).toLongLong());
    else
        m_noMatch = true;
    return !m_noMatch;
}

bool Recordset::findFirst(const QString& field, const QVariant& value)
{
    const int column = requireColumn(field);
    if (m_isTable) {
        QSqlQuery q = m_db->query(QStringLiteral("SELECT rowid FROM %1 WHERE %2 = ? ORDER BY rowid "
                                                 "LIMIT 1")
                                      .arg(quoteName(m_table), quoteName(m_columns[column].name)),
                                  {value});
        if (q.next())
            positionOnKey(q.value(0).toLongLong());
        else
            m_noMatch = true;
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
