/*
 * Builds and drives the bank-check dialog. chooseBank and openRecent both lead to checkAndShow,
 * which runs checkBankFile, keeps the absolute path and the result in m_path and m_result, fills
 * the verdict label and the findings list, and shows the window through the registry. Open Bank
 * then calls openChecked, which acts only on that stored pair and hands the path to switchToBank
 * through open. Cancel and Escape only hide the window. A recent bank whose check finds nothing is
 * opened without the window being shown.
 */
#include "banklibrary/BankCheckWindow.h"

#include "shell/BankInUse.h"
#include "shell/Controls.h"
#include "shell/Ops.h"
#include "shell/WindowRegistry.h"

#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

const QString bankFilter = QStringLiteral("Question banks (*.mdb);;All files (*)");

} // namespace

BankCheckWindow::BankCheckWindow() : Window(QStringLiteral("frmBankCheck"))
{
    setWindowTitle(QStringLiteral("Bank Check"));
    setDialog(true);

    m_bank = makeLabel(QStringLiteral("lblBankFile"), QString(), this);
    m_bank->setWordWrap(true);
    m_verdict = makeLabel(QStringLiteral("lblVerdict"), QString(), this);
    m_verdict->setWordWrap(true);
    QFont bold = m_verdict->font();
    bold.setBold(true);
    m_verdict->setFont(bold);
    // The verdict is reached by Tab and read as it is, like a score.
    m_verdict->setFocusPolicy(Qt::StrongFocus);
    // With keyboard-selectable text, the focused label's text can be moved through with the arrow
    // keys.
    m_verdict->setTextInteractionFlags(Qt::TextSelectableByKeyboard);

    m_findings = new QListWidget(this);
    m_findings->setObjectName(QStringLiteral("lstFindings"));
    m_findings->setAccessibleName(QStringLiteral("Findings"));
    m_findings->setMinimumSize(480, 160);
    m_findings->setWordWrap(true);
    auto* findingsCaption =
        makeLabel(QStringLiteral("lblFindings"), QStringLiteral("&Findings:"), this);
    findingsCaption->setBuddy(m_findings);

    m_open = new QPushButton(QStringLiteral("&Open Bank"), this);
    m_open->setObjectName(QStringLiteral("cmdOpenBank"));
    m_open->setAccessibleName(QStringLiteral("Open Bank"));
    m_open->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));
    connect(m_open, &QPushButton::clicked, this, [this] { openChecked(); });
    connect(m_cancel, &QPushButton::clicked, this,
            [] { WindowRegistry::instance().hide(QStringLiteral("frmBankCheck")); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape is routed through the Cancel button's click, so both hide the window in the same way.
    connect(escape, &QShortcut::activated, m_cancel, &QPushButton::click);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_bank);
    layout->addWidget(m_verdict);
    layout->addWidget(findingsCaption);
    layout->addWidget(m_findings, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_open);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // Tab goes from the verdict to the findings, then to Open Bank and Cancel, the order in which
    // the window reads from top to bottom.
    setTabOrder(m_verdict, m_findings);
    setTabOrder(m_findings, m_open);
    setTabOrder(m_open, m_cancel);
}

void BankCheckWindow::chooseBank()
{
    const QString path = chooseFile(WindowRegistry::instance().find(QStringLiteral("Form1")),
                                    QStringLiteral("Open Bank"), bankFilter, false);
    if (!path.isEmpty())
        checkAndShow(path);
}

void BankCheckWindow::checkAndShow(const QString& path)
{
    // The absolute path is stored so that the label and a later openChecked name the same file,
    // whatever the current directory is by then.
    m_path = QFileInfo(path).absoluteFilePath();
    m_result = checkBankFile(m_path);
    m_bank->setText(QStringLiteral("Bank: %1").arg(QDir::toNativeSeparators(m_path)));
    QString verdict;
    switch (m_result.verdict) {
    case BankVerdict::Usable:
        verdict = QStringLiteral("Usable: the bank passed every check.");
        break;
    case BankVerdict::UsableWithWarnings:
        verdict = QStringLiteral("Usable with warnings: the bank opens, but the findings below "
                                 "may keep an exam from drawing its questions or showing a "
                                 "picture.");
        break;
    case BankVerdict::NotUsable:
        verdict = QStringLiteral("Not usable: %1 The bank is not opened.").arg(m_result.reason);
        break;
    }
    m_verdict->setText(verdict);
    // With an empty accessible name, assistive tools read the label's own new text.
    m_verdict->setAccessibleName(QString());
    m_findings->clear();
    // Texts from the bank are shown as they are: a list item never renders markup.
    m_findings->addItems(m_result.details.isEmpty() ? QStringList{QStringLiteral("No findings.")}
                                                    : m_result.details);
    // Row 0 always exists here, since an empty result adds the single "No findings." line.
    m_findings->setCurrentRow(0);
    // A bank that is not usable cannot be opened with the default button either, and openChecked
    // refuses it as well.
    m_open->setEnabled(m_result.verdict != BankVerdict::NotUsable);
    WindowRegistry::instance().show(objectName());
    // The verdict is what the candidate must hear first.
    m_verdict->setFocus(Qt::OtherFocusReason);
}

void BankCheckWindow::openRecent(const QString& path)
{
    // A dangling link does not count as gone: it passes on to the check, which reports it as not
    // usable, and the verdict is shown.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        BankInUse::forget(path);
        Ops::messageBox(QStringLiteral("The bank %1 is no longer there; it is taken off the list "
                                       "of recent banks.")
                            .arg(QDir::toNativeSeparators(path)));
        return;
    }
    const BankCheckResult check = checkBankFile(path);
    // Only a clean bank skips the window; warnings or a refusal are shown with checkAndShow, which
    // checks the bank again.
    if (check.verdict == BankVerdict::Usable) {
        open(path);
        return;
    }
    checkAndShow(path);
}

bool BankCheckWindow::openChecked()
{
    // Guards against a press before any check has run, and against a bank that is not usable.
    if (m_path.isEmpty() || m_result.verdict == BankVerdict::NotUsable)
        return false;
    if (!open(m_path))
        return false;
    // The window is hidden only after a successful switch; on failure it stays open behind the
    // message.
    WindowRegistry::instance().hide(objectName());
    return true;
}

bool BankCheckWindow::open(const QString& path)
{
    QString why;
    // switchToBank fills in why, either because another window is open or because BankInUse
    // refused the file.
    if (!switchToBank(path, &why)) {
        Ops::messageBox(why);
        return false;
    }
    return true;
}
