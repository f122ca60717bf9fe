#include "practice/Register.h"

#include "practice/NewSessionWindow.h"
#include "practice/PracticeResultWindow.h"
#include "practice/PracticeScreen.h"
#include "shell/WindowRegistry.h"

void registerPracticeWindows()
{
    WindowRegistry& windows = WindowRegistry::instance();
    windows.add(QStringLiteral("frmPracticeNew"), [] { return new NewSessionWindow; });
    windows.add(QStringLiteral("frmPractice"), [] { return new PracticeScreen; });
    windows.add(QStringLiteral("frmPracticeResult"), [] { return new PracticeResultWindow; });
}
