/*
 * Connects a window's controls to a record source of a bank. refresh opens the bank if needed and
 * fills the model with the rows, or, for a single current record of a stored table, with only that
 * record behind a dynaset cursor. It then maps each bound control to its column. Every move,
 * refresh and close first writes the mapped controls back to the current row. Position runs from
 * -1 (before the first row) to rowCount (past the last), and both ends mean no current record.
 */
#include "store/DataSource.h"

#include "store/StoreError.h"

#include <QDataWidgetMapper>
#include <QPointer>
#include <QWidget>

DataSource::DataSource(const QString& objectName, QObject* parent)
    : QObject(parent), m_mapper(new QDataWidgetMapper(this))
{
    setObjectName(objectName);
    // Manual submit: edits in the controls reach the model only when writeBack submits them.
    m_mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    m_mapper->setModel(&m_model);
}

DataSource::~DataSource()
{
    // A window that is destroyed closes its data sources; the write-back is best effort here,
    // since nothing is left to report a failure to.
    try {
        close();
    } catch (const StoreError&) {
    }
}

void DataSource::bind(QWidget* control, const QString& field, const QByteArray& property)
{
    // Bindings take effect at the next refresh, which rebuilds the mapping from them.
    m_bindings.append({control, field, property});
}

int DataSource::recordCount() const
{
    return m_cursor ? m_cursor->recordCount() : m_model.rowCount();
}

bool DataSource::eof() const
{
    return m_cursor ? m_cursor->eof() : isEmpty() || m_position >= m_model.rowCount();
}

bool DataSource::bof() const
{
    return m_cursor ? m_cursor->bof() : isEmpty() || m_position < 0;
}

void DataSource::writeBack()
{
    // Nothing is written when the source is read-only, not open, or has no current row.
    if (m_readOnly || !m_db || m_position < 0 || m_position >= m_model.rowCount())
        return;
    m_mapper->submit();
    m_model.submitRow(m_position);
}

void DataSource::showCursorRecord()
{
    // Past either end the controls keep showing the last record.
    if (const std::optional<qint64> rowid = m_cursor->currentRowid()) {
        m_model.loadRecord(*m_db, m_cursor->table(), rowid);
        // The model then holds just that one record, so it is always row 0.
        m_position = 0;
        m_mapper->setCurrentIndex(0);
    }
}

void DataSource::moveCursor(void (Recordset::*step)())
{
    // Written back before the cursor moves, while the current row is still the edited one.
    writeBack();
    ((*m_cursor).*step)();
    showCursorRecord();
}

void DataSource::refresh()
{
    writeBack();
    if (!m_db)
        m_db.emplace(Database::open(m_fileName, m_connect));
    // Cleared before loading, so a failed load leaves no cursor from the previous source.
    m_cursor.reset();
    try {
        const QString table =
            m_currentRecordOnly ? m_db->storedTableName(m_recordSource) : QString();
        if (!table.isEmpty()) {
            m_cursor.emplace(*m_db, table, RecordsetKind::Dynaset);
            m_model.loadRecord(*m_db, table, m_cursor->currentRowid());
        } else {
            m_model.load(*m_db, m_recordSource);
        }
    } catch (const StoreError&) {
        // On failure the source is left empty and unpositioned, and the error goes on to the
        // caller.
        m_model.clear();
        m_cursor.reset();
        m_position = -1;
        throw;
    }
    m_mapper->clearMapping();
    for (const Binding& b : m_bindings) {
        const int column = m_model.column(b.field);
        if (column < 0)
            m_db->fail(QStringLiteral("the field \"%1\" is missing from \"%2\".")
                           .arg(b.field, m_recordSource));
        if (b.property.isEmpty())
            m_mapper->addMapping(b.control, column);
        else
            m_mapper->addMapping(b.control, column, b.property);
    }
    // An empty result leaves no current record; otherwise the first row is shown.
    m_position = isEmpty() ? -1 : 0;
    if (m_position == 0)
        m_mapper->setCurrentIndex(0);
}

void DataSource::close()
{
    // Closing a source that is not open does nothing and writes nothing.
    if (!m_db)
        return;
    writeBack();
    m_mapper->clearMapping();
    m_model.clear();
    m_cursor.reset();
    m_db.reset();
    m_position = -1;
}

Database& DataSource::database()
{
    if (!m_db)
        throw StoreError(QStringLiteral("The question bank \"%1\" is not open.").arg(m_fileName));
    return *m_db;
}

void DataSource::moveTo(int position)
{
    writeBack();
    // The position is stored even past either end, where eof() or bof() then holds.
    m_position = position;
    // Past either end there is no current record: the controls keep showing the last one.
    if (position >= 0 && position < m_model.rowCount())
        m_mapper->setCurrentIndex(position);
}

void DataSource::moveFirst()
{
    if (m_cursor)
        return moveCursor(&Recordset::moveFirst);
    moveTo(isEmpty() ? -1 : 0);
}

void DataSource::moveLast()
{
    if (m_cursor)
        return moveCursor(&Recordset::moveLast);
    moveTo(m_model.rowCount() - 1);
}

void DataSource::moveNext()
{
    if (m_cursor)
        return moveCursor(&Recordset::moveNext);
    // Stops at rowCount: with 3 rows at position 2, a move gives 3, where eof() holds.
    moveTo(std::min(m_position + 1, m_model.rowCount()));
}

void DataSource::movePrevious()
{
    if (m_cursor)
        return moveCursor(&Recordset::movePrevious);
    // Stops at -1, before the first row, where bof() holds.
    moveTo(std::max(m_position - 1, -1));
}

QVariant DataSource::field(const QString& name) const
{
    const int column = m_model.column(name);
    // An unknown field name throws even when there is no current record.
    if (column < 0)
        throw StoreError(QStringLiteral("The question bank \"%1\" could not be used: the field "
                                        "\"%2\" is missing from \"%3\".")
                             .arg(m_fileName, name, m_recordSource));
    if (eof() || bof())
        return {};
    return m_model.value(m_position, column);
}
