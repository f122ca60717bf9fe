/*
 * Registers a window factory under each window name. Each factory builds a new window when called.
 * The loop adds Form31 to Form34, each an InfoPage holding its own page number, which is captured
 * by value.
 */
#include "shell/InfoPages.h"
#include "shell/MainWindow.h"
#include "shell/StartWindows.h"
#include "shell/WindowRegistry.h"

void registerShellWindows()
{
    WindowRegistry& windows = WindowRegistry::instance();
    windows.add(QStringLiteral("Form1"), [] { return new MainWindow; });
    windows.add(QStringLiteral("frmSplash"), [] { return new SplashWindow; });
    windows.add(QStringLiteral("Dialog"), [] { return new NoticeWindow; });
    for (int page = 1; page <= 4; ++page)
        windows.add(QStringLiteral("Form3%1").arg(page), [page] { return new InfoPage(page); });
    windows.add(QStringLiteral("frmAbout"), [] { return new AboutBox; });
}
