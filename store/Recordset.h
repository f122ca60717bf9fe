#pragma once

#include "store/Database.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

/// A column of a record set: its name and the table it comes from (empty for an expression).
struct Column {
    QString name;
    QString table;
};

/// Finds a column by name without regard to case; "table.field" picks the field of that table,
/// a bare name the first column of that name. Returns -1 when there is none.
int findColumn(const QVector<Column>& columns, const QString& name);

/// A record set over a table or a statement, with a current record that moves.
///
/// Over a table name the record set keeps the keys of the table's rows in stored order (ascending
/// key) and reads the current record on demand, so it opens quickly on a large table; it can
/// append records (AddNew, Update) and find one by its primary key (Seek). Over a statement it
/// holds the statement's rows and is read-only.
///
/// Positions: BOF is before the first record, EOF after the last; moving past either end sets
/// the flag and leaves no current record until the caller moves back.
class Recordset {
public:
    Recordset(Database& db, const QString& source, RecordsetKind kind);

    bool eof() const { return m_position >= count(); }
    bool bof() const { return m_position < 0 || count() == 0; }
    /// The number of records: non-zero exactly when the set holds one.
    int recordCount() const { return count(); }
    void moveFirst() { m_position = 0; }
    void moveLast() { m_position = count() - 1; }
    void moveNext() { m_position = std::min(m_position + 1, count()); }
    void movePrevious() { m_position = std::max(m_position - 1, -1); }

    /// The current record's field, by name (see findColumn) or by position from 0. Throws
    /// StoreError when there is no current record or no such field.
    QVariant field(const QString& name) const;
    QVariant field(int position) const;
    const QVector<Column>& columns() const { return m_columns; }

    /// Starts a new record; fields are assigned with setField and stored by update().
    void addNew();
    void setField(const QString& name, const QVariant& value);
    void setField(int position, const QVariant& value);
    /// Appends the new record to the table. The current record stays where it was.
    void update();

    /// Names the index that seek() uses; "primaryKey" (any case) is the table's primary key.
    void setIndex(const QString& name);
    /// Moves to the record whose key equals `key` (comparison "=" only); sets noMatch().
    bool seek(const QString& comparison, const QVariant& key);
    /// Moves to the first record whose field equals `value`; sets noMatch().
    bool findFirst(const QString& field, const QVariant& value);
    bool noMatch() const { return m_noMatch; }

private:
    int count() const { return m_isTable ? int(m_keys.size()) : int(m_rows.size()); }
    int requireColumn(const QString& name) const;
    const QVector<QVariant>& currentRow() const;
    void positionOnKey(qint64 key);

    Database* m_db;
    QString m_table; // stored table name, for a record set over a table
    bool m_isTable = false;
    QVector<Column> m_columns;
    QString m_keyColumn;               // the table's primary key field
    QVector<qint64> m_keys;            // rowids of the table in stored order
    QVector<QVector<QVariant>> m_rows; // rows of a statement
    int m_position = 0;
    bool m_noMatch = false;
    bool m_adding = false;
    QHash<int, QVariant> m_newValues;
    mutable qint64 m_cachedKey = -1;
    mutable QVector<QVariant> m_cachedRow;
};
