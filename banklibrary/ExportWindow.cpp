#include "banklibrary/ExportWindow.h"

ExportWindow::ExportWindow() : Window(QStringLiteral("frmExportQuestions"))
{
}
