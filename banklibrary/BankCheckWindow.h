#pragma once

#include "shell/Window.h"

/// The check of a bank before it is opened (window name `frmBankCheck`).
class BankCheckWindow : public Window {
    Q_OBJECT
public:
    BankCheckWindow();
};
