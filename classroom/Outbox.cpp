/*
 * Keeps the classroom results not yet sent in a JSON file beside the bank. encode writes a
 * versioned object holding one entry per result. decode accepts the bytes only when every result
 * checks out field by field, with ranges bounded; otherwise it returns nothing, plus a reason.
 * read goes through SafeFile with a size cap and treats a missing file as an empty outbox. write
 * replaces the whole file, or removes it when nothing is pending.
 */
#include "classroom/Outbox.h"

#include "store/SafeFile.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// decode refuses any file whose version differs from this one.
constexpr int outboxVersion = 1;

QString kindText(RunKind kind)
{
    return kind == RunKind::Practice ? QStringLiteral("practice") : QStringLiteral("exam");
}

QJsonObject toJson(const PendingResult& p)
{
    const Attempt& a = p.attempt;
    QJsonArray categories;
    for (const CategoryResult& c : a.categories)
        categories.append(QJsonArray{c.name, c.right, c.total});
    QJsonArray questions;
    for (const AskedQuestion& q : a.questions)
        questions.append(QJsonArray{q.ref.exam, QString::number(q.ref.id), q.given, q.right,
                                    q.seconds, q.marked});
    return QJsonObject{
        {QStringLiteral("id"), p.id.toString(QUuid::WithoutBraces)},
        {QStringLiteral("takenAt"), a.takenAt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
        {QStringLiteral("kind"), kindText(a.kind)},
        {QStringLiteral("edition"), a.edition},
        {QStringLiteral("exam"), a.exam},
        {QStringLiteral("testName"), a.testName},
        {QStringLiteral("candidate"), a.candidate},
        {QStringLiteral("score"), a.score},
        {QStringLiteral("passMark"), a.passMark},
        {QStringLiteral("passed"), a.passed},
        {QStringLiteral("asked"), a.asked},
        {QStringLiteral("right"), a.right},
        {QStringLiteral("secondsUsed"), a.secondsUsed},
        {QStringLiteral("categories"), categories},
        {QStringLiteral("questions"), questions},
    };
}

/// A whole number of `o` in [least, most], or false.
bool whole(const QJsonObject& o, const char* key, int least, int most, int& out)
{
    // A missing key or a non-number value fails here, so a required field can never silently
    // become 0.
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // The round trip through qint64 rejects fractions: 3.5 becomes 3, which is not equal to 3.5,
    // so it is refused, while 4.0 passes.
    if (d != double(qint64(d)) || d < least || d > most)
        return false;
    out = int(d);
    return true;
}

bool fromJson(const QJsonObject& o, PendingResult& p)
{
    // An id that is missing or malformed parses to a null QUuid and refuses the whole result.
    p.id = QUuid::fromString(o.value(QLatin1String("id")).toString());
    if (p.id.isNull())
        return false;
    Attempt& a = p.attempt;
    a.takenAt = History::takenAtOf(o.value(QLatin1String("takenAt")).toString().toUtf8());
    const QString kind = o.value(QLatin1String("kind")).toString();
    if (!a.takenAt.isValid() ||
        (kind != QLatin1String("exam") && kind != QLatin1String("practice")))
        return false;
    a.kind = kind == QLatin1String("practice") ? RunKind::Practice : RunKind::Exam;
    a.edition = o.value(QLatin1String("edition")).toString();
    a.testName = o.value(QLatin1String("testName")).toString();
    a.candidate = o.value(QLatin1String("candidate")).toString();
    a.passed = o.value(QLatin1String("passed")).toBool();
    // Counts are bounded so a corrupted file cannot produce huge or negative numbers. The exam
    // number must lie between 0 and 3, and scores between 0 and 1000.
    constexpr int most = 1000000;
    if (!whole(o, "exam", 0, 3, a.exam) || !whole(o, "score", 0, 1000, a.score) ||
        !whole(o, "passMark", 0, 1000, a.passMark) || !whole(o, "asked", 0, most, a.asked) ||
        !whole(o, "right", 0, most, a.right) || !whole(o, "secondsUsed", 0, most, a.secondsUsed))
        return false;
    for (const QJsonValue& v : o.value(QLatin1String("categories")).toArray()) {
        const QJsonArray c = v.toArray();
        // Each category must be exactly a [name, right, total] triple, matching what toJson
        // writes.
        if (c.size() != 3 || !c[0].isString() || !c[1].isDouble() || !c[2].isDouble())
            return false;
        a.categories.append({c[0].toString(), c[1].toInt(), c[2].toInt()});
    }
    for (const QJsonValue& v : o.value(QLatin1String("questions")).toArray()) {
        const QJsonArray q = v.toArray();
        bool idOk = false;
        // When the entry does not have six elements, idOk stays false, and the condition below
        // stops at !idOk before q[2] is ever indexed.
        const qint64 id = q.size() == 6 ? q[1].toString().toLongLong(&idOk) : 0;
        const int exam = q.size() == 6 ? q[0].toInt() : 0;
        // Unlike the attempt's own exam field, a question's exam must lie between 1 and 3.
        if (!idOk || exam < 1 || exam > 3 || !q[2].isString() || !q[3].isBool() ||
            !q[4].isDouble() || !q[5].isBool())
            return false;
        a.questions.append(
            {{exam, id}, q[2].toString(), q[3].toBool(), q[4].toInt(), q[5].toBool()});
    }
    return true;
}

} // namespace

// completeBaseName drops only the last suffix, so "a.b.mdb" keeps its outbox in "a.b-outbox.json"
// in the bank's folder.
Outbox::Outbox(const QString& bankFile)
{
    const QFileInfo bank(bankFile);
    m_folder = bank.absolutePath();
    m_name = bank.completeBaseName() + QStringLiteral("-outbox.json");
    m_path = QDir(m_folder).filePath(m_name);
}

QByteArray Outbox::encode(const QVector<PendingResult>& pending)
{
    QJsonArray results;
    for (const PendingResult& p : pending)
        results.append(toJson(p));
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), outboxVersion},
                                     {QStringLiteral("results"), results}})
        .toJson(QJsonDocument::Compact);
}

bool Outbox::decode(const QByteArray& bytes, QVector<PendingResult>& pending, QString& reason)
{
    // Cleared first, so every failure below returns with `pending` empty.
    pending.clear();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        reason = QStringLiteral("it is not an outbox this program wrote.");
        return false;
    }
    const QJsonObject root = doc.object();
    // A missing or non-numeric version reads as 0 and is refused like a foreign version.
    if (root.value(QLatin1String("version")).toInt() != outboxVersion) {
        reason = QStringLiteral("it was written by another version of the program.");
        return false;
    }
    const QJsonArray results = root.value(QLatin1String("results")).toArray();
    // Checked before any result is parsed, so an oversized list is refused without decoding it.
    if (results.size() > maxResults) {
        reason = QStringLiteral("it holds more than %1 results.").arg(maxResults);
        return false;
    }
    for (int k = 0; k < results.size(); ++k) {
        PendingResult p;
        if (!results[k].isObject() || !fromJson(results[k].toObject(), p)) {
            reason = QStringLiteral("its result %1 is not one this program wrote.").arg(k + 1);
            // All or nothing: one bad result discards those already decoded, so none of the file
            // is ever sent.
            pending.clear();
            return false;
        }
        pending.append(p);
    }
    return true;
}

QVector<PendingResult> Outbox::read() const
{
    const SafeFile::ReadResult file = SafeFile::readInFolder(QDir(m_folder), m_name, maxBytes);
    // Only a missing file counts as empty. A refused or unreadable file and undecodable contents
    // all throw with the path and the reason.
    if (file.error == SafeFile::ReadError::NotFound)
        return {};
    QVector<PendingResult> pending;
    QString reason;
    if (!file.ok())
        reason = file.reason;
    else if (decode(file.bytes, pending, reason))
        return pending;
    throw StoreError(QStringLiteral("The results waiting to be sent to the classroom server, in "
                                    "\"%1\", cannot be read: %2")
                         .arg(m_path, reason));
}

void Outbox::write(const QVector<PendingResult>& pending) const
{
    if (pending.isEmpty()) {
        // Only a file of ours is removed: a link or anything else under the name stays.
        if (QFileInfo::exists(m_path) && SafeFile::refusal(m_path).isEmpty())
            QFile::remove(m_path);
        return;
    }
    QString reason;
    // writeInFolder replaces the file whole; on failure the reason is thrown with the path.
    if (!SafeFile::writeInFolder(QDir(m_folder), m_name, encode(pending), reason))
        throw StoreError(QStringLiteral("The results waiting to be sent to the classroom server "
                                        "could not be kept in \"%1\": %2")
                             .arg(m_path, reason));
}
