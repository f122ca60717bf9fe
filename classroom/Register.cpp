/*
 * Registers the class progress window under "frmClassProgress", with a factory building a new
 * window each call.
 */
#include "classroom/Register.h"

#include "classroom/ClassProgressWindow.h"
#include "shell/WindowRegistry.h"

void registerClassroomWindows()
{
    WindowRegistry::instance().add(QStringLiteral("frmClassProgress"),
                                   [] { return new ClassProgressWindow; });
}
