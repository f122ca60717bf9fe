#include "banklibrary/NewBankWindow.h"

NewBankWindow::NewBankWindow() : Window(QStringLiteral("frmNewBank"))
{
}
