#pragma once

#include <QString>
#include <QStringList>

/// The question bank every window opens. It is the edition's bank file, by bare name in the
/// folder the program started in, until the candidate opens another (Bank menu). The bank's
/// folder is then the working directory, so that its exhibit pictures, its progress history and
/// a practice session's working state are read and written beside it, as for the default bank.
namespace BankInUse {

/// The name the program's settings are kept under (organisation "Corvanti"): one per edition.
QString settingsName();

/// The bank file's name, to be opened from the working directory.
QString file();
/// The bank file's absolute path.
QString path();
/// Whether the bank in use is the edition's own, in the folder the program started in.
bool isDefault();
/// The edition's bank in the folder the program started in, as an absolute path.
QString defaultPath();

/// Makes the bank at `path` (absolute, or relative to the folder the program started in) the
/// bank in use. Fails, leaving the bank in use as it was and saying why in `why`, when its
/// folder cannot be made the working directory.
bool use(const QString& path, QString* why = nullptr);
/// Makes the edition's bank in the folder the program started in the bank in use again.
void useDefault();

/// How many banks the recent list keeps.
inline constexpr int recentCount = 5;
/// The banks opened last, most recent first, as absolute paths; kept between runs.
QStringList recent();
/// The bank in use at the end of the last run, to be opened at the start of this one; empty
/// for the edition's own bank.
QString remembered();
/// Keeps the bank in use for the next start, and puts it first in the recent list.
void rememberInUse();
/// Takes `path` out of the recent list and, when it is the remembered bank, forgets that too:
/// a bank that has gone is reported once.
void forget(const QString& path);

} // namespace BankInUse
