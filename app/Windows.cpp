#include "app/Windows.h"

#include "shell/WindowRegistry.h"

void registerAllWindows()
{
    registerShellWindows();
}
