#include "store/BankGuard.h"

#include "store/Limits.h"
#include "store/SafeFile.h"
#include "store/Schema.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVector>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

namespace BankGuard {

namespace {

// ---- The time budget of a statement ----

using Clock = std::chrono::steady_clock;

// When the running statement began, as the engine reports it. One thread runs the engine, and
// a statement's steps run to their end before another begins.
struct Budget {
    Clock::time_point start = Clock::now();
    Clock::time_point lastCall = Clock::now();
};
thread_local Budget budget;

// A step that follows a pause (a record set read a row at a time as the candidate moves) starts
// a new measure: the budget is for work done at one go.
constexpr auto pauseBetweenSteps = std::chrono::milliseconds(100);

int budgetMs = 8000;

int traceStatement(unsigned, void*, void*, void* sql)
{
    // Trigger programs report themselves as comments; they run inside their statement.
    const char* text = static_cast<const char*>(sql);
    if (!text || std::strncmp(text, "--", 2) != 0)
        budget.start = budget.lastCall = Clock::now();
    return 0;
}

int overBudget(void*)
{
    const auto now = Clock::now();
    if (now - budget.lastCall > pauseBetweenSteps)
        budget.start = now;
    budget.lastCall = now;
    return now - budget.start > std::chrono::milliseconds(budgetMs) ? 1 : 0;
}

// ---- The write-ahead log ----

quint32 bigEndian32(const char* p)
{
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

quint32 word(const char* p, bool big)
{
    if (big)
        return bigEndian32(p);
    const auto* u = reinterpret_cast<const uchar*>(p);
    return quint32(u[3]) << 24 | quint32(u[2]) << 16 | quint32(u[1]) << 8 | quint32(u[0]);
}

// The log's running checksum, as the engine computes it, over `n` bytes (a multiple of 8).
void addChecksum(const char* data, qsizetype n, bool big, quint32& s1, quint32& s2)
{
    for (qsizetype i = 0; i + 8 <= n; i += 8) {
        s1 += word(data + i, big) + s2;
        s2 += word(data + i + 4, big) + s1;
    }
}

struct Frame {
    quint32 page = 0;
    quint32 commitSize = 0; // the bank's size in pages after this frame's commit; 0 mid-commit
    qsizetype offset = 0;   // where the page's bytes start in the log
};

struct Log {
    quint32 pageSize = 0;
    QVector<Frame> committed; // the frames up to the last whole commit, which the engine applies
};

// The frames the engine would apply from `log`; none when its header is not valid.
Log parseLog(const QByteArray& log)
{
    Log result;
    if (log.size() < 32)
        return result;
    const char* header = log.constData();
    const quint32 magic = bigEndian32(header);
    if (magic != 0x377f0682 && magic != 0x377f0683)
        return result;
    const bool big = magic & 1;
    const quint32 pageSize = bigEndian32(header + 8);
    if (bigEndian32(header + 4) != 3007000 || pageSize < 512 || pageSize > 65536 ||
        (pageSize & (pageSize - 1)) != 0)
        return result;
    quint32 s1 = 0, s2 = 0;
    addChecksum(header, 24, big, s1, s2);
    if (s1 != bigEndian32(header + 24) || s2 != bigEndian32(header + 28))
        return result;
    result.pageSize = pageSize;
    QVector<Frame> frames;
    qsizetype lastCommit = 0;
    for (qsizetype at = 32; at + 24 + qsizetype(pageSize) <= log.size(); at += 24 + pageSize) {
        const char* frame = header + at;
        Frame f{bigEndian32(frame), bigEndian32(frame + 4), at + 24};
        if (f.page == 0 || std::memcmp(frame + 8, header + 16, 8) != 0)
            break;
        addChecksum(frame, 8, big, s1, s2);
        addChecksum(frame + 24, pageSize, big, s1, s2);
        if (s1 != bigEndian32(frame + 16) || s2 != bigEndian32(frame + 20))
            break;
        frames.append(f);
        if (f.commitSize)
            lastCommit = frames.size();
    }
    frames.resize(lastCommit);
    result.committed = frames;
    return result;
}

// The modification time of a file, in nanoseconds; 0 when it cannot be read.
qint64 modified(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// The bank, and the log applied to it, above this size are not compared page by page.
constexpr qint64 comparedBytes = 256 << 20;
// How much older than its bank a log may be and still belong to it: the time a checkpoint takes
// between writing the bank and the log's next write.
constexpr qint64 olderLogSlackNs = 10'000'000'000;

// Whether the bank image passes the engine's integrity check.
bool wholeImage(QByteArray image)
{
    // An image in memory is read without a log.
    image[18] = 1;
    image[19] = 1;
    sqlite3* memory = nullptr;
    bool whole = false;
    if (sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        limit(memory);
        auto* bytes = static_cast<unsigned char*>(sqlite3_malloc64(quint64(image.size())));
        if (bytes) {
            std::memcpy(bytes, image.constData(), size_t(image.size()));
            if (sqlite3_deserialize(memory, "main", bytes, image.size(), image.size(),
                                    SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY) ==
                SQLITE_OK) {
                sqlite3_stmt* check = nullptr;
                if (sqlite3_prepare_v2(memory, "PRAGMA integrity_check(1)", -1, &check, nullptr) ==
                        SQLITE_OK &&
                    sqlite3_step(check) == SQLITE_ROW) {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
                    whole = text && std::strcmp(text, "ok") == 0;
                }
                sqlite3_finalize(check);
            }
        }
    }
    sqlite3_close(memory);
    return whole;
}

enum class Belongs { Yes, No };

// Whether the log read as `logBytes` belongs to the bank at `path`: it is applied as it stands
// unless its pages do not fit the bank (another page size), or applying it would change a bank
// written after the log was left, or would leave a damaged bank.
Belongs logBelongs(const QString& path, const QString& logPath, const QByteArray& logBytes)
{
    const Log log = parseLog(logBytes);
    if (log.committed.isEmpty())
        return Belongs::Yes; // the engine applies nothing
    const SafeFile::ReadResult bank = SafeFile::readFile(path, comparedBytes);
    if (bank.error == SafeFile::ReadError::TooLarge)
        return Belongs::Yes;
    if (!bank.ok() || bank.bytes.size() < 100)
        return Belongs::Yes; // the engine drops a log beside an empty file, or reports the file
    const QByteArray& original = bank.bytes;
    const quint32 stored = quint32(uchar(original[16])) << 8 | uchar(original[17]);
    const quint32 bankPageSize = stored == 1 ? 65536 : stored;
    if (bankPageSize != log.pageSize)
        return Belongs::No;

    QByteArray image = original;
    for (const Frame& f : log.committed) {
        const qint64 at = qint64(f.page - 1) * log.pageSize;
        if (at + log.pageSize > comparedBytes)
            return Belongs::Yes;
        if (image.size() < at + log.pageSize)
            image.resize(at + log.pageSize, '\0');
        std::memcpy(image.data() + at, logBytes.constData() + f.offset, log.pageSize);
    }
    image.truncate(qsizetype(log.committed.last().commitSize) * log.pageSize);
    if (image == original)
        return Belongs::Yes; // applying it changes nothing
    if (modified(logPath) + olderLogSlackNs < modified(path))
        return Belongs::No;
    return wholeImage(image) ? Belongs::Yes : Belongs::No;
}

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

int statementBudgetMs()
{
    return budgetMs;
}

void setStatementBudgetMs(int ms)
{
    budgetMs = ms;
}

QString shortened(const QString& text, int length)
{
    QString flat;
    flat.reserve(qMin(text.size(), length + 1));
    for (const QChar c : text.left(length + 1))
        flat.append(c.isPrint() ? c : QChar(u' '));
    if (flat.size() > length)
        flat = flat.left(length - 1) + QChar(0x2026);
    return flat;
}

QString checkFiles(const QString& path, bool logInUseHere)
{
    const QString refused = SafeFile::refusal(path);
    if (!refused.isEmpty())
        return refused + QStringLiteral(". Put the question bank itself in the folder under "
                                        "this name.");
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const QString beside = path + QLatin1String(suffix);
        const QString reason = SafeFile::refusal(beside);
        if (!reason.isEmpty())
            return QStringLiteral("the file \"%1\" beside it: %2. Move \"%1\" out of the folder "
                                  "and try again.")
                .arg(fileName(beside), reason);
    }
    if (logInUseHere)
        return {};
    const QString logPath = path + QStringLiteral("-wal");
    // Another program may be writing the log while it is read: a log whose header changed
    // meanwhile is read again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const SafeFile::ReadResult log = SafeFile::readFile(logPath, comparedBytes);
        if (!log.ok())
            return {}; // no log, or one too large to compare: the engine decides
        const Belongs belongs = logBelongs(path, logPath, log.bytes);
        const SafeFile::ReadResult again = SafeFile::readFile(logPath, comparedBytes);
        if (again.ok() && again.bytes.left(32) != log.bytes.left(32))
            continue;
        if (belongs == Belongs::Yes)
            return {};
        return QStringLiteral(
                   "the log \"%1\" beside it was left by an earlier run on another question "
                   "bank, so it does not belong to this one, and nothing of it was applied. Move "
                   "\"%1\" and \"%2\" out of the folder (or delete them) and try again.")
            .arg(fileName(logPath), fileName(path + QStringLiteral("-shm")));
    }
    return {};
}

void limit(sqlite3* connection)
{
    sqlite3_limit(connection, SQLITE_LIMIT_LENGTH, int(Limits::valueBytes));
    // Functions named in the schema (in a default, a check, an index) run only when harmless.
    sqlite3_db_config(connection, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(connection, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_trace_v2(connection, SQLITE_TRACE_STMT, traceStatement, nullptr);
    sqlite3_progress_handler(connection, 1000, overBudget, nullptr);
}

namespace {

QString normalised(const QString& sql)
{
    return sql.simplified().toLower();
}

// The indexes the program creates, as their statements read.
const QSet<QString>& definedIndexes()
{
    static const QSet<QString> indexes = [] {
        QSet<QString> set;
        for (const QString& statement : Schema::createStatements(3)) {
            if (statement.startsWith(QLatin1String("CREATE INDEX")))
                set.insert(normalised(statement));
        }
        return set;
    }();
    return indexes;
}

struct Statement {
    explicit Statement(sqlite3* connection, const char* sql)
    {
        if (sqlite3_prepare_v2(connection, sql, -1, &handle, nullptr) != SQLITE_OK)
            handle = nullptr;
    }
    ~Statement() { sqlite3_finalize(handle); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    QString text(int column) const
    {
        return QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(handle, column)));
    }
    sqlite3_stmt* handle = nullptr;
};

QString refusedObject(const QString& kind, const QString& name)
{
    return QStringLiteral("it holds %1 named \"%2\", which is not part of a question bank. A "
                          "question bank holds only its tables and their indexes, so nothing "
                          "in this file was used.")
        .arg(kind, shortened(name));
}

// Whether the index `name` is a plain one: on columns only, and over every row.
bool plainIndex(sqlite3* connection, const QString& name, const QString& sql)
{
    if (normalised(sql).contains(QLatin1String(" where ")))
        return false;
    Statement columns(connection,
                      "SELECT count(*) FROM pragma_index_xinfo(?) WHERE key AND cid < -1");
    if (!columns.handle)
        return false;
    const QByteArray utf8 = name.toUtf8();
    sqlite3_bind_text(columns.handle, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return sqlite3_step(columns.handle) == SQLITE_ROW && sqlite3_column_int(columns.handle, 0) == 0;
}

QString engineReason(sqlite3* connection)
{
    return QStringLiteral("it is not a question bank or it is damaged (%1).")
        .arg(QString::fromUtf8(sqlite3_errmsg(connection)));
}

} // namespace

QString checkSchema(sqlite3* connection)
{
    Statement objects(connection, "SELECT type, name, sql FROM sqlite_master");
    if (!objects.handle)
        return engineReason(connection);
    int step;
    while ((step = sqlite3_step(objects.handle)) == SQLITE_ROW) {
        const QString type = objects.text(0);
        const QString name = objects.text(1);
        const QString sql = objects.text(2);
        if (type == QLatin1String("trigger"))
            return refusedObject(QStringLiteral("a trigger"), name);
        if (type == QLatin1String("view"))
            return refusedObject(QStringLiteral("a view"), name);
        if (type == QLatin1String("table") &&
            normalised(sql).startsWith(QLatin1String("create virtual")))
            return refusedObject(QStringLiteral("a virtual table"), name);
        if (type == QLatin1String("index") && !sql.isEmpty() &&
            !definedIndexes().contains(normalised(sql)) && !plainIndex(connection, name, sql))
            return refusedObject(QStringLiteral("an index"), name);
    }
    if (step != SQLITE_DONE)
        return engineReason(connection);
    // A generated column computes its value from the file's own expression on every read.
    Statement generated(connection, "SELECT m.name, x.name FROM sqlite_master AS m, "
                                    "pragma_table_xinfo(m.name) AS x WHERE m.type = 'table' AND "
                                    "x.hidden IN (2, 3) LIMIT 1");
    if (!generated.handle)
        return engineReason(connection);
    step = sqlite3_step(generated.handle);
    if (step == SQLITE_ROW)
        return QStringLiteral("its table \"%1\" has a generated column \"%2\", which is not part "
                              "of a question bank, so nothing in this file was used.")
            .arg(shortened(generated.text(0)), shortened(generated.text(1)));
    if (step != SQLITE_DONE)
        return engineReason(connection);
    return {};
}

void touchLog(const QString& path)
{
    const QString logPath = path + QStringLiteral("-wal");
    struct stat info {};
    const QByteArray encoded = QFile::encodeName(logPath);
    if (::lstat(encoded.constData(), &info) == 0 && S_ISREG(info.st_mode))
        ::utimensat(AT_FDCWD, encoded.constData(), nullptr, AT_SYMLINK_NOFOLLOW);
}

} // namespace BankGuard
