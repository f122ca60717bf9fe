// The question editor driven through its controls: the questions it refuses to write and why,
// edits written on a move and on Save into both tables, adding, duplicating and deleting,
// the search and the category filter, a chosen picture, and a failing bank.
#include "app/Windows.h"
#include "banklibrary/QuestionEditor.h"
#include "shell/Ops.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "tests/support/ScreenSupport.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>

namespace {

const QString editorName = QStringLiteral("frmQuestionEditor");
// Questions in exam 1 of the bank made before each test. The filter test's rows show them as IDs 1
// to 6, so Add is expected to open ID 7 and Duplicate then ID 8.
constexpr int questionCount = 6;

// qobject_cast gives null when no window of that name is open or it is not a QuestionEditor. Every
// test calls this only after init or its own show() has been verified.
QuestionEditor* editor()
{
    return qobject_cast<QuestionEditor*>(windows().find(editorName));
}

// Looks up a named child of the open editor and logs the name when none is found. A crash on the
// null pointer a caller then uses can be traced to the control it asked for.
template <typename T> T* ctl(const QString& name)
{
    T* found = control<T>(editorName, name);
    if (!found)
        qWarning("no control %s", qPrintable(name));
    return found;
}

// setPlainText goes through the box itself, so the editor's change tracking sees it; tests check
// that hasChanges() turns true after calls like this.
void setBox(const QString& name, const QString& text)
{
    ctl<QPlainTextEdit>(name)->setPlainText(text);
}

// click() does nothing on a disabled button, so a disabled one is reported here. Otherwise the
// test would go on to check a state the click never made.
void press(const QString& name)
{
    QPushButton* b = ctl<QPushButton>(name);
    QVERIFY(b && b->isEnabled());
    b->click();
}

// The editor's status label, where refusals of a move or a Save appear, as well as messages such
// as "Question 1 saved.".
QString status()
{
    return ctl<QLabel>(QStringLiteral("lblStatus"))->text();
}

// Sets the kind by the control as a person does: 0 single, 1 multiple.
void setKind(int kind)
{
    // Set through the combo box, so the editor reacts to its signal. In the multiple kind it shows
    // the chkCorrect boxes and hides the optCorrect buttons, as editsAreWrittenOnMoveAndOnSave
    // checks.
    ctl<QComboBox>(QStringLiteral("cboKind"))->setCurrentIndex(kind);
}

// Marks choices correct: check boxes in a multiple-answer question, the option in a single.
void markCorrect(const QList<int>& choices)
{
    // The kind is read from the combo box at call time, so setKind must come first; choices are
    // numbered 1 to 4. In single mode only the listed options are clicked and the others are not
    // touched here. In multiple mode every box is set, so markCorrect({3}) also clears boxes 1, 2
    // and 4.
    const bool single = ctl<QComboBox>(QStringLiteral("cboKind"))->currentIndex() == 0;
    for (int c = 1; c <= 4; ++c) {
        if (single) {
            if (choices.contains(c))
                ctl<QRadioButton>(QStringLiteral("optCorrect%1").arg(c))->click();
        } else {
            ctl<QCheckBox>(QStringLiteral("chkCorrect%1").arg(c))->setChecked(choices.contains(c));
        }
    }
}

// One row of a table of the bank as text, field by field.
QStringList bankRow(const QString& table, qint64 id)
{
    // Opens its own connection for each call, so it reads what the editor has written to the file.
    // Fields come in column order and an absent ID gives an empty list; the tests take mid(1, 4)
    // for the four answer flags after the first field.
    Database db = Database::open(bankName());
    QSqlQuery q = db.query(QStringLiteral("SELECT * FROM %1 WHERE ID = ?").arg(table), {id});
    QStringList fields;
    if (q.next())
        for (int f = 0; f < q.record().count(); ++f)
            fields.append(q.value(f).toString());
    return fields;
}

QString field(const QString& table, qint64 id, const QString& name)
{
    Database db = Database::open(bankName());
    // "<no row>" tells an absent question apart from an empty field. An empty field reads as an
    // empty string, as answer4 does once its choice is emptied.
    QSqlQuery q = db.query(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(name, table), {id});
    return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
}

// Everything the editor may write: both tables of exam 1 and the categories.
QString bankDump()
{
    // One line per row, with '|' after each field, in first-column order so two dumps of the same
    // contents are equal. Tests compare a dump from before and after to prove nothing was written
    // to the question tables or the categories.
    Database db = Database::open(bankName());
    QString all;
    for (const QString& table :
         {Schema::examTable(1), Schema::keyTable(1), Schema::categoryTable}) {
        QSqlQuery q = db.query(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
        while (q.next()) {
            for (int f = 0; f < q.record().count(); ++f)
                all += q.value(f).toString() + u'|';
            all += u'\n';
        }
    }
    return all;
}

int rowsOf(const QString& table)
{
    // Counts the rows of a bank table, so Add, Duplicate and Delete can be seen to write or remove
    // exactly one row.
    return queryInt(QStringLiteral("SELECT count(*) FROM %1").arg(table));
}

QList<qint64> shownIds()
{
    QTableView* table = ctl<QTableView>(QStringLiteral("tblQuestions"));
    QAbstractItemModel* model = table->model();
    // The model may hand rows over in batches. Fetching until canFetchMore is false makes
    // rowCount() cover every shown question, not just the first batch; column 0 holds each row's
    // ID.
    while (model->canFetchMore({}))
        model->fetchMore({});
    QList<qint64> ids;
    for (int r = 0; r < model->rowCount(); ++r)
        ids.append(model->index(r, 0).data().toLongLong());
    return ids;
}

QByteArray pngBytes()
{
    // An 8 by 6 red image saved as PNG into memory. It gives real picture bytes for the chooser
    // test to accept, next to a text file with a .png name that must be refused.
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Each slot runs against a fresh bank and a freshly opened editor made in init. cleanup clears the
// static hooks a test may set, so no test sees another's edits or replies.
class QuestionEditorTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyControlIsNamedAndReachable();
    void unusableQuestionsAreRefused_data();
    void unusableQuestionsAreRefused();
    void editsAreWrittenOnMoveAndOnSave();
    void addDuplicateAndDelete();
    void searchAndCategoryFilter_data();
    void searchAndCategoryFilter();
    void chosenPicture_data();
    void chosenPicture();
    void failingBankIsReportedAndEditorGoesOn();

private:
    // Made once in initTestCase and kept until the test object is destroyed.
    std::unique_ptr<WorkingDirectory> m_dir;
    // Text of every message box shown since init, in order. Tests count them to see that a refusal
    // or a failure was reported once.
    QStringList m_messages;
    // The reply the message box handler gives. init resets it to Yes, and a test sets No to
    // decline a Close or a Delete.
    int m_answer = Ops::Yes;
};

void QuestionEditorTest::initTestCase()
{
    m_dir = std::make_unique<WorkingDirectory>();
    // Registers the windows once for the run so that windows().show can open the editor by name in
    // every init.
    registerAllWindows();
}

void QuestionEditorTest::init()
{
    // A new bank each time, so edits, added questions and categories from one test never reach the
    // next.
    makeBank(bankName(), editionSettings().ExamCount, questionRange(questionCount));
    m_messages.clear();
    m_answer = Ops::Yes;
    // The handler reads m_answer when each box appears, not when it is installed, so a test can
    // change the reply between two presses.
    Ops::setMessageBoxHandler([this](const QString& text) {
        m_messages.append(text);
        return m_answer;
    });
    QVERIFY(windows().show(editorName));
    // The editor opens on question 1, which every test takes as its starting point.
    QCOMPARE(editor()->currentId(), qint64(1));
}

void QuestionEditorTest::cleanup()
{
    // The hooks are static and outlive a test. Clearing them here, which QtTest does even after a
    // failed check, keeps a read-only connection or a replaced chooser out of the next test;
    // releaseAll closes the editor so init opens a new one.
    Database::setConnectionHook({});
    Ops::setMessageBoxHandler({});
    QuestionEditor::setPictureChooser({});
    windows().releaseAll();
}

void QuestionEditorTest::everyControlIsNamedAndReachable()
{
    // Every field control must carry an accessible name and be the buddy of a label whose caption
    // has an access key ('&').
    const QStringList names{"cboExam",    "txtSearch",   "cboCategoryFilter", "tblQuestions",
                            "cboKind",    "txtQuestion", "txtChoice1",        "txtChoice2",
                            "txtChoice3", "txtChoice4",  "txtExplanation",    "cboCategory"};
    for (const QString& name : names) {
        QWidget* w = ctl<QWidget>(name);
        QVERIFY2(w, qPrintable(name));
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(name));
        bool tied = false;
        // Any label of the editor counts, wherever it sits, as long as its buddy is this control.
        for (QLabel* label : editor()->findChildren<QLabel*>())
            tied = tied || (label->buddy() == w && label->text().contains(u'&'));
        QVERIFY2(tied, qPrintable(name + QStringLiteral(" has no caption with an access key")));
    }
    // Buttons and the two correct-answer controls carry their own caption, so they need '&' in
    // their own text rather than a buddy label.
    for (const char* name :
         {"cmdChoosePicture", "cmdRemovePicture", "cmdAdd", "cmdDuplicate", "cmdDelete", "cmdSave",
          "cmdRevert", "cmdClose", "optCorrect1", "chkCorrect4"}) {
        auto* b = ctl<QAbstractButton>(QString::fromLatin1(name));
        QVERIFY2(b && b->text().contains(u'&') && !b->accessibleName().isEmpty(), name);
    }
    // The boxes keep their captions as names whichever question they hold.
    QCOMPARE(ctl<QWidget>(QStringLiteral("txtQuestion"))->accessibleName(),
             QStringLiteral("Question text"));
    QCOMPARE(ctl<QWidget>(QStringLiteral("txtChoice2"))->accessibleName(),
             QStringLiteral("Choice 2"));
    QCOMPARE(ctl<QWidget>(QStringLiteral("txtQuestion"))->accessibleDescription(),
             QStringLiteral("Question 1"));
    // Tab reaches the table from the filter; the arrows choose a question, Enter goes on to
    // its text.
    QApplication::setActiveWindow(editor());
    // Activation happens through the window system after the call returns, so the check polls
    // until the editor is the active window. The key clicks below need it to have focus.
    QTRY_COMPARE(QApplication::activeWindow(), editor());
    ctl<QWidget>(QStringLiteral("cboCategoryFilter"))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), ctl<QWidget>(QStringLiteral("tblQuestions")));
    // Down moves the current row from 0 to 1, which holds question 2, and currentId follows the
    // table's current row.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(editor()->currentId(), qint64(2));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), ctl<QWidget>(QStringLiteral("txtQuestion")));
    // Texts of the bank are shown as plain text only.
    QCOMPARE(ctl<QLabel>(QStringLiteral("lblStatus"))->textFormat(), Qt::PlainText);
}

void QuestionEditorTest::unusableQuestionsAreRefused_data()
{
    // Each row fills the editor with a question it must refuse and names a phrase the refusal must
    // contain.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QList<int>>("correct");
    QTest::addColumn<int>("kind"); // the kind set after marking: 0 single, 1 multiple
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("reason");

    // Two choices filled and two left empty, the fewest the rows treat as enough.
    const QStringList two{"Alpha", "Beta", "", ""};
    QTest::newRow("no text") << "" << two << QList<int>{1} << 0 << "Category 0"
                             << "has no text";
    QTest::newRow("blank text") << " \n\t " << two << QList<int>{1} << 0 << "Category 0"
                                << "has no text";
    QTest::newRow("one choice") << "Q" << QStringList{"Alpha", "", "", ""} << QList<int>{1} << 1
                                << "Category 0"
                                << "at least two choices; it has 1";
    // A choice of a single space counts as empty, so this row has no choices at all.
    QTest::newRow("no choice") << "Q" << QStringList{"", " ", "", ""} << QList<int>{} << 1
                               << "Category 0"
                               << "at least two choices; it has 0";
    // Choice 2 is empty while choice 3 has text, and the refusal names that gap.
    QTest::newRow("gap") << "Q" << QStringList{"Alpha", "", "Gamma", ""} << QList<int>{1} << 1
                         << "Category 0"
                         << "choice 2 is empty but choice 3";
    QTest::newRow("no correct") << "Q" << two << QList<int>{} << 1 << "Category 0"
                                << "no choice is marked correct";
    QTest::newRow("correct without text") << "Q" << two << QList<int>{1, 3} << 1 << "Category 0"
                                          << "choice 3 is marked correct but has no text";
    // Ticked 1 and 2 while multiple, then switched to single, so two choices stay marked where one
    // is allowed.
    QTest::newRow("two correct, single answer")
        << "Q" << QStringList{"Alpha", "Beta", "Gamma", ""} << QList<int>{1, 2} << 0 << "Category 0"
        << "one correct choice; 2 are marked";
    // A category of one space counts as no category.
    QTest::newRow("no category") << "Q" << two << QList<int>{2} << 1 << " "
                                 << "has no category";
    // The body first adds categories 2 to 9 to the bank's two, so "Brand new" would make an
    // eleventh.
    QTest::newRow("eleventh category") << "Q" << two << QList<int>{2} << 1 << "Brand new"
                                       << "the bank has 10 categories";
}

void QuestionEditorTest::unusableQuestionsAreRefused()
{
    QFETCH(QString, text);
    QFETCH(QStringList, choices);
    QFETCH(QList<int>, correct);
    QFETCH(int, kind);
    QFETCH(QString, category);
    QFETCH(QString, reason);

    // Eight inserts, k = 2 to 9, give sl_no 3 to 10 and names "Category 2" to "Category 9". That
    // brings the bank to ten categories.
    if (category == QLatin1String("Brand new")) {
        for (int k = 2; k < 10; ++k)
            execute(QStringLiteral("INSERT INTO cat VALUES (?, ?)"),
                    {k + 1, QStringLiteral("Category %1").arg(k)});
        // Reopened so the editor works from the ten categories now in the bank.
        windows().releaseAll();
        QVERIFY(windows().show(editorName));
    }
    // Taken before any edit, so each refused action below can be shown to have written nothing.
    const QString before = bankDump();

    // Marked as multiple answer first, so that any choices can be ticked, then given its kind.
    setKind(1);
    for (int c = 0; c < 4; ++c)
        setBox(QStringLiteral("txtChoice%1").arg(c + 1), choices[c]);
    markCorrect(correct);
    setKind(kind);
    setBox(QStringLiteral("txtQuestion"), text);
    ctl<QComboBox>(QStringLiteral("cboCategory"))->setCurrentText(category);
    // Without changes there would be nothing to refuse, so the checks below would prove nothing.
    QVERIFY(editor()->hasChanges());

    // A move to another question by the arrow key is refused: the question stays chosen.
    QTableView* table = ctl<QTableView>(QStringLiteral("tblQuestions"));
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Down);
    // Both the current ID and the table's current row stay on question 1, so the selection is put
    // back as well as the question.
    QCOMPARE(editor()->currentId(), qint64(1));
    QCOMPARE(table->currentIndex().row(), 0);
    QVERIFY2(status().contains(reason), qPrintable(status()));
    QVERIFY(status().startsWith(QStringLiteral("Question 1 is not saved")));
    // Save, another exam and Close are refused alike.
    press(QStringLiteral("cmdSave"));
    QVERIFY2(status().contains(reason), qPrintable(status()));
    // Only an edition with a second exam has an entry 1 in the exam box to move to.
    if (editionSettings().ExamCount > 1) {
        ctl<QComboBox>(QStringLiteral("cboExam"))->setCurrentIndex(1);
        // The refused move puts the combo box back on exam 1's entry.
        QCOMPARE(ctl<QComboBox>(QStringLiteral("cboExam"))->currentIndex(), 0);
    }
    // Close asks through a message box, and the No given here keeps the editor open. Move and Save
    // report only in the status label, so this is the one message of the test.
    m_answer = Ops::No;
    press(QStringLiteral("cmdClose"));
    QVERIFY(editor()->isVisible());
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages.first().contains(reason));
    QCOMPARE(bankDump(), before);

    // Revert brings the question back as the bank holds it, and the move goes on.
    press(QStringLiteral("cmdRevert"));
    QVERIFY(!editor()->hasChanges());
    QCOMPARE(ctl<QPlainTextEdit>(QStringLiteral("txtQuestion"))->toPlainText(),
             QStringLiteral("Question 1"));
    // The same key that was refused before now moves on to question 2.
    QTest::keyClick(table, Qt::Key_Down);
    QCOMPARE(editor()->currentId(), qint64(2));
    QCOMPARE(bankDump(), before);
}

void QuestionEditorTest::editsAreWrittenOnMoveAndOnSave()
{
    const QString exam = Schema::examTable(1);
    const QString key = Schema::keyTable(1);
    // Gives question 2 exam-table flags on choices 1 and 4 that differ from its key. This shows
    // which exam-table flags a Save keeps and which it clears.
    execute(QStringLiteral("UPDATE %1 SET correctanswer1 = 1, correctanswer4 = 1 WHERE ID = 2")
                .arg(exam));

    // Question 1 made a multiple-answer question with choices 1 and 2 right; a move writes it.
    setBox(QStringLiteral("txtQuestion"), QStringLiteral("Which two hold?\nSecond line"));
    setBox(QStringLiteral("txtChoice2"), QStringLiteral("New B"));
    setKind(1);
    markCorrect({1, 2});
    setBox(QStringLiteral("txtExplanation"), QStringLiteral("Because."));
    // Moving to question 2 writes question 1 without Save being pressed.
    QVERIFY(editor()->selectQuestion(2));
    QCOMPARE(status(), QStringLiteral("Question 1 saved."));
    for (const QString& table : {exam, key}) {
        QCOMPARE(field(table, 1, "question"), QStringLiteral("Which two hold?\nSecond line"));
        QCOMPARE(field(table, 1, "answer2"), QStringLiteral("New B"));
        // The kind is stored as text: "multiple_answer" here, "single_answer" for a single-answer
        // question.
        QCOMPARE(field(table, 1, "question_type"), QStringLiteral("multiple_answer"));
        QCOMPARE(field(table, 1, "explanation"), QStringLiteral("Because."));
    }
    QCOMPARE(bankRow(key, 1).mid(1, 4), (QStringList{"1", "1", "0", "0"}));
    // Only the key table takes the new correct choices; the exam table's flags for question 1 stay
    // 0. Its catid stays 0 since the category was not touched.
    QCOMPARE(bankRow(exam, 1).mid(1, 4), (QStringList{"0", "0", "0", "0"}));
    QCOMPARE(field(exam, 1, "catid"), QStringLiteral("0"));
    QTableView* table = ctl<QTableView>(QStringLiteral("tblQuestions"));
    // The list shows the kind in column 2 and only the first line of the text in column 3: "Which
    // two hold?" from "Which two hold?\nSecond line".
    QCOMPARE(table->model()->index(0, 2).data().toString(), QStringLiteral("Multiple answer"));
    QCOMPARE(table->model()->index(0, 3).data().toString(), QStringLiteral("Which two hold?"));

    // Question 2 loses its fourth choice, gets choice 3 right and a new category; Save writes.
    setBox(QStringLiteral("txtChoice4"), QString());
    markCorrect({3});
    // "Recovery" is not among the bank's two categories, so Save adds it. It gets sl_no 3 in the
    // cat table and catid 2 on the question, and the filter grows from 3 entries (all plus two) to
    // 4.
    ctl<QComboBox>(QStringLiteral("cboCategory"))->setCurrentText(QStringLiteral("Recovery"));
    press(QStringLiteral("cmdSave"));
    QCOMPARE(status(), QStringLiteral("Question 2 saved."));
    QCOMPARE(bankRow(key, 2).mid(1, 4), (QStringList{"0", "0", "1", "0"}));
    QCOMPARE(field(key, 2, "answer4"), QString());
    QCOMPARE(field(exam, 2, "answer4"), QString());
    // The exam table's answer flag of the choice the question no longer has is cleared.
    QCOMPARE(bankRow(exam, 2).mid(1, 4), (QStringList{"1", "0", "0", "0"}));
    QCOMPARE(field(exam, 2, "catid"), QStringLiteral("2"));
    QCOMPARE(field(exam, 2, "cat_desc"), QStringLiteral("Recovery"));
    QCOMPARE(queryInt("SELECT sl_no FROM cat WHERE cat_desc = 'Recovery'"), 3);
    QCOMPARE(ctl<QComboBox>(QStringLiteral("cboCategoryFilter"))->count(), 4);

    // A fresh editor reads what was written.
    windows().releaseAll();
    QVERIFY(windows().show(editorName));
    QVERIFY(editor()->selectQuestion(2));
    QCOMPARE(ctl<QPlainTextEdit>(QStringLiteral("txtChoice4"))->toPlainText(), QString());
    QVERIFY(ctl<QRadioButton>(QStringLiteral("optCorrect3"))->isChecked());
    QCOMPARE(ctl<QComboBox>(QStringLiteral("cboCategory"))->currentText(),
             QStringLiteral("Recovery"));
    QVERIFY(editor()->selectQuestion(1));
    // Question 1 is multiple answer, so its check boxes show and its option buttons are hidden.
    QVERIFY(ctl<QCheckBox>(QStringLiteral("chkCorrect2"))->isVisible());
    QVERIFY(!ctl<QRadioButton>(QStringLiteral("optCorrect2"))->isVisible());
    QVERIFY(ctl<QCheckBox>(QStringLiteral("chkCorrect1"))->isChecked());
    QVERIFY(ctl<QCheckBox>(QStringLiteral("chkCorrect2"))->isChecked());
    QVERIFY(!ctl<QCheckBox>(QStringLiteral("chkCorrect3"))->isChecked());

    // The answer-key review shows the key as the editor wrote it.
    windows().releaseAll();
    QVERIFY(windows().show(QStringLiteral("Form11")));
    QCOMPARE(shownText(QStringLiteral("Form11"), QStringLiteral("text2_0")),
             QStringLiteral("Which two hold?\nSecond line"));
    QVERIFY(control<QCheckBox>(QStringLiteral("Form11"), QStringLiteral("Check2"))->isChecked());
    QVERIFY(control<QCheckBox>(QStringLiteral("Form11"), QStringLiteral("Check2"))->isVisible());
}

void QuestionEditorTest::addDuplicateAndDelete()
{
    const QString exam = Schema::examTable(1);
    const QString key = Schema::keyTable(1);

    // Add: a new question above the highest ID, written only once it is usable.
    press(QStringLiteral("cmdAdd"));
    // The new question takes the highest ID plus one, yet the key table still holds six rows.
    // Nothing is written until the question is usable and saved.
    QCOMPARE(editor()->currentId(), qint64(questionCount + 1));
    QCOMPARE(rowsOf(key), questionCount);
    setBox(QStringLiteral("txtQuestion"), QStringLiteral("A new one"));
    setBox(QStringLiteral("txtChoice1"), QStringLiteral("Yes"));
    setBox(QStringLiteral("txtChoice2"), QStringLiteral("No"));
    // No kind was set, so the new question is single answer and markCorrect clicks option 2.
    markCorrect({2});
    press(QStringLiteral("cmdSave"));
    QCOMPARE(rowsOf(key), questionCount + 1);
    QCOMPARE(rowsOf(exam), questionCount + 1);
    // mid(1, 5) takes the four flags and then the question text. As for question 1 above, only the
    // key table gets the correct flag.
    QCOMPARE(bankRow(key, 7).mid(1, 5), (QStringList{"0", "1", "0", "0", "A new one"}));
    QCOMPARE(bankRow(exam, 7).mid(1, 5), (QStringList{"0", "0", "0", "0", "A new one"}));
    QCOMPARE(field(key, 7, "question_type"), QStringLiteral("single_answer"));

    // Duplicate: the same question under the next ID.
    press(QStringLiteral("cmdDuplicate"));
    QCOMPARE(editor()->currentId(), qint64(8));
    // Every field but the first, the ID, is copied, in both tables.
    QCOMPARE(bankRow(key, 8).mid(1), bankRow(key, 7).mid(1));
    QCOMPARE(bankRow(exam, 8).mid(1), bankRow(exam, 7).mid(1));
    // The copy is written at once and shows at the end of the list.
    QCOMPARE(shownIds().last(), qint64(8));

    // Delete, declined and then confirmed.
    m_answer = Ops::No;
    // With No the delete is declined: one box asking "Delete question 8" appears and the rows stay
    // at eight.
    press(QStringLiteral("cmdDelete"));
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages.first().contains(QStringLiteral("Delete question 8")));
    QCOMPARE(rowsOf(key), questionCount + 2);
    m_answer = Ops::Yes;
    press(QStringLiteral("cmdDelete"));
    // Confirmed, the row leaves both tables and the editor moves to question 7, the one before it.
    QCOMPARE(rowsOf(key), questionCount + 1);
    QCOMPARE(rowsOf(exam), questionCount + 1);
    QVERIFY(!shownIds().contains(8));
    QCOMPARE(editor()->currentId(), qint64(7));

    // A new question left untouched is dropped on a move; one reverted is dropped too.
    press(QStringLiteral("cmdAdd"));
    // The untouched new question 8 is dropped rather than written, so the move succeeds.
    QVERIFY(editor()->selectQuestion(1));
    QVERIFY(!shownIds().contains(8));
    press(QStringLiteral("cmdAdd"));
    setBox(QStringLiteral("txtQuestion"), QStringLiteral("Half written"));
    // Text alone leaves it without two choices and a correct one. The move is refused and the
    // half-written question stays.
    QVERIFY(!editor()->selectQuestion(1));
    // Reverting a question never written removes it: ID 8 is gone and the key still holds seven
    // rows.
    press(QStringLiteral("cmdRevert"));
    QVERIFY(!shownIds().contains(8));
    QCOMPARE(rowsOf(key), questionCount + 1);
}

void QuestionEditorTest::searchAndCategoryFilter_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("filter"); // the filter's entry: 0 all, 1 "Category 0", 2 "Category 1"
    QTest::addColumn<QList<qint64>>("ids");

    // Across these rows, questions 2, 4 and 6 are in Category 1 and question 3 in Category 0. The
    // body writes the texts the searches match.
    QTest::newRow("everything") << "" << 0 << QList<qint64>{1, 2, 3, 4, 5, 6};
    QTest::newRow("a category") << "" << 2 << QList<qint64>{2, 4, 6};
    // "jOiN" matches question 3's text "Which JOIN keeps rows?" and question 4's third choice
    // "LEFT OUTER join", whatever the case.
    QTest::newRow("text and choices, any case") << "jOiN" << 0 << QList<qint64>{3, 4};
    // Category 0 keeps question 3 and drops question 4, which is in Category 1.
    QTest::newRow("search within a category") << "join" << 1 << QList<qint64>{3};
    QTest::newRow("an ID") << "5" << 0 << QList<qint64>{5};
    // Question 1's text is saved as "Which Normal Form?" before the search, and the search finds
    // the saved text.
    QTest::newRow("text written in the editor") << "normal form" << 0 << QList<qint64>{1};
    // The old text "Question 1" no longer matches once it has been replaced and saved.
    QTest::newRow("text replaced in the editor") << "question 1" << 0 << QList<qint64>{};
    QTest::newRow("nothing") << "no such words" << 0 << QList<qint64>{};
}

void QuestionEditorTest::searchAndCategoryFilter()
{
    QFETCH(QString, search);
    QFETCH(int, filter);
    QFETCH(QList<qint64>, ids);

    // The editor is closed before the direct writes so the one opened after them reads the changed
    // texts.
    windows().releaseAll();
    execute(QStringLiteral("UPDATE %1 SET question = 'Which JOIN keeps rows?' WHERE ID = 3")
                .arg(Schema::examTable(1)));
    execute(QStringLiteral("UPDATE %1 SET answer3 = 'LEFT OUTER join' WHERE ID = 4")
                .arg(Schema::examTable(1)));
    QVERIFY(windows().show(editorName));
    setBox(QStringLiteral("txtQuestion"), QStringLiteral("Which Normal Form?"));
    // Saved before searching, so the bank and the list both hold question 1's new text.
    QVERIFY(editor()->save());

    // The filter is set before typing, so each typed character searches within the chosen
    // category.
    ctl<QComboBox>(QStringLiteral("cboCategoryFilter"))->setCurrentIndex(filter);
    // Typed key by key, so the search runs as the text grows rather than once on the whole word.
    QTest::keyClicks(ctl<QLineEdit>(QStringLiteral("txtSearch")), search);
    // The texts are read between the candidate's steps; the search then sees them all.
    QLabel* count = ctl<QLabel>(QStringLiteral("lblCount"));
    // Polls until the count no longer reports texts still being read, so the shown IDs below are
    // final.
    QTRY_VERIFY(!count->text().contains(QStringLiteral("still being read")));
    QCOMPARE(shownIds(), ids);
    QCOMPARE(editor()->shownCount(), int(ids.size()));
    // The count label begins with the number of questions shown.
    QVERIFY(count->text().startsWith(QString::number(ids.size())));
}

void QuestionEditorTest::chosenPicture_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("reason");

    QTest::newRow("a picture") << "pics/plan.png" << true << "";
    QTest::newRow("not a picture") << "pics/notes.png" << false << "is not a picture";
    // A symbolic link is refused even when it leads to a real picture.
    QTest::newRow("a link to a picture") << "pics/link.png" << false << "symbolic link";
    // plan.png is chosen while exam1_1.png already exists as a link to the text file. The choice
    // is taken, and writing the picture fails at Save.
    QTest::newRow("a link under the bank's name for it")
        << "pics/plan.png" << true << "could not be written";
}

void QuestionEditorTest::chosenPicture()
{
    QFETCH(QString, chosen);
    QFETCH(bool, taken);
    QFETCH(QString, reason);

    // Every row writes its files again, so each starts from the same real picture and text file.
    QDir().mkpath(QStringLiteral("pics"));
    const QByteArray png = pngBytes();
    writeFile(QStringLiteral("pics/plan.png"), png);
    writeFile(QStringLiteral("pics/notes.png"), "plain words, no picture");
    // QFile::link returns false when a file of that name exists, so the link left by an earlier
    // row is removed first.
    QFile::remove(QStringLiteral("pics/link.png"));
    QFile::link(QDir::current().filePath(QStringLiteral("pics/plan.png")),
                QStringLiteral("pics/link.png"));
    // Any picture file from an earlier row is removed, so only the last row finds exam1_1.png in
    // place.
    QFile::remove(QStringLiteral("exam1_1.png"));
    const bool linkInPlace = QTest::currentDataTag() == QByteArray("a link under the bank's name "
                                                                   "for it");
    // A relative link, resolved from the link's own directory, here the working directory, to
    // pics/notes.png.
    if (linkInPlace)
        QFile::link(QStringLiteral("pics/notes.png"), QStringLiteral("exam1_1.png"));
    // Taken before choosing, to show that a failed Save leaves the bank as it was.
    const QString before = bankDump();

    // The chooser is replaced so no dialog opens; it returns the chosen file's full path.
    QuestionEditor::setPictureChooser([&](QWidget*) { return QDir::current().filePath(chosen); });
    press(QStringLiteral("cmdChoosePicture"));
    // A picture that is taken counts as a change of the question; a refused one leaves none.
    QCOMPARE(editor()->hasChanges(), taken);
    if (!taken) {
        QVERIFY2(status().contains(reason), qPrintable(status()));
        QCOMPARE(ctl<QLabel>(QStringLiteral("lblPictureName"))->text(),
                 QStringLiteral("No picture"));
        return;
    }
    // The label names the picture by the file name it will have beside the bank, exam1_1.png, not
    // by the chosen file's name.
    QVERIFY(ctl<QLabel>(QStringLiteral("lblPictureName"))->text().startsWith("exam1_1.png"));
    // Nothing is written before the question is.
    QCOMPARE(QFileInfo(QStringLiteral("exam1_1.png")).isSymLink(), linkInPlace);
    const bool saved = editor()->save();
    if (linkInPlace) {
        // The link stays as it was, the question too, and the failure is reported.
        QVERIFY(!saved);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(reason), qPrintable(m_messages.first()));
        QVERIFY(QFileInfo(QStringLiteral("exam1_1.png")).isSymLink());
        QCOMPARE(bankDump(), before);
        return;
    }
    QVERIFY(saved);
    // The picture is copied byte for byte under its new name.
    QCOMPARE(fileDigest(QStringLiteral("exam1_1.png")),
             fileDigest(QStringLiteral("pics/plan.png")));
    // Both tables hold the file name alone, not a path.
    QCOMPARE(field(Schema::keyTable(1), 1, "diagram1"), QStringLiteral("exam1_1.png"));
    QCOMPARE(field(Schema::examTable(1), 1, "diagram1"), QStringLiteral("exam1_1.png"));

    // Remove Picture takes it off the question; the file stays beside the bank.
    press(QStringLiteral("cmdRemovePicture"));
    // Removing the picture is a change like any other and needs a Save.
    QVERIFY(editor()->save());
    QCOMPARE(field(Schema::keyTable(1), 1, "diagram1"), QString());
    QVERIFY(QFile::exists(QStringLiteral("exam1_1.png")));
}

void QuestionEditorTest::failingBankIsReportedAndEditorGoesOn()
{
    // The editor's connection reads but cannot write, as on a bank that became read-only.
    windows().releaseAll();
    // The hook runs on each connection Database opens, including the editor's, opened by the
    // show() below. With query_only set, every write on it fails while reads go on.
    Database::setConnectionHook(
        [](QSqlDatabase& db) { QSqlQuery(db).exec(QStringLiteral("PRAGMA query_only = 1")); });
    QVERIFY(windows().show(editorName));
    const QString before = bankDump();
    setBox(QStringLiteral("txtQuestion"), QStringLiteral("Edited"));
    // The failed save returns false and gives one message naming the bank file.
    QVERIFY(!editor()->save());
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains(bankName()), qPrintable(m_messages.first()));
    QVERIFY(status().contains(QStringLiteral("not saved")));
    QCOMPARE(bankDump(), before);
    // The editor goes on: the question keeps its changes, another can be read.
    QVERIFY(editor()->isVisible());
    QVERIFY(editor()->hasChanges());
    QCOMPARE(editor()->currentId(), qint64(1));
    // Once the bank can be written again, the editor goes on with it.
    Database::setConnectionHook({});
    // Revert drops the failed edit, so the move to question 3 has nothing of question 1 to write.
    press(QStringLiteral("cmdRevert"));
    QVERIFY(editor()->selectQuestion(3));
    QCOMPARE(ctl<QPlainTextEdit>(QStringLiteral("txtQuestion"))->toPlainText(),
             QStringLiteral("Question 3"));
    setBox(QStringLiteral("txtQuestion"), QStringLiteral("Edited"));
    // With the hook cleared this save succeeds and reaches both tables.
    QVERIFY(editor()->save());
    QCOMPARE(field(Schema::keyTable(1), 3, "question"), QStringLiteral("Edited"));
    QCOMPARE(field(Schema::examTable(1), 3, "question"), QStringLiteral("Edited"));
}

// QTEST_MAIN makes a QApplication, which the editor's widgets need.
QTEST_MAIN(QuestionEditorTest)
#include "test_questioneditor.moc"
