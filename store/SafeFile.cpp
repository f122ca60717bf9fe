/*
 * Reads and writes files by path without following symbolic links, with a size limit on reads.
 * readFile() opens with O_NOFOLLOW, uses fstat on that same descriptor to check for a regular file
 * within the limit, reads to end of file, and reports the outcome as a ReadResult with an error
 * kind and a reason. readInFolder() and writeInFolder() take only a bare file name inside a
 * folder. writeInFolder() writes a fresh temporary file beside the target and renames it over the
 * name.
 */
#include "store/SafeFile.h"

#include "store/Limits.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

ReadResult failed(ReadError error, const QString& reason)
{
    ReadResult result;
    result.error = error;
    result.reason = reason;
    return result;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString refusal(const QString& path)
{
    struct stat info {};
    // A name that does not exist yet is not refused, so writeInFolder() can create it; lstat
    // examines a link itself rather than what it points to.
    if (::lstat(encoded(path).constData(), &info) != 0)
        return {};
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("it is a symbolic link, which the program does not follow");
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("it is not a regular file");
    return {};
}

bool isPlainFileName(const QString& name)
{
    // Example: "quiz.png" passes, while "", ".", "..", "a/b" and "a\b" are refused, so a name
    // cannot leave its folder.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

ReadResult readFile(const QString& path, qint64 maxBytes)
{
    // No link is followed, and a FIFO or a device opens without waiting for a writer, to be
    // refused below.
    const int fd = ::open(encoded(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        // A missing file and a missing folder on the way both count as NotFound; ELOOP is what
        // O_NOFOLLOW returns when the last part is a link.
        if (error == ENOENT || error == ENOTDIR)
            return failed(ReadError::NotFound, QStringLiteral("there is no such file"));
        if (error == ELOOP)
            return failed(ReadError::Link, QStringLiteral("it is a symbolic link, which the "
                                                          "program does not follow"));
        return failed(ReadError::Unreadable, systemReason(error));
    }
    struct stat info {};
    ReadResult result;
    // fstat examines the file that was opened, so the checks apply to what is read even if the
    // path changes meanwhile.
    if (::fstat(fd, &info) != 0) {
        result = failed(ReadError::Unreadable, systemReason(errno));
    } else if (!S_ISREG(info.st_mode)) {
        result = failed(ReadError::NotRegular, QStringLiteral("it is not a regular file"));
    } else if (info.st_size > maxBytes) {
        result = failed(ReadError::TooLarge,
                        QStringLiteral("it is larger than %1, the most the program reads")
                            .arg(Limits::megabytes(maxBytes)));
    } else {
        // A file that grows while it is read is cut at the limit and refused.
        result.bytes.resize(qsizetype(info.st_size));
        qsizetype done = 0;
        for (;;) {
            // When the buffer is full it grows by 4096 bytes only while not yet over the limit, so
            // reading goes on to find whether the file has ended. Example: with a 1 MB limit, a
            // file that fstat reported as 1 MB but keeps growing fills 1 MB plus 4096 bytes, and
            // the loop then stops.
            if (done == result.bytes.size()) {
                if (result.bytes.size() > maxBytes)
                    break;
                result.bytes.resize(result.bytes.size() + 4096);
            }
            const ssize_t n =
                ::read(fd, result.bytes.data() + done, size_t(result.bytes.size() - done));
            // An interrupted read is retried; a read error replaces the result, dropping the bytes
            // already read.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result = failed(ReadError::Unreadable, systemReason(errno));
                break;
            }
            // A read of zero bytes is end of file.
            if (n == 0)
                break;
            done += n;
        }
        if (result.ok()) {
            // Cut to the bytes actually read, which is fewer when the file shrank after fstat.
            result.bytes.truncate(done);
            if (done > maxBytes)
                result = failed(ReadError::TooLarge,
                                QStringLiteral("it is larger than %1, the most the program reads")
                                    .arg(Limits::megabytes(maxBytes)));
        }
    }
    ::close(fd);
    return result;
}

ReadResult readInFolder(const QDir& folder, const QString& name, qint64 maxBytes)
{
    if (!isPlainFileName(name))
        return failed(ReadError::NotPlainName,
                      QStringLiteral("only a plain file name in the bank's folder names a file"));
    return readFile(folder.filePath(name), maxBytes);
}

bool writeInFolder(const QDir& folder, const QString& name, const QByteArray& bytes,
                   QString& reason)
{
    if (!isPlainFileName(name)) {
        reason = QStringLiteral("only a plain file name can be written");
        return false;
    }
    const QString target = folder.filePath(name);
    // An existing name is refused when it is a link or not a regular file; a name that does not
    // exist is accepted.
    reason = refusal(target);
    if (!reason.isEmpty())
        return false;
    // A new file with a name of its own: mkstemp makes it exclusively, so it is never a link.
    QByteArray pattern =
        encoded(folder.filePath(QStringLiteral(".") + name + QStringLiteral(".XXXXXX")));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        reason = systemReason(errno);
        return false;
    }
    // mkostemp creates the file readable only by its owner; fchmod gives it ordinary permissions
    // before anything is written.
    bool written = ::fchmod(fd, 0644) == 0;
    for (qsizetype done = 0; written && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            written = false;
            break;
        }
        done += n;
    }
    // errno is saved before close() can change it.
    int error = written ? 0 : errno;
    // A failed close also counts as a failed write, since close can report an error from writing.
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    // Renaming replaces the name itself: whatever stood there is never written through.
    if (written && ::rename(pattern.constData(), encoded(target).constData()) != 0) {
        written = false;
        error = errno;
    }
    // On any failure the temporary file is removed; when no error number was saved, EIO is
    // reported.
    if (!written) {
        ::unlink(pattern.constData());
        reason = systemReason(error ? error : EIO);
    }
    return written;
}

} // namespace SafeFile
