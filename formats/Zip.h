#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

// Zip archives read from memory through libzip, for the formats that come as one (spreadsheet
// workbooks, content packages). Nothing touches the disk, and no entry is read past a limit the
// caller gives, whatever sizes the archive states.

/// A zip archive held in memory.
class ZipReader {
public:
    /// The most entries an archive may hold, and the most bytes its entries may state together.
    static constexpr qint64 maxEntries = 100000;
    static constexpr qint64 maxTotalBytes = qint64(256) << 20;

    /// Opens `bytes` as a zip archive; `what` names the kind of file in messages ("a spreadsheet
    /// workbook"). Throws SourceError naming `path` for bytes that are no zip archive, or one
    /// with more than maxEntries entries or more than maxTotalBytes in them.
    ZipReader(const QByteArray& bytes, const QString& path, const QString& what);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    /// Another reader of the same archive, for reading entries on another thread (a reader is
    /// used by one thread at a time): the bytes are shared, and what either inflates counts
    /// against one total.
    std::unique_ptr<ZipReader> sibling() const;

    /// Whether the archive holds an entry of that name.
    bool contains(const QString& name) const;

    /// The entries' names, in the archive's order.
    QStringList names() const;

    enum class Status { Read, Missing };

    /// Reads the entry `name` into `bytes`, at most `maxBytes` of them. Throws SourceError for an
    /// entry that is larger or cannot be read (a broken or encrypted one).
    Status read(const QString& name, qint64 maxBytes, QByteArray& bytes) const;

private:
    struct Sibling {};
    ZipReader(const ZipReader& other, Sibling);

    struct Archive;
    QByteArray m_bytes; // the archive reads from these bytes; they live as long as it does
    QString m_path;
    std::unique_ptr<Archive> m_archive;
};

/// Whether any of `names` is an entry of the zip archive `bytes`, which is opened once; false for
/// bytes that are no archive.
bool zipHasEntry(const QByteArray& bytes, const QStringList& names);
