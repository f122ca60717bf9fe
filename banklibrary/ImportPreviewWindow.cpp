#include "banklibrary/ImportPreviewWindow.h"

ImportPreviewWindow::ImportPreviewWindow() : Window(QStringLiteral("frmImportPreview"))
{
}
