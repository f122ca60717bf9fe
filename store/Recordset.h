#pragma once

#include "store/Database.h"

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>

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
/// Over a table name it is a cursor on the table's rows in stored order (ascending key): each
/// move, Seek and FindFirst is one keyed lookup, so its cost does not grow with the table. It
/// can append records (AddNew, Update). Over a statement it holds the statement's rows and is
/// read-only.
///
/// Positions: BOF is before the first record, EOF after the last; moving past either end sets
/// the flag and leaves no current record until the caller moves back.
class Recordset {
public:
    Recordset(Database& db, const QString& source, RecordsetKind kind);
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;
    ~Recordset();

    bool eof() const;
    bool bof() const;
    /// The number of records: non-zero exactly when the set holds one.
    int recordCount() const;
    /// Whether the set holds at least `n` records; reads no more than `n` of them.
    bool holdsAtLeast(int n) const;
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();

    /// The current record's field, by name (see findColumn) or by position from 0. Throws
    /// StoreError when there is no current record or no such field.
    QVariant field(const QString& name) const;
    QVariant field(int position) const;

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

    /// Whether the table's stored order is the order of its primary key, so that its first and
    /// last records hold the smallest and largest key.
    bool storedInKeyOrder() const { return m_keyIsRowid; }
    /// The stored position (rowid) of the current record of a record set over a table.
    std::optional<qint64> currentRowid() const
    {
        return m_isTable && m_place == Place::On ? std::optional<qint64>(m_key) : std::nullopt;
    }
    /// The table a record set over a table reads; empty for a statement.
    const QString& table() const { return m_table; }

private:
    int requireColumn(const QString& name) const;
    const QVector<QVariant>& currentRow() const;
    /// Runs a cached prepared statement of this record set with the given values.
    QSqlQuery& run(const QString& sql, const QVariantList& values) const;
    void moveToKey(const char* sql, const QVariantList& values, bool pastEnd);

    Database* m_db;
    QString m_table; // stored table name, for a record set over a table
    bool m_isTable = false;
    QVector<Column> m_columns;
    QString m_keyColumn; // the table's primary key field
    bool m_keyIsRowid = false;

    // A record set over a table: the current row's key, or before the first / after the last.
    // Empty: the table holds no record, so the set is both before the first and after the last.
    enum class Place { Before, On, After, Empty } m_place = Place::Before;
    qint64 m_key = 0;
    mutable std::optional<int> m_count;
    mutable qint64 m_cachedKey = -1;
    mutable QVector<QVariant> m_cachedRow;
    mutable QHash<QString, std::shared_ptr<QSqlQuery>> m_statements;

    // A record set over a statement.
    QVector<QVector<QVariant>> m_rows;
    int m_position = 0;

    bool m_noMatch = false;
    bool m_adding = false;
    QHash<int, QVariant> m_newValues;
};
