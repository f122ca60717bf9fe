// The candidate's own banks from the Bank menu: a bank is checked before it is opened, the bank
// in use is what every window reads, the choice is remembered, and a new bank is made and opened.
#include "app/Windows.h"
#include "banklibrary/BankCheckWindow.h"
#include "banklibrary/BankChoice.h"
#include "banklibrary/ExchangeFileDialogs.h"
#include "progress/History.h"
#include "shell/BankInUse.h"
#include "shell/MainWindow.h"
#include "shell/Ops.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "tests/support/ScreenSupport.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <optional>
#include <sys/stat.h>

namespace {

// Object names by which windows() finds, shows and hides the main window, the bank check window
// and the new-bank window; every test reaches these windows through these strings.
const QString mainWindow = QStringLiteral("Form1");
const QString check = QStringLiteral("frmBankCheck");
const QString newBank = QStringLiteral("frmNewBank");

/// A bank of `questions` questions at `path` (absolute), with its folder.
void makeBankAt(const QString& path, int questions)
{
    // The folder is made first so that paths with a subfolder that does not yet exist, such as
    // mine/own & bank.mdb, have somewhere to be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Uses the edition's exam count, the same count newBankIsMadeAndOpened later checks a new
    // bank's exam tables against.
    makeBank(path, editionSettings().ExamCount, questionRange(questions));
}

QSettings programSettings()
{
    // The settings store the program keeps its bank choices in; tests read or write the keys
    // banks/recent and banks/inUse through it.
    return QSettings(QStringLiteral("Corvanti"), QStringLiteral("tavro_pro"));
}

} // namespace

// Qt Test case: each private slot is a test, and init and cleanup wrap every one, so each test
// starts with the default bank in use, empty program settings, a freshly made default bank and the
// main window shown.
class BankLibraryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Supplies one row per kind of file for verdicts; the make column picks how the file is
    // produced and said is text the reason or details must hold, or empty for no such check.
    void verdicts_data();
    void verdicts();
    void openingMakesTheBankTheOneEveryWindowUses();
    void aBankThatIsNotUsableIsNeverOpened();
    void noOtherBankWhileAnotherWindowIsOpen();
    void recentBanksAndTheRememberedOne();
    void newBankIsMadeAndOpened_data();
    void newBankIsMadeAndOpened();
    void onlyLocalFilesAreTakenFromADrop();
    void fileDialogsRememberTheirFolderAndKind();

private:
    // The registered check window as its own class; qobject_cast gives null if the window under
    // that name is of another class.
    BankCheckWindow* checkWindow()
    {
        return qobject_cast<BankCheckWindow*>(windows().window(check));
    }
    // A file inside the test's working directory, where every bank, link and settings file of the
    // run is made.
    QString path(const QString& name) const { return m_dir->file(name); }

    // Made once in initTestCase and kept for the whole run, so the config folder set there stays
    // valid.
    std::unique_ptr<WorkingDirectory> m_dir;
    // Text of every message box raised during a test, in order; emptied in init so counts such as
    // one message hold per test.
    QStringList m_messages;
    // As in the program, the bank in use stays open between uses: a bank made beside it must
    // still come out whole.
    std::optional<Database::KeepOpen> m_keepOpen;
};

void BankLibraryTest::initTestCase()
{
    // The program's settings go to a folder of the test's own, never the user's.
    m_dir = std::make_unique<WorkingDirectory>();
    // Set before the first QSettings object is made; on Unix-like systems QSettings takes its
    // folder from this variable, so the program's settings land in the working directory.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->file(QStringLiteral("config"))));
    // The default bank is in use before the windows are registered and before a bank is held open.
    BankInUse::useDefault();
    registerAllWindows();
    m_keepOpen.emplace();
}

void BankLibraryTest::init()
{
    BankInUse::useDefault();
    // Clearing the settings keeps one test's recent list and remembered bank out of the next;
    // aBankThatIsNotUsableIsNeverOpened, for one, expects an empty recent list.
    programSettings().clear();
    makeBank(bankName(), editionSettings().ExamCount, questionRange(drawSize));
    m_messages.clear();
    // Message boxes are answered Ok at once and their text recorded, so no dialog waits for a
    // click during a test.
    Ops::setMessageBoxHandler([this](const QString& text) {
        m_messages.append(text);
        return int(Ops::Ok);
    });
    // Opening a bank is allowed only from the main window, so it is shown before each test.
    QVERIFY(windows().show(mainWindow));
}

void BankLibraryTest::cleanup()
{
    Ops::setMessageBoxHandler({});
    setFileDialogHandler({});
    // Releasing every window makes later tests get windows built anew, which read the bank in use
    // at that time.
    windows().releaseAll();
    BankInUse::useDefault();
}

void BankLibraryTest::verdicts_data()
{
    QTest::addColumn<QString>("make");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QString>("said");
    // Verdicts are stored as int so the rows need no registered metatype for BankVerdict.
    const auto row = [](const char* name, const char* make, BankVerdict verdict, const char* said) {
        QTest::newRow(name) << QString::fromLatin1(make) << int(verdict)
                            << QString::fromLatin1(said);
    };
    row("clean", "full", BankVerdict::Usable, "");
    // Five questions is fewer than drawSize, so the bank can be opened but comes with warnings.
    row("too few to draw", "small", BankVerdict::UsableWithWarnings, "fewer than the");
    row("no file", "none", BankVerdict::NotUsable, "is not there");
    row("no database", "text", BankVerdict::NotUsable, "");
    // The link points at the good default bank made in init, yet a link is still refused.
    row("a link to a bank", "link", BankVerdict::NotUsable, "link");
    row("a pipe", "fifo", BankVerdict::NotUsable, "");
    row("an exam's table missing", "dropped", BankVerdict::NotUsable, "exam1");
}

void BankLibraryTest::verdicts()
{
    QFETCH(QString, make);
    QFETCH(int, verdict);
    QFETCH(QString, said);
    // Each row gets its own file under checked/, named after its make value, e.g.
    // checked/fifo.mdb.
    const QString bank = path(QStringLiteral("checked/%1.mdb").arg(make));
    // Made here too, because the text, link and fifo rows do not pass through makeBankAt.
    QDir().mkpath(QFileInfo(bank).absolutePath());
    if (make == QLatin1String("full") || make == QLatin1String("dropped"))
        makeBankAt(bank, drawSize);
    if (make == QLatin1String("small"))
        makeBankAt(bank, 5);
    if (make == QLatin1String("text"))
        writeFile(bank, "Question 1: what is a bank?\n");
    if (make == QLatin1String("link"))
        QVERIFY(QFile::link(QDir::current().absoluteFilePath(bankName()), bank));
    if (make == QLatin1String("fifo"))
        QCOMPARE(mkfifo(QFile::encodeName(bank).constData(), 0600), 0);
    if (make == QLatin1String("dropped"))
        executePastTheStore(bank, {QStringLiteral("DROP TABLE exam1")});
    // A digest is taken only of a regular file; for the none and fifo rows before stays empty and
    // the no-write check below is skipped, while QFileInfo follows the link row's link to the bank
    // it points at.
    const QByteArray before = QFileInfo(bank).isFile() ? fileDigest(bank) : QByteArray();

    const BankCheckResult result = checkBankFile(bank);
    QCOMPARE(int(result.verdict), verdict);
    if (verdict == int(BankVerdict::NotUsable))
        QVERIFY(!result.reason.isEmpty());
    // Reason and details are joined with newlines before the search, and the failure message shows
    // the whole joined text.
    QVERIFY2(said.isEmpty() || (result.reason + result.details.join(u'\n')).contains(said),
             qPrintable(result.reason + result.details.join(u'\n')));
    // Details are present exactly for UsableWithWarnings; a Usable or NotUsable result carries
    // none.
    QCOMPARE(result.details.isEmpty(), verdict != int(BankVerdict::UsableWithWarnings));
    // A check writes nothing.
    if (!before.isEmpty())
        QCOMPARE(fileDigest(bank), before);

    // The window says the verdict and offers Open Bank only for a bank that may be opened.
    checkWindow()->checkAndShow(bank);
    QVERIFY(windows().find(check)->isVisible());
    const QString shown = shownText(check, QStringLiteral("lblVerdict"));
    // The expected prefix follows the verdict, e.g. the small row must show text starting with
    // Usable with warnings:.
    QVERIFY2(shown.startsWith(verdict == int(BankVerdict::Usable)      ? "Usable:"
                              : verdict == int(BankVerdict::NotUsable) ? "Not usable:"
                                                                       : "Usable with warnings:"),
             qPrintable(shown));
    // Enabled for Usable and UsableWithWarnings alike; only NotUsable turns the button off.
    QCOMPARE(control<QPushButton>(check, QStringLiteral("cmdOpenBank"))->isEnabled(),
             verdict != int(BankVerdict::NotUsable));
}

void BankLibraryTest::openingMakesTheBankTheOneEveryWindowUses()
{
    // A name with a space and an ampersand, which must come through unchanged in the bank's file
    // name, its history file name and the window title.
    const QString own = path(QStringLiteral("mine/own & bank.mdb"));
    makeBankAt(own, drawSize);
    writeFile(path(QStringLiteral("mine/diagram.png")), QByteArray());
    // A window that read the earlier bank is made anew.
    QVERIFY(windows().show(QStringLiteral("frmPracticeNew")));
    windows().hide(QStringLiteral("frmPracticeNew"));

    // The inner lambda holds the QVERIFY checks because QVERIFY returns from the function it is
    // in, which must return void; a failure ends only that lambda but still fails the test.
    setFileDialogHandler([&](const QString&, const QString& filter, bool save) {
        [&] {
            QVERIFY(filter.contains("*.mdb"));
            QVERIFY(!save);
        }();
        return own;
    });
    // Called by name through the meta-object, so chooseBank must be a slot or invokable; it takes
    // the file from the dialog handler and then checks and shows it.
    QMetaObject::invokeMethod(checkWindow(), "chooseBank");
    QVERIFY(windows().find(check)->isVisible());
    QTest::mouseClick(control<QPushButton>(check, QStringLiteral("cmdOpenBank")), Qt::LeftButton);

    QVERIFY(!windows().find(check)->isVisible());
    // file() gives the file name alone, while path() gives the full path.
    QCOMPARE(BankInUse::file(), QStringLiteral("own & bank.mdb"));
    QVERIFY(!BankInUse::isDefault());
    // Its pictures, its history and a session's working state are read beside it.
    QCOMPARE(QDir::currentPath(), QFileInfo(own).absolutePath());
    // The history file sits beside the bank, named from the bank without .mdb: own & bank.mdb
    // gives own & bank-history.db.
    QCOMPARE(History::fileFor(BankInUse::file()),
             path(QStringLiteral("mine/own & bank-history.db")));
    QVERIFY(!windows().find(QStringLiteral("frmPracticeNew")));
    QCOMPARE(windows().find(mainWindow)->windowTitle(),
             QStringLiteral("Corvanti - own & bank.mdb"));
    QCOMPARE(BankInUse::recent(), QStringList{own});
    QCOMPARE(BankInUse::remembered(), own);
    QVERIFY(m_messages.isEmpty());

    // The program's own bank chosen again is the default once more.
    checkWindow()->checkAndShow(BankInUse::defaultPath());
    QVERIFY(checkWindow()->openChecked());
    QVERIFY(BankInUse::isDefault());
    QCOMPARE(windows().find(mainWindow)->windowTitle(), QStringLiteral("Corvanti"));
    QCOMPARE(BankInUse::remembered(), QString());
    QCOMPARE(BankInUse::recent(), (QStringList{BankInUse::defaultPath(), own}));
}

void BankLibraryTest::aBankThatIsNotUsableIsNeverOpened()
{
    const QString broken = path(QStringLiteral("broken.mdb"));
    makeBankAt(broken, drawSize);
    // The bank loses its cat table, which makes it NotUsable.
    executePastTheStore(broken, {QStringLiteral("DROP TABLE cat")});
    checkWindow()->checkAndShow(broken);
    QVERIFY(!checkWindow()->openChecked());
    QVERIFY(BankInUse::isDefault());
    QVERIFY(BankInUse::recent().isEmpty());
    // Nor from the recent list, where a hand-edited settings file could put it.
    programSettings().setValue(QStringLiteral("banks/recent"), QStringList{broken});
    // openRecent checks the file again; on failure the check window stays visible with the verdict
    // instead of opening it.
    checkWindow()->openRecent(broken);
    QVERIFY(BankInUse::isDefault());
    QVERIFY(windows().find(check)->isVisible());
}

void BankLibraryTest::noOtherBankWhileAnotherWindowIsOpen()
{
    const QString own = path(QStringLiteral("own.mdb"));
    makeBankAt(own, drawSize);
    // A visible window other than the main one blocks opening, unlike the hidden one in
    // openingMakesTheBankTheOneEveryWindowUses.
    QVERIFY(windows().show(QStringLiteral("frmPracticeNew")));
    checkWindow()->checkAndShow(own);
    QVERIFY(!checkWindow()->openChecked());
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages[0].contains("only from the main window"), qPrintable(m_messages[0]));
    QVERIFY(BankInUse::isDefault());
    QVERIFY(windows().find(QStringLiteral("frmPracticeNew"))->isVisible());
}

void BankLibraryTest::recentBanksAndTheRememberedOne()
{
    QStringList banks;
    // One bank more than the recent list holds is opened, each prepended, so banks[0] is the
    // newest and the oldest, bank1, falls off the list.
    for (int i = 1; i <= BankInUse::recentCount + 1; ++i) {
        banks.prepend(path(QStringLiteral("bank%1.mdb").arg(i)));
        makeBankAt(banks.first(), drawSize);
        checkWindow()->checkAndShow(banks.first());
        QVERIFY(checkWindow()->openChecked());
    }
    QCOMPARE(BankInUse::recent(), banks.mid(0, BankInUse::recentCount));

    // The menu lists them by number; a clean one opens at once, without the check window.
    auto* recent = windows().find(mainWindow)->findChild<QMenu*>(QStringLiteral("mnuBankRecent"));
    QVERIFY(recent);
    // Emitting aboutToShow makes the menu fill itself as it would when opened by hand.
    QMetaObject::invokeMethod(recent, "aboutToShow");
    QCOMPARE(recent->actions().size(), BankInUse::recentCount);
    // Entries are numbered from &1 in recent order, so index 2 is the third newest bank, shown
    // with native separators.
    QCOMPARE(recent->actions()[2]->text(),
             QStringLiteral("&3 ") + QDir::toNativeSeparators(banks[2]));
    // A bank that passes the check opens straight from the menu and moves to the front of the
    // list.
    recent->actions()[2]->trigger();
    QCOMPARE(BankInUse::path(), banks[2]);
    QVERIFY(!windows().find(check) || !windows().find(check)->isVisible());
    QCOMPARE(BankInUse::recent().first(), banks[2]);

    // One that has gone is said once and taken off the list.
    QFile::remove(banks[1]);
    // The bank in use, banks[2], stays in use when a recent one has gone.
    checkWindow()->openRecent(banks[1]);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages[0].contains("no longer there"));
    QVERIFY(!BankInUse::recent().contains(banks[1]));
    QCOMPARE(BankInUse::path(), banks[2]);

    // At the next start the remembered bank is opened again...
    BankInUse::useDefault();
    QCOMPARE(openRememberedBank(), QString());
    QCOMPARE(BankInUse::path(), banks[2]);
    // ...and when it has gone the program's own is used, said once.
    BankInUse::useDefault();
    QFile::remove(banks[2]);
    const QString said = openRememberedBank();
    QVERIFY2(said.contains("no longer there") && said.contains("own bank is used"),
             qPrintable(said));
    QVERIFY(BankInUse::isDefault());
    // The remembered bank was cleared by the first failure, so a second call has nothing to
    // report.
    QCOMPARE(openRememberedBank(), QString());
    // A remembered bank that cannot be used now is not opened either.
    programSettings().setValue(QStringLiteral("banks/inUse"), path(QStringLiteral("config")));
    QVERIFY(openRememberedBank().contains("cannot be opened"));
    QVERIFY(BankInUse::isDefault());
}

void BankLibraryTest::newBankIsMadeAndOpened_data()
{
    // An empty refused column means the row expects the bank to be made; otherwise it is text the
    // problem label must hold.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refused");
    QTest::newRow("made") << "made/course"
                          << "Networks 101"
                          << "";
    // A name of spaces only counts as no name.
    QTest::newRow("no name") << "nameless.mdb"
                             << "  "
                             << "Give the exam a name";
    // An empty file makes the dialog handler return an empty string, as when the dialog is
    // cancelled.
    QTest::newRow("no file") << ""
                             << "Networks 101"
                             << "Choose where the bank goes";
    QTest::newRow("a file is there") << "taken.mdb"
                                     << "Networks 101"
                                     << "is there already";
    // linked.mdb is a link whose target was never made, and it is still refused.
    QTest::newRow("a link is there") << "linked.mdb"
                                     << "Networks 101"
                                     << "is there already";
}

void BankLibraryTest::newBankIsMadeAndOpened()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    QFETCH(QString, refused);
    // Made before each row: taken.mdb holds the four bytes mine, and linked.mdb points at
    // elsewhere.mdb, which does not exist.
    writeFile(path(QStringLiteral("taken.mdb")), "mine");
    QFile::link(path(QStringLiteral("elsewhere.mdb")), path(QStringLiteral("linked.mdb")));
    QVERIFY(windows().show(newBank));
    setFileDialogHandler([&](const QString&, const QString&, bool save) {
        // Choosing where a new bank goes must use a save dialog.
        [&] { QVERIFY(save); }();
        return file.isEmpty() ? QString() : path(file);
    });
    QTest::mouseClick(control<QPushButton>(newBank, QStringLiteral("cmdBrowse")), Qt::LeftButton);
    control<QLineEdit>(newBank, QStringLiteral("txtExamName"))->setText(name);
    control<QPlainTextEdit>(newBank, QStringLiteral("txtDescription"))
        ->setPlainText(QStringLiteral("<b>Week one</b>\nRouting."));
    control<QSpinBox>(newBank, QStringLiteral("spnPassMark"))->setValue(700);
    QTest::mouseClick(control<QPushButton>(newBank, QStringLiteral("cmdCreate")), Qt::LeftButton);

    if (!refused.isEmpty()) {
        QVERIFY(windows().find(newBank)->isVisible());
        QVERIFY2(shownText(newBank, QStringLiteral("lblProblem")).contains(refused),
                 qPrintable(shownText(newBank, QStringLiteral("lblProblem"))));
        QVERIFY(BankInUse::isDefault());
        // After a refusal the existing file is still four bytes and nothing was written through
        // the link, so its target still does not exist.
        QCOMPARE(QFile(path(QStringLiteral("taken.mdb"))).size(), 4);
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("elsewhere.mdb"))));
        return;
    }
    const QString made = path(QStringLiteral("made/course.mdb"));
    QVERIFY(!windows().find(newBank)->isVisible());
    QCOMPARE(BankInUse::path(), made);
    // A new bank has no questions yet, which gives a warning but not a refusal.
    QCOMPARE(checkBankFile(made).verdict, BankVerdict::UsableWithWarnings); // no questions yet
    Database db = Database::open(made);
    // Every exam from 1 to the edition's exam count must have its tables in the new file.
    for (int n = 1; n <= editionSettings().ExamCount; ++n)
        Schema::requireExamTables(db, n);
    QSqlQuery info = db.query(QStringLiteral("SELECT test_name, test_description FROM \"%1\"")
                                  .arg(Schema::informationTable));
    QVERIFY(info.next());
    QCOMPARE(info.value(0).toString(), name);
    QCOMPARE(info.value(1).toString(), QStringLiteral("<b>Week one</b>\nRouting."));
    // The pass mark is kept in the history file beside the new bank, read here for exam index 0.
    QCOMPARE(History(History::fileFor(made)).passMark(0), 700);
}

void BankLibraryTest::onlyLocalFilesAreTakenFromADrop()
{
    QMimeData data;
    // Two local files and one remote address; only the local ones come back, in their order.
    data.setUrls({QUrl::fromLocalFile(path(QStringLiteral("week1.gift"))),
                  QUrl(QStringLiteral("https://example.com/quiz.xml")),
                  QUrl::fromLocalFile(path(QStringLiteral("week2.csv")))});
    QCOMPARE(MainWindow::droppedFiles(&data),
             (QStringList{path(QStringLiteral("week1.gift")), path(QStringLiteral("week2.csv"))}));
    // Plain text with no URLs yields no files.
    data.setText(QStringLiteral("not a file"));
    data.setUrls({});
    QVERIFY(MainWindow::droppedFiles(&data).isEmpty());
}

// The open dialog starts where the last one ended and on the kind of file chosen there, in a later
// run too (the settings), and ignores a kept folder that is gone or a kind it no longer has.
void BankLibraryTest::fileDialogsRememberTheirFolderAndKind()
{
    QTemporaryDir folder;
    const QString filters = QStringLiteral("All kinds (*.a *.b);;A files (*.a);;B files (*.b)");
    // Opening for writing makes one.b, an empty file, so the dialog has a real file to select; the
    // temporary QFile closes it.
    QFile(folder.filePath(QStringLiteral("one.b"))).open(QIODevice::WriteOnly);
    QString seenFolder, seenFilter;
    // Opens the dialog; `act` runs on it once shown, then it is accepted (or rejected).
    const auto open = [&](const std::function<void(QFileDialog*)>& act, bool accept) {
        // openFiles blocks in the modal dialog's event loop, so the steps are queued with a zero
        // timer and run once that loop starts and the dialog is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            seenFolder = dialog->directory().absolutePath();
            seenFilter = dialog->selectedNameFilter();
            act(dialog);
            // QFileDialog's accept is protected, so it is called through the public QDialog one;
            // the virtual call still runs QFileDialog's own accept.
            accept ? static_cast<QDialog*>(dialog)->accept() : dialog->reject();
        });
        return ExchangeFileDialogs::openFiles(nullptr, QStringLiteral("Pick"), filters);
    };
    const QStringList chosen = open(
        [&](QFileDialog* d) {
            d->setDirectory(folder.path());
            d->selectNameFilter(QStringLiteral("B files (*.b)"));
            d->selectFile(folder.filePath(QStringLiteral("one.b")));
        },
        true);
    QCOMPARE(chosen, QStringList{folder.filePath(QStringLiteral("one.b"))});
    // Rejected at once; this dialog only records the folder and kind it starts on, which come from
    // the first dialog.
    open([](QFileDialog*) {}, false);
    QCOMPARE(seenFolder, QDir(folder.path()).absolutePath());
    QCOMPARE(seenFilter, QStringLiteral("B files (*.b)"));
    // A kept folder that is gone starts at home; a kind no longer offered starts on the first.
    folder.remove();
    // The B kind remembered above is no longer among these filters.
    const QString fewer = QStringLiteral("All kinds (*.a *.b);;A files (*.a)");
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        seenFolder = dialog->directory().absolutePath();
        seenFilter = dialog->selectedNameFilter();
        dialog->reject();
    });
    ExchangeFileDialogs::openFiles(nullptr, QStringLiteral("Pick"), fewer);
    QCOMPARE(seenFolder, QDir::homePath());
    QCOMPARE(seenFilter, QStringLiteral("All kinds (*.a *.b)"));
}

QTEST_MAIN(BankLibraryTest)
#include "test_banklibrary.moc"
