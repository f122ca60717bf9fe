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
    registerShellWindows();
    registerTakingWindows();
    registerResultsWindows();
    registerReviewWindows();
    registerPracticeWindows();
    registerBankLibraryWindows();
    registerClassroomWindows();
}
