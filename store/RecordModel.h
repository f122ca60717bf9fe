#pragma once

#include "store/Recordset.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QVector>
#include <optional>

class Database;

/// The rows behind a window's data source: one SELECT read into memory, with the fields of one
/// table (the update table) writable. Edits are held per row and written by submitRow() with one
/// UPDATE keyed by that table's primary key. Editing never resets the model, so bound controls
/// keep their place.
class RecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordModel(QObject* parent = nullptr);

    /// Reads the rows of `source` (a table name or a statement). The update table is the table
    /// itself, or for a statement the table that most of its columns come from.
    void load(Database& db, const QString& source);
    /// Holds only the row of `table` whose rowid is `rowid` (none when it is not set), with the
    /// table's fields writable: the current record of a cursor over a large table.
    void loadRecord(Database& db, const QString& table, std::optional<qint64> rowid);
    void clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    int column(const QString& name) const { return findColumn(m_columns, name); }
    QVariant value(int row, int column) const { return m_rows.value(row).value(column); }

    /// Writes the pending edits of `row` to the file. Throws StoreError on failure, keeping them.
    void submitRow(int row);

private:
    void setUpdateTable(Database& db);

    Database* m_db = nullptr;
    QVector<Column> m_columns;
    QVector<QVector<QVariant>> m_rows;
    QString m_updateTable;
    int m_keyColumn = -1;
    QSet<int> m_writable;
    QHash<int, QSet<int>> m_dirty; // row -> edited columns
};
