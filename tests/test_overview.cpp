// Marks for review and the overview of the drawn questions, built once per edition.
#include "app/Windows.h"
#include "editions/Edition.h"
#include "shell/SharedState.h"
#include "shell/WindowRegistry.h"
#include "store/Database.h"
#include "taking/ExamScreen.h"
#include "taking/Marks.h"
#include "taking/OverviewWindow.h"
#include "tests/support/AccessibleSupport.h"
#include "tests/support/ScreenSupport.h"
#include "tests/support/TestSupport.h"

#include <QAccessibleTableInterface>
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

const QString exam = QStringLiteral("Form211");
const QString overview = QStringLiteral("frmOverview");

// Returns the open exam screen, or null when no window of that name is open or the window found is
// not an ExamScreen, since qobject_cast yields null on a failed cast.
ExamScreen* examScreen()
{
    return qobject_cast<ExamScreen*>(windows().find(exam));
}
// The same lookup for the overview. Callers test the result for null because the overview can be
// gone after a jump or a time-out.
OverviewWindow* overviewWindow()
{
    return qobject_cast<OverviewWindow*>(windows().find(overview));
}
// Looked up by control name on every call, so a call after the overview is reopened gets the new
// window's table.
QTableWidget* overviewTable()
{
    return control<QTableWidget>(overview, QStringLiteral("grdOverview"));
}
// The exam screen's review-mark box; the tests compare its checked state with the screen's
// ReviewMarks.
QCheckBox* markBox()
{
    return control<QCheckBox>(exam, QStringLiteral("chkMark"));
}

// Makes the window the active one, as a window manager does when it opens: keys and shortcuts
// go to it.
void activate(QWidget* window)
{
    QApplication::setActiveWindow(window);
    // QTRY_COMPARE polls until the activation has taken effect or its timeout runs out, since
    // activation need not happen at once.
    QTRY_COMPARE(QApplication::activeWindow(), window);
}

void press(const QString& window, const QString& name)
{
    // Finds a button of any kind by object name, and QVERIFY2 puts that name in the failure
    // message when it is missing. The click goes through the widget as a user's would.
    auto* b = control<QAbstractButton>(window, name);
    QVERIFY2(b, qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

// Every question single-answer with key "choice 1", so an option click is one stored flag.
void openExam()
{
    // The bank holds drawSize + 5 questions, so the draw takes drawSize of them and leaves some
    // out. ExamMode is set to 1 before the screen is shown, and the same is done when an exam is
    // reopened in marksFollowTheQuestionAndEndWithTheExam.
    makeBank(bankName(), editionSettings().ExamCount, questionRange(drawSize + 5));
    sharedState().ExamMode = 1;
    QVERIFY(windows().show(exam));
    QVERIFY(examScreen());
}

QVector<int> drawnIds()
{
    Database db = Database::open(bankName());
    // Ordering by sl_no gives the drawn questions in the order the exam presents them, so ids[k]
    // is question k + 1 on screen, which the shownId checks confirm.
    QSqlQuery q = db.query(QStringLiteral("SELECT ID FROM tblrandom ORDER BY sl_no"));
    QVector<int> ids;
    while (q.next())
        ids.append(q.value(0).toInt());
    return ids;
}

int shownId()
{
    // Text1 shows the current question's ID as text; text that is not a number would give 0.
    return shownText(exam, QStringLiteral("Text1")).toInt();
}

int storedFlag(int id, int n)
{
    // Reads the stored flag of choice n (1 to 4) of question id from exam1. A 0 means the choice
    // has not been written yet, and a 1 means it has.
    return queryInt(QStringLiteral("SELECT correctanswer%1 FROM exam1 WHERE ID = ?").arg(n), {id});
}

// What the overview's table shows, one "number|answered|marked" line per row.
QStringList tableLines()
{
    QStringList lines;
    // Only the rows the current filter leaves are in the table, so a filtered view gives fewer
    // lines. Every row needs items in columns 0 to 2, or item() returns null.
    QTableWidget* table = overviewTable();
    for (int r = 0; r < table->rowCount(); ++r)
        lines.append(table->item(r, 0)->text() + u'|' + table->item(r, 1)->text() + u'|' +
                     table->item(r, 2)->text());
    return lines;
}

} // namespace

class OverviewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rowsAndFilters_data();
    void rowsAndFilters();
    void marksFollowTheQuestionAndEndWithTheExam();
    void overviewShowsTheScreenIncludingAPendingChoice();
    void jumpStoresThePendingChoiceFirst_data();
    void jumpStoresThePendingChoiceFirst();
    void leavingWithoutAJumpChangesNothing_data();
    void leavingWithoutAJumpChangesNothing();
    void timeOutWithTheOverviewOpenEndsTheExam();
    void overviewIsATableToAScreenReader();
};

void OverviewTest::initTestCase()
{
    // Registers the windows once for the whole run, before any test shows a window by name.
    registerAllWindows();
}

void OverviewTest::init()
{
    // Each test starts from a default SharedState with Form1 shown, so ExamMode, QuestionNumber
    // and the like do not carry over from the previous test.
    sharedState() = SharedState();
    windows().show(QStringLiteral("Form1"));
}

void OverviewTest::cleanup()
{
    // Releases every window after each test, including an exam or overview left open by a failed
    // check.
    windows().releaseAll();
}

// Three questions: 11 answered with choice 4 only, 12 open and marked, 13 answered and marked.
void OverviewTest::rowsAndFilters_data()
{
    // Rows are numbered by position in the draw, so question 11 is row 1. The marked column is
    // empty when a question is unmarked, and a filter keeps the rows' own numbers, so the marked
    // filter gives rows 2 and 3.
    QTest::addColumn<int>("filter");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("all") << int(OverviewFilter::All)
                         << QStringList{"1|Answered|", "2|Not answered|Marked",
                                        "3|Answered|Marked"};
    QTest::newRow("not answered") << int(OverviewFilter::NotAnswered)
                                  << QStringList{"2|Not answered|Marked"};
    QTest::newRow("marked") << int(OverviewFilter::Marked)
                            << QStringList{"2|Not answered|Marked", "3|Answered|Marked"};
}

void OverviewTest::rowsAndFilters()
{
    QFETCH(int, filter);
    QFETCH(QStringList, rows);
    // Setting 11 and then clearing it leaves only 12 and 13 marked, so a cleared mark must not
    // show.
    ReviewMarks marks;
    marks.set(12, true);
    marks.set(13, true);
    marks.set(11, true);
    marks.set(11, false);
    // Each inner array holds one question's four choice flags. 11 has only the fourth set, 12 has
    // none and so counts as not answered, and 13 has the first two.
    const QVector<OverviewRow> all = buildOverview(
        {11, 12, 13},
        {{false, false, false, true}, {false, false, false, false}, {true, true, false, false}},
        marks);
    QStringList shown;
    for (const OverviewRow& row : filterOverview(all, OverviewFilter(filter)))
        shown.append(QString::number(row.number) + u'|' + answeredText(row) + u'|' +
                     markedText(row));
    QCOMPARE(shown, rows);
}

void OverviewTest::marksFollowTheQuestionAndEndWithTheExam()
{
    WorkingDirectory dir;
    openExam();
    ExamScreen* screen = examScreen();
    QVERIFY(!markBox()->isChecked());
    // Question 1 marked by a click, question 3 by a screen reader's "Toggle".
    QTest::mouseClick(markBox(), Qt::LeftButton);
    QVERIFY(markBox()->isChecked());
    // Next moves to question 2, whose box must come up unchecked although question 1 is marked, so
    // the box follows the question on screen.
    screen->CmdNextQ_Click();
    QVERIFY(!markBox()->isChecked());
    screen->CmdNextQ_Click();
    // doAccessibleAction fires the box's toggle action through its accessible interface, with no
    // mouse event, and it must set the same mark a click does.
    QVERIFY(doAccessibleAction(markBox(), QAccessibleActionInterface::toggleAction()));
    QVERIFY(markBox()->isChecked());
    // Moving away and back shows each question's own mark.
    const QVector<int> ids = drawnIds();
    // These are the expected marks for questions 1 to 4. Three Previous presses from question 3
    // end on question 1, the third press changing nothing there, as the shownId check confirms.
    const bool expected[] = {true, false, true, false};
    for (int i = 0; i < 3; ++i)
        screen->cmdPrevQ_Click();
    QCOMPARE(shownId(), ids[0]);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(markBox()->isChecked(), expected[i]);
        screen->CmdNextQ_Click();
    }
    // Marks are kept by question ID. count() is 2 because questions 2 and 4 were never marked.
    QVERIFY(screen->marks().isMarked(ids[0]) && screen->marks().isMarked(ids[2]));
    QCOMPARE(screen->marks().count(), 2);
    // Unmarking takes the mark away.
    screen->cmdPrevQ_Click();
    screen->cmdPrevQ_Click();
    // The loop ended on question 5 after four Next presses. Two Previous presses give question 3,
    // and a second click on its box clears its mark.
    QCOMPARE(shownId(), ids[2]);
    QTest::mouseClick(markBox(), Qt::LeftButton);
    QCOMPARE(screen->marks().count(), 1);

    // The next exam starts with no marks.
    press(exam, QStringLiteral("cmdEndExam"));
    // Form3 is where cmdEndExam leads, and its CmdExit closes the exam window; QTRY_VERIFY waits
    // until find no longer returns it.
    press(QStringLiteral("Form3"), QStringLiteral("CmdExit"));
    QTRY_VERIFY(!windows().find(exam));
    sharedState().ExamMode = 1;
    QVERIFY(windows().show(exam));
    QCOMPARE(examScreen()->marks().count(), 0);
    QVERIFY(!markBox()->isChecked());
    // The new exam draws from the same bank, so earlier question IDs may come back. The table is
    // checked as well as count() so that no old mark shows through on a reused ID.
    press(exam, QStringLiteral("cmdOverview"));
    for (const QString& line : tableLines())
        QVERIFY2(!line.endsWith(QLatin1String("Marked")), qPrintable(line));
}

void OverviewTest::overviewShowsTheScreenIncludingAPendingChoice()
{
    WorkingDirectory dir;
    openExam();
    ExamScreen* screen = examScreen();
    // Question 1 answered and stored; question 2 answered, marked and still pending.
    press(exam, QStringLiteral("Option1"));
    screen->CmdNextQ_Click();
    press(exam, QStringLiteral("Option3"));
    QTest::mouseClick(markBox(), Qt::LeftButton);
    const QVector<int> ids = drawnIds();
    // Next stored question 1's choice, but question 2's Option3 has not been written, as the zero
    // flag shows. The overview must therefore take the answered state from the screen, not from
    // the store.
    QCOMPARE(storedFlag(ids[1], 3), 0);

    press(exam, QStringLiteral("cmdOverview"));
    QVERIFY(overviewWindow() && overviewWindow()->isVisible());
    // The overview replaces the exam screen rather than sitting over it.
    QVERIFY(!screen->isVisible());
    QCOMPARE(overviewWindow()->windowTitle(), QStringLiteral("Overview"));
    // Question 2 counts as answered although its choice is only pending. Every later question is
    // unanswered and unmarked.
    QStringList expected = {QStringLiteral("1|Answered|"), QStringLiteral("2|Answered|Marked")};
    for (int n = 3; n <= drawSize; ++n)
        expected.append(QStringLiteral("%1|Not answered|").arg(n));
    QCOMPARE(tableLines(), expected);
    // The table starts at the question on screen.
    QCOMPARE(overviewTable()->currentRow(), 1);
    // The summary counts the pending choice too: questions 1 and 2 are answered, and question 2 is
    // marked.
    QCOMPARE(shownText(overview, QStringLiteral("lblSummary")),
             QStringLiteral("2 of %1 questions answered, 1 marked.").arg(drawSize));
    // Opening the overview stores nothing.
    QCOMPARE(storedFlag(ids[1], 3), 0);

    // The filters, chosen by click and by keyboard.
    press(overview, QStringLiteral("optNotAnswered"));
    // Not answered hides questions 1 and 2, leaving drawSize - 2 rows that start at number 3, so
    // rows keep their question numbers under a filter.
    QCOMPARE(tableLines().size(), drawSize - 2);
    QCOMPARE(tableLines().first(), QStringLiteral("3|Not answered|"));
    // The Alt+M shortcut reaches only the active window, so the window is activated first, and
    // QTRY_COMPARE waits for the marked filter to apply.
    activate(overviewWindow());
    QTest::keyClick(overviewWindow(), Qt::Key_M, Qt::AltModifier);
    QTRY_COMPARE(tableLines(), QStringList{QStringLiteral("2|Answered|Marked")});
    press(overview, QStringLiteral("optAll"));
    QCOMPARE(tableLines().size(), drawSize);
}

void OverviewTest::jumpStoresThePendingChoiceFirst_data()
{
    // target is the question number to jump to, from 1 to drawSize, starting from question 3. The
    // rows cover jumps in both directions, the last question, and each way of asking for the jump.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("target");
    QTest::newRow("Enter, forwards") << "enter" << 5;
    QTest::newRow("double-click, backwards") << "double-click" << 1;
    QTest::newRow("Go to question button") << "button" << drawSize;
    QTest::newRow("screen reader presses Go to question") << "screen reader" << 4;
    QTest::newRow("screen reader selects a row, then Go to question")
        << "screen reader selects" << 6;
    // Under the marked filter only question 2 is listed, so the jump uses row 0 and lands on
    // question 2.
    QTest::newRow("marked filter") << "marked" << 2;
}

void OverviewTest::jumpStoresThePendingChoiceFirst()
{
    QFETCH(QString, how);
    QFETCH(int, target);
    WorkingDirectory dir;
    openExam();
    ExamScreen* screen = examScreen();
    screen->CmdNextQ_Click();
    screen->CmdNextQ_Click();
    // Question 3 holds a pending choice; question 2 is marked.
    press(exam, QStringLiteral("Option2"));
    const QVector<int> ids = drawnIds();
    // Option2 on question 3 is pending, not yet stored.
    QCOMPARE(storedFlag(ids[2], 2), 0);
    screen->cmdPrevQ_Click();
    QTest::mouseClick(markBox(), Qt::LeftButton);
    // Back on question 3 after marking question 2, Option4 becomes the pending choice, and
    // QuestionNumber confirms the screen is on 3.
    screen->CmdNextQ_Click();
    press(exam, QStringLiteral("Option4"));
    QCOMPARE(sharedState().QuestionNumber, 3);

    press(exam, QStringLiteral("cmdOverview"));
    QTableWidget* table = overviewTable();
    // Rows count from 0, while question numbers start at 1.
    int row = target - 1;
    if (how == QLatin1String("marked")) {
        press(overview, QStringLiteral("optMarked"));
        row = 0;
    }
    activate(overviewWindow());
    // Every path uses this current cell except the screen-reader-selects path, which moves it back
    // to row 0 before selecting.
    table->setCurrentCell(row, 0);
    if (how == QLatin1String("enter") || how == QLatin1String("marked")) {
        QTest::keyClick(table, Qt::Key_Return);
    } else if (how == QLatin1String("double-click")) {
        // The click lands on the answered column's cell, in viewport coordinates, because an item
        // view takes its mouse events on its viewport.
        const QPoint at = table->visualItemRect(table->item(row, 1)).center();
        // A person's double-click: a click, then the second press that the system reports.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
    } else if (how == QLatin1String("button")) {
        press(overview, QStringLiteral("cmdGoTo"));
    } else {
        if (how == QLatin1String("screen reader selects")) {
            // A screen reader selects the row without moving the current cell to it.
            table->setCurrentCell(0, 0);
            QAccessibleInterface* view = QAccessible::queryAccessibleInterface(table);
            QVERIFY(view && view->tableInterface());
            // selectRow changes only the selection, and the current row stays 0. The final checks
            // therefore show that Go to question follows the selection, not the current cell.
            QVERIFY(view->tableInterface()->selectRow(row));
            QCOMPARE(table->currentRow(), 0);
        }
        // pressAction triggers the button through its accessible interface, with no mouse event.
        QVERIFY(doAccessibleAction(control<QPushButton>(overview, QStringLiteral("cmdGoTo")),
                                   QAccessibleActionInterface::pressAction()));
    }

    // The exam shows the question, counted as Next and Previous count, with its own mark.
    QTRY_VERIFY(screen->isVisible());
    QVERIFY(!overviewWindow() || !overviewWindow()->isVisible());
    QCOMPARE(sharedState().QuestionNumber, target);
    // LblRec_Count shows the same number as QuestionNumber, which is the count Next and Previous
    // use.
    QCOMPARE(shownText(exam, QStringLiteral("LblRec_Count")), QString::number(target));
    QCOMPARE(shownId(), ids[target - 1]);
    // Only question 2 was marked, so only a jump to 2 shows the box checked.
    QCOMPARE(markBox()->isChecked(), target == 2);
    // The choice pending on question 3 was stored before the move, replacing the earlier one.
    QCOMPARE(storedFlag(ids[2], 4), 1);
    QCOMPARE(storedFlag(ids[2], 2), 0);
    // Next and Previous go on from there.
    screen->CmdNextQ_Click();
    // Next does not go past the last question, hence the min. A target of drawSize stays at
    // drawSize, and a target of 5 becomes 6.
    QCOMPARE(sharedState().QuestionNumber, std::min(target + 1, drawSize));
    screen->cmdPrevQ_Click();
    screen->cmdPrevQ_Click();
    // Two Previous presses go back two but not below 1. A target of 1 goes to 2 and then back to
    // 1, and a target of drawSize ends at drawSize - 2.
    QCOMPARE(sharedState().QuestionNumber, std::max(std::min(target + 1, drawSize) - 2, 1));
    QCOMPARE(shownId(), ids[sharedState().QuestionNumber - 1]);
}

void OverviewTest::leavingWithoutAJumpChangesNothing_data()
{
    QTest::addColumn<QString>("how");
    // Each row is one way out of the overview without asking for a jump.
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Return to exam") << "return";
    QTest::newRow("close control") << "close";
}

void OverviewTest::leavingWithoutAJumpChangesNothing()
{
    QFETCH(QString, how);
    WorkingDirectory dir;
    openExam();
    ExamScreen* screen = examScreen();
    screen->CmdNextQ_Click();
    press(exam, QStringLiteral("Option3"));
    // Question 2 holds a pending Option3; its ID is kept for comparison after leaving.
    const int id = shownId();
    press(exam, QStringLiteral("cmdOverview"));
    // The current row is moved to question 7, which must not count as a jump when the overview is
    // left.
    overviewTable()->setCurrentCell(6, 0);
    // The count is read once the overview is open, so the check after leaving shows that leaving
    // neither resets it nor adds to it.
    const qint16 elapsed = screen->elapsedSeconds();
    QVERIFY(screen->timer()->isActive()); // the clock keeps running meanwhile
    activate(overviewWindow());
    if (how == QLatin1String("escape"))
        QTest::keyClick(overviewTable(), Qt::Key_Escape);
    else if (how == QLatin1String("return"))
        press(overview, QStringLiteral("cmdReturn"));
    else
        overviewWindow()->close();
    QVERIFY(screen->isVisible());
    QVERIFY(!overviewWindow() || !overviewWindow()->isVisible());
    QCOMPARE(shownId(), id);
    // The exam is still on question 2, not on the question 7 row left current in the table.
    QCOMPARE(sharedState().QuestionNumber, 2);
    QVERIFY(control<QCheckBox>(exam, QStringLiteral("Check3"))->isChecked());
    QCOMPARE(storedFlag(id, 3), 0); // still pending, as before
    QCOMPARE(screen->elapsedSeconds(), elapsed);
    // The overview opens again on the exam as it is now.
    screen->CmdNextQ_Click();
    press(exam, QStringLiteral("cmdOverview"));
    // Next stored question 2's pending choice and moved to question 3. The reopened table
    // therefore starts at row 2 and shows question 2 answered and unmarked.
    QCOMPARE(overviewTable()->currentRow(), 2);
    QCOMPARE(tableLines().at(1), QStringLiteral("2|Answered|"));
}

void OverviewTest::timeOutWithTheOverviewOpenEndsTheExam()
{
    WorkingDirectory dir;
    openExam();
    ExamScreen* screen = examScreen();
    press(exam, QStringLiteral("Option1"));
    press(exam, QStringLiteral("cmdOverview"));
    QVERIFY(overviewWindow()->isVisible());
    // The timer slot is called directly ExamMinutes * 60 times, which the test counts as the whole
    // time limit, so nothing waits for real time, and the calls go on while the overview hides the
    // screen.
    const int limit = editionSettings().ExamMinutes * 60;
    for (int tick = 0; tick < limit; ++tick)
        screen->Timer1_Timer();
    // find returns null only once the overview is gone, so the time-out removes the overview
    // rather than merely hiding it.
    QTRY_VERIFY(!overviewWindow());
    Window* sheet = windows().find(QStringLiteral("Form3"));
    QVERIFY(sheet && sheet->isVisible());
    QVERIFY(!screen->isVisible() && !screen->timer()->isActive());
    // The choice pending when the time ran out was stored and scored.
    QCOMPARE(storedFlag(drawnIds().first(), 1), 1);
}

void OverviewTest::overviewIsATableToAScreenReader()
{
    WorkingDirectory dir;
    openExam();
    press(exam, QStringLiteral("Option1"));
    QTest::mouseClick(markBox(), Qt::LeftButton);
    // accessibilityFindings lists the problems found on a window; both windows must give an empty
    // list.
    QCOMPARE(accessibilityFindings(examScreen()), QStringList());
    press(exam, QStringLiteral("cmdOverview"));
    QCOMPARE(accessibilityFindings(overviewWindow()), QStringList());
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(overviewTable());
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Table);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Questions"));
    QAccessibleTableInterface* table = iface->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), drawSize);
    QCOMPARE(table->columnCount(), 3);
    QCOMPARE(table->columnDescription(1), QStringLiteral("Answered"));
    // Row 0 is question 1, answered and marked, and row 1 is question 2, not answered. Both are
    // read through the accessible cells, not the widget items.
    QCOMPARE(table->cellAt(0, 0)->text(QAccessible::Name), QStringLiteral("1"));
    QCOMPARE(table->cellAt(0, 1)->text(QAccessible::Name), QStringLiteral("Answered"));
    QCOMPARE(table->cellAt(0, 2)->text(QAccessible::Name), QStringLiteral("Marked"));
    QCOMPARE(table->cellAt(1, 1)->text(QAccessible::Name), QStringLiteral("Not answered"));
    // The keyboard starts in the table.
    activate(overviewWindow());
    // The check needs an active window, since focusWidget reports the focus inside the active
    // window.
    QCOMPARE(QApplication::focusWidget(), overviewTable());
}

QTEST_MAIN(OverviewTest)
#include "test_overview.moc"
