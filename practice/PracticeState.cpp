/*
 * Keeps the running practice session in a SQLite file so it can be resumed. begin writes the whole
 * session in one transaction, saveItem rewrites one item along with the position and clock, and
 * clear forgets the session. read reopens the file read-only and rebuilds the choice and items,
 * checking every value. The open connection in m_connection is made once per run and reused by all
 * three writers. The first begin of a run deletes any earlier file, and later calls only empty the
 * rows.
 */
#include "practice/PracticeState.h"

#include "store/SafeFile.h"
#include "store/StoreError.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>

namespace {

// The CHECK on the session id allows a single session row. Item position is the item's index in
// the session.
const QStringList createStatements = {
    QStringLiteral("CREATE TABLE session (id INTEGER PRIMARY KEY CHECK (id = 1), exam INTEGER, "
                   "categories TEXT, pick INTEGER, asked INTEGER, minutes INTEGER, shuffle "
                   "INTEGER, feedback_each INTEGER, exam_day INTEGER, current INTEGER, elapsed "
                   "INTEGER)"),
    QStringLiteral("CREATE TABLE item (position INTEGER PRIMARY KEY, exam INTEGER, question_id "
                   "INTEGER, choice_order TEXT, given TEXT, checked INTEGER, marked INTEGER, "
                   "seconds INTEGER)")};
// Used by later begins and by clear on the file made in this run, which keeps the tables.
const QStringList emptyStatements = {QStringLiteral("DELETE FROM session"),
                                     QStringLiteral("DELETE FROM item")};
const QString insertSession = QStringLiteral(
    "INSERT INTO session (id, exam, categories, pick, asked, minutes, shuffle, feedback_each, "
    "exam_day, current, elapsed) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString insertItem = QStringLiteral(
    "INSERT INTO item (position, exam, question_id, choice_order, given, checked, marked, "
    "seconds) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
const QString updateItem = QStringLiteral(
    "UPDATE item SET given = ?, checked = ?, marked = ?, seconds = ? WHERE position = ?");
// No WHERE clause is needed, since the table holds at most one row.
const QString updateSession = QStringLiteral("UPDATE session SET current = ?, elapsed = ?");
const QString selectSession =
    QStringLiteral("SELECT exam, categories, pick, asked, minutes, shuffle, feedback_each, "
                   "exam_day, current, elapsed FROM session");
const QString selectItems = QStringLiteral(
    "SELECT exam, question_id, choice_order, given, checked, marked, seconds FROM item "
    "ORDER BY position");
// read() compares the list of schema objects against exactly the two tables.
const QString selectObjects = QStringLiteral("SELECT type, name FROM sqlite_master");

// The engine's companions of a database file, which it would follow or create like the file.
const QStringList companions = {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"),
                                QStringLiteral("-shm")};

// Each own choice index becomes one digit: {2,0,3,1} gives "2031", which orderFrom reads back.
QString orderText(const std::array<int, 4>& order)
{
    QString text;
    for (const int c : order)
        text += QChar(u'0' + c);
    return text;
}

// All four flags are written as letters: {true,false,true,false} gives "AC", the form flagsFrom
// reads.
QString lettersOf(const std::array<bool, 4>& flags)
{
    QString letters;
    for (int c = 0; c < 4; ++c)
        if (flags[size_t(c)])
            letters += QChar(u'A' + c);
    return letters;
}

// A kept order is taken only when it is an order of the four choices.
std::array<int, 4> orderFrom(const QString& text)
{
    std::array<int, 4> order{0, 1, 2, 3};
    if (text.size() != 4)
        return order;
    std::array<int, 4> read{};
    std::array<bool, 4> seen{};
    for (int p = 0; p < 4; ++p) {
        const int c = text[p].unicode() - u'0';
        // A wrong length, a digit outside 0..3 or a repeated digit gives the plain order: "0012"
        // repeats 0 and yields {0,1,2,3}.
        if (c < 0 || c > 3 || seen[size_t(c)])
            return order;
        seen[size_t(c)] = true;
        read[size_t(p)] = c;
    }
    return read;
}

std::array<bool, 4> flagsFrom(const QString& letters)
{
    std::array<bool, 4> flags{};
    for (const QChar l : letters) {
        const int c = l.unicode() - u'A';
        // Letters outside A..D are skipped, so "AZ" reads as A alone.
        if (c >= 0 && c < 4)
            flags[size_t(c)] = true;
    }
    return flags;
}

} // namespace

// Owns one named Qt SQL connection. The process-wide atomic counter gives every instance a
// distinct name, so a read connection and the write connection can be open at once. The busy
// timeout waits up to 5000 ms for a lock.
class PracticeState::Connection {
public:
    Connection(const QString& path, bool readOnly)
    {
        static QAtomicInteger<int> counter;
        m_name = QStringLiteral("tavro_practice_%1").arg(counter.fetchAndAddRelaxed(1));
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path);
        m_db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;"
                                                         "QSQLITE_BUSY_TIMEOUT=5000")
                                        : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    }
    ~Connection()
    {
        m_db.close();
        // The handle is released before removeDatabase, because Qt will not cleanly remove a
        // connection that a QSqlDatabase object still uses.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase& db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

namespace {

QString failure(const QString& path, const QString& reason)
{
    // The reason is trimmed and given a final full stop: "disk full" becomes "...could not be
    // kept: disk full.".
    QString text = reason.trimmed();
    if (!text.endsWith(u'.'))
        text += u'.';
    return QStringLiteral("The practice session's working state \"%1\" could not be kept: %2")
        .arg(path, text);
}

// Values bind positionally in list order, so they must follow the statement's placeholders. Every
// failure throws, which lets the callers' catch blocks roll back.
void run(QSqlQuery& query, const QString& sql, const QVariantList& values, const QString& path)
{
    if (!query.prepare(sql))
        throw StoreError(failure(path, query.lastError().text()));
    for (const QVariant& v : values)
        query.addBindValue(v);
    if (!query.exec())
        throw StoreError(failure(path, query.lastError().text()));
}

QString refusalOf(const QString& path)
{
    // Checks the file and then its journal, WAL and shared-memory companions. The first refusal is
    // returned, naming the companion when it is not the file itself; an empty text means all
    // passed.
    for (const QString& suffix : companions) {
        const QString reason = SafeFile::refusal(path + suffix);
        if (!reason.isEmpty())
            return suffix.isEmpty()
                       ? reason
                       : QStringLiteral("\"%1\" beside it: %2").arg(path + suffix, reason);
    }
    return {};
}

} // namespace

QString PracticeState::fileFor(const QString& bankFile)
{
    const QFileInfo bank(bankFile);
    // completeBaseName drops only the last suffix: "a.b.mdb" gives "a.b-practice.db", in the
    // bank's absolute folder.
    return bank.absoluteDir().filePath(bank.completeBaseName() + QStringLiteral("-practice.db"));
}

PracticeState::PracticeState(QString path) : m_path(std::move(path)) {}

PracticeState::~PracticeState() = default;

void PracticeState::open()
{
    // Once a connection is held, opening again does nothing.
    if (m_connection)
        return;
    const QString refused = refusalOf(m_path);
    // The refusal check runs before the engine touches the path, so a link is never followed.
    if (!refused.isEmpty())
        throw StoreError(failure(m_path, refused));
    auto connection = std::make_unique<Connection>(m_path, false);
    if (!connection->db().open())
        throw StoreError(failure(m_path, connection->db().lastError().text()));
    // A write-ahead log: each move's write is committed without waiting for the disk, and a
    // killed program still finds every committed move on the next open.
    QSqlQuery query(connection->db());
    run(query, QStringLiteral("PRAGMA journal_mode = WAL"), {}, m_path);
    run(query, QStringLiteral("PRAGMA synchronous = NORMAL"), {}, m_path);
    m_connection = std::move(connection);
}

void PracticeState::begin(const PracticeSession& session)
{
    // The file is made anew for the first session of a run: whatever stood under its name
    // before (a file from anyone, with objects of its own) is never written into. A link or
    // anything but a regular file is refused and left alone. Later sessions reuse the file
    // made, which stays open.
    const bool made = m_connection != nullptr;
    if (!made) {
        const QString refused = refusalOf(m_path);
        if (!refused.isEmpty())
            throw StoreError(failure(m_path, refused));
        // The companions are removed before opening, so open() creates an empty file. A removal
        // that fails throws before anything is written.
        for (const QString& suffix : companions)
            if (QFileInfo::exists(m_path + suffix) && !QFile::remove(m_path + suffix))
                throw StoreError(
                    failure(m_path + suffix, QStringLiteral("it could not be replaced")));
        open();
    }
    QSqlDatabase& db = m_connection->db();
    if (!db.transaction())
        throw StoreError(failure(m_path, db.lastError().text()));
    // Any throw inside rolls back the whole replacement and is rethrown, so a half-written session
    // never stays.
    try {
        QSqlQuery query(db);
        // A reused file only has its rows deleted. A new one gets its tables, with no IF NOT
        // EXISTS, because it was just emptied of everything.
        for (const QString& statement : made ? emptyStatements : createStatements)
            run(query, statement, {}, m_path);
        const SessionChoice& c = session.choice();
        QStringList categories;
        for (const int k : c.categories)
            categories.append(QString::number(k));
        run(query, insertSession,
            {c.exam, categories.join(u','), int(c.pick), c.count, c.minutes, int(c.shuffle),
             int(c.feedbackEach), int(c.examDayRules), session.current(), session.elapsedSeconds()},
            m_path);
        for (int k = 0; k < session.count(); ++k) {
            const SessionItem& item = session.item(k);
            run(query, insertItem,
                {k, item.question.ref.exam, item.question.ref.id, orderText(item.order),
                 lettersOf(item.given), int(item.checked), int(item.marked), item.seconds},
                m_path);
        }
        // The open statement is finished so no query is still active when the commit runs.
        query.finish();
        if (!db.commit())
            throw StoreError(failure(m_path, db.lastError().text()));
    } catch (...) {
        db.rollback();
        throw;
    }
}

void PracticeState::saveItem(const PracticeSession& session, int index)
{
    // An index outside the session is ignored without writing anything.
    if (index < 0 || index >= session.count())
        return;
    // Opens the existing file when begin has not run in this run; it does nothing when the
    // connection is already held.
    open();
    QSqlDatabase& db = m_connection->db();
    if (!db.transaction())
        throw StoreError(failure(m_path, db.lastError().text()));
    try {
        const SessionItem& item = session.item(index);
        QSqlQuery query(db);
        // Only the changeable fields are rewritten. The reference and choice order stay as begin
        // wrote them.
        run(query, updateItem,
            {lettersOf(item.given), int(item.checked), int(item.marked), item.seconds, index},
            m_path);
        // Written in the same transaction as the item, so the position and clock never disagree
        // with the answers.
        run(query, updateSession, {session.current(), session.elapsedSeconds()}, m_path);
        query.finish();
        if (!db.commit())
            throw StoreError(failure(m_path, db.lastError().text()));
    } catch (...) {
        db.rollback();
        throw;
    }
}

void PracticeState::clear()
{
    if (m_connection) {
        // The file made in this run stays, empty, for the next session.
        QSqlDatabase& db = m_connection->db();
        if (!db.transaction())
            throw StoreError(failure(m_path, db.lastError().text()));
        QSqlQuery query(db);
        try {
            for (const QString& statement : emptyStatements)
                run(query, statement, {}, m_path);
            query.finish();
            if (!db.commit())
                throw StoreError(failure(m_path, db.lastError().text()));
        } catch (...) {
            db.rollback();
            throw;
        }
        return;
    }
    // With no connection, the file from an earlier run is removed with its companions. A refused
    // path throws before anything is removed.
    const QString refused = refusalOf(m_path);
    if (!refused.isEmpty())
        throw StoreError(failure(m_path, refused));
    for (const QString& suffix : companions)
        if (QFileInfo::exists(m_path + suffix) && !QFile::remove(m_path + suffix))
            throw StoreError(failure(m_path + suffix, QStringLiteral("it could not be removed")));
}

PracticeState::Kept PracticeState::read()
{
    // Uses a separate read-only connection rather than m_connection, which closes when this
    // function returns.
    Kept kept;
    const QString refused = refusalOf(m_path);
    if (!refused.isEmpty())
        throw StoreError(failure(m_path, refused));
    if (!QFileInfo::exists(m_path))
        return kept;
    Connection connection(m_path, true);
    QSqlDatabase& db = connection.db();
    if (!db.open())
        throw StoreError(failure(m_path, db.lastError().text()));
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Only a file of the program's own making is read: its two tables and nothing else.
    run(query, selectObjects, {}, m_path);
    QStringList objects;
    while (query.next())
        objects.append(query.value(0).toString() + u' ' + query.value(1).toString());
    // Sorting makes the check independent of the schema's listing order. Any extra index, view,
    // trigger or table makes the lists differ.
    objects.sort();
    if (objects != QStringList{QStringLiteral("table item"), QStringLiteral("table session")})
        throw StoreError(failure(m_path, QStringLiteral("it is not a practice session's file")));
    run(query, selectSession, {}, m_path);
    if (!query.next())
        return kept;
    SessionChoice& c = kept.choice;
    c.exam = query.value(0).toInt();
    for (const QString& k : query.value(1).toString().split(u',', Qt::SkipEmptyParts))
        c.categories.insert(k.toInt());
    // An out-of-range pick is clamped: 9 reads as Due and -1 as All.
    c.pick = QuestionPick(std::clamp(query.value(2).toInt(), 0, int(QuestionPick::Due)));
    c.count = query.value(3).toInt();
    c.minutes = std::max(0, query.value(4).toInt());
    c.shuffle = query.value(5).toInt() != 0;
    c.feedbackEach = query.value(6).toInt() != 0;
    c.examDayRules = query.value(7).toInt() != 0;
    kept.current = std::max(0, query.value(8).toInt());
    kept.elapsed = std::max(0, query.value(9).toInt());
    run(query, selectItems, {}, m_path);
    while (query.next()) {
        SessionItem item;
        item.question.ref = {query.value(0).toInt(), query.value(1).toLongLong()};
        // A damaged order or given text falls back as orderFrom and flagsFrom decide, not to an
        // error.
        item.order = orderFrom(query.value(2).toString());
        item.given = flagsFrom(query.value(3).toString());
        item.checked = query.value(4).toInt() != 0;
        item.marked = query.value(5).toInt() != 0;
        item.seconds = std::max(0, query.value(6).toInt());
        // refs stays parallel to items, one entry per row in position order.
        kept.refs.append(item.question.ref);
        kept.items.append(item);
    }
    if (kept.current >= kept.items.size())
        kept.current = 0;
    return kept;
}
