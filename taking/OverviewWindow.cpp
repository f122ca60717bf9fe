#include "taking/OverviewWindow.h"

#include "shell/Controls.h"
#include "shell/SharedState.h"
#include "shell/WindowRegistry.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString examScreenName = QStringLiteral("Form211");
const QString practiceScreenName = QStringLiteral("frmPractice");

// The screen the overview belongs to: a practice session's screen while it is shown, else the
// exam screen. It is named when the overview opens and kept as the window's "source" property.
QString sourceName(const QWidget* overview)
{
    const QString kept = overview->property("source").toString();
    return kept.isEmpty() ? examScreenName : kept;
}

ExamOverviewSource* runningExam(const QWidget* overview)
{
    return dynamic_cast<ExamOverviewSource*>(WindowRegistry::instance().find(sourceName(overview)));
}

QRadioButton* filterButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* b = new QRadioButton(caption, parent);
    b->setObjectName(name);
    b->setAccessibleName(plainWords(caption));
    return b;
}

} // namespace

OverviewWindow::OverviewWindow() : Window(QStringLiteral("frmOverview"))
{
    setWindowTitle(QStringLiteral("Overview"));

    m_summary = makeLabel(QStringLiteral("lblSummary"), QString(), this);

    // Which questions the table lists.
    auto* showCaption = makeLabel(QStringLiteral("lblShow"), QStringLiteral("Show:"), this);
    m_all = filterButton(QStringLiteral("optAll"), QStringLiteral("&All questions"), this);
    m_notAnswered =
        filterButton(QStringLiteral("optNotAnswered"), QStringLiteral("&Not answered"), this);
    m_marked = filterButton(QStringLiteral("optMarked"), QStringLiteral("&Marked"), this);
    m_all->setChecked(true);
    auto* filters = new QButtonGroup(this);
    filters->addButton(m_all);
    filters->addButton(m_notAnswered);
    filters->addButton(m_marked);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(showCaption);
    filterRow->addWidget(m_all);
    filterRow->addWidget(m_notAnswered);
    filterRow->addWidget(m_marked);
    filterRow->addStretch();
    // A screen reader's "Toggle" changes the button without a click, so follow the state.
    connect(m_all, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setFilter(OverviewFilter::All);
    });
    connect(m_notAnswered, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setFilter(OverviewFilter::NotAnswered);
    });
    connect(m_marked, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setFilter(OverviewFilter::Marked);
    });

    // The questions: a real table, one row each, read cell by cell.
    m_table = new QTableWidget(0, 3, this);
    m_table->setObjectName(QStringLiteral("grdOverview"));
    m_table->setAccessibleName(QStringLiteral("Questions"));
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Question"), QStringLiteral("Answered"), QStringLiteral("Marked")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setTabKeyNavigation(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->setMinimumSize(360, 320);
    // Enter and a double-click activate the row; so does "Go to question".
    connect(m_table, &QTableWidget::activated, this,
            [this](const QModelIndex& index) { goToQuestion(m_listed.value(index.row()).number); });

    m_goTo = makeButton(QStringLiteral("cmdGoTo"), QStringLiteral("&Go to question"), this);
    auto* back = makeButton(QStringLiteral("cmdReturn"), QStringLiteral("&Return to exam"), this);
    connect(m_goTo, &QPushButton::clicked, this, &OverviewWindow::goToCurrentRow);
    connect(back, &QPushButton::clicked, this, &OverviewWindow::returnToExam);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_goTo);
    buttons->addWidget(back);

    // Escape goes back to the exam from anywhere in the window.
    auto* escape = new QAction(this);
    escape->setShortcut(Qt::Key_Escape);
    escape->setShortcutContext(Qt::WindowShortcut);
    addAction(escape);
    connect(escape, &QAction::triggered, this, &OverviewWindow::returnToExam);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addLayout(filterRow);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);

    setTabOrder(m_all, m_notAnswered);
    setTabOrder(m_notAnswered, m_marked);
    setTabOrder(m_marked, m_table);
    setTabOrder(m_table, m_goTo);
    setTabOrder(m_goTo, back);
}

bool OverviewWindow::load()
{
    // The overview belongs to a running exam or practice session; without one there is
    // nothing to show.
    const Window* practice = WindowRegistry::instance().find(practiceScreenName);
    setProperty("source", practice && practice->isVisible() ? practiceScreenName : examScreenName);
    ExamOverviewSource* exam = runningExam(this);
    if (!exam)
        return false;
    m_rows = exam->overviewRows();
    int answered = 0;
    int marked = 0;
    for (const OverviewRow& row : m_rows) {
        answered += row.answered;
        marked += row.marked;
    }
    m_summary->setText(QStringLiteral("%1 of %2 questions answered, %3 marked.")
                           .arg(answered)
                           .arg(m_rows.size())
                           .arg(marked));
    fillTable();
    // The question on the exam screen is where the table starts. A screen that counts its
    // questions itself tells it by its "currentQuestion" property.
    const QVariant shown =
        WindowRegistry::instance().find(sourceName(this))->property("currentQuestion");
    const int current = shown.isValid() ? shown.toInt() : sharedState().QuestionNumber;
    for (int r = 0; r < m_listed.size(); ++r)
        if (m_listed[r].number == current)
            m_table->selectRow(r);
    if (m_table->currentRow() < 0 && !m_listed.isEmpty())
        m_table->selectRow(0);
    m_table->setFocus();
    return true;
}

void OverviewWindow::setFilter(OverviewFilter filter)
{
    m_filter = filter;
    QRadioButton* shown = filter == OverviewFilter::All           ? m_all
                          : filter == OverviewFilter::NotAnswered ? m_notAnswered
                                                                  : m_marked;
    if (!shown->isChecked())
        shown->setChecked(true);
    fillTable();
    if (!m_listed.isEmpty())
        m_table->selectRow(0);
}

void OverviewWindow::fillTable()
{
    m_listed = filterOverview(m_rows, m_filter);
    m_table->clearContents();
    m_table->setRowCount(int(m_listed.size()));
    for (int r = 0; r < m_listed.size(); ++r) {
        const OverviewRow& row = m_listed[r];
        const QString cells[3] = {QString::number(row.number), answeredText(row), markedText(row)};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_table->setItem(r, c, item);
        }
    }
    m_goTo->setEnabled(!m_listed.isEmpty());
}

void OverviewWindow::goToCurrentRow()
{
    // The chosen row: a screen reader selects a row without moving the current cell, so the
    // selection counts before the current row.
    const QModelIndexList chosen = m_table->selectionModel()->selectedRows();
    const int r = chosen.isEmpty() ? m_table->currentRow() : chosen.first().row();
    if (r >= 0 && r < m_listed.size())
        goToQuestion(m_listed[r].number);
}

void OverviewWindow::goToQuestion(int number)
{
    // A move that fails is reported by the exam screen, which stays on its question.
    if (ExamOverviewSource* exam = runningExam(this))
        exam->goToQuestion(number);
    returnToExam();
}

void OverviewWindow::returnToExam()
{
    WindowRegistry& windows = WindowRegistry::instance();
    // Unloaded, the overview reads the exam afresh the next time it opens.
    windows.unload(objectName());
    const QString source = sourceName(this);
    if (windows.find(source))
        windows.show(source);
    else
        windows.show(QStringLiteral("Form1"));
}

void OverviewWindow::closeRequested()
{
    returnToExam();
}
