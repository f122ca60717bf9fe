#pragma once

/// Registers the windows of every subsystem with the window registry: the shell's at once, the
/// others' when a window not yet known is first asked for.
void registerAllWindows();
