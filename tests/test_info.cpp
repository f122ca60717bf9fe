// The information pages, the About box and the System Info lookup, built once per edition.
#include "app/Windows.h"
#include "editions/Edition.h"
#include "shell/InfoPages.h"
#include "shell/Registry.h"
#include "shell/SharedState.h"
#include "shell/WindowRegistry.h"
#include "tests/support/AccessibleSupport.h"
#include "tests/support/ScreenSupport.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

Window* mainWindow()
{
    return windows().window(QStringLiteral("Form1"));
}

// Keys whose values the systemInfo rows fill in to decide whether the System Info button finds a
// program to start: under toolKey a PATH value names the program itself, and under locationKey an
// MSINFO value names a directory to look in.
const QString toolKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString locationKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");

// A stand-in for the System Information tool: it leaves a file named "started" beside itself.
QString writeFakeTool(const QString& path)
{
    QFile script(path);
    script.open(QIODevice::WriteOnly);
    // The script finds its own directory from $0, so the marker lands beside whichever copy was
    // run; systemInfo uses this to tell the tools/ copy from the top-level one.
    script.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
    script.close();
    // Execute bits are added to the existing permissions so the file can be launched directly, and
    // the path is returned unchanged so callers can keep it.
    script.setPermissions(script.permissions() | QFile::ExeOwner | QFile::ExeUser);
    return path;
}

} // namespace

class InfoTest : public QObject {
    Q_OBJECT
private slots:
    // registerAllWindows runs once before any test, so windows() can later show and find forms by
    // name.
    void initTestCase() { registerAllWindows(); }
    void init()
    {
        // Each test starts from a default SharedState and a visible main window, so one test's
        // leftovers cannot change another's start.
        sharedState() = SharedState();
        windows().show(QStringLiteral("Form1"));
    }
    void cleanup()
    {
        // Emptying the registry values here keeps one systemInfo row's setup from leaking into the
        // next row, and releasing the windows makes init build fresh ones.
        Registry::setValues({});
        windows().releaseAll();
    }

    void pages_data();
    void pages();
    void aboutBox();
    void systemInfo_data();
    void systemInfo();
    void registryOpensForReadingOnly();
    void pagesAndAboutAreReadable();
};

// Each row names the menu action, the window it opens, the caption, the text box to check, whether
// that box is read-only, and a heading its text must contain; Navigation and Certification are
// locked, Read Me and Ordering accept typing, and Ordering uses Text2.
void InfoTest::pages_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("textBox");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("heading");
    QTest::newRow("Navigation") << "mnuHelpsubNavigate"
                                << "Form31"
                                << "Navigation"
                                << "Text1" << true << "Reviews:";
    QTest::newRow("Certification") << "mnuHelpSubCer"
                                   << "Form32"
                                   << "Certification.."
                                   << "Text1" << true << "About Certification exams:";
    QTest::newRow("Read Me") << "mnuhelpsubmnureadme"
                             << "Form33"
                             << "Read Me"
                             << "Text1" << false << "Contents";
    QTest::newRow("Ordering") << "mnuhelpsubmnuorder"
                              << "Form34"
                              << "Ordering"
                              << "Text2" << false << "Ordering:";
}

void InfoTest::pages()
{
    QFETCH(QString, item);
    QFETCH(QString, window);
    QFETCH(QString, caption);
    QFETCH(QString, textBox);
    QFETCH(bool, locked);
    QFETCH(QString, heading);
    mainWindow()->findChild<QAction*>(item)->trigger();
    Window* page = windows().find(window);
    QVERIFY(page && page->isVisible());
    // The page opens maximized over the main window, and the next check confirms the main window
    // stays visible underneath.
    QVERIFY(page->windowState() & Qt::WindowMaximized);
    QVERIFY(mainWindow()->isVisible()); // covered, not hidden
    QCOMPARE(page->windowTitle(), caption);
    auto* text = page->findChild<QPlainTextEdit*>(textBox);
    QVERIFY(text);
    QCOMPARE(text->isReadOnly(), locked);
    QVERIFY(text->toPlainText().contains(heading));

    // The links open the maker's web help (and, on Ordering, the order page).
    UrlCatcher catcher;
    // Routing https to the catcher records each opened URL instead of launching a browser; the
    // handler is removed right after the clicks so later tests are not affected.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    // Only labels whose object name starts with HyperLink are clicked, so plain labels on the page
    // are left alone.
    for (QLabel* link : page->findChildren<QLabel*>()) {
        if (link->objectName().startsWith(QLatin1String("HyperLink")))
            QTest::mouseClick(link, Qt::LeftButton);
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QStringList paths;
    for (const QUrl& url : catcher.opened)
        paths.append(url.path());
    // Only URL paths are compared, so the host is not checked; the order path must appear exactly
    // on Form34, so an order link on any other page fails too.
    QVERIFY(paths.contains(QStringLiteral("/help/help.htm")));
    QCOMPARE(paths.contains(QStringLiteral("/order.htm")), window == QLatin1String("Form34"));

    // Typing stays while the program runs; Return hides the page and shows the main window.
    if (!locked) {
        // The cursor goes to the end so the typed words are appended, which lets the endsWith
        // check below find them.
        text->moveCursor(QTextCursor::End);
        QTest::keyClicks(text, QStringLiteral(" my notes"));
    }
    // The text is captured after typing, or unchanged on locked rows, and compared after the page
    // is hidden and reopened, proving its contents survive.
    const QString typed = text->toPlainText();
    QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    QVERIFY(!page->isVisible());
    QVERIFY(mainWindow()->isVisible());
    mainWindow()->findChild<QAction*>(item)->trigger();
    // Getting the same pointer back shows the page was hidden and reused, not built anew.
    QCOMPARE(windows().find(window), page);
    QCOMPARE(text->toPlainText(), typed);
    // On locked rows no keys were sent, so this only confirms the text does not end with the
    // notes; the read-only check above is what shows locking.
    QCOMPARE(typed.endsWith(QLatin1String(" my notes")), !locked);
}

void InfoTest::aboutBox()
{
    // The loop runs twice, closing cmdOK with Return and then with Escape, so the box must also
    // reopen after being closed once; it is opened by mnuHelpsubCertification, whose name differs
    // from mnuHelpSubCer, which opens Form32, only in letter case.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        mainWindow()->findChild<QAction*>(QStringLiteral("mnuHelpsubCertification"))->trigger();
        Window* about = windows().find(QStringLiteral("frmAbout"));
        QVERIFY(about && about->isVisible());
        QVERIFY(mainWindow()->isVisible());
        QCOMPARE(about->windowTitle(), QStringLiteral("About Corvanti"));
        QCOMPARE(about->findChild<QLabel*>(QStringLiteral("lblTitle"))->text(),
                 QStringLiteral("Corvanti"));
        QCOMPARE(about->findChild<QLabel*>(QStringLiteral("lblVersion"))->text(),
                 QStringLiteral("Version 3.1.0"));
        const QString description =
            about->findChild<QLabel*>(QStringLiteral("lblDescription"))->text();
        // The expected description depends on edition().traits.isDemo, so the same test holds in
        // either edition, and only the opening of the text is compared.
        QVERIFY(description.startsWith(
            edition().traits.isDemo
                ? QStringLiteral(
                      "Pelnor demo exam contains 20 questions. The full version will have 3 "
                      "tests, and test contains 60 questions. Most questions carry explanation")
                : QStringLiteral("Each Exam contains 60 questions and you have to answer in 75 "
                                 "minutes or less.")));
        QVERIFY(about->findChild<QFrame*>(QStringLiteral("Line1_0")));
        QTest::keyClick(about->findChild<QPushButton*>(QStringLiteral("cmdOK")), key);
        QVERIFY(!about->isVisible());
        QVERIFY(mainWindow()->isVisible());
    }
}

// The setup string picks a registry arrangement in systemInfo, and starts says whether the program
// should run or the unavailable message should appear; rows cover a good PATH, a PATH naming no
// file, the location directory with and without MSINFO32.EXE, and PATH values of the wrong type, a
// number, a reported size of zero, and 2000 characters.
void InfoTest::systemInfo_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("starts");
    QTest::newRow("no values") << "none" << false;
    QTest::newRow("first value, program there") << "path" << true;
    QTest::newRow("first value, program missing") << "path-missing" << false;
    QTest::newRow("second value with the file") << "location" << true;
    QTest::newRow("second value without the file") << "location-missing" << false;
    QTest::newRow("first value of another type") << "binary" << false;
    QTest::newRow("first value a number") << "number" << false;
    QTest::newRow("first value of size zero") << "zero" << false;
    QTest::newRow("first value too long") << "long" << false;
}

void InfoTest::systemInfo()
{
    QFETCH(QString, setup);
    QFETCH(bool, starts);
    // Both the top-level msinfo and tools/MSINFO32.EXE are written for every row, so the rows
    // differ only in their registry values.
    WorkingDirectory dir;
    const QString tool = writeFakeTool(dir.file(QStringLiteral("msinfo")));
    QDir().mkdir(dir.file(QStringLiteral("tools")));
    writeFakeTool(dir.file(QStringLiteral("tools/MSINFO32.EXE")));
    Registry::Values values;
    // raw builds a value whose type and reportedSize are set by hand, so the reported size can
    // differ from the length of data; rows that pass no size get -1.
    auto raw = [](quint32 type, const QByteArray& data, int size = -1) {
        Registry::Value v;
        v.type = type;
        v.data = data;
        v.reportedSize = size;
        return v;
    };
    if (setup == QLatin1String("path"))
        values[toolKey][QStringLiteral("PATH")] = Registry::textValue(tool);
    else if (setup == QLatin1String("path-missing"))
        values[toolKey][QStringLiteral("PATH")] =
            Registry::textValue(dir.file(QStringLiteral("nothing")));
    else if (setup == QLatin1String("location"))
        values[locationKey][QStringLiteral("MSINFO")] =
            Registry::textValue(dir.file(QStringLiteral("tools")));
    else if (setup == QLatin1String("location-missing"))
        values[locationKey][QStringLiteral("MSINFO")] = Registry::textValue(dir.path());
    else if (setup == QLatin1String("binary"))
        values[toolKey][QStringLiteral("PATH")] = raw(3, QByteArray("\x01\x02", 2));
    else if (setup == QLatin1String("number"))
        values[toolKey][QStringLiteral("PATH")] =
            raw(Registry::REG_DWORD, QByteArray("\x2a\x00\x00\x00", 4));
    else if (setup == QLatin1String("zero"))
        values[toolKey][QStringLiteral("PATH")] =
            raw(Registry::REG_SZ, tool.toLocal8Bit() + '\0', 0);
    else if (setup == QLatin1String("long"))
        values[toolKey][QStringLiteral("PATH")] = Registry::textValue(QString(2000, u'x'));
    Registry::setValues(values);

    mainWindow()->findChild<QAction*>(QStringLiteral("mnuHelpsubCertification"))->trigger();
    auto* sysInfo = windows()
                        .find(QStringLiteral("frmAbout"))
                        ->findChild<QPushButton*>(QStringLiteral("cmdSysInfo"));
    QString message;
    // The handler is armed before the click because the message box is modal and would otherwise
    // block mouseClick; it stores the box's text in message.
    if (!starts)
        pressOnNextModal(QStringLiteral("OK"), &message);
    QTest::mouseClick(sysInfo, Qt::LeftButton);
    if (starts) {
        // In the location row the program runs from tools/, and the script writes its marker
        // beside itself, so the marker is looked for there.
        const QString marker = setup == QLatin1String("location")
                                   ? dir.file(QStringLiteral("tools/started"))
                                   : dir.file(QStringLiteral("started"));
        // QTRY_VERIFY polls because the program runs as its own process and the marker appears
        // some time after the click.
        QTRY_VERIFY(QFile::exists(marker));
    } else {
        // Every failing row expects this same message, so the user is not told which cause
        // applied.
        QCOMPARE(message, QStringLiteral("System Information Is Unavailable At This Time"));
    }
}

void InfoTest::registryOpensForReadingOnly()
{
    Registry::Values values;
    values[toolKey][QStringLiteral("PATH")] = Registry::textValue(QStringLiteral("/bin/true"));
    Registry::setValues(values);
    Registry::Handle key = 0;
    // Asking for write access to read a value is refused; reading is granted.
    QCOMPARE(Registry::RegOpenKeyExA(Registry::HKEY_LOCAL_MACHINE, toolKey, 0, 0x2003F, &key),
             Registry::ERROR_ACCESS_DENIED);
    // Starting from "old" proves GetKeyValue overwrites the value on success and, on the next
    // call, leaves it empty when the name is absent.
    QString value = QStringLiteral("old");
    QVERIFY(GetKeyValue(Registry::HKEY_LOCAL_MACHINE, toolKey, QStringLiteral("PATH"), value));
    QCOMPARE(value, QStringLiteral("/bin/true"));
    QVERIFY(!GetKeyValue(Registry::HKEY_LOCAL_MACHINE, toolKey, QStringLiteral("OTHER"), value));
    QCOMPARE(value, QString());
    Registry::Value number;
    number.type = Registry::REG_DWORD;
    number.data = QByteArray("\x2a\x01\x00\x00", 4);
    // The number is added to the same key and setValues is called again with the whole set, so
    // PATH stays present beside N.
    values[toolKey][QStringLiteral("N")] = number;
    Registry::setValues(values);
    value.clear();
    QVERIFY(GetKeyValue(Registry::HKEY_LOCAL_MACHINE, toolKey, QStringLiteral("N"), value));
    QCOMPARE(value, QStringLiteral("&h012A")); // digits from the last byte to the first
}

void InfoTest::pagesAndAboutAreReadable()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    // Each entry pairs a menu action with the window it opens; the last is the About box, which
    // closes with cmdOK because it has no Command1.
    const struct {
        const char* item;
        const char* window;
    } pages[] = {{"mnuHelpsubNavigate", "Form31"},
                 {"mnuHelpSubCer", "Form32"},
                 {"mnuhelpsubmnureadme", "Form33"},
                 {"mnuhelpsubmnuorder", "Form34"},
                 {"mnuHelpsubCertification", "frmAbout"}};
    for (const auto& [item, window] : pages) {
        mainWindow()->findChild<QAction*>(QString::fromLatin1(item))->trigger();
        Window* page = windows().find(QString::fromLatin1(window));
        QVERIFY2(page && page->isVisible(), window);
        // Any accessibility problems found are joined with newlines into the failure message, so a
        // failure lists all of them at once.
        const QStringList findings = accessibilityFindings(page);
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join(u'\n')));
        // A link is a link to a screen reader, and its Press opens it.
        for (QLabel* link : page->findChildren<QLabel*>()) {
            if (!link->objectName().startsWith(QLatin1String("HyperLink")))
                continue;
            QCOMPARE(QAccessible::queryAccessibleInterface(link)->role(), QAccessible::Link);
            // These accessible presses are the only link activations in this test, so the URL
            // counts at the end come from them alone.
            QVERIFY(doAccessibleAction(link, QAccessibleActionInterface::pressAction()));
        }
        if (auto* back = page->findChild<QPushButton*>(QStringLiteral("Command1")))
            back->click();
        else
            page->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        QVERIFY(!page->isVisible());
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QStringList paths;
    for (const QUrl& url : catcher.opened)
        paths.append(url.path());
    // Four help links means one per info page and none from the About box; one order link means
    // only Ordering opened it.
    QCOMPARE(paths.count(QStringLiteral("/help/help.htm")), 4);
    QCOMPARE(paths.count(QStringLiteral("/order.htm")), 1);
}

QTEST_MAIN(InfoTest)
#include "test_info.moc"
