#include "banklibrary/NewBankWindow.h"

#include "banklibrary/BankChoice.h"
#include "bankops/BankBuilder.h"
#include "bankops/BankSource.h"
#include "editions/Edition.h"
#include "progress/History.h"
#include "shell/Controls.h"
#include "shell/Ops.h"
#include "shell/WindowRegistry.h"
#include "store/StoreError.h"

#include <QAccessible>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

NewBankWindow::NewBankWindow() : Window(QStringLiteral("frmNewBank"))
{
    setWindowTitle(QStringLiteral("New Bank"));
    setDialog(true);

    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("txtBankFile"));
    m_file->setAccessibleName(QStringLiteral("Bank file"));
    m_file->setMinimumWidth(360);
    m_browse = new QPushButton(QStringLiteral("&Browse..."), this);
    m_browse->setObjectName(QStringLiteral("cmdBrowse"));
    m_browse->setAccessibleName(QStringLiteral("Browse"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("txtExamName"));
    m_name->setAccessibleName(QStringLiteral("Exam name"));
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("txtDescription"));
    m_description->setAccessibleName(QStringLiteral("Description"));
    m_description->setTabChangesFocus(true);
    m_description->setMinimumHeight(90);
    m_passMark = new QSpinBox(this);
    m_passMark->setObjectName(QStringLiteral("spnPassMark"));
    m_passMark->setAccessibleName(QStringLiteral("Pass mark"));
    m_passMark->setRange(0, 1000);
    m_passMark->setValue(editionSettings().PassScore);
    // Why the bank was not made, read out as it changes.
    m_problem = makeLabel(QStringLiteral("lblProblem"), QString(), this);
    m_problem->setWordWrap(true);
    m_problem->hide();
    setTextColour(m_problem, Qt::darkRed);
    m_create = new QPushButton(QStringLiteral("C&reate"), this);
    m_create->setObjectName(QStringLiteral("cmdCreate"));
    m_create->setAccessibleName(QStringLiteral("Create"));
    m_create->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->setAccessibleName(QStringLiteral("Cancel"));

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(m_browse);
    auto* form = new QFormLayout;
    const auto caption = [this](const char* name, const char* text, QWidget* buddy) {
        QLabel* label = makeLabel(QString::fromLatin1(name), QString::fromLatin1(text), this);
        label->setBuddy(buddy);
        return label;
    };
    form->addRow(caption("lblBankFile", "Bank &file:", m_file), fileRow);
    form->addRow(caption("lblExamName", "Exam &name:", m_name), m_name);
    form->addRow(caption("lblDescription", "&Description:", m_description), m_description);
    form->addRow(caption("lblPassMark", "&Pass mark (0 to 1000):", m_passMark), m_passMark);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_create);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_problem);
    layout->addLayout(buttons);

    connect(m_browse, &QPushButton::clicked, this, &NewBankWindow::browse);
    connect(m_create, &QPushButton::clicked, this, &NewBankWindow::create);
    connect(m_cancel, &QPushButton::clicked, this,
            [] { WindowRegistry::instance().hide(QStringLiteral("frmNewBank")); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, m_cancel, &QPushButton::click);
}

bool NewBankWindow::load()
{
    m_problem->clear();
    m_problem->hide();
    m_file->setFocus(Qt::OtherFocusReason);
    return true;
}

void NewBankWindow::browse()
{
    const QString path = chooseFile(this, QStringLiteral("New Bank"),
                                    QStringLiteral("Question banks (*.mdb);;All files (*)"), true);
    if (!path.isEmpty())
        m_file->setText(QDir::toNativeSeparators(path));
}

void NewBankWindow::say(const QString& problem)
{
    m_problem->setText(problem);
    m_problem->show();
    QAccessibleEvent changed(m_problem, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

bool NewBankWindow::create()
{
    QString path = QDir::fromNativeSeparators(m_file->text().trimmed());
    const QString name = m_name->text().trimmed();
    if (path.isEmpty()) {
        say(QStringLiteral("Choose where the bank goes: type a file name or use Browse."));
        m_file->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (name.isEmpty()) {
        say(QStringLiteral("Give the exam a name."));
        m_name->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".mdb");
    const QFileInfo file(QDir::current(), path);
    // A new bank never takes the place of a file, a link or a folder of that name.
    if (file.exists() || file.isSymLink()) {
        say(QStringLiteral("%1 is there already. Choose another name: a new bank never "
                           "replaces a file.")
                .arg(QDir::toNativeSeparators(file.absoluteFilePath())));
        m_file->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const QString bank = file.absoluteFilePath();
    const EditionSettings& edition = editionSettings();
    BankSource source;
    source.information = {
        {QStringLiteral("test_name"), name},
        {QStringLiteral("author_name"), QString()},
        {QStringLiteral("copyright_date"), QString::number(QDate::currentDate().year())},
        {QStringLiteral("test_description"), m_description->toPlainText()},
        {QStringLiteral("test_disclaimer"), QString()},
        {QStringLiteral("number_of_questions"), QString::number(edition.DrawSize)}};
    source.exams.resize(edition.ExamCount);
    try {
        buildBank(source, bank);
    } catch (const SourceError& error) {
        say(QStringLiteral("The bank was not made: %1").arg(error.message()));
        return false;
    } catch (const StoreError& error) {
        say(QStringLiteral("The bank was not made: %1").arg(error.message()));
        return false;
    }
    // The pass mark is the program's own setting, kept beside the bank with its history; the
    // bank opens without it.
    Ops::guarded([&] { History(History::fileFor(bank)).setPassMark(m_passMark->value()); });
    QString why;
    if (!switchToBank(bank, &why)) {
        say(QStringLiteral("The bank %1 was made but not opened: %2")
                .arg(QDir::toNativeSeparators(bank), why));
        return false;
    }
    WindowRegistry::instance().hide(objectName());
    return true;
}
