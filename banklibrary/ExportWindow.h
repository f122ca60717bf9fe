#pragma once

#include "shell/Window.h"

/// Exports an exam of the bank in use (window name `frmExportQuestions`).
class ExportWindow : public Window {
    Q_OBJECT
public:
    ExportWindow();
};
