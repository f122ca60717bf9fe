#pragma once

#include "classroom/ClassReport.h"
#include "shell/Window.h"

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

/// The class's progress at the bank in use, as an instructor's account reads it on the classroom
/// server: each candidate's exams, practice sessions, scores, readiness and weakest categories,
/// and the questions the class missed most often, with an export of both to a CSV file. The
/// server is read each time the window comes on screen and on Refresh; when it cannot be read,
/// the status line says why in plain words.
///
/// The main window asks it whether the Review menu offers the class's progress (available())
/// and lets the candidate choose the seat's server through it (chooseServer()).
class ClassProgressWindow : public Window {
    Q_OBJECT
public:
    ClassProgressWindow();

    /// Whether this seat has a classroom server whose account reads everyone's results. The
    /// answer is kept for the run, per setting; a server that could not be reached is asked
    /// again at most once a minute, so a menu never waits on it each time it opens.
    Q_INVOKABLE bool available();
    /// Asks for the seat's classroom server in an input box, refusing (and asking again) a
    /// setting that is not a service name or a connection string or that holds a password, and
    /// keeps it; an empty answer keeps the progress beside the bank.
    Q_INVOKABLE void chooseServer();

    /// Reads the class's progress from the server again.
    void refresh();
    /// The report shown (empty before one was read).
    const ClassReport& report() const { return m_report; }
    /// Writes the report as CSV to `path`; reports a failure, naming the file, and returns false.
    bool exportTo(const QString& path);
    /// Asks for the CSV file's name, then exports.
    void cmdExport_Click();
    /// Replaces the file dialog of Export (tests): returns the chosen name, empty to cancel. An
    /// empty function restores the dialog.
    static void setExportFileChooser(std::function<QString()> chooser);

    /// How long after a server could not be reached available() asks it again.
    static constexpr int availabilityRetryMs = 60 * 1000;

    /// Room for every column of a class with long names, within what a small screen shows.
    QSize sizeHint() const override;

protected:
    bool load() override;
    void showEvent(QShowEvent* event) override;
    void closeRequested() override;

private:
    /// Puts the report in the tables.
    void fill();
    /// Shows `text` on the status line, and tells a screen reader it changed.
    void say(const QString& text);

    QLabel* m_server;
    QLabel* m_status;
    QTableWidget* m_candidates;
    QTableWidget* m_missed;
    QPushButton* m_refresh;
    QPushButton* m_export;
    ClassReport m_report;
    /// Whether a report was read since the window loaded (what Export writes).
    bool m_read = false;
    /// Whether the server is to be read as the window comes on screen.
    bool m_readOnShow = false;
};
