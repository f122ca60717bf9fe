#pragma once

/// Registers the practice windows with the window registry: the new session, the practice
/// screen and the result.
void registerPracticeWindows();
