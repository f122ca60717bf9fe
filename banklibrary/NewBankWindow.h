#pragma once

#include "shell/Window.h"

/// Makes a new bank (window name `frmNewBank`).
class NewBankWindow : public Window {
    Q_OBJECT
public:
    NewBankWindow();
};
