/*
 * Registers the bank library's five windows with the shared window registry. Each is paired with
 * its window name and a factory lambda.
 */
#include "banklibrary/Register.h"

#include "banklibrary/BankCheckWindow.h"
#include "banklibrary/ExportWindow.h"
#include "banklibrary/ImportPreviewWindow.h"
#include "banklibrary/NewBankWindow.h"
#include "banklibrary/QuestionEditor.h"
#include "shell/WindowRegistry.h"

void registerBankLibraryWindows()
{
    // Each lambda makes a new window every time the registry calls it, so no window is shared
    // between calls.
    WindowRegistry& windows = WindowRegistry::instance();
    windows.add(QStringLiteral("frmBankCheck"), [] { return new BankCheckWindow; });
    windows.add(QStringLiteral("frmNewBank"), [] { return new NewBankWindow; });
    windows.add(QStringLiteral("frmImportPreview"), [] { return new ImportPreviewWindow; });
    windows.add(QStringLiteral("frmExportQuestions"), [] { return new ExportWindow; });
    windows.add(QStringLiteral("frmQuestionEditor"), [] { return new QuestionEditor; });
}
