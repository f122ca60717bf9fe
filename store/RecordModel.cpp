/*
 * Holds the result of one query in memory as a Qt table model and writes edits back to a single
 * chosen table. load() fills the columns and rows and runs setUpdateTable(), which finds the
 * update table's primary key column and marks its other columns writable; loadRecord() does the
 * same for a single row, running setUpdateTable() only when it re-reads the columns. setData()
 * changes cells in place and records the edited columns per row in m_dirty, and submitRow() later
 * turns one row's entries into a single UPDATE through Database. Refills happen inside
 * beginResetModel/endResetModel, while edits only emit dataChanged.
 */
#include "store/RecordModel.h"

#include "store/Database.h"
#include "store/StoreError.h"

#include <QHash>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

RecordModel::RecordModel(QObject* parent) : QAbstractTableModel(parent) {}

void RecordModel::clear()
{
    beginResetModel();
    // The database pointer is dropped too, so submitRow() writes nothing until the next load.
    m_db = nullptr;
    m_columns.clear();
    m_rows.clear();
    m_updateTable.clear();
    m_keyColumn = -1;
    m_writable.clear();
    m_dirty.clear();
    endResetModel();
}

void RecordModel::load(Database& db, const QString& source)
{
    // A name that storedTableName() resolves is read as the whole table in rowid order; anything
    // else is run as the statement itself.
    const QString table = db.storedTableName(source.trimmed());
    const QString sql =
        table.isEmpty() ? source
                        : QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(quoteName(table));
    QSqlQuery q = db.query(sql);
    const QSqlRecord record = q.record();

    beginResetModel();
    m_db = &db;
    m_columns.clear();
    m_rows.clear();
    m_dirty.clear();
    // Counts columns per origin table, keyed in lower case so names differing only in case count
    // together.
    QHash<QString, int> perTable;
    for (int i = 0; i < record.count(); ++i) {
        // Every column of a table gets that table as origin; a statement's columns take the table
        // the driver reports, which is empty for an expression.
        const QString origin = table.isEmpty() ? record.field(i).tableName() : table;
        m_columns.append({record.fieldName(i), origin});
        if (!origin.isEmpty())
            ++perTable[origin.toLower()];
    }
    m_updateTable = table;
    // For a statement, the table that supplies the most columns becomes the update table, and on a
    // tie the first one met keeps it because the comparison is strict. Example: q.id, q.text,
    // q.type, a.id, a.text gives q three and a two, so q is chosen.
    if (m_updateTable.isEmpty()) {
        int most = 0;
        for (const Column& c : m_columns) {
            if (!c.table.isEmpty() && perTable.value(c.table.toLower()) > most) {
                most = perTable.value(c.table.toLower());
                m_updateTable = c.table;
            }
        }
    }
    setUpdateTable(db);
    // Cells are copied out of the query so the model holds no live result.
    while (q.next()) {
        QVector<QVariant> row(m_columns.size());
        for (int i = 0; i < m_columns.size(); ++i)
            row[i] = q.value(i);
        m_rows.append(row);
    }
    endResetModel();
    db.requireWholeRead(q);
}

void RecordModel::loadRecord(Database& db, const QString& table, std::optional<qint64> rowid)
{
    beginResetModel();
    m_rows.clear();
    m_dirty.clear();
    if (m_db != &db || m_updateTable != table || m_columns.isEmpty()) {
        m_db = &db;
        m_columns.clear();
        QSqlQuery info = db.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
        while (info.next())
            m_columns.append({info.value(0).toString(), table});
        m_updateTable = table;
        setUpdateTable(db);
    }
    // An unset rowid, or one no longer in the table, leaves the model with columns but no row.
    if (rowid) {
        QSqlQuery q = db.query(
            QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(quoteName(table)), {*rowid});
        if (q.next()) {
            QVector<QVariant> row(m_columns.size());
            for (int i = 0; i < m_columns.size(); ++i)
                row[i] = q.value(i);
            m_rows.append(row);
        }
    }
    endResetModel();
}

// The update table's fields are writable, keyed by its primary key.
void RecordModel::setUpdateTable(Database& db)
{
    // Reset first, so a table without a usable key ends with nothing writable.
    m_writable.clear();
    m_keyColumn = -1;
    if (m_updateTable.isEmpty())
        return;
    // Only the column with pk = 1 is taken as the key; a table with no declared primary key gives
    // an empty name, which matches no column.
    QSqlQuery info = db.query(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk = 1"),
                              {m_updateTable});
    const QString key = info.next() ? info.value(0).toString() : QString();
    // Only columns whose origin is the update table, in any case, are considered; the first one
    // named like the key becomes m_keyColumn and the others become writable.
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].table.compare(m_updateTable, Qt::CaseInsensitive) != 0)
            continue;
        if (m_columns[i].name.compare(key, Qt::CaseInsensitive) == 0 && m_keyColumn < 0)
            m_keyColumn = i;
        else
            m_writable.insert(i);
    }
    if (m_keyColumn < 0)
        m_writable.clear(); // without the key no row can be written back
}

int RecordModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RecordModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RecordModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QVariant v = m_rows[index.row()][index.column()];
    // Bound text shows an absent value as empty text.
    if (v.isNull() && role == Qt::DisplayRole)
        return QString();
    return v;
}

QVariant RecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
        return m_columns[section].name;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags RecordModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && m_writable.contains(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

namespace {

// Yes/No fields hold 0 or 1; absent and empty text are the same to a bound text box.
QVariant normalised(const QVariant& v)
{
    // Example: a checkbox's true becomes 1, so it matches a stored integer 1 in sameValue().
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return v;
}

bool sameValue(const QVariant& stored, const QVariant& edited)
{
    // Null and empty text count as one value, and any other pair is compared as text, so a stored
    // integer 5 and an edited "5" are the same.
    const bool storedEmpty = stored.isNull() || stored.toString().isEmpty();
    const bool editedEmpty = edited.isNull() || edited.toString().isEmpty();
    if (storedEmpty || editedEmpty)
        return storedEmpty == editedEmpty;
    return stored.toString() == edited.toString();
}

} // namespace

bool RecordModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // setUpdateTable() clears the writable set when no key was found, so every row that reaches
    // m_dirty has a key to be written back by.
    if (!index.isValid() || role != Qt::EditRole || !m_writable.contains(index.column()))
        return false;
    QVariant& cell = m_rows[index.row()][index.column()];
    const QVariant v = normalised(value);
    // An edit that changes nothing is accepted but not marked, so submitRow() sends no UPDATE for
    // it.
    if (sameValue(cell, v))
        return true;
    cell = v;
    m_dirty[index.row()].insert(index.column());
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

void RecordModel::submitRow(int row)
{
    // A row with no pending edits, or a model not loaded from a database, writes nothing.
    const auto it = m_dirty.constFind(row);
    if (it == m_dirty.constEnd() || !m_db)
        return;
    QStringList sets;
    QVariantList values;
    // The SET clauses and their values are built in the same loop, so the placeholders match
    // whatever order the QSet yields; the key value is bound last, for the WHERE clause.
    for (int column : *it) {
        sets.append(quoteName(m_columns[column].name) + QStringLiteral(" = ?"));
        values.append(m_rows[row][column]);
    }
    values.append(m_rows[row][m_keyColumn]);
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                            .arg(quoteName(m_updateTable), sets.join(QStringLiteral(", ")),
                                 quoteName(m_columns[m_keyColumn].name));
    // An update that changes no row stored nothing: the question is gone from the table, or the
    // bank refused the change without a word. The candidate is told, as for any failed write.
    if (m_db->execute(sql, values) == 0)
        m_db->fail(QStringLiteral("the change to question %1 of the table \"%2\" was not stored: "
                                  "the bank changed no row. The question bank may have been "
                                  "changed while the program was running; put it back and try "
                                  "again.")
                       .arg(m_rows[row][m_keyColumn].toString(), m_updateTable));
    // Reached only when the UPDATE changed a row; when fail() throws StoreError the edits stay
    // pending, as the header states.
    m_dirty.remove(row);
}
