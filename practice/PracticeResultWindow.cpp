/*
 * Shows the outcome of the practice session held by PracticeRun: the score line and time used, a
 * read-only table of results by category, and a list of wrong answers with a review pane for the
 * one selected. load() fills every part from the session result and the session's items. It keeps
 * m_wrongItems parallel to the list rows, so showWrong can map a list row back to a session item
 * index. Selecting a row drives showWrong through currentRowChanged. Close, or closing the window,
 * unloads this window and shows the main window.
 */
#include "practice/PracticeResultWindow.h"

#include "practice/PracticeRun.h"
#include "progress/History.h"
#include "shell/Controls.h"
#include "shell/WindowRegistry.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The percent of `right` out of `total`, in whole percent rounded down.
int percentOf(int right, int total)
{
    // The result is truncated integer division, for example 2 of 3 gives 66, and a category with
    // no questions shows 0 rather than dividing by zero.
    return total > 0 ? right * 100 / total : 0;
}

// The result of the session: as finish() computed it, or from the session when the end could
// not be written before it did.
SessionResult sessionResult()
{
    PracticeRun& run = PracticeRun::instance();
    // The stored result is used when it counts any asked question, or when there is no session to
    // compute one from. Otherwise it is recomputed from the session's items.
    if (run.result().asked > 0 || run.session().count() == 0)
        return run.result();
    return run.session().result();
}

// Widens a list to show its longest line whole, within `least` and `most` pixels: beyond that it
// scrolls.
void fitListToLines(QListWidget* list, int least, int most)
{
    // The width is the widest row's hint plus both frames, the vertical scroll bar's width and 4
    // pixels of slack. For example, a 300-pixel line with 1-pixel frames and a 16-pixel bar gives
    // 322, which is then clamped between least and most.
    const int lines = list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                      list->verticalScrollBar()->sizeHint().width() + 4;
    list->setMinimumWidth(qBound(least, lines, most));
}

} // namespace

PracticeResultWindow::PracticeResultWindow() : Window(QStringLiteral("frmPracticeResult"))
{
    setWindowTitle(QStringLiteral("Practice Result"));
    setOpensMaximized(true);

    // The result line and the time used, each taking the focus by Tab and read as shown.
    m_result = makeLabel(QStringLiteral("lblResult"), QString(), this);
    QFont big = m_result->font();
    big.setBold(true);
    // The score line is made bold at 1.3 times the default size so it stands out above the rest.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    m_result->setFont(big);
    auto* timeCaption =
        makeLabel(QStringLiteral("lblTimeCaption"), QStringLiteral("Time used:"), this);
    m_timeUsed = makeLabel(QStringLiteral("lblTimeUsed"), QString(), this);
    tieCaption(timeCaption, m_timeUsed);
    for (QLabel* value : {m_result, m_timeUsed}) {
        value->setFocusPolicy(Qt::TabFocus);
        // The transparent border takes up the same space as the dotted one, so the label does not
        // shift when it gains focus. The dotted border shows keyboard users which value has the
        // focus.
        value->setStyleSheet(QStringLiteral("QLabel { border: 1px solid transparent; } "
                                            "QLabel:focus { border: 1px dotted black; }"));
    }

    // By category: a real table, read cell by cell.
    m_categories = new QTableWidget(0, 4, this);
    m_categories->setObjectName(QStringLiteral("grdCategories"));
    m_categories->setAccessibleName(QStringLiteral("Result by category"));
    m_categories->setHorizontalHeaderLabels({QStringLiteral("Category"), QStringLiteral("Right"),
                                             QStringLiteral("Asked"), QStringLiteral("%")});
    m_categories->verticalHeader()->hide();
    m_categories->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_categories->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_categories->setSelectionMode(QAbstractItemView::SingleSelection);
    // With tab key navigation off, Tab leaves the table instead of stepping from cell to cell, so
    // the focus order below reaches the wrong-answer list.
    m_categories->setTabKeyNavigation(false);
    m_categories->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_categories->setMinimumHeight(100);
    auto* categoriesCaption =
        makeLabel(QStringLiteral("lblCategories"), QStringLiteral("By category:"), this);
    tieCaption(categoriesCaption, m_categories);

    // The wrong answers, and the review of the one chosen.
    m_wrongCaption = makeLabel(QStringLiteral("lblWrong"), QStringLiteral("&Wrong answers:"), this);
    m_wrong = new QListWidget(this);
    m_wrong->setObjectName(QStringLiteral("lstWrong"));
    m_wrong->setAccessibleName(QStringLiteral("Wrong answers"));
    m_wrong->setMinimumWidth(220);
    // The buddy lets the caption's Alt+W shortcut move the focus to the list.
    m_wrongCaption->setBuddy(m_wrong);
    connect(m_wrong, &QListWidget::currentRowChanged, this, &PracticeResultWindow::showWrong);

    m_review = new QWidget(this);
    m_review->setObjectName(QStringLiteral("pnlReview"));
    m_question = makeTextBox(QStringLiteral("txtQuestion"), QStringLiteral("Question"), m_review);
    auto* yourHeading =
        makeLabel(QStringLiteral("lblYourChoice"), QStringLiteral("Your choice"), m_review);
    setTextColour(yourHeading, QColor(192, 0, 0));
    auto* correctHeading =
        makeLabel(QStringLiteral("lblCorrectChoice"), QStringLiteral("Correct choice"), m_review);
    setTextColour(correctHeading, QColor(0, 128, 0));
    // The grid has three columns: column 0 holds the candidate's ticks, column 1 the choice text
    // and column 2 the correct ticks. Row 0 holds the headings, and choice i sits on row i + 1.
    auto* choices = new QGridLayout;
    choices->addWidget(yourHeading, 0, 0);
    choices->addWidget(correctHeading, 0, 2);
    for (int i = 0; i < 4; ++i) {
        m_yours[i] = new ShownCheckBox(QStringLiteral("chkYourChoice%1").arg(i + 1),
                                       QStringLiteral("Your choice %1").arg(i + 1), m_review);
        m_answers[i] = makeTextBox(QStringLiteral("txtAnswer%1").arg(i + 1),
                                   QStringLiteral("Choice %1 text").arg(QChar(u'A' + i)), m_review);
        m_correct[i] = new ShownCheckBox(QStringLiteral("chkCorrect%1").arg(i + 1),
                                         QStringLiteral("Correct choice %1").arg(i + 1), m_review);
        m_yours[i]->setText(QString(QChar(u'A' + i)));
        m_yours[i]->describeChoice(QStringLiteral("Your choice"), i + 1, m_answers[i]);
        m_correct[i]->describeChoice(QStringLiteral("Correct choice"), i + 1, m_answers[i]);
        choices->addWidget(m_yours[i], i + 1, 0, Qt::AlignTop);
        choices->addWidget(m_answers[i], i + 1, 1);
        choices->addWidget(m_correct[i], i + 1, 2, Qt::AlignTop);
    }
    // Only the text column takes spare width, so the check boxes stay narrow beside it.
    choices->setColumnStretch(1, 1);
    auto* explanationCaption =
        makeLabel(QStringLiteral("lblExplanation"), QStringLiteral("Explanation:"), m_review);
    m_explanation = makeTextBox(QStringLiteral("txtExplanation"), QStringLiteral("Explanation"),
                                m_review, true, false);
    tieCaption(explanationCaption, m_explanation);
    auto* reviewLayout = new QVBoxLayout(m_review);
    reviewLayout->setContentsMargins(0, 0, 0, 0);
    reviewLayout->addWidget(m_question, 2);
    reviewLayout->addLayout(choices, 3);
    reviewLayout->addWidget(explanationCaption);
    reviewLayout->addWidget(m_explanation, 2);

    m_close = new QPushButton(QStringLiteral("&Close"), this);
    m_close->setObjectName(QStringLiteral("cmdClose"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setAutoDefault(true);
    connect(m_close, &QPushButton::clicked, this, &PracticeResultWindow::closeResult);

    // Layout: the result and time, the categories, then the list of wrong answers beside the
    // review of the one chosen, and Close.
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(timeCaption);
    timeRow->addWidget(m_timeUsed);
    timeRow->addStretch();
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(m_wrongCaption);
    listColumn->addWidget(m_wrong, 1);
    auto* wrongRow = new QHBoxLayout;
    wrongRow->addLayout(listColumn);
    wrongRow->addWidget(m_review, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_result);
    layout->addLayout(timeRow);
    layout->addWidget(categoriesCaption);
    layout->addWidget(m_categories, 1);
    // The wrong-answer row gets three times the categories table's share of the height, because
    // the review needs the room.
    layout->addLayout(wrongRow, 3);
    layout->addLayout(buttons);

    QWidget* order[] = {m_result,     m_timeUsed,   m_categories,  m_wrong,      m_question,
                        m_yours[0],   m_answers[0], m_correct[0],  m_yours[1],   m_answers[1],
                        m_correct[1], m_yours[2],   m_answers[2],  m_correct[2], m_yours[3],
                        m_answers[3], m_correct[3], m_explanation, m_close};
    // Starting at 1 chains each widget after the one before it, so Tab follows the order of the
    // array from the score line through each choice row to Close.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

bool PracticeResultWindow::load()
{
    const SessionResult r = sessionResult();
    m_result->setText(
        QStringLiteral("Right: %1 of %2 (%3%)").arg(r.right).arg(r.asked).arg(r.percent));
    m_timeUsed->setText(timeUsedText(r.secondsUsed));

    // clearContents() keeps the header labels while dropping the old rows, and setRowCount() then
    // sizes the table to the new categories.
    m_categories->clearContents();
    m_categories->setRowCount(int(r.categories.size()));
    for (int row = 0; row < r.categories.size(); ++row) {
        const SessionResult::Category& c = r.categories[row];
        const QString cells[4] = {c.name, QString::number(c.right), QString::number(c.total),
                                  QString::number(percentOf(c.right, c.total))};
        for (int col = 0; col < 4; ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            // The flags leave out ItemIsEditable, so the cells can be selected and read but not
            // changed.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            if (col > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_categories->setItem(row, col, item);
        }
    }

    // The wrong answers by their number in the session and their question's first line.
    const PracticeSession& session = PracticeRun::instance().session();
    m_wrongItems.clear();
    // The blocker stops currentRowChanged from calling showWrong while the list is cleared and
    // refilled and m_wrongItems is out of step with it. It stays in force until the end of load().
    const QSignalBlocker quiet(m_wrong);
    m_wrong->clear();
    for (const int k : r.wrong) {
        // An index outside the session is skipped, and it is not added to m_wrongItems, so list
        // rows and indexes stay aligned.
        if (k < 0 || k >= session.count())
            continue;
        const SessionItem& item = session.item(k);
        // The question's first line with its whitespace collapsed and cut to 80 characters; for k
        // = 4 the row reads "Question 5: …".
        const QString line = item.question.question.section(u'\n', 0, 0).simplified().left(80);
        m_wrong->addItem(QStringLiteral("Question %1: %2").arg(k + 1).arg(line));
        m_wrongItems.append(k);
    }
    const bool anyWrong = !m_wrongItems.isEmpty();
    // Wide enough for its lines, up to half the screen: the review beside it keeps the rest.
    const QScreen* shownOn = screen();
    // screen() can be null before the window is shown, and then 640 pixels is the upper bound.
    fitListToLines(m_wrong, 220, shownOn ? shownOn->availableGeometry().width() / 2 : 640);
    m_wrongCaption->setText(anyWrong
                                ? QStringLiteral("&Wrong answers (%1):").arg(m_wrongItems.size())
                                : QStringLiteral("No wrong answers."));
    m_wrong->setVisible(anyWrong);
    m_review->setVisible(anyWrong);
    if (anyWrong) {
        // The signal is blocked at this point, so setting the row does not reach showWrong, and
        // the review is filled by the explicit call that follows.
        m_wrong->setCurrentRow(0);
        showWrong(0);
    }
    m_result->setFocus();
    return true;
}

void PracticeResultWindow::showWrong(int row)
{
    const PracticeSession& session = PracticeRun::instance().session();
    // This guards against both list rows without an index and an index that the session no longer
    // holds.
    if (row < 0 || row >= m_wrongItems.size() || m_wrongItems[row] >= session.count())
        return;
    // The question in its own terms: its own choices in its own order, whatever order the
    // session showed them in.
    const SessionItem& item = session.item(m_wrongItems[row]);
    m_question->setBankText(item.question.question);
    for (int i = 0; i < 4; ++i) {
        // Slots beyond the question's choice count are cleared, unticked and passed to
        // showChoiceControl with false.
        const bool has = i < item.choiceCount();
        m_answers[i]->setBankText(has ? item.question.answers.value(i) : QString());
        // given and key are read by bank position i, not through item.order, so the ticks line up
        // with the texts shown in bank order.
        m_yours[i]->setChecked(has && item.given[size_t(i)]);
        m_correct[i]->setChecked(has && item.question.key[size_t(i)]);
        for (QWidget* control :
             {static_cast<QWidget*>(m_yours[i]), static_cast<QWidget*>(m_answers[i]),
              static_cast<QWidget*>(m_correct[i])})
            showChoiceControl(control, has);
    }
    m_explanation->setBankText(item.question.explanation);
}

void PracticeResultWindow::closeResult()
{
    WindowRegistry& windows = WindowRegistry::instance();
    // The window is unloaded before Form1 is shown, so the next result opens with a fresh load().
    windows.unload(objectName());
    windows.show(QStringLiteral("Form1"));
}

void PracticeResultWindow::closeRequested()
{
    // Closing the window takes the same path as the Close button, so it also returns to the main
    // window.
    closeResult();
}
