#pragma once

#include <QByteArray>
#include <QString>

class QDir;

/// Files beside the bank (the bank itself, its log, its history, pictures) and import files may
/// come from anyone. These checks and file operations never follow a symbolic link, never block
/// on a FIFO or a device, and never reach outside the folder they are given.
namespace SafeFile {

/// Why the file at `path` may not be opened as one of the program's own files (a bank, its log,
/// a history), or an empty text when it may: "it is a symbolic link" or "it is not a regular
/// file". A missing file is no reason; the caller decides what its absence means.
QString refusal(const QString& path);

/// Whether `name` is a plain file name: not empty, no folder part, not "." or "..".
bool isPlainFileName(const QString& name);

/// The outcome of reading a file.
enum class ReadError {
    None,
    NotPlainName, ///< the name has a folder part (or is empty, "." or "..")
    NotFound,     ///< no file of that name in the folder
    Link,         ///< a symbolic link
    NotRegular,   ///< a folder, a FIFO, a device or a socket
    TooLarge,     ///< larger than the limit given
    Unreadable,   ///< the system refused to read it
};

struct ReadResult {
    QByteArray bytes;
    ReadError error = ReadError::None;
    /// Why it could not be read, in the user's words; empty when it was read.
    QString reason;
    bool ok() const { return error == ReadError::None; }
};

/// Reads the file `name` in `folder` when `name` is a plain file name of a regular file there
/// that is not a link and holds at most `maxBytes`.
ReadResult readInFolder(const QDir& folder, const QString& name, qint64 maxBytes);

/// Reads the file at `path` when it is a regular file that is not a link and holds at most
/// `maxBytes`. For a file the user named (an import file); never blocks on a FIFO.
ReadResult readFile(const QString& path, qint64 maxBytes);

/// Writes `bytes` to the file `name` in `folder`, whole or not at all: into a new file made there
/// (which cannot be a link), then renamed onto the name. A link or anything but a regular file
/// standing under that name is refused and left as it is. Returns false, with `reason` set, when
/// nothing was written.
bool writeInFolder(const QDir& folder, const QString& name, const QByteArray& bytes,
                   QString& reason);

} // namespace SafeFile
