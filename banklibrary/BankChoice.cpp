/*
 * Checks a bank file and switches the program to it. checkBankFile opens the file, requires the
 * tables of every exam the edition counts, and turns checkBank's findings and notes into lines.
 * The check window and openRememberedBank consult that verdict before BankInUse::use. switchToBank
 * refuses while any visible window outside bankFree is open, then releases every live window
 * outside it so that each is rebuilt against the new bank. chooseFile goes through a replaceable
 * handler so that tests can answer the dialogs.
 */
#include "banklibrary/BankChoice.h"

#include "bankops/BankCheck.h"
#include "editions/Edition.h"
#include "shell/BankInUse.h"
#include "shell/Window.h"
#include "shell/WindowRegistry.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

/// Windows that hold nothing of a bank: they stay open while the bank changes.
const QStringList bankFree = {QStringLiteral("Form1"), QStringLiteral("frmBankCheck"),
                              QStringLiteral("frmNewBank")};

FileDialogHandler& dialogHandler()
{
    // The handler is a function-local static, created on first use.
    static FileDialogHandler handler;
    return handler;
}

} // namespace

BankCheckResult checkBankFile(const QString& path)
{
    BankCheckResult result;
    const QFileInfo file(path);
    // A dangling link is not reported as missing; Database::open then fails on it, and its
    // StoreError becomes the reason.
    if (!file.exists() && !file.isSymLink()) {
        result.reason = QStringLiteral("The file %1 is not there.")
                            .arg(QDir::toNativeSeparators(file.absoluteFilePath()));
        return result;
    }
    const EditionSettings& edition = editionSettings();
    try {
        // For an ExamCount of 3, the tables of exams 1, 2 and 3 are required. Any StoreError
        // leaves the verdict at its default of NotUsable, with the reason set.
        Database db = Database::open(file.absoluteFilePath());
        for (int n = 1; n <= edition.ExamCount; ++n)
            Schema::requireExamTables(db, n);
    } catch (const StoreError& error) {
        result.reason = error.message().simplified();
        return result;
    }
    QVector<BankFinding> notes;
    const QVector<BankFinding> findings = checkBank(file.absoluteFilePath(), edition, &notes);
    for (const BankFinding& finding : findings)
        result.details.append(finding.toString());
    for (const BankFinding& note : notes)
        result.details.append(QStringLiteral("Note: ") + note.toString());
    // Any finding or note, even a single note on its own, gives UsableWithWarnings.
    result.verdict =
        result.details.isEmpty() ? BankVerdict::Usable : BankVerdict::UsableWithWarnings;
    return result;
}

QString whyBankCannotChange()
{
    WindowRegistry& windows = WindowRegistry::instance();
    for (const QString& name : windows.liveNames()) {
        const Window* window = windows.find(name);
        // A hidden window, even if it is still live, does not block the change.
        if (window && window->isVisible() && !bankFree.contains(name))
            return QStringLiteral("Another bank can be opened only from the main window: close "
                                  "the exam, review, practice or other window that is open "
                                  "first.");
    }
    return QString();
}

bool switchToBank(const QString& path, QString* why)
{
    const QString busy = whyBankCannotChange();
    if (!busy.isEmpty()) {
        if (why)
            *why = busy;
        return false;
    }
    if (!BankInUse::use(path, why))
        return false;
    // Every window that read the earlier bank is made anew when it is next used.
    WindowRegistry& windows = WindowRegistry::instance();
    // Windows are released only after BankInUse::use has succeeded, so a refused bank leaves every
    // window as it was.
    for (const QString& name : windows.liveNames())
        if (!bankFree.contains(name))
            windows.release(name);
    BankInUse::rememberInUse();
    if (Window* main = windows.find(QStringLiteral("Form1")))
        QMetaObject::invokeMethod(main, "showBankInTitle");
    return true;
}

QString openRememberedBank()
{
    const QString remembered = BankInUse::remembered();
    if (remembered.isEmpty())
        return QString();
    const QString shown = QDir::toNativeSeparators(remembered);
    const QString fallback = QStringLiteral("The program's own bank is used.");
    if (!QFileInfo::exists(remembered) && !QFileInfo(remembered).isSymLink()) {
        BankInUse::forget(remembered);
        return QStringLiteral("The bank %1, open when the program was last used, is no longer "
                              "there. %2")
            .arg(shown, fallback);
    }
    const BankCheckResult check = checkBankFile(remembered);
    QString why;
    if (check.verdict == BankVerdict::NotUsable || !BankInUse::use(remembered, &why)) {
        BankInUse::forget(remembered);
        return QStringLiteral("The bank %1, open when the program was last used, cannot be "
                              "opened: %2 %3")
            .arg(shown, check.reason.isEmpty() ? why : check.reason, fallback);
    }
    return QString();
}

void setFileDialogHandler(FileDialogHandler handler)
{
    dialogHandler() = std::move(handler);
}

QString chooseFile(QWidget* parent, const QString& caption, const QString& filter, bool save)
{
    // A set handler replaces the dialog entirely, and the parent is not used.
    if (dialogHandler())
        return dialogHandler()(caption, filter, save);
    // Qt's own dialog, the same on every desktop and readable by a screen reader.
    QFileDialog dialog(parent, caption, QDir::currentPath(), filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}
