#include "banklibrary/ExchangeFileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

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

// The folder the last dialog of this run ended in: the next one starts there.
QString& lastFolder()
{
    static QString folder = QDir::homePath();
    return folder;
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
    if (dialog.exec() != QDialog::Accepted)
        return {};
    lastFolder() = dialog.directory().absolutePath();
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
    lastFolder() = QFileInfo(chosen).absolutePath();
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
