/*
 * Registers a factory for each of the four exam-taking windows under its window name, so the
 * registry can build an ExamScreen, ShowAnswerWindow, ExhibitWindow or OverviewWindow on demand.
 */
#include "taking/Register.h"
#include "shell/WindowRegistry.h"
#include "taking/ExamScreen.h"
#include "taking/ExhibitWindow.h"
#include "taking/OverviewWindow.h"
#include "taking/ShowAnswerWindow.h"

void registerTakingWindows()
{
    WindowRegistry& windows = WindowRegistry::instance();
    windows.add(QStringLiteral("Form211"), [] { return new ExamScreen; });
    windows.add(QStringLiteral("Form5"), [] { return new ShowAnswerWindow; });
    windows.add(QStringLiteral("Form2C"), [] { return new ExhibitWindow; });
    windows.add(QStringLiteral("frmOverview"), [] { return new OverviewWindow; });
}
