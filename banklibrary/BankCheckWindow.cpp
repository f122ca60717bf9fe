#include "banklibrary/BankCheckWindow.h"

BankCheckWindow::BankCheckWindow() : Window(QStringLiteral("frmBankCheck"))
{
}
