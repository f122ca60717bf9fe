/*
 * Builds the Progress window: a table of attempts with a lazy model, two painted charts, tables of
 * categories, readiness and most missed questions, and CSV export. load() reads attempts without
 * their times, category standings and question standings from the bank's history. fill() then
 * shows attempts, categories and charts, and fillReadiness() opens the bank to work out readiness
 * and the most missed questions. Attempt times stay as stored bytes and become local times only
 * when a cell, the summary or attempts() needs them. Practising selected missed questions, or
 * closing, unloads this window so that it reads the history afresh when opened next.
 */
#include "results/ProgressWindow.h"

#include "editions/Edition.h"
#include "practice/PracticeBank.h"
#include "shell/BankInUse.h"
#include "shell/Controls.h"
#include "shell/Ops.h"
#include "shell/WindowRegistry.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

std::function<QString()>& exportFileChooser()
{
    // A function-local static shared by every window: when it is set, export asks it for the path
    // instead of showing a save dialog.
    static std::function<QString()> chooser;
    return chooser;
}

/// The colours and marker shapes of the exams' lines, told apart without colour too.
const QColor examColours[] = {QColor(0, 90, 180), QColor(200, 100, 0), QColor(0, 130, 60)};
const QColor passColour(170, 0, 0);
const QColor latestColour(0, 90, 180);
const QColor averageColour(150, 190, 230);

QColor examColour(int exam)
{
    // Exams past the third reuse the colours cyclically, and exam 0 or below is treated as exam 1.
    // For example, exam 4 gives (4 - 1) % 3 = 0, the first colour.
    return examColours[(std::max(exam, 1) - 1) % 3];
}

void drawMarker(QPainter& p, int exam, QPointF at)
{
    const double r = 4;
    // The same index as examColour() picks the shape: circle, square, then triangle. The triangle
    // reaches one pixel further than the radius so it looks as large as the others.
    switch ((std::max(exam, 1) - 1) % 3) {
    case 0:
        p.drawEllipse(at, r, r);
        break;
    case 1:
        p.drawRect(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r));
        break;
    default: {
        QPainterPath triangle;
        triangle.moveTo(at.x(), at.y() - r - 1);
        triangle.lineTo(at.x() + r + 1, at.y() + r);
        triangle.lineTo(at.x() - r - 1, at.y() + r);
        triangle.closeSubpath();
        p.drawPath(triangle);
    }
    }
}

QString wholePercent(double percent)
{
    // qRound rounds a half away from zero, so 72.5 shows as 73.
    return QString::number(qRound(percent));
}

/// What an attempt's score cell shows: an exam's score out of 1000, a practice session's whole
/// percent right ("73%").
QString scoreText(const Attempt& a)
{
    if (a.kind == RunKind::Practice)
        return QString::number(std::max(a.score, 0) / 10) + QLatin1Char('%');
    return QString::number(a.score);
}

const QString noValue = QStringLiteral("-");

/// Sets up a read-only table of rows chosen whole, one at a time, that Tab leaves.
void setUpTable(QTableView* table, const QString& name, const QString& accessibleName)
{
    table->setObjectName(name);
    table->setAccessibleName(accessibleName);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab moves focus out of the table instead of stepping from cell to cell.
    table->setTabKeyNavigation(false);
    table->horizontalHeader()->setStretchLastSection(true);
}

QTableWidget* makeTable(const QString& name, const QString& accessibleName,
                        const QStringList& headers, QWidget* parent)
{
    auto* table = new QTableWidget(0, int(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    setUpTable(table, name, accessibleName);
    return table;
}

void setRow(QTableWidget* table, int row, const QStringList& cells)
{
    for (int c = 0; c < cells.size(); ++c) {
        auto* item = new QTableWidgetItem(cells[c]);
        // Each cell can be selected but never edited: the edit flag is left out.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        table->setItem(row, c, item);
    }
}

/// Writes `csv` to `path` in one piece (a file half written never replaces what was there);
/// reports a failure, naming the file, and returns false.
bool writeCsv(const QString& path, const QByteArray& csv)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit(). A failed
    // open, a short write or a failed commit leaves the old file as it was and is reported with
    // Qt's error text.
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
        Ops::messageBox(QStringLiteral("The file \"%1\" could not be written: %2")
                            .arg(path, file.errorString()),
                        Ops::Buttons::Ok, Ops::Icon::Warning);
        return false;
    }
    return true;
}

QString exportFileName(QWidget* parent, const QString& title, const QString& suggested)
{
    // An empty path, from the chooser or the dialog, means the export was cancelled.
    return exportFileChooser() ? exportFileChooser()()
                               : QFileDialog::getSaveFileName(parent, title, suggested,
                                                              QStringLiteral("CSV files (*.csv)"));
}

QString historyFile()
{
    return History::fileFor(BankInUse::file());
}

/// The beginning of a question as one line: its words, whatever the lines and spaces between
/// them, cut after `length` characters.
QString questionBeginning(const QString& question, int length = 120)
{
    const QString line = question.simplified();
    // simplified() collapses every run of whitespace to one space. A longer line is cut at
    // `length`, its trailing space trimmed, and an ellipsis appended: a 130-character line keeps
    // its first 120 characters.
    return line.size() <= length ? line : line.left(length).trimmed() + QChar(0x2026);
}

/// A readiness row's estimate as its cell shows it.
QString estimateText(int estimate)
{
    // The readiness code uses -1 for nothing answered yet, shown as a dash.
    return estimate < 0 ? noValue : QString::number(estimate);
}

} // namespace

/// The attempts as the table shows them, one row each, newest first: each cell's text is made
/// when the view asks for it, so a long history costs only the rows in sight.
class AttemptModel : public QAbstractTableModel {
public:
    explicit AttemptModel(QObject* parent) : QAbstractTableModel(parent) {}

    /// Shows `attempts` with their times as the history keeps them (see
    /// History::attemptsWithoutTimes()); both must stay as they are until the next call.
    void setAttempts(const QVector<Attempt>* attempts, const QVector<QByteArray>* takenAt)
    {
        // The reset makes every view drop its rows and ask rowCount() and data() again.
        beginResetModel();
        m_attempts = attempts;
        m_takenAt = takenAt;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // Until setAttempts() is called the model has no rows; a valid parent has no children,
        // since the table is flat.
        return parent.isValid() || !m_attempts ? 0 : int(m_attempts->size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(headers().size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the display and edit roles carry text; other roles and rows past the end get an
        // empty value.
        if ((role != Qt::DisplayRole && role != Qt::EditRole) || !index.isValid() ||
            index.row() >= rowCount())
            return {};
        return cellText(index.row(), index.column());
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::EditRole) &&
            section >= 0 && section < headers().size())
            return headers()[section];
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    static const QStringList& headers()
    {
        static const QStringList names = {QStringLiteral("Date"),   QStringLiteral("Kind"),
                                          QStringLiteral("Exam"),   QStringLiteral("Name"),
                                          QStringLiteral("Score"),  QStringLiteral("Pass mark"),
                                          QStringLiteral("Passed"), QStringLiteral("Time used")};
        return names;
    }

private:
    QString cellText(int row, int column) const
    {
        const Attempt& a = (*m_attempts)[row];
        // A practice session has no pass mark; one over every exam has no exam number.
        const bool practice = a.kind == RunKind::Practice;
        switch (column) {
        case 0:
            // The stored time is made into a local time only here, one visible row at a time, as
            // the view asks for it.
            return m_locale.toString(History::takenAtOf((*m_takenAt)[row]), QLocale::ShortFormat);
        case 1:
            return kindName(a.kind);
        case 2:
            // A practice session with exam 0 drew from every exam, so it shows "All".
            return practice && a.exam == 0 ? QStringLiteral("All") : QString::number(a.exam);
        case 3:
            return a.candidate;
        case 4:
            return scoreText(a);
        case 5:
            return practice ? noValue : QString::number(a.passMark);
        case 6:
            return practice ? noValue : passedText(a.passed);
        case 7:
            return timeUsedText(a.secondsUsed);
        default:
            return {};
        }
    }

    // These point at the window's own vectors, passed in by fill(); the model neither owns nor
    // copies them.
    const QVector<Attempt>* m_attempts = nullptr;
    const QVector<QByteArray>* m_takenAt = nullptr;
    // The system locale is read once, when the model is made.
    const QLocale m_locale = QLocale::system();
};

// --- ScoreChart ---

ScoreChart::ScoreChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chtScores"));
    setAccessibleName(QStringLiteral("Score per attempt chart"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ScoreChart::setSeries(const QVector<ScoreSeries>& series)
{
    m_series = series;
    // The accessible description gives a screen reader the same scores the chart draws.
    setAccessibleDescription(summary());
    update();
}

QString ScoreChart::summary() const
{
    if (m_series.isEmpty())
        return QStringLiteral("No attempts yet.");
    QStringList parts;
    for (const ScoreSeries& s : m_series) {
        QStringList scores;
        for (int score : s.scores)
            scores.append(QString::number(score));
        parts.append(QStringLiteral("Exam #%1, pass mark %2: %3.")
                         .arg(s.exam)
                         .arg(s.passMark)
                         .arg(scores.join(QStringLiteral(", "))));
    }
    return QStringLiteral("Scores per attempt, oldest first. ") + parts.join(QLatin1Char(' '));
}

void ScoreChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().base());
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QFontMetrics fm = fontMetrics();
    if (m_series.isEmpty()) {
        p.setPen(palette().color(QPalette::Text));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("No attempts yet"));
        return;
    }

    // Legend across the top: each exam's line and marker, and the pass mark.
    const int legendHeight = fm.height() + 10;
    int x = 10;
    const int legendY = 5 + fm.height() / 2;
    for (const ScoreSeries& s : m_series) {
        p.setPen(QPen(examColour(s.exam), 2));
        p.setBrush(examColour(s.exam));
        p.drawLine(x, legendY, x + 20, legendY);
        drawMarker(p, s.exam, QPointF(x + 10, legendY));
        p.setPen(palette().color(QPalette::Text));
        const QString name = QStringLiteral("Exam #%1").arg(s.exam);
        p.drawText(x + 26, 5 + fm.ascent(), name);
        x += 26 + fm.horizontalAdvance(name) + 16;
    }
    p.setPen(QPen(passColour, 2, Qt::DashLine));
    p.drawLine(x, legendY, x + 20, legendY);
    p.setPen(palette().color(QPalette::Text));
    p.drawText(x + 26, 5 + fm.ascent(), QStringLiteral("Pass mark"));

    // The plot: scores 0 to 1000 upwards, attempts 1, 2, ... to the right.
    const int left = fm.horizontalAdvance(QStringLiteral("1000")) + 14;
    // The left margin fits the widest label, "1000"; the top starts below the legend, and room is
    // left at the bottom for the attempt numbers.
    const QRectF plot(left, legendHeight + 6, width() - left - 16,
                      height() - legendHeight - 6 - fm.height() - 10);
    // In a widget too small for a readable plot only the legend is drawn.
    if (plot.width() < 20 || plot.height() < 20)
        return;
    // Score 0 maps to the bottom edge and 1000 to the top: on a plot 200 pixels high, 750 sits 150
    // pixels above the bottom.
    auto yOf = [&](int score) { return plot.bottom() - plot.height() * score / 1000.0; };
    int attempts = 0;
    for (const ScoreSeries& s : m_series)
        attempts = std::max(attempts, int(s.scores.size()));
    auto xOf = [&](int i) {
        // The x axis spans the longest series. A single attempt is centred; otherwise the first
        // attempt sits at the left edge and the last at the right.
        return attempts == 1 ? plot.center().x() : plot.left() + plot.width() * i / (attempts - 1);
    };
    for (int score = 0; score <= 1000; score += 250) {
        p.setPen(QPen(palette().color(QPalette::Midlight), 1));
        p.drawLine(QPointF(plot.left(), yOf(score)), QPointF(plot.right(), yOf(score)));
        p.setPen(palette().color(QPalette::Text));
        p.drawText(QRectF(0, yOf(score) - fm.height() / 2.0, left - 6, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(score));
    }
    // At most about ten attempt numbers are drawn: with 25 attempts the step is ceil(2.5) = 3,
    // labelling 1, 4, 7 and so on up to 25.
    const int step = std::max(1, int(std::ceil(attempts / 10.0)));
    for (int i = 0; i < attempts; i += step)
        p.drawText(QRectF(xOf(i) - 20, plot.bottom() + 4, 40, fm.height()), Qt::AlignCenter,
                   QString::number(i + 1));
    p.setPen(palette().color(QPalette::Text));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());

    // Every series draws its own dashed pass-mark line before any score line is drawn, so the
    // scores are painted on top.
    for (const ScoreSeries& s : m_series) {
        p.setPen(QPen(passColour, 2, Qt::DashLine));
        p.drawLine(QPointF(plot.left(), yOf(s.passMark)), QPointF(plot.right(), yOf(s.passMark)));
    }
    for (const ScoreSeries& s : m_series) {
        QPolygonF line;
        for (int i = 0; i < s.scores.size(); ++i)
            line.append(QPointF(xOf(i), yOf(std::clamp(s.scores[i], 0, 1000))));
        p.setPen(QPen(examColour(s.exam), 2));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(line);
        // Past 60 attempts the markers are left out and only the lines are drawn.
        if (attempts <= 60) {
            p.setBrush(examColour(s.exam));
            for (const QPointF& at : line)
                drawMarker(p, s.exam, at);
        }
    }
}

// --- CategoryChart ---

namespace {
constexpr int categoryRowHeight = 30;
}

CategoryChart::CategoryChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chtCategories"));
    setAccessibleName(QStringLiteral("Percent right by category chart"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void CategoryChart::setStandings(const QVector<CategoryStanding>& standings)
{
    m_standings = standings;
    setAccessibleDescription(summary());
    updateGeometry();
    update();
}

QString CategoryChart::summary() const
{
    if (m_standings.isEmpty())
        return QStringLiteral("No attempts yet.");
    QStringList parts;
    for (const CategoryStanding& s : m_standings)
        parts.append(QStringLiteral("%1: latest %2%, average %3%.")
                         .arg(s.name, wholePercent(s.latest), wholePercent(s.average)));
    return QStringLiteral("Percent right by category, weakest first. ") +
           parts.join(QLatin1Char(' '));
}

QSize CategoryChart::minimumSizeHint() const
{
    const int rows = std::max(1, int(m_standings.size()));
    // The height grows by one row per category, with one row kept for an empty chart, plus the
    // legend line and margins.
    return {320, fontMetrics().height() + 16 + rows * categoryRowHeight + 8};
}

QSize CategoryChart::sizeHint() const
{
    return {440, minimumSizeHint().height()};
}

void CategoryChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QFontMetrics fm = fontMetrics();
    const QColor text = palette().color(QPalette::Text);
    if (m_standings.isEmpty()) {
        p.setPen(text);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("No attempts yet"));
        return;
    }

    // Legend: the latest attempt dark, the average light.
    const int legendY = 6;
    int x = 10;
    const QString legend[2] = {QStringLiteral("Latest attempt"),
                               QStringLiteral("Average of all attempts")};
    const QColor swatches[2] = {latestColour, averageColour};
    for (int i = 0; i < 2; ++i) {
        p.fillRect(QRect(x, legendY + 2, 14, fm.height() - 4), swatches[i]);
        p.setPen(text);
        p.drawText(x + 20, legendY + fm.ascent(), legend[i]);
        x += 20 + fm.horizontalAdvance(legend[i]) + 20;
    }

    const int top = legendY + fm.height() + 10;
    int nameWidth = 0;
    for (const CategoryStanding& s : m_standings)
        nameWidth = std::max(nameWidth, fm.horizontalAdvance(s.name));
    // The name column is capped at two fifths of the width; longer names are elided below.
    nameWidth = std::min(nameWidth, width() * 2 / 5);
    const int valueWidth = fm.horizontalAdvance(QStringLiteral("100%")) + 8;
    const int barLeft = 10 + nameWidth + 8;
    const int barWidth = width() - barLeft - valueWidth - 10;
    // When too little room is left for the bars, only the legend is drawn.
    if (barWidth < 20)
        return;
    // Quarter lines behind the bars.
    for (int q = 0; q <= 4; ++q) {
        const int gx = barLeft + barWidth * q / 4;
        p.setPen(QPen(palette().color(QPalette::Midlight), 1));
        p.drawLine(gx, top, gx, top + int(m_standings.size()) * categoryRowHeight);
    }
    for (int r = 0; r < m_standings.size(); ++r) {
        const CategoryStanding& s = m_standings[r];
        const int y = top + r * categoryRowHeight;
        p.setPen(text);
        p.drawText(QRect(10, y, nameWidth, categoryRowHeight - 4),
                   Qt::AlignRight | Qt::AlignVCenter,
                   fm.elidedText(s.name, Qt::ElideRight, nameWidth));
        const double values[2] = {s.latest, s.average};
        for (int i = 0; i < 2; ++i) {
            // Each row has two bars 12 pixels apart: the latest attempt above, the average below.
            const int barTop = y + 3 + i * 12;
            // Bar length is proportional to the percent, clamped to 0 to 100. For example, a
            // 300-pixel bar at 57.5% gives 172.5, which std::lround makes 173.
            const int length = int(std::lround(barWidth * std::clamp(values[i], 0.0, 100.0) / 100));
            // A bar is at least one pixel long, so that a 0% value still shows its colour.
            p.fillRect(QRect(barLeft, barTop, std::max(length, 1), 10), swatches[i]);
            p.setPen(text);
            p.drawText(QRect(barLeft + length + 4, barTop - 3, valueWidth, 16),
                       Qt::AlignLeft | Qt::AlignVCenter,
                       wholePercent(values[i]) + QLatin1Char('%'));
        }
    }
}

// --- ProgressWindow ---

ProgressWindow::ProgressWindow() : Window(QStringLiteral("frmProgress"))
{
    setWindowTitle(QStringLiteral("Progress"));

    m_summary = makeLabel(QStringLiteral("lblProgress"), QString(), this);
    m_summary->setWordWrap(true);
    // Where the history lives, when it is on a classroom's server.
    m_historyPlace = makeLabel(QStringLiteral("lblHistoryPlace"), QString(), this);
    m_historyPlace->setWordWrap(true);
    m_historyPlace->hide();

    m_attemptTable = new QTableView(this);
    // The model's parent is the table, so it is destroyed along with the table.
    m_attemptModel = new AttemptModel(m_attemptTable);
    m_attemptTable->setModel(m_attemptModel);
    setUpTable(m_attemptTable, QStringLiteral("grdAttempts"), QStringLiteral("Attempts"));
    m_attemptTable->setMinimumSize(420, 160);
    // Columns fit the first rows' contents: measuring a long history row by row costs time.
    m_attemptTable->horizontalHeader()->setResizeContentsPrecision(50);
    m_categoryTable =
        makeTable(QStringLiteral("grdCategories"), QStringLiteral("Categories, weakest first"),
                  {QStringLiteral("Category"), QStringLiteral("Latest %"),
                   QStringLiteral("Average %"), QStringLiteral("Attempts")},
                  this);
    m_categoryTable->setMinimumSize(420, 160);
    // The category name column takes the spare width; the number columns are sized to their
    // contents in fill().
    m_categoryTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_categoryTable->horizontalHeader()->setStretchLastSection(false);
    m_scoreChart = new ScoreChart(this);
    m_categoryChart = new CategoryChart(this);

    auto* attemptsHeading =
        makeHeading(QStringLiteral("lblAttempts"), QStringLiteral("Attempts, newest first"), this);
    tieCaption(attemptsHeading, m_attemptTable);
    auto* scoresHeading =
        makeHeading(QStringLiteral("lblScoreChart"), QStringLiteral("Score per attempt"), this);
    tieCaption(scoresHeading, m_scoreChart);
    auto* categoriesHeading = makeHeading(QStringLiteral("lblCategories"),
                                          QStringLiteral("Categories, weakest first"), this);
    tieCaption(categoriesHeading, m_categoryTable);
    auto* categoryChartHeading = makeHeading(QStringLiteral("lblCategoryChart"),
                                             QStringLiteral("Percent right by category"), this);
    tieCaption(categoryChartHeading, m_categoryChart);

    m_export = new QPushButton(QStringLiteral("&Export..."), this);
    m_export->setObjectName(QStringLiteral("cmdExport"));
    m_export->setAccessibleName(QStringLiteral("Export"));
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setAccessibleName(QStringLiteral("Close"));
    connect(m_export, &QPushButton::clicked, this, &ProgressWindow::cmdExport_Click);
    connect(close, &QPushButton::clicked, this, &ProgressWindow::closeRequested);
    // Escape closes the window from anywhere in it.
    auto* escape = new QAction(this);
    escape->setShortcut(Qt::Key_Escape);
    // WindowShortcut makes Escape work whichever widget of this window has focus.
    escape->setShortcutContext(Qt::WindowShortcut);
    addAction(escape);
    connect(escape, &QAction::triggered, this, &ProgressWindow::closeRequested);

    // Readiness by category, and the questions missed most often with a way to practise them.
    auto* readinessHeading =
        makeHeading(QStringLiteral("lblReadiness"), QStringLiteral("Readiness"), this);
    m_readinessTable =
        makeTable(QStringLiteral("grdReadiness"), QStringLiteral("Readiness by category"),
                  {QStringLiteral("Category"), QStringLiteral("Questions"), QStringLiteral("Seen"),
                   QStringLiteral("Right on latest try"), QStringLiteral("In top box"),
                   QStringLiteral("Estimated score")},
                  this);
    m_readinessTable->setAccessibleDescription(
        QStringLiteral("One row per category of the question bank, then all categories: the "
                       "questions it holds, how many you have answered, how many were right on "
                       "your latest try, how many are in the top review box, and the estimated "
                       "score out of 1000."));
    m_readinessTable->setMinimumSize(320, 50);
    m_readinessTable->setWordWrap(false);
    m_readinessTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_readinessTable->horizontalHeader()->setStretchLastSection(false);
    tieCaption(readinessHeading, m_readinessTable);
    m_estimatedScore = makeLabel(QStringLiteral("lblEstimatedScore"), QString(), this);
    m_passMark = makeLabel(QStringLiteral("lblPassMark"),
                           QStringLiteral("Pass mark: %1").arg(editionSettings().PassScore), this);
    m_estimate = makeLabel(
        QStringLiteral("lblEstimate"),
        QStringLiteral("The estimated score counts only the questions you have answered: for each "
                       "category, the share right on your latest try, weighted by how many "
                       "questions the category holds in the bank, on the exam's scale of 0 to "
                       "1000."),
        this);
    m_estimate->setWordWrap(true);
    m_bankProblem = makeLabel(QStringLiteral("lblBankProblem"), QString(), this);
    m_bankProblem->setWordWrap(true);
    m_bankProblem->hide();

    auto* missedHeading =
        makeHeading(QStringLiteral("lblMostMissed"), QStringLiteral("Most missed"), this);
    m_missedTable =
        makeTable(QStringLiteral("grdMostMissed"), QStringLiteral("Most missed questions"),
                  {QStringLiteral("Category"), QStringLiteral("Question"), QStringLiteral("Wrong"),
                   QStringLiteral("Asked")},
                  this);
    m_missedTable->setAccessibleDescription(
        QStringLiteral("The questions you answered wrong most often, most often first. Select "
                       "one or more and press Enter, or Practice Selected, to practise them."));
    // Several questions can be selected at once, to be practised together.
    m_missedTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_missedTable->setMinimumSize(320, 50);
    m_missedTable->setWordWrap(false);
    m_missedTable->setTextElideMode(Qt::ElideRight);
    m_missedTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_missedTable->horizontalHeader()->setStretchLastSection(false);
    // The event filter catches Enter and Return on this table; see eventFilter().
    m_missedTable->installEventFilter(this);
    tieCaption(missedHeading, m_missedTable);
    m_practiseMissed = new QPushButton(QStringLiteral("&Practice Selected"), this);
    m_practiseMissed->setObjectName(QStringLiteral("cmdPracticeMissed"));
    m_practiseMissed->setAccessibleName(QStringLiteral("Practice Selected"));
    m_practiseMissed->setAccessibleDescription(
        QStringLiteral("Starts a practice session of the questions selected in the most missed "
                       "table."));
    // The button stays disabled until a row is selected; the selection handler below keeps it in
    // step.
    m_practiseMissed->setEnabled(false);
    connect(m_practiseMissed, &QPushButton::clicked, this,
            &ProgressWindow::cmdPracticeMissed_Click);
    connect(m_missedTable, &QTableWidget::itemSelectionChanged, this, [this] {
        m_practiseMissed->setEnabled(m_missedTable->selectionModel()->hasSelection());
    });
    // A double-click practises whatever rows are selected at that moment.
    connect(m_missedTable, &QTableWidget::cellDoubleClicked, this,
            &ProgressWindow::cmdPracticeMissed_Click);

    m_exportQuestions = new QPushButton(QStringLiteral("Export &Questions..."), this);
    m_exportQuestions->setObjectName(QStringLiteral("cmdExportQuestions"));
    m_exportQuestions->setAccessibleName(QStringLiteral("Export Questions"));
    m_exportQuestions->setAccessibleDescription(
        QStringLiteral("Writes every question you were asked, with your answer, to a CSV file."));
    connect(m_exportQuestions, &QPushButton::clicked, this,
            &ProgressWindow::cmdExportQuestions_Click);

    // Each chart stands beside the table that says the same in words.
    auto* grid = new QGridLayout;
    grid->addWidget(attemptsHeading, 0, 0);
    grid->addWidget(scoresHeading, 0, 1);
    grid->addWidget(m_attemptTable, 1, 0);
    grid->addWidget(m_scoreChart, 1, 1);
    grid->addWidget(categoriesHeading, 2, 0);
    grid->addWidget(categoryChartHeading, 2, 1);
    grid->addWidget(m_categoryTable, 3, 0);
    grid->addWidget(m_categoryChart, 3, 1, Qt::AlignTop);
    // Kept low enough for the whole window to fit a small screen: the estimate stands on the
    // heading's line, the explanation runs under both tables, and Practice Selected stands with
    // the window's buttons.
    auto* readinessLine = new QHBoxLayout;
    readinessLine->addWidget(readinessHeading);
    readinessLine->addStretch();
    readinessLine->addWidget(m_estimatedScore);
    readinessLine->addSpacing(16);
    readinessLine->addWidget(m_passMark);
    grid->addLayout(readinessLine, 4, 0);
    grid->addWidget(missedHeading, 4, 1);
    // The bank problem text spans both columns, above the readiness and most missed tables.
    grid->addWidget(m_bankProblem, 5, 0, 1, 2);
    grid->addWidget(m_readinessTable, 6, 0);
    grid->addWidget(m_missedTable, 6, 1);
    grid->addWidget(m_estimate, 7, 0, 1, 2);
    grid->setRowStretch(1, 3);
    grid->setRowStretch(3, 2);
    grid->setRowStretch(6, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_practiseMissed);
    buttons->addStretch();
    buttons->addWidget(m_export);
    buttons->addWidget(m_exportQuestions);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_historyPlace);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);

    // The tab order runs through the tables, then the buttons from left to right.
    setTabOrder(m_attemptTable, m_categoryTable);
    setTabOrder(m_categoryTable, m_readinessTable);
    setTabOrder(m_readinessTable, m_missedTable);
    setTabOrder(m_missedTable, m_practiseMissed);
    setTabOrder(m_practiseMissed, m_export);
    setTabOrder(m_export, m_exportQuestions);
    setTabOrder(m_exportQuestions, close);
}

bool ProgressWindow::load()
{
    // A history that cannot be read is reported; the window shows no attempts then.
    m_attempts.clear();
    m_takenAt.clear();
    // The flag is cleared so that attempts() makes the times again for the list about to be read.
    m_timesMade = false;
    m_standings.clear();
    m_categoryStandings.clear();
    const History history = History::forBank(BankInUse::file());
    // The times are made as rows come in sight: a long history is looked at a screenful at a
    // time. The attempts' categories are not read: the history keeps how each category stands.
    Ops::guarded([&] {
        // `false` leaves the attempts' categories unread; the categories shown come from
        // categoryStandings() instead.
        m_attempts = history.attemptsWithoutTimes(m_takenAt, false);
        m_categoryStandings = history.categoryStandings();
        m_standings = history.standings();
    });
    // A classroom seat is told that its history lives on the server; beside the bank, where a
    // single candidate keeps it, the window stays as it was.
    m_historyPlace->setText(history.onServer() ? history.where() : QString());
    m_historyPlace->setVisible(history.onServer());
    // fill() must run before fillReadiness(): both read the members set above, and fillReadiness()
    // also sets the export-questions button from m_standings.
    fill();
    fillReadiness();
    m_attemptTable->setFocus();
    // The window opens even when the history could not be read.
    return true;
}

void ProgressWindow::fill()
{
    if (m_attempts.isEmpty()) {
        m_summary->setText(QStringLiteral("No exam has been finished yet. Every exam you end "
                                          "appears here with its score."));
    } else {
        const auto sessions =
            std::count_if(m_attempts.begin(), m_attempts.end(),
                          [](const Attempt& a) { return a.kind == RunKind::Practice; });
        const auto exams = m_attempts.size() - sessions;
        QStringList counts;
        // Here at least one attempt exists. With 3 exams and 2 sessions the summary reads "3 exams
        // and 2 practice sessions finished."; with no exams, only the sessions part appears.
        if (exams > 0 || sessions == 0)
            counts << QStringLiteral("%1 %2").arg(exams).arg(exams == 1 ? QStringLiteral("exam")
                                                                        : QStringLiteral("exams"));
        if (sessions > 0)
            counts << QStringLiteral("%1 %2").arg(sessions).arg(
                sessions == 1 ? QStringLiteral("practice session")
                              : QStringLiteral("practice sessions"));
        // The newest attempt is first, since the history gives attempts newest first.
        const Attempt& latest = m_attempts.first();
        const QString when =
            QLocale::system().toString(History::takenAtOf(m_takenAt.first()), QLocale::ShortFormat);
        const QString last =
            latest.kind == RunKind::Practice
                ? QStringLiteral("Latest: practice session on %1, %2 right.")
                      .arg(when, scoreText(latest))
                : QStringLiteral("Latest: Exam #%1 on %2, %3/1000, %4.")
                      .arg(latest.exam)
                      .arg(when)
                      .arg(latest.score)
                      .arg(latest.passed ? QStringLiteral("passed") : QStringLiteral("not passed"));
        m_summary->setText(counts.join(QStringLiteral(" and ")) + QStringLiteral(" finished. ") +
                           last);
    }

    // The model keeps pointers to these members rather than copies. load() rewrites them and then
    // calls fill(), which resets the model before the view reads them again.
    m_attemptModel->setAttempts(&m_attempts, &m_takenAt);
    m_attemptTable->resizeColumnsToContents();
    // Wide enough to show every column without scrolling sideways, within reason.
    const int wanted = m_attemptTable->horizontalHeader()->length() +
                       m_attemptTable->verticalScrollBar()->sizeHint().width() +
                       2 * m_attemptTable->frameWidth() + 24;
    // The wanted width is clamped: a header 800 pixels wide gives a minimum of 720, and a narrow
    // one still gets 420.
    m_attemptTable->setMinimumWidth(std::clamp(wanted, 420, 720));

    const QVector<CategoryStanding>& standings = m_categoryStandings;
    m_categoryTable->setRowCount(int(standings.size()));
    for (int r = 0; r < standings.size(); ++r) {
        const CategoryStanding& s = standings[r];
        setRow(
            m_categoryTable, r,
            {s.name, wholePercent(s.latest), wholePercent(s.average), QString::number(s.attempts)});
    }
    // Column 0 stretches, so only the number columns are sized to their contents.
    for (int c = 1; c < m_categoryTable->columnCount(); ++c)
        m_categoryTable->resizeColumnToContents(c);

    // The score chart gets every attempt; scoreSeries() leaves the practice sessions out.
    m_scoreChart->setSeries(scoreSeries(m_attempts));
    m_categoryChart->setStandings(standings);
    m_export->setEnabled(!m_attempts.isEmpty());
}

const QVector<Attempt>& ProgressWindow::attempts() const
{
    // On the first call each attempt's time is made in place from its stored text. Later calls
    // return the list as it is, until load() clears the flag.
    if (!m_timesMade) {
        for (int k = 0; k < m_attempts.size(); ++k)
            m_attempts[k].takenAt = History::takenAtOf(m_takenAt[k]);
        m_timesMade = true;
    }
    return m_attempts;
}

bool ProgressWindow::exportTo(const QString& path)
{
    // With every attempt's categories, read for the export.
    QVector<Attempt> all;
    // The history is read again, with every attempt's categories, because m_attempts was read
    // without them.
    if (!Ops::guarded([&] { all = History::forBank(BankInUse::file()).attempts(); }))
        return false;
    // writeCsv() reports its own failure, naming the file.
    return writeCsv(path, attemptsCsv(all));
}

void ProgressWindow::setExportFileChooser(std::function<QString()> chooser)
{
    // An empty function restores the save dialog.
    exportFileChooser() = std::move(chooser);
}

void ProgressWindow::cmdExport_Click()
{
    const QString path =
        exportFileName(this, QStringLiteral("Export progress"), QStringLiteral("progress.csv"));
    if (!path.isEmpty())
        exportTo(path);
}

void ProgressWindow::fillReadiness()
{
    m_categoryOf.clear();
    m_missed.clear();
    Readiness ready;
    QVector<PracticeQuestion> texts;
    QString problem;
    // A bank made in the program keeps its own pass mark beside its history.
    int passMark = editionSettings().PassScore;
    try {
        // The pass mark is read from the file beside the bank even when the history lives on a
        // server. If it cannot be read, the edition's pass mark stays.
        passMark = History(historyFile()).passMark(passMark);
    } catch (const StoreError&) {
    }
    m_passMark->setText(QStringLiteral("Pass mark: %1").arg(passMark));
    try {
        // Every exam of the edition: an exam draws from its own, the bank holds them all.
        QVector<int> exams;
        // The pool is loaded from exams 1 to ExamCount.
        for (int n = 1; n <= editionSettings().ExamCount; ++n)
            exams.append(n);
        Database bank = Database::open(BankInUse::file());
        const PracticePool pool = PracticeBank::loadPool(bank, exams);
        QVector<BankQuestion> questions;
        questions.reserve(pool.questions.size());
        m_categoryOf.reserve(pool.questions.size());
        for (const PoolQuestion& q : pool.questions) {
            // A pool question's category is an index into the pool's list of category names.
            const QString& category = pool.categories[q.category];
            questions.append({q.ref, category});
            m_categoryOf.insert(q.ref, category);
        }
        ready = readiness(questions, m_standings);
        m_missed = mostMissed(questions, m_standings, mostMissedLimit);
        QVector<QuestionRef> refs;
        for (const MissedQuestion& m : m_missed)
            refs.append(m.ref);
        // Question texts are loaded only for the questions that made the most missed list.
        texts = PracticeBank::loadQuestions(bank, refs);
    } catch (const StoreError& error) {
        // Any store error, whether opening the bank or loading from it, clears every result, so
        // neither table shows partial data; `ready` returns to its defaults with a whole-bank
        // estimate of -1.
        problem = error.message().simplified();
        m_categoryOf.clear();
        m_missed.clear();
        ready = {};
    }

    m_bankProblem->setText(
        problem.isEmpty()
            ? QString()
            : QStringLiteral("Readiness and the most missed questions need the question bank, "
                             "which could not be read: %1")
                  .arg(problem));
    m_bankProblem->setVisible(!problem.isEmpty());
    // The estimated score label is hidden while the bank cannot be read.
    m_estimatedScore->setVisible(problem.isEmpty());

    // One row per category, then all categories together.
    if (problem.isEmpty()) {
        // One extra row at the end holds the whole bank, labelled "All categories" and set in bold
        // below.
        m_readinessTable->setRowCount(int(ready.categories.size()) + 1);
        for (int r = 0; r <= ready.categories.size(); ++r) {
            const bool whole = r == ready.categories.size();
            const ReadinessRow& row = whole ? ready.whole : ready.categories[r];
            setRow(m_readinessTable, r,
                   {whole ? QStringLiteral("All categories") : row.category,
                    QString::number(row.questions), QString::number(row.seen),
                    QString::number(row.rightLatest), QString::number(row.topBox),
                    estimateText(row.estimate)});
        }
        QFont bold = m_readinessTable->font();
        bold.setBold(true);
        for (int c = 0; c < m_readinessTable->columnCount(); ++c)
            m_readinessTable->item(int(ready.categories.size()), c)->setFont(bold);
    } else {
        m_readinessTable->setRowCount(0);
    }
    for (int c = 1; c < m_readinessTable->columnCount(); ++c)
        m_readinessTable->resizeColumnToContents(c);
    // With no answered question the label asks for answers first. Without a problem, the estimate
    // is shown beside the pass mark found above.
    m_estimatedScore->setText(
        ready.whole.estimate < 0
            ? QStringLiteral("Estimated score: not yet \u2014 answer some questions first")
            : QStringLiteral("Estimated score: %1 (pass mark %2)")
                  .arg(ready.whole.estimate)
                  .arg(passMark));

    QHash<QuestionRef, QString> questionOf;
    for (const PracticeQuestion& q : texts)
        questionOf.insert(q.ref, questionBeginning(q.question));
    // The selection is cleared before the rows change, so no old selection carries over to the new
    // list.
    m_missedTable->clearSelection();
    m_missedTable->setRowCount(int(m_missed.size()));
    for (int r = 0; r < m_missed.size(); ++r) {
        const MissedQuestion& m = m_missed[r];
        setRow(m_missedTable, r,
               {m.category, questionOf.value(m.ref), QString::number(m.wrong),
                QString::number(m.asked)});
    }
    m_missedTable->resizeColumnToContents(0);
    // The category column is capped at 180 pixels; the question column stretches to take the rest.
    m_missedTable->setColumnWidth(0, std::min(m_missedTable->columnWidth(0), 180));
    for (int c = 2; c < m_missedTable->columnCount(); ++c)
        m_missedTable->resizeColumnToContents(c);
    m_practiseMissed->setEnabled(m_missedTable->selectionModel()->hasSelection());
    // Questions can be exported only when some question was ever asked.
    m_exportQuestions->setEnabled(!m_standings.isEmpty());
}

bool ProgressWindow::exportQuestionsTo(const QString& path)
{
    QVector<AskedRecord> records;
    if (!Ops::guarded([&] { records = History::forBank(BankInUse::file()).askedQuestions(); }))
        return false;
    // Categories come from the last fillReadiness(); when the bank could not be read, that map is
    // empty and every category cell is empty.
    return writeCsv(path, askedQuestionsCsv(records, m_categoryOf));
}

void ProgressWindow::cmdExportQuestions_Click()
{
    const QString path = exportFileName(this, QStringLiteral("Export asked questions"),
                                        QStringLiteral("questions.csv"));
    if (!path.isEmpty())
        exportQuestionsTo(path);
}

void ProgressWindow::cmdPracticeMissed_Click()
{
    // The pairs in the table's order, most missed first.
    QList<int> rows;
    for (const QModelIndex& index : m_missedTable->selectionModel()->selectedRows())
        rows.append(index.row());
    // selectedRows() gives rows in the order they were selected; sorting puts them in table order,
    // most missed first.
    std::sort(rows.begin(), rows.end());
    QList<qint64> examsAndIds;
    for (int r : rows) {
        // Rows beyond m_missed are skipped, in case the table and the list ever differ.
        if (r < 0 || r >= m_missed.size())
            continue;
        // The list alternates exam and ID: rows for (1, 42) and (3, 7) give 1, 42, 3, 7.
        examsAndIds << m_missed[r].ref.exam << m_missed[r].ref.id;
    }
    if (examsAndIds.isEmpty())
        return;
    // The practice screen starts the session and shows itself, or says why it could not.
    WindowRegistry& windows = WindowRegistry::instance();
    Window* practice = windows.window(QStringLiteral("frmPractice"));
    if (!practice)
        return;
    const bool shownBefore = practice->isVisible();
    // The slot is called by name, so the practice window must have a practiseQuestions method
    // taking QList<qint64>; without one, Qt does nothing.
    QMetaObject::invokeMethod(practice, "practiseQuestions", Q_ARG(QList<qint64>, examsAndIds));
    // Once the session has come on screen this window is put away, to read the history afresh
    // the next time it opens.
    if (practice->isVisible() && !shownBefore)
        windows.unload(objectName());
}

bool ProgressWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter or Return on the most missed table practises the selected questions.
    if (watched == m_missedTable && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            m_missedTable->selectionModel()->hasSelection()) {
            cmdPracticeMissed_Click();
            // Returning true consumes the key, so the table does not also act on it.
            return true;
        }
    }
    return Window::eventFilter(watched, event);
}

void ProgressWindow::closeRequested()
{
    // Unloaded, the window reads the history afresh the next time it opens.
    WindowRegistry& windows = WindowRegistry::instance();
    windows.unload(objectName());
    // After unloading, the window registered as "Form1" is shown.
    windows.show(QStringLiteral("Form1"));
}
