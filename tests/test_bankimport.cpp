// Importing question files into the bank in use through the preview window, and exporting an
// exam through the export window: what the preview lists, what OK writes, what Cancel, a refusal
// and a failure leave as it was, and every export format read back.
#include "app/Windows.h"
#include "banklibrary/ExchangeFileDialogs.h"
#include "banklibrary/ImportPreviewWindow.h"
#include "bankops/BankExchange.h"
#include "shell/Ops.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "tests/support/AccessibleSupport.h"
#include "tests/support/ScreenSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

namespace {

// Object name of the import preview window. isShown, control, shownText and windows().find all
// look the window up by this name.
const QString previewName = QStringLiteral("frmImportPreview");
// Object name of the export window, used the same way by the export slots.
const QString exportName = QStringLiteral("frmExportQuestions");

// Two questions the program can show, in one category, and an essay it cannot.
const QByteArray giftFile = "$CATEGORY: Networks\n\n"
                            "::Port:: Which port does HTTPS use? {=443 ~80 ~21 ~25}\n\n"
                            "::Private:: Which ranges are private? {~%50%10.0.0.0/8 "
                            "~%50%192.168.0.0/16 ~%-100%8.8.8.0/24}\n\n"
                            "::Essay:: Describe how a packet is routed. {}\n";

// A question of each kind and one whose answer names no choice of it.
const QByteArray csvFile = "question,type,category,a,b,c,d,answer\n"
                           "Which is a database engine?,single,Storage,SQLite,Excel,,,a\n"
                           "Which are SQL keywords?,multiple,,SELECT,FROM,BANANA,,a;b\n"
                           "Which colour?,single,Storage,red,blue,,,e\n";

// A table as a spreadsheet exports it: its columns named as people name them, in another order
// than the program writes.
const QByteArray namedColumnsCsv =
    "Question,Option A,Option B,Option C,Option D,Correct Answer,Category,Explanation\n"
    "Which sign tells a driver to give way?,Yield,Stop,Speed limit,,A,Roads,\"Yield, then go.\"\n"
    "What colour is a stop sign?,Red,Blue,Green,White,A,Signs,Stop signs are red.\n";
// The fields the preview is expected to guess for the eight columns of namedColumnsCsv, in column
// order. Headers as people write them (Option A, Correct Answer) are read as the program's own
// fields (Choice A, Answer).
const QStringList namedColumnsFields{"Question", "Choice A", "Choice B", "Choice C",
                                     "Choice D", "Answer",   "Category", "Explanation"};

// A table without a header: what each column holds is guessed from its values.
const QByteArray unnamedColumnsCsv = "Which sign tells a driver to give way?,Yield,Stop,B\n"
                                     "What colour is a stop sign?,Blue,Red,B\n"
                                     "Which of these is a road surface?,Asphalt,Glass,A\n";

// Checks for a null window before asking whether it is visible, so a window that find does not
// return counts as not shown.
bool isShown(const QString& window)
{
    Window* w = windows().find(window);
    return w && w->isVisible();
}

// Makes a window the active one, as a click on it does: its shortcuts (Escape) work then.
bool activate(QWidget* window)
{
    // Returns false when the window does not become active within qWaitForWindowActive's wait.
    // Callers wrap it in QVERIFY, so a key test never runs against an inactive window.
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

ImportPreviewWindow* previewWindow()
{
    // qobject_cast gives null when the registered window is not an ImportPreviewWindow. Every
    // caller calls preview or chooseFiles on the result directly.
    return qobject_cast<ImportPreviewWindow*>(windows().window(previewName));
}

// Every row of a table of the preview, its cells joined by " | ".
QStringList rows(const QString& table)
{
    QStringList out;
    // Reads the model behind the table, not what the view paints, so elided text still counts in
    // full. A GIFT row reads like "1 | Single answer | 4 | Networks | quiz.gift | Which port does
    // HTTPS use?".
    const QAbstractItemModel* model = control<QTableView>(previewName, table)->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells.append(model->index(r, c).data().toString());
        out.append(cells.join(QLatin1String(" | ")));
    }
    return out;
}

// The fields the column lists of the preview show, in order.
QStringList columnFields()
{
    QStringList fields;
    // The loop condition declares the list and stops at the first cboColumnN that control does not
    // return, so the result follows the lists the preview made from cboColumn1 up. With no table,
    // cboColumn1 is missing and the result is empty.
    for (int c = 1;
         auto* list = control<QComboBox>(previewName, QStringLiteral("cboColumn%1").arg(c)); ++c)
        fields.append(list->currentText());
    return fields;
}

QComboBox* columnList(int column)
{
    // Columns are numbered from 1, as the object names cboColumn1, cboColumn2 and on are.
    return control<QComboBox>(previewName, QStringLiteral("cboColumn%1").arg(column));
}

// Chooses a field for a column by keys, as a person does on the list: the focus on it, then
// Home and Down until the field shows.
void chooseField(int column, const QString& field)
{
    QComboBox* list = columnList(column);
    QVERIFY(list);
    // The field's position in the list is the number of Down presses needed after Home. A field
    // the list does not offer fails the test, naming the field.
    const int wanted = list->findText(field);
    QVERIFY2(wanted >= 0, qPrintable(field));
    // Keys rather than setCurrentIndex, so the change reaches the preview the way a person's does.
    // Tests can then check that the focus stays on the list after the table is read again.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < wanted; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    // Confirms the presses landed on the wanted field before the caller checks what the preview
    // did with it.
    QCOMPARE(list->currentText(), field);
}

// The texts of an exam's questions in the bank, in ID order.
QStringList examTexts(int exam)
{
    // Reads the questions back from the bank through exportQuestions, so the checks see what was
    // written, not what a window shows.
    QStringList texts;
    for (const ExchangeQuestion& q : exportQuestions(bankName(), exam))
        texts.append(q.text);
    return texts;
}

// Writes the bytes under the working directory and returns the full path, which is what preview
// and the open-files handler take.
QString writeSource(const WorkingDirectory& dir, const QString& name, const QByteArray& bytes)
{
    writeFile(dir.file(name), bytes);
    return dir.file(name);
}

// A GIFT file of `count` questions, each in a category of its own.
QByteArray giftInCategories(int count)
{
    // Each question has one right choice, yes, and one wrong, no. With count 2 the text holds
    // "Question 1?" under Topic 1 and "Question 2?" under Topic 2, so count new categories are
    // named.
    QByteArray gift;
    for (int i = 1; i <= count; ++i)
        gift +=
            QStringLiteral("$CATEGORY: Topic %1\n\nQuestion %1? {=yes ~no}\n\n").arg(i).toUtf8();
    return gift;
}

} // namespace

// Every slot runs against a fresh bank and working directory made by init. cleanup removes the
// handlers and hook a slot may have set and releases every window, so no slot sees another's
// state.
class BankImportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void previewListsWhatComesInAndWhatNot_data();
    void previewListsWhatComesInAndWhatNot();
    void chooseFilesPreviewsTheChosenFiles();
    void okImports_data();
    void okImports();
    void anEditInTheEditorIsKeptByAnImport_data();
    void anEditInTheEditorIsKeptByAnImport();
    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void refusedImportSaysWhyAndWritesNothing_data();
    void refusedImportSaysWhyAndWritesNothing();
    void failedImportLeavesTheBankAsItWas();
    void unreadableFileIsReported_data();
    void unreadableFileIsReported();
    void columnsShowHowATableIsRead_data();
    void columnsShowHowATableIsRead();
    void changingAColumnReadsTheTableAgain();
    void columnsWithoutQuestionOrChoicesAreRefused_data();
    void columnsWithoutQuestionOrChoicesAreRefused();
    void okImportsWithTheColumnsShown();
    void columnsAreReachedByTabAndFitTheScreen();
    void onlyTheFirstHundredColumnsGetAList();
    void aColumnCanMarkAChoiceRight();
    void exportWritesEachFormat_data();
    void exportWritesEachFormat();
    void exportFailuresAreReported_data();
    void exportFailuresAreReported();
    void exportCountsWhatTheFileHolds_data();
    void exportCountsWhatTheFileHolds();
    void windowsAreUsableByKeyboardAndScreenReader_data();
    void windowsAreUsableByKeyboardAndScreenReader();

private:
    // Owned per test: made in init, and reset last in cleanup, after the windows are released.
    std::unique_ptr<WorkingDirectory> m_dir;
    // Every text given to the message box handler, in order. Slots count it to know how many boxes
    // were shown and compare it with the wording expected.
    QStringList m_messages;
};

void BankImportTest::initTestCase()
{
    // Done once for the whole run; every slot afterwards opens, finds and releases windows by
    // name.
    registerAllWindows();
}

void BankImportTest::init()
{
    m_dir = std::make_unique<WorkingDirectory>();
    // A bank of editionSettings().ExamCount exams. The slots rely on exam 1 starting with four
    // questions whose texts are Question 1 to Question 4, as okImports expects exactly.
    makeBank(bankName(), editionSettings().ExamCount, questionRange(4));
    m_messages.clear();
    // Every message box is answered Ok at once and its text recorded, so no slot waits on a dialog
    // and each can check what was said.
    Ops::setMessageBoxHandler([this](const QString& text) {
        m_messages.append(text);
        return int(Ops::Ok);
    });
}

void BankImportTest::cleanup()
{
    // Handlers set in slots capture locals by reference (files, filters, proposed, out), so they
    // are cleared before those locals go out of scope.
    Ops::setMessageBoxHandler({});
    ExchangeFileDialogs::setOpenFilesHandler({});
    ExchangeFileDialogs::setSaveFileHandler({});
    // Removes the page limit that failedImportLeavesTheBankAsItWas puts on each new connection, so
    // later slots can write to the bank again.
    Database::setConnectionHook({});
    // Windows are released before the working directory goes, and the next slot's preview starts
    // from a new window.
    windows().releaseAll();
    m_dir.reset();
}

void BankImportTest::previewListsWhatComesInAndWhatNot_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("incoming");
    QTest::addColumn<QStringList>("leftOut");

    // Port has four choices with one right, so it is single answer. Private has three choices, two
    // of them at 50%, so it is multiple answer. Essay has no choice and is left out; its row
    // starts with its name and the file.
    QTest::newRow("GIFT") << "quiz.gift" << giftFile
                          << QStringList{"1 | Single answer | 4 | Networks | quiz.gift",
                                         "2 | Multiple answer | 3 | Networks | quiz.gift"}
                          << QStringList{"Essay | quiz.gift"};
    // The first record names two choices (c and d are empty) in Storage. The second has three
    // choices, a;b right and no category, so it goes to General. Which colour? names e, which
    // neither of its two choices is, and is left out.
    QTest::newRow("CSV") << "quiz.csv" << csvFile
                         << QStringList{"1 | Single answer | 2 | Storage | quiz.csv",
                                        "2 | Multiple answer | 3 | General | quiz.csv"}
                         << QStringList{"Which colour? | quiz.csv"};
}

void BankImportTest::previewListsWhatComesInAndWhatNot()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, incoming);
    QFETCH(QStringList, leftOut);
    // The bank's digest is taken before the preview and compared at the end, to show that a
    // preview alone writes nothing.
    const QString path = writeSource(*m_dir, name, bytes);
    const QByteArray before = fileDigest(bankName());

    QVERIFY(previewWindow()->preview({path}));
    QVERIFY(isShown(previewName));
    QCOMPARE(shownText(previewName, QStringLiteral("lblSource")), QStringLiteral("From ") + name);
    // Each row: number, kind, choices, category, where in the file, then the question's start.
    const QStringList shown = rows(QStringLiteral("grdIncoming"));
    QCOMPARE(shown.size(), incoming.size());
    // Expected question texts and left-out reasons come from readExchangeFile on the same file.
    // The cells are checked against the reader's results rather than against fixed wording.
    const ExchangeFile file = readExchangeFile(path);
    // Each row is checked at both ends: the fixed cells from the data row at its start, and the
    // question's text at its end.
    for (int i = 0; i < shown.size(); ++i) {
        QVERIFY2(shown[i].startsWith(incoming[i]), qPrintable(shown[i]));
        QVERIFY2(shown[i].endsWith(file.questions[i].text), qPrintable(shown[i]));
    }
    // A left-out row ends with its reason and starts with the question's start and the file name.
    const QStringList left = rows(QStringLiteral("grdLeftOut"));
    QCOMPARE(left.size(), leftOut.size());
    for (int i = 0; i < left.size(); ++i) {
        QVERIFY2(left[i].startsWith(leftOut[i]), qPrintable(left[i]));
        QVERIFY2(left[i].endsWith(QStringLiteral(" | ") + file.skipped[i].reason),
                 qPrintable(left[i]));
    }
    // The & in each label marks its access key; the count follows the colon.
    QCOMPARE(shownText(previewName, QStringLiteral("lblIncoming")),
             QStringLiteral("Questions to &import: %1").arg(incoming.size()));
    QCOMPARE(shownText(previewName, QStringLiteral("lblLeftOut")),
             QStringLiteral("&Left out: %1").arg(leftOut.size()));
    // The questions are added after the exam's by default; nothing is written before OK.
    QCOMPARE(shownText(previewName, QStringLiteral("lblSummary")),
             QStringLiteral("2 questions will be added to exam 1 after its 4 questions; it will "
                            "then have 6 questions."));
    // OK is offered while nothing is refused. Exam 1 holds four questions and two come in, which
    // makes the six the summary names.
    QVERIFY(control<QPushButton>(previewName, QStringLiteral("cmdOK"))->isEnabled());
    QVERIFY(m_messages.isEmpty());
    // No message and an unchanged digest: nothing is reported or written before OK.
    QCOMPARE(fileDigest(bankName()), before);
}

void BankImportTest::chooseFilesPreviewsTheChosenFiles()
{
    // Two files of different formats are shown together: 2 + 2 incoming rows and 1 + 1 left out.
    // The source label joins both names with ", ".
    const QStringList files{writeSource(*m_dir, QStringLiteral("a.gift"), giftFile),
                            writeSource(*m_dir, QStringLiteral("b.csv"), csvFile)};
    QString filters;
    // The handler stands in for the open dialog: it records the filter string offered and returns
    // both files, as if the person had chosen them.
    ExchangeFileDialogs::setOpenFilesHandler([&](const QString& offered) {
        filters = offered;
        return files;
    });
    // Called here by name through the meta-object and further down directly, so both ways of
    // reaching chooseFiles are covered.
    QVERIFY(QMetaObject::invokeMethod(previewWindow(), "chooseFiles"));
    // First every file the program reads, then each kind, then all files.
    QVERIFY2(filters.startsWith(
                 QLatin1String("Question files (*.xml *.gift *.txt *.csv *.tsv *.xlsx *.zip);;")),
             qPrintable(filters));
    // Each kind's filter only has to appear somewhere in the string; only the combined filter's
    // place at the start is fixed. .txt is offered under both GIFT and Aiken, and .xml under both
    // Moodle XML and QTI.
    for (const char* filter :
         {"Moodle XML (*.xml)", "GIFT (*.gift *.txt)", "Aiken (*.txt)",
          "Question tables (*.csv *.tsv *.xlsx)", "QTI package (*.zip *.xml)", "All files (*)"})
        QVERIFY2(filters.contains(QLatin1String(filter)), qPrintable(filters));
    QVERIFY(isShown(previewName));
    QCOMPARE(shownText(previewName, QStringLiteral("lblSource")),
             QStringLiteral("From a.gift, b.csv"));
    QCOMPARE(rows(QStringLiteral("grdIncoming")).size(), 4);
    QCOMPARE(rows(QStringLiteral("grdLeftOut")).size(), 2);

    // Cancel in the dialog shows nothing.
    windows().releaseAll();
    // An empty list is what the handler returns for Cancel in the dialog. The releaseAll just
    // before means a preview left over from the first half cannot make isShown true.
    ExchangeFileDialogs::setOpenFilesHandler([](const QString&) { return QStringList(); });
    previewWindow()->chooseFiles();
    QVERIFY(!isShown(previewName));
}

void BankImportTest::okImports_data()
{
    // replace picks optReplace or optAppend; byEnter presses Return in the incoming table instead
    // of clicking OK.
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("texts");

    const QStringList gift{"Which port does HTTPS use?", "Which ranges are private?"};
    // Replacing: exam 1's four questions give way to the two from giftFile, so it ends with
    // exactly these two texts.
    QTest::newRow("replace, OK clicked")
        << true << false << "2 questions will be imported into exam 1, replacing its 4 questions."
        << gift;
    // Appending: the four questions made by init stay in ID order and the two new ones follow, six
    // in all.
    QTest::newRow("append, Enter in the table")
        << false << true
        << "2 questions will be added to exam 1 after its 4 questions; it will then have 6 "
           "questions."
        << QStringList{"Question 1", "Question 2", "Question 3", "Question 4"} + gift;
}

void BankImportTest::okImports()
{
    QFETCH(bool, replace);
    QFETCH(bool, byEnter);
    QFETCH(QString, summary);
    QFETCH(QStringList, texts);
    const QString path = writeSource(*m_dir, QStringLiteral("quiz.gift"), giftFile);
    // Fetched before the import; the last check expects the import to leave the question editor
    // not loaded.
    Window* editor = windows().window(QStringLiteral("frmQuestionEditor"));
    // Texts of the last exam. They are compared afterwards only when there is more than one exam,
    // to show that an import into exam 1 leaves the other exams alone.
    const QStringList otherExam = examTexts(editionSettings().ExamCount);

    QVERIFY(previewWindow()->preview({path}));
    // The summary follows the radio button chosen, before anything is written.
    control<QRadioButton>(previewName,
                          replace ? QStringLiteral("optReplace") : QStringLiteral("optAppend"))
        ->click();
    QCOMPARE(shownText(previewName, QStringLiteral("lblSummary")), summary);
    if (byEnter)
        QTest::keyClick(control<QTableView>(previewName, QStringLiteral("grdIncoming")),
                        Qt::Key_Return);
    else
        control<QPushButton>(previewName, QStringLiteral("cmdOK"))->click();

    // One message after OK, counting the questions that came in and the total afterwards: 2 into 6
    // when appending, 2 into 2 when replacing.
    QCOMPARE(m_messages, QStringList{QStringLiteral("Imported 2 questions into exam 1, which now "
                                                    "has %1 questions.")
                                         .arg(texts.size())});
    QCOMPARE(examTexts(1), texts);
    // Both questions share the Networks category, and the cat table holds it only once.
    QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM cat WHERE cat_desc = 'Networks'")), 1);
    if (editionSettings().ExamCount > 1)
        QCOMPARE(examTexts(editionSettings().ExamCount), otherExam);
    QVERIFY(!isShown(previewName));
    // The preview closes after a successful import.
    QVERIFY(!editor->isLoaded());
}

void BankImportTest::anEditInTheEditorIsKeptByAnImport_data()
{
    QTest::addColumn<QString>("edited");
    QTest::addColumn<bool>("imported");
    // A nonempty edit is saved before the import runs. The edited text becomes the first of exam
    // 1's questions, followed by three old and two new questions, six in all.
    QTest::newRow("a usable edit is saved first") << "Edited before the import" << true;
    // An empty question text cannot be saved, and the import waits rather than writing past it.
    QTest::newRow("an edit that cannot be saved holds the import") << "" << false;
}

void BankImportTest::anEditInTheEditorIsKeptByAnImport()
{
    QFETCH(QString, edited);
    QFETCH(bool, imported);
    const QString path = writeSource(*m_dir, QStringLiteral("quiz.gift"), giftFile);
    QVERIFY(windows().show(QStringLiteral("frmQuestionEditor")));
    auto* text =
        control<QPlainTextEdit>(QStringLiteral("frmQuestionEditor"), QStringLiteral("txtQuestion"));
    // The editor opens on a question with text, so the empty edit in the second row is a real
    // change.
    QVERIFY(!text->toPlainText().isEmpty());
    text->setPlainText(edited);
    // The digest is taken after the edit is typed but before OK, so only a saved edit or the
    // import could change the file.
    const QByteArray before = fileDigest(bankName());

    QVERIFY(previewWindow()->preview({path}));
    control<QRadioButton>(previewName, QStringLiteral("optAppend"))->click();
    control<QPushButton>(previewName, QStringLiteral("cmdOK"))->click();
    // One message either way: the import's report in the first row, and the reason it waited in
    // the second.
    QCOMPARE(m_messages.size(), 1);
    if (imported) {
        QCOMPARE(examTexts(1).first(), edited);
        QCOMPARE(examTexts(1).size(), 6);
        return;
    }
    // The held import writes neither the edit nor the questions. It keeps the preview open for
    // another try and leaves the edit in the editor.
    QVERIFY2(m_messages[0].contains("cannot be saved yet"), qPrintable(m_messages[0]));
    QCOMPARE(fileDigest(bankName()), before);
    QVERIFY(isShown(previewName));
    QCOMPARE(text->toPlainText(), edited);
}

void BankImportTest::cancelWritesNothing_data()
{
    // how: 0 clicks Cancel, 1 presses Escape in the incoming table, 2 closes the window.
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("window closed") << 2;
}

void BankImportTest::cancelWritesNothing()
{
    QFETCH(int, how);
    const QString path = writeSource(*m_dir, QStringLiteral("quiz.gift"), giftFile);
    const QByteArray before = fileDigest(bankName());
    QVERIFY(previewWindow()->preview({path}));
    // Replace is chosen first, so a write of any kind would change the digest and exam 1's count
    // of four.
    control<QRadioButton>(previewName, QStringLiteral("optReplace"))->click();
    auto* table = control<QTableView>(previewName, QStringLiteral("grdIncoming"));
    if (how == 0) {
        control<QPushButton>(previewName, QStringLiteral("cmdCancel"))->click();
    } else if (how == 1) {
        // Escape is a shortcut of the window, so the window has to be active for the key to reach
        // it.
        QVERIFY(activate(table->window()));
        QTest::keyClick(table, Qt::Key_Escape);
    } else {
        // Closing the window directly takes the same path as the title bar's close button.
        windows().find(previewName)->close();
    }
    QVERIFY(!isShown(previewName));
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(fileDigest(bankName()), before);
    // All three ways leave no message, the bank's bytes unchanged and exam 1 at four questions.
    QCOMPARE(examTexts(1).size(), 4);
}

void BankImportTest::refusedImportSaysWhyAndWritesNothing_data()
{
    QTest::addColumn<QByteArray>("gift");
    QTest::addColumn<QString>("why");
    QTest::addColumn<bool>("oneCategoryImports");
    // The message counts 11 categories with nine new ones, so the bank already holds two, against
    // a limit of 10. Putting every question in one category brings the total in range, so this row
    // imports after the change.
    QTest::newRow("more than ten categories")
        << giftInCategories(9)
        << "These questions cannot be imported: the bank would have 11 categories, more than "
           "the 10 a score sheet shows; new ones: Topic 1; Topic 2; Topic 3; Topic 4; Topic 5; "
           "Topic 6; Topic 7; Topic 8; Topic 9. Under Categories, choose to keep only the last "
           "part of each category's path, or to put every question in one category."
        << true;
    // An essay alone: no question can be taken whatever the categories, so this row stays refused
    // after the category change.
    QTest::newRow("nothing the program can show")
        << QByteArray("Describe routing. {}\n")
        << "These questions cannot be imported: no question can be taken (1 left out)." << false;
}

void BankImportTest::refusedImportSaysWhyAndWritesNothing()
{
    QFETCH(QByteArray, gift);
    QFETCH(QString, why);
    QFETCH(bool, oneCategoryImports);
    const QString path = writeSource(*m_dir, QStringLiteral("quiz.gift"), gift);
    const QByteArray before = fileDigest(bankName());
    QVERIFY(previewWindow()->preview({path}));
    const QString summary = shownText(previewName, QStringLiteral("lblSummary"));
    QCOMPARE(summary, why);
    auto* ok = control<QPushButton>(previewName, QStringLiteral("cmdOK"));
    // OK is disabled and its accessible description is the summary, so a screen reader says why it
    // cannot be pressed.
    QVERIFY(!ok->isEnabled());
    QCOMPARE(ok->accessibleDescription(), summary);
    // Enter does not import either.
    QTest::keyClick(control<QTableView>(previewName, QStringLiteral("grdIncoming")),
                    Qt::Key_Return);
    // Return in the table imports in okImports; while the import is refused it keeps the window
    // open, shows no message and writes nothing.
    QVERIFY(isShown(previewName));
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(fileDigest(bankName()), before);

    // Every question in one category of the candidate's naming.
    control<QComboBox>(previewName, QStringLiteral("cboCategories"))->setCurrentIndex(2);
    // The name box is enabled by the category choice made just before. Every incoming row then
    // shows the typed name as its category.
    auto* name = control<QLineEdit>(previewName, QStringLiteral("txtCategoryName"));
    QVERIFY(name->isEnabled());
    name->setText(QStringLiteral("From the course"));
    for (const QString& row : rows(QStringLiteral("grdIncoming")))
        QVERIFY2(row.contains(QStringLiteral(" | From the course | ")), qPrintable(row));
    // OK follows the new reading at once: enabled for the nine GIFT questions, still disabled for
    // the lone essay.
    QCOMPARE(ok->isEnabled(), oneCategoryImports);
    if (!oneCategoryImports)
        return;
    ok->click();
    // Appended by default, as the summary in previewListsWhatComesInAndWhatNot shows: four old
    // questions and nine new.
    QCOMPARE(examTexts(1).size(), 4 + 9);
    // All nine new questions are in exam 1's table under the one typed category.
    QCOMPARE(queryInt(QStringLiteral("SELECT count(*) FROM %1 WHERE cat_desc = 'From the course'")
                          .arg(Schema::examTable(1))),
             9);
}

// The disk fills up in the middle of the import: the bank keeps every byte it had.
void BankImportTest::failedImportLeavesTheBankAsItWas()
{
    // 300 questions of over 2000 characters each, about 600 KB of text, so the import has to grow
    // the database file.
    QByteArray gift = "$CATEGORY: Networks\n\n";
    const QString longText = QString(2000, u'x');
    for (int i = 1; i <= 300; ++i)
        gift += QStringLiteral("Question %1 %2? {=yes ~no}\n\n").arg(i).arg(longText).toUtf8();
    const QString path = writeSource(*m_dir, QStringLiteral("quiz.gift"), gift);
    const QByteArray before = fileDigest(bankName());
    // Runs on each connection the program opens. It reads the page count and sets SQLite's
    // max_page_count to it, so the file cannot gain a page and a write that needs one fails as if
    // the disk were full.
    Database::setConnectionHook([](QSqlDatabase& connection) {
        QSqlQuery pages(QStringLiteral("PRAGMA page_count"), connection);
        pages.next();
        QSqlQuery(QStringLiteral("PRAGMA max_page_count = %1").arg(pages.value(0).toInt()),
                  connection);
    });
    QVERIFY(previewWindow()->preview({path}));
    control<QRadioButton>(previewName, QStringLiteral("optReplace"))->click();
    control<QPushButton>(previewName, QStringLiteral("cmdOK"))->click();
    // Exactly one message: it says nothing was written, then names the full disk as the cause.
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages[0].startsWith(QStringLiteral("The questions were not imported; the bank "
                                                     "is as it was.\n\n")),
             qPrintable(m_messages[0]));
    QVERIFY2(m_messages[0].contains(QStringLiteral("the disk is full")), qPrintable(m_messages[0]));
    // The window stays, so the candidate can try again or cancel.
    QVERIFY(isShown(previewName));
    // The hook is removed and the windows released before the bank is read again, so those reads
    // do not run under the page limit.
    Database::setConnectionHook({});
    windows().releaseAll();
    // Identical bytes show that nothing written before the failure remains in the bank.
    QCOMPARE(fileDigest(bankName()), before);
    QCOMPARE(examTexts(1).size(), 4);
}

void BankImportTest::unreadableFileIsReported_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("named");
    // gone.gift is never written, while quiz.gift is. One unreadable file refuses the whole
    // preview, and the message names the file at fault.
    QTest::newRow("missing") << QStringList{"quiz.gift", "gone.gift"} << "gone.gift";
    // bad.csv has a .csv name but the bytes written in the slot. The expected message names it by
    // what those bytes hold, not by its suffix.
    QTest::newRow("an old Excel workbook")
        << QStringList{"bad.csv"} << "bad.csv: an Excel 97-2003 workbook (.xls)";
}

void BankImportTest::unreadableFileIsReported()
{
    QFETCH(QStringList, files);
    QFETCH(QString, named);
    // Both files are written for every row; each row's list picks the ones that preview is given.
    writeSource(*m_dir, QStringLiteral("quiz.gift"), giftFile);
    // Eight leading bytes followed by 504 zero bytes, 512 bytes in all.
    writeSource(*m_dir, QStringLiteral("bad.csv"),
                QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") + QByteArray(504, '\0'));
    QStringList paths;
    for (const QString& f : files)
        paths.append(m_dir->file(f));
    // preview returns false. One message starting "The questions cannot be read: " names the file,
    // and the window is not shown.
    QVERIFY(!previewWindow()->preview(paths));
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages[0].startsWith(QStringLiteral("The questions cannot be read: ")),
             qPrintable(m_messages[0]));
    QVERIFY2(m_messages[0].contains(named), qPrintable(m_messages[0]));
    QVERIFY(!isShown(previewName));
}

void BankImportTest::columnsShowHowATableIsRead_data()
{
    // found is the line naming separator, encoding and header. names are the lists' accessible
    // names, and samples the first value of each column below any header.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("samples");

    // The eighth sample, Yield, then go., has no quotes: the quoted field keeps its comma and
    // loses its quotes.
    QTest::newRow("named columns")
        << "quiz.csv" << namedColumnsCsv << "Comma-separated, UTF-8, with a header"
        << namedColumnsFields
        << QStringList{"Column 1, Question", "Column 2, Option A",   "Column 3, Option B",
                       "Column 4, Option C", "Column 5, Option D",   "Column 6, Correct Answer",
                       "Column 7, Category", "Column 8, Explanation"}
        << QStringList{"Which sign tells a driver to give way?",
                       "Yield",
                       "Stop",
                       "Speed limit",
                       "",
                       "A",
                       "Roads",
                       "Yield, then go."};
    // Single-byte text with semicolons, CRLF line ends and no header. The expected samples show
    // the reader turning it into accented text.
    QTest::newRow("no header, semicolons, Windows-1252")
        << "quiz.csv"
        << QByteArray("Qu\xe9 se\xf1"
                      "al cede el paso?;Ceda;Alto;A\r\n"
                      "Qu\xe9 color tiene la se\xf1"
                      "al de alto?;Azul;Rojo;B\r\n")
        << "Semicolon-separated, Windows-1252, without a header"
        << QStringList{"Question", "Choice A", "Choice B", "Answer"}
        << QStringList{"Column 1", "Column 2", "Column 3", "Column 4"}
        << QStringList{"Qué señal cede el paso?", "Ceda", "Alto", "A"};
    // A GIFT file gives no table: no fields, no column group, and its two questions still come in.
    QTest::newRow("no table among the files")
        << "quiz.gift" << giftFile << "" << QStringList() << QStringList() << QStringList();
}

// What each column of a table is read as shows with its header and first value, the list named
// by the column for a screen reader; without a table the part is not there.
void BankImportTest::columnsShowHowATableIsRead()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, found);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, names);
    QFETCH(QStringList, samples);
    const QString path = writeSource(*m_dir, name, bytes);
    QVERIFY(previewWindow()->preview({path}));
    auto* columns = control<QGroupBox>(previewName, QStringLiteral("grpColumns"));
    QVERIFY(columns);
    // The column group shows only when some file is a table.
    QCOMPARE(columns->isVisible(), !fields.isEmpty());
    QCOMPARE(columnFields(), fields);
    if (fields.isEmpty()) {
        QCOMPARE(rows(QStringLiteral("grdIncoming")).size(), 2);
        return;
    }
    QCOMPARE(shownText(previewName, QStringLiteral("lblColumnsFound")), found);
    // One table: nothing to choose between.
    QVERIFY(!control<QComboBox>(previewName, QStringLiteral("cboColumnsFile"))->isVisible());
    // The layout read by csvLayoutOfFile supplies the headers and any doubt that the window is
    // compared to.
    const CsvLayout layout = csvLayoutOfFile(path);
    auto* doubt = control<QLabel>(previewName, QStringLiteral("lblColumnsDoubt"));
    // The doubt label shows exactly when the reader was unsure of the layout.
    QCOMPARE(doubt->isVisible(), !layout.doubt.isEmpty());
    for (int c = 0; c < fields.size(); ++c) {
        QComboBox* list = columnList(c + 1);
        QCOMPARE(list->accessibleName(), names[c]);
        auto* caption = control<QLabel>(previewName, QStringLiteral("lblColumn%1").arg(c + 1));
        // Each caption's buddy is its column's list, so the caption's access key moves the focus
        // to the list.
        QCOMPARE(caption->buddy(), static_cast<QWidget*>(list));
        // A column without a header is captioned by its number, as in "Column 3".
        QCOMPARE(caption->text(), layout.columns[c].header.isEmpty()
                                      ? QStringLiteral("Column %1").arg(c + 1)
                                      : layout.columns[c].header);
        // A value too wide for the column is cut and ended with U+2026. The test accepts it when
        // the part before the ellipsis starts the full value; for example, "Which sign tells a…"
        // passes.
        const QString sample =
            shownText(previewName, QStringLiteral("lblColumnSample%1").arg(c + 1));
        // The value, or as much of it as the column's width shows.
        if (samples[c].isEmpty())
            QCOMPARE(sample, QStringLiteral("(empty)"));
        else
            QVERIFY2(sample == samples[c] || (sample.endsWith(QChar(0x2026)) &&
                                              samples[c].startsWith(sample.chopped(1))),
                     qPrintable(sample));
        // A screen reader names the list by its caption, with the first value; its
        // description is its field, said again when it changes.
        QCOMPARE(accessibleName(caption),
                 names[c] + (samples[c].isEmpty() ? QStringLiteral(", first value empty")
                                                  : ", first value: " + samples[c]));
        // The list's description is its field, such as Choice A for column 2 of the named table.
        QCOMPARE(list->accessibleDescription(), fields[c]);
    }
    // A table of a usual width shows all its columns without scrolling.
    auto* area = control<QScrollArea>(previewName, QStringLiteral("scrColumns"));
    // The scroll area asks for at least the width of its contents, so an eight-column table needs
    // no horizontal scrolling.
    QVERIFY2(area->sizeHint().width() >= area->widget()->sizeHint().width(),
             qPrintable(QString::number(area->widget()->sizeHint().width())));
    QCOMPARE(rows(QStringLiteral("grdIncoming")).size(), 2);
    QVERIFY(control<QPushButton>(previewName, QStringLiteral("cmdOK"))->isEnabled());
    // accessibilityFindings is expected to report nothing for the whole window.
    QCOMPARE(accessibilityFindings(windows().find(previewName)), QStringList());
}

// A field chosen for a column reads the table again at once: the questions, what is left out,
// the summary and OK follow, and the focus stays on the list.
void BankImportTest::changingAColumnReadsTheTableAgain()
{
    const QString path = writeSource(*m_dir, QStringLiteral("quiz.csv"), namedColumnsCsv);
    QVERIFY(previewWindow()->preview({path}));
    QVERIFY(activate(windows().find(previewName)));
    // Row 0 starts with three choices (Yield, Stop and Speed limit, with Choice D empty) and the
    // category Roads.
    QVERIFY(rows(QStringLiteral("grdIncoming"))[0].startsWith("1 | Single answer | 3 | Roads"));

    // The category column left out: every question goes into General.
    chooseField(7, QStringLiteral("Left out"));
    // The list keeps the focus after the table is read again, so the person can go on choosing
    // with the keys.
    QCOMPARE(QApplication::focusWidget(), columnList(7));
    // The description follows the field, so a screen reader says the new one.
    QCOMPARE(columnList(7)->accessibleDescription(), QStringLiteral("Left out"));
    for (const QString& row : rows(QStringLiteral("grdIncoming")))
        QVERIFY2(row.contains(QStringLiteral(" | General | ")), qPrintable(row));

    // Choice D left out: the second question has three choices.
    chooseField(5, QStringLiteral("Left out"));
    // The second question loses White, its fourth choice, and keeps Red, Blue and Green.
    QVERIFY(rows(QStringLiteral("grdIncoming"))[1].startsWith("2 | Single answer | 3 |"));

    // A field taken by two columns is said, and not imported until one of them is changed.
    chooseField(2, QStringLiteral("Question"));
    // The summary first says what the change did, then why nothing can be imported, naming both
    // columns and the file.
    QCOMPARE(shownText(previewName, QStringLiteral("lblSummary")),
             QStringLiteral("Column 2 is read as the question. These questions cannot be "
                            "imported: columns 1 and 2 of quiz.csv are both read as the question. "
                            "Under Columns, choose another field for one of them."));
    auto* ok = control<QPushButton>(previewName, QStringLiteral("cmdOK"));
    QVERIFY(!ok->isEnabled());
    // Leaving column 1 out ends the clash. The question is now read from column 2, so row 0 ends
    // with Yield.
    chooseField(1, QStringLiteral("Left out"));
    QVERIFY(ok->isEnabled());
    QVERIFY2(rows(QStringLiteral("grdIncoming"))[0].endsWith(" | Yield"),
             qPrintable(rows(QStringLiteral("grdIncoming"))[0]));
    QCOMPARE(QApplication::focusWidget(), columnList(1));
}

void BankImportTest::columnsWithoutQuestionOrChoicesAreRefused_data()
{
    // leftOut lists the columns set to Left out, numbered from 1.
    QTest::addColumn<QList<int>>("leftOut");
    QTest::addColumn<QString>("why");
    // Column 1 holds the question in namedColumnsCsv.
    QTest::newRow("no question") << QList<int>{1}
                                 << "These questions cannot be imported: no column of quiz.csv is "
                                    "read as the question. Under Columns, choose Question for the "
                                    "column that holds it.";
    // Column 6 holds Correct Answer; the message lists each kind of column an answer can come
    // from.
    QTest::newRow("no answer")
        << QList<int>{6}
        << "These questions cannot be imported: no column of quiz.csv is read as the answer. "
           "Under Columns, choose Answer for the column that holds the key (letters, numbers or "
           "the right choice's text), Right choice for a column that holds the right choice "
           "beside the others, or Is A right? and so on for columns that mark each choice "
           "right or wrong.";
    // Columns 2 to 5 are Option A to D; with all of them out, no choice remains.
    QTest::newRow("no choices") << QList<int>{2, 3, 4, 5}
                                << "These questions cannot be imported: no column of quiz.csv is "
                                   "read as a choice. Under Columns, choose Choice A, Choice B and "
                                   "so on for the columns that hold them.";
}

// Columns that give no question say why in the summary, which Tab reaches while OK is not
// offered; the right field brings the questions back.
void BankImportTest::columnsWithoutQuestionOrChoicesAreRefused()
{
    QFETCH(QList<int>, leftOut);
    QFETCH(QString, why);
    const QString path = writeSource(*m_dir, QStringLiteral("quiz.csv"), namedColumnsCsv);
    const QByteArray before = fileDigest(bankName());
    QVERIFY(previewWindow()->preview({path}));
    auto* ok = control<QPushButton>(previewName, QStringLiteral("cmdOK"));
    // The guessed fields are kept so the end of the slot can put them back.
    const QStringList fields = columnFields();
    // setCurrentIndex, not keys: the table is read again however the change is made.
    for (int column : leftOut)
        columnList(column)->setCurrentIndex(columnList(column)->findText("Left out"));
    // What the last change did, then why nothing can be imported.
    const QString summary = QStringLiteral("Column %1 is left out. ").arg(leftOut.last()) + why;
    // The summary begins with the last change. With leftOut {2, 3, 4, 5} it begins "Column 5 is
    // left out. ".
    QCOMPARE(shownText(previewName, QStringLiteral("lblSummary")), summary);
    QVERIFY(!ok->isEnabled());
    QCOMPARE(ok->accessibleDescription(), summary);
    QVERIFY(rows(QStringLiteral("grdIncoming")).isEmpty());
    // The summary label takes Tab focus, so a keyboard user can reach the reason while OK is
    // disabled.
    QVERIFY(control<QLabel>(previewName, QStringLiteral("lblSummary"))->focusPolicy() &
            Qt::TabFocus);
    // Return on a list does not import while the columns are refused.
    QTest::keyClick(columnList(1), Qt::Key_Return);
    QVERIFY(isShown(previewName));
    QCOMPARE(fileDigest(bankName()), before);

    // The fields as they were bring the questions back.
    for (int column : leftOut)
        columnList(column)->setCurrentIndex(columnList(column)->findText(fields[column - 1]));
    // Each column is restored to its guessed field, fields[column - 1] because columns count from
    // 1. This brings back the two questions and OK.
    QVERIFY(ok->isEnabled());
    QCOMPARE(rows(QStringLiteral("grdIncoming")).size(), 2);
}

// OK writes what the preview shows: each table read with its own columns as chosen.
void BankImportTest::okImportsWithTheColumnsShown()
{
    // Two tables and a GIFT file: the table list offers only the two tables, in the order given.
    const QStringList files{writeSource(*m_dir, QStringLiteral("named.csv"), namedColumnsCsv),
                            writeSource(*m_dir, QStringLiteral("quiz.gift"), giftFile),
                            writeSource(*m_dir, QStringLiteral("unnamed.csv"), unnamedColumnsCsv)};
    QVERIFY(previewWindow()->preview(files));
    auto* table = control<QComboBox>(previewName, QStringLiteral("cboColumnsFile"));
    QVERIFY(table->isVisible());
    QCOMPARE(table->count(), 2);
    QCOMPARE(table->itemText(0), QStringLiteral("named.csv"));
    QCOMPARE(table->itemText(1), QStringLiteral("unnamed.csv"));
    // The first table without its explanations; the second with its third column left out, so
    // that its questions have one choice and are left out.
    columnList(8)->setCurrentIndex(columnList(8)->findText("Left out"));
    // Switching tables shows the second table's lists in place of the first's. There are four, as
    // unnamedColumnsCsv has four columns.
    table->setCurrentIndex(1);
    QCOMPARE(columnFields(), (QStringList{"Question", "Choice A", "Choice B", "Answer"}));
    columnList(3)->setCurrentIndex(columnList(3)->findText("Left out"));
    // Incoming: two questions from named.csv and two from quiz.gift. Left out: the essay, and the
    // three records of unnamed.csv, each left with one choice once column 3 is out.
    QCOMPARE(rows(QStringLiteral("grdIncoming")).size(), 2 + 2);
    QCOMPARE(rows(QStringLiteral("grdLeftOut")).size(), 1 + 3);
    // Each table keeps its own columns.
    table->setCurrentIndex(0);
    // Back on the first table, its eighth column is still Left out; back on the second, its third
    // column is.
    QCOMPARE(columnFields().last(), QStringLiteral("Left out"));
    table->setCurrentIndex(1);
    QCOMPARE(columnFields()[2], QStringLiteral("Left out"));
    columnList(1)->setCurrentIndex(columnList(1)->findText("Left out"));
    // With several tables, the summary names the file the column belongs to.
    QVERIFY2(shownText(previewName, QStringLiteral("lblSummary"))
                 .startsWith("Column 1 of unnamed.csv is left out. These questions cannot be "
                             "imported: no column of unnamed.csv is read as the question."),
             qPrintable(shownText(previewName, QStringLiteral("lblSummary"))));
    // Restored to Question, so OK is offered again.
    columnList(1)->setCurrentIndex(columnList(1)->findText("Question"));

    control<QRadioButton>(previewName, QStringLiteral("optReplace"))->click();
    control<QPushButton>(previewName, QStringLiteral("cmdOK"))->click();
    // Replacing: exam 1 ends with exactly the four questions that came in.
    QCOMPARE(m_messages,
             QStringList{"Imported 4 questions into exam 1, which now has 4 questions."});
    const QVector<ExchangeQuestion> written = exportQuestions(bankName(), 1);
    QCOMPARE(written.size(), 4);
    QCOMPARE(written[0].text, QStringLiteral("Which sign tells a driver to give way?"));
    // The category comes from the Category column of named.csv. Explanations are empty because
    // column 8 was left out.
    QCOMPARE(written[0].category, QStringLiteral("Roads"));
    QCOMPARE(written[0].explanation, QString());
    QCOMPARE(written[1].explanation, QString());
    // The order follows the files: the two questions from named.csv, then the GIFT questions.
    QCOMPARE(written[2].text, QStringLiteral("Which port does HTTPS use?"));
}

// The columns come between the doubt and the questions in the Tab order, and the window with a
// table of many columns still fits a screen of 1280x800 (a 2560x1600 screen at twice the size).
void BankImportTest::columnsAreReachedByTabAndFitTheScreen()
{
    // Seventeen columns and one record. unsure.csv is the headerless table; the slot takes from
    // csvLayoutOfFile whether the reader doubts it, rather than fixing the answer.
    QByteArray wide = "Question,A,B,C,D,E,F,Answer,Category,Explanation,ID,Type,Picture,Notes,"
                      "Author,Source,Level\n";
    wide += "Which is red?,Red,Blue,,,,,A,Colours,,1,single,,,,,\n";
    const QString path = writeSource(*m_dir, QStringLiteral("wide.csv"), wide);
    const QString unsure = writeSource(*m_dir, QStringLiteral("unsure.csv"), unnamedColumnsCsv);
    for (const QString& file : {unsure, path}) {
        QVERIFY(previewWindow()->preview({file}));
        Window* w = windows().find(previewName);
        QVERIFY(activate(w));
        // The doubt label must show exactly when the reader reports a doubt for that file.
        const bool doubted = !csvLayoutOfFile(file).doubt.isEmpty();
        auto* doubt = control<QLabel>(previewName, QStringLiteral("lblColumnsDoubt"));
        QCOMPARE(doubt->isVisible(), doubted);
        if (doubted) {
            // Heard first, as the window opens, and read whole.
            QCOMPARE(QApplication::focusWidget(), doubt);
            // The doubt is shown whole after "Check the columns: ", its whitespace simplified,
            // with a period added when it has none.
            QCOMPARE(doubt->text(), QStringLiteral("Check the columns: ") +
                                        csvLayoutOfFile(file).doubt.simplified() +
                                        (csvLayoutOfFile(file).doubt.endsWith(u'.') ? "" : "."));
            // Its accessible name is its whole text, so a screen reader reads all of it.
            QCOMPARE(accessibleName(doubt), doubt->text());
        } else {
            // Without a doubt, the walk starts from the first list.
            columnList(1)->setFocus();
        }
        // Tab is pressed at most 40 times, stopping at cmdCancel, and each focused widget's name
        // is recorded. A loop or a skipped control shows up as a different list.
        QStringList visited{QApplication::focusWidget()->objectName()};
        for (int i = 0; i < 40 && visited.last() != QLatin1String("cmdCancel"); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.append(QApplication::focusWidget()->objectName());
        }
        QStringList expected;
        if (doubted)
            expected.append(QStringLiteral("lblColumnsDoubt"));
        for (int c = 1; c <= columnFields().size(); ++c)
            expected.append(QStringLiteral("cboColumn%1").arg(c));
        // Only one radio button is a Tab stop, as Qt gives the checked one in an exclusive group;
        // optAppend is checked by default.
        expected += QStringList{"grdIncoming",   "grdLeftOut", "txtNotes", "cboExam",  "optAppend",
                                "cboCategories", "lblSummary", "cmdOK",    "cmdCancel"};
        QCOMPARE(visited.join(u' '), expected.join(u' '));
        // Tab brings a list scrolled out of sight into it.
        QComboBox* last = columnList(int(columnFields().size()));
        // After the walk, the last of the seventeen lists is wholly in view.
        QVERIFY(last->visibleRegion().boundingRect().width() == last->width());
        // The height must fit within 800 − 64 = 736 and the width within 1280 − 16 = 1264.
        QVERIFY2(w->minimumSizeHint().height() <= 800 - 64,
                 qPrintable(QString::number(w->minimumSizeHint().height())));
        QVERIFY2(w->sizeHint().width() <= 1280 - 16,
                 qPrintable(QString::number(w->sizeHint().width())));
        QCOMPARE(accessibilityFindings(w), QStringList());
        // Unloaded so that the next file's preview starts from a new window.
        windows().unload(previewName);
    }
}

// A table of very many columns (a hostile or broken file) gets lists for its first hundred;
// the rest are read as found, and the line above the lists says so.
void BankImportTest::onlyTheFirstHundredColumnsGetAList()
{
    // Four named columns, then Note 5 to Note 3000: 3000 columns, with the record holding x in
    // each column past the fourth.
    QByteArray wide = "Question,A,B,Answer";
    QByteArray record = "Which is red?,Red,Blue,A";
    for (int c = 5; c <= 3000; ++c) {
        wide += ",Note " + QByteArray::number(c);
        record += ",x";
    }
    const QString path =
        writeSource(*m_dir, QStringLiteral("wide.csv"), wide + '\n' + record + '\n');
    QVERIFY(previewWindow()->preview({path}));
    // Only 100 lists are made, cboColumn1 to cboColumn100.
    QCOMPARE(columnFields().size(), 100);
    // (The reader may itself take only so many of them.)
    const qsizetype count = csvLayoutOfFile(path).columns.size();
    // The label counts what the reader took past the first 100. If it took all 3000 columns, it
    // reads "the 2900 columns after the first 100 are read as found".
    QVERIFY(count > 100);
    QCOMPARE(shownText(previewName, QStringLiteral("lblColumnsFound")),
             QStringLiteral("Comma-separated, UTF-8, with a header; the %1 columns after the "
                            "first 100 are read as found")
                 .arg(count - 100));
    // One question: Which is red?, with the choices Red and Blue.
    QCOMPARE(rows(QStringLiteral("grdIncoming")).size(), 1);
    // A change reads the whole table again, with the columns past the lists as they were.
    columnList(3)->setCurrentIndex(columnList(3)->findText("Left out"));
    // Choice B left out leaves one choice, so the question moves to Left out. Putting it back
    // brings the question in again.
    QCOMPARE(rows(QStringLiteral("grdLeftOut")).size(), 1);
    columnList(3)->setCurrentIndex(columnList(3)->findText("Choice B"));
    QCOMPARE(rows(QStringLiteral("grdIncoming")).size(), 1);
}

// A column beside each choice that marks it right or wrong is a field of its own, for each
// choice: the last column, blank in every question, is given its choice's mark by hand.
void BankImportTest::aColumnCanMarkAChoiceRight()
{
    // Answer N holds each choice, and Correct N marks it with x, or leaves it blank for wrong.
    const QString path =
        writeSource(*m_dir, QStringLiteral("marks.csv"),
                    "Question,Answer 1,Correct 1,Answer 2,Correct 2,Answer 3,Correct 3\n"
                    "Which is red?,Red,x,Blue,,Green,\n"
                    "Which are warm?,Red,x,Orange,x,Blue,\n");
    QVERIFY(previewWindow()->preview({path}));
    // The first six columns are guessed. The seventh, blank in both records, is chosen by keys.
    QCOMPARE(columnFields().mid(0, 6), (QStringList{"Question", "Choice A", "Is A right?",
                                                    "Choice B", "Is B right?", "Choice C"}));
    chooseField(7, QStringLiteral("Is C right?"));
    const QStringList incoming = rows(QStringLiteral("grdIncoming"));
    QCOMPARE(incoming.size(), 2);
    // One x makes the first question single answer and two make the second multiple answer; both
    // keep three choices.
    QVERIFY2(incoming[0].startsWith("1 | Single answer | 3 |"), qPrintable(incoming[0]));
    QVERIFY2(incoming[1].startsWith("2 | Multiple answer | 3 |"), qPrintable(incoming[1]));
    QVERIFY(control<QPushButton>(previewName, QStringLiteral("cmdOK"))->isEnabled());
}

void BankImportTest::exportWritesEachFormat_data()
{
    // format is the text in cboFormat; suffix is the file ending, which also ends the proposed
    // name.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("Moodle XML") << "Moodle XML"
                                << "xml";
    QTest::newRow("GIFT") << "GIFT"
                          << "gift";
    QTest::newRow("Aiken") << "Aiken"
                           << "txt";
    QTest::newRow("CSV") << "CSV"
                         << "csv";
    QTest::newRow("QTI") << "QTI package"
                         << "zip";
}

void BankImportTest::exportWritesEachFormat()
{
    QFETCH(QString, format);
    QFETCH(QString, suffix);
    const int exam = editionSettings().ExamCount;
    // Blanks the third and fourth answers of question 2 in the last exam. One question then has
    // two choices, so the round trip must keep choice counts.
    executeOn(bankName(), QStringLiteral("UPDATE %1 SET answer3 = '', answer4 = '' WHERE ID = 2")
                              .arg(Schema::keyTable(exam)));
    QString proposed;
    const QString out = m_dir->file(QStringLiteral("out/exam.") + suffix);
    // The out folder is made so the write can succeed; exportFailuresAreReported covers a folder
    // that is not there.
    QDir().mkpath(m_dir->file(QStringLiteral("out")));
    // The handler records the name offered and answers with out, as a person choosing it would.
    ExchangeFileDialogs::setSaveFileHandler([&](const QString& offered) {
        proposed = offered;
        return out;
    });
    QVERIFY(windows().show(exportName));
    auto* exams = control<QComboBox>(exportName, QStringLiteral("cboExam"));
    // The exam list is searched by its data, the exam number, not by its text.
    exams->setCurrentIndex(exams->findData(exam));
    auto* formats = control<QComboBox>(exportName, QStringLiteral("cboFormat"));
    formats->setCurrentIndex(formats->findText(format));
    control<QPushButton>(exportName, QStringLiteral("cmdExport"))->click();

    // The proposed name ends with "-exam", the number, a dot and the suffix, for example
    // "-exam2.gift" when there are two exams.
    QVERIFY2(proposed.endsWith(QStringLiteral("-exam%1.%2").arg(exam).arg(suffix)),
             qPrintable(proposed));
    QCOMPARE(m_messages.size(), 1);
    // Only the start of the message is fixed: the count, the exam and the path.
    QVERIFY2(m_messages[0].startsWith(
                 QStringLiteral("Exported 4 questions of exam %1 to %2.").arg(exam).arg(out)),
             qPrintable(m_messages[0]));
    const QVector<ExchangeQuestion> bank = exportQuestions(bankName(), exam);
    // readExchangeFile chooses the reader itself here. Nothing is left out, and every question's
    // text, choice count and each choice with its right mark match the bank.
    const ExchangeFile read = readExchangeFile(out);
    QCOMPARE(read.skipped.size(), 0);
    QCOMPARE(read.questions.size(), bank.size());
    for (int i = 0; i < bank.size(); ++i) {
        const ExchangeQuestion &a = bank[i], &b = read.questions[i];
        QCOMPARE(b.text, a.text);
        QCOMPARE(b.choiceCount, a.choiceCount);
        for (int c = 0; c < a.choiceCount; ++c) {
            QCOMPARE(b.answers[c], a.answers[c]);
            QCOMPARE(b.correct[c], a.correct[c]);
        }
    }
}

void BankImportTest::exportFailuresAreReported_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("emptyExam");
    QTest::addColumn<QString>("message");
    // Deleting every row of exam 1's key table empties the exam; the export says so and writes no
    // file.
    QTest::newRow("exam without questions")
        << "exam.gift" << true << "Exam 1 has no questions; nothing was exported.";
    // The save name lies in a folder never made. The message starts with the failure and goes on
    // to its cause, and no file appears.
    QTest::newRow("folder that is not there")
        << "nowhere/exam.gift" << false << "The questions were not exported: ";
}

void BankImportTest::exportFailuresAreReported()
{
    QFETCH(QString, file);
    QFETCH(bool, emptyExam);
    QFETCH(QString, message);
    if (emptyExam)
        executeOn(bankName(), QStringLiteral("DELETE FROM %1").arg(Schema::keyTable(1)));
    // No exam is chosen: the first row's message shows the window starting on exam 1.
    ExchangeFileDialogs::setSaveFileHandler([&](const QString&) { return m_dir->file(file); });
    QVERIFY(windows().show(exportName));
    control<QPushButton>(exportName, QStringLiteral("cmdExport"))->click();
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages[0].startsWith(message), qPrintable(m_messages[0]));
    // Neither failure leaves a file at the chosen path.
    QVERIFY(!QFileInfo::exists(m_dir->file(file)));
    // Cancel in the save dialog writes nothing and says nothing.
    ExchangeFileDialogs::setSaveFileHandler([](const QString&) { return QString(); });
    // An empty path stands for Cancel in the save dialog, and no second message is shown.
    control<QPushButton>(exportName, QStringLiteral("cmdExport"))->click();
    QCOMPARE(m_messages.size(), 1);
}

// Aiken holds no multiple-answer question: the message counts the questions the file holds and
// says plainly when it holds none.
void BankImportTest::exportCountsWhatTheFileHolds_data()
{
    QTest::addColumn<QString>("multiple"); // the IDs made multiple-answer questions
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("written");
    // With question 2 made multiple answer, three of the four questions fit in Aiken: 3 are
    // written and 1 is left out.
    QTest::newRow("one multiple-answer question")
        << "2"
        << "Exported 3 of the 4 questions of exam 1 to %1; 1 was left out.\n\n"
        << 3;
    // With all four made multiple answer, none fit, and the message says the file holds no
    // questions.
    QTest::newRow("only multiple-answer questions")
        << "1, 2, 3, 4"
        << "Nothing was exported: none of the 4 questions of exam 1 can be written in Aiken; %1 "
           "holds no questions.\n\n"
        << 0;
}

void BankImportTest::exportCountsWhatTheFileHolds()
{
    QFETCH(QString, multiple);
    QFETCH(QString, message);
    QFETCH(int, written);
    // The data row's IDs go into IN (...) as written; each of those questions becomes multiple
    // answer, with choices 1 and 2 marked right.
    executeOn(bankName(), QStringLiteral("UPDATE %1 SET question_type = 'multiple_answer', "
                                         "correctanswer1 = 1, correctanswer2 = 1 WHERE ID IN (%2)")
                              .arg(Schema::keyTable(1), multiple));
    const QString out = m_dir->file(QStringLiteral("exam.txt"));
    ExchangeFileDialogs::setSaveFileHandler([&](const QString&) { return out; });
    QVERIFY(windows().show(exportName));
    auto* formats = control<QComboBox>(exportName, QStringLiteral("cboFormat"));
    formats->setCurrentIndex(formats->findText(QStringLiteral("Aiken")));
    control<QPushButton>(exportName, QStringLiteral("cmdExport"))->click();
    QCOMPARE(m_messages.size(), 1);
    // %1 is filled with out in the platform's separators, the form the message shows it in.
    QVERIFY2(m_messages[0].startsWith(message.arg(QDir::toNativeSeparators(out))),
             qPrintable(m_messages[0]));
    // Each left-out question is listed with its reason after the first paragraph.
    QVERIFY2(m_messages[0].contains(QLatin1String("a multiple-answer question, which Aiken "
                                                  "cannot hold; left out")),
             qPrintable(m_messages[0]));
    // Read back as Aiken explicitly, since a .txt name belongs to both GIFT and Aiken in the open
    // filters.
    QCOMPARE(readExchangeFile(out, ExchangeFormat::Aiken).questions.size(), written);
}

void BankImportTest::windowsAreUsableByKeyboardAndScreenReader_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("file");
    // captions holds label:control pairs, where the control is the label's buddy.
    QTest::addColumn<QStringList>("captions");
    // The table preview adds the captions of the table list and of the column lists, with columns
    // 1 and 6 checked.
    QTest::newRow("preview of a table") << previewName << "quiz.csv"
                                        << QStringList{"lblColumnsFile:cboColumnsFile",
                                                       "lblColumn1:cboColumn1",
                                                       "lblColumn6:cboColumn6",
                                                       "lblIncoming:grdIncoming",
                                                       "lblLeftOut:grdLeftOut",
                                                       "lblNotes:txtNotes",
                                                       "lblExam:cboExam",
                                                       "lblCategories:cboCategories",
                                                       "lblCategoryName:txtCategoryName"};
    QTest::newRow("preview") << previewName << "quiz.gift"
                             << QStringList{"lblIncoming:grdIncoming",
                                            "lblLeftOut:grdLeftOut",
                                            "lblNotes:txtNotes",
                                            "lblExam:cboExam",
                                            "lblCategories:cboCategories",
                                            "lblCategoryName:txtCategoryName"};
    // The export window needs no file.
    QTest::newRow("export") << exportName << ""
                            << QStringList{"lblExam:cboExam", "lblFormat:cboFormat"};
}

void BankImportTest::windowsAreUsableByKeyboardAndScreenReader()
{
    QFETCH(QString, window);
    QFETCH(QString, file);
    QFETCH(QStringList, captions);
    // A preview row writes its file and opens it: namedColumnsCsv for a .csv name, giftFile
    // otherwise.
    if (window == previewName)
        QVERIFY(previewWindow()->preview({writeSource(
            *m_dir, file, file.endsWith(QLatin1String(".csv")) ? namedColumnsCsv : giftFile)}));
    else
        QVERIFY(windows().show(window));
    Window* w = windows().find(window);
    QCOMPARE(accessibilityFindings(w), QStringList());
    // Each caption's access key leads to its control.
    for (const QString& pair : captions) {
        // Each pair is split at the colon into the label's and the control's object names.
        const QStringList names = pair.split(u':');
        auto* label = control<QLabel>(window, names[0]);
        QVERIFY2(label && label->buddy(), qPrintable(pair));
        QCOMPARE(label->buddy()->objectName(), names[1]);
    }
    // owners maps each access key to the text that claimed it; a second claim fails, naming both
    // texts.
    QHash<QKeySequence, QString> owners;
    const auto take = [&](const QString& text) {
        // The key comes from the & in the text. A text without one gives an empty sequence and is
        // skipped.
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (key.isEmpty())
            return;
        QVERIFY2(!owners.contains(key), qPrintable(owners.value(key) + u'/' + text));
        owners.insert(key, text);
    };
    // Buttons, and labels with a buddy, are the widgets whose & gives an access key.
    for (const QAbstractButton* b : w->findChildren<QAbstractButton*>())
        take(b->text());
    for (const QLabel* l : w->findChildren<QLabel*>())
        if (l->buddy())
            take(l->text());
    // There are at least as many distinct keys as captions checked.
    QVERIFY(owners.size() >= captions.size());
    // Escape leaves the window.
    QVERIFY(activate(w));
    // Escape hides the window, for each of the three rows.
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(!w->isVisible());
}

// QTEST_MAIN makes the QApplication the windows need and runs the private slots. The moc include
// is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(BankImportTest)
#include "test_bankimport.moc"
