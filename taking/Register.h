#pragma once

/// Registers the exam-taking windows with the window registry.
void registerTakingWindows();
