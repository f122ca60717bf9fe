#pragma once

/// Registers the answer-key review screens with the window registry.
void registerReviewWindows();
