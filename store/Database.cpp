#include "store/Database.h"

#include "store/BankGuard.h"
#include "store/ConnectString.h"
#include "store/Limits.h"
#include "store/Recordset.h"
#include "store/Schema.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <tuple>
#include <utility>

namespace {

QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("tavro-%1").arg(++counter);
}

// An SQLite URI that opens the file for reading and writing but never creates it.
QString openUri(const QFileInfo& file)
{
    const QByteArray path = QUrl::toPercentEncoding(file.absoluteFilePath(), "/");
    return QStringLiteral("file:") + QString::fromLatin1(path) + QStringLiteral("?mode=rw");
}

// How long a statement waits for a bank that another program holds busy.
constexpr int busyTimeoutMs = 5000;

std::function<void(QSqlDatabase&)>& connectionHook()
{
    static std::function<void(QSqlDatabase&)> hook;
    return hook;
}

// The file's identity: the device and inode that the name leads to now, none when it is gone.
std::optional<std::pair<quint64, quint64>> fileIdentity(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return std::pair{quint64(info.st_dev), quint64(info.st_ino)};
}

QString openFailure(const QString& fileName, const QString& reason)
{
    return QStringLiteral("The question bank \"%1\" could not be opened: %2").arg(fileName, reason);
}

// The connection kept open between uses while a Database::KeepOpen lives, and how many
// connections on each file (by absolute path) are in use.
struct Keeper {
    int holders = 0;
    std::optional<Database> kept;
    QHash<QString, int> inUse;
    bool checkpointPending = false;
    // What a kept connection saw at its last quiet moment: its name, the file's data version
    // (changed by other connections' commits) and its own count of changed rows.
    std::optional<std::tuple<QString, qint64, qint64>> quietState;
};

// The one number a pragma returns, read through the engine's own interface.
std::optional<qint64> pragmaValue(sqlite3* connection, const char* pragma)
{
    sqlite3_stmt* statement = nullptr;
    std::optional<qint64> value;
    if (sqlite3_prepare_v2(connection, pragma, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

Keeper& keeper()
{
    // Never destroyed: the kept connection is closed by the end of the last KeepOpen, while the
    // engine's driver is still there.
    static Keeper* k = new Keeper;
    return *k;
}

} // namespace

void Database::dropKept()
{
    if (std::optional<Database> old = std::exchange(keeper().kept, std::nullopt))
        old->closeConnection();
}

Database::KeepOpen::KeepOpen()
{
    ++keeper().holders;
}

Database::KeepOpen::~KeepOpen()
{
    if (--keeper().holders == 0)
        dropKept();
}

bool Database::keepsOpen(const QString& path)
{
    return keeper().kept && keeper().kept->m_path == path;
}

bool Database::checkpointWhenQuiet()
{
    Keeper& k = keeper();
    if (!k.kept || k.inUse.value(k.kept->m_path) > 0)
        return false;
    Database& db = *k.kept;
    sqlite3* connection = db.engine();
    if (!connection)
        return false;
    const auto state = [&]() -> std::optional<std::tuple<QString, qint64, qint64>> {
        const std::optional<qint64> version = pragmaValue(connection, "PRAGMA data_version");
        if (!version)
            return std::nullopt;
        return std::tuple{db.m_connectionName, *version,
                          qint64(sqlite3_total_changes64(connection))};
    };
    // Nothing committed since the last quiet moment: the log holds nothing new to copy.
    const auto before = state();
    if (before && before == k.quietState)
        return true;
    // Nothing is written into a file that is no longer in its place; the next open drops it.
    const auto identity = fileIdentity(db.m_path);
    if (!identity || identity->first != db.m_device || identity->second != db.m_inode)
        return false;
    // Neither step waits for another program that holds the bank: a later quiet moment, or the
    // close at the end, does what this one could not.
    sqlite3_busy_timeout(connection, 0);
    // A passive checkpoint copies the log into the bank; with synchronous NORMAL it flushes the
    // log, then the bank, to disk.
    int logFrames = -1, copied = -1;
    const bool whole = sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                                 &logFrames, &copied) == SQLITE_OK &&
                       logFrames == copied;
    // The first write after a whole checkpoint starts the log afresh and flushes its new header
    // to disk. Done here, by rewriting the header page of the bank with the value it holds, that
    // flush is not paid by the next exam's draw.
    if (whole) {
        if (const std::optional<qint64> userVersion =
                pragmaValue(connection, "PRAGMA user_version"))
            sqlite3_exec(
                connection,
                QByteArray("PRAGMA user_version = " + QByteArray::number(*userVersion)).constData(),
                nullptr, nullptr, nullptr);
    }
    sqlite3_busy_timeout(connection, busyTimeoutMs);
    // The bank has just been written: the log left beside it must not look older than it.
    BankGuard::touchLog(db.m_path);
    if (whole)
        k.quietState = state();
    return whole;
}

QString quoteName(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

Database Database::open(const QString& fileName, const QString& connect)
{
    // A bank file carries no password; the connect string is accepted and its password ignored.
    (void)ConnectString::parse(connect);

    const QFileInfo file(fileName);
    Keeper& k = keeper();
    const QString path = file.absoluteFilePath();
    // A link is never followed: it could lead the program to write into any file.
    if (QFileInfo(path).isSymLink())
        throw StoreError(openFailure(fileName, BankGuard::checkFiles(path, true)));
    if (!file.exists())
        throw StoreError(
            openFailure(fileName, QStringLiteral("there is no such file in the folder %1.")
                                      .arg(QDir::toNativeSeparators(QDir::currentPath()))));
    if (!file.isFile())
        throw StoreError(openFailure(fileName, QStringLiteral("it is not a file.")));
    const auto writeBits =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (!file.isWritable() || !(file.permissions() & writeBits))
        throw StoreError(openFailure(
            fileName, QStringLiteral("the file is read-only, so answers could not be stored. "
                                     "Make the file writable and try again.")));

    // The kept connection serves the file it was opened on, and no other: a bank replaced
    // under the same name is opened anew.
    if (k.kept && k.kept->m_path == path) {
        const auto identity = fileIdentity(path);
        if (identity && identity->first == k.kept->m_device &&
            identity->second == k.kept->m_inode) {
            Database db = std::move(*k.kept);
            k.kept.reset();
            db.m_fileName = fileName;
            ++k.inUse[path];
            return db;
        }
        dropKept();
    }

    // The files beside the bank are checked before the engine sees them; its log only when no
    // connection of this program writes it.
    const bool logInUseHere = k.inUse.value(path) > 0 || (k.kept && k.kept->m_path == path);
    if (const QString refused = BankGuard::checkFiles(path, logInUseHere); !refused.isEmpty())
        throw StoreError(openFailure(fileName, refused));

    Database db;
    db.m_fileName = fileName;
    db.m_connectionName = nextConnectionName();
    db.m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), db.m_connectionName);
    db.m_db.setDatabaseName(openUri(file));
    db.m_db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!db.m_db.open()) {
        const QString reason = db.m_db.lastError().text();
        db.closeConnection();
        throw StoreError(openFailure(fileName, reason));
    }

    // Limited before it reads anything. SQLite reads the file lazily: reading the schema here
    // makes a file that is not a database, a damaged one, or one with schema objects of its own,
    // fail at once with a clear reason, before anything is written to it.
    QString refused = QStringLiteral("the database engine could not be set up.");
    if (sqlite3* connection = db.engine()) {
        BankGuard::limit(connection);
        refused = BankGuard::checkSchema(connection);
    }
    if (!refused.isEmpty()) {
        db.closeConnection();
        throw StoreError(openFailure(fileName, refused));
    }
    QSqlQuery probe(db.m_db);
    // Write-ahead logging: each commit is one append to the log, in the file system before the
    // statement returns, so a program crash loses no committed answer; readers and the writer do
    // not block each other. Synchronous NORMAL leaves the log's flush to disk to checkpoints:
    // after a power loss the bank is consistent, with at most the last commits missing.
    if (!probe.exec(QStringLiteral("PRAGMA journal_mode = WAL")) ||
        !probe.exec(QStringLiteral("PRAGMA synchronous = NORMAL"))) {
        const QString reason = probe.lastError().databaseText();
        probe = QSqlQuery();
        db.closeConnection();
        throw StoreError(openFailure(fileName, reason));
    }
    probe.finish();
    db.m_path = path;
    if (const auto identity = fileIdentity(db.m_path)) {
        db.m_device = identity->first;
        db.m_inode = identity->second;
    }
    if (connectionHook())
        connectionHook()(db.m_db);
    ++k.inUse[path];
    return db;
}

Database::Database(Database&& other) noexcept
    : m_fileName(std::move(other.m_fileName)), m_path(std::move(other.m_path)),
      m_device(other.m_device), m_inode(other.m_inode),
      m_connectionName(std::move(other.m_connectionName)), m_db(std::move(other.m_db))
{
    other.m_connectionName.clear();
    other.m_db = QSqlDatabase();
}

Database& Database::operator=(Database&& other) noexcept
{
    if (this != &other) {
        close();
        m_fileName = std::move(other.m_fileName);
        m_path = std::move(other.m_path);
        m_device = other.m_device;
        m_inode = other.m_inode;
        m_connectionName = std::move(other.m_connectionName);
        m_db = std::move(other.m_db);
        other.m_connectionName.clear();
        other.m_db = QSqlDatabase();
    }
    return *this;
}

Database::~Database()
{
    close();
}

bool Database::isOpen() const
{
    return m_db.isOpen();
}

void Database::close()
{
    if (m_connectionName.isEmpty())
        return;
    Keeper& k = keeper();
    const bool kept = k.kept && &*k.kept == this;
    if (!kept) {
        auto use = k.inUse.find(m_path);
        if (use != k.inUse.end() && --*use <= 0)
            k.inUse.erase(use);
    }
    if (kept || k.holders == 0 || !idle()) {
        closeConnection();
        return;
    }
    // Kept for the next open, in place of the one kept before (closed now: another connection,
    // this one, stays open on the file, so that close runs no checkpoint when it is the same).
    std::optional<Database> previous = std::exchange(k.kept, std::nullopt);
    k.kept.emplace(std::move(*this));
    if (previous)
        previous->closeConnection();
    // The last connection in use on the file has closed: the log is copied into the bank at the
    // event loop's next turn, when nothing else is running, unless another use has begun.
    if (!k.inUse.contains(k.kept->m_path) && !k.checkpointPending && QCoreApplication::instance()) {
        k.checkpointPending = true;
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            keeper().checkpointPending = false;
            checkpointWhenQuiet();
        });
    }
}

void Database::closeConnection()
{
    if (m_connectionName.isEmpty())
        return;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

sqlite3* Database::engine() const
{
    if (!m_db.isOpen())
        return nullptr;
    const QVariant handle = m_db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

void Database::forEachNumberPair(const QString& sql, const std::function<void(qint64, qint64)>& row)
{
    sqlite3* connection = engine();
    if (!connection)
        fail(QStringLiteral("the file is not open."));
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(connection, text.constData(), int(text.size()), &statement, nullptr) !=
        SQLITE_OK)
        fail(QString::fromUtf8(sqlite3_errmsg(connection)));
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW)
        row(sqlite3_column_int64(statement, 0), sqlite3_column_int64(statement, 1));
    const QString reason = QString::fromUtf8(sqlite3_errmsg(connection));
    sqlite3_finalize(statement);
    if (step != SQLITE_DONE)
        fail(reason);
}

bool Database::idle()
{
    sqlite3* connection = engine();
    if (!connection || !sqlite3_get_autocommit(connection))
        return false;
    for (sqlite3_stmt* s = sqlite3_next_stmt(connection, nullptr); s;
         s = sqlite3_next_stmt(connection, s)) {
        if (sqlite3_stmt_busy(s))
            return false;
    }
    return true;
}

QString Database::failureText(const QString& reason) const
{
    return QStringLiteral("The question bank \"%1\" could not be used: %2").arg(m_fileName, reason);
}

void Database::fail(const QString& reason) const
{
    throw StoreError(failureText(reason));
}

namespace {

// The engine's reason in the candidate's words where it has a common cause.
QString reasonOf(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    if (code == QLatin1String("5") || code == QLatin1String("6"))
        return QStringLiteral("the question bank is busy: another program is using it. Close that "
                              "program, or try again in a moment.");
    if (code == QLatin1String("8"))
        return QStringLiteral("the file is read-only, so answers could not be stored. Make the "
                              "file writable and try again.");
    if (code == QLatin1String("9"))
        return QStringLiteral("a statement ran longer than %1 seconds and was stopped. The bank "
                              "may have been made to keep the program busy.")
            .arg(qMax(1, BankGuard::statementBudgetMs() / 1000));
    if (code == QLatin1String("18"))
        return QStringLiteral("a value in it is larger than %1, the most a question bank may hold "
                              "in one field.")
            .arg(Limits::megabytes(Limits::valueBytes));
    if (code == QLatin1String("13"))
        return QStringLiteral("the disk is full, so answers could not be stored. Free some space "
                              "and try again.");
    return error.databaseText();
}

} // namespace

void Database::fail(const QSqlError& error) const
{
    if (error.nativeErrorCode() == QLatin1String("18")) {
        if (const QString field = oversizedField(); !field.isEmpty())
            fail(QStringLiteral("%1 holds a value larger than %2, the most a question bank may "
                                "hold in one field.")
                     .arg(field, Limits::megabytes(Limits::valueBytes)));
    }
    fail(reasonOf(error));
}

void Database::requireWholeRead(const QSqlQuery& query) const
{
    if (query.lastError().isValid())
        fail(query.lastError());
}

QString Database::oversizedField() const
{
    // Reading a value above the limit fails: the first field whose values cannot all be read
    // is the one.
    QStringList tables{Schema::categoryTable, Schema::informationTable};
    for (int n = 1; n <= 3; ++n)
        tables << Schema::examTable(n) << Schema::keyTable(n);
    for (const QString& table : tables) {
        const QSqlRecord fields = m_db.record(table);
        for (int i = 0; i < fields.count(); ++i) {
            QSqlQuery q(m_db);
            if (!q.exec(QStringLiteral("SELECT count(*) FROM %1 WHERE length(%2) >= 0")
                            .arg(quoteName(table), quoteName(fields.fieldName(i)))) &&
                q.lastError().nativeErrorCode() == QLatin1String("18"))
                return QStringLiteral("the field \"%1\" of the table \"%2\"")
                    .arg(BankGuard::shortened(fields.fieldName(i)), table);
        }
    }
    return {};
}

QSqlQuery Database::query(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        fail(q.lastError());
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        fail(q.lastError());
    return q;
}

void Database::requirePresent() const
{
    const auto identity = fileIdentity(m_path);
    if (!identity || identity->first != m_device || identity->second != m_inode)
        fail(QStringLiteral("the file was deleted, moved or replaced while the program was "
                            "running, so answers could not be stored. Put the question bank "
                            "back and try again."));
}

void Database::setConnectionHook(std::function<void(QSqlDatabase&)> setUp)
{
    connectionHook() = std::move(setUp);
    dropKept();
}

int Database::execute(const QString& sql, const QVariantList& values)
{
    requirePresent();
    QSqlQuery q = query(sql, values);
    return q.numRowsAffected();
}

Database::Statement::Statement(Database& db, sqlite3_stmt* statement)
    : m_db(&db), m_statement(statement)
{
}

Database::Statement::Statement(Statement&& other) noexcept
    : m_db(other.m_db), m_statement(std::exchange(other.m_statement, nullptr))
{
}

Database::Statement& Database::Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_db = other.m_db;
        m_statement = std::exchange(other.m_statement, nullptr);
    }
    return *this;
}

Database::Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

void Database::Statement::run(const QVariantList& values)
{
    sqlite3_stmt* const s = m_statement;
    if (!s)
        m_db->fail(QStringLiteral("the statement was not prepared."));
    int bound = SQLITE_OK;
    for (qsizetype i = 0; i < values.size() && bound == SQLITE_OK; ++i) {
        const QVariant& value = values[i];
        const int at = int(i) + 1;
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            bound = sqlite3_bind_int64(s, at, value.toLongLong());
            break;
        case QMetaType::Double:
            bound = sqlite3_bind_double(s, at, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray& bytes = *static_cast<const QByteArray*>(value.constData());
            bound = bytes.isNull()
                        ? sqlite3_bind_null(s, at)
                        : sqlite3_bind_blob64(s, at, bytes.constData(),
                                              sqlite3_uint64(bytes.size()), SQLITE_STATIC);
            break;
        }
        case QMetaType::QString: {
            const QString& text = *static_cast<const QString*>(value.constData());
            bound = text.isNull()
                        ? sqlite3_bind_null(s, at)
                        : sqlite3_bind_text64(s, at, reinterpret_cast<const char*>(text.utf16()),
                                              sqlite3_uint64(text.size()) * sizeof(QChar),
                                              SQLITE_STATIC, SQLITE_UTF16);
            break;
        }
        default:
            if (value.isNull()) {
                bound = sqlite3_bind_null(s, at);
            } else {
                const QString text = value.toString();
                bound = sqlite3_bind_text64(s, at, reinterpret_cast<const char*>(text.utf16()),
                                            sqlite3_uint64(text.size()) * sizeof(QChar),
                                            SQLITE_TRANSIENT, SQLITE_UTF16);
            }
            break;
        }
    }
    int step = bound == SQLITE_OK ? sqlite3_step(s) : bound;
    while (step == SQLITE_ROW)
        step = sqlite3_step(s);
    // The engine's error as the connection reports it, so that a full disk or a busy bank is
    // told in the same words as anywhere else.
    const QSqlError error =
        step == SQLITE_DONE
            ? QSqlError()
            : QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(s))),
                        QSqlError::StatementError, QString::number(step & 0xff));
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (step != SQLITE_DONE)
        m_db->fail(error);
}

Database::Statement Database::prepare(const QString& sql)
{
    requirePresent();
    sqlite3* connection = engine();
    if (!connection)
        fail(QStringLiteral("the file is not open."));
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v3(connection, text.constData(), int(text.size()),
                           SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
        const QString reason = QString::fromUtf8(sqlite3_errmsg(connection));
        sqlite3_finalize(statement);
        fail(reason);
    }
    return Statement(*this, statement);
}

Recordset Database::openRecordset(const QString& source, RecordsetKind kind)
{
    return Recordset(*this, source, kind);
}

void Database::begin()
{
    requirePresent();
    if (!m_db.transaction())
        fail(reasonOf(m_db.lastError()));
}

void Database::commit()
{
    if (!m_db.commit()) {
        const QString reason = reasonOf(m_db.lastError());
        m_db.rollback();
        fail(reason);
    }
}

void Database::rollback()
{
    m_db.rollback();
}

QString Database::storedTableName(const QString& name)
{
    QSqlQuery q = query(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', "
                                       "'view') AND name = ? COLLATE NOCASE"),
                        {name});
    return q.next() ? q.value(0).toString() : QString();
}

void Database::requireFields(const QString& table, const QStringList& fields)
{
    const QString stored = storedTableName(table);
    if (stored.isEmpty())
        fail(QStringLiteral("the table \"%1\" is missing.").arg(table));
    const QSqlRecord record = m_db.record(stored);
    for (const QString& field : fields) {
        bool found = false;
        for (int i = 0; i < record.count() && !found; ++i)
            found = record.fieldName(i).compare(field, Qt::CaseInsensitive) == 0;
        if (!found)
            fail(QStringLiteral("the table \"%1\" has no field \"%2\".").arg(table, field));
    }
}
