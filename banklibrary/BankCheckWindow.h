#pragma once

#include "banklibrary/BankChoice.h"
#include "shell/Window.h"

class QLabel;
class QListWidget;
class QPushButton;

/// The check of a bank before it is opened (window name `frmBankCheck`): the bank's path, a
/// verdict (usable, usable with warnings, or not usable and why) and every finding of the bank
/// tool's check. Open Bank makes it the bank in use; a bank that is not usable cannot be opened.
class BankCheckWindow : public Window {
    Q_OBJECT
public:
    BankCheckWindow();

    /// Open Bank...: asks for a bank file, then checks it and shows the verdict.
    Q_INVOKABLE void chooseBank();
    /// Checks the bank at `path` and shows the verdict with its findings.
    Q_INVOKABLE void checkAndShow(const QString& path);
    /// A recent bank: one that has gone is reported and taken off the list; a clean one is
    /// opened at once; any other is shown with its verdict first.
    Q_INVOKABLE void openRecent(const QString& path);
    /// Open Bank: makes the checked bank the bank in use. Returns whether it did.
    bool openChecked();

    BankVerdict verdict() const { return m_result.verdict; }

private:
    /// Opens `path`, or says why not; returns whether it did.
    bool open(const QString& path);

    QString m_path;
    BankCheckResult m_result;
    QLabel* m_bank;
    QLabel* m_verdict;
    QListWidget* m_findings;
    QPushButton* m_open;
    QPushButton* m_cancel;
};
