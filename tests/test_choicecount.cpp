// Questions with two, three or four choices, and true/false questions: every screen shows a
// question's own choices only, scoring never counts the others, and the bank check reports a
// question whose choices are not two to four leading ones.
#include "app/Windows.h"
#include "bankops/BankCheck.h"
#include "editions/Edition.h"
#include "results/ScoreStatements.h"
#include "shell/SharedState.h"
#include "shell/WindowRegistry.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "taking/ExamScreen.h"
#include "tests/support/AccessibleSupport.h"
#include "tests/support/ScreenSupport.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSqlQuery>
#include <QTest>

namespace {

// The shaped questions of the fixture bank; the rest of the draw has four choices, key A.
struct Shape {
    // Question ID in the fixture bank; IDs not listed keep the four-choice default, e.g. ID 3.
    int id;
    // Texts of choices A to D; an empty string is a choice that does not exist.
    QStringList answers;
    const char* type;
    // Key flags for choices A to D, 1 meaning correct.
    int key[4];
};
// Two, three and true/false single-answer questions and two multiple-answer shapes; e.g. ID 2 has
// three choices with key C, and ID 5 has key A and C.
const Shape shapes[] = {
    {1, {"Alpha", "Beta", "", ""}, "single_answer", {0, 1, 0, 0}},
    {2, {"Alpha", "Beta", "Gamma", ""}, "single_answer", {0, 0, 1, 0}},
    {4, {"True", "False", "", ""}, "single_answer", {0, 1, 0, 0}},
    {5, {"Alpha", "Beta", "Gamma", ""}, "multiple_answer", {1, 0, 1, 0}},
    {6, {"Alpha", "Beta", "", ""}, "multiple_answer", {1, 1, 0, 0}},
};

// Sets one question's texts, type and key in every exam table and key of `file`.
void shapeQuestion(const QString& file, int id, const QStringList& answers, const QString& type,
                   const int (&key)[4])
{
    // The same shape goes into every exam of the edition, so each exam draws identical questions
    // for that ID.
    for (int n = 1; n <= editionSettings().ExamCount; ++n) {
        // Texts and type go into both the exam table and its key table, which the bank check
        // compares against each other.
        for (const QString& table : {Schema::examTable(n), Schema::keyTable(n)})
            executeOn(file,
                      QStringLiteral("UPDATE %1 SET answer1 = ?, answer2 = ?, answer3 = ?, "
                                     "answer4 = ?, question_type = ? WHERE ID = ?")
                          .arg(table),
                      {answers[0], answers[1], answers[2], answers[3], type, id});
        // Correct flags go into the key table only; the exam table's flags hold the taker's
        // choices and are left as they are.
        executeOn(file,
                  QStringLiteral("UPDATE %1 SET correctanswer1 = ?, correctanswer2 = ?, "
                                 "correctanswer3 = ?, correctanswer4 = ? WHERE ID = ?")
                      .arg(Schema::keyTable(n)),
                  {key[0], key[1], key[2], key[3], id});
    }
}

void makeChoiceBank()
{
    QVector<TestQuestion> questions = questionRange(drawSize);
    // The shapes are applied after the bank is made, overwriting the default texts of those IDs.
    makeBank(bankName(), editionSettings().ExamCount, questions);
    for (const Shape& s : shapes)
        shapeQuestion(bankName(), s.id, s.answers, QString::fromLatin1(s.type), s.key);
}

// Shaped questions return their own choice A. Others return the default text the checks expect for
// choice A, e.g. ID 3 gives "Choice A of 3".
QString firstAnswer(int id)
{
    for (const Shape& s : shapes)
        if (s.id == id)
            return s.answers[0];
    return QStringLiteral("Choice A of %1").arg(id);
}

QWidget* window(const QString& name)
{
    return windows().find(name);
}

template <typename T = QWidget> T* child(const QString& window, const QString& name)
{
    // A missing control only logs a warning and returns null, so the caller's QVERIFY reports the
    // failure with the name printed here.
    T* found = control<T>(window, name);
    if (!found)
        qWarning("no control %s.%s", qPrintable(window), qPrintable(name));
    return found;
}

// Tab from the focused control round the window: the controls that take the focus.
QSet<QWidget*> tabStops(QWidget* w)
{
    // The window must be active for focus and Tab keys to reach it. An empty result lets the
    // caller fail on an empty set.
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w))
        return {};
    if (!QApplication::focusWidget())
        return {};
    QSet<QWidget*> seen;
    // Tab is pressed from whichever control has focus. The set stops growing once focus cycles, so
    // 60 presses must exceed the window's number of stops.
    for (int i = 0; i < 60; ++i) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused)
            break;
        seen.insert(focused);
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    return seen;
}

// Each choice row's controls are shown, enabled, reached by Tab and read out, for the
// question's `count` choices; the others are hidden, disabled, never reached and invisible to a
// screen reader. `rows[i]` lists choice i + 1's controls. An option group is one Tab stop, on
// its selected option: one of the shown options is reached.
void checkRows(const QString& windowName, const QVector<QStringList>& rows, int count)
{
    QWidget* w = window(windowName);
    QVERIFY(w && w->isVisible());
    const QSet<QWidget*> stops = tabStops(w);
    QVERIFY(!stops.isEmpty());
    int options = 0;
    int optionStops = 0;
    // Row i is shown exactly when i < count, e.g. count 3 shows rows 0 to 2 and hides row 3.
    for (int i = 0; i < 4; ++i) {
        const bool shown = i < count;
        for (const QString& name : rows[i]) {
            QWidget* c = child(windowName, name);
            QVERIFY(c);
            const QString where = windowName + u'.' + name;
            // isVisibleTo(w) judges the control against its window alone, independent of whether
            // the window itself is on screen.
            QVERIFY2(c->isVisibleTo(w) == shown, qPrintable(where));
            QVERIFY2(c->isEnabled() == shown, qPrintable(where));
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c);
            // A hidden choice must also be reported invisible to assistive technology, not merely
            // hidden on screen.
            QVERIFY2(a && a->state().invisible == !shown, qPrintable(where));
            if (!shown) {
                QVERIFY2(!stops.contains(c), qPrintable(where));
            } else if (name.startsWith(QLatin1String("Option"))) {
                ++options;
                optionStops += stops.contains(c);
            } else {
                QVERIFY2(stops.contains(c), qPrintable(where));
            }
        }
    }
    // With any shown option, exactly one was reached; rows of check boxes have no options and
    // require none.
    QCOMPARE(optionStops, options ? 1 : 0);
}

// The answer boxes of choices A to D are named text2_1, text2_2, text2_4 and text2_5, so the names
// are listed rather than built from the index.
const QStringList examAnswerNames{"text2_1", "text2_2", "text2_4", "text2_5"};

// The exam screen's (and the key review's) rows: the option buttons of a single-answer
// question, the check boxes of the others, with the answer boxes.
QVector<QStringList> choiceRows(bool single)
{
    QVector<QStringList> rows;
    for (int i = 0; i < 4; ++i)
        rows.append({(single ? QStringLiteral("Option%1") : QStringLiteral("Check%1")).arg(i + 1),
                     examAnswerNames[i]});
    return rows;
}

ExamScreen* exam()
{
    // Null when Form211 is not shown or is not an ExamScreen.
    return qobject_cast<ExamScreen*>(window(QStringLiteral("Form211")));
}

int shownId(const QString& w)
{
    // The screen shows the current question's ID in Text1.
    return shownText(w, QStringLiteral("Text1")).toInt();
}

void openExamAt(int id)
{
    // ExamMode is set before the screen is shown. Next is pressed at most drawSize times until the
    // wanted ID appears; if it never does, the comparison below fails.
    sharedState().ExamMode = 1;
    QVERIFY(windows().show(QStringLiteral("Form211")));
    for (int i = 0; i < drawSize && shownId(QStringLiteral("Form211")) != id; ++i)
        exam()->CmdNextQ_Click();
    QCOMPARE(shownId(QStringLiteral("Form211")), id);
}

int examFlag(int id, int n)
{
    // Reads the taker's flag for choice n of a question in exam1, 1 when chosen.
    return queryInt(QStringLiteral("SELECT correctanswer%1 FROM exam1 WHERE ID = ?").arg(n), {id});
}

// The IDs a scoring statement lists.
QSet<int> listed(const QString& statement)
{
    // Runs a scoring statement against the bank and collects the first column of each row as
    // question IDs.
    Database db = Database::open(bankName());
    QSqlQuery q = db.query(statement);
    QSet<int> ids;
    while (q.next())
        ids.insert(q.value(0).toInt());
    return ids;
}

} // namespace

class ChoiceCountTest : public QObject {
    Q_OBJECT
private slots:
    // The windows are registered once, before any test function runs.
    void initTestCase() { registerAllWindows(); }
    void init();
    // Every window is released so the next test starts with none open.
    void cleanup() { windows().releaseAll(); }

    void screensShowTheQuestionsChoices_data();
    void screensShowTheQuestionsChoices();
    void arrowsNeverSelectAMissingChoice();
    void threeChoiceAnswerScores();
    void missingChoicesNeverCount_data();
    void missingChoicesNeverCount();
    void keyReviewSavesOnlyItsChoices();
    void bankCheckFindings_data();
    void bankCheckFindings();
};

void ChoiceCountTest::init()
{
    // Assigning a fresh SharedState clears the mode and anything a previous test left, before the
    // main window Form1 is shown.
    sharedState() = SharedState();
    windows().show(QStringLiteral("Form1"));
}

void ChoiceCountTest::screensShowTheQuestionsChoices_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("single");
    // id is the fixture question and count the number of choices it shows. single picks option
    // buttons over check boxes for the exam screen and the key review.
    QTest::newRow("two choices") << 1 << 2 << true;
    QTest::newRow("three choices") << 2 << 3 << true;
    QTest::newRow("four choices") << 3 << 4 << true;
    QTest::newRow("true/false") << 4 << 2 << true;
    QTest::newRow("three choices, multiple answers") << 5 << 3 << false;
    QTest::newRow("two choices, multiple answers") << 6 << 2 << false;
}

void ChoiceCountTest::screensShowTheQuestionsChoices()
{
    QFETCH(int, id);
    QFETCH(int, count);
    QFETCH(bool, single);
    WorkingDirectory dir;
    // The bank is made inside the working directory, so each row starts from a fresh copy of it.
    makeChoiceBank();

    // The exam screen.
    openExamAt(id);
    checkRows(QStringLiteral("Form211"), choiceRows(single), count);
    // The first choice is announced with its letter, e.g. ID 4 reads "A: True".
    QCOMPARE(accessibleName(child(QStringLiteral("Form211"),
                                  single ? QStringLiteral("Option1") : QStringLiteral("Check1"))),
             QStringLiteral("A: ") + firstAnswer(id));
    QVERIFY(accessibilityFindings(window(QStringLiteral("Form211"))).isEmpty());

    // Show-answer.
    QTest::mouseClick(child<QPushButton>(QStringLiteral("Form211"), QStringLiteral("Command1")),
                      Qt::LeftButton);
    // The show-answer window (Form5) uses check boxes for every type, with answer boxes text2_2 to
    // text2_5.
    QVector<QStringList> shownRows;
    for (int i = 0; i < 4; ++i)
        shownRows.append(
            {QStringLiteral("Check%1").arg(i + 1), QStringLiteral("text2_%1").arg(i + 2)});
    checkRows(QStringLiteral("Form5"), shownRows, count);
    windows().releaseAll();

    // The answer-key review.
    windows().show(QStringLiteral("Form1"));
    // The menu action menuFileSubExam1 opens the key review for exam 1 (Form11).
    windows()
        .window(QStringLiteral("Form1"))
        ->findChild<QAction*>(QStringLiteral("menuFileSubExam1"))
        ->trigger();
    auto* review = window(QStringLiteral("Form11"));
    QVERIFY(review);
    // Next is clicked at most drawSize times, until the wanted ID is shown.
    for (int i = 0; i < drawSize && shownId(QStringLiteral("Form11")) != id; ++i)
        QTest::mouseClick(child<QPushButton>(QStringLiteral("Form11"), QStringLiteral("CmdNextQ")),
                          Qt::LeftButton);
    QCOMPARE(shownId(QStringLiteral("Form11")), id);
    checkRows(QStringLiteral("Form11"), choiceRows(single), count);
    windows().releaseAll();

    // The wrong-answer review, with the question answered wrongly.
    windows().show(QStringLiteral("Form1"));
    // The draw is replaced by this one question at position 1, so the wrong-answer review opens on
    // it.
    execute(QStringLiteral("DELETE FROM tblrandom"));
    execute(QStringLiteral("INSERT INTO tblrandom VALUES (1, ?)"), {id});
    // Choice A is set to the opposite of the key's flag, e.g. key A = 0 gives answer A = 1, so the
    // answer is always wrong and the question is listed.
    execute(QStringLiteral("UPDATE exam1 SET correctanswer1 = 1 - (SELECT correctanswer1 FROM "
                           "exam11 WHERE exam11.ID = exam1.ID) WHERE ID = ?"),
            {id});
    sharedState().ExamMode = 1;
    QVERIFY(windows().show(QStringLiteral("Form41")));
    QCOMPARE(shownText(QStringLiteral("Form41"), QStringLiteral("Text2")), firstAnswer(id));
    // Each review row has the correct-answer box, the answer text and the taker's choice box.
    const QStringList correct{"Chk1", "chk2", "ch3", "Ch4"};
    QVector<QStringList> reviewRows;
    for (int i = 0; i < 4; ++i)
        reviewRows.append({correct[i], QStringLiteral("Text%1").arg(i + 2),
                           QStringLiteral("ChkYourChoice%1").arg(i + 1)});
    checkRows(QStringLiteral("Form41"), reviewRows, count);
}

// Arrow keys move in the option group among the shown options only.
void ChoiceCountTest::arrowsNeverSelectAMissingChoice()
{
    WorkingDirectory dir;
    makeChoiceBank();
    openExamAt(2);
    // Question 2 has three choices, so Option3 is the last shown option.
    auto* third = child<QRadioButton>(QStringLiteral("Form211"), QStringLiteral("Option3"));
    QTest::mouseClick(third, Qt::LeftButton);
    QVERIFY(third->isChecked());
    exam()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(exam()));
    third->setFocus();
    // Down and Right from the last shown choice must not move the selection to the hidden fourth.
    // Check4 of the hidden check-box set must stay clear too.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Down}) {
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), key);
        QVERIFY(!child<QRadioButton>(QStringLiteral("Form211"), QStringLiteral("Option4"))
                     ->isChecked());
        QVERIFY(
            !child<QCheckBox>(QStringLiteral("Form211"), QStringLiteral("Check4"))->isChecked());
    }
}

// Chosen on the screen and stored by moving on, choice C of a three-choice question scores right.
void ChoiceCountTest::threeChoiceAnswerScores()
{
    WorkingDirectory dir;
    makeChoiceBank();
    openExamAt(2);
    QTest::mouseClick(child<QRadioButton>(QStringLiteral("Form211"), QStringLiteral("Option3")),
                      Qt::LeftButton);
    // Moving on stores the selection in exam1; the flags below read what was stored.
    exam()->CmdNextQ_Click();
    QCOMPARE(examFlag(2, 3), 1);
    QCOMPARE(examFlag(2, 4), 0);
    // The right-answer statement must list the question and the wrong-answer statement must not,
    // so choice C counts as a real choice.
    QVERIFY(listed(ScoreStatements::rightAnswers(1)).contains(2));
    QVERIFY(!listed(ScoreStatements::wrongAnswers(1)).contains(2));
}

void ChoiceCountTest::missingChoicesNeverCount_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QVector<int>>("key");
    QTest::addColumn<QVector<int>>("chosen");
    QTest::addColumn<bool>("right");
    const QStringList three{"Alpha", "Beta", "Gamma", ""};
    const QStringList trueFalse{"True", "False", "", ""};
    // The key and the taker's choices are given as flags for choices A to D.
    QTest::newRow("three, right") << three << QVector{0, 0, 1, 0} << QVector{0, 0, 1, 0} << true;
    QTest::newRow("three, wrong") << three << QVector{0, 0, 1, 0} << QVector{0, 1, 0, 0} << false;
    // A key or answer flag on D, which has no text, is ignored, so the answer still scores right.
    QTest::newRow("three, a stray key flag on D")
        << three << QVector{0, 0, 1, 1} << QVector{0, 0, 1, 0} << true;
    QTest::newRow("three, a stray answer flag on D")
        << three << QVector{0, 0, 1, 0} << QVector{0, 0, 1, 1} << true;
    QTest::newRow("true/false, right")
        << trueFalse << QVector{1, 0, 0, 0} << QVector{1, 0, 0, 0} << true;
    QTest::newRow("true/false, wrong")
        << trueFalse << QVector{1, 0, 0, 0} << QVector{0, 1, 0, 0} << false;
    // With C empty, D is not shown even though it has text, so its key flag does not count and A
    // alone is right. In the next row, four choices make the same answer wrong.
    QTest::newRow("gap: D is not a choice") << QStringList{"Alpha", "Beta", "", "Delta"}
                                            << QVector{1, 0, 0, 1} << QVector{1, 0, 0, 0} << true;
    QTest::newRow("four, D counts") << QStringList{"Alpha", "Beta", "Gamma", "Delta"}
                                    << QVector{1, 0, 0, 1} << QVector{1, 0, 0, 0} << false;
}

void ChoiceCountTest::missingChoicesNeverCount()
{
    QFETCH(QStringList, answers);
    QFETCH(QVector<int>, key);
    QFETCH(QVector<int>, chosen);
    QFETCH(bool, right);
    WorkingDirectory dir;
    // Two questions and a one-question draw keep the scoring lists easy to read.
    makeBank(bankName(), editionSettings().ExamCount, questionRange(2));
    const int flags[4] = {key[0], key[1], key[2], key[3]};
    // The type is multiple_answer so that several key flags are allowed.
    shapeQuestion(bankName(), 1, answers, QStringLiteral("multiple_answer"), flags);
    execute(QStringLiteral("INSERT INTO tblrandom VALUES (1, 1)"));
    // The taker's choices are written straight into exam1, as if stored by the screen.
    execute(QStringLiteral("UPDATE exam1 SET correctanswer1 = ?, correctanswer2 = ?, "
                           "correctanswer3 = ?, correctanswer4 = ? WHERE ID = 1"),
            {chosen[0], chosen[1], chosen[2], chosen[3]});
    // Right and wrong are exclusive: the question is in exactly one of the two lists.
    QCOMPARE(listed(ScoreStatements::rightAnswers(1)).contains(1), right);
    QCOMPARE(listed(ScoreStatements::wrongAnswers(1)).contains(1), !right);
    const QString category =
        QString::number(queryInt(QStringLiteral("SELECT catid FROM exam1 WHERE ID = 1")));
    // The category statement lists the category of each right answer; only question 1 is drawn.
    QCOMPARE(!listed(ScoreStatements::categoryRightAnswers(1) + category).isEmpty(), right);
}

// Editing the key of a three-choice question offers three check boxes; saving leaves D No.
void ChoiceCountTest::keyReviewSavesOnlyItsChoices()
{
    WorkingDirectory dir;
    makeChoiceBank();
    windows()
        .window(QStringLiteral("Form1"))
        ->findChild<QAction*>(QStringLiteral("menuFileSubExam1"))
        ->trigger();
    // Question 5 has three choices and the key A and C.
    for (int i = 0; i < drawSize && shownId(QStringLiteral("Form11")) != 5; ++i)
        QTest::mouseClick(child<QPushButton>(QStringLiteral("Form11"), QStringLiteral("CmdNextQ")),
                          Qt::LeftButton);
    QCOMPARE(shownId(QStringLiteral("Form11")), 5);
    // The key was A and C; each click turns a tick over.
    for (int n = 1; n <= 3; ++n)
        QTest::mouseClick(
            child<QCheckBox>(QStringLiteral("Form11"), QStringLiteral("Check%1").arg(n)),
            Qt::LeftButton);
    // A hidden check box takes no click.
    auto* fourth = child<QCheckBox>(QStringLiteral("Form11"), QStringLiteral("Check4"));
    QTest::mouseClick(fourth, Qt::LeftButton);
    QVERIFY(!fourth->isChecked());
    // Moving to the previous question saves the key being edited.
    QTest::mouseClick(child<QPushButton>(QStringLiteral("Form11"), QStringLiteral("cmdPrevQ")),
                      Qt::LeftButton);
    // The four flags are read as digits A to D, so only B set gives 0100, read as 100; any tick on
    // the hidden D would add 1.
    QCOMPARE(
        queryInt(QStringLiteral("SELECT correctanswer1 * 1000 + correctanswer2 * 100 + "
                                "correctanswer3 * 10 + correctanswer4 FROM exam11 WHERE ID = 5")),
        100);
}

void ChoiceCountTest::bankCheckFindings_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVector<int>>("key");
    QTest::addColumn<QStringList>("findings");
    const QString single = QStringLiteral("single_answer");
    const QString multiple = QStringLiteral("multiple_answer");
    QTest::newRow("two") << QStringList{"Alpha", "Beta", "", ""} << single << QVector{0, 1, 0, 0}
                         << QStringList{};
    QTest::newRow("three") << QStringList{"Alpha", "Beta", "Gamma", ""} << multiple
                           << QVector{1, 0, 1, 0} << QStringList{};
    QTest::newRow("four") << QStringList{"Alpha", "Beta", "Gamma", "Delta"} << single
                          << QVector{0, 0, 0, 1} << QStringList{};
    QTest::newRow("true/false") << QStringList{"True", "False", "", ""} << single
                                << QVector{1, 0, 0, 0} << QStringList{};
    // A choice of blanks and line ends counts as empty, so this question has two choices.
    QTest::newRow("blanks are empty") << QStringList{"Alpha", "Beta", " \t\n", ""} << single
                                      << QVector{1, 0, 0, 0} << QStringList{};
    QTest::newRow("one choice") << QStringList{"Alpha", "", "", ""} << single << QVector{1, 0, 0, 0}
                                << QStringList{"1 choice; a question needs at least two"};
    // Findings are listed in the order the check gives them; the list is compared as a whole.
    QTest::newRow("no choice") << QStringList{"", "", "", ""} << multiple << QVector{0, 0, 0, 0}
                               << QStringList{"0 choices; a question needs at least two",
                                              "no correct choice in the key"};
    QTest::newRow("gap") << QStringList{"Alpha", "Beta", "", "Delta"} << single
                         << QVector{1, 0, 0, 0}
                         << QStringList{"choice C is empty but choice D after it is not; only "
                                        "the choices before the gap are shown"};
    QTest::newRow("correct empty choice")
        << QStringList{"Alpha", "Beta", "Gamma", ""} << single << QVector{1, 0, 0, 1}
        << QStringList{"choice D is correct in the key but has no text"};
    QTest::newRow("single with two correct")
        << QStringList{"Alpha", "Beta", "Gamma", ""} << single << QVector{1, 1, 0, 0}
        << QStringList{"a single-answer question with 2 correct choices in the key"};
    // "+Delta" gives the exam tables a fourth choice that the key table lacks.
    QTest::newRow("exam table with a choice more")
        << QStringList{"Alpha", "Beta", "Gamma", "+Delta"} << single << QVector{1, 0, 0, 0}
        << QStringList{"4 choices in exam1 but 3 choices in exam11"};
    // The key's only flag is on empty choice C, so both the empty-choice finding and the zero
    // count appear.
    QTest::newRow("single with none among its choices")
        << QStringList{"True", "False", "", ""} << single << QVector{0, 0, 1, 0}
        << QStringList{"choice C is correct in the key but has no text",
                       "a single-answer question with 0 correct choices in the key"};
}

void ChoiceCountTest::bankCheckFindings()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, type);
    QFETCH(QVector<int>, key);
    QFETCH(QStringList, findings);
    WorkingDirectory dir;
    makeBank(bankName(), editionSettings().ExamCount, questionRange(drawSize));
    const int flags[4] = {key[0], key[1], key[2], key[3]};
    // A text marked "+" is in the exam tables only.
    QStringList keyAnswers = answers;
    for (QString& a : keyAnswers)
        if (a.startsWith(u'+'))
            a.clear();
    shapeQuestion(bankName(), 2, keyAnswers, type, flags);
    // Choice D of the exam tables is set again in each exam; in every row but "+Delta" this writes
    // the text already there.
    for (int n = 1; n <= editionSettings().ExamCount; ++n)
        execute(QStringLiteral("UPDATE %1 SET answer4 = ? WHERE ID = 2").arg(Schema::examTable(n)),
                {QString(answers[3]).remove(u'+')});
    QStringList found;
    // Every finding must be about question 2, the only one shaped, while only exam 1's findings
    // are compared, since the same shape is applied in each exam.
    for (const BankFinding& f : checkBank(bankName(), editionSettings())) {
        QVERIFY2(f.id == 2, qPrintable(f.toString()));
        if (f.exam == 1)
            found << f.text;
    }
    // The comparison is order-sensitive, as in the rows with two findings.
    QCOMPARE(found, findings);
}

QTEST_MAIN(ChoiceCountTest)
#include "test_choicecount.moc"
