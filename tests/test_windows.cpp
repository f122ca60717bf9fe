// The show-answer and exhibit windows and the answer-key review, built once per edition.
#include "app/Windows.h"
#include "editions/Edition.h"
#include "results/ScoreSheet.h"
#include "results/WrongAnswerReview.h"
#include "review/KeyReview.h"
#include "shell/SharedState.h"
#include "shell/WindowRegistry.h"
#include "store/Database.h"
#include "taking/ExamScreen.h"
#include "taking/ShowAnswerWindow.h"
#include "tests/support/AccessibleSupport.h"
#include "tests/support/ScreenSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

namespace {

// Saves a solid image whose size identifies it later: shownPicture compares the exhibit's pixmap
// size, so one.png and two.png are told apart as 40x30 and 70x50. QImage::save picks the format
// from the name's suffix.
void savePicture(const QString& name, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(name));
}

// Questions 1 and 2 have exhibits of different sizes; 3 names a picture that is missing.
// Question 5's key marks choice 2 of a single answer, 7's marks 1 and 3, 9's marks none.
void makeWindowBank()
{
    // Every question starts as a multiple-answer question; single then turns three of them into
    // single-answer questions.
    QVector<TestQuestion> questions = questionRange(drawSize);
    for (TestQuestion& q : questions)
        q.type = QStringLiteral("multiple_answer");
    questions[0].diagram = QStringLiteral("one.png");
    questions[1].diagram = QStringLiteral("two.png");
    questions[2].diagram = QStringLiteral("missing.png");
    // Clears all four key flags of question id and sets the listed choices, which count from 1, so
    // single(7, {1, 3}) sets key[0] and key[2].
    auto single = [&](int id, std::initializer_list<int> key) {
        TestQuestion& q = questions[id - 1];
        q.type = QStringLiteral("single_answer");
        for (int i = 0; i < 4; ++i)
            q.key[i] = 0;
        for (int k : key)
            q.key[k - 1] = 1;
    };
    single(5, {2});
    single(7, {1, 3});
    single(9, {});
    // The bank and its pictures are made in the test's folder before any window opens, with the
    // edition's exam count.
    makeBank(bankName(), editionSettings().ExamCount, questions);
    savePicture(QStringLiteral("one.png"), QSize(40, 30));
    savePicture(QStringLiteral("two.png"), QSize(70, 50));
}

// Each lookup gives null when the registry finds no such window or it is of another type; tests
// use this to tell a released window from a hidden one.
ExamScreen* exam()
{
    return qobject_cast<ExamScreen*>(windows().find(QStringLiteral("Form211")));
}
ShowAnswerWindow* answerWindow()
{
    return qobject_cast<ShowAnswerWindow*>(windows().find(QStringLiteral("Form5")));
}
KeyReview* review()
{
    return qobject_cast<KeyReview*>(windows().find(QStringLiteral("Form11")));
}

int examId()
{
    // Reads the question ID shown on the exam screen; text that is not a number gives 0.
    return shownText(QStringLiteral("Form211"), QStringLiteral("Text1")).toInt();
}

// Stepping back drawSize times reaches the first question from anywhere. It then steps forward
// until the ID shows, giving up after drawSize steps, and the comparison fails if the ID was never
// shown.
void examGoTo(int id)
{
    for (int i = 0; i < drawSize; ++i)
        exam()->cmdPrevQ_Click();
    for (int i = 0; i < drawSize && examId() != id; ++i)
        exam()->CmdNextQ_Click();
    QCOMPARE(examId(), id);
}

void openExam()
{
    sharedState().ExamMode = 1;
    QVERIFY(windows().show(QStringLiteral("Form211")));
}

void openReview()
{
    // Opens the review through the main window's menu, as a user would, so Form1 must be shown;
    // init shows it before each test.
    windows()
        .window(QStringLiteral("Form1"))
        ->findChild<QAction*>(QStringLiteral("menuFileSubExam1"))
        ->trigger();
    QVERIFY(review() && review()->isVisible());
}

int reviewId()
{
    return shownText(QStringLiteral("Form11"), QStringLiteral("Text1")).toInt();
}

// Moves only forward from the current question, so id must come at or after it; an opened review
// starts at question 1.
void reviewGoTo(int id)
{
    for (int i = 0; i < drawSize && reviewId() != id; ++i)
        review()->CmdNextQ_Click();
    QCOMPARE(reviewId(), id);
}

QCheckBox* reviewCheck(int n)
{
    return control<QCheckBox>(QStringLiteral("Form11"), QStringLiteral("Check%1").arg(n));
}
QRadioButton* reviewOption(int n)
{
    return control<QRadioButton>(QStringLiteral("Form11"), QStringLiteral("Option%1").arg(n));
}

QSize shownPicture()
{
    auto* picture = control<QLabel>(QStringLiteral("Form2C"), QStringLiteral("Picture1"));
    // Gives an empty size when the exhibit window has no picture label.
    return picture ? picture->pixmap().size() : QSize();
}

} // namespace

class WindowsTest : public QObject {
    Q_OBJECT
private slots:
    // Windows are registered once for the whole run, while cleanup releases them after each test
    // so every test builds its windows afresh.
    void initTestCase() { registerAllWindows(); }
    void init();
    void cleanup() { windows().releaseAll(); }

    void showAnswerAndReturn();
    void timeOutClosesTheShowAnswerWindow();
    void exhibitsFromEveryScreen();
    void missingExhibitPicture();
    void reviewNavigationAndChoices();
    void reviewEditsReachTheNextScore();
    void reviewClockAndReopening();
    void emptyAnswerKey();
    void reviewIsReadableAndPressable();
    void windowsAreFramesOrDialogsNamedByTitle();
};

// To a screen reader every screen is a frame, and the notice and the About box are dialogs,
// each named by its title, which is read when it opens.
void WindowsTest::windowsAreFramesOrDialogsNamedByTitle()
{
    const struct {
        const char* window;
        QAccessible::Role role;
    } cases[] = {{"Form1", QAccessible::Window},
                 {"Dialog", QAccessible::Dialog},
                 {"frmAbout", QAccessible::Dialog},
                 {"Form31", QAccessible::Window}};
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.window);
        QVERIFY2(windows().show(name), c.window);
        QWidget* window = windows().find(name);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window);
        QVERIFY2(accessible, c.window);
        QCOMPARE(accessible->role(), c.role);
        // A non-empty title is required first, since an unnamed window would otherwise pass the
        // name comparison with two empty strings.
        QVERIFY2(!window->windowTitle().isEmpty(), c.window);
        QCOMPARE(accessible->text(QAccessible::Name), window->windowTitle());
    }
}

void WindowsTest::init()
{
    // Shared state goes back to its defaults and the main window is shown, so an ExamMode or
    // question number from one test does not carry into the next.
    sharedState() = SharedState();
    windows().show(QStringLiteral("Form1"));
}

void WindowsTest::showAnswerAndReturn()
{
    WorkingDirectory dir;
    makeWindowBank();
    openExam();
    // Question 7 is a single-answer question whose key marks choices 1 and 3.
    examGoTo(7);
    // One tick first, so the exam clock shows a time to compare with after the return.
    exam()->Timer1_Timer();
    const QString clockBefore = shownText(QStringLiteral("Form211"), QStringLiteral("lblClock"));
    // An answer is left pending on the exam screen to check that it survives the trip to the
    // answer window unchanged.
    control<QCheckBox>(QStringLiteral("Form211"), QStringLiteral("Check4"))->setChecked(true);
    QTest::mouseClick(control<QPushButton>(QStringLiteral("Form211"), QStringLiteral("Command1")),
                      Qt::LeftButton);

    ShowAnswerWindow* shown = answerWindow();
    QVERIFY(shown && shown->isVisible());
    QVERIFY(!exam()->isVisible());
    QCOMPARE(shown->windowTitle(),
             demo ? QStringLiteral("Show Answer!") : QStringLiteral("Show Answer"));
    QCOMPARE(shownText(QStringLiteral("Form5"), QStringLiteral("text2_1")), QStringLiteral("7"));
    QCOMPARE(shownText(QStringLiteral("Form5"), QStringLiteral("text2_0")),
             QStringLiteral("Question 7"));
    QCOMPARE(shownText(QStringLiteral("Form5"), QStringLiteral("Text3")),
             QStringLiteral("Explanation 7"));
    // The key's ticks in four check boxes, whatever the question's type.
    for (int n = 1; n <= 4; ++n) {
        auto* check = control<QCheckBox>(QStringLiteral("Form5"), QStringLiteral("Check%1").arg(n));
        QVERIFY(check->isVisibleTo(shown));
        QCOMPARE(check->isChecked(), n == 1 || n == 3);
    }
    // The key takes no input here.
    QTest::mouseClick(control<QCheckBox>(QStringLiteral("Form5"), QStringLiteral("Check2")),
                      Qt::LeftButton);
    QVERIFY(!control<QCheckBox>(QStringLiteral("Form5"), QStringLiteral("Check2"))->isChecked());
    QVERIFY(
        control<QPlainTextEdit>(QStringLiteral("Form5"), QStringLiteral("Text3"))->isReadOnly());

    // Until its first tick the label shows the placeholder ClockDisplay; one tick makes it
    // 00:00:01.
    QCOMPARE(shownText(QStringLiteral("Form5"), QStringLiteral("lblClock")),
             QStringLiteral("ClockDisplay"));
    shown->Timer1_Timer();
    QCOMPARE(shownText(QStringLiteral("Form5"), QStringLiteral("lblClock")),
             QStringLiteral("00:00:01"));
    shown->Timer1_Timer();
    // Two exam ticks while the answer window is up stand for time passing on the hidden exam.
    exam()->Timer1_Timer(); // the exam clock runs on behind
    exam()->Timer1_Timer();

    QTest::mouseClick(control<QPushButton>(QStringLiteral("Form5"), QStringLiteral("cmdEnd")),
                      Qt::LeftButton);
    QVERIFY(exam()->isVisible());
    QCOMPARE(examId(), 7);
    QVERIFY(control<QCheckBox>(QStringLiteral("Form211"), QStringLiteral("Check4"))->isChecked());
    // On return, the exam's choice 4 shows in the check box but is not yet written to exam1.
    QCOMPARE(queryInt(QStringLiteral("SELECT correctanswer4 FROM exam1 WHERE ID = 7")),
             0); // still pending
    // After its two further ticks the exam clock shows a smaller value, so it kept going while
    // hidden; equal-width HH:MM:SS text orders as the times do.
    QVERIFY(shownText(QStringLiteral("Form211"), QStringLiteral("lblClock")) < clockBefore);
    // The click on the answer window's Check2 left the key in exam11 untouched.
    QCOMPARE(queryInt(QStringLiteral("SELECT correctanswer2 FROM exam11 WHERE ID = 7")), 0);

    // The full edition's window starts its clock afresh; the demo's goes on.
    QTest::mouseClick(control<QPushButton>(QStringLiteral("Form211"), QStringLiteral("Command1")),
                      Qt::LeftButton);
    QTRY_VERIFY(answerWindow() && answerWindow()->isVisible());
    answerWindow()->Timer1_Timer();
    // The demo's window had ticked twice before, so one more tick makes 00:00:03; the full
    // edition's window restarts and reads 00:00:01.
    QCOMPARE(shownText(QStringLiteral("Form5"), QStringLiteral("lblClock")),
             demo ? QStringLiteral("00:00:03") : QStringLiteral("00:00:01"));
}

void WindowsTest::timeOutClosesTheShowAnswerWindow()
{
    WorkingDirectory dir;
    makeWindowBank();
    openExam();
    exam()->Command1_Click();
    QVERIFY(answerWindow()->isVisible());
    // The exam's time limit in seconds, which the loop ticks up to; a 30-minute exam, for example,
    // takes 1800 ticks.
    const int limit = editionSettings().ExamMinutes * 60;
    while (exam()->elapsedSeconds() < limit)
        exam()->Timer1_Timer();
    // The answer window must be gone, not just hidden, with the score sheet shown in its place.
    QTRY_VERIFY(!answerWindow());
    auto* sheet = qobject_cast<ScoreSheet*>(windows().find(QStringLiteral("Form3")));
    QVERIFY(sheet && sheet->isVisible());
}

void WindowsTest::exhibitsFromEveryScreen()
{
    WorkingDirectory dir;
    makeWindowBank();
    // From the exam: the exhibit of each question, back on the same question.
    openExam();
    for (const auto& [id, size] : {std::pair{1, QSize(40, 30)}, std::pair{2, QSize(70, 50)}}) {
        examGoTo(id);
        auto* button =
            control<QAbstractButton>(QStringLiteral("Form211"), QStringLiteral("Picture1"));
        QVERIFY(button->isVisibleTo(exam()));
        QTest::mouseClick(button, Qt::LeftButton);
        Window* exhibit = windows().find(QStringLiteral("Form2C"));
        QVERIFY(exhibit && exhibit->isVisible());
        QCOMPARE(exhibit->windowTitle(),
                 demo ? QStringLiteral("Image") : QStringLiteral("Exhibit"));
        QCOMPARE(shownPicture(), size);
        // In the demo the exam stays visible under the exhibit; in the full edition it is hidden
        // while the exhibit is up.
        QCOMPARE(exam()->isVisible(), demo); // the demo opens it over the screen
        QTest::mouseClick(
            control<QPushButton>(QStringLiteral("Form2C"), QStringLiteral("Command1")),
            Qt::LeftButton);
        QVERIFY(exam()->isVisible());
        QCOMPARE(examId(), id);
        // Closing may hide the exhibit window or release it, and either passes.
        QTRY_VERIFY(!windows().find(QStringLiteral("Form2C")) ||
                    !windows().find(QStringLiteral("Form2C"))->isVisible());
    }

    // From the wrong-answer review (question 1 answered wrongly): back to the review.
    examGoTo(1);
    control<QCheckBox>(QStringLiteral("Form211"), QStringLiteral("Check4"))->setChecked(true);
    exam()->cmdEndExam_Click();
    // The score sheet's CmdAnswers opens the wrong-answer review, which holds question 1 after the
    // wrong choice above.
    QTest::mouseClick(control<QPushButton>(QStringLiteral("Form3"), QStringLiteral("CmdAnswers")),
                      Qt::LeftButton);
    auto* wrong = qobject_cast<WrongAnswerReview*>(windows().find(QStringLiteral("Form41")));
    QVERIFY(wrong && wrong->isVisible());
    // Steps through the review until question 1 shows; the loop has no bound, so question 1 must
    // be among the wrong answers.
    while (shownText(QStringLiteral("Form41"), QStringLiteral("Text1")) !=
           QLatin1String("Question 1"))
        wrong->cmdNextQ_Click();
    wrong->Picture1_Click();
    QCOMPARE(shownPicture(), QSize(40, 30));
    control<QPushButton>(QStringLiteral("Form2C"), QStringLiteral("Command1"))->click();
    QVERIFY(wrong->isVisible());
    // Closing the exhibit returns to the review, and the exam screen stays closed or hidden.
    QVERIFY(!windows().find(QStringLiteral("Form211")) ||
            !windows().find(QStringLiteral("Form211"))->isVisible());
    QCOMPARE(shownText(QStringLiteral("Form41"), QStringLiteral("Text1")),
             QStringLiteral("Question 1"));
    // Back to the score sheet and out through CmdExit, before the review is opened from the main
    // window's menu.
    QTest::mouseClick(control<QPushButton>(QStringLiteral("Form41"), QStringLiteral("cmdScoreRep")),
                      Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(QStringLiteral("Form3"), QStringLiteral("CmdExit")),
                      Qt::LeftButton);

    // From the answer-key review: back to the review on the same question.
    openReview();
    reviewGoTo(2);
    review()->Picture1_Click();
    QCOMPARE(shownPicture(), QSize(70, 50));
    // As on the exam screen, the demo leaves the review visible under the exhibit.
    QCOMPARE(review()->isVisible(), demo);
    control<QPushButton>(QStringLiteral("Form2C"), QStringLiteral("Command1"))->click();
    QVERIFY(review()->isVisible());
    QCOMPARE(reviewId(), 2);
}

void WindowsTest::missingExhibitPicture()
{
    WorkingDirectory dir;
    makeWindowBank();
    openExam();
    examGoTo(3);
    QString message;
    // Set up before the click that raises the notice, so OK is pressed on it when it appears and
    // its text lands in message.
    pressOnNextModal(QStringLiteral("OK"), &message);
    QTest::mouseClick(
        control<QAbstractButton>(QStringLiteral("Form211"), QStringLiteral("Picture1")),
        Qt::LeftButton);
    QVERIFY2(message.contains(QStringLiteral("\"missing.png\"")), qPrintable(message));
    QVERIFY(exam()->isVisible());
    QVERIFY(!windows().find(QStringLiteral("Form2C")) ||
            !windows().find(QStringLiteral("Form2C"))->isVisible());
    exam()->CmdNextQ_Click(); // the exam goes on
    // After the failed exhibit the exam still moves on to another question.
    QCOMPARE(sharedState().QuestionNumber > 0, true);
}

void WindowsTest::reviewNavigationAndChoices()
{
    WorkingDirectory dir;
    makeWindowBank();
    openReview();
    KeyReview* screen = review();
    QCOMPARE(screen->windowTitle(),
             demo ? QStringLiteral("Review - Demo Exam ") : QStringLiteral("Review - Exam #1"));
    QCOMPARE(sharedState().ExamMode, 11);
    QCOMPARE(reviewId(), 1);
    QCOMPARE(shownText(QStringLiteral("Form11"), QStringLiteral("LblRec_Count11")),
             QStringLiteral("1"));
    // On question 1 the exhibit control shows in the full edition only, and the question text can
    // be edited in the full edition only.
    QCOMPARE(
        control<QWidget>(QStringLiteral("Form11"), QStringLiteral("Picture1"))->isVisibleTo(screen),
        !demo);
    QCOMPARE(
        control<QPlainTextEdit>(QStringLiteral("Form11"), QStringLiteral("text2_0"))->isReadOnly(),
        demo);
    // Previous on the first question leaves the review there.
    screen->cmdPrevQ_Click();
    QCOMPARE(screen->reviewQuestionNumber(), qint16(1));
    // Next is pressed drawSize + 1 times, and the record number stops at the last question: with a
    // draw of 10, for example, k = 9, 10 and 11 all give 10. Each time the shown ID matches the
    // record number.
    for (int k = 1; k <= drawSize + 1; ++k) {
        screen->CmdNextQ_Click();
        QCOMPARE(int(screen->reviewQuestionNumber()), std::min(1 + k, drawSize));
        QCOMPARE(reviewId(), int(screen->reviewQuestionNumber()));
    }
    // Single answers: one mark, two marks (the later wins), none; flags unchanged.
    const struct {
        int id;
        int selected;
    } cases[] = {{5, 2}, {7, 3}, {9, 0}};
    // Each case starts from a freshly opened review at question 1. On a single-answer question the
    // four check boxes are hidden and the four options shown.
    for (const auto& c : cases) {
        screen->cmdEnd_Click();
        openReview();
        reviewGoTo(c.id);
        for (int n = 1; n <= 4; ++n) {
            QVERIFY(!reviewCheck(n)->isVisibleTo(screen));
            QVERIFY(reviewOption(n)->isVisibleTo(screen));
            QCOMPARE(reviewOption(n)->isChecked(), n == c.selected);
        }
    }
    reviewGoTo(9);
    // The click at (4, 4) lands near the left edge of option 4, on its indicator. It selects the
    // option on question 9, and moving on must leave that question's key empty.
    QTest::mouseClick(reviewOption(4), Qt::LeftButton, {}, QPoint(4, 4)); // selects, stores nothing
    screen->CmdNextQ_Click();
    QCOMPARE(queryInt(QStringLiteral(
                 "SELECT correctanswer1 + correctanswer2 + correctanswer3 + correctanswer4 "
                 "FROM exam11 WHERE ID = 9")),
             0);
    // Question 7 keeps both flags 1 and 3, though only option 3 was shown selected.
    QCOMPARE(
        queryInt(QStringLiteral("SELECT correctanswer1 + correctanswer3 FROM exam11 WHERE ID = 7")),
        2);
    // Other types show the key's ticks in the check boxes; the exhibit follows the question.
    screen->cmdEnd_Click();
    openReview();
    // Question 2 is a multiple-answer question with an exhibit; two steps on, question 4 has none,
    // so the control hides.
    screen->CmdNextQ_Click();
    QCOMPARE(reviewId(), 2);
    QVERIFY(reviewCheck(1)->isVisibleTo(screen) && reviewCheck(1)->isChecked());
    QVERIFY(control<QWidget>(QStringLiteral("Form11"), QStringLiteral("Picture1"))
                ->isVisibleTo(screen));
    screen->CmdNextQ_Click();
    screen->CmdNextQ_Click();
    QVERIFY(!control<QWidget>(QStringLiteral("Form11"), QStringLiteral("Picture1"))
                 ->isVisibleTo(screen));
}

void WindowsTest::reviewEditsReachTheNextScore()
{
    WorkingDirectory dir;
    makeWindowBank();
    openReview();
    // Question 2's choice 1 is swapped for choice 2 and its explanation rewritten; Next stores all
    // three in exam11.
    reviewGoTo(2);
    reviewCheck(1)->setChecked(false);
    reviewCheck(2)->setChecked(true);
    auto* explanation = control<QPlainTextEdit>(QStringLiteral("Form11"), QStringLiteral("Text3"));
    explanation->setPlainText(QStringLiteral("A better explanation."));
    review()->CmdNextQ_Click();
    QCOMPARE(queryInt(QStringLiteral("SELECT correctanswer1 FROM exam11 WHERE ID = 2")), 0);
    QCOMPARE(queryInt(QStringLiteral("SELECT correctanswer2 FROM exam11 WHERE ID = 2")), 1);
    {
        // The explanation is read back through a separate Database, held inside a block so it is
        // released before the exam opens.
        Database db = Database::open(bankName());
        QSqlQuery q = db.query(QStringLiteral("SELECT explanation FROM exam11 WHERE ID = 2"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("A better explanation."));
    }
    // An edit stored by End's move to the first question.
    reviewGoTo(4);
    reviewCheck(3)->setChecked(true);
    // Check3 on question 4 is stored by End alone, with no Next pressed after it.
    review()->cmdEnd_Click();
    QCOMPARE(queryInt(QStringLiteral("SELECT correctanswer3 FROM exam11 WHERE ID = 4")), 1);

    // The next exam scores against the changed key: choice 2 is now right for question 2.
    openExam();
    examGoTo(2);
    // Choice 2 alone on question 2, which is right only under the edited key.
    control<QCheckBox>(QStringLiteral("Form211"), QStringLiteral("Check2"))->setChecked(true);
    exam()->cmdEndExam_Click();
    auto* sheet = qobject_cast<ScoreSheet*>(windows().find(QStringLiteral("Form3")));
    QVERIFY(sheet);
    // Right: question 2 and the single-answer question 9 whose key marks nothing.
    QCOMPARE(sheet->score().counted, demo ? 2 : drawSize - 2);
}

void WindowsTest::reviewClockAndReopening()
{
    WorkingDirectory dir;
    makeWindowBank();
    openReview();
    KeyReview* screen = review();
    // The review's timer runs from the moment it opens.
    QVERIFY(screen->timer()->isActive());
    QCOMPARE(shownText(QStringLiteral("Form11"), QStringLiteral("lblClock")),
             QStringLiteral("ClockDisplay"));
    screen->Timer1_Timer();
    QCOMPARE(shownText(QStringLiteral("Form11"), QStringLiteral("lblClock")),
             QStringLiteral("00:00:01"));
    reviewGoTo(5);
    QTest::mouseClick(control<QPushButton>(QStringLiteral("Form11"), QStringLiteral("cmdEnd")),
                      Qt::LeftButton);
    // End hides the review rather than destroying it, shows the main window and leaves ExamMode at
    // 11.
    QVERIFY(!screen->isVisible());
    QVERIFY(windows().find(QStringLiteral("Form1"))->isVisible());
    QCOMPARE(sharedState().ExamMode, 11);
    QVERIFY(screen->timer()->isActive()); // the clock runs on while hidden
    screen->Timer1_Timer();
    openReview();
    // Reopening gives back the same object, starting again at question 1.
    QCOMPARE(review(), screen);
    QCOMPARE(reviewId(), 1);
    QCOMPARE(shownText(QStringLiteral("Form11"), QStringLiteral("LblRec_Count11")),
             QStringLiteral("1"));
    QVERIFY(reviewCheck(1)->isVisibleTo(screen)); // the controls follow question 1 again
    screen->Timer1_Timer();
    // Three ticks in all, one before End, one while hidden and one now, so reopening did not reset
    // the clock.
    QCOMPARE(shownText(QStringLiteral("Form11"), QStringLiteral("lblClock")),
             QStringLiteral("00:00:03"));
    // 32767 seconds is 9 hours, 6 minutes and 7 seconds; the extra tick after reaching it must
    // leave the display at 09:06:07.
    while (screen->elapsedSeconds() < 32767)
        screen->Timer1_Timer();
    screen->Timer1_Timer();
    QCOMPARE(shownText(QStringLiteral("Form11"), QStringLiteral("lblClock")),
             QStringLiteral("09:06:07"));
}

void WindowsTest::emptyAnswerKey()
{
    WorkingDirectory dir;
    makeWindowBank();
    // Empties the key table, so the review has no question to show.
    execute(QStringLiteral("delete from exam11"));
    openReview();
    KeyReview* screen = review();
    QCOMPARE(shownText(QStringLiteral("Form11"), QStringLiteral("text2_0")), QString());
    // On an empty key, navigation and the exhibit button must leave the record number at 1, and
    // End must still return to the main window.
    screen->CmdNextQ_Click();
    screen->cmdPrevQ_Click();
    screen->Picture1_Click();
    QCOMPARE(screen->reviewQuestionNumber(), qint16(1));
    screen->cmdEnd_Click();
    QVERIFY(windows().find(QStringLiteral("Form1"))->isVisible());
}

void WindowsTest::reviewIsReadableAndPressable()
{
    WorkingDirectory dir;
    makeWindowBank();
    openReview();
    KeyReview* screen = review();
    // One tick, so the clock reads 00:00:01 for the name check below.
    screen->Timer1_Timer();
    reviewGoTo(2); // a question with an exhibit: the control shows in both editions
    // Any problem found on the screen fails the test, with the findings listed one per line.
    QStringList findings = accessibilityFindings(screen);
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(u'\n')));
    expectReadAsShown(QStringLiteral("Form11"), QStringLiteral("LblRec_Count11"),
                      QStringLiteral("Label2"));
    QCOMPARE(
        accessibleName(control<QLabel>(QStringLiteral("Form11"), QStringLiteral("LblRec_Count11"))),
        QStringLiteral("2"));
    expectReadAsShown(QStringLiteral("Form11"), QStringLiteral("lblClock"));
    QCOMPARE(accessibleName(control<QLabel>(QStringLiteral("Form11"), QStringLiteral("lblClock"))),
             QStringLiteral("00:00:01"));
    // Each navigation button must offer the press action to assistive tools.
    for (const char* name : {"cmdPrevQ", "CmdNextQ", "cmdEnd"})
        QVERIFY2(
            accessibleActions(control<QWidget>(QStringLiteral("Form11"), QString::fromLatin1(name)))
                .contains(QAccessibleActionInterface::pressAction()),
            name);
    QCOMPARE(
        accessibleName(control<QPushButton>(QStringLiteral("Form11"), QStringLiteral("cmdEnd"))),
        QStringLiteral("End"));

    // The exhibit control, a picture in the demo and a captioned button in the full edition, is
    // pressed by a screen reader and by Alt+X, and comes back to the same question.
    auto* exhibit = control<QAbstractButton>(QStringLiteral("Form11"), QStringLiteral("Picture1"));
    QVERIFY(exhibit && exhibit->isVisibleTo(screen));
    QCOMPARE(accessibleName(exhibit), QStringLiteral("Exhibit"));
    auto exhibitShown = [] {
        Window* w = windows().find(QStringLiteral("Form2C"));
        return w && w->isVisible();
    };
    // Pressed through the accessibility interface, the exhibit control opens the exhibit window
    // with question 2's 70x50 picture.
    QVERIFY(doAccessibleAction(exhibit, QAccessibleActionInterface::pressAction()));
    QTRY_VERIFY(exhibitShown());
    QCOMPARE(shownPicture(), QSize(70, 50));
    control<QPushButton>(QStringLiteral("Form2C"), QStringLiteral("Command1"))->click();
    QTRY_VERIFY(screen->isVisible() && !exhibitShown());
    // The review is made the active window so that the Alt+X key press reaches it.
    QApplication::setActiveWindow(screen);
    QTest::keyClick(screen->windowHandle(), Qt::Key_X, Qt::AltModifier);
    QTRY_VERIFY(exhibitShown());
    control<QPushButton>(QStringLiteral("Form2C"), QStringLiteral("Command1"))->click();
    QTRY_VERIFY(screen->isVisible() && !exhibitShown());
    QCOMPARE(reviewId(), 2);

    // An option chosen through a screen reader is shown and, as a click, stores nothing.
    reviewGoTo(9);
    // Toggling option 4 of question 9 through the accessibility interface selects it without
    // ticking the hidden Check4. As with a click, the key stays empty after Next.
    QVERIFY(doAccessibleAction(reviewOption(4), QAccessibleActionInterface::toggleAction()));
    QVERIFY(reviewOption(4)->isChecked());
    QVERIFY(!reviewCheck(4)->isChecked());
    screen->CmdNextQ_Click();
    QCOMPARE(queryInt(QStringLiteral(
                 "SELECT correctanswer1 + correctanswer2 + correctanswer3 + correctanswer4 "
                 "FROM exam11 WHERE ID = 9")),
             0);
}

QTEST_MAIN(WindowsTest)
#include "test_windows.moc"
