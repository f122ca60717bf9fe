#include "store/Database.h"

#include "store/ConnectString.h"
#include "store/Recordset.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <atomic>
#include <optional>
#include <sys/stat.h>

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

} // namespace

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

    Database db;
    db.m_fileName = fileName;
    db.m_connectionName = nextConnectionName();
    db.m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), db.m_connectionName);
    db.m_db.setDatabaseName(openUri(file));
    db.m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.m_db.open())
        throw StoreError(openFailure(fileName, db.m_db.lastError().text()));

    // SQLite reads the file lazily: reading the schema here makes a file that is not a database,
    // or a damaged one, fail at once with a clear reason.
    QSqlQuery probe(db.m_db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !probe.next())
        throw StoreError(
            openFailure(fileName, QStringLiteral("it is not a question bank or it is damaged (%1).")
                                      .arg(probe.lastError().databaseText())));
    // Write-ahead logging: each commit is one append to the log, in the file system before the
    // statement returns, so a program crash loses no committed answer; readers and the writer do
    // not block each other. Synchronous NORMAL leaves the log's flush to disk to checkpoints:
    // after a power loss the bank is consistent, with at most the last commits missing.
    if (!probe.exec(QStringLiteral("PRAGMA journal_mode = WAL")) ||
        !probe.exec(QStringLiteral("PRAGMA synchronous = NORMAL")))
        throw StoreError(openFailure(fileName, probe.lastError().databaseText()));
    probe.finish();
    db.m_path = file.absoluteFilePath();
    if (const auto identity = fileIdentity(db.m_path)) {
        db.m_device = identity->first;
        db.m_inode = identity->second;
    }
    if (connectionHook())
        connectionHook()(db.m_db);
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
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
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
    if (code == QLatin1String("13"))
        return QStringLiteral("the disk is full, so answers could not be stored. Free some space "
                              "and try again.");
    return error.databaseText();
}

} // namespace

void Database::fail(const QSqlError& error) const
{
    fail(reasonOf(error));
}

QSqlQuery Database::query(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        fail(reasonOf(q.lastError()));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        fail(reasonOf(q.lastError()));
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
}

int Database::execute(const QString& sql, const QVariantList& values)
{
    requirePresent();
    QSqlQuery q = query(sql, values);
    return q.numRowsAffected();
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
