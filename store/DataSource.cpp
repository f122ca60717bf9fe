#include "store/DataSource.h"

#include "store/StoreError.h"

#include <QDataWidgetMapper>
#include <QPointer>
#include <QWidget>

DataSource::DataSource(const QString& objectName, QObject* parent)
    : QObject(parent), m_mapper(new QDataWidgetMapper(this))
{
    setObjectName(objectName);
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
    m_bindings.append({control, field, property});
}

void DataSource::writeBack()
{
    if (m_readOnly || !m_db || m_position < 0 || m_position >= recordCount())
        return;
    m_mapper->submit();
    m_model.submitRow(m_position);
}

void DataSource::refresh()
{
    writeBack();
    if (!m_db)
        m_db.emplace(Database::open(m_fileName, m_connect));
    try {
        m_model.load(*m_db, m_recordSource);
    } catch (const StoreError&) {
        m_model.clear();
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
    m_position = recordCount() > 0 ? 0 : -1;
    if (m_position == 0)
        m_mapper->setCurrentIndex(0);
}

void DataSource::close()
{
    if (!m_db)
        return;
    writeBack();
    m_mapper->clearMapping();
    m_model.clear();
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
    m_position = position;
    // Past either end there is no current record: the controls keep showing the last one.
    if (position >= 0 && position < recordCount())
        m_mapper->setCurrentIndex(position);
}

void DataSource::moveFirst()
{
    moveTo(recordCount() > 0 ? 0 : -1);
}
void DataSource::moveLast()
{
    moveTo(recordCount() - 1);
}
void DataSource::moveNext()
{
    moveTo(std::min(m_position + 1, recordCount()));
}
void DataSource::movePrevious()
{
    moveTo(std::max(m_position - 1, -1));
}

QVariant DataSource::field(const QString& name) const
{
    const int column = m_model.column(name);
    if (column < 0)
        throw StoreError(QStringLiteral("The question bank \"%1\" could not be used: the field "
                                        "\"%2\" is missing from \"%3\".")
                             .arg(m_fileName, name, m_recordSource));
    if (m_position < 0 || m_position >= recordCount())
        return {};
    return m_model.value(m_position, column);
}
