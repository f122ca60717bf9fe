/*
 * Reads the class's progress from a classroom server and shows it as a candidates table, a
 * most-missed-questions table and a status line, with CSV export. load() clears the report and
 * leaves the read to the next showEvent, which queues refresh() for the following event-loop turn.
 * refresh() connects, records whether the account reads everyone's results, and keeps the report
 * that fill() puts into both tables. m_read gates export: it is set only after a full read, and
 * fill() enables Export from it. A per-setting cache shared by refresh(), available() and
 * chooseServer() lets menu checks skip connecting, and pauses retries for availabilityRetryMs
 * after a server could not be reached.
 */
#include "classroom/ClassProgressWindow.h"

#include "classroom/ServerHistory.h"
#include "classroom/ServerSetting.h"
#include "classroom/ServerStore.h"
#include "editions/Edition.h"
#include "practice/PracticeBank.h"
#include "shell/AppInfo.h"
#include "shell/BankInUse.h"
#include "shell/Controls.h"
#include "shell/Ops.h"
#include "shell/WindowRegistry.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {

// Empty unless setExportFileChooser set it; when set, cmdExport_Click takes the path from it
// instead of opening the save dialog.
std::function<QString()>& exportFileChooser()
{
    static std::function<QString()> chooser;
    return chooser;
}

/// What available() learnt of one setting in this run.
struct Availability {
    bool known = false;          ///< the server answered: `everyone` holds
    bool everyone = false;       ///< its account reads everyone's results
    QElapsedTimer unreachableAt; ///< when it last could not be reached; invalid when it could
};

// Lives for the whole run, keyed by the setting text; chooseServer clears it when a new setting is
// stored.
QHash<QString, Availability>& availabilities()
{
    static QHash<QString, Availability> kept;
    return kept;
}

// Invalidating the timer means available() returns this stored answer without connecting again.
void noteAnswer(const QString& setting, bool everyone)
{
    Availability& a = availabilities()[setting];
    a.known = true;
    a.everyone = everyone;
    a.unreachableAt.invalidate();
}

// known becomes false and the timer restarts, so available() returns false without connecting
// until availabilityRetryMs have passed, then tries again.
void noteUnreachable(const QString& setting)
{
    Availability& a = availabilities()[setting];
    a.known = false;
    a.unreachableAt.start();
}

const QString noValue = QStringLiteral("-");

// A negative score stands for none: scoreText(-1) gives "-", while scoreText(0) gives "0".
QString scoreText(int score)
{
    return score < 0 ? noValue : QString::number(score);
}

// Builds a read-only table with one column per header and no rows; fill() sets the row count.
// Selection is one whole row, and Tab leaves the table rather than moving between cells.
QTableWidget* makeTable(const QString& name, const QString& accessibleName,
                        const QStringList& headers, QWidget* parent)
{
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    table->setObjectName(name);
    table->setAccessibleName(accessibleName);
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setTabKeyNavigation(false);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

/// Fills a row with texts, the columns `numbers` set to the right; a table item shows its text
/// as it is, never as markup.
void setRow(QTableWidget* table, int row, const QStringList& cells,
            std::initializer_list<int> numbers)
{
    // The row must already exist through setRowCount; setItem replaces any item already in that
    // cell.
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        // Without ItemIsEditable a cell can be selected but never edited, alongside
        // NoEditTriggers.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (std::find(numbers.begin(), numbers.end(), c) != numbers.end())
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(row, c, item);
    }
}

/// Every question of the bank in use with its category, over every exam of the edition; empty,
/// with `problem` saying why, when the bank cannot be read.
QVector<BankQuestion> bankQuestions(QString& problem)
{
    // With ExamCount 3, exams is {1, 2, 3}; each pool question is paired with the category name at
    // its category index.
    QVector<BankQuestion> questions;
    try {
        QVector<int> exams;
        for (int n = 1; n <= editionSettings().ExamCount; ++n)
            exams.append(n);
        Database bank = Database::open(BankInUse::file());
        const PracticePool pool = PracticeBank::loadPool(bank, exams);
        questions.reserve(pool.questions.size());
        for (const PoolQuestion& q : pool.questions)
            questions.append({q.ref, pool.categories[q.category]});
    } catch (const StoreError& error) {
        // The questions are cleared so a partly built list is never returned; refresh still reads
        // the server and only adds this problem to the status.
        problem = error.message().simplified();
        questions.clear();
    }
    return questions;
}

/// The wait cursor while the server is read.
struct WaitCursor {
    // The cursor is pushed here and popped in the destructor, so each return from refresh,
    // including those after a caught exception, restores it; copying is deleted so one push is
    // never popped twice.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

// closeRequested unloads the window by this object name.
ClassProgressWindow::ClassProgressWindow() : Window(QStringLiteral("frmClassProgress"))
{
    setWindowTitle(QStringLiteral("Class Progress"));

    // Which bank, which server, read as which account: all of it plain text.
    m_server = makeLabel(QStringLiteral("lblClassServer"), QString(), this);
    m_server->setWordWrap(true);
    m_server->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* candidatesHeading =
        makeHeading(QStringLiteral("lblClassCandidates"), QStringLiteral("Candidates"), this);
    // Columns 1 to 5 hold numbers and are right-aligned by fill().
    m_candidates = makeTable(QStringLiteral("grdClassCandidates"), QStringLiteral("Candidates"),
                             {QStringLiteral("Candidate"), QStringLiteral("Exams"),
                              QStringLiteral("Practice sessions"), QStringLiteral("Latest score"),
                              QStringLiteral("Best score"), QStringLiteral("Readiness"),
                              QStringLiteral("Weakest categories")},
                             this);
    m_candidates->setAccessibleDescription(
        QStringLiteral("One row per candidate with a result at this bank: exams and practice "
                       "sessions finished, the latest and the best exam score and the estimated "
                       "score out of 1000, and up to three weakest categories, weakest first. A "
                       "dash stands for none."));
    m_candidates->setMinimumSize(560, 120);
    tieCaption(candidatesHeading, m_candidates);

    auto* missedHeading = makeHeading(QStringLiteral("lblClassMostMissed"),
                                      QStringLiteral("Most missed across the class"), this);
    m_missed =
        makeTable(QStringLiteral("grdClassMissed"), QStringLiteral("Most missed across the class"),
                  {QStringLiteral("Exam"), QStringLiteral("ID"), QStringLiteral("Category"),
                   QStringLiteral("Times wrong"), QStringLiteral("Times asked")},
                  this);
    m_missed->setAccessibleDescription(
        QStringLiteral("The questions the class answered wrong most often, most often first: "
                       "the exam, the question's ID, its category, and how many times it was "
                       "answered wrong and asked, over every candidate."));
    m_missed->setMinimumSize(560, 120);
    // The Category column takes the spare width instead of the last one, so the count columns keep
    // the content width fill() gives them.
    m_missed->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_missed->horizontalHeader()->setStretchLastSection(false);
    tieCaption(missedHeading, m_missed);

    // The status line: what was read, or why nothing could be. A screen reader is told when it
    // changes.
    m_status = makeLabel(QStringLiteral("lblClassStatus"), QString(), this);
    m_status->setWordWrap(true);
    // Reserves two lines of text plus 4 pixels, so a message that wraps onto a second line fits
    // the height already set.
    m_status->setMinimumHeight(m_status->fontMetrics().lineSpacing() * 2 + 4);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_refresh = makeButton(QStringLiteral("cmdClassRefresh"), QStringLiteral("&Refresh"), this);
    m_refresh->setAccessibleDescription(
        QStringLiteral("Reads the class's progress from the classroom server again."));
    m_export = makeButton(QStringLiteral("cmdClassExport"), QStringLiteral("&Export..."), this);
    m_export->setAccessibleDescription(
        QStringLiteral("Writes the candidates and the most missed questions to a CSV file."));
    // Off until a report has been read; fill() sets it from m_read.
    m_export->setEnabled(false);
    auto* close = makeButton(QStringLiteral("cmdClassClose"), QStringLiteral("&Close"), this);
    connect(m_refresh, &QPushButton::clicked, this, &ClassProgressWindow::refresh);
    connect(m_export, &QPushButton::clicked, this, &ClassProgressWindow::cmdExport_Click);
    connect(close, &QPushButton::clicked, this, &ClassProgressWindow::closeRequested);
    // Escape closes the window from anywhere in it.
    auto* escape = new QAction(this);
    escape->setShortcut(Qt::Key_Escape);
    // The shortcut works while focus is anywhere in this window.
    escape->setShortcutContext(Qt::WindowShortcut);
    addAction(escape);
    connect(escape, &QAction::triggered, this, &ClassProgressWindow::closeRequested);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_refresh);
    buttons->addStretch();
    buttons->addWidget(m_export);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_server);
    layout->addWidget(candidatesHeading);
    // Spare height goes three parts to the candidates and two parts to the most missed.
    layout->addWidget(m_candidates, 3);
    layout->addWidget(missedHeading);
    layout->addWidget(m_missed, 2);
    layout->addWidget(m_status);
    layout->addLayout(buttons);

    setTabOrder(m_candidates, m_missed);
    setTabOrder(m_missed, m_refresh);
    setTabOrder(m_refresh, m_export);
    setTabOrder(m_export, close);
}

QSize ClassProgressWindow::sizeHint() const
{
    return Window::sizeHint().expandedTo(QSize(900, 580));
}

// Shows empty tables at once and sets m_readOnShow so only the next showEvent starts the read; it
// always returns true.
bool ClassProgressWindow::load()
{
    // The server is read once the window is on screen, not when it is only asked about.
    m_report = {};
    m_read = false;
    m_readOnShow = true;
    fill();
    m_candidates->setFocus();
    return true;
}

// Only the first show after load() reads; later shows keep what is there. The zero-delay timer
// lets the window and the status message paint before refresh makes its server calls on this
// thread.
void ClassProgressWindow::showEvent(QShowEvent* event)
{
    Window::showEvent(event);
    if (!m_readOnShow)
        return;
    m_readOnShow = false;
    say(QStringLiteral("Reading the class's progress from the classroom server..."));
    QTimer::singleShot(0, this, &ClassProgressWindow::refresh);
}

// Each early return calls fill() with the emptied report, so earlier rows vanish and Export is
// disabled.
void ClassProgressWindow::refresh()
{
    m_report = {};
    m_read = false;
    const QString bank = ServerHistory::bankName(BankInUse::file());
    const QString setting = ServerSetting::configured();
    if (setting.isEmpty()) {
        m_server->setText(QStringLiteral("Bank: %1. Classroom server: none.").arg(bank));
        fill();
        say(QStringLiteral("No classroom server is set for this seat: progress is kept beside "
                           "the bank, so there is no class to show. Choose a server with "
                           "Classroom Server on the Review menu."));
        return;
    }
    const QString shown = ServerSetting::shown(setting);
    m_server->setText(QStringLiteral("Bank: %1. Classroom server: %2.").arg(bank, shown));
    QString options, reason;
    // A setting that gives no connection options is reported without trying to connect, and the
    // availability cache is left as it was.
    if (!ServerSetting::connectionOptions(setting, options, reason)) {
        fill();
        say(reason);
        return;
    }

    WaitCursor waiting;
    QString bankProblem;
    // The bank is read before connecting; a failed bank read does not stop the server read, it
    // only adds to the status.
    const QVector<BankQuestion> questions = bankQuestions(bankProblem);
    std::unique_ptr<ServerStore::Connection> connection;
    try {
        connection = std::make_unique<ServerStore::Connection>(options, shown);
    } catch (const StoreError& error) {
        // The menu does not wait on this server again for a while either.
        noteUnreachable(setting);
        fill();
        say(error.message());
        return;
    }
    m_server->setText(QStringLiteral("Bank: %1. Classroom server: %2. Read as: %3.")
                          .arg(bank, shown, connection->account()));
    try {
        // The answer is noted before prepare, so it stays cached even if prepare or classReport
        // throws.
        noteAnswer(setting, ServerStore::readsEveryone(*connection));
        // The tables as this program knows them (an owner's account brings them up to date).
        ServerStore::prepare(*connection);
        m_report = classReport(*connection, bank, questions);
        // Set only after classReport returns, so a throw leaves export disabled.
        m_read = true;
    } catch (const StoreError& error) {
        // Drops anything partly assigned before the throw.
        m_report = {};
        fill();
        say(error.message());
        return;
    }
    fill();

    const auto count = m_report.candidates.size();
    // For 0 candidates the status says none has a result yet; for 12 it reads "12 candidates."
    QString status = count == 0   ? QStringLiteral("No candidate has a result at this bank yet.")
                     : count == 1 ? QStringLiteral("1 candidate.")
                                  : QStringLiteral("%1 candidates.").arg(count);
    // The count is still given, followed by why the bank could not be read.
    if (!bankProblem.isEmpty())
        status += QStringLiteral(" Readiness and the most missed questions need the question "
                                 "bank, which could not be read: %1")
                      .arg(bankProblem);
    say(status);
}

void ClassProgressWindow::fill()
{
    m_candidates->clearSelection();
    // Rows follow the report's size, so an empty report empties the table.
    m_candidates->setRowCount(int(m_report.candidates.size()));
    for (int r = 0; r < m_report.candidates.size(); ++r) {
        const CandidateReport& c = m_report.candidates[r];
        setRow(m_candidates, r,
               {c.account, QString::number(c.exams), QString::number(c.sessions),
                scoreText(c.latestScore), scoreText(c.bestScore), scoreText(c.readiness),
                c.weakest.isEmpty() ? noValue : c.weakest.join(QStringLiteral("; "))},
               {1, 2, 3, 4, 5});
    }
    m_candidates->resizeColumnsToContents();
    // Keeps the account column between 120 and 240 pixels: a content width of 300 becomes 240, one
    // of 80 becomes 120.
    m_candidates->setColumnWidth(0, std::clamp(m_candidates->columnWidth(0), 120, 240));

    m_missed->clearSelection();
    m_missed->setRowCount(int(m_report.mostMissed.size()));
    for (int r = 0; r < m_report.mostMissed.size(); ++r) {
        const MissedQuestion& m = m_report.mostMissed[r];
        setRow(m_missed, r,
               {QString::number(m.ref.exam), QString::number(m.ref.id), m.category,
                QString::number(m.wrong), QString::number(m.asked)},
               {0, 1, 3, 4});
    }
    // Column 2 stretches, so only the others are sized to their contents.
    for (int c : {0, 1, 3, 4})
        m_missed->resizeColumnToContents(c);
    m_export->setEnabled(m_read);
}

// Sets the status label and the window's accessible description to the same text.
void ClassProgressWindow::say(const QString& text)
{
    m_status->setText(text);
    setAccessibleDescription(text);
    // A screen reader speaks the changed label without the focus moving there.
    QAccessibleEvent changed(m_status, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

// True only when the configured account reads everyone's results. In order: no setting gives
// false; a cached answer is returned; a server that failed within availabilityRetryMs gives false
// without connecting; only otherwise does it connect once.
bool ClassProgressWindow::available()
{
    const QString setting = ServerSetting::configured();
    if (setting.isEmpty())
        return false;
    Availability& kept = availabilities()[setting];
    if (kept.known)
        return kept.everyone;
    if (kept.unreachableAt.isValid() && !kept.unreachableAt.hasExpired(availabilityRetryMs))
        return false;
    QString options, reason;
    if (!ServerSetting::connectionOptions(setting, options, reason)) {
        // known becomes true with false, so this setting is not checked again until chooseServer
        // clears the cache.
        noteAnswer(setting, false);
        return false;
    }
    // Asked as a menu opens: quietly, whatever the server says.
    try {
        // The connection exists only inside this try and is closed once the answer is noted.
        const ServerStore::Connection connection(options, ServerSetting::shown(setting));
        noteAnswer(setting, ServerStore::readsEveryone(connection));
    } catch (const StoreError&) {
        noteUnreachable(setting);
        return false;
    }
    return availabilities().value(setting).everyone;
}

void ClassProgressWindow::chooseServer()
{
    // Loops until the answer is empty or gives connection options; Cancel returns at once, leaving
    // the stored setting unchanged.
    QString answer = ServerSetting::configured();
    for (;;) {
        QInputDialog dialog(QApplication::activeWindow());
        dialog.setObjectName(QStringLiteral("InputBox"));
        dialog.setWindowTitle(AppInfo::title);
        dialog.setLabelText(
            QStringLiteral("Classroom server: the name of a service in your pg_service.conf, or "
                           "a connection string without a password. Leave it empty to keep your "
                           "progress beside the bank."));
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setTextValue(answer);
        // The prompt is shown as plain text, never read as rich text.
        if (auto* prompt = dialog.findChild<QLabel*>())
            prompt->setTextFormat(Qt::PlainText);
        if (dialog.exec() != QDialog::Accepted)
            return;
        answer = dialog.textValue().trimmed();
        QString options, reason;
        // An empty answer is taken without checking and means no server: progress stays beside the
        // bank.
        if (answer.isEmpty() || ServerSetting::connectionOptions(answer, options, reason))
            break;
        Ops::messageBox(reason, Ops::Buttons::Ok, Ops::Icon::Warning);
        // Asked again with what was typed, but never with a password in sight.
        answer = ServerSetting::withoutPassword(answer);
    }
    ServerSetting::configure(answer);
    // Clearing the cache makes available() ask the new server afresh.
    availabilities().clear();
    if (qEnvironmentVariableIsSet("TAVRO_CLASSROOM_SERVER"))
        Ops::messageBox(QStringLiteral("The setting is kept, but this program was started with "
                                       "TAVRO_CLASSROOM_SERVER in its environment, which takes "
                                       "its place until the program is started without it."));
    // An open window reads again at once from the new setting.
    if (isVisible())
        refresh();
}

// QSaveFile replaces the file only on commit, so a failed open, a short write or a failed commit
// leaves any existing file as it was and returns false after the warning.
bool ClassProgressWindow::exportTo(const QString& path)
{
    const QByteArray csv = classReportCsv(m_report);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
        Ops::messageBox(QStringLiteral("The file \"%1\" could not be written: %2")
                            .arg(path, file.errorString()),
                        Ops::Buttons::Ok, Ops::Icon::Warning);
        return false;
    }
    return true;
}

void ClassProgressWindow::setExportFileChooser(std::function<QString()> chooser)
{
    exportFileChooser() = std::move(chooser);
}

void ClassProgressWindow::cmdExport_Click()
{
    // Nothing to export before a successful read; a cancelled chooser gives an empty path, which
    // writes nothing.
    if (!m_read)
        return;
    const QString path =
        exportFileChooser()
            ? exportFileChooser()()
            : QFileDialog::getSaveFileName(this, QStringLiteral("Export class progress"),
                                           QStringLiteral("class-progress.csv"),
                                           QStringLiteral("CSV files (*.csv)"));
    if (!path.isEmpty())
        exportTo(path);
}

void ClassProgressWindow::closeRequested()
{
    // Unloaded, the window reads the server afresh the next time it opens.
    WindowRegistry& windows = WindowRegistry::instance();
    // The window named Form1 is shown after this one is unloaded.
    windows.unload(objectName());
    windows.show(QStringLiteral("Form1"));
}
