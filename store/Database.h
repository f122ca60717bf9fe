#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;
class QSqlError;
class QSqlQuery;
class Recordset;

/// How a record set is opened: a table record set (keyed lookup by index) or a dynaset.
enum class RecordsetKind { Table = 1, Dynaset = 2 };

/// One connection to a question bank file. Several may be open on one file at once; each
/// statement commits on its own, so what one connection writes, a record set opened or refreshed
/// later through another sees. Values from outside reach SQL only as bound values.
class Database {
public:
    /// While one lives (the programs hold one for their whole run) the bank stays open between
    /// uses. A connection closed without a running statement or an open transaction is kept,
    /// idle, instead of being closed; the next open of the same file takes it up again, as long
    /// as the name still leads to the file it was opened on. One connection is kept at most.
    /// Opening a file anew, and the write-ahead log's checkpoint with its flushes to disk that
    /// the last connection's close runs, are then paid once per run instead of once per use.
    /// Ending it closes the kept connection: that close copies the log into the bank.
    class KeepOpen {
    public:
        KeepOpen();
        ~KeepOpen();
        KeepOpen(const KeepOpen&) = delete;
        KeepOpen& operator=(const KeepOpen&) = delete;
    };

    /// Copies the write-ahead log into the bank and flushes both to disk through the kept
    /// connection, when no other connection on its file is open in this program: the quiet
    /// moment after an exam's or a review's screens have closed. Returns whether it copied the
    /// whole log. It never waits: what another program holds, a later checkpoint copies. While a
    /// connection is kept, closing the last other one on its file calls this at the event loop's
    /// next turn.
    static bool checkpointWhenQuiet();
    /// Whether a connection is kept open, idle, on the file at `path` (an absolute path).
    static bool keepsOpen(const QString& path);

    /// Opens `fileName` (a bare name is looked up in the working directory). The file must exist,
    /// be writable and be an SQLite database; otherwise throws StoreError naming the file and
    /// what is wrong. Never creates a file. `connect` is a connect string (see ConnectString).
    static Database open(const QString& fileName, const QString& connect = QString());

    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    /// Runs a statement that returns no rows (delete, update, insert); returns the rows affected.
    int execute(const QString& sql, const QVariantList& values = {});

    /// A statement that returns no rows, prepared once and run many times with new values: the
    /// rows of a whole import in one transaction. The file's presence is checked when it is
    /// prepared; the transaction around it checks it again when it begins.
    class Statement {
    public:
        Statement(Statement&&) noexcept;
        Statement& operator=(Statement&&) noexcept;
        ~Statement();
        /// Runs the statement with `values` bound; throws StoreError as execute does. A null
        /// text is bound as NULL, as a QSqlQuery binds it.
        void run(const QVariantList& values);

    private:
        friend class Database;
        Statement(Database& db, sqlite3_stmt* statement);
        Database* m_db;
        // Run straight through the engine: a statement run thousands of times in a row (an
        // import) would spend more in QSqlQuery's binding than in the engine.
        sqlite3_stmt* m_statement;
    };
    /// Prepares `sql` on this connection, which must outlive the statement.
    Statement prepare(const QString& sql);
    /// Runs a query and returns it positioned before its first row (forward only).
    QSqlQuery query(const QString& sql, const QVariantList& values = {});
    /// Runs a query whose columns are whole numbers and hands each row's first two values to
    /// `row`, read straight from the engine: for reads of many rows of small numbers, which a
    /// QSqlQuery would wrap value by value. A NULL reads as 0. Throws StoreError when the
    /// statement fails or stops before its end (the time budget).
    void forEachNumberPair(const QString& sql, const std::function<void(qint64, qint64)>& row);
    /// Opens a record set on a table name or a statement.
    Recordset openRecordset(const QString& source, RecordsetKind kind);

    /// Runs `body` in one transaction: committed when it returns, rolled back when it throws.
    template <typename F> void transaction(F&& body)
    {
        begin();
        try {
            body();
        } catch (...) {
            rollback();
            throw;
        }
        commit();
    }

    /// The table's name as stored when a table of that name exists (names match without regard to
    /// case); empty otherwise.
    QString storedTableName(const QString& name);
    /// Throws StoreError when the table, or one of the fields, does not exist in the file.
    void requireFields(const QString& table, const QStringList& fields);

    bool isOpen() const;
    /// Ends this use of the connection: it is kept for the next open while a KeepOpen lives and
    /// the connection is idle, closed otherwise.
    void close();
    /// Closes the connection now, whatever KeepOpen says, so that the engine copies its log into
    /// the file: for a file that is renamed or replaced next, which a kept connection with the
    /// file's last changes in its log would leave without them.
    void closeNow() { closeConnection(); }
    /// Fails unless the file opened is still there under its name: a bank deleted, or replaced
    /// by another file, while the program runs would take every later answer with it unseen.
    /// Every write checks this first.
    void requirePresent() const;
    /// Runs `setUp` on every connection opened from now on, after the program's own settings;
    /// an empty function stops it. A kept connection is closed, so the next open is a new one.
    /// For tests that give a connection limits (a full disk).
    static void setConnectionHook(std::function<void(QSqlDatabase&)> setUp);
    const QString& fileName() const { return m_fileName; }
    QSqlDatabase& handle() { return m_db; }

    /// The text of a failure on this file: names the file, then the engine's reason.
    QString failureText(const QString& reason) const;
    [[noreturn]] void fail(const QString& reason) const;
    /// Fails with the engine's error, in the candidate's words where it has a common cause (a
    /// busy bank, a read-only file, a full disk).
    [[noreturn]] void fail(const QSqlError& error) const;
    /// Fails when `query` stopped reading rows on an error rather than at its end (a value above
    /// the length limit, a statement stopped for taking too long).
    void requireWholeRead(const QSqlQuery& query) const;

private:
    Database() = default;
    /// The engine's own connection, for what Qt SQL does not offer; null when closed.
    sqlite3* engine() const;
    /// The field, named with its table, that holds a value above the length limit; empty when
    /// none is found.
    QString oversizedField() const;
    /// Whether the connection runs no statement and holds no transaction.
    bool idle();
    /// Closes the connection itself, whatever KeepOpen says.
    void closeConnection();
    /// Closes the kept connection, if there is one.
    static void dropKept();
    void begin();
    void commit();
    void rollback();

    QString m_fileName;
    QString m_path; ///< the absolute path the file was opened at
    quint64 m_device = 0;
    quint64 m_inode = 0;
    QString m_connectionName;
    QSqlDatabase m_db;
};

/// Quotes a table or field name for use in a statement.
QString quoteName(const QString& name);
