#include "shell/Form1.h"
#include "shell/WindowRegistry.h"

void registerShellWindows()
{
    WindowRegistry& windows = WindowRegistry::instance();
    windows.add(QStringLiteral("Form1"), [] { return new Form1; });
}
