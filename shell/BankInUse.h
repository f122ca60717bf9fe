#pragma once

#include <QString>

/// The question bank every window opens. It is the edition's bank file, by bare name in the
/// folder the program started in, until the candidate opens another (Bank menu). The bank's
/// folder is then the working directory, so that its exhibit pictures, its progress history and
/// a practice session's working state are read and written beside it, as for the default bank.
namespace BankInUse {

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

} // namespace BankInUse
