#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

/// What a bank's check says about opening it.
enum class BankVerdict { Usable, UsableWithWarnings, NotUsable };

struct BankCheckResult {
    BankVerdict verdict = BankVerdict::NotUsable;
    QString reason;      ///< why it is not usable; empty otherwise
    QStringList details; ///< the bank tool's findings and notes, each as one line
};

/// Checks the bank at `path` as the bank tool's check does, against this program's edition.
/// A bank is not usable when it cannot be opened (no file, a link, not a database, not
/// writable) or lacks a table or field that an exam or its review needs; every other finding
/// (too few questions for an exam's draw, a missing picture) leaves it usable with warnings.
BankCheckResult checkBankFile(const QString& path);

/// Why another bank cannot be opened now (an exam, review or practice session is open), or an
/// empty text when it can.
QString whyBankCannotChange();

/// Makes the bank at `path` the one every window uses, after whyBankCannotChange: every window
/// but the main window and the bank library's own is closed and made anew at its next use,
/// the choice is kept for the next start and the main window's title names the bank. Returns
/// false with the reason in `why` when it cannot be.
bool switchToBank(const QString& path, QString* why);

/// At the start: makes the bank in use at the end of the last run the bank in use again, when
/// it is still there and usable. Returns what the candidate should be told when it is not
/// (the edition's bank is used then, and the remembered one is forgotten, so it is said once);
/// an empty text otherwise.
QString openRememberedBank();

/// The file dialogs of the bank library, answered by tests: `save` tells a save dialog from an
/// open one. An empty function restores Qt's own dialog.
using FileDialogHandler =
    std::function<QString(const QString& caption, const QString& filter, bool save)>;
void setFileDialogHandler(FileDialogHandler handler);
/// Asks for a file with Qt's own dialog (or the handler); empty when cancelled.
QString chooseFile(QWidget* parent, const QString& caption, const QString& filter, bool save);
