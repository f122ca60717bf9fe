#include "banklibrary/ExchangeFileDialogs.h"

#include "shell/BankInUse.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace ExchangeFileDialogs {

namespace {

std::function<QStringList(const QString&)>& openHandler()
{
    static std::function<QStringList(const QString&)> handler;
    return handler;
}

std::function<QString(const QString&)>& saveHandler()
{
    static std::function<QString(const QString&)> handler;
    return handler;
}

// The program's settings, where the dialogs keep the folder and the file kind last chosen, so
// that the next dialog, in this run or a later one, starts there.
QSettings settings()
{
    return QSettings(QStringLiteral("Corvanti"), BankInUse::settingsName());
}

const QString folderKey = QStringLiteral("fileDialogs/folder");

// A text setting; anything else a hand-edited file holds reads as empty.
QString textSetting(const QString& key)
{
    const QVariant value = settings().value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// The folder the last dialog ended in, when it is still a folder; else the home folder.
QString lastFolder()
{
    const QString folder = textSetting(folderKey);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

void keepFolder(const QString& folder)
{
    settings().setValue(folderKey, folder);
}

QString filterKey(const QString& title)
{
    return QStringLiteral("fileDialogs/filter/") + QString::fromLatin1(title.toUtf8().toHex());
}

} // namespace

QStringList openFiles(QWidget* parent, const QString& title, const QString& filters)
{
    if (openHandler())
        return openHandler()(filters);
    QFileDialog dialog(parent, title, lastFolder(), filters);
    dialog.setObjectName(QStringLiteral("FileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The kind of file chosen last time in this dialog, when it is still one of its kinds.
    const QString filter = textSetting(filterKey(title));
    if (!filter.isEmpty() && filters.split(QStringLiteral(";;")).contains(filter))
        dialog.selectNameFilter(filter);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    keepFolder(dialog.directory().absolutePath());
    settings().setValue(filterKey(title), dialog.selectedNameFilter());
    return dialog.selectedFiles();
}

QString saveFile(QWidget* parent, const QString& title, const QString& filter,
                 const QString& proposedName, const QString& suffix)
{
    const QString proposed = QDir(lastFolder()).filePath(proposedName);
    if (saveHandler())
        return saveHandler()(proposed);
    QFileDialog dialog(parent, title, proposed, filter);
    dialog.setObjectName(QStringLiteral("FileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().first();
    keepFolder(QFileInfo(chosen).absolutePath());
    return chosen;
}

void setOpenFilesHandler(std::function<QStringList(const QString&)> handler)
{
    openHandler() = std::move(handler);
}

void setSaveFileHandler(std::function<QString(const QString&)> handler)
{
    saveHandler() = std::move(handler);
}

} // namespace ExchangeFileDialogs
