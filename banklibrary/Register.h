#pragma once

/// Adds the bank library's windows to the window registry.
void registerBankLibraryWindows();
