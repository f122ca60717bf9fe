// Start-up of both programs: the edition is whichever one this program was linked with.
#include "app/Windows.h"
#include "banklibrary/BankChoice.h"
#include "classroom/ServerHistory.h"
#include "practice/Register.h"
#include "progress/History.h"
#include "shell/AppInfo.h"
#include "shell/BankInUse.h"
#include "shell/Ops.h"
#include "shell/Window.h"
#include "shell/WindowRegistry.h"
#include "store/Database.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace {

// Calls its work once the watched window has first painted itself and the picture has gone to
// the display server: two turns of the event loop after the paint (the next one hands the
// picture over). On a display server the window paints only when the server has mapped and
// exposed it, so the work comes once a person sees the window. A window that is never painted
// (one started minimised) has the work done after a few seconds all the same.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* window, std::function<void()> work)
        : QObject(window), m_work(std::move(work))
    {
        window->installEventFilter(this);
        QTimer::singleShot(fallbackMs, this, [this] { runSoon(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && static_cast<QWidget*>(watched)->isVisible())
            runSoon();
        return false;
    }

private:
    static constexpr int fallbackMs = 3000;

    void runSoon()
    {
        if (!m_work)
            return;
        QTimer::singleShot(0, qApp,
                           [work = std::move(m_work)] { QTimer::singleShot(0, qApp, work); });
        m_work = nullptr;
    }

    std::function<void()> m_work;
};

// For start-up measurements: ends the program once the window, shown, has painted itself. On a
// display server the window paints only when the server has mapped and exposed it; the event
// loop's next turn, after the paint, hands the picture to the server.
class QuitAtFirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && static_cast<QWidget*>(watched)->isVisible() &&
            !m_quitting) {
            m_quitting = true;
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return false;
    }

private:
    bool m_quitting = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppInfo::title);
    // The program ends only through Exit (or the main window's close control) answered Yes.
    QApplication::setQuitOnLastWindowClosed(false);
    // The bank stays open between uses for the whole run; its end copies the log into the bank.
    Database::KeepOpen keepBankOpen;

    registerAllWindows();
    // The bank chosen in the last run, when it is still there and usable.
    const QString bankNote = openRememberedBank();
    WindowRegistry& windows = WindowRegistry::instance();
    windows.show(QStringLiteral("Form1"));
    Window* mainWindow = windows.find(QStringLiteral("Form1"));
    if (!bankNote.isEmpty())
        QTimer::singleShot(0, &app, [bankNote] { Ops::messageBox(bankNote); });
    // What the main window does not need to show is done once it has painted itself: the start
    // loads and touches no more than the window needs, and a person sees it sooner. Nothing
    // reads or records a history before then.
    const std::function<void()> afterShown = [] {
        // A classroom's seat keeps its history on the server it is set up for. A result that
        // could not reach it is told in one line once the window in front has shown it.
        ServerHistory::install();
        History::setNoticeHandler([](const QString& notice) {
            QTimer::singleShot(0, qApp, [notice] { Ops::messageBox(notice); });
        });
        // A practice session that an earlier run left unfinished is offered.
        offerUnfinishedPractice();
        // A classroom's seat connects to its server now, so that an exam's end writes on an
        // open connection; results an earlier run could not send go now, oldest first.
        ServerHistory::connectAndDeliver(BankInUse::file());
    };
    if (mainWindow)
        new AfterFirstPaint(mainWindow, afterShown);
    else
        QTimer::singleShot(0, &app, afterShown);
    // For start-up measurements: the program ends at the event loop's turn after the main
    // window's first paint, before the work that follows it.
    if (mainWindow && qEnvironmentVariableIsSet("CORVANTI_QUIT_WHEN_SHOWN"))
        mainWindow->installEventFilter(new QuitAtFirstPaint(&app));
    const int result = QApplication::exec();
    windows.releaseAll();
    return result;
}
