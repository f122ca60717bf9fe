#pragma once

#include "shell/Window.h"

/// The preview of an import into the bank in use (window name `frmImportPreview`).
class ImportPreviewWindow : public Window {
    Q_OBJECT
public:
    ImportPreviewWindow();
};
