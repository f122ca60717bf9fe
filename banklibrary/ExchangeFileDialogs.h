#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

/// The file dialogs of the import and export windows: Qt's own dialogs (the same on every
/// desktop, readable by a screen reader), with a seam through which tests answer them.
namespace ExchangeFileDialogs {

/// Asks for one or more existing files to read. `filters` are Qt name filters separated by
/// ";;"; the one chosen last time in a dialog of this title is chosen, else the first. The dialog
/// starts in the folder the last dialog ended in, kept in the program's settings for later runs.
/// Returns the chosen files' absolute paths, none on Cancel.
QStringList openFiles(QWidget* parent, const QString& title, const QString& filters);

/// Asks for a file to write, proposing the name `proposedName` in the folder of the last dialog
/// (the home folder at first, or when that folder is gone) and the name filter `filter`; a name
/// typed without an extension gets `suffix`. Qt's dialog asks before a file is replaced. Returns
/// the chosen path, empty on Cancel.
QString saveFile(QWidget* parent, const QString& title, const QString& filter,
                 const QString& proposedName, const QString& suffix);

/// Answers openFiles without a dialog (tests, benchmarks): the handler gets the filters and
/// returns the files. An empty function restores the dialog.
void setOpenFilesHandler(std::function<QStringList(const QString& filters)> handler);
/// Answers saveFile without a dialog: the handler gets the proposed path and returns the path
/// chosen. An empty function restores the dialog.
void setSaveFileHandler(std::function<QString(const QString& proposed)> handler);

} // namespace ExchangeFileDialogs
