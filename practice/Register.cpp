/*
 * Registers factories for the three practice windows by name and, at start, asks the practice
 * screen to offer resuming when a kept-session file exists beside the bank.
 */
#include "practice/Register.h"

#include "practice/NewSessionWindow.h"
#include "practice/PracticeResultWindow.h"
#include "practice/PracticeRun.h"
#include "practice/PracticeScreen.h"
#include "practice/PracticeState.h"
#include "shell/WindowRegistry.h"

#include <QFileInfo>

void registerPracticeWindows()
{
    WindowRegistry& windows = WindowRegistry::instance();
    // Each factory makes a new window when the registry calls it.
    windows.add(QStringLiteral("frmPracticeNew"), [] { return new NewSessionWindow; });
    windows.add(QStringLiteral("frmPractice"), [] { return new PracticeScreen; });
    windows.add(QStringLiteral("frmPracticeResult"), [] { return new PracticeResultWindow; });
}

void offerUnfinishedPractice()
{
    // The screen is made only when there may be something to offer.
    if (!QFileInfo::exists(PracticeState::fileFor(PracticeRun::bankFile())))
        return;
    if (Window* screen = WindowRegistry::instance().window(QStringLiteral("frmPractice")))
        QMetaObject::invokeMethod(screen, "offerResume");
}
