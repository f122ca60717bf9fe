#pragma once

/// Registers the score sheet and the wrong-answer windows with the window registry.
void registerResultsWindows();
