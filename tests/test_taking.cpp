// Taking an exam, built once per edition: the start flow, the draw, the exam screen and clock.
#include "app/Windows.h"
#include "editions/Edition.h"
#include "shell/Clock.h"
#include "shell/Ops.h"
#include "shell/SharedState.h"
#include "shell/Window.h"
#include "shell/WindowRegistry.h"
#include "store/Database.h"
#include "taking/DrawQuestionSet.h"
#include "taking/ExamScreen.h"
#include "taking/ShowAnswerWindow.h"
#include "tests/support/AccessibleSupport.h"
#include "tests/support/ScreenSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSqlQuery>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <cmath>

namespace {

ExamScreen* examScreen()
{
    return qobject_cast<ExamScreen*>(windows().find(QStringLiteral("Form211")));
}

// Reads the drawn set from tblrandom in sl_no order and returns the question IDs in draw order.
// Any gap or out-of-step sl_no returns an empty vector, so a size check in the caller also catches
// broken numbering. Example: rows (1,7), (2,3), (3,9) give {7,3,9}, while rows (1,7), (3,9) give
// {} because the second sl_no is 3, where 2 is expected.
QVector<int> drawnIds()
{
    Database db = Database::open(bankName());
    QSqlQuery q = db.query(QStringLiteral("SELECT sl_no, ID FROM tblrandom ORDER BY sl_no"));
    QVector<int> ids;
    while (q.next()) {
        if (q.value(0).toInt() != ids.size() + 1)
            return {}; // sl_no must run 1, 2, 3 without gaps
        ids.append(q.value(1).toInt());
    }
    return ids;
}

// A bank of DrawSize questions: 1 single-answer with an exhibit, 2 multiple-answer, 3 and 4
// with types that only look like single-answer, the rest alternating.
void makeExamBank(int extra = 0)
{
    // Odd IDs get the single-answer type and even IDs the multiple-answer type. The next two lines
    // then overwrite the entries at indexes 2 and 3.
    QVector<TestQuestion> questions = questionRange(drawSize + extra);
    for (TestQuestion& q : questions)
        q.type = q.id % 2 ? QStringLiteral("single_answer") : QStringLiteral("multiple_answer");
    // Only the exact string "single_answer" is expected to show option buttons. This capitalised
    // type and the one with a trailing space must show check boxes, as singleAndMultipleAnswers
    // checks for IDs 3 and 4.
    questions[2].type = QStringLiteral("Single_Answer");
    questions[3].type = QStringLiteral("single_answer ");
    // The exhibit name is a relative path, so the picture is saved into the current directory.
    // Each test sets that directory with WorkingDirectory before building the bank.
    questions[0].diagram = QStringLiteral("q1.png");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    picture.save(QStringLiteral("q1.png"));
    // Here the second argument is the edition's ExamCount, where the draw tests that build their
    // banks by hand pass 1.
    makeBank(bankName(), editionSettings().ExamCount, questions);
}

// The exam screen shows the current question's ID in the read-only Text1 box. Reading it back is
// how these tests tell which question is on screen; text that is not a number reads as 0.
int shownId()
{
    return control<QLineEdit>(QStringLiteral("Form211"), QStringLiteral("Text1"))->text().toInt();
}

// Clicks a named exam-screen button with the mouse, so the press goes through the widget's own
// signal rather than a direct call of the handler. On a missing button QVERIFY fails the test but
// returns only from this helper.
void click(const QString& name)
{
    auto* b = control<QPushButton>(QStringLiteral("Form211"), name);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Moves the exam screen to the question with `id`.
void goToQuestion(int id)
{
    // drawSize presses of Previous reach the first question from any position, since Previous on
    // the first question stays there (navigationAndCounter checks this).
    for (int i = 0; i < drawSize; ++i)
        examScreen()->cmdPrevQ_Click();
    // Next is pressed until the shown ID matches, at most drawSize times. An ID that was not drawn
    // therefore ends the loop and fails the QCOMPARE instead of looping forever.
    for (int i = 0; i < drawSize && shownId() != id; ++i)
        examScreen()->CmdNextQ_Click();
    QCOMPARE(shownId(), id);
}

// Check1 to Check4 are the four choices shown for multiple-answer questions; Option1 to Option4
// are the same four choices shown as option buttons for single-answer questions.
QCheckBox* check(int n)
{
    return control<QCheckBox>(QStringLiteral("Form211"), QStringLiteral("Check%1").arg(n));
}
QRadioButton* option(int n)
{
    return control<QRadioButton>(QStringLiteral("Form211"), QStringLiteral("Option%1").arg(n));
}
// Returns the stored tick for choice n of question id, from column correctanswer1 to
// correctanswer4 of exam1. The tests compare it against 1 for ticked and 0 for not ticked.
int flag(int id, int n)
{
    return queryInt(QStringLiteral("SELECT correctanswer%1 FROM exam1 WHERE ID = ?").arg(n), {id});
}

// Opens the exam screen directly, skipping the name prompt, splash and notice. ExamMode is set to
// 1 first, the value the start flow leaves after the exam menu item.
void openExamScreen()
{
    sharedState().ExamMode = 1;
    QVERIFY(windows().show(QStringLiteral("Form211")));
    QVERIFY(examScreen());
}

// Menu actions are looked up by object name among the main window's children. Triggering one runs
// the same handler as picking it from the menu.
QAction* menuItem(const QString& name)
{
    return windows().window(QStringLiteral("Form1"))->findChild<QAction*>(name);
}

// Counts the events of one type that reach a widget.
class EventCounter : public QObject {
public:
    // The filter is installed at construction and removed in the destructor, so counting lasts
    // exactly as long as the counter lives. The count is held by reference, so the int must
    // outlive this object.
    EventCounter(QObject* watched, QEvent::Type type, int& count)
        : m_watched(watched), m_type(type), m_count(count)
    {
        watched->installEventFilter(this);
    }
    ~EventCounter() override { m_watched->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The comparison adds 1 for an event of the watched type and 0 for any other. Returning
        // false lets every event go on to its target, so counting never changes what the widget
        // sees.
        m_count += event->type() == m_type;
        return false;
    }

private:
    QObject* m_watched;
    QEvent::Type m_type;
    int& m_count;
};

} // namespace

// QtTest runs these private slots in declaration order. initTestCase runs once, and init and
// cleanup wrap every test function and every data row.
class TakingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clockText_data();
    void clockText();
    void drawOfTheWholeBank();
    void drawWithGapsIsUniform();
    void drawRefusesASmallBank();
    void drawThatCannotFinishEndsWithAMessage();

    void startFlowToTheExam();
    void startFlowBranches();
    void reviewPickedWhileTheNoticeIsOpen();
    void rejectedDrawReturnsToTheMainWindow();

    void examScreenOpens();
    void navigationAndCounter();
    void singleAndMultipleAnswers();
    void answersStoredOnMoveAndOnEnd();
    void staleAnswersAreCleared();
    void bankMovedAwayIsReportedAtTheFirstMove();
    void showAnswerStoresTheQuestion();
    void closingTheScreenAsksToEnd();

    void clockCountsDownPausesAndEnds();
    void wholeExamByKeyboard();

    void valuesAreReadAsShown();
    void controlsArePressedByAScreenReader();
    void everyWindowOfTheExamRoadIsReadable();
    void optionChosenAnyWayIsStored_data();
    void optionChosenAnyWayIsStored();
    void tabReachesTheChosenOptionOnComingBack();
    void everyMoveHandsTheFocusToTheNewQuestion_data();
    void everyMoveHandsTheFocusToTheNewQuestion();
    void readOnlyTextsAreReadLineByLine();
    void splashClosesOnEscapeFromAnyControl_data();
    void splashClosesOnEscapeFromAnyControl();
};

void TakingTest::initTestCase()
{
    // Every window is registered once for the whole run, before any test asks the registry to show
    // or find one by name.
    registerAllWindows();
}

void TakingTest::init()
{
    // Each test starts from a default-constructed shared state, so ExamMode, CandidateName,
    // QuestionNumber and ExhibitPath do not carry over between tests. The main window Form1 is
    // then shown as at start-up.
    sharedState() = SharedState();
    windows().show(QStringLiteral("Form1"));
}

void TakingTest::cleanup()
{
    // Every window is released after each test. This is why examScreen() returns null until a test
    // opens the exam screen itself.
    windows().releaseAll();
}

void TakingTest::clockText_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    // Worked example: 4499 = 1×3600 + 14×60 + 59, giving "01:14:59", one second below a 75-minute
    // limit.
    QTest::newRow("full limit less one") << 4499 << "01:14:59";
    QTest::newRow("one hour") << 3600 << "01:00:00";
    QTest::newRow("under a minute") << 59 << "00:00:59";
    QTest::newRow("zero") << 0 << "00:00:00";
    // 32767 = 9×3600 + 6×60 + 7, which gives "09:06:07"; the hours field stays two digits.
    QTest::newRow("largest count") << 32767 << "09:06:07";
}

void TakingTest::clockText()
{
    QFETCH(int, seconds);
    QFETCH(QString, text);
    QCOMPARE(FormatClock(seconds), text);
}

// With a bank of exactly drawSize questions, every question must be drawn exactly once. Five seeds
// are tried, and at least two of them must give different orders.
void TakingTest::drawOfTheWholeBank()
{
    WorkingDirectory dir;
    makeExamBank();
    sharedState().ExamMode = 1;
    QSet<QVector<int>> orders;
    for (quint64 seed = 1; seed <= 5; ++seed) {
        int count = drawSize;
        // The count goes in by reference and comes back one higher after a successful draw,
        // drawSize becoming drawSize + 1. The refusal tests check that it comes back unchanged.
        // The braced second argument pairs an empty string with the seed.
        QCOMPARE(DrawQuestionSet(count, {QString(), seed}), DrawOutcome::Drawn);
        QCOMPARE(count, drawSize + 1);
        const QVector<int> ids = drawnIds();
        QCOMPARE(ids.size(), drawSize);
        // Sorting the drawn IDs and comparing them with 1 to drawSize proves the draw is a
        // permutation: no ID is missing and none is repeated.
        QVector<int> sorted = ids;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < drawSize; ++i)
            QCOMPARE(sorted[i], i + 1); // every question once
        orders.insert(ids);
    }
    // Equal orders collapse into one set entry, so a size above 1 means at least two of the five
    // seeds ordered the questions differently.
    QVERIFY(orders.size() > 1); // a random order, not the stored one every time
}

void TakingTest::drawWithGapsIsUniform()
{
    WorkingDirectory dir;
    // 100 questions whose IDs leave gaps of every size, first and last included.
    QVector<TestQuestion> questions;
    QVector<int> ids;
    for (int i = 0; i < 100; ++i) {
        TestQuestion q;
        // With i = 5k + r this is 1 + 35k + 10r. For example, i = 0 gives 1, i = 1 gives 11 and i
        // = 99 gives 706. The last digit alternates between 1 and 6 from one block of five to the
        // next, so all 100 IDs differ.
        q.id = 1 + i * 7 + (i % 5) * 3;
        ids.append(q.id);
        questions.append(q);
    }
    makeBank(bankName(), 1, questions);
    sharedState().ExamMode = 1;
    QHash<int, int> seen;
    const int draws = 200;
    for (quint64 seed = 1; seed <= draws; ++seed) {
        int count = drawSize;
        QCOMPARE(DrawQuestionSet(count, {QString(), seed}), DrawOutcome::Drawn);
        const QVector<int> drawn = drawnIds();
        QCOMPARE(drawn.size(), drawSize);
        // A set of the drawn IDs the same size as the draw shows no question was drawn twice
        // within one draw.
        QCOMPARE(QSet<int>(drawn.begin(), drawn.end()).size(), drawSize);
        for (int id : drawn) {
            QVERIFY(ids.contains(id));
            ++seen[id];
        }
    }
    // Chi-square against equal chances: 99 degrees of freedom, critical value 148.2 at p = 0.001.
    const double expected = double(draws) * drawSize / ids.size();
    double chi = 0;
    for (int id : ids)
        chi += std::pow(seen.value(id) - expected, 2) / expected;
    QVERIFY2(chi < 148.2, qPrintable(QString::number(chi)));
    // The first and last IDs of the list must each appear at least once, so the ends of the ID
    // range are reachable by the draw.
    QVERIFY(seen.value(ids.first()) > 0 && seen.value(ids.last()) > 0);
}

void TakingTest::drawRefusesASmallBank()
{
    WorkingDirectory dir;
    sharedState().ExamMode = 1;
    // The bank holds one question fewer than the draw asks for, so the draw must be refused.
    makeBank(bankName(), 1, questionRange(drawSize - 1));
    {
        Database db = Database::open(bankName());
        // The leftover row lets the test show that a refused draw empties tblrandom rather than
        // leaving the earlier set in place.
        db.execute(QStringLiteral("INSERT INTO tblrandom VALUES (1, 1)")); // an earlier set
    }
    int count = drawSize;
    QString text;
    // The answer for the next message box is armed before the call that shows it, and the box's
    // text is captured for the compare below.
    pressOnNextModal(QStringLiteral("OK"), &text);
    QCOMPARE(DrawQuestionSet(count), DrawOutcome::BankTooSmall);
    QCOMPARE(text, QStringLiteral("Request is greated than the total number of records."));
    // On refusal the count comes back unchanged and tblrandom is left empty, the same result the
    // CannotFinish case checks.
    QCOMPARE(count, drawSize);
    QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM tblrandom")), 0);

    // After the refusal the count variable still holds drawSize, so it is reused as is. A bank one
    // question larger than the draw is then drawn normally.
    makeBank(bankName(), 1, questionRange(drawSize + 1));
    QCOMPARE(DrawQuestionSet(count), DrawOutcome::Drawn);
    QCOMPARE(drawnIds().size(), drawSize);
}

void TakingTest::drawThatCannotFinishEndsWithAMessage()
{
    WorkingDirectory dir;
    sharedState().ExamMode = 1;
    makeBank(bankName(), 1, questionRange(drawSize));
    {
        // A table not stored in ascending ID order: its last ID is below its first.
        Database db = Database::open(bankName());
        // The rows are copied out, and exam1 is rebuilt from them in descending ID order. The draw
        // must then report CannotFinish with a message containing "cannot be drawn", and leave the
        // count and tblrandom as in the refusal case.
        db.execute(QStringLiteral("CREATE TABLE copy AS SELECT * FROM exam1"));
        db.execute(QStringLiteral("DROP TABLE exam1"));
        db.execute(QStringLiteral("CREATE TABLE exam1 AS SELECT * FROM copy ORDER BY ID DESC"));
    }
    int count = drawSize;
    QString text;
    pressOnNextModal(QStringLiteral("OK"), &text);
    QCOMPARE(DrawQuestionSet(count), DrawOutcome::CannotFinish);
    QVERIFY2(text.contains(QStringLiteral("cannot be drawn")), qPrintable(text));
    QCOMPARE(count, drawSize);
    QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM tblrandom")), 0);
}

void TakingTest::startFlowToTheExam()
{
    WorkingDirectory dir;
    makeExamBank();
    // The name prompt is answered in advance, because the menu item opens it as a modal box during
    // trigger().
    answerNextInputBox(QStringLiteral("Ann Lee"));
    menuItem(QStringLiteral("mnuExamsub1"))->trigger();
    QCOMPARE(sharedState().ExamMode, 1);
    QCOMPARE(sharedState().CandidateName, QStringLiteral("Ann Lee"));

    Window* splash = windows().find(QStringLiteral("frmSplash"));
    QVERIFY(splash && splash->isVisible());
    QCOMPARE(control<QLabel>(QStringLiteral("frmSplash"), QStringLiteral("lblVersion"))->text(),
             QStringLiteral("Version 3.1.0"));
    QCOMPARE(control<QLabel>(QStringLiteral("frmSplash"), QStringLiteral("lblProductName"))->text(),
             QStringLiteral("Test exam"));
    // Both the product name label and the Text1 description read "Test exam". The disclaimer label
    // comes from the edition's traits, so the same test holds for each edition build.
    QCOMPARE(control<QPlainTextEdit>(QStringLiteral("frmSplash"), QStringLiteral("Text1"))
                 ->toPlainText(),
             QStringLiteral("Test exam"));
    QCOMPARE(control<QLineEdit>(QStringLiteral("frmSplash"), QStringLiteral("Text2"))->text(),
             QStringLiteral("An author"));
    QCOMPARE(control<QLabel>(QStringLiteral("frmSplash"), QStringLiteral("Label5"))->text(),
             QString::fromUtf8(edition().traits.splashDisclaimerLabel));
    // The main window stays visible behind the splash; it is hidden only once the exam screen
    // opens.
    QVERIFY(windows().find(QStringLiteral("Form1"))->isVisible());

    // Command1 on the splash closes it and opens the notice window "Dialog".
    QTest::mouseClick(control<QPushButton>(QStringLiteral("frmSplash"), QStringLiteral("Command1")),
                      Qt::LeftButton);
    Window* notice = windows().find(QStringLiteral("Dialog"));
    QVERIFY(notice && notice->isVisible());
    QVERIFY(!splash->isVisible());
    QCOMPARE(notice->windowTitle(), QStringLiteral("Please Note..."));
    // The notice text is filled with drawSize and the edition's ExamMinutes; the expected text
    // ends in a space.
    QCOMPARE(control<QLabel>(QStringLiteral("Dialog"), QStringLiteral("Label1"))->text(),
             QStringLiteral("You will have %1 questions and %2 minutes or less to answer. ")
                 .arg(drawSize)
                 .arg(editionSettings().ExamMinutes));

    // OK in the notice opens the exam screen, and the main window, splash and notice are all
    // hidden.
    QTest::mouseClick(control<QPushButton>(QStringLiteral("Dialog"), QStringLiteral("OKButton")),
                      Qt::LeftButton);
    QVERIFY(examScreen() && examScreen()->isVisible());
    QVERIFY(!windows().find(QStringLiteral("Form1"))->isVisible());
    QVERIFY(!splash->isVisible());
    QVERIFY(!notice->isVisible());
    // The full edition unloads the notice, the demo only hides it.
    QCOMPARE(notice->isLoaded(), edition().traits.isDemo);
}

void TakingTest::startFlowBranches()
{
    WorkingDirectory dir;
    makeExamBank();

    // Accepting the prompt unchanged gives the default name; Cancel gives the empty name and
    // the splash still opens.
    answerNextInputBox(QString(), true, true);
    menuItem(QStringLiteral("mnuExamsub1"))->trigger();
    QCOMPARE(sharedState().CandidateName, QStringLiteral("Candidate's Name"));
    answerNextInputBox(QString(), false);
    menuItem(QStringLiteral("mnuExamsub1"))->trigger();
    QCOMPARE(sharedState().CandidateName, QString());
    Window* splash = windows().find(QStringLiteral("frmSplash"));
    QVERIFY(splash->isVisible());

    // A click on the logo does nothing; a click on the header box itself closes the splash.
    auto* frame = control<QFrame>(QStringLiteral("frmSplash"), QStringLiteral("Frame1"));
    QTest::mouseClick(control<QLabel>(QStringLiteral("frmSplash"), QStringLiteral("imgLogo")),
                      Qt::LeftButton);
    QVERIFY(splash->isVisible());
    // The point (width − 3, 3) lies in the frame's top-right corner, clear of the logo label. The
    // click lands on the frame itself and unloads the splash, while ExamMode stays 1.
    QTest::mouseClick(frame, Qt::LeftButton, {}, QPoint(frame->width() - 3, 3));
    QVERIFY(!splash->isVisible());
    QVERIFY(!splash->isLoaded());
    QCOMPARE(sharedState().ExamMode, 1);

    // Typing into a text box closes the splash at the first character.
    answerNextInputBox(QStringLiteral("Bo"));
    menuItem(QStringLiteral("mnuExamsub1"))->trigger();
    QVERIFY(splash->isVisible() && splash->isLoaded());
    auto* description =
        control<QPlainTextEdit>(QStringLiteral("frmSplash"), QStringLiteral("Text4"));
    const QString before = description->toPlainText();
    // A single letter typed into the Text4 description closes and unloads the splash.
    QTest::keyClick(description, Qt::Key_A);
    QVERIFY(!splash->isVisible());
    QVERIFY(!splash->isLoaded());
    answerNextInputBox(QStringLiteral("Bo"));
    menuItem(QStringLiteral("mnuExamsub1"))->trigger();
    // Reopened, the description holds the same text as before the letter was typed, so the key
    // press was not kept as an edit.
    QCOMPARE(description->toPlainText(), before);
    // Escape sent to the splash window closes it as well.
    QTest::keyClick(splash, Qt::Key_Escape);
    QVERIFY(!splash->isVisible());

    // Cancel in the notice brings the main window to the front; no exam starts.
    answerNextInputBox(QStringLiteral("Bo"));
    menuItem(QStringLiteral("mnuExamsub1"))->trigger();
    QTest::mouseClick(control<QPushButton>(QStringLiteral("frmSplash"), QStringLiteral("Command1")),
                      Qt::LeftButton);
    // Cancel in the notice leaves no exam screen, and the main window is visible again.
    QTest::mouseClick(
        control<QPushButton>(QStringLiteral("Dialog"), QStringLiteral("CancelButton")),
        Qt::LeftButton);
    QVERIFY(windows().find(QStringLiteral("Form1"))->isVisible());
    QVERIFY(!examScreen());
    // Both the mode and the name chosen before Cancel are kept in the shared state.
    QCOMPARE(sharedState().ExamMode, 1);
    QCOMPARE(sharedState().CandidateName, QStringLiteral("Bo"));
}

void TakingTest::reviewPickedWhileTheNoticeIsOpen()
{
    WorkingDirectory dir;
    makeExamBank();
    answerNextInputBox(QStringLiteral("Cy"));
    menuItem(QStringLiteral("mnuExamsub1"))->trigger();
    QTest::mouseClick(control<QPushButton>(QStringLiteral("frmSplash"), QStringLiteral("Command1")),
                      Qt::LeftButton);
    // The review menu item is triggered while the notice is open. It sets ExamMode to 11, and OK
    // in the notice then opens no exam screen.
    menuItem(QStringLiteral("menuFileSubExam1"))->trigger();
    QCOMPARE(sharedState().ExamMode, 11);
    Window* notice = windows().find(QStringLiteral("Dialog"));
    QTest::mouseClick(control<QPushButton>(QStringLiteral("Dialog"), QStringLiteral("OKButton")),
                      Qt::LeftButton);
    QVERIFY(!examScreen());
    // The full edition closes the notice; in the demo OK does nothing at all.
    QCOMPARE(notice->isLoaded(), edition().traits.isDemo);
}

void TakingTest::rejectedDrawReturnsToTheMainWindow()
{
    WorkingDirectory dir;
    // The bank is one question short of the draw, so the draw run by OK in the notice is refused.
    makeBank(bankName(), editionSettings().ExamCount, questionRange(drawSize - 1));
    answerNextInputBox(QStringLiteral("Di"));
    menuItem(QStringLiteral("mnuExamsub1"))->trigger();
    QTest::mouseClick(control<QPushButton>(QStringLiteral("frmSplash"), QStringLiteral("Command1")),
                      Qt::LeftButton);
    QString text;
    // The refusal box appears during the OK click, so its answer is armed before that click.
    pressOnNextModal(QStringLiteral("OK"), &text);
    QTest::mouseClick(control<QPushButton>(QStringLiteral("Dialog"), QStringLiteral("OKButton")),
                      Qt::LeftButton);
    QCOMPARE(text, QStringLiteral("Request is greated than the total number of records."));
    QVERIFY(windows().find(QStringLiteral("Form1"))->isVisible());
    // The exam screen may be missing or merely hidden; either is accepted. The shared state must
    // be back at ExamMode 0 and QuestionNumber 0.
    QVERIFY(!examScreen() || !examScreen()->isVisible());
    QCOMPARE(sharedState().ExamMode, 0);
    QCOMPARE(sharedState().QuestionNumber, 0);
}

void TakingTest::examScreenOpens()
{
    WorkingDirectory dir;
    makeExamBank();
    openExamScreen();
    ExamScreen* screen = examScreen();
    QCOMPARE(screen->windowTitle(),
             edition().traits.isDemo ? QStringLiteral("Demo Exam") : QStringLiteral("Exam #1"));
    // The screen opens maximised on question 1, with the counter at "1" and the clock label at its
    // placeholder text until the first tick.
    QVERIFY(screen->windowState() & Qt::WindowMaximized);
    QCOMPARE(sharedState().QuestionNumber, 1);
    QCOMPARE(control<QLabel>(QStringLiteral("Form211"), QStringLiteral("LblRec_Count"))->text(),
             QStringLiteral("1"));
    QCOMPARE(control<QLabel>(QStringLiteral("Form211"), QStringLiteral("lblClock"))->text(),
             QStringLiteral("ClockDisplay"));
    QCOMPARE(control<QLabel>(QStringLiteral("Form211"), QStringLiteral("LblPause"))->text(),
             QStringLiteral("Pause Timer"));
    // The clock runs on a timer firing every 1000 ms; each call of Timer1_Timer stands for one
    // such tick.
    QVERIFY(screen->timer()->isActive());
    QCOMPARE(screen->timer()->interval(), 1000);
    QVERIFY(control<QLineEdit>(QStringLiteral("Form211"), QStringLiteral("Text1"))->isReadOnly());
    // The first question is the first drawn one.
    QCOMPARE(shownId(), drawnIds().value(0));
    const struct {
        const char* name;
        const char* caption;
    } buttons[] = {{"cmdEndExam", "&End Exam"},
                   {"Command1", "Show Answer Now !"},
                   {"cmdPrevQ", "&Previous Question"},
                   {"CmdNextQ", "&Next Question"}};
    for (const auto& b : buttons)
        QCOMPARE(
            control<QPushButton>(QStringLiteral("Form211"), QString::fromLatin1(b.name))->text(),
            QString::fromLatin1(b.caption));
    // Each choice is named by its letter and its answer, so a screen reader reads the answer.
    for (int n = 1; n <= 4; ++n) {
        // The first arg fills both %1 markers with the letter and the second fills %2 with the
        // question ID. For example, n = 1 on question 7 gives "A: Choice A of 7".
        const QString name =
            QStringLiteral("%1: Choice %1 of %2").arg(QChar(u'A' + n - 1)).arg(shownId());
        QCOMPARE(check(n)->accessibleName(), name);
        QCOMPARE(option(n)->accessibleName(), name);
    }
    // The exhibit button is named by the word it shows.
    QCOMPARE(control<QAbstractButton>(QStringLiteral("Form211"), QStringLiteral("Picture1"))
                 ->accessibleName(),
             QString::fromUtf8(edition().traits.examExhibitButtonWord));
}

void TakingTest::navigationAndCounter()
{
    WorkingDirectory dir;
    makeExamBank();
    openExamScreen();
    ExamScreen* screen = examScreen();
    // The counter label's text is read back as an int, so it can be compared with QuestionNumber.
    auto counter = [] {
        return control<QLabel>(QStringLiteral("Form211"), QStringLiteral("LblRec_Count"))
            ->text()
            .toInt();
    };
    const QVector<int> order = drawnIds();
    // Previous on the first question leaves both QuestionNumber and the shown ID on the first
    // drawn question.
    screen->cmdPrevQ_Click(); // before the first: stays on it
    QCOMPARE(sharedState().QuestionNumber, 1);
    QCOMPARE(shownId(), order[0]);
    // The loop runs two presses past the end. QuestionNumber is clamped, min(1 + k, drawSize), so
    // the last presses stay on question drawSize, and the counter label and shown ID follow that
    // position.
    for (int k = 1; k <= drawSize + 2; ++k) {
        screen->CmdNextQ_Click();
        QCOMPARE(sharedState().QuestionNumber, std::min(1 + k, drawSize));
        QCOMPARE(counter(), sharedState().QuestionNumber);
        QCOMPARE(shownId(), order[sharedState().QuestionNumber - 1]);
    }
    // From the clamped last position, one Previous gives drawSize − 1.
    screen->cmdPrevQ_Click();
    QCOMPARE(sharedState().QuestionNumber, drawSize - 1);

    // The exhibit button follows the question, the first one included.
    auto* exhibit = control<QAbstractButton>(QStringLiteral("Form211"), QStringLiteral("Picture1"));
    // ExhibitPath in the shared state holds the current question's picture name ("q1.png" on
    // question 1) and is empty on a question without one.
    goToQuestion(1);
    QVERIFY(exhibit->isVisibleTo(screen));
    QCOMPARE(sharedState().ExhibitPath, QStringLiteral("q1.png"));
    goToQuestion(2);
    QVERIFY(!exhibit->isVisibleTo(screen));
    QCOMPARE(sharedState().ExhibitPath, QString());
}

void TakingTest::singleAndMultipleAnswers()
{
    WorkingDirectory dir;
    makeExamBank();
    openExamScreen();
    ExamScreen* screen = examScreen();
    // "single_answer" shows the option buttons; anything else the check boxes.
    const struct {
        int id;
        bool options;
    } cases[] = {{1, true}, {2, false}, {3, false}, {4, false}};
    for (const auto& c : cases) {
        goToQuestion(c.id);
        QCOMPARE(option(1)->isVisibleTo(screen), c.options);
        QCOMPARE(check(1)->isVisibleTo(screen), !c.options);
    }

    // An option click ticks its choice only; a revisit shows it selected and nothing else.
    goToQuestion(5);
    // Each click lands at (5, 5), near the button's left edge. After option 3 and then option 2
    // are clicked, check box 2 is ticked and check box 3 is not: the option buttons mirror into
    // the check boxes.
    QTest::mouseClick(option(3), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(option(2), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(check(2)->isChecked(), true);
    QCOMPARE(check(3)->isChecked(), false);
    // Moving away and back stores the choice and reloads it. Only option 2 is selected, and only
    // flag 2 of question 5 is 1.
    goToQuestion(2);
    goToQuestion(5);
    QVERIFY(option(2)->isChecked());
    QVERIFY(!option(1)->isChecked() && !option(3)->isChecked() && !option(4)->isChecked());
    QCOMPARE(flag(5, 2), 1);
    QCOMPARE(flag(5, 3), 0);

    // Several ticks on a multiple-answer question come back as they were.
    goToQuestion(2);
    // The boxes are ticked with setChecked, not clicks; the move to question 5 still stores both
    // ticks.
    check(1)->setChecked(true);
    check(4)->setChecked(true);
    goToQuestion(5);
    goToQuestion(2);
    QVERIFY(check(1)->isChecked() && check(4)->isChecked());
    QVERIFY(!check(2)->isChecked() && !check(3)->isChecked());
    // A single-answer question with no answer shows no option selected.
    goToQuestion(7);
    for (int n = 1; n <= 4; ++n)
        QVERIFY(!option(n)->isChecked());
}

void TakingTest::answersStoredOnMoveAndOnEnd()
{
    WorkingDirectory dir;
    makeExamBank();
    openExamScreen();
    ExamScreen* screen = examScreen();
    goToQuestion(2);
    check(3)->setChecked(true);
    // A tick stays on screen only until a move stores it, so the flag is still 0 before Next.
    QCOMPARE(flag(2, 3), 0); // pending
    screen->CmdNextQ_Click();
    QCOMPARE(flag(2, 3), 1);

    // Next on the last question stores its choice by the move past the end.
    for (int i = 0; i < drawSize; ++i)
        screen->CmdNextQ_Click();
    const int last = shownId();
    check(4)->setChecked(true);
    // Next on the last question does not move, but it still stores the tick set there.
    screen->CmdNextQ_Click();
    QCOMPARE(flag(last, 4), 1);

    // End Exam stores the choice just changed, then the exam screen closes.
    goToQuestion(6);
    check(1)->setChecked(true);
    // End Exam stores question 6's tick, then the screen is closed, unloaded and its timer
    // stopped.
    click(QStringLiteral("cmdEndExam"));
    QCOMPARE(flag(6, 1), 1);
    QVERIFY(!screen->isVisible());
    QVERIFY(!screen->isLoaded());
    QVERIFY(!screen->timer()->isActive());
}

// A bank moved away while the exam runs would take the answers with it unseen: the first move
// that stores one says so and stays on the question; with the bank back, the answer is stored.
void TakingTest::bankMovedAwayIsReportedAtTheFirstMove()
{
    WorkingDirectory dir;
    makeExamBank();
    openExamScreen();
    ExamScreen* screen = examScreen();
    const int shown = shownId();
    QStringList messages;
    // The handler records every message text and answers Ok, so no box blocks the test. It is
    // cleared before the checks, so later code gets the default handling again.
    Ops::setMessageBoxHandler([&](const QString& text) {
        messages.append(text);
        return int(Ops::Ok);
    });
    // Renaming the bank file takes it out of the name the exam uses while the screen is open.
    QVERIFY(QFile::rename(bankName(), QStringLiteral("moved.mdb")));
    check(2)->setChecked(true);
    screen->CmdNextQ_Click();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(QStringLiteral("deleted, moved or replaced while the program "
                                                 "was running")),
             qPrintable(messages[0]));
    // The failed store leaves the screen on the same question, with the tick still shown.
    QCOMPARE(shownId(), shown);
    QVERIFY(check(2)->isChecked());

    QVERIFY(QFile::rename(QStringLiteral("moved.mdb"), bankName()));
    // With the file back under its name, the same Next stores the tick and shows no further
    // message.
    screen->CmdNextQ_Click();
    Ops::setMessageBoxHandler({});
    QCOMPARE(messages.size(), 1);
    QCOMPARE(flag(shown, 2), 1);
    // The exam is ended through its button, so the screen closes with the bank in place.
    click(QStringLiteral("cmdEndExam"));
}

void TakingTest::staleAnswersAreCleared()
{
    WorkingDirectory dir;
    makeExamBank();
    {
        Database db = Database::open(bankName());
        // Every question starts with choice 2 marked as answered. Opening the exam screen must
        // clear all of them, so no box is ticked on the first question.
        db.execute(QStringLiteral("UPDATE exam1 SET correctanswer2 = 1"));
    }
    openExamScreen();
    QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM exam1 WHERE correctanswer2 = 1")), 0);
    for (int n = 1; n <= 4; ++n)
        QVERIFY(!check(n)->isChecked());
}

void TakingTest::showAnswerStoresTheQuestion()
{
    WorkingDirectory dir;
    makeExamBank();
    openExamScreen();
    goToQuestion(4);
    // Show Answer records the current question in showans. The second use replaces the first, so
    // the table always holds one row, the question shown last.
    examScreen()->Command1_Click();
    QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM showans")), 1);
    QCOMPARE(queryInt(QStringLiteral("SELECT id FROM showans")), 4);
    goToQuestion(9);
    examScreen()->Command1_Click();
    QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM showans")), 1);
    QCOMPARE(queryInt(QStringLiteral("SELECT id FROM showans")), 9);
}

void TakingTest::closingTheScreenAsksToEnd()
{
    WorkingDirectory dir;
    makeExamBank();
    openExamScreen();
    ExamScreen* screen = examScreen();
    // Answering No to the close question keeps the screen open and loaded. QTRY_VERIFY retries
    // while events are processed, since the close is handled through the event loop.
    pressOnNextModal(QStringLiteral("No"));
    screen->close();
    QTRY_VERIFY(screen->isVisible() && screen->isLoaded());
    goToQuestion(3);
    check(2)->setChecked(true);
    // Answering Yes stores the pending tick on question 3 and unloads the screen.
    pressOnNextModal(QStringLiteral("Yes"));
    screen->close();
    QTRY_VERIFY(!screen->isLoaded());
    QCOMPARE(flag(3, 2), 1);
}

void TakingTest::clockCountsDownPausesAndEnds()
{
    WorkingDirectory dir;
    makeExamBank();
    openExamScreen();
    ExamScreen* screen = examScreen();
    auto* clock = control<QLabel>(QStringLiteral("Form211"), QStringLiteral("lblClock"));
    auto* pause = control<QLabel>(QStringLiteral("Form211"), QStringLiteral("LblPause"));
    // The limit in seconds. The clock shows limit minus elapsed, so after one tick a 75-minute
    // limit shows 4500 − 1 = 4499, "01:14:59", and the demo's text matches a 15-minute limit.
    const int limit = editionSettings().ExamMinutes * 60;

    screen->Timer1_Timer();
    QCOMPARE(clock->text(),
             edition().traits.isDemo ? QStringLiteral("00:14:59") : QStringLiteral("01:14:59"));
    QCOMPARE(sharedState().ExamMinutes, editionSettings().ExamMinutes);

    // A click on the pause label stops the timer and switches its text to "Restart Timer". Next
    // still works while paused, and the clock text stays as it was.
    QTest::mouseClick(pause, Qt::LeftButton);
    QCOMPARE(pause->text(), QStringLiteral("Restart Timer"));
    QVERIFY(!screen->timer()->isActive());
    screen->CmdNextQ_Click(); // answering goes on while paused
    QCOMPARE(clock->text(),
             edition().traits.isDemo ? QStringLiteral("00:14:59") : QStringLiteral("01:14:59"));
    pause->setFocus();
    // Space on the focused pause label restarts the timer and switches its text back to "Pause
    // Timer".
    QTest::keyClick(pause, Qt::Key_Space);
    QCOMPARE(pause->text(), QStringLiteral("Pause Timer"));
    QVERIFY(screen->timer()->isActive());

    goToQuestion(2);
    check(2)->setChecked(true);
    // Ticks are driven directly until one second remains, the screen staying loaded and the clock
    // showing "00:00:01".
    while (screen->elapsedSeconds() < limit - 1)
        screen->Timer1_Timer();
    QVERIFY(screen->isLoaded());
    QCOMPARE(clock->text(), QStringLiteral("00:00:01"));
    screen->Timer1_Timer(); // the tick that reaches the limit ends the exam
    QCOMPARE(clock->text(), QStringLiteral("00:00:00"));
    QCOMPARE(int(screen->elapsedSeconds()), limit);
    QVERIFY(!screen->isLoaded());
    QVERIFY(!screen->timer()->isActive());
    // The tick that ended the exam also stored the tick left pending on question 2.
    QCOMPARE(flag(2, 2), 1);
}

void TakingTest::wholeExamByKeyboard()
{
    WorkingDirectory dir;
    makeExamBank();
    QWidget* main = windows().window(QStringLiteral("Form1"));
    // Making the main window active lets key events sent to it reach its menu bar, so Alt+E opens
    // the Exam menu.
    QApplication::setActiveWindow(main);
    auto* examMenu = main->findChild<QMenu*>(QStringLiteral("mnuExam"));
    QTest::keyClick(main, Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(examMenu->isVisible());
    // When the name prompt opens, "Kim" is typed into its focused field and Return accepts it. The
    // check uses endsWith, so any text the field already held before the typed letters is allowed.
    onNextModal([](QWidget* modal) {
        QTest::keyClicks(modal->focusWidget(), QStringLiteral("Kim"));
        QTest::keyClick(modal->focusWidget(), Qt::Key_Return);
    });
    QTest::keyClick(examMenu, Qt::Key_Return); // the first item is the active one
    QTRY_VERIFY(sharedState().CandidateName.endsWith(QStringLiteral("Kim")));

    QTRY_VERIFY(windows().find(QStringLiteral("frmSplash")));
    Window* splash = windows().find(QStringLiteral("frmSplash"));
    QTRY_VERIFY(splash->isVisible());
    QApplication::setActiveWindow(splash);
    // Alt+N is sent through the splash's window handle, the way a keyboard delivers it, and
    // presses the splash button that leads to the notice.
    QTest::keyClick(splash->windowHandle(), Qt::Key_N, Qt::AltModifier);
    // A button pressed by its access key clicks a moment later.
    auto notice = [] { return windows().find(QStringLiteral("Dialog")); };
    QTRY_VERIFY(notice() && notice()->isVisible());
    QApplication::setActiveWindow(notice());
    QTest::keyClick(notice()->windowHandle(), Qt::Key_Return);
    QTRY_VERIFY(examScreen() && examScreen()->isVisible());

    ExamScreen* screen = examScreen();
    QApplication::setActiveWindow(screen);
    goToQuestion(2); // a multiple-answer question: Tab to a check box, Space ticks it
    check(1)->setFocus();
    // The test expects Check2 to have the focus after two Tab presses from Check1, and Space then
    // ticks it.
    QTest::keyClick(check(1), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(check(2)));
    QTest::keyClick(check(2), Qt::Key_Space);
    QVERIFY(check(2)->isChecked());
    // Next stores the choice; on the last question drawn it stays put, so Previous then
    // lands one before it.
    const int position = sharedState().QuestionNumber;
    QTest::keyClick(screen->windowHandle(), Qt::Key_N, Qt::AltModifier);
    QTRY_COMPARE(flag(2, 2), 1);
    QTest::keyClick(screen->windowHandle(), Qt::Key_P, Qt::AltModifier);
    QTRY_COMPARE(sharedState().QuestionNumber, position == drawSize ? position - 1 : position);
    // Alt+E on the exam screen presses End Exam, and the screen unloads.
    QTest::keyClick(screen->windowHandle(), Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(!screen->isLoaded());
}

void TakingTest::valuesAreReadAsShown()
{
    WorkingDirectory dir;
    makeExamBank();
    openExamScreen();
    ExamScreen* screen = examScreen();
    // One tick and one Next move the clock and counter off their first values, so the accessible
    // names checked below must follow the shown text ("2" for the counter).
    screen->Timer1_Timer();
    screen->CmdNextQ_Click();
    const struct {
        const char* value;
        const char* caption;
    } examValues[] = {{"LblRec_Count", "Label2"}, {"lblClock", "Label1"}};
    // Each value label is paired with its caption label, and the loop stops at the first pair that
    // fails.
    for (const auto& v : examValues) {
        expectReadAsShown(QStringLiteral("Form211"), QString::fromLatin1(v.value),
                          QString::fromLatin1(v.caption));
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(accessibleName(control<QLabel>(QStringLiteral("Form211"), QStringLiteral("lblClock"))),
             edition().traits.isDemo ? QStringLiteral("00:14:59") : QStringLiteral("01:14:59"));
    QCOMPARE(
        accessibleName(control<QLabel>(QStringLiteral("Form211"), QStringLiteral("LblRec_Count"))),
        QStringLiteral("2"));
    // The ID box Text1 has lblID as its accessible label.
    QCOMPARE(accessibleLabel(control<QLineEdit>(QStringLiteral("Form211"), QStringLiteral("Text1")))
                 ->objectName(),
             QStringLiteral("lblID"));

    // The show-answer window's clock, which has no caption, says what it counts.
    click(QStringLiteral("Command1"));
    auto* answer = qobject_cast<ShowAnswerWindow*>(windows().find(QStringLiteral("Form5")));
    QVERIFY(answer && answer->isVisible());
    // One tick of the show-answer window's own timer gives "00:00:01", since its clock counts up
    // from zero.
    answer->Timer1_Timer();
    expectReadAsShown(QStringLiteral("Form5"), QStringLiteral("lblClock"));
    auto* clock = control<QLabel>(QStringLiteral("Form5"), QStringLiteral("lblClock"));
    QCOMPARE(accessibleName(clock), QStringLiteral("00:00:01"));
    QCOMPARE(QAccessible::queryAccessibleInterface(clock)->text(QAccessible::Description),
             QStringLiteral("Time in this window"));
}

void TakingTest::controlsArePressedByAScreenReader()
{
    WorkingDirectory dir;
    makeExamBank();
    openExamScreen();
    ExamScreen* screen = examScreen();
    // Every button is named by the words of its caption and pressed by "Press".
    const struct {
        const char* name;
        const char* words;
    } buttons[] = {{"cmdEndExam", "End Exam"},        {"Command1", "Show Answer Now"},
                   {"cmdPrevQ", "Previous Question"}, {"CmdNextQ", "Next Question"},
                   {"LblPause", "Pause Timer"},       {"Picture1", nullptr}};
    for (const auto& b : buttons) {
        auto* w = control<QWidget>(QStringLiteral("Form211"), QString::fromLatin1(b.name));
        QVERIFY2(w, b.name);
        // A null entry marks the exhibit button, whose expected name comes from the edition's
        // traits.
        const QString words = b.words ? QString::fromLatin1(b.words)
                                      : QString::fromUtf8(edition().traits.examExhibitButtonWord);
        QCOMPARE(accessibleName(w), words);
        QVERIFY2(accessibleActions(w).contains(QAccessibleActionInterface::pressAction()), b.name);
        QCOMPARE(QAccessible::queryAccessibleInterface(w)->role(), QAccessible::Button);
    }

    // The pause label pauses and restarts, and says which it will do next.
    auto* pause = control<QLabel>(QStringLiteral("Form211"), QStringLiteral("LblPause"));
    // The pause label takes the press action like a button: the first press stops the timer and
    // renames it "Restart Timer", and the second starts the timer again.
    QVERIFY(doAccessibleAction(pause, QAccessibleActionInterface::pressAction()));
    QVERIFY(!screen->timer()->isActive());
    QCOMPARE(accessibleName(pause), QStringLiteral("Restart Timer"));
    QVERIFY(doAccessibleAction(pause, QAccessibleActionInterface::pressAction()));
    QVERIFY(screen->timer()->isActive());

    // The exhibit control is a real button: pressed by a screen reader, by Enter and by Alt+X.
    goToQuestion(1);
    auto* exhibit = control<QAbstractButton>(QStringLiteral("Form211"), QStringLiteral("Picture1"));
    QVERIFY(exhibit && exhibit->isVisibleTo(screen));
    // The exhibit window Form2C counts as shown only while it exists and is visible.
    auto exhibitShown = [] {
        Window* w = windows().find(QStringLiteral("Form2C"));
        return w && w->isVisible();
    };
    // Closing the exhibit waits until Form2C is hidden, then makes the exam screen active again so
    // the next key reaches it.
    auto closeExhibit = [&] {
        control<QPushButton>(QStringLiteral("Form2C"), QStringLiteral("Command1"))->click();
        QTRY_VERIFY(!exhibitShown());
        QApplication::setActiveWindow(screen);
    };
    // The exhibit opens three ways: the screen reader's press action, Enter on the focused button,
    // and Alt+X. The screen stays on question 1 throughout.
    QVERIFY(doAccessibleAction(exhibit, QAccessibleActionInterface::pressAction()));
    QTRY_VERIFY(exhibitShown()); // a pressed button clicks a moment later
    closeExhibit();
    exhibit->setFocus();
    QTest::keyClick(exhibit, Qt::Key_Return);
    QTRY_VERIFY(exhibitShown());
    closeExhibit();
    QTest::keyClick(screen->windowHandle(), Qt::Key_X, Qt::AltModifier);
    QTRY_VERIFY(exhibitShown());
    closeExhibit();
    QCOMPARE(shownId(), 1);
}

void TakingTest::everyWindowOfTheExamRoadIsReadable()
{
    WorkingDirectory dir;
    makeExamBank();
    // Every audited window must be visible and report no accessibility findings. Any findings are
    // joined one per line into the failure message.
    auto audit = [](const QString& name) {
        Window* w = windows().find(name);
        QVERIFY2(w && w->isVisible(), qPrintable(name));
        const QStringList findings = accessibilityFindings(w);
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join(u'\n')));
    };
    answerNextInputBox(QStringLiteral("Ann Lee"));
    menuItem(QStringLiteral("mnuExamsub1"))->trigger();
    audit(QStringLiteral("frmSplash"));
    control<QPushButton>(QStringLiteral("frmSplash"), QStringLiteral("Command1"))->click();
    audit(QStringLiteral("Dialog"));
    control<QPushButton>(QStringLiteral("Dialog"), QStringLiteral("OKButton"))->click();
    ExamScreen* screen = examScreen();
    QVERIFY(screen);
    // One tick is given, so the clock shows a time rather than its placeholder while the screen is
    // audited.
    screen->Timer1_Timer();
    goToQuestion(1); // a single-answer question with an exhibit
    audit(QStringLiteral("Form211"));
    goToQuestion(2); // a multiple-answer question
    audit(QStringLiteral("Form211"));
    click(QStringLiteral("Command1"));
    audit(QStringLiteral("Form5"));
    // cmdEnd closes the show-answer window Form5 before the test moves on to the exhibit.
    control<QPushButton>(QStringLiteral("Form5"), QStringLiteral("cmdEnd"))->click();
    goToQuestion(1);
    // Picture1_Click opens the exhibit window Form2C for question 1.
    screen->Picture1_Click();
    audit(QStringLiteral("Form2C"));
}

void TakingTest::optionChosenAnyWayIsStored_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("mouse") << "mouse";
    QTest::newRow("Space") << "space";
    QTest::newRow("arrow key from the option above") << "arrow";
    QTest::newRow("screen reader's Toggle") << "toggle action";
    QTest::newRow("toggle()") << "toggle";
}

void TakingTest::optionChosenAnyWayIsStored()
{
    QFETCH(QString, how);
    WorkingDirectory dir;
    makeExamBank();
    openExamScreen();
    ExamScreen* screen = examScreen();
    QApplication::setActiveWindow(screen);
    goToQuestion(5); // a single-answer question
    QRadioButton* third = option(3);
    QVERIFY(third->isVisibleTo(screen));
    if (how == QLatin1String("mouse")) {
        QTest::mouseClick(third, Qt::LeftButton, {}, QPoint(5, 5));
    } else if (how == QLatin1String("space")) {
        third->setFocus();
        QTest::keyClick(third, Qt::Key_Space);
    } else if (how == QLatin1String("arrow")) {
        // Option 2 is clicked first. Down from it then moves the selection to option 3, the
        // "arrow" case.
        QTest::mouseClick(option(2), Qt::LeftButton, {}, QPoint(5, 5));
        option(2)->setFocus();
        QTest::keyClick(option(2), Qt::Key_Down);
    } else if (how == QLatin1String("toggle action")) {
        QVERIFY(doAccessibleAction(third, QAccessibleActionInterface::toggleAction()));
    } else {
        third->toggle();
    }
    QTRY_VERIFY(third->isChecked());
    // Whichever way option 3 was chosen, check box 3 mirrors it. After Next, only flag 3 of
    // question 5 is stored as 1.
    QVERIFY(check(3)->isChecked());
    screen->CmdNextQ_Click();
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(flag(5, n), n == 3 ? 1 : 0);
    // Shown again, the stored choice is selected and stays the only one. The way back goes
    // through the first question, since question 5 may be the last one drawn, where Next
    // stays put.
    goToQuestion(5);
    QVERIFY(third->isChecked());
    screen->CmdNextQ_Click();
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(flag(5, n), n == 3 ? 1 : 0);
}

void TakingTest::splashClosesOnEscapeFromAnyControl_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    // Two rows per control, Escape and the letter B, for five controls of the splash: ten rows in
    // all.
    for (const char* name : {"Text1", "Text2", "Text4", "Text6", "Command1"}) {
        QTest::addRow("Escape in %s", name) << QString::fromLatin1(name) << int(Qt::Key_Escape);
        QTest::addRow("a letter in %s", name) << QString::fromLatin1(name) << int(Qt::Key_B);
    }
}

void TakingTest::splashClosesOnEscapeFromAnyControl()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    WorkingDirectory dir;
    makeExamBank();
    answerNextInputBox(QStringLiteral("Bo"));
    menuItem(QStringLiteral("mnuExamsub1"))->trigger();
    Window* splash = windows().find(QStringLiteral("frmSplash"));
    QVERIFY(splash && splash->isVisible());
    QApplication::setActiveWindow(splash);
    // The control is looked up by the row's object name. Focus is given to it and awaited before
    // the key is sent.
    auto* target = splash->findChild<QWidget*>(control);
    QVERIFY(target);
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);
    // As typed on a keyboard: through the window, to the control that has the focus.
    QTest::keyClick(splash->windowHandle(), Qt::Key(key));
    QTRY_VERIFY(!splash->isVisible());
    QVERIFY(!splash->isLoaded());
    // After the splash closes, no notice window may be visible.
    QVERIFY(!windows().find(QStringLiteral("Dialog")) ||
            !windows().find(QStringLiteral("Dialog"))->isVisible());
}

// Coming back to an answered question, Tab from the question reaches the chosen option first,
// though another option of the group had the focus last.
void TakingTest::tabReachesTheChosenOptionOnComingBack()
{
    makeExamBank();
    openExamScreen();
    ExamScreen* screen = examScreen();
    QApplication::setActiveWindow(screen);
    goToQuestion(5);
    QTest::mouseClick(option(1), Qt::LeftButton, {}, QPoint(5, 5));
    goToQuestion(7);
    QTest::mouseClick(option(2), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(option(2)));
    goToQuestion(5);
    QVERIFY(option(1)->isChecked());
    control<QPlainTextEdit>(QStringLiteral("Form211"), QStringLiteral("text2_0"))->setFocus();
    // Tab is pressed up to 20 times, until any option button has the focus. The first one reached
    // must be option 1, the chosen one, although option 2 of question 7 held the focus last.
    for (int i = 0; i < 20 && !qobject_cast<QRadioButton*>(QApplication::focusWidget()); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(option(1)));
}

// A screen reader speaks a change only where the focus moves: after every move the question box,
// named by its number, takes the focus anew, from wherever it was (the box itself included).
void TakingTest::everyMoveHandsTheFocusToTheNewQuestion_data()
{
    QTest::addColumn<QString>("move");
    QTest::addColumn<QString>("focusedBefore");
    QTest::addColumn<int>("number");
    // Every row starts from question 4: Next gives 5, Previous gives 3, and the jump goes to 9.
    QTest::newRow("next from its button") << "next"
                                          << "CmdNextQ" << 5;
    QTest::newRow("next from the question") << "next"
                                            << "text2_0" << 5;
    QTest::newRow("previous from a choice") << "previous"
                                            << "Check2" << 3;
    QTest::newRow("jump from the overview") << "jump"
                                            << "cmdOverview" << 9;
}

void TakingTest::everyMoveHandsTheFocusToTheNewQuestion()
{
    QFETCH(QString, move);
    QFETCH(QString, focusedBefore);
    QFETCH(int, number);
    makeExamBank();
    openExamScreen();
    ExamScreen* screen = examScreen();
    QApplication::setActiveWindow(screen);
    auto* question = control<QPlainTextEdit>(QStringLiteral("Form211"), QStringLiteral("text2_0"));
    // On opening, the question box already has the focus and is named "Question 1 of" the draw
    // size.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(question));
    QCOMPARE(question->accessibleName(), QStringLiteral("Question 1 of %1").arg(drawSize));
    QVERIFY(screen->goToQuestion(4));
    auto* before = control<QWidget>(QStringLiteral("Form211"), focusedBefore);
    // The widget is shown first because a hidden widget cannot take the focus.
    before->show();
    before->setFocus();
    QCOMPARE(QApplication::focusWidget(), before);
    // The caret is moved to the end, so the final check of position 0 proves the move reset it.
    question->moveCursor(QTextCursor::End);
    int focusIns = 0;
    // The counter is created after all setup focus changes, so only FocusIn events caused by the
    // move are counted, and there must be exactly one.
    EventCounter counter(question, QEvent::FocusIn, focusIns);
    if (move == QLatin1String("next"))
        screen->CmdNextQ_Click();
    else if (move == QLatin1String("previous"))
        screen->cmdPrevQ_Click();
    else
        QVERIFY(screen->goToQuestion(number));
    QCOMPARE(sharedState().QuestionNumber, number);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(question));
    QCOMPARE(focusIns, 1);
    QCOMPARE(question->accessibleName(),
             QStringLiteral("Question %1 of %2").arg(number).arg(drawSize));
    QCOMPARE(question->textCursor().position(), 0);
}

// A read-only text keeps a caret the arrow keys move: a screen reader reads every line of a
// question, not only its first.
void TakingTest::readOnlyTextsAreReadLineByLine()
{
    makeExamBank();
    // Question 5 gets a four-line text: from its start, two Down presses reach the third line "
    // FROM staff;".
    executeOn(
        bankName(), QStringLiteral("UPDATE exam1 SET question = ? WHERE ID = 5"),
        {QStringLiteral("Refer to the query:\nSELECT name\n  FROM staff;\nWhat does it return?")});
    openExamScreen();
    ExamScreen* screen = examScreen();
    QApplication::setActiveWindow(screen);
    goToQuestion(5);
    auto* question = control<QPlainTextEdit>(QStringLiteral("Form211"), QStringLiteral("text2_0"));
    QVERIFY(question->isReadOnly());
    question->setFocus();
    question->moveCursor(QTextCursor::Start);
    QTest::keyClick(question, Qt::Key_Down);
    QTest::keyClick(question, Qt::Key_Down);
    QCOMPARE(question->textCursor().block().text(), QStringLiteral("  FROM staff;"));
    // Typing into the read-only box leaves the text unchanged.
    QTest::keyClicks(question, QStringLiteral("x"));
    QVERIFY(question->toPlainText().startsWith(QStringLiteral("Refer to the query:\nSELECT")));
}

// QTEST_MAIN creates the application object and runs the test slots; the included moc file
// supplies the meta-object code for the Q_OBJECT class defined in this file.
QTEST_MAIN(TakingTest)
#include "test_taking.moc"
