#pragma once

#include "progress/History.h"

#include <QString>
#include <QUuid>
#include <QVector>

/// A result on its way to the classroom server, with the number the server knows it by: sent
/// twice, it is kept once.
struct PendingResult {
    QUuid id;
    Attempt attempt;

    bool operator==(const PendingResult&) const = default;
};

/// The results that could not reach the classroom server yet, oldest first, in a file beside the
/// bank named after it ("tavro09.mdb" keeps them in "tavro09-outbox.json"). The file is written
/// whole or not at all, never through a link, and read only when it is a regular file of a sane
/// size; anything else in it is refused with a plain reason (StoreError), never sent.
class Outbox {
public:
    explicit Outbox(const QString& bankFile);

    const QString& path() const { return m_path; }
    /// Every pending result, oldest first; none when there is no file.
    QVector<PendingResult> read() const;
    /// Keeps `pending` as the whole outbox; none removes the file.
    void write(const QVector<PendingResult>& pending) const;

    /// The most results and bytes an outbox holds.
    static constexpr int maxResults = 10000;
    static constexpr qint64 maxBytes = 64 * 1024 * 1024;

    /// The outbox as it is kept, and back.
    static QByteArray encode(const QVector<PendingResult>& pending);
    static bool decode(const QByteArray& bytes, QVector<PendingResult>& pending, QString& reason);

private:
    QString m_folder;
    QString m_name;
    QString m_path;
};
