#pragma once

/// Registers the practice windows with the window registry: the new session, the practice
/// screen and the result.
void registerPracticeWindows();

/// At the program's start: offers a practice session that an earlier run left unfinished.
void offerUnfinishedPractice();
