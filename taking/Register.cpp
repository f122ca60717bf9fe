#include "taking/Register.h"
#include "shell/WindowRegistry.h"
#include "taking/Form211.h"

void registerTakingWindows()
{
    WindowRegistry::instance().add(QStringLiteral("Form211"), [] { return new Form211; });
}
