#pragma once

#include "bankops/BankExchange.h"
#include "formats/Exchange.h"
#include "shell/Window.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class TextTableModel;

/// The preview of an import into the bank in use (window name `frmImportPreview`): every
/// question of the chosen files that will come in and every one left out with its reason, the
/// target exam, replace or append, and what the import would do, before anything is written.
class ImportPreviewWindow : public Window {
    Q_OBJECT
public:
    ImportPreviewWindow();

    /// The name filters of the file dialog, one per format, then all files.
    static QString fileFilters();

    /// Asks for the files to import (Qt's file dialog) and previews them.
    Q_INVOKABLE void chooseFiles();
    /// Reads `files` as one and shows what an import of them would do. A file that cannot be
    /// read is reported, naming it and why, and nothing is shown; returns false then (and for
    /// no file at all).
    Q_INVOKABLE bool preview(const QStringList& files);

protected:
    void unloadSteps() override;
    void closeRequested() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// What the import with the chosen exam and way would do, without writing: the summary, the
    /// notes, and OK offered only when the import can be done.
    void refresh();
    /// Imports into the bank in use; on success says so, has the question editor read the bank
    /// again and closes.
    void commit();
    void cancel();
    /// The exam, the way and the categories chosen.
    ImportOptions chosenOptions() const;
    /// The category `q` would go into with the categories chosen.
    QString categoryOf(const ExchangeQuestion& q) const;
    /// A place in a file ("PATH:LINE") with the file named by its name alone.
    QString shortPlace(const QString& where) const;

    ExchangeFile m_file;
    QStringList m_sources;
    bool m_canImport = false;

    QLabel* m_sourceLabel = nullptr;
    QLabel* m_incomingCaption = nullptr;
    QTableView* m_incoming = nullptr;
    TextTableModel* m_incomingModel = nullptr;
    QLabel* m_leftOutCaption = nullptr;
    QTableView* m_leftOut = nullptr;
    TextTableModel* m_leftOutModel = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QComboBox* m_exam = nullptr;
    QRadioButton* m_replace = nullptr;
    QComboBox* m_categories = nullptr;
    QLineEdit* m_categoryName = nullptr;
    QRadioButton* m_append = nullptr;
    QLabel* m_summary = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
