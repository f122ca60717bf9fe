#include "app/Windows.h"

#include "shell/WindowRegistry.h"
#include "taking/Register.h"

void registerAllWindows()
{
    registerShellWindows();
    registerTakingWindows();
}
