#include "app/Windows.h"

#include "banklibrary/Register.h"
#include "classroom/Register.h"
#include "practice/Register.h"
#include "results/Register.h"
#include "review/Register.h"
#include "shell/WindowRegistry.h"
#include "taking/Register.h"

void registerAllWindows()
{
    // The shell's windows at once (the main window shows first); the others' when one of them
    // is first asked for, so the start runs none of their code.
    registerShellWindows();
    WindowRegistry& windows = WindowRegistry::instance();
    windows.addLater(registerTakingWindows);
    windows.addLater(registerResultsWindows);
    windows.addLater(registerReviewWindows);
    windows.addLater(registerPracticeWindows);
    windows.addLater(registerBankLibraryWindows);
    windows.addLater(registerClassroomWindows);
}
