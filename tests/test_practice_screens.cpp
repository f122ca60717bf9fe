// The practice windows driven as a person drives them: the Practice menu, the new session's
// choice with its live count, the practice screen's keys, Check and clock, and the result with
// its review of wrong answers. Built once per edition.
#include "app/Windows.h"
#include "practice/PracticeRun.h"
#include "practice/PracticeScreen.h"
#include "practice/PracticeState.h"
#include "progress/History.h"
#include "shell/Ops.h"
#include "shell/SharedState.h"
#include "store/Schema.h"
#include "tests/support/ScreenSupport.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

const QString mainWindow = QStringLiteral("Form1");
const QString newSession = QStringLiteral("frmPracticeNew");
const QString practice = QStringLiteral("frmPractice");
const QString result = QStringLiteral("frmPracticeResult");

// Questions per exam: 1 has two choices (B right), 2 has three with A and C right, the rest four
// with A right; categories alternate, 1, 3, 5 in "Category 0" and 2, 4, 6 in "Category 1".
constexpr int questionCount = 6;

void makePracticeBank()
{
    makeBank(bankName(), editionSettings().ExamCount, questionRange(questionCount));
    const struct {
        int id;
        QStringList answers;
        const char* type;
        int key[4];
    } shapes[] = {{1, {"Alpha", "Beta", "", ""}, "single_answer", {0, 1, 0, 0}},
                  {2, {"Alpha", "Beta", "Gamma", ""}, "multiple_answer", {1, 0, 1, 0}}};
    for (int n = 1; n <= editionSettings().ExamCount; ++n) {
        for (const auto& s : shapes) {
            for (const QString& table : {Schema::examTable(n), Schema::keyTable(n)})
                execute(QStringLiteral("UPDATE %1 SET answer1 = ?, answer2 = ?, answer3 = ?, "
                                       "answer4 = ?, question_type = ? WHERE ID = ?")
                            .arg(table),
                        {s.answers[0], s.answers[1], s.answers[2], s.answers[3],
                         QString::fromLatin1(s.type), s.id});
            execute(QStringLiteral("UPDATE %1 SET correctanswer1 = ?, correctanswer2 = ?, "
                                   "correctanswer3 = ?, correctanswer4 = ? WHERE ID = ?")
                        .arg(Schema::keyTable(n)),
                    {s.key[0], s.key[1], s.key[2], s.key[3], s.id});
        }
    }
}

PracticeScreen* screen()
{
    return qobject_cast<PracticeScreen*>(windows().find(practice));
}

PracticeSession& session()
{
    return PracticeRun::instance().session();
}

bool isShown(const QString& window)
{
    Window* w = windows().find(window);
    return w && w->isVisible();
}

void activate(QWidget* window)
{
    QApplication::setActiveWindow(window);
    QTRY_COMPARE(QApplication::activeWindow(), window);
}

QAction* menuItem(const QString& name)
{
    Window* main = windows().find(mainWindow);
    return main ? main->findChild<QAction*>(name) : nullptr;
}

// Starts a session of every question of exam 1 (asked in a random order), with its choices in the
// orders given (by question ID; the plain order for the rest), and opens the practice screen.
void startSession(SessionChoice choice, const QHash<qint64, std::array<int, 4>>& orders = {})
{
    PracticeRun& run = PracticeRun::instance();
    const PracticePool pool = run.pool({1});
    for (int k = 0; k < pool.categories.size(); ++k)
        choice.categories.insert(k);
    choice.exam = 1;
    choice.count = questionCount;
    choice.shuffle = false;
    QCOMPARE(run.start(choice, pool, run.history()), questionCount);
    for (int k = 0; k < session().count(); ++k) {
        SessionItem& item = session().mutableItem(k);
        item.order = orders.value(item.question.ref.id, {0, 1, 2, 3});
    }
    QVERIFY(windows().show(practice));
    windows().hide(mainWindow);
    activate(screen());
    QTRY_COMPARE(QApplication::focusWidget(),
                 control<QWidget>(practice, QStringLiteral("txtQuestion")));
}

// Shows the question with ID `id` on the practice screen through the overview's jump.
void goToId(qint64 id)
{
    for (int k = 0; k < session().count(); ++k)
        if (session().item(k).question.ref.id == id) {
            QVERIFY(screen()->goToQuestion(k + 1));
            // The question box takes the focus, as it does for a screen reader.
            QTRY_COMPARE(QApplication::focusWidget(),
                         control<QWidget>(practice, QStringLiteral("txtQuestion")));
            return;
        }
    QFAIL("no such question in the session");
}

// A click near the left end of a button, where an option button's circle and caption are.
void click(QAbstractButton* button)
{
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// A key pressed where the focus is, as a person presses it.
void pressKey(Qt::Key key)
{
    QWidget* focused = QApplication::focusWidget();
    QVERIFY(focused);
    QTest::keyClick(focused, key);
}

} // namespace

class PracticeScreensTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void practiceMenuStandsBetweenReviewAndHelp();
    void anUnfinishedSessionIsOfferedAtTheStart_data();
    void anUnfinishedSessionIsOfferedAtTheStart();
    void sessionWindowCountsLive_data();
    void sessionWindowCountsLive();
    void sessionWindowAccessKeysAreDistinct();
    void listsShowTheirLinesWhole();
    void startOpensThePracticeScreen();
    void keysChooseByScreenPosition_data();
    void keysChooseByScreenPosition();
    void checkShowsFeedbackAtTheShuffledPosition();
    void feedbackEndsTheAnswerOnce_data();
    void feedbackEndsTheAnswerOnce();
    void shuffledAnswersAreScoredAndReviewedInOwnTerms();
    void rulesDecideWhatTheScreenOffers_data();
    void rulesDecideWhatTheScreenOffers();
    void timedSessionEndsWhenTimeIsUp_data();
    void timedSessionEndsWhenTimeIsUp();
    void retakeMistakes();
    void reviewDueQuestions();
    void practiseGivenQuestions();
    void exhibitOpensOverTheSessionAndComesBack();
    void overviewListsTheSessionAndJumps();

private:
    std::unique_ptr<WorkingDirectory> m_dir;
    QStringList m_messages;
};

void PracticeScreensTest::initTestCase()
{
    // One working folder for the whole run: the running session keeps its working-state file.
    m_dir = std::make_unique<WorkingDirectory>();
    registerAllWindows();
}

void PracticeScreensTest::init()
{
    sharedState() = SharedState();
    makePracticeBank();
    // A session an earlier case left running ends before its history goes.
    if (PracticeRun::instance().active())
        PracticeRun::instance().finish();
    QFile::remove(History::fileFor(bankName()));
    m_messages.clear();
    // Every question is answered Yes: the end of a session is confirmed.
    Ops::setMessageBoxHandler([this](const QString& text) {
        m_messages.append(text);
        return int(Ops::Yes);
    });
    QVERIFY(windows().show(mainWindow));
}

void PracticeScreensTest::cleanup()
{
    PracticeRun::setClock({});
    Ops::setInputBoxHandler({});
    Ops::setMessageBoxHandler({});
    windows().releaseAll();
}

void PracticeScreensTest::practiceMenuStandsBetweenReviewAndHelp()
{
    auto* bar = windows().find(mainWindow)->findChild<QMenuBar*>(QStringLiteral("menuBar"));
    QStringList menus;
    for (QAction* a : bar->actions())
        menus.append(a->text());
    QCOMPARE(menus, (QStringList{"&Exam", "&Review", "&Practice", "&Bank", "&Help"}));
    QCOMPARE(menuItem(QStringLiteral("mnuPracticeNew"))->text(),
             QStringLiteral("&New Practice Session..."));
    QCOMPARE(menuItem(QStringLiteral("mnuPracticeMistakes"))->text(),
             QStringLiteral("Retake My &Mistakes"));
    menuItem(QStringLiteral("mnuPracticeNew"))->trigger();
    QVERIFY(isShown(newSession));
    // Every category is listed with its questions and the candidate's standing.
    auto* list = control<QListWidget>(newSession, QStringLiteral("lstCategories"));
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Category 0 (3 questions, not taken yet)"));
    QCOMPARE(list->item(0)->checkState(), Qt::Checked);
    // Cancel goes back to the main window.
    QTest::mouseClick(control<QPushButton>(newSession, QStringLiteral("cmdCancel")),
                      Qt::LeftButton);
    QVERIFY(!isShown(newSession));
    QVERIFY(isShown(mainWindow));
}

void PracticeScreensTest::anUnfinishedSessionIsOfferedAtTheStart_data()
{
    QTest::addColumn<bool>("resume");
    // Before any session of this run: a session kept by an earlier run is in the file.
    QTest::newRow("No discards it") << false;
    QTest::newRow("Yes takes it up") << true;
}

// A session that an earlier run left is offered with its answers and time left; Yes takes it up
// where it was, No discards it for good.
void PracticeScreensTest::anUnfinishedSessionIsOfferedAtTheStart()
{
    QFETCH(bool, resume);
    const QString file = PracticeState::fileFor(bankName());
    {
        SessionChoice choice;
        choice.exam = 1;
        choice.count = 3;
        choice.minutes = 10;
        QVector<SessionItem> items(3);
        for (int k = 0; k < 3; ++k)
            items[k].question.ref = {1, k + 2};
        items[0].given = {true, false, false, false};
        items[1].given = {false, true, true, false};
        items[1].marked = true;
        PracticeSession left(choice, items);
        left.restore(2, 125);
        PracticeState(file).begin(left);
    }
    Ops::setMessageBoxHandler([&](const QString& text) {
        m_messages.append(text);
        return int(resume ? Ops::Yes : Ops::No);
    });
    QVERIFY(QMetaObject::invokeMethod(windows().window(practice), "offerResume"));
    QCOMPARE(m_messages, QStringList{QStringLiteral(
                             "A practice session was not finished: 2 of 3 questions answered. "
                             "Time left: 00:07:55. Do you want to resume it? No discards it.")});
    if (!resume) {
        QVERIFY(!isShown(practice));
        QVERIFY(!QFile::exists(file));
        QVERIFY(PracticeRun::instance().interrupted().items.isEmpty());
        return;
    }
    QVERIFY(isShown(practice));
    QCOMPARE(shownText(practice, QStringLiteral("lblQuestionNumber")),
             QStringLiteral("Question 3 of 3"));
    QCOMPARE(session().elapsedSeconds(), 125);
    QCOMPARE(session().secondsLeft(), 475);
    QCOMPARE(session().item(1).givenLetters(), QStringLiteral("BC"));
    QVERIFY(session().item(1).marked);
    QCOMPARE(session().item(1).question.question, QStringLiteral("Question 3"));
    screen()->endNow();
    QCOMPARE(History(History::fileFor(bankName())).attempts().value(0).asked, 3);
}

// One change made in the session window, and what it leaves.
void PracticeScreensTest::sessionWindowCountsLive_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("available");
    QTest::addColumn<QString>("status");
    QTest::newRow("everything") << "" << questionCount << "";
    QTest::newRow("one category unticked") << "untick" << questionCount / 2 << "";
    QTest::newRow("never answered") << "optPickNew" << questionCount << "";
    QTest::newRow("no category") << "cmdNoCategories" << 0
                                 << "No question matches: no category is chosen.";
    QTest::newRow("answered wrong before")
        << "optPickWrong" << 0
        << "No question matches: no question of the chosen categories was answered wrong the "
           "last time it was asked.";
    QTest::newRow("marked before")
        << "optPickMarked" << 0
        << "No question matches: no question of the chosen categories was marked for review.";
    if (!demo)
        QTest::newRow("all exams") << "all exams" << questionCount * 3 << "";
}

void PracticeScreensTest::sessionWindowCountsLive()
{
    QFETCH(QString, change);
    QFETCH(int, available);
    QFETCH(QString, status);
    QVERIFY(windows().show(newSession));
    if (change == QLatin1String("untick")) {
        control<QListWidget>(newSession, QStringLiteral("lstCategories"))
            ->item(1)
            ->setCheckState(Qt::Unchecked);
    } else if (change == QLatin1String("all exams")) {
        auto* exam = control<QComboBox>(newSession, QStringLiteral("cboExam"));
        exam->setCurrentIndex(exam->count() - 1);
        QCOMPARE(exam->currentText(), QStringLiteral("All exams"));
    } else if (!change.isEmpty()) {
        click(control<QAbstractButton>(newSession, change));
    }
    auto* count = control<QSpinBox>(newSession, QStringLiteral("spnCount"));
    QCOMPARE(count->maximum(), available);
    QCOMPARE(count->isEnabled(), available > 0);
    QCOMPARE(shownText(newSession, QStringLiteral("lblAvailable")),
             QStringLiteral("of %1 available").arg(available));
    QCOMPARE(control<QPushButton>(newSession, QStringLiteral("cmdStart"))->isEnabled(),
             available > 0);
    QCOMPARE(shownText(newSession, QStringLiteral("lblStatus")), status);
    // No empty label for a screen reader to meet while Start is offered.
    QCOMPARE(control<QLabel>(newSession, QStringLiteral("lblStatus"))->isVisible(),
             !status.isEmpty());
}

void PracticeScreensTest::sessionWindowAccessKeysAreDistinct()
{
    QVERIFY(windows().show(newSession));
    QHash<QKeySequence, QString> owners;
    const auto take = [&](const QString& text) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (key.isEmpty())
            return;
        QVERIFY2(
            !owners.contains(key),
            qPrintable(
                QStringLiteral("%1 and %2 share %3").arg(owners.value(key), text, key.toString())));
        owners.insert(key, text);
    };
    Window* window = windows().find(newSession);
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>())
        take(b->text());
    for (const QLabel* l : window->findChildren<QLabel*>())
        if (l->textFormat() != Qt::PlainText)
            take(l->text());
    for (const QGroupBox* g : window->findChildren<QGroupBox*>())
        take(g->title());
    QCOMPARE(owners.value(QKeySequence(Qt::ALT | Qt::Key_S)), QStringLiteral("&Start"));
    QCOMPARE(owners.value(QKeySequence(Qt::ALT | Qt::Key_C)), QStringLiteral("&Cancel"));
}

// A long category name and a long question: the session window's category list and the result's
// list of wrong answers show their lines whole.
void PracticeScreensTest::listsShowTheirLinesWhole()
{
    const QString category = QStringLiteral("Subqueries and common table expressions");
    const QString question = QStringLiteral("Which join keeps every row of the left table?");
    for (int n = 1; n <= editionSettings().ExamCount; ++n)
        execute(
            QStringLiteral("UPDATE %1 SET cat_desc = ? WHERE catid = 0").arg(Schema::examTable(n)),
            {category});
    for (const QString& table : {Schema::examTable(1), Schema::keyTable(1)})
        execute(QStringLiteral("UPDATE %1 SET question = ? WHERE ID = 4").arg(table), {question});
    const auto whole = [](QListWidget* list, const QString& part) {
        bool found = false;
        for (int r = 0; r < list->count(); ++r)
            found = found || list->item(r)->text().contains(part);
        QVERIFY2(found, qPrintable(part));
        QVERIFY2(list->viewport()->width() >= list->sizeHintForColumn(0),
                 qPrintable(QStringLiteral("%1 wide for lines of %2")
                                .arg(list->viewport()->width())
                                .arg(list->sizeHintForColumn(0))));
    };
    menuItem(QStringLiteral("mnuPracticeNew"))->trigger();
    whole(control<QListWidget>(newSession, QStringLiteral("lstCategories")), category);
    startSession(SessionChoice{});
    screen()->endNow();
    whole(control<QListWidget>(result, QStringLiteral("lstWrong")), question);
}

void PracticeScreensTest::startOpensThePracticeScreen()
{
    menuItem(QStringLiteral("mnuPracticeNew"))->trigger();
    auto* count = control<QSpinBox>(newSession, QStringLiteral("spnCount"));
    count->setValue(3);
    // The count asked for stays when the choice leaves fewer and then more again.
    control<QListWidget>(newSession, QStringLiteral("lstCategories"))
        ->item(1)
        ->setCheckState(Qt::Unchecked);
    QCOMPARE(count->value(), 3);
    QTest::mouseClick(control<QPushButton>(newSession, QStringLiteral("cmdStart")), Qt::LeftButton);
    QVERIFY(isShown(practice));
    QVERIFY(!isShown(newSession));
    QVERIFY(!isShown(mainWindow));
    QCOMPARE(shownText(practice, QStringLiteral("lblQuestionNumber")),
             QStringLiteral("Question 1 of 3"));
    // Only the questions of the ticked category are asked.
    for (const SessionItem& item : session().items())
        QCOMPARE(item.question.category, QStringLiteral("Category 0"));
    QCOMPARE(shownText(practice, QStringLiteral("lblCategory")), QStringLiteral("Category 0"));
}

// Question 3 (four choices, A right) shown in the order C, A, D, B; question 2 (three choices,
// several right) in the order B, C, A.
void PracticeScreensTest::keysChooseByScreenPosition_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("given");   // own letters
    QTest::addColumn<QString>("focused"); // the control the last key leaves the focus on
    QTest::newRow("1 takes the first shown") << 3 << QList<int>{Qt::Key_1} << "C"
                                             << "Option1";
    QTest::newRow("B takes the second shown") << 3 << QList<int>{Qt::Key_B} << "A"
                                              << "Option2";
    QTest::newRow("a later key replaces a single answer")
        << 3 << QList<int>{Qt::Key_4, Qt::Key_C} << "D"
        << "Option3";
    QTest::newRow("the chosen one again")
        << 3 << QList<int>{Qt::Key_2, Qt::Key_Tab, Qt::Key_2} << "A"
        << "Option2";
    QTest::newRow("keys add to a multi-answer") << 2 << QList<int>{Qt::Key_A, Qt::Key_3} << "AB"
                                                << "Check3";
    QTest::newRow("a second press takes it away") << 2 << QList<int>{Qt::Key_2, Qt::Key_B} << ""
                                                  << "Check2";
    QTest::newRow("a position the question has not") << 2 << QList<int>{Qt::Key_D} << ""
                                                     << "txtQuestion";
}

void PracticeScreensTest::keysChooseByScreenPosition()
{
    QFETCH(int, id);
    QFETCH(QList<int>, keys);
    QFETCH(QString, given);
    QFETCH(QString, focused);
    startSession(SessionChoice{}, {{3, {2, 0, 3, 1}}, {2, {1, 2, 0, 3}}});
    goToId(id);
    // The focus is on the read-only question box, where letters are no text; a key that chooses
    // moves it to the choice's control, where the next key still chooses.
    for (int key : keys)
        pressKey(Qt::Key(key));
    QCOMPARE(session().currentItem().givenLetters(), given);
    QCOMPARE(QApplication::focusWidget(), control<QWidget>(practice, focused));
    // The controls show the answer at its screen positions.
    const SessionItem& item = session().currentItem();
    for (int p = 0; p < item.choiceCount(); ++p) {
        const bool on = item.given[size_t(item.ownChoice(p))];
        auto* box = item.question.singleAnswer()
                        ? static_cast<QAbstractButton*>(control<QRadioButton>(
                              practice, QStringLiteral("Option%1").arg(p + 1)))
                        : control<QCheckBox>(practice, QStringLiteral("Check%1").arg(p + 1));
        QCOMPARE(box->isChecked(), on);
    }
}

void PracticeScreensTest::checkShowsFeedbackAtTheShuffledPosition()
{
    SessionChoice choice;
    choice.feedbackEach = true;
    startSession(choice, {{3, {2, 0, 3, 1}}});
    goToId(3);
    QCOMPARE(shownText(practice, QStringLiteral("txtAnswer2")), QStringLiteral("Choice A of 3"));
    pressKey(Qt::Key_A); // own C: wrong
    pressKey(Qt::Key_Return);
    QVERIFY(session().currentItem().checked);
    const QString feedback = shownText(practice, QStringLiteral("txtFeedback"));
    QVERIFY2(feedback.startsWith(
                 QStringLiteral("Wrong. You chose A. The correct answer is B: Choice A of 3.")),
             qPrintable(feedback));
    QVERIFY(feedback.contains(QStringLiteral("Explanation: Explanation 3")));
    // The correct choice is marked where it is shown, and the feedback has the focus.
    for (int p = 1; p <= 4; ++p)
        QCOMPARE(control<QLabel>(practice, QStringLiteral("lblCorrect%1").arg(p))->isVisible(),
                 p == 2);
    QCOMPARE(QApplication::focusWidget(),
             control<QWidget>(practice, QStringLiteral("txtFeedback")));
    // A checked answer is locked.
    pressKey(Qt::Key_B);
    QCOMPARE(session().currentItem().givenLetters(), QStringLiteral("C"));
    QVERIFY(!control<QPushButton>(practice, QStringLiteral("cmdCheck"))->isEnabled());
    // The next question shows no feedback until it is checked; Show Answer shows the answer
    // without locking it.
    goToId(4);
    QVERIFY(!control<QWidget>(practice, QStringLiteral("txtFeedback"))->isVisible());
    const qint64 id = 4;
    QTest::mouseClick(control<QPushButton>(practice, QStringLiteral("cmdShowAnswer")),
                      Qt::LeftButton);
    QCOMPARE(shownText(practice, QStringLiteral("txtFeedback")),
             QStringLiteral("The correct answer is A: Choice A of %1.\nExplanation: "
                            "Explanation %1")
                 .arg(id));
    QVERIFY(!session().currentItem().checked);
    pressKey(Qt::Key_2);
    QCOMPARE(session().currentItem().givenLetters(), QStringLiteral("B"));
}

// The feedback of question 4 (A right) with its answer A as given.
void PracticeScreensTest::feedbackEndsTheAnswerOnce_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("no stop of its own") << "Seven"
                                        << "The correct answer is A: Seven.";
    QTest::newRow("a full stop") << "It is seven."
                                 << "The correct answer is A: It is seven.";
    QTest::newRow("a question") << "Is it seven?"
                                << "The correct answer is A: Is it seven?";
    QTest::newRow("an exclamation") << "Seven!"
                                    << "The correct answer is A: Seven!";
}

void PracticeScreensTest::feedbackEndsTheAnswerOnce()
{
    QFETCH(QString, answer);
    QFETCH(QString, verdict);
    for (const QString& table : {Schema::examTable(1), Schema::keyTable(1)})
        execute(QStringLiteral("UPDATE %1 SET answer1 = ? WHERE ID = 4").arg(table), {answer});
    SessionChoice choice;
    choice.feedbackEach = true;
    startSession(choice);
    goToId(4);
    pressKey(Qt::Key_A);
    pressKey(Qt::Key_Return);
    // The verdict on the first line, the explanation on the next, as the arrows read them.
    QCOMPARE(shownText(practice, QStringLiteral("txtFeedback")),
             QStringLiteral("Right. %1\nExplanation: Explanation 4").arg(verdict));
}

void PracticeScreensTest::shuffledAnswersAreScoredAndReviewedInOwnTerms()
{
    SessionChoice choice;
    choice.feedbackEach = false;
    startSession(choice, {{3, {2, 0, 3, 1}}, {4, {1, 2, 3, 0}}, {1, {1, 0, 2, 3}}});
    goToId(3);
    pressKey(Qt::Key_B); // own A: right
    goToId(4);
    pressKey(Qt::Key_A); // own B: wrong
    goToId(1);
    pressKey(Qt::Key_1); // own B of two: right
    screen()->endSession();
    QVERIFY(isShown(result));
    QVERIFY(!isShown(practice));
    QCOMPARE(shownText(result, QStringLiteral("lblResult")),
             QStringLiteral("Right: 2 of %1 (33%)").arg(questionCount));
    activate(windows().find(result));
    QCOMPARE(QApplication::focusWidget(), control<QWidget>(result, QStringLiteral("lblResult")));
    auto* table = control<QTableWidget>(result, QStringLiteral("grdCategories"));
    QCOMPARE(table->rowCount(), 2);
    // The wrong answers: the four not answered right, question 4 among them.
    auto* wrong = control<QListWidget>(result, QStringLiteral("lstWrong"));
    QCOMPARE(wrong->count(), questionCount - 2);
    int row = -1;
    for (int r = 0; r < wrong->count(); ++r)
        if (wrong->item(r)->text().endsWith(QStringLiteral(": Question 4")))
            row = r;
    QVERIFY(row >= 0);
    wrong->setCurrentRow(row);
    // In the question's own order: its choice B given, A correct.
    QCOMPARE(shownText(result, QStringLiteral("txtAnswer1")), QStringLiteral("Choice A of 4"));
    const bool yours[] = {false, true, false, false};
    const bool correct[] = {true, false, false, false};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(
            control<QCheckBox>(result, QStringLiteral("chkYourChoice%1").arg(i + 1))->isChecked(),
            yours[i]);
        QCOMPARE(control<QCheckBox>(result, QStringLiteral("chkCorrect%1").arg(i + 1))->isChecked(),
                 correct[i]);
    }
    QCOMPARE(shownText(result, QStringLiteral("txtExplanation")), QStringLiteral("Explanation 4"));
    QTest::mouseClick(control<QPushButton>(result, QStringLiteral("cmdClose")), Qt::LeftButton);
    QVERIFY(isShown(mainWindow));
    // The next session's choice shows the result in each category.
    menuItem(QStringLiteral("mnuPracticeNew"))->trigger();
    auto* list = control<QListWidget>(newSession, QStringLiteral("lstCategories"));
    QCOMPARE(list->item(0)->text(), QStringLiteral("Category 0 (3 questions, last result 66%)"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("Category 1 (3 questions, last result 0%)"));
}

void PracticeScreensTest::rulesDecideWhatTheScreenOffers_data()
{
    QTest::addColumn<bool>("examDay");
    QTest::addColumn<bool>("feedbackEach");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("check");
    QTest::addColumn<bool>("helps"); // Pause and Show Answer
    QTest::newRow("feedback after each") << false << true << 0 << true << true;
    QTest::newRow("feedback at the end, timed") << false << false << 5 << false << true;
    QTest::newRow("exam-day rules") << true << true << 5 << false << false;
}

void PracticeScreensTest::rulesDecideWhatTheScreenOffers()
{
    QFETCH(bool, examDay);
    QFETCH(bool, feedbackEach);
    QFETCH(int, minutes);
    QFETCH(bool, check);
    QFETCH(bool, helps);
    SessionChoice choice;
    choice.examDayRules = examDay;
    choice.feedbackEach = feedbackEach;
    choice.minutes = minutes;
    startSession(choice);
    auto shown = [](const char* name) {
        return control<QWidget>(practice, QString::fromLatin1(name))->isVisible();
    };
    QCOMPARE(shown("cmdCheck"), check);
    QCOMPARE(shown("cmdPause"), helps);
    QCOMPARE(shown("cmdShowAnswer"), helps);
    QCOMPARE(shown("lblClock"), minutes > 0);
    // Enter checks only where Check is offered.
    pressKey(Qt::Key_A);
    pressKey(Qt::Key_Return);
    QCOMPARE(session().currentItem().checked, check);
    QCOMPARE(shown("txtFeedback"), check);
}

void PracticeScreensTest::timedSessionEndsWhenTimeIsUp_data()
{
    QTest::addColumn<bool>("examDay");
    QTest::newRow("practice rules") << false;
    QTest::newRow("exam-day rules") << true;
}

void PracticeScreensTest::timedSessionEndsWhenTimeIsUp()
{
    QFETCH(bool, examDay);
    SessionChoice choice;
    choice.examDayRules = examDay;
    choice.minutes = 1;
    startSession(choice);
    QCOMPARE(shownText(practice, QStringLiteral("lblClock")), QStringLiteral("00:01:00"));
    for (int s = 0; s < 59; ++s)
        screen()->tick();
    QCOMPARE(shownText(practice, QStringLiteral("lblClock")), QStringLiteral("00:00:01"));
    QVERIFY(isShown(practice));
    screen()->tick();
    QVERIFY(isShown(result));
    QVERIFY(!isShown(practice));
    QVERIFY(m_messages.isEmpty()); // no question asked at the end of the time
    QCOMPARE(shownText(result, QStringLiteral("lblTimeUsed")), QStringLiteral("00:01:00"));
}

void PracticeScreensTest::retakeMistakes()
{
    // None yet: a plain message, and the main window stays.
    menuItem(QStringLiteral("mnuPracticeMistakes"))->trigger();
    QCOMPARE(m_messages, QStringList{QStringLiteral(
                             "You have no mistakes to retake. Every question you answered wrong "
                             "has been answered right since.")});
    QVERIFY(!isShown(practice));
    QVERIFY(isShown(mainWindow));
    // A session with one question answered wrong and the others right.
    startSession(SessionChoice{});
    for (int k = 0; k < session().count(); ++k) {
        QVERIFY(screen()->goToQuestion(k + 1));
        const SessionItem& item = session().currentItem();
        const bool wrong = item.question.ref.id == 5;
        for (int p = 0; p < item.choiceCount(); ++p)
            if (item.question.key[size_t(item.ownChoice(p))] != wrong)
                screen()->chooseAt(p);
        QCOMPARE(session().currentItem().right(), !wrong);
    }
    screen()->endNow();
    QTest::mouseClick(control<QPushButton>(result, QStringLiteral("cmdClose")), Qt::LeftButton);
    // Retake asks that one question.
    menuItem(QStringLiteral("mnuPracticeMistakes"))->trigger();
    QVERIFY(isShown(practice));
    QVERIFY(!isShown(mainWindow));
    QCOMPARE(shownText(practice, QStringLiteral("lblQuestionNumber")),
             QStringLiteral("Question 1 of 1"));
    QCOMPARE(shownText(practice, QStringLiteral("txtQuestion")), QStringLiteral("Question 5"));
}

// Questions come back when they are due: the menu counts them for the day, a review asks the
// most overdue first up to the size the candidate set, and with none due it says when.
void PracticeScreensTest::reviewDueQuestions()
{
    PracticeRun::setClock([] { return QDateTime(QDate(2026, 5, 1), QTime(9, 0)); });
    auto* menu = windows().find(mainWindow)->findChild<QMenu*>(QStringLiteral("mnuPractice"));
    QAction* due = menuItem(QStringLiteral("mnuPracticeDue"));
    emit menu->aboutToShow();
    QCOMPARE(due->text(), QStringLiteral("Review &Due Questions (0)"));
    due->trigger();
    QCOMPARE(m_messages, QStringList{QStringLiteral(
                             "No questions are due for review. A question comes up for review "
                             "once you have answered it in an exam or a practice session.")});
    QVERIFY(!isShown(practice));

    // Wrong on April 20 (due April 21), right on April 28 (due May 1), right on April 30 (due
    // May 3).
    const History history(History::fileFor(bankName()));
    for (const auto& [when, id, right] :
         {std::tuple{"2026-04-28T10:00:00", 3, true}, std::tuple{"2026-04-20T10:00:00", 5, false},
          std::tuple{"2026-04-30T10:00:00", 2, true}}) {
        Attempt a;
        a.takenAt = QDateTime::fromString(QString::fromLatin1(when), Qt::ISODate);
        a.edition = QStringLiteral("pro");
        a.kind = RunKind::Practice;
        a.asked = 1;
        a.questions = {{{1, id}, QStringLiteral("A"), right, 5, false}};
        history.record(a);
    }
    emit menu->aboutToShow();
    QCOMPARE(due->text(), QStringLiteral("Review &Due Questions (2)"));

    // One question at a time; an answer out of range is asked again.
    QStringList answers = {QStringLiteral("0"), QStringLiteral("1")};
    QStringList shown;
    Ops::setInputBoxHandler([&](const QString& current) {
        shown.append(current);
        return answers.takeFirst();
    });
    m_messages.clear();
    menuItem(QStringLiteral("mnuPracticeDueSize"))->trigger();
    QCOMPARE(shown, (QStringList{"20", "20"}));
    QCOMPARE(m_messages, QStringList{QStringLiteral("Type a whole number from 1 to 1000.")});
    QCOMPARE(history.dueLimit(), 1);

    for (const int id : {5, 3}) { // the most overdue first
        due->trigger();
        QVERIFY(isShown(practice));
        QCOMPARE(shownText(practice, QStringLiteral("lblQuestionNumber")),
                 QStringLiteral("Question 1 of 1"));
        QCOMPARE(shownText(practice, QStringLiteral("txtQuestion")),
                 QStringLiteral("Question %1").arg(id));
        QVERIFY(session().feedbackEach());
        const SessionItem& item = session().currentItem();
        for (int p = 0; p < item.choiceCount(); ++p)
            if (item.question.key[size_t(item.ownChoice(p))])
                screen()->chooseAt(p);
        screen()->endNow();
        QTest::mouseClick(control<QPushButton>(result, QStringLiteral("cmdClose")), Qt::LeftButton);
    }
    // Both answered today: none is due before May 3.
    emit menu->aboutToShow();
    QCOMPARE(due->text(), QStringLiteral("Review &Due Questions (0)"));
    m_messages.clear();
    due->trigger();
    QCOMPARE(m_messages,
             QStringList{QStringLiteral("No questions are due for review today. The next one is "
                                        "due on %1.")
                             .arg(QLocale().toString(QDate(2026, 5, 3), QLocale::LongFormat))});
    QVERIFY(!isShown(practice));
}

// A session of given questions (as the progress window's most missed starts one): only the
// edition's questions that the bank holds, each once, in the order given; never over a session
// that is running.
void PracticeScreensTest::practiseGivenQuestions()
{
    Window* w = windows().window(practice);
    const auto practise = [w](const QList<qint64>& pairs) {
        QVERIFY(QMetaObject::invokeMethod(w, "practiseQuestions", Q_ARG(QList<qint64>, pairs)));
    };
    practise({1, 4, 9, 1, 1, 99, 1, 2, 1, 4});
    QVERIFY(isShown(practice));
    QCOMPARE(session().count(), 2);
    QCOMPARE(session().item(0).question.ref, (QuestionRef{1, 4}));
    QCOMPARE(session().item(1).question.ref, (QuestionRef{1, 2}));
    QCOMPARE(shownText(practice, QStringLiteral("txtQuestion")), QStringLiteral("Question 4"));
    screen()->chooseAt(0);
    practise({1, 1});
    QCOMPARE(m_messages, QStringList{QStringLiteral("A practice session is running. End it "
                                                    "before you start another.")});
    QCOMPARE(session().count(), 2);
    QVERIFY(session().item(0).answered());
    screen()->endNow();
    QTest::mouseClick(control<QPushButton>(result, QStringLiteral("cmdClose")), Qt::LeftButton);
    m_messages.clear();
    practise({1, 99, 7, 1});
    QCOMPARE(m_messages,
             QStringList{QStringLiteral("None of the chosen questions can be asked now.")});
    QVERIFY(!isShown(practice));
}

void PracticeScreensTest::exhibitOpensOverTheSessionAndComesBack()
{
    // An exam and a review left behind earlier in the run: the exhibit must not go back to them.
    sharedState().ExamMode = 11;
    sharedState().WrongAnswersMode = 1;
    execute(QStringLiteral("UPDATE exam1 SET diagram1 = 'plan.png' WHERE ID = 3"));
    QPixmap picture(40, 30);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(QStringLiteral("plan.png")));
    startSession(SessionChoice{});
    auto* exhibit = control<QAbstractButton>(practice, QStringLiteral("Picture1"));
    goToId(4);
    QVERIFY(!exhibit->isVisible());
    goToId(3);
    QVERIFY(exhibit->isVisible());
    QTest::mouseClick(exhibit, Qt::LeftButton);
    QVERIFY(isShown(QStringLiteral("Form2C")));
    QVERIFY(isShown(practice));
    QTest::mouseClick(control<QPushButton>(QStringLiteral("Form2C"), QStringLiteral("Command1")),
                      Qt::LeftButton);
    QVERIFY(!isShown(QStringLiteral("Form2C")));
    QVERIFY(isShown(practice));
    for (const char* other : {"Form11", "Form41", "Form211", "Form1"})
        QVERIFY2(!isShown(QString::fromLatin1(other)), other);
}

void PracticeScreensTest::overviewListsTheSessionAndJumps()
{
    startSession(SessionChoice{});
    QVERIFY(screen()->goToQuestion(2));
    pressKey(Qt::Key_A);
    QTest::mouseClick(control<QCheckBox>(practice, QStringLiteral("chkMark")), Qt::LeftButton);
    QVERIFY(session().currentItem().marked);
    QTest::mouseClick(control<QPushButton>(practice, QStringLiteral("cmdOverview")),
                      Qt::LeftButton);
    const QString overview = QStringLiteral("frmOverview");
    QVERIFY(isShown(overview));
    QVERIFY(!isShown(practice));
    auto* table = control<QTableWidget>(overview, QStringLiteral("grdOverview"));
    QCOMPARE(table->rowCount(), questionCount);
    // The table starts at the question on the practice screen.
    QCOMPARE(table->currentRow(), 1);
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("Answered"));
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("Marked"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("Not answered"));
    // A jump shows that question on the practice screen.
    table->selectRow(4);
    QTest::mouseClick(control<QPushButton>(overview, QStringLiteral("cmdGoTo")), Qt::LeftButton);
    QVERIFY(!isShown(overview));
    QVERIFY(isShown(practice));
    QCOMPARE(session().current(), 4);
    QCOMPARE(shownText(practice, QStringLiteral("lblQuestionNumber")),
             QStringLiteral("Question 5 of %1").arg(questionCount));
}

QTEST_MAIN(PracticeScreensTest)
#include "test_practice_screens.moc"
