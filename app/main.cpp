// Start-up of both programs: the edition is whichever one this program was linked with.
#include "app/Windows.h"
#include "shell/AppInfo.h"
#include "shell/WindowRegistry.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppInfo::title);
    // The program ends only through Exit (or the main window's close control) answered Yes.
    QApplication::setQuitOnLastWindowClosed(false);

    registerAllWindows();
    WindowRegistry::instance().show(QStringLiteral("Form1"));
    // For start-up measurements: end as soon as the main window has been shown.
    if (qEnvironmentVariableIsSet("CORVANTI_QUIT_WHEN_SHOWN"))
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    const int result = QApplication::exec();
    WindowRegistry::instance().releaseAll();
    return result;
}
