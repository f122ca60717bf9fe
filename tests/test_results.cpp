// Results, built once per edition: the score and its breakdown, the score sheet with print and
// exit, the wrong-answer review, and the road of whole exams one after another.
#include "app/Windows.h"
#include "editions/Edition.h"
#include "results/ComputeScore.h"
#include "results/ScoreSheet.h"

#include "results/WrongAnswerReview.h"
#include "shell/Ops.h"
#include "shell/SharedState.h"
#include "shell/WindowRegistry.h"
#include "store/Database.h"
#include "taking/ExamScreen.h"
#include "tests/support/AccessibleSupport.h"
#include "tests/support/ScreenSupport.h"
#include "tests/support/TestSupport.h"
#include <QScrollBar>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

namespace {

// A bank of `size` questions, categories alternating over `categories`, every key "choice 1".
// The first `drawn` questions form the draw.
void makeScoredBank(int size, int drawn, int categories = 2)
{
    // Only the first question gets a diagram file, so the wrong-answer window shows an exhibit for
    // question 1 and hides it for question 2.
    QVector<TestQuestion> questions = questionRange(size, categories);
    questions[0].diagram = QStringLiteral("q1.png");
    // The bank is built with the edition's exam count, so in the full edition an exam2 table also
    // exists, which reviewAndExitInAnyOrder uses as a table that exiting must not touch.
    makeBank(bankName(), editionSettings().ExamCount, questions, categories);
    Database db = Database::open(bankName());
    // Each drawn question gets a tblrandom row pairing position i with ID i, so the draw is
    // exactly IDs 1 to drawn in order; IDs past drawn are in the bank but never asked.
    for (int i = 1; i <= drawn; ++i)
        db.execute(QStringLiteral("INSERT INTO tblrandom VALUES (?, ?)"), {i, i});
}

// The candidate answers `right` questions of the draw rightly (choice 1) and the rest wrongly.
void answer(int right)
{
    // Ticks choice 1, the key, on every ID up to right, drawn or not; right never exceeds the draw
    // in these tests. Earlier ticks are not cleared, so a later call leaves old choice-2 ticks
    // standing.
    execute(QStringLiteral("UPDATE exam1 SET correctanswer1 = 1 WHERE ID <= ?"), {right});
    // Drawn questions past right get choice 2 ticked, which is wrong since the key is choice 1
    // alone: answer(13) on a draw of 20 leaves IDs 1-13 on choice 1 and 14-20 on choice 2.
    execute(QStringLiteral("UPDATE exam1 SET correctanswer2 = 1 WHERE ID > ? AND ID IN (SELECT ID "
                           "FROM tblrandom)"),
            {right});
}

// Opens a fresh connection and scores exam 1; the tests below read back what scoring also leaves
// behind: cat_scores rows and the shared pass mark and question count.
ExamScore score()
{
    Database db = Database::open(bankName());
    return ComputeScore(db, 1);
}

// Null when the registry holds no Form3 or it is not a ScoreSheet, so callers check it where the
// sheet may have been released.
ScoreSheet* scoreSheet()
{
    return qobject_cast<ScoreSheet*>(windows().find(QStringLiteral("Form3")));
}
// In the demo a fresh Form41 is built each time the sheet opens it, so a pointer kept from before
// may no longer equal this one.
WrongAnswerReview* review()
{
    return qobject_cast<WrongAnswerReview*>(windows().find(QStringLiteral("Form41")));
}

// QVERIFY2 returns only from this helper, not from the test, so a missing button skips the click
// and the test fails at its next check.
void press(const QString& window, const QString& name)
{
    auto* b = control<QPushButton>(window, name);
    QVERIFY2(b, qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

// Actions are found by object name among Form1's children, so Form1 must exist, which init ensures
// by showing it.
QAction* menuItem(const QString& name)
{
    return windows().window(QStringLiteral("Form1"))->findChild<QAction*>(name);
}

} // namespace

class ResultsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void scores_data();
    void scores();
    void categoryPercents();
    void breakdownWrittenByPosition();
    void onlyDrawnQuestionsCount();
    void unusualCategoryTables();

    void scoreSheetShowsTheResult();
    void printingWritesAPage();
    void aFailedPrintIsToldAndOffersAPdf();
    void reviewAndExitInAnyOrder();
    void reviewOfWrongAnswers();
    void perfectScoreGivesAnEmptyReview();
    void scoreSheetAndReviewAreReadable();
    void twoExamsInARow();
    void candidateNamesShowAsTyped_data();
    void candidateNamesShowAsTyped();
};

// Windows are registered once for the run; each test then shows and releases them by name.
void ResultsTest::initTestCase()
{
    registerAllWindows();
}

void ResultsTest::init()
{
    // Every test starts from default shared state, so exam mode, question number and candidate
    // name cannot leak from one test into the next.
    sharedState() = SharedState();
    windows().show(QStringLiteral("Form1"));
}

void ResultsTest::cleanup()
{
    // Only the print target is reset here; tests that install message-box, PDF-chooser or
    // input-box handlers remove those themselves.
    Ops::setPrintTarget(nullptr);
    // Releasing every window means each test's lookups by name find only windows it opened.
    windows().releaseAll();
}

void ResultsTest::scores_data()
{
    QTest::addColumn<int>("counted");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("passed");
    // Demo counts are right answers of 20, each worth 50: 14 right gives 700, passing the 690
    // mark, and 13 gives 650, a fail.
    if (demo) { // right answers of 20
        QTest::newRow("20 right") << 20 << 1000 << true;
        QTest::newRow("14 right") << 14 << 700 << true;
        QTest::newRow("13 right") << 13 << 650 << false;
        QTest::newRow("none right") << 0 << 0 << false;
    } else { // wrong answers of 60
        // Full-edition counts are wrong answers of 60: 1 wrong leaves 59/60 of 1000 = 983.3 ->
        // 983, 18 wrong exactly 700, and 19 wrong 683.3 -> 683, the first fail.
        QTest::newRow("0 wrong") << 0 << 1000 << true;
        QTest::newRow("1 wrong") << 1 << 983 << true;
        QTest::newRow("18 wrong") << 18 << 700 << true;
        QTest::newRow("19 wrong") << 19 << 683 << false;
        QTest::newRow("60 wrong") << 60 << 0 << false;
    }
}

void ResultsTest::scores()
{
    QFETCH(int, counted);
    QFETCH(int, expected);
    QFETCH(bool, passed);
    // The third argument is true exactly in the full edition, where the counts above are wrong
    // answers.
    QCOMPARE(scoreFromCount(counted, editionSettings().ExamQuestionCount, !demo), expected);

    // The same through the bank: answers stored, score computed.
    WorkingDirectory dir;
    makeScoredBank(drawSize, drawSize);
    // The stored answers match the count: the demo ticks counted questions rightly, the full
    // edition ticks drawSize minus counted rightly.
    answer(demo ? counted : drawSize - counted);
    const ExamScore result = score();
    QCOMPARE(result.counted, counted);
    QCOMPARE(result.score, expected);
    QCOMPARE(result.passed, passed);
    // Scoring also sets the shared pass mark and question count; the sheet's pass label shows this
    // mark as 690/1000.
    QCOMPARE(sharedState().PassScore, 690);
    QCOMPARE(sharedState().ExamQuestionCount, drawSize);
}

void ResultsTest::categoryPercents()
{
    // 29 of 50 is exactly 58 percent, yet 57 is pinned here; any change to how categoryPercent
    // computes must keep this result.
    QCOMPARE(categoryPercent(29, 50), std::optional<int>(57));
    QCOMPARE(categoryPercent(30, 30), std::optional<int>(100));
    QCOMPARE(categoryPercent(0, 7), std::optional<int>(0));
    QCOMPARE(categoryPercent(1, 3), std::optional<int>(33));
    // An empty category has no percent at all, unlike 0 of 7, which is a real 0; the sheet's table
    // stores that absence as NULL.
    QCOMPARE(categoryPercent(0, 0), std::nullopt);
}

void ResultsTest::breakdownWrittenByPosition()
{
    WorkingDirectory dir;
    // With three categories alternating, category k holds the IDs where (id - 1) % 3 == k.
    makeScoredBank(drawSize, drawSize, 3);
    // A leftover row: scoring must replace the table's rows rather than append, or the row-by-row
    // comparison below would meet this one first.
    execute(QStringLiteral("INSERT INTO cat_scores (cat_total) VALUES (99)")); // an earlier sheet
    answer(drawSize / 2); // questions 1 to half right
    const ExamScore result = score();
    QCOMPARE(result.categories.size(), 3);
    Database db = Database::open(bankName());
    QSqlQuery rows = db.query(QStringLiteral("SELECT * FROM cat_scores ORDER BY rowid"));
    int k = 0;
    while (rows.next()) {
        const CategoryScore& c = result.categories[k];
        int total = 0, right = 0;
        for (int id = 1; id <= drawSize; ++id) {
            // Expected counts by hand: with a draw of 20 and IDs 1-10 right, category 0 holds IDs
            // 1, 4, 7, 10, 13, 16, 19, so total 7, right 4, and stored percent 400 / 7 = 57 in
            // integer division.
            if ((id - 1) % 3 == k) {
                ++total;
                right += id <= drawSize / 2;
            }
        }
        QCOMPARE(c.total, total);
        QCOMPARE(c.right, right);
        // cat_scores columns are read by position: 2 is the total, 3 the right count, 4 the
        // percent.
        QCOMPARE(rows.value(2).toInt(), total);
        QCOMPARE(rows.value(3).toInt(), right);
        QCOMPARE(rows.value(4).toInt(), right * 100 / total);
        ++k;
    }
    // Three rows, not four, proves the earlier row was removed.
    QCOMPARE(k, 3); // the earlier row is gone
}

void ResultsTest::onlyDrawnQuestionsCount()
{
    WorkingDirectory dir;
    // Ten questions more than the draw; the undrawn ones have keys with a Yes and no answer,
    // and the last category holds only undrawn questions.
    makeScoredBank(drawSize + 10, drawSize, 2);
    // After these two updates the assertions expect the third listed category to hold no drawn
    // question at all.
    execute(QStringLiteral("INSERT INTO cat VALUES (3, 'Unasked')"));
    execute(QStringLiteral("UPDATE exam1 SET catid = 2 WHERE ID > ?"), {drawSize});
    // One drawn question is wrong; the ten undrawn ones carry no tick, so counting them would make
    // 11 wrong in the full edition instead of 1.
    answer(drawSize - 1);
    const ExamScore result = score();
    QCOMPARE(result.counted, demo ? drawSize - 1 : 1);
    // Demo: 19 of 20 right is 950; full edition: 1 of 60 wrong is 983, as in the scores data.
    QCOMPARE(result.score, demo ? 950 : 983);
    QCOMPARE(result.categories.size(), 3);
    QCOMPARE(result.categories[0].total + result.categories[1].total, drawSize);
    QCOMPARE(result.categories[2].total, 0);
    QCOMPARE(result.categories[2].percent, std::nullopt);
    // The empty category's row is still written, with its percent left NULL rather than 0.
    QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM cat_scores WHERE cat_scores IS NULL")),
             1);
}

void ResultsTest::unusualCategoryTables()
{
    WorkingDirectory dir;
    makeScoredBank(drawSize, drawSize, 2);
    // With no categories at all, scoring still gives a full score and an empty breakdown.
    execute(QStringLiteral("delete from cat"));
    answer(drawSize);
    ExamScore result = score();
    QCOMPARE(result.score, 1000);
    QCOMPARE(result.categories.size(), 0);

    // Twelve categories exceed what the breakdown keeps: categoryRows reports 12, but only 10 are
    // listed and written to cat_scores.
    for (int k = 1; k <= 12; ++k)
        execute(QStringLiteral("INSERT INTO cat VALUES (?, ?)"),
                {k, QStringLiteral("Category %1").arg(k)});
    result = score();
    QCOMPARE(result.categoryRows, 12);
    QCOMPARE(result.categories.size(), 10);
    QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM cat_scores")), 10);
}

void ResultsTest::scoreSheetShowsTheResult()
{
    WorkingDirectory dir;
    makeScoredBank(drawSize, drawSize, 2);
    // 13 right in the demo is 650 and 19 wrong in the full edition is 683; both fall below 690, so
    // this checks the fail verdict in either edition.
    answer(demo ? 13 : drawSize - 19); // a fail in both editions
    sharedState().ExamMode = 1;
    sharedState().CandidateName = QStringLiteral("Ann Lee");
    QVERIFY(windows().show(QStringLiteral("Form3")));
    ScoreSheet* sheet = scoreSheet();
    QCOMPARE(sheet->windowTitle(), QStringLiteral("Score Sheet"));
    QCOMPARE(shownText(QStringLiteral("Form3"), QStringLiteral("lblExamTitle")),
             demo ? QStringLiteral("Pelnor Tavro Practice Exam Demo")
                  : QStringLiteral("Pelnor Tavro Practice Exam"));
    QCOMPARE(shownText(QStringLiteral("Form3"), QStringLiteral("lblPassScore")),
             QStringLiteral("690/1000"));
    QCOMPARE(shownText(QStringLiteral("Form3"), QStringLiteral("lblScoreObtained")),
             demo ? QStringLiteral("650/1000") : QStringLiteral("683/1000"));
    QCOMPARE(shownText(QStringLiteral("Form3"), QStringLiteral("lblCandName")),
             QStringLiteral("Ann Lee"));
    QVERIFY(!shownText(QStringLiteral("Form3"), QStringLiteral("lblExamDate")).isEmpty());
    QVERIFY(!shownText(QStringLiteral("Form3"), QStringLiteral("lblExamTime")).isEmpty());
    auto* verdict = control<QLabel>(QStringLiteral("Form3"), QStringLiteral("Label1"));
    QCOMPARE(verdict->text(), QStringLiteral("Sorry, please try again!"));
    // The verdict's background colour is checked too: light red on this fail, green on the pass
    // below.
    QCOMPARE(verdict->palette().color(QPalette::Window), QColor(255, 192, 192));
    QCOMPARE(control<QPushButton>(QStringLiteral("Form3"), QStringLiteral("CmdExit"))->text(),
             QStringLiteral("&Exit "));

    // The grids: the categories beside their percentages, row by row.
    auto* grid1 = control<QTableView>(QStringLiteral("Form3"), QStringLiteral("DBGrid1"));
    auto* grid2 = control<QTableView>(QStringLiteral("Form3"), QStringLiteral("DBGrid2"));
    QCOMPARE(grid1->model()->rowCount(), 2);
    QCOMPARE(grid2->model()->rowCount(), 2);
    // Column 1 of the first grid holds the category description, column 4 of the second the
    // percent; column 2 of the second stays hidden.
    const int desc = 1, percent = 4;
    QCOMPARE(grid1->model()->index(1, desc).data().toString(), QStringLiteral("Category 1"));
    QVERIFY(!grid1->isColumnHidden(desc));
    QVERIFY(!grid2->isColumnHidden(percent));
    QVERIFY(grid2->isColumnHidden(2));
    // The percent in the grid is the very value the sheet's score holds for the first category.
    QCOMPARE(grid2->model()->index(0, percent).data().toInt(),
             scoreSheet()->score().categories[0].percent.value());
    // Every percent is drawn whole: its cell lies inside the grid, not scrolled past its start.
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    for (QTableView* view : {grid1, grid2}) {
        QCOMPARE(view->horizontalScrollBar()->value(), 0);
        const int column = view == grid1 ? desc : percent;
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QRect cell = view->visualRect(view->model()->index(row, column));
            // A cell counts as whole when it starts at or after the viewport's left edge and ends
            // before its width, with the scroll bar at its start.
            QVERIFY2(cell.left() >= 0 && cell.right() < view->viewport()->width(),
                     qPrintable(QStringLiteral("%1 row %2: cell %3..%4 in a viewport of %5")
                                    .arg(view->objectName())
                                    .arg(row)
                                    .arg(cell.left())
                                    .arg(cell.right())
                                    .arg(view->viewport()->width())));
        }
    }

    // A pass shows the other verdict on green.
    windows().release(QStringLiteral("Form3"));
    answer(drawSize);
    // answer(drawSize) adds choice 1 but leaves the fail's choice-2 ticks, which would keep those
    // questions wrong; clearing them makes every answer right.
    execute(QStringLiteral("UPDATE exam1 SET correctanswer2 = 0"));
    QVERIFY(windows().show(QStringLiteral("Form3")));
    verdict = control<QLabel>(QStringLiteral("Form3"), QStringLiteral("Label1"));
    QCOMPARE(verdict->text(), QStringLiteral("Congratulations!"));
    QCOMPARE(verdict->palette().color(QPalette::Window), QColor(128, 255, 128));
    QCOMPARE(shownText(QStringLiteral("Form3"), QStringLiteral("lblScoreObtained")),
             QStringLiteral("1000/1000"));
}

void ResultsTest::printingWritesAPage()
{
    WorkingDirectory dir;
    makeScoredBank(drawSize, drawSize);
    answer(drawSize - 2);
    sharedState().ExamMode = 1;
    windows().show(QStringLiteral("Form3"));
    // Two passes: the sheet's print button, then Form41's, which is opened from the sheet first
    // because it is not shown until then.
    for (const auto& [window, button] :
         {std::pair{QStringLiteral("Form3"), QStringLiteral("cmdPrint")},
          std::pair{QStringLiteral("Form41"), QStringLiteral("cmdPrintQ")}}) {
        if (window == QLatin1String("Form41"))
            press(QStringLiteral("Form3"), QStringLiteral("CmdAnswers"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString file = dir.file(window + QStringLiteral(".pdf"));
        printer.setOutputFileName(file);
        // Printing goes to this PDF printer; the target is cleared at once so the next pass and
        // later tests start without it.
        Ops::setPrintTarget(&printer);
        press(window, button);
        Ops::setPrintTarget(nullptr);
        QFile pdf(file);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        QVERIFY(bytes.contains("/Type /Page"));
        // A page with the window's image is larger than an empty PDF page; 2000 bytes is the bound
        // set between them.
        QVERIFY(bytes.size() > 2000); // the window's image, not an empty page
    }
}

void ResultsTest::aFailedPrintIsToldAndOffersAPdf()
{
    WorkingDirectory dir;
    makeScoredBank(drawSize, drawSize);
    answer(drawSize - 2);
    sharedState().ExamMode = 1;
    windows().show(QStringLiteral("Form3"));
    // A printer that cannot take the page: its output goes into a folder that is not there.
    QPrinter broken(QPrinter::HighResolution);
    broken.setOutputFormat(QPrinter::PdfFormat);
    // Output into a folder that does not exist makes the page fail to print.
    broken.setOutputFileName(dir.file(QStringLiteral("no such folder/page.pdf")));
    Ops::setPrintTarget(&broken);
    QStringList told;
    // From here on answer names this int, hiding the helper of that name; the handler captures it
    // by reference, so setting it before a press sets the reply.
    int answer = Ops::No;
    Ops::setMessageBoxHandler([&](const QString& text) {
        told.append(text);
        return answer;
    });
    const QString saved = dir.file(QStringLiteral("saved.pdf"));
    // Always the same path, so the test knows where a saved PDF must appear.
    Ops::setPdfFileChooser([&] { return saved; });
    for (const auto& [window, button] :
         {std::pair{QStringLiteral("Form3"), QStringLiteral("cmdPrint")},
          std::pair{QStringLiteral("Form41"), QStringLiteral("cmdPrintQ")}}) {
        if (window == QLatin1String("Form41"))
            press(QStringLiteral("Form3"), QStringLiteral("CmdAnswers"));
        // Declined: said, and nothing written.
        told.clear();
        answer = Ops::No;
        press(window, button);
        QCOMPARE(told, QStringList{QStringLiteral("The page could not be printed: the printer did "
                                                  "not take the page.\n\nDo you want to save it "
                                                  "as a PDF file instead?")});
        // With No, the message is the only effect: no file appears.
        QVERIFY(!QFile::exists(saved));
        // Taken: the page as it would have been printed.
        told.clear();
        answer = Ops::Yes;
        press(window, button);
        // Yes still gives just one message, and then the page is written to the chosen path.
        QCOMPARE(told.size(), 1);
        QFile pdf(saved);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.readAll().startsWith("%PDF"));
        // Removing the file lets the next pass check again that declining writes nothing.
        pdf.remove();
    }
    // cleanup resets only the print target, so the message-box handler and PDF chooser are removed
    // here.
    Ops::setPrintTarget(nullptr);
    Ops::setMessageBoxHandler({});
    Ops::setPdfFileChooser({});
}

void ResultsTest::reviewAndExitInAnyOrder()
{
    WorkingDirectory dir;
    makeScoredBank(drawSize, drawSize);
    answer(drawSize - 3);
    // A tick in exam2, present only in the full edition, that exiting the sheet must leave alone.
    if (!demo)
        execute(QStringLiteral("UPDATE exam2 SET correctanswer4 = 1 WHERE ID = 1"));
    sharedState().ExamMode = 1;
    sharedState().CandidateName = QStringLiteral("Bo");
    windows().show(QStringLiteral("Form3"));
    const QString score = shownText(QStringLiteral("Form3"), QStringLiteral("lblScoreObtained"));
    const QString time = shownText(QStringLiteral("Form3"), QStringLiteral("lblExamTime"));
    ScoreSheet* sheet = scoreSheet();
    // No printer (or a printer that fails): said, and the sheet stays as it was.
    QPrinter broken(QPrinter::HighResolution);
    broken.setOutputFormat(QPrinter::PdfFormat);
    broken.setOutputFileName(dir.file(QStringLiteral("no such folder/page.pdf")));
    Ops::setPrintTarget(&broken);
    QStringList told;
    Ops::setMessageBoxHandler([&](const QString& text) {
        told.append(text);
        return int(Ops::No);
    });
    // Declining the PDF after a failed print leaves the sheet open and unchanged.
    press(QStringLiteral("Form3"), QStringLiteral("cmdPrint"));
    Ops::setMessageBoxHandler({});
    Ops::setPrintTarget(nullptr);
    QCOMPARE(told.size(), 1);
    QVERIFY(sheet->isVisible());
    press(QStringLiteral("Form3"), QStringLiteral("CmdAnswers"));
    // Opening Form41 hides the sheet rather than closing it, and sets WrongAnswersMode to 1.
    QVERIFY(!sheet->isVisible());
    QVERIFY(review()->isVisible());
    QCOMPARE(sharedState().WrongAnswersMode, 1);
    press(QStringLiteral("Form41"), QStringLiteral("cmdScoreRep"));
    QVERIFY(sheet->isVisible());
    // Back from Form41 the same sheet object returns, with score and time as first shown, not a
    // new time.
    QCOMPARE(scoreSheet(), sheet);
    QCOMPARE(shownText(QStringLiteral("Form3"), QStringLiteral("lblScoreObtained")), score);
    QCOMPARE(shownText(QStringLiteral("Form3"), QStringLiteral("lblExamTime")), time);
    // Every drawn answer is still stored: each drawn question has choice 1 or 2 ticked.
    QCOMPARE(queryInt(QStringLiteral(
                 "SELECT count(*) FROM exam1 WHERE correctanswer1 + correctanswer2 > 0")),
             drawSize);

    press(QStringLiteral("Form3"), QStringLiteral("CmdExit"));
    // Exit clears every answer column of exam1.
    QCOMPARE(
        queryInt(QStringLiteral("SELECT count(*) FROM exam1 WHERE correctanswer1 + correctanswer2 "
                                "+ correctanswer3 + correctanswer4 > 0")),
        0);
    if (!demo) // other exams' tables are not touched
        QCOMPARE(queryInt(QStringLiteral("SELECT correctanswer4 FROM exam2 WHERE ID = 1")), 1);
    // Exit resets exam mode, question number and wrong-answer mode but keeps the candidate name,
    // releases sheet and Form41 and leaves Form1 shown.
    QCOMPARE(sharedState().ExamMode, 0);
    QCOMPARE(sharedState().QuestionNumber, 0);
    QCOMPARE(sharedState().WrongAnswersMode, 0);
    QCOMPARE(sharedState().CandidateName, QStringLiteral("Bo"));
    QVERIFY(!windows().find(QStringLiteral("Form3")));
    QVERIFY(!windows().find(QStringLiteral("Form41")));
    QVERIFY(windows().find(QStringLiteral("Form1"))->isVisible());
}

void ResultsTest::reviewOfWrongAnswers()
{
    WorkingDirectory dir;
    makeScoredBank(drawSize, drawSize);
    // Wrong: question 1 (an extra tick, with an exhibit), 2 and 3; the rest right.
    answer(drawSize);
    execute(QStringLiteral("UPDATE exam1 SET correctanswer3 = 1 WHERE ID = 1"));
    execute(QStringLiteral("UPDATE exam1 SET correctanswer1 = 0 WHERE ID IN (2, 3)"));
    sharedState().ExamMode = 1;
    windows().show(QStringLiteral("Form3"));
    press(QStringLiteral("Form3"), QStringLiteral("CmdAnswers"));
    WrongAnswerReview* form = review();
    QCOMPARE(form->windowTitle(), demo ? QStringLiteral("Correct Answers -Demo Exam")
                                       : QStringLiteral("Exam #1 wrong answers"));
    auto shownQuestion = [] {
        return shownText(QStringLiteral("Form41"), QStringLiteral("Text1"));
    };
    QCOMPARE(shownQuestion(), QStringLiteral("Question 1"));
    // The extra tick shows among the candidate's choices, not among the correct ones.
    QVERIFY(control<QCheckBox>(QStringLiteral("Form41"), QStringLiteral("Chk1"))->isChecked());
    QVERIFY(!control<QCheckBox>(QStringLiteral("Form41"), QStringLiteral("ch3"))->isChecked());
    QVERIFY(control<QCheckBox>(QStringLiteral("Form41"), QStringLiteral("ChkYourChoice1"))
                ->isChecked());
    QVERIFY(control<QCheckBox>(QStringLiteral("Form41"), QStringLiteral("ChkYourChoice3"))
                ->isChecked());
    QCOMPARE(shownText(QStringLiteral("Form41"), QStringLiteral("Text6")),
             QStringLiteral("Explanation 1"));
    QCOMPARE(shownText(QStringLiteral("Form41"), QStringLiteral("Text7")),
             QStringLiteral("Category 0"));
    auto* exhibit = form->findChild<QWidget*>(QStringLiteral("Picture1"));
    QCOMPARE(exhibit->isVisibleTo(form), true);

    // Stepping stops at both ends of the three wrong answers rather than wrapping.
    form->cmdPrevQ_Click(); // stays on the first
    QCOMPARE(shownQuestion(), QStringLiteral("Question 1"));
    form->cmdNextQ_Click();
    QCOMPARE(shownQuestion(), QStringLiteral("Question 2"));
    QVERIFY(!exhibit->isVisibleTo(form));
    form->cmdNextQ_Click();
    form->cmdNextQ_Click(); // stays on the last
    QCOMPARE(shownQuestion(), QStringLiteral("Question 3"));

    // Each step is heard: the question box, named by its place among the wrong answers, has
    // the focus after it, from a button or from the box itself.
    QApplication::setActiveWindow(form);
    auto* question = control<QPlainTextEdit>(QStringLiteral("Form41"), QStringLiteral("Text1"));
    control<QWidget>(QStringLiteral("Form41"), QStringLiteral("cmdPrevQ"))->setFocus();
    form->cmdPrevQ_Click();
    // QTRY_COMPARE keeps processing events until the focus reaches the question box or its timeout
    // passes.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(question));
    // The name counts among wrong answers only: the second of three, whatever the question's
    // number in the exam.
    QCOMPARE(question->accessibleName(), QStringLiteral("Question 2 of 3"));
    form->cmdPrevQ_Click();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(question));
    QCOMPARE(question->accessibleName(), QStringLiteral("Question 1 of 3"));
    form->cmdNextQ_Click();
    form->cmdNextQ_Click();
    // These steps start from the box itself, where the previous ones left the focus, and still end
    // there.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(question));
    QCOMPARE(shownQuestion(), QStringLiteral("Question 3"));

    // Score Report and back: the full edition keeps the place, the demo starts again.
    press(QStringLiteral("Form41"), QStringLiteral("cmdScoreRep"));
    press(QStringLiteral("Form3"), QStringLiteral("CmdAnswers"));
    QTRY_VERIFY(review() && review()->isVisible());
    // The full edition keeps the same Form41 and its place on question 3; the demo builds a new
    // one starting at question 1.
    QCOMPARE(shownQuestion(), demo ? QStringLiteral("Question 1") : QStringLiteral("Question 3"));
    QCOMPARE(review() == form, !demo);

    // The review's check boxes take no input.
    auto* yours = control<QCheckBox>(QStringLiteral("Form41"), QStringLiteral("ChkYourChoice2"));
    const bool before = yours->isChecked();
    // A real mouse click, so the check covers user input and not just the slot.
    QTest::mouseClick(yours, Qt::LeftButton);
    QCOMPARE(yours->isChecked(), before);
}

void ResultsTest::perfectScoreGivesAnEmptyReview()
{
    WorkingDirectory dir;
    makeScoredBank(drawSize, drawSize);
    answer(drawSize);
    sharedState().ExamMode = 1;
    windows().show(QStringLiteral("Form3"));
    press(QStringLiteral("Form3"), QStringLiteral("CmdAnswers"));
    WrongAnswerReview* form = review();
    QVERIFY(form->isVisible());
    QCOMPARE(shownText(QStringLiteral("Form41"), QStringLiteral("Text1")), QString());
    // Stepping and clicking the exhibit on an empty list must neither close the window nor fill
    // its boxes.
    form->cmdNextQ_Click();
    form->cmdPrevQ_Click();
    form->Picture1_Click();
    QVERIFY(form->isVisible());
    QCOMPARE(shownText(QStringLiteral("Form41"), QStringLiteral("Text6")), QString());
}

void ResultsTest::scoreSheetAndReviewAreReadable()
{
    WorkingDirectory dir;
    makeScoredBank(drawSize, drawSize, 2);
    answer(demo ? 13 : drawSize - 19);
    sharedState().ExamMode = 1;
    sharedState().CandidateName = QStringLiteral("Ann Lee");
    QVERIFY(windows().show(QStringLiteral("Form3")));
    QStringList findings = accessibilityFindings(scoreSheet());
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(u'\n')));
    // Every value is read as it shows, with its caption; the time shares the caption "Date".
    const struct {
        const char* value;
        const char* caption;
    } values[] = {{"lblCandName", "Label4"},
                  {"lblExamDate", "lblDate"},
                  {"lblExamTime", ""},
                  {"lblPassScore", "lblPassingScore"},
                  {"lblScoreObtained", "lblYourScore"},
                  {"Label1", ""}};
    for (const auto& v : values) {
        expectReadAsShown(QStringLiteral("Form3"), QString::fromLatin1(v.value),
                          QString::fromLatin1(v.caption));
        // A failed check inside the helper returns only from the helper, so the loop stops here to
        // keep the first failure the one reported.
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(accessibleName(
                 control<QLabel>(QStringLiteral("Form3"), QStringLiteral("lblScoreObtained"))),
             demo ? QStringLiteral("650/1000") : QStringLiteral("683/1000"));
    // The button shows "&Exit " but is read as plain "Exit", with no mnemonic or trailing space.
    QCOMPARE(
        accessibleName(control<QPushButton>(QStringLiteral("Form3"), QStringLiteral("CmdExit"))),
        QStringLiteral("Exit"));

    // Tab reaches the pass mark, the score (where the sheet opens), the verdict and both grids,
    // whose columns have headings and whose cells say which section they are of.
    QCOMPARE(scoreSheet()->focusWidget(),
             control<QWidget>(QStringLiteral("Form3"), QStringLiteral("lblScoreObtained")));
    for (const char* name : {"lblPassScore", "lblScoreObtained", "Label1", "DBGrid1", "DBGrid2"})
        QVERIFY2(
            control<QWidget>(QStringLiteral("Form3"), QString::fromLatin1(name))->focusPolicy() &
                Qt::TabFocus,
            name);
    auto* percents = control<QTableView>(QStringLiteral("Form3"), QStringLiteral("DBGrid2"));
    const QAbstractItemModel* rows = percents->model();
    // Columns are found by heading, not fixed position, so the check holds if the grids' columns
    // move.
    int percentColumn = -1;
    for (int c = 0; c < rows->columnCount(); ++c) {
        if (rows->headerData(c, Qt::Horizontal).toString() == QLatin1String("% Correct"))
            percentColumn = c;
    }
    QVERIFY(percentColumn >= 0 && !percents->isColumnHidden(percentColumn));
    const QAbstractItemModel* sections =
        control<QTableView>(QStringLiteral("Form3"), QStringLiteral("DBGrid1"))->model();
    QString firstSection;
    for (int c = 0; c < sections->columnCount(); ++c) {
        if (sections->headerData(c, Qt::Horizontal).toString() == QLatin1String("Section"))
            firstSection = sections->data(sections->index(0, c)).toString();
    }
    QVERIFY(!firstSection.isEmpty());
    const QModelIndex firstPercent = rows->index(0, percentColumn);
    // The percent cell's accessible text joins the section name, a colon, the shown number and "%
    // correct".
    QCOMPARE(
        rows->data(firstPercent, Qt::AccessibleTextRole).toString(),
        QStringLiteral("%1: %2% correct").arg(firstSection, rows->data(firstPercent).toString()));

    // The wrong-answer review: the choices are read as ticked or not, and no screen reader can
    // tick them.
    press(QStringLiteral("Form3"), QStringLiteral("CmdAnswers"));
    WrongAnswerReview* form = review();
    QVERIFY(form && form->isVisible());
    findings = accessibilityFindings(form);
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(u'\n')));
    for (const char* name : {"Chk1", "ch3", "ChkYourChoice1", "ChkYourChoice3"}) {
        auto* box = control<QCheckBox>(QStringLiteral("Form41"), QString::fromLatin1(name));
        QVERIFY2(box, name);
        const bool ticked = box->isChecked();
        // The interface must report the box checked exactly when ticked, and read-only; toggle and
        // press requests are refused and leave the tick as it was.
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
        QCOMPARE(iface->role(), QAccessible::CheckBox);
        QCOMPARE(bool(iface->state().checked), ticked);
        QVERIFY(iface->state().readOnly);
        QVERIFY(!doAccessibleAction(box, QAccessibleActionInterface::toggleAction()));
        QVERIFY(!doAccessibleAction(box, QAccessibleActionInterface::pressAction()));
        QCOMPARE(box->isChecked(), ticked);
    }
    // Each is named by what it shows and by the choice beside it, and Tab reaches it.
    const QString third = shownText(QStringLiteral("Form41"), QStringLiteral("Text4"));
    QVERIFY(!third.isEmpty());
    QCOMPARE(accessibleName(control<QCheckBox>(QStringLiteral("Form41"), QStringLiteral("ch3"))),
             QStringLiteral("Correct choice C: ") + third);
    auto* yourThird =
        control<QCheckBox>(QStringLiteral("Form41"), QStringLiteral("ChkYourChoice3"));
    QCOMPARE(accessibleName(yourThird), QStringLiteral("Your choice C: ") + third);
    QVERIFY(yourThird->focusPolicy() & Qt::TabFocus);
    auto* exhibit = control<QAbstractButton>(QStringLiteral("Form41"), QStringLiteral("Picture1"));
    QVERIFY(exhibit);
    QCOMPARE(accessibleName(exhibit), demo ? QStringLiteral("Diagram") : QStringLiteral("Exhibit"));
    QVERIFY(accessibleActions(exhibit).contains(QAccessibleActionInterface::pressAction()));
}

void ResultsTest::twoExamsInARow()
{
    WorkingDirectory dir;
    // No draw is written here, unlike makeScoredBank; the exam is started through the windows
    // below.
    QVector<TestQuestion> questions = questionRange(drawSize + 5);
    makeBank(bankName(), editionSettings().ExamCount, questions);
    QString firstScoreTime;
    // The first round's screen: released at its end, so gone by the second round, or at least
    // not the one shown (a new screen may take the freed address, so a pointer alone cannot tell).
    QPointer<ExamScreen> firstScreen;
    for (int round = 1; round <= 2; ++round) {
        // The name is queued before the menu item asks for it.
        answerNextInputBox(QStringLiteral("Round %1").arg(round));
        menuItem(QStringLiteral("mnuExamsub1"))->trigger();
        press(QStringLiteral("frmSplash"), QStringLiteral("Command1"));
        press(QStringLiteral("Dialog"), QStringLiteral("OKButton"));
        auto* screen = qobject_cast<ExamScreen*>(windows().find(QStringLiteral("Form211")));
        QVERIFY(screen && screen->isVisible());
        QVERIFY(!firstScreen || screen != firstScreen.data());
        firstScreen = screen;
        // Each round must start from zero elapsed time and question 1; values left over from round
        // 1 would show here.
        QCOMPARE(screen->elapsedSeconds(), qint16(0));
        QCOMPARE(sharedState().QuestionNumber, 1);
        // One direct timer tick; the expected clock reading is fixed per edition and the same in
        // both rounds.
        screen->Timer1_Timer();
        QCOMPARE(shownText(QStringLiteral("Form211"), QStringLiteral("lblClock")),
                 demo ? QStringLiteral("00:14:59") : QStringLiteral("01:14:59"));
        // Answer the first question rightly, then end.
        control<QCheckBox>(QStringLiteral("Form211"), QStringLiteral("Check1"))->setChecked(true);
        press(QStringLiteral("Form211"), QStringLiteral("cmdEndExam"));
        QVERIFY(scoreSheet() && scoreSheet()->isVisible());
        QCOMPARE(shownText(QStringLiteral("Form3"), QStringLiteral("lblCandName")),
                 QStringLiteral("Round %1").arg(round));
        // The demo counts 1 right; the full edition counts drawSize - 1 wrong.
        QCOMPARE(scoreSheet()->score().counted, demo ? 1 : drawSize - 1);
        // Two rows in both rounds: the second scoring replaces the first round's rows.
        QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM cat_scores")), 2);
        press(QStringLiteral("Form3"), QStringLiteral("CmdExit"));
        QVERIFY(windows().find(QStringLiteral("Form1"))->isVisible());
        // Exit cleared the answers, so round 2 starts with none.
        QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM exam1 WHERE correctanswer1 = 1")),
                 0);
        // Form211 may be released later in the event loop, so the test waits for it to go.
        QTRY_VERIFY(!windows().find(QStringLiteral("Form211")));
    }
}

void ResultsTest::candidateNamesShowAsTyped_data()
{
    QTest::addColumn<QString>("name");
    // Quotes, SQL-like text, 10000 characters, right-to-left scripts and characters beyond the
    // basic plane must each show exactly as typed.
    QTest::newRow("quotes") << QStringLiteral("O'Brien \"Jr\"");
    QTest::newRow("SQL") << QStringLiteral("x'); DROP TABLE exam1; --");
    QTest::newRow("long") << QString(10000, u'n');
    QTest::newRow("right to left")
        << QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u0633\u0644\u0627\u0645");
    QTest::newRow("emoji") << QStringLiteral("Ana \U0001F600\U0001F44D");
}

void ResultsTest::candidateNamesShowAsTyped()
{
    QFETCH(QString, name);
    WorkingDirectory dir;
    makeBank(bankName(), editionSettings().ExamCount, questionRange(drawSize));
    // The handler answers the name prompt; it is removed right after the menu item so no later
    // prompt gets this name.
    Ops::setInputBoxHandler([name](const QString&) { return name; });
    menuItem(QStringLiteral("mnuExamsub1"))->trigger();
    Ops::setInputBoxHandler({});
    press(QStringLiteral("frmSplash"), QStringLiteral("Command1"));
    press(QStringLiteral("Dialog"), QStringLiteral("OKButton"));
    // Ending at once is enough: the sheet shows the name whatever the answers.
    press(QStringLiteral("Form211"), QStringLiteral("cmdEndExam"));
    QCOMPARE(shownText(QStringLiteral("Form3"), QStringLiteral("lblCandName")), name);
    press(QStringLiteral("Form3"), QStringLiteral("CmdExit"));
    // exam1 still holds every question, so the name did not change the table.
    QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM exam1")), drawSize);
}

QTEST_MAIN(ResultsTest)
#include "test_results.moc"
