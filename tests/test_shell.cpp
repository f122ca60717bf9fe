// The shell, built once per edition: main window and menus, shared state, window operations,
// and what the candidate sees when the bank file cannot be used.
#include "app/Windows.h"
#include "editions/Edition.h"
#include "shell/Controls.h"
#include "shell/MainWindow.h"
#include "shell/Ops.h"
#include "shell/SharedState.h"
#include "shell/Window.h"
#include "shell/WindowRegistry.h"
#include "store/ConnectString.h"
#include "store/DataSource.h"
#include "store/Database.h"
#include "tests/support/AccessibleSupport.h"
#include "tests/support/ScreenSupport.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTest>
#include <QTimer>

namespace {

// A window that counts its creations and loads, as a screen's own counters would.
class CountingWindow : public Window {
public:
    // Each construction bumps the shared counter, so windowOperations can tell a window that was
    // made again from one that was only loaded again.
    CountingWindow() : Window(QStringLiteral("Counting")) { ++created; }
    // Raised by load and unloadSteps, so a test can tell a show that loads the window from one
    // that only reveals a hidden one.
    int loads = 0;
    int unloads = 0;
    int ticks = 0; // a per-window counter that only Release resets
    // Shared by every instance and never reset here; windowOperations sets it to zero before it
    // starts counting.
    static inline int created = 0;

protected:
    // Returns true on every call and counts the call.
    bool load() override
    {
        ++loads;
        return true;
    }
    void unloadSteps() override { ++unloads; }
};

// Picks one of two fixed file names by whether this edition is the demo;
// editionOpensOnlyItsOwnBank needs it to differ from bankName().
QString otherBankName()
{
    return edition().traits.isDemo ? QStringLiteral("tavro09.mdb") : QStringLiteral("tavro009.mdb");
}

// Goes through window(), which makes a registered window on demand, so this works even after a
// release; Q_ASSERT is compiled out of release builds, where a missing window comes back as null.
MainWindow* mainWindow()
{
    auto* w = qobject_cast<MainWindow*>(WindowRegistry::instance().window(QStringLiteral("Form1")));
    Q_ASSERT(w);
    return w;
}

// Searches every descendant of the main window by object name and returns null when none matches;
// callers that trigger the result straight away need the name to exist.
QAction* item(const QString& name)
{
    return mainWindow()->findChild<QAction*>(name);
}

} // namespace

// Qt Test runs initTestCase once, then wraps each test function, and each data row of a
// data-driven one, in init and cleanup.
class ShellTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sharedStateStartsEmpty();
    void mainWindowAndMenus_data();
    void mainWindowAndMenus();
    void menusUseAccessKeysFromTheKeyboard();
    void exitAnsweredNoChangesNothing();
    void exitAnsweredYesEndsTheProgram();
    void closeControlAsksTheSameQuestion();
    void windowOperations();
    void windowsRegisteredLater();
    void badBankFiles_data();
    void badBankFiles();
    void editionOpensOnlyItsOwnBank();
    void examMenuStartsWithTheNamePrompt();
    void printingAndPictures();
    void hyperlinkOpensItsTarget();
    void hugeBankTextIsShownInPartAndKeptWhole();
    void mainWindowIsReadable();
};

// The Counting factory is added beside the program's own windows so the window tests can count
// creations, loads and unloads.
void ShellTest::initTestCase()
{
    registerAllWindows();
    WindowRegistry::instance().add(QStringLiteral("Counting"), [] { return new CountingWindow; });
}

// Assigning a default SharedState clears whatever the previous test left, and showing Form1 starts
// every test with the main window up.
void ShellTest::init()
{
    sharedState() = SharedState();
    WindowRegistry::instance().show(QStringLiteral("Form1"));
}

// The handlers set by the exit tests capture the test's local flags by reference, so clearing them
// keeps a later ending from touching a finished stack frame; releasing all windows makes the next
// test build fresh ones.
void ShellTest::cleanup()
{
    Ops::setEndProgramHandler({});
    WindowRegistry::instance().releaseAll();
}

// A fresh SharedState holds zero or an empty string in every field checked; the last comparison
// proves sharedState() hands back the same object on each call.
void ShellTest::sharedStateStartsEmpty()
{
    const SharedState fresh;
    QCOMPARE(fresh.ExamMode, 0);
    QCOMPARE(fresh.CandidateName, QString());
    QCOMPARE(fresh.ExhibitPath, QString());
    QCOMPARE(fresh.QuestionNumber, 0);
    QCOMPARE(fresh.WrongAnswersMode, 0);
    QCOMPARE(fresh.ExamMinutes, 0);
    QCOMPARE(fresh.ExamQuestionCount, 0);
    QCOMPARE(fresh.PassScore, 0);
    QCOMPARE(&sharedState(), &sharedState());
}

// One row per menu item: its object name, its caption with the access-key ampersand, and whether
// it is enabled; the demo edition disables exams two and three and their reviews.
void ShellTest::mainWindowAndMenus_data()
{
    const bool demo = edition().traits.isDemo;
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");
    // The item's name serves both as the row tag and as the object name looked up later.
    auto row = [](const char* name, const QString& caption, bool enabled) {
        QTest::newRow(name) << QString::fromLatin1(name) << caption << enabled;
    };
    row("mnuExamsub1",
        demo ? QStringLiteral("Pelnor Tavro &Exam #1 Demo")
             : QStringLiteral("Pelnor Tavro E&xam #1"),
        true);
    row("mnuExamsub2", QStringLiteral("Pelnor Tavro E&xam #2"), !demo);
    row("mnuExamsub3", QStringLiteral("Pelnor Tavro Ex&am #3"), !demo);
    row("mnuFileSubExit", QStringLiteral("&Exit"), true);
    row("menuFileSubExam1",
        demo ? QStringLiteral("&Review Exam #1 Demo") : QStringLiteral("Re&view Exam #1"), true);
    row("menuFileSubExam2", QStringLiteral("Rev&iew Exam #2"), !demo);
    row("menuFileSubExam3", QStringLiteral("Revi&ew Exam #3"), !demo);
    row("mnuHelpsubNavigate", QStringLiteral("&Navigation"), true);
    row("mnuHelpSubCer", QStringLiteral("&Certification"), true);
    row("mnuhelpsubmnureadme", QStringLiteral("&Read Me"), true);
    row("mnuhelpsubmnuorder", QStringLiteral("&Ordering"), true);
    row("mnuHelpsubCertification", QStringLiteral("&About "), true);
    row("mnuBankOpen", QStringLiteral("&Open Bank..."), true);
    row("mnuBankNew", QStringLiteral("&New Bank..."), true);
    row("mnuBankImport", QStringLiteral("&Import Questions..."), true);
    row("mnuBankExport", QStringLiteral("E&xport Questions..."), true);
    row("mnuBankEdit", QStringLiteral("&Edit Questions..."), true);
}

// Every row also checks the window itself: title, visible, maximized, and the five top-level menus
// in order with their object names.
void ShellTest::mainWindowAndMenus()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    MainWindow* form = mainWindow();
    QCOMPARE(form->windowTitle(), QStringLiteral("Corvanti"));
    QVERIFY(form->isVisible());
    QVERIFY(form->windowState() & Qt::WindowMaximized);

    auto* bar = form->findChild<QMenuBar*>();
    QVERIFY(bar);
    const QList<QAction*> menus = bar->actions();
    QCOMPARE(menus.size(), 5);
    QCOMPARE(menus[0]->text(), QStringLiteral("&Exam"));
    QCOMPARE(menus[1]->text(), QStringLiteral("&Review"));
    QCOMPARE(menus[2]->text(), QStringLiteral("&Practice"));
    QCOMPARE(menus[3]->text(), QStringLiteral("&Bank"));
    QCOMPARE(menus[4]->text(), QStringLiteral("&Help"));
    QCOMPARE(menus[0]->menu()->objectName(), QStringLiteral("mnuExam"));
    // The Review menu's object name is mnuFile, so lookups by name must use that, not its caption.
    QCOMPARE(menus[1]->menu()->objectName(), QStringLiteral("mnuFile"));
    QCOMPARE(menus[2]->menu()->objectName(), QStringLiteral("mnuPractice"));
    QCOMPARE(menus[3]->menu()->objectName(), QStringLiteral("mnuBank"));
    QCOMPARE(menus[4]->menu()->objectName(), QStringLiteral("mnuhelp"));

    // QVERIFY2 stops the row with the missing name before the null action would be used.
    QAction* action = item(name);
    QVERIFY2(action, qPrintable(name));
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->isEnabled(), enabled);
}

// The window must be active before Alt shortcuts reach its menu bar.
void ShellTest::menusUseAccessKeysFromTheKeyboard()
{
    MainWindow* form = mainWindow();
    form->activateWindow();
    QApplication::setActiveWindow(form);
    auto* exam = form->findChild<QMenu*>(QStringLiteral("mnuExam"));
    auto* help = form->findChild<QMenu*>(QStringLiteral("mnuhelp"));
    QTest::keyClick(form, Qt::Key_E, Qt::AltModifier);
    // The popup opens on a later event, so QTRY_VERIFY polls; Escape then closes it so the next
    // shortcut goes to the form, not the open menu.
    QTRY_VERIFY(exam->isVisible());
    QTest::keyClick(exam, Qt::Key_Escape);
    QTest::keyClick(form, Qt::Key_H, Qt::AltModifier);
    QTRY_VERIFY(help->isVisible());
    QTest::keyClick(help, Qt::Key_Escape);
}

// The end handler is replaced so that a wrong Yes would only set a flag instead of ending the test
// run.
void ShellTest::exitAnsweredNoChangesNothing()
{
    bool ended = false;
    Ops::setEndProgramHandler([&] { ended = true; });
    sharedState().CandidateName = QStringLiteral("Ann");
    QString text;
    // The question box runs modally inside trigger, so the answer must be arranged first; text
    // receives the box's message.
    pressOnNextModal(QStringLiteral("No"), &text);
    item(QStringLiteral("mnuFileSubExit"))->trigger();
    QCOMPARE(text, QStringLiteral("Do you really want to Quit?"));
    QVERIFY(!ended);
    QVERIFY(mainWindow()->isVisible());
    QCOMPARE(sharedState().CandidateName, QStringLiteral("Ann"));
}

// No end handler is set, as cleanup cleared it, so the program's own ending runs and must quit the
// event loop started below.
void ShellTest::exitAnsweredYesEndsTheProgram()
{
    // The real ending: the event loop returns, even with hidden windows still open.
    WindowRegistry::instance().window(QStringLiteral("Counting"))->hide();
    QString title;
    // The Yes button is found by its text with any ampersand removed, so an access key on it does
    // not matter.
    onNextModal([&](QWidget* modal) {
        title = modal->windowTitle();
        for (auto* button : modal->findChildren<QAbstractButton*>())
            if (button->text().remove(u'&') == QLatin1String("Yes"))
                button->click();
    });
    // Queued with a zero delay, the trigger runs inside the exec call below; fired directly it
    // would end the program before any loop is running.
    QTimer::singleShot(0, [] { item(QStringLiteral("mnuFileSubExit"))->trigger(); });
    // If the ending never comes, the watchdog leaves the loop with code 1 after 20 seconds, so the
    // test fails instead of hanging.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    watchdog.start(20000);
    // Only an ending that quits the loop with code 0 passes; the watchdog's exit gives 1.
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!timedOut);
    QCOMPARE(title, QStringLiteral("Corvanti"));
}

// Closing the main window goes through its close event and must ask the same question as the Exit
// item, and end the program only on Yes.
void ShellTest::closeControlAsksTheSameQuestion()
{
    bool ended = false;
    Ops::setEndProgramHandler([&] { ended = true; });
    QString text;
    pressOnNextModal(QStringLiteral("No"), &text);
    mainWindow()->close();
    // The answer may arrive on a later event, so the comparison is polled.
    QTRY_COMPARE(text, QStringLiteral("Do you really want to Quit?"));
    QVERIFY(!ended);
    QVERIFY(mainWindow()->isVisible());

    pressOnNextModal(QStringLiteral("Yes"));
    mainWindow()->close();
    QTRY_VERIFY(ended);
}

// Creations are counted from zero here because earlier tests may already have made Counting
// windows.
void ShellTest::windowOperations()
{
    WindowRegistry& windows = WindowRegistry::instance();
    CountingWindow::created = 0;
    // find only reports an existing object and makes none; show of an unregistered name reports
    // failure.
    QVERIFY(!windows.find(QStringLiteral("Counting")));
    QVERIFY(!windows.show(QStringLiteral("NoSuchWindow")));

    QVERIFY(windows.show(QStringLiteral("Counting")));
    auto* w = static_cast<CountingWindow*>(windows.find(QStringLiteral("Counting")));
    QVERIFY(w && w->isVisible());
    QCOMPARE(CountingWindow::created, 1);
    QCOMPARE(w->loads, 1);
    // The marker shows later whether the same object came back: an unload keeps it, a release does
    // not.
    w->ticks = 5;

    windows.hide(QStringLiteral("Counting"));
    QVERIFY(!w->isVisible());
    windows.show(QStringLiteral("Counting"));
    QCOMPARE(w->loads, 1); // Hide keeps it loaded

    // Unloading runs the window's unload steps and hides it, but keeps the object, so the next
    // show loads that same object again.
    windows.unload(QStringLiteral("Counting"));
    QVERIFY(!w->isVisible());
    QVERIFY(!w->isLoaded());
    QCOMPARE(w->unloads, 1);
    windows.show(QStringLiteral("Counting"));
    QCOMPARE(windows.find(QStringLiteral("Counting")), w); // same object, loaded again
    QCOMPARE(w->loads, 2);
    QCOMPARE(w->ticks, 5);

    // QPointer turns null once the window is deleted; QTRY_VERIFY allows the deletion to happen on
    // a later event-loop turn.
    QPointer<Window> old = w;
    windows.release(QStringLiteral("Counting"));
    QVERIFY(!windows.find(QStringLiteral("Counting")));
    QTRY_VERIFY(old.isNull());
    // window() makes a new object and loads it without showing it: the count of creations reaches
    // two, the marker is back to zero, and there is one load.
    auto* fresh = static_cast<CountingWindow*>(windows.window(QStringLiteral("Counting")));
    QCOMPARE(CountingWindow::created, 2);
    QCOMPARE(fresh->ticks, 0);
    QCOMPARE(fresh->loads, 1);

    // The frame's close control of a screen hides it and brings back the main window.
    windows.hide(QStringLiteral("Form1"));
    windows.show(QStringLiteral("Counting"));
    fresh->close();
    QVERIFY(!fresh->isVisible());
    QVERIFY(mainWindow()->isVisible());
}

// A subsystem's windows can be registered when one of them is first asked for: a known window
// is made without that registration, the first unknown name does it once, and a name that no
// registration knows finds nothing.
void ShellTest::windowsRegisteredLater()
{
    WindowRegistry& windows = WindowRegistry::instance();
    // Static, so the capture-less registration lambda can reach it; it is reset because a static
    // keeps its value between calls.
    static int registrations = 0;
    registrations = 0;
    // The deferred registration does not run until a name nobody has registered yet is asked for.
    windows.addLater([] {
        ++registrations;
        WindowRegistry::instance().add(QStringLiteral("LaterWindow"),
                                       [] { return new CountingWindow; });
    });
    // Counting is already registered, so asking for it must not run the deferred registration.
    QVERIFY(windows.window(QStringLiteral("Counting")));
    QCOMPARE(registrations, 0);
    QVERIFY(windows.show(QStringLiteral("LaterWindow")));
    QCOMPARE(registrations, 1);
    QVERIFY(windows.isRegistered(QStringLiteral("LaterWindow")));
    // A name still unknown after the deferred registration has run finds nothing, and the
    // registration is not run a second time.
    QVERIFY(!windows.window(QStringLiteral("NoSuchWindow")));
    QVERIFY(!windows.isRegistered(QStringLiteral("NoSuchWindow")));
    QCOMPARE(registrations, 1);
}

// The first four kinds match the store's own file checks; the last two are banks that open but
// lack a table or a field the exams need.
void ShellTest::badBankFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing"
                             << "there is no such file";
    QTest::newRow("not a database") << "text"
                                    << "not a question bank or it is damaged";
    QTest::newRow("damaged") << "damaged"
                             << "not a question bank or it is damaged";
    QTest::newRow("read-only") << "readonly"
                               << "read-only";
    QTest::newRow("missing table") << "notable"
                                   << "the table \"exam11\" is missing";
    QTest::newRow("missing field") << "nofield"
                                   << "the table \"exam1\" has no field \"catid\"";
}

void ShellTest::badBankFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    WorkingDirectory dir;
    const QString bank = bankName();
    // A missing file and a text file need no bank first; every other kind starts from a proper
    // bank and then spoils it.
    if (kind != QLatin1String("missing") && kind != QLatin1String("text"))
        makeBank(bank, editionSettings().ExamCount, questionRange(editionSettings().DrawSize));
    if (kind == QLatin1String("text")) {
        QFile f(bank);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Not a bank at all");
    } else if (kind == QLatin1String("damaged")) {
        QFile f(bank);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(64, 'x'));
    } else if (kind == QLatin1String("readonly")) {
        QVERIFY(QFile::setPermissions(bank, QFile::ReadOwner));
    } else if (kind == QLatin1String("notable")) {
        Database db = Database::open(bank);
        db.execute(QStringLiteral("DROP TABLE exam11"));
    } else if (kind == QLatin1String("nofield")) {
        Database db = Database::open(bank);
        // The index is dropped first because SQLite will not drop a column that an index uses.
        db.execute(QStringLiteral("DROP INDEX exam1_category"));
        db.execute(QStringLiteral("ALTER TABLE exam1 DROP COLUMN catid"));
    }

    // Both the Exam and the Review menu report the bank and leave the main window working.
    for (const QString& menuItem :
         {QStringLiteral("mnuExamsub1"), QStringLiteral("menuFileSubExam1")}) {
        // The review needs only the answer key, which a missing exam table field leaves whole.
        if (kind == QLatin1String("nofield") && menuItem == QLatin1String("menuFileSubExam1"))
            continue;
        QString text;
        pressOnNextModal(QStringLiteral("OK"), &text);
        item(menuItem)->trigger();
        // Each report must quote the bank's file name and give the reason, and ExamMode stays
        // zero, so no exam began.
        QVERIFY2(text.contains(QLatin1Char('"') + bank + QLatin1Char('"')), qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
        QVERIFY(mainWindow()->isVisible());
        QCOMPARE(sharedState().ExamMode, 0);
    }
    // Trying to open a missing bank must not create the file.
    QVERIFY(kind != QLatin1String("missing") || !QFile::exists(bank));
}

// Only the other edition's file is present, so the report must name this edition's bank and never
// the other one's.
void ShellTest::editionOpensOnlyItsOwnBank()
{
    WorkingDirectory dir;
    // Only the other edition's bank is here: this edition looks for its own and says so.
    makeBank(otherBankName(), 3, questionRange(60));
    QString text;
    pressOnNextModal(QStringLiteral("OK"), &text);
    item(QStringLiteral("mnuExamsub1"))->trigger();
    QVERIFY2(text.contains(QLatin1Char('"') + bankName() + QLatin1Char('"')), qPrintable(text));
    QVERIFY(!text.contains(QLatin1Char('"') + otherBankName() + QLatin1Char('"')));
}

// The dialog is checked and filled from inside the modal hook, because the input box blocks inside
// trigger.
void ShellTest::examMenuStartsWithTheNamePrompt()
{
    WorkingDirectory dir;
    makeBank(bankName(), editionSettings().ExamCount, questionRange(editionSettings().DrawSize));
    QString title;
    onNextModal([&](QWidget* modal) {
        title = modal->windowTitle();
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        QVERIFY(dialog);
        QCOMPARE(dialog->labelText(), QStringLiteral("Please Type your Name"));
        QCOMPARE(dialog->textValue(), QStringLiteral("Candidate's Name"));
        dialog->setTextValue(QStringLiteral("Ann Lee"));
        dialog->accept();
    });
    item(QStringLiteral("mnuExamsub1"))->trigger();
    QCOMPARE(title, QStringLiteral("Type_Name"));
    QCOMPARE(sharedState().ExamMode, 1);
    QCOMPARE(sharedState().CandidateName, QStringLiteral("Ann Lee"));

    // The second run answers with an empty text and false; the stored name is then empty,
    // replacing the name kept from the first run.
    answerNextInputBox(QString(), false);
    item(QStringLiteral("mnuExamsub1"))->trigger();
    QCOMPARE(sharedState().CandidateName, QString());
}

// The PDF file is written to the test's working directory, where the test reads it back.
void ShellTest::printingAndPictures()
{
    WorkingDirectory dir;
    // Printing renders the window onto a page: a PDF printer shows that a page was written.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.file(QStringLiteral("window.pdf")));
    QVERIFY(Ops::printWindow(mainWindow(), printer));
    QFile pdf(dir.file(QStringLiteral("window.pdf")));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    QVERIFY(bytes.contains("/Type /Page"));
    // Without a default printer the print action does nothing and reports no success.
    if (QPrinterInfo::defaultPrinter().isNull())
        QVERIFY(!Ops::printWindow(mainWindow()));
    QVERIFY(mainWindow()->isVisible());

    // A 30 by 20 picture proves the file is loaded with its own size; a missing file and a
    // non-picture both fail with an error that quotes the file name.
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(QStringLiteral("plan.png")));
    QPixmap picture;
    QString error;
    QVERIFY(Ops::pictureFromFile(QStringLiteral("plan.png"), picture, error));
    QCOMPARE(picture.size(), QSize(30, 20));
    QVERIFY(!Ops::pictureFromFile(QStringLiteral("absent.png"), picture, error));
    QVERIFY(error.contains(QStringLiteral("\"absent.png\"")));
    QFile junk(QStringLiteral("junk.png"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    QVERIFY(!Ops::pictureFromFile(QStringLiteral("junk.png"), picture, error));
    QVERIFY(error.contains(QStringLiteral("\"junk.png\"")));
}

// Registering the catcher for https makes QDesktopServices call its open slot instead of a
// browser; a mouse click and Return each open the link, so two URLs are expected.
void ShellTest::hyperlinkOpensItsTarget()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    HyperlinkLabel link(QStringLiteral("Click Here for Web help"),
                        QUrl(QStringLiteral("https://example.org/help/help.htm")));
    link.show();
    QCOMPARE(link.accessibleName(), QStringLiteral("Click Here for Web help"));
    QTest::mouseClick(&link, Qt::LeftButton);
    link.setFocus();
    QTest::keyClick(&link, Qt::Key_Return);
    // The handler is removed before the comparisons, so a failing comparison cannot leave it
    // registered.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(catcher.opened.size(), 2);
    QCOMPARE(catcher.opened[0].path(), QStringLiteral("/help/help.htm"));
}

// A 10 MB explanation shows its beginning at once, read-only, and goes back to the bank
// unchanged; the next record's ordinary text is editable and its edit is stored.
void ShellTest::hugeBankTextIsShownInPartAndKeptWhole()
{
    WorkingDirectory dir;
    // Uses the edition's own bank file name.
    const QString bank = QString::fromLatin1(editionSettings().DatabaseFile);
    makeBank(bank, 1, questionRange(3));
    // 10 << 20 is 10485760 characters.
    const QString huge(10 << 20, u'E');
    // The text reaches the bank as a bound value.
    executeOn(bank, QStringLiteral("UPDATE exam11 SET explanation = ? WHERE ID = 1"), {huge});

    QWidget window;
    BankTextBox box(&window);
    DataSource data(QStringLiteral("Data1"));
    data.setDatabaseName(bank);
    data.setConnect(bankConnectString());
    data.setRecordSource(QStringLiteral("exam11"));
    data.bind(&box, QStringLiteral("explanation"));
    data.refresh();
    // The box shows the first shownLimit characters, a blank line, and a count of the rest; the
    // expected count, 10385760, is 10485760 less 100000.
    QVERIFY(box.toPlainText().startsWith(huge.left(BankTextBox::shownLimit) +
                                         QStringLiteral("\n\n[10385760 more characters")));
    QVERIFY(box.isReadOnly());
    // bankText holds the full value that goes back to the bank, while the display holds only a
    // part of it.
    QCOMPARE(box.bankText(), huge);

    data.moveNext();
    QCOMPARE(box.toPlainText(), QStringLiteral("Explanation 2"));
    QVERIFY(!box.isReadOnly());
    box.setPlainText(QStringLiteral("Edited"));
    // Moving back writes the edit of record two and makes the box read-only again for the huge
    // record.
    data.movePrevious();
    QVERIFY(box.isReadOnly());
    data.close();
    // The equality is tested in SQL and only a 0 or 1 comes back, so the 10 MB value is never read
    // back into the test.
    const auto stored = [&](int id) {
        return queryIntOn(bank, QStringLiteral("SELECT explanation = ? FROM exam11 WHERE ID = ?"),
                          {id == 1 ? huge : QStringLiteral("Edited"), id});
    };
    QCOMPARE(stored(1), 1);
    QCOMPARE(stored(2), 1);
}

// Any accessibility findings are joined, one per line, into the failure message.
void ShellTest::mainWindowIsReadable()
{
    Window* main = WindowRegistry::instance().find(QStringLiteral("Form1"));
    QVERIFY(main && main->isVisible());
    const QStringList findings = accessibilityFindings(main);
    QVERIFY2(findings.isEmpty(), qPrintable(findings.join(u'\n')));
}

QTEST_MAIN(ShellTest)
#include "test_shell.moc"
