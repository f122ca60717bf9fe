#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>

/// A read-only table of plain text whose cells are asked for only when the view shows them, so a
/// table of many thousand rows costs nothing until it is scrolled to.
class TextTableModel : public QAbstractTableModel {
public:
    using Cell = std::function<QString(int row, int column)>;

    TextTableModel(const QStringList& headers, QObject* parent)
        : QAbstractTableModel(parent), m_headers(headers)
    {
    }
    /// Shows `rows` rows whose cells `cell` gives.
    void setRows(int rows, Cell cell)
    {
        beginResetModel();
        m_rows = rows;
        m_cell = std::move(cell);
        endResetModel();
    }
    void clear() { setRows(0, {}); }
    /// Tells the views that a column's cells say something else now.
    void columnChanged(int column)
    {
        if (m_rows > 0)
            emit dataChanged(index(0, column), index(m_rows - 1, column), {Qt::DisplayRole});
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : m_rows;
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_headers.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || !m_cell)
            return {};
        // Display only: a view shows it as plain text, and a screen reader reads the same.
        if (role == Qt::DisplayRole)
            return m_cell(index.row(), index.column());
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < m_headers.size())
            return m_headers[section];
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    QStringList m_headers;
    int m_rows = 0;
    Cell m_cell;
};
