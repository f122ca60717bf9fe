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

namespace {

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
    // A classroom's seat keeps its history on the server it is set up for. A result that could
    // not reach it is told in one line once the window in front has shown it.
    ServerHistory::install();
    History::setNoticeHandler([](const QString& notice) {
        QTimer::singleShot(0, qApp, [notice] { Ops::messageBox(notice); });
    });
    // The bank chosen in the last run, when it is still there and usable.
    const QString bankNote = openRememberedBank();
    WindowRegistry& windows = WindowRegistry::instance();
    windows.show(QStringLiteral("Form1"));
    if (!bankNote.isEmpty())
        QTimer::singleShot(0, &app, [bankNote] { Ops::messageBox(bankNote); });
    // Once the main window is up: a practice session that an earlier run left unfinished.
    QTimer::singleShot(0, &app, [] { offerUnfinishedPractice(); });
    // A classroom's seat connects to its server now, so that an exam's end writes on an open
    // connection; results an earlier run could not send go now, oldest first.
    QTimer::singleShot(0, &app, [] { ServerHistory::connectAndDeliver(BankInUse::file()); });
    // Painting waits for the event loop, so the watch begins in time.
    if (qEnvironmentVariableIsSet("CORVANTI_QUIT_WHEN_SHOWN")) {
        if (Window* main = windows.find(QStringLiteral("Form1")))
            main->installEventFilter(new QuitAtFirstPaint(&app));
    }
    const int result = QApplication::exec();
    windows.releaseAll();
    return result;
}
