#include "formats/Zip.h"

#include "formats/SourceError.h"
#include "store/Limits.h"

#include <algorithm>
#include <atomic>
#include <zip.h>

struct ZipReader::Archive {
    zip_t* zip = nullptr;
    /// Bytes read from all entries so far, by this reader and the others of the same archive.
    std::shared_ptr<std::atomic<qint64>> inflated = std::make_shared<std::atomic<qint64>>(0);
    ~Archive()
    {
        if (zip)
            zip_discard(zip);
    }
};

namespace {

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// The archive in `bytes`, or null with the reason in `why`.
zip_t* openArchive(const QByteArray& bytes, QString& why)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!zip) {
        if (source)
            zip_source_free(source);
        why = QString::fromLocal8Bit(zip_error_strerror(&error));
    }
    zip_error_fini(&error);
    return zip;
}

} // namespace

ZipReader::ZipReader(const QByteArray& bytes, const QString& path, const QString& what)
    : m_bytes(bytes), m_path(path), m_archive(std::make_unique<Archive>())
{
    QString why;
    m_archive->zip = openArchive(m_bytes, why);
    if (!m_archive->zip)
        throw SourceError(QStringLiteral("%1: not a zip archive (%2): %3").arg(m_path, what, why));
    zip_t* zip = m_archive->zip;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    if (count > maxEntries)
        throw SourceError(QStringLiteral("%1: the archive holds %2 files, more than the %3 the "
                                         "program reads")
                              .arg(m_path, QString::number(count), QString::number(maxEntries)));
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            continue;
        total += qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(maxTotalBytes) + 1));
        if (total > maxTotalBytes)
            throw SourceError(QStringLiteral("%1: the files of the archive hold more than %2 "
                                             "together, more than the program reads")
                                  .arg(m_path, Limits::megabytes(maxTotalBytes)));
    }
}

ZipReader::ZipReader(const ZipReader& other, Sibling)
    : m_bytes(other.m_bytes), m_path(other.m_path), m_archive(std::make_unique<Archive>())
{
    QString why;
    m_archive->zip = openArchive(m_bytes, why);
    if (!m_archive->zip)
        throw SourceError(QStringLiteral("%1: cannot be opened again: %2").arg(m_path, why));
    m_archive->inflated = other.m_archive->inflated;
}

std::unique_ptr<ZipReader> ZipReader::sibling() const
{
    return std::unique_ptr<ZipReader>(new ZipReader(*this, Sibling{}));
}

ZipReader::~ZipReader() = default;

bool ZipReader::contains(const QString& name) const
{
    return zip_name_locate(m_archive->zip, name.toUtf8().constData(), 0) >= 0;
}

QStringList ZipReader::names() const
{
    QStringList out;
    const zip_int64_t count = zip_get_num_entries(m_archive->zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (const char* name = zip_get_name(m_archive->zip, zip_uint64_t(i), 0))
            out.append(QString::fromUtf8(name));
    }
    return out;
}

ZipReader::Status ZipReader::read(const QString& name, qint64 maxBytes, QByteArray& bytes) const
{
    zip_t* zip = m_archive->zip;
    const zip_int64_t index = zip_name_locate(zip, name.toUtf8().constData(), 0);
    if (index < 0)
        return Status::Missing;
    const auto tooLarge = [&] {
        return SourceError(QStringLiteral("%1: %2: the file is larger than %3, the most the "
                                          "program reads")
                               .arg(m_path, name, Limits::megabytes(maxBytes)));
    };
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip, zip_uint64_t(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
        stat.size > zip_uint64_t(maxBytes))
        throw tooLarge();
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(zip, zip_uint64_t(index), 0));
    if (!file)
        throw SourceError(QStringLiteral("%1: %2: cannot be read: %3")
                              .arg(m_path, name, QString::fromLocal8Bit(zip_strerror(zip))));
    bytes.clear();
    // Room for what the archive states, up to a few megabytes: a false size costs no more.
    if (stat.valid & ZIP_STAT_SIZE)
        bytes.reserve(qsizetype(std::min<zip_uint64_t>(stat.size, zip_uint64_t(4) << 20)));
    // The size the archive states may be false: read no more than the limit allows.
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
        if (n < 0)
            throw SourceError(
                QStringLiteral("%1: %2: cannot be read: %3")
                    .arg(m_path, name, QString::fromLocal8Bit(zip_file_strerror(file.get()))));
        if (n == 0)
            break;
        if (bytes.size() + n > maxBytes)
            throw tooLarge();
        // Sizes the archive states may be false, and an entry may be read more than once: what
        // is inflated in all counts against the total.
        if (*m_archive->inflated += n; *m_archive->inflated > maxTotalBytes)
            throw SourceError(QStringLiteral("%1: the files of the archive hold more than %2 "
                                             "together, more than the program reads")
                                  .arg(m_path, Limits::megabytes(maxTotalBytes)));
        bytes.append(buffer, qsizetype(n));
    }
    return Status::Read;
}

bool zipHasEntry(const QByteArray& bytes, const QStringList& names)
{
    QString why;
    zip_t* zip = openArchive(bytes, why);
    if (!zip)
        return false;
    const bool found = std::any_of(names.cbegin(), names.cend(), [zip](const QString& name) {
        return zip_name_locate(zip, name.toUtf8().constData(), 0) >= 0;
    });
    zip_discard(zip);
    return found;
}
