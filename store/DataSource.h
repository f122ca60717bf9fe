#pragma once

#include "store/Database.h"
#include "store/RecordModel.h"
#include "store/Recordset.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QDataWidgetMapper;
class QWidget;

/// A window's data source: a record set on the bank file whose current record feeds the window's
/// bound controls. Edits in bound controls are written back whenever the record set moves, is
/// updated or closed: every one of those goes through writeBack(), which submits the controls
/// and stores the edited row before anything else happens.
///
/// Failures throw StoreError; the window that called reports it and stays usable.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(const QString& objectName, QObject* parent = nullptr);
    ~DataSource() override;

    void setDatabaseName(const QString& fileName) { m_fileName = fileName; }
    void setConnect(const QString& connect) { m_connect = connect; }
    /// Holds only the current record of a table record source, reading each record as the
    /// record set moves to it: for large tables visited one record at a time. The rows are then
    /// not in model() all at once.
    void setCurrentRecordOnly(bool on) { m_currentRecordOnly = on; }
    /// A read-only data source never writes its bound controls back.
    void setReadOnly(bool on) { m_readOnly = on; }
    /// A table name or a statement; takes effect at the next refresh().
    void setRecordSource(const QString& source) { m_recordSource = source; }
    const QString& recordSource() const { return m_recordSource; }

    /// Binds a control to a field; `property` defaults to the control's user property
    /// (the text of a text box, the tick of a check box).
    void bind(QWidget* control, const QString& field, const QByteArray& property = QByteArray());

    /// Writes back pending edits, then (re)opens the file if needed, reads the record source
    /// and shows its first record.
    void refresh();
    /// Writes back pending edits and closes the connection; bound controls keep what they show.
    void close();
    bool isOpen() const { return m_db.has_value(); }

    // Record set operations. Each move writes back the current record first.
    int recordCount() const;
    /// Whether the record set holds no record at all.
    bool isEmpty() const { return m_model.rowCount() == 0; }
    bool eof() const;
    bool bof() const;
    /// The current record's place from 0 in a source read whole (-1 before the first); a
    /// current-record-only source keeps no place and gives -1.
    int position() const { return m_cursor ? -1 : m_position; }
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    /// Stores the bound controls' edits of the current record without moving.
    void writeBack();

    /// The current record's field by name ("table.field" in joins); an invalid value when there
    /// is no current record. Throws StoreError for a field the record source lacks.
    QVariant field(const QString& name) const;

    /// The connection, opened by the last refresh(). Throws StoreError when closed.
    Database& database();
    RecordModel& model() { return m_model; }

private:
    void moveTo(int position);
    /// Moves the cursor of a current-record-only source and shows the record it lands on.
    void moveCursor(void (Recordset::*step)());
    void showCursorRecord();

    QString m_fileName;
    QString m_connect;
    QString m_recordSource;
    std::optional<Database> m_db;
    std::optional<Recordset> m_cursor;
    RecordModel m_model;
    QDataWidgetMapper* m_mapper;
    struct Binding {
        QWidget* control;
        QString field;
        QByteArray property;
    };
    QVector<Binding> m_bindings;
    int m_position = -1;
    bool m_readOnly = false;
    bool m_currentRecordOnly = false;
};
