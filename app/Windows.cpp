#include "app/Windows.h"

#include "results/Register.h"
#include "shell/WindowRegistry.h"
#include "taking/Register.h"

void registerAllWindows()
{
    registerShellWindows();
    registerTakingWindows();
    registerResultsWindows();
}
