#include "taking/Register.h"
#include "shell/WindowRegistry.h"
#include "taking/ExamScreen.h"
#include "taking/Form5.h"
#include "taking/OverviewWindow.h"

void registerTakingWindows()
{
    WindowRegistry& windows = WindowRegistry::instance();
    windows.add(QStringLiteral("Form211"), [] { return new ExamScreen; });
    windows.add(QStringLiteral("Form5"), [] { return new Form5; });
    windows.add(QStringLiteral("Form2C"), [] { return new Form2C; });
    windows.add(QStringLiteral("frmOverview"), [] { return new OverviewWindow; });
}
