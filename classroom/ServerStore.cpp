/*
 * Keeps classroom results in a PostgreSQL schema through Qt's SQL module. A Connection registers a
 * uniquely named QPSQL connection, opens it and records the server's current_user. Every statement
 * goes through run, which turns any failure into a StoreError that carries the first line of the
 * server's message. prepare brings the tables up to the wanted version, under an advisory lock and
 * as the owner role. record writes one attempt and updates the per-question review standings in
 * one transaction, and the read functions rebuild attempts, standings and asked questions for one
 * account or for the whole class.
 */
#include "classroom/ServerStore.h"

#include "store/StoreError.h"

#include <QAtomicInteger>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <algorithm>

namespace {

// The tables of each version, made in the schema the setup script gives to tavro_owner. Every
// row carries its account; row-level security, forced on the owner too, keeps a candidate to
// their own rows and lets an instructor read all.
const QStringList version1 = {
    QStringLiteral("CREATE TABLE tavro.schema_version (version integer NOT NULL)"),
    QStringLiteral("INSERT INTO tavro.schema_version VALUES (0)"),
    QStringLiteral(R"(CREATE TABLE tavro.result (
        id uuid PRIMARY KEY,
        account text NOT NULL DEFAULT current_user,
        bank text NOT NULL,
        taken_at timestamp(0) NOT NULL,
        kind text NOT NULL CHECK (kind IN ('exam', 'practice')),
        edition text NOT NULL,
        exam integer NOT NULL,
        test_name text,
        candidate text,
        score integer NOT NULL,
        pass_mark integer NOT NULL,
        passed boolean NOT NULL,
        asked integer NOT NULL,
        answered_right integer NOT NULL,
        seconds_used integer NOT NULL))"),
    QStringLiteral(R"(CREATE TABLE tavro.result_category (
        result_id uuid NOT NULL REFERENCES tavro.result (id) ON DELETE CASCADE,
        account text NOT NULL DEFAULT current_user,
        position integer NOT NULL,
        name text,
        answered_right integer NOT NULL,
        total integer NOT NULL,
        PRIMARY KEY (result_id, position)))"),
    QStringLiteral(R"(CREATE TABLE tavro.asked_question (
        result_id uuid NOT NULL REFERENCES tavro.result (id) ON DELETE CASCADE,
        account text NOT NULL DEFAULT current_user,
        position integer NOT NULL,
        exam integer NOT NULL,
        question_id bigint NOT NULL,
        given text NOT NULL,
        "right" boolean NOT NULL,
        seconds integer NOT NULL,
        marked boolean NOT NULL,
        PRIMARY KEY (result_id, position)))"),
    QStringLiteral(R"(CREATE TABLE tavro.question_standing (
        account text NOT NULL DEFAULT current_user,
        bank text NOT NULL,
        exam integer NOT NULL,
        question_id bigint NOT NULL,
        asked integer NOT NULL,
        wrong integer NOT NULL,
        last_right boolean NOT NULL,
        ever_marked boolean NOT NULL,
        box integer NOT NULL,
        due date,
        PRIMARY KEY (account, bank, exam, question_id)))"),
    QStringLiteral("GRANT SELECT ON tavro.schema_version TO tavro_candidate, tavro_instructor"),
    QStringLiteral("GRANT SELECT, INSERT ON tavro.result, tavro.result_category, "
                   "tavro.asked_question TO tavro_candidate"),
    QStringLiteral("GRANT SELECT, INSERT, UPDATE ON tavro.question_standing TO tavro_candidate"),
    QStringLiteral("GRANT SELECT ON tavro.result, tavro.result_category, tavro.asked_question, "
                   "tavro.question_standing TO tavro_instructor"),
};
// Only these tables get row-level security and the two policies that stepsTo(1) creates.
const QStringList rowSecuredTables = {QStringLiteral("result"), QStringLiteral("result_category"),
                                      QStringLiteral("asked_question"),
                                      QStringLiteral("question_standing")};

// Version 2: when each result reached the server (a result kept on a seat arrives late), and
// the index the class's views read results by.
const QStringList version2 = {
    QStringLiteral("ALTER TABLE tavro.result ADD COLUMN received_at timestamptz NOT NULL "
                   "DEFAULT now()"),
    QStringLiteral("CREATE INDEX result_by_bank ON tavro.result (bank, account, taken_at)"),
};

// Returns the statements that bring the schema to `version` from the version before it. Version 1
// also enables and forces row-level security on each listed table. It adds two policies to each:
// candidates read and write only rows whose account is their login, and instructors read every
// row. Any version other than 1 or 2 gives no steps, so prepare would only raise the stored
// number.
QStringList stepsTo(int version)
{
    if (version == 1) {
        QStringList steps = version1;
        for (const QString& t : rowSecuredTables) {
            steps << QStringLiteral("ALTER TABLE tavro.%1 ENABLE ROW LEVEL SECURITY").arg(t)
                  << QStringLiteral("ALTER TABLE tavro.%1 FORCE ROW LEVEL SECURITY").arg(t)
                  << QStringLiteral("CREATE POLICY own_rows ON tavro.%1 FOR ALL TO "
                                    "tavro_candidate USING (account = current_user) "
                                    "WITH CHECK (account = current_user)")
                         .arg(t)
                  << QStringLiteral("CREATE POLICY instructor_reads ON tavro.%1 FOR SELECT TO "
                                    "tavro_instructor USING (true)")
                         .arg(t);
        }
        return steps;
    }
    return version == 2 ? version2 : QStringList();
}

// An advisory lock's key for making the tables: two owners connecting at once make them once.
constexpr int prepareLock = 0x7a7a0001;

QString firstLine(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    text = text.section(u'\n', 0, 0).trimmed();
    if (text.startsWith(QLatin1String("ERROR:")))
        text = text.mid(6).trimmed();
    if (!text.isEmpty() && !text.endsWith(u'.'))
        text += u'.';
    return text;
}

QString failure(const ServerStore::Connection& c, const QString& reason)
{
    return QStringLiteral("The classroom server (%1) did not answer as it should: %2")
        .arg(c.shown(), reason);
}

// Runs sql directly when there are no values; otherwise it prepares sql and binds the values, in
// order, to its ? placeholders. Forward-only suits callers that only step ahead with next(). Any
// failure throws, so a caller never receives a failed query.
QSqlQuery run(const ServerStore::Connection& c, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q(c.db());
    q.setForwardOnly(true);
    bool ok;
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        // After a failed prepare the values are still bound but exec is skipped, and lastError
        // then describes the failed prepare.
        ok = ok && q.exec();
    }
    if (!ok)
        throw StoreError(failure(c, firstLine(q.lastError())));
    return q;
}

/// A transaction that is rolled back unless committed.
class Transaction {
public:
    // Begins a transaction or throws. The object holds only a reference, so the Connection must
    // outlive it.
    explicit Transaction(const ServerStore::Connection& c) : m_c(c)
    {
        if (!m_c.db().transaction())
            throw StoreError(failure(m_c, firstLine(m_c.db().lastError())));
    }
    // Rolls back on any exit without a commit, including a StoreError thrown by run between begin
    // and commit.
    ~Transaction()
    {
        if (!m_done)
            m_c.db().rollback();
    }
    void commit()
    {
        if (!m_c.db().commit())
            throw StoreError(failure(m_c, firstLine(m_c.db().lastError())));
        // m_done is set only after a successful commit, so if commit throws, the destructor still
        // attempts a rollback.
        m_done = true;
    }

private:
    const ServerStore::Connection& m_c;
    bool m_done = false;
};

// Arrays handed to unnest() as one text each, so a result is written in a few statements.
template <typename T> QString numberArray(const QVector<T>& values)
{
    QStringList parts;
    parts.reserve(values.size());
    for (const T v : values)
        parts.append(QString::number(v));
    return u'{' + parts.join(u',') + u'}';
}
// PostgreSQL reads t and f as boolean literals inside an array.
QString boolArray(const QVector<bool>& values)
{
    QStringList parts;
    for (const bool v : values)
        parts.append(v ? QStringLiteral("t") : QStringLiteral("f"));
    return u'{' + parts.join(u',') + u'}';
}
// Each element is double-quoted, with backslashes and double quotes escaped, so commas, braces,
// spaces and empty strings survive; the names x,y and an empty one give {"x,y",""}.
QString textArray(const QStringList& values)
{
    QStringList parts;
    for (QString v : values) {
        v.remove(QChar(0)); // the server keeps no NUL in a text
        v.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        parts.append(u'"' + v + u'"');
    }
    return u'{' + parts.join(u',') + u'}';
}
// Removes NUL characters from scalar text before binding, as textArray does for array elements.
QString plainText(QString v)
{
    v.remove(QChar(0));
    return v;
}

// Turns a timestamp column into ISO text with a T between date and time, the form
// History::takenAtOf reads back.
const QString timeText = QStringLiteral("to_char(%1, 'YYYY-MM-DD\"T\"HH24:MI:SS')");

QDate dayOf(const QString& text)
{
    // A NULL due date arrives as an empty string and becomes an invalid QDate.
    return text.isEmpty() ? QDate() : QDate::fromString(text, Qt::ISODate);
}

/// A question's standing from a row of exam, question_id, asked, wrong, last_right,
/// ever_marked, box and due ("YYYY-MM-DD").
QuestionStanding standingOf(const QSqlQuery& row)
{
    QuestionStanding s;
    s.ref = {row.value(0).toInt(), row.value(1).toLongLong()};
    s.asked = row.value(2).toInt();
    s.wrong = row.value(3).toInt();
    s.lastRight = row.value(4).toBool();
    s.marked = row.value(5).toBool();
    // The box is clamped to 0..topReviewBox, so a stored value outside that range never reaches
    // nextReview.
    s.review = {std::clamp(row.value(6).toInt(), 0, topReviewBox), dayOf(row.value(7).toString())};
    return s;
}

QString kindText(RunKind kind)
{
    // Gives the two words the kind column's CHECK accepts; every kind other than Practice is
    // stored as exam.
    return kind == RunKind::Practice ? QStringLiteral("practice") : QStringLiteral("exam");
}

} // namespace

namespace ServerStore {

Connection::Connection(const QString& options, const QString& shown) : m_shown(shown)
{
    // An atomic counter gives each Connection its own name, so two Connections never share one of
    // Qt's named connections.
    static QAtomicInteger<quint64> serial;
    m_name = QStringLiteral("tavro-classroom-%1").arg(++serial);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    // An invalid database means Qt has no QPSQL driver to use. The name is removed again, so no
    // registration is left behind.
    if (!db.isValid()) {
        QSqlDatabase::removeDatabase(m_name);
        throw StoreError(QStringLiteral("The classroom server (%1) cannot be reached: this "
                                        "computer lacks Qt's PostgreSQL driver (the package "
                                        "libqt6sql6-psql).")
                             .arg(m_shown));
    }
    db.setConnectOptions(options);
    if (!db.open()) {
        const QString reason = firstLine(db.lastError());
        // The local handle is released before removeDatabase, because Qt warns when a connection
        // is removed while a QSqlDatabase still refers to it.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw StoreError(
            QStringLiteral("The classroom server (%1) cannot be reached: %2").arg(m_shown, reason));
    }
    // The account is read at once, so the read functions can default to the logged-in role. A
    // destructor does not run for a constructor that throws, so this block closes and unregisters
    // the connection itself before rethrowing.
    try {
        QSqlQuery who = run(*this, QStringLiteral("SELECT current_user"));
        if (who.next())
            m_account = who.value(0).toString();
    } catch (...) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw;
    }
}

Connection::~Connection()
{
    {
        // The inner scope destroys this handle before removeDatabase, for the same reason as in
        // the constructor.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Connection::db() const
{
    // Passing false looks the connection up without opening it again.
    return QSqlDatabase::database(m_name, false);
}

int version(const Connection& c)
{
    // to_regclass tests for the table without raising an error, so a server without it reports 0
    // rather than throwing. An empty table makes max return NULL, which toInt reads as 0.
    QSqlQuery q = run(c, QStringLiteral("SELECT to_regclass('tavro.schema_version') IS NOT NULL"));
    if (!q.next() || !q.value(0).toBool())
        return 0;
    QSqlQuery v = run(c, QStringLiteral("SELECT max(version) FROM tavro.schema_version"));
    return v.next() ? v.value(0).toInt() : 0;
}

void prepare(const Connection& c, int target)
{
    // Tables of the version wanted need nothing more: one statement, without a transaction.
    {
        // Uses QSqlQuery directly rather than run, so a missing table only fails this check and
        // falls through to the full path instead of throwing.
        QSqlQuery q(c.db());
        // Only a target equal to schemaVersion takes this shortcut.
        if (q.exec(QStringLiteral("SELECT max(version) FROM tavro.schema_version")) && q.next() &&
            q.value(0).toInt() == target && target == schemaVersion)
            return;
    }
    Transaction t(c);
    // The transaction-scoped lock is held until commit or rollback. A second program preparing at
    // the same time waits here, then finds the version already raised.
    run(c, QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(prepareLock));
    QSqlQuery schema =
        run(c, QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname = 'tavro'"));
    if (!schema.next() || schema.value(0).toInt() == 0)
        throw StoreError(QStringLiteral("The classroom server (%1) is not set up for Corvanti: "
                                        "it has no schema \"tavro\". Whoever looks after the "
                                        "server runs the setup script (classroom.sql) on it.")
                             .arg(c.shown()));
    // The version is read under the lock, since another connection may have upgraded the tables
    // while this one waited.
    const int current = version(c);
    if (current > schemaVersion)
        throw StoreError(QStringLiteral("The classroom server (%1) keeps its history in a newer "
                                        "form (version %2) than this program knows (version %3). "
                                        "Update Corvanti on this computer.")
                             .arg(c.shown())
                             .arg(current)
                             .arg(schemaVersion));
    if (current >= target) {
        // Nothing to change; the commit only releases the lock.
        t.commit();
        return;
    }
    // The CASE keeps pg_has_role from raising an error on a server where the role does not exist.
    QSqlQuery owner = run(c, QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM pg_roles "
                                            "WHERE rolname = 'tavro_owner') THEN "
                                            "pg_has_role('tavro_owner', 'MEMBER') ELSE false END"));
    if (!owner.next() || !owner.value(0).toBool())
        throw StoreError(QStringLiteral("The classroom server (%1) holds its history in version "
                                        "%2, and this program needs version %3. Whoever looks "
                                        "after the server connects once as a member of "
                                        "tavro_owner (tavro_bank report does) to bring it up to "
                                        "date.")
                             .arg(c.shown())
                             .arg(current)
                             .arg(target));
    // SET LOCAL lasts only until this transaction ends, so the new objects belong to the owner
    // role and the session's own role returns afterwards.
    run(c, QStringLiteral("SET LOCAL ROLE tavro_owner"));
    // Versions are applied one at a time, each followed by raising the stored number. Going from 0
    // to 2 runs version 1's statements, sets 1, then runs version 2's and sets 2, and all of it
    // commits together or not at all.
    for (int v = current + 1; v <= target; ++v) {
        for (const QString& step : stepsTo(v))
            run(c, step);
        run(c, QStringLiteral("UPDATE tavro.schema_version SET version = %1").arg(v));
    }
    t.commit();
}

bool record(const Connection& c, const QString& bank, const QUuid& id, const Attempt& a)
{
    // Categories and asked questions are spread into parallel arrays indexed by position, so
    // unnest can insert all of them within a single statement.
    QVector<int> categoryPositions, categoryRight, categoryTotal;
    QStringList categoryNames;
    for (int k = 0; k < a.categories.size(); ++k) {
        categoryPositions.append(k);
        categoryNames.append(a.categories[k].name);
        categoryRight.append(a.categories[k].right);
        categoryTotal.append(a.categories[k].total);
    }
    QVector<int> positions, exams, seconds;
    QVector<qint64> ids;
    QVector<bool> right, marked;
    QStringList given;
    for (int k = 0; k < a.questions.size(); ++k) {
        const AskedQuestion& q = a.questions[k];
        positions.append(k);
        exams.append(q.ref.exam);
        ids.append(q.ref.id);
        given.append(q.given);
        right.append(q.right);
        seconds.append(q.seconds);
        marked.append(q.marked);
    }

    Transaction t(c);
    // The result with its categories and asked questions in one statement. One account's
    // results are written one at a time (the lock), so that two seats of one candidate
    // finishing at once both count in the review states; a result the server holds already
    // writes nothing.
    QSqlQuery inserted = run(
        c,
        QStringLiteral(
            "WITH locked AS (SELECT pg_advisory_xact_lock(hashtext(current_user))), "
            "r AS (INSERT INTO tavro.result (id, bank, taken_at, kind, edition, exam, test_name, "
            "candidate, score, pass_mark, passed, asked, answered_right, seconds_used) SELECT "
            "CAST(? AS uuid), ?, CAST(? AS timestamp), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? FROM locked "
            "ON CONFLICT (id) DO NOTHING RETURNING id), "
            "c AS (INSERT INTO tavro.result_category (result_id, position, name, answered_right, "
            "total) SELECT r.id, u.* FROM r, unnest(CAST(? AS integer[]), CAST(? AS text[]), "
            "CAST(? AS integer[]), CAST(? AS integer[])) AS u), "
            "q AS (INSERT INTO tavro.asked_question (result_id, position, exam, question_id, "
            "given, \"right\", seconds, marked) SELECT r.id, u.* FROM r, unnest(CAST(? AS "
            "integer[]), CAST(? AS integer[]), CAST(? AS bigint[]), CAST(? AS text[]), CAST(? AS "
            "boolean[]), CAST(? AS integer[]), CAST(? AS boolean[])) AS u) "
            "SELECT count(*) FROM r"),
        {id.toString(QUuid::WithoutBraces),
         plainText(bank),
         a.takenAt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")),
         kindText(a.kind),
         plainText(a.edition),
         a.exam,
         plainText(a.testName),
         plainText(a.candidate),
         a.score,
         a.passMark,
         a.passed,
         a.asked,
         a.right,
         a.secondsUsed,
         numberArray(categoryPositions),
         textArray(categoryNames),
         numberArray(categoryRight),
         numberArray(categoryTotal),
         numberArray(positions),
         numberArray(exams),
         numberArray(ids),
         textArray(given),
         boolArray(right),
         numberArray(seconds),
         boolArray(marked)});
    // count(*) over r is 0 when ON CONFLICT skipped the insert. The category and question inserts
    // select from r, so they write nothing either.
    if (!inserted.next() || inserted.value(0).toInt() == 0)
        return false; // delivered before: the transaction is rolled back
    // A result with no asked questions leaves the standings untouched.
    if (a.questions.isEmpty()) {
        t.commit();
        return true;
    }

    // Where the asked questions stood, then where they stand after this result.
    QHash<QuestionRef, QuestionStanding> standing;
    // FOR UPDATE locks the existing standing rows of these questions until commit, so the counts
    // read here are still current when they are written back.
    QSqlQuery before = run(
        c,
        QStringLiteral("SELECT s.exam, s.question_id, s.asked, s.wrong, s.last_right, "
                       "s.ever_marked, s.box, to_char(s.due, 'YYYY-MM-DD') FROM "
                       "tavro.question_standing s JOIN "
                       "unnest(CAST(? AS integer[]), CAST(? AS bigint[])) AS q (exam, id) ON "
                       "s.exam = q.exam AND s.question_id = q.id WHERE s.account = current_user "
                       "AND s.bank = ? FOR UPDATE OF s"),
        {numberArray(exams), numberArray(ids), plainText(bank)});
    while (before.next()) {
        const QuestionStanding s = standingOf(before);
        standing.insert(s.ref, s);
    }
    // Review scheduling counts from the day the attempt was taken, not from the day it reached the
    // server.
    const QDate answered = a.takenAt.date();
    QVector<QuestionRef> order;
    // A question asked twice in one attempt is advanced twice, in asked order. order still lists
    // it only once, because one INSERT ... ON CONFLICT cannot update the same row twice.
    for (const AskedQuestion& q : a.questions) {
        auto it = standing.find(q.ref);
        if (it == standing.end()) {
            QuestionStanding fresh;
            fresh.ref = q.ref;
            it = standing.insert(q.ref, fresh);
        }
        if (!order.contains(q.ref))
            order.append(q.ref);
        it->asked += 1;
        it->wrong += q.right ? 0 : 1;
        it->lastRight = q.right;
        // A mark is sticky: once set, a later unmarked answer does not clear it.
        it->marked = it->marked || q.marked;
        it->review = nextReview(it->review, q.right, answered);
    }
    QVector<int> sExams, sAsked, sWrong, sBox;
    QVector<qint64> sIds;
    QVector<bool> sRight, sMarked;
    QStringList sDue;
    for (const QuestionRef& ref : order) {
        const QuestionStanding& s = standing[ref];
        sExams.append(ref.exam);
        sIds.append(ref.id);
        sAsked.append(s.asked);
        sWrong.append(s.wrong);
        sRight.append(s.lastRight);
        sMarked.append(s.marked);
        sBox.append(s.review.box);
        sDue.append(s.review.due.toString(Qt::ISODate));
    }
    // account is filled by its column default, current_user, which is also part of the conflict
    // key. The upsert stores the totals computed above, not increments.
    run(c,
        QStringLiteral("INSERT INTO tavro.question_standing (bank, exam, question_id, asked, "
                       "wrong, last_right, ever_marked, box, due) SELECT ?, * FROM "
                       "unnest(CAST(? AS integer[]), CAST(? AS bigint[]), CAST(? AS integer[]), "
                       "CAST(? AS integer[]), CAST(? AS boolean[]), CAST(? AS boolean[]), "
                       "CAST(? AS integer[]), CAST(? AS date[])) ON CONFLICT (account, bank, "
                       "exam, question_id) DO UPDATE SET asked = excluded.asked, wrong = "
                       "excluded.wrong, last_right = excluded.last_right, ever_marked = "
                       "excluded.ever_marked, box = excluded.box, due = excluded.due"),
        {plainText(bank), numberArray(sExams), numberArray(sIds), numberArray(sAsked),
         numberArray(sWrong), boolArray(sRight), boolArray(sMarked), numberArray(sBox),
         textArray(sDue)});
    t.commit();
    return true;
}

QVector<Attempt> attempts(const Connection& c, const QString& bank, const QString& account)
{
    // An empty account means the connection's own. For any other account, the rows returned are
    // those the row-level security policies let this role read.
    const QString who = account.isEmpty() ? c.account() : account;
    QVector<Attempt> out;
    QHash<QString, int> indexOf;
    // Newest first. received_at and then id break ties between results with the same taken_at, so
    // the order, and with it the numbering, is stable.
    QSqlQuery rows = run(
        c,
        QStringLiteral("SELECT id, %1, edition, exam, test_name, candidate, score, pass_mark, "
                       "passed, asked, answered_right, seconds_used, kind FROM tavro.result "
                       "WHERE account = ? AND bank = ? ORDER BY taken_at DESC, received_at DESC, "
                       "id DESC")
            .arg(timeText.arg(QStringLiteral("taken_at"))),
        {who, plainText(bank)});
    while (rows.next()) {
        Attempt a;
        // Maps each result's id text to its index in out, so the category rows below can find
        // their attempt.
        indexOf.insert(rows.value(0).toString(), int(out.size()));
        a.takenAt = History::takenAtOf(rows.value(1).toString().toUtf8());
        a.edition = rows.value(2).toString();
        a.exam = rows.value(3).toInt();
        a.testName = rows.value(4).toString();
        a.candidate = rows.value(5).toString();
        a.score = rows.value(6).toInt();
        a.passMark = rows.value(7).toInt();
        a.passed = rows.value(8).toBool();
        a.asked = rows.value(9).toInt();
        a.right = rows.value(10).toInt();
        a.secondsUsed = rows.value(11).toInt();
        a.kind = rows.value(12).toString() == QLatin1String("practice") ? RunKind::Practice
                                                                        : RunKind::Exam;
        out.append(a);
    }
    // Numbered oldest first, as the file beside the bank numbers them.
    for (int k = 0; k < out.size(); ++k)
        out[k].id = out.size() - k;
    QSqlQuery categories =
        run(c,
            QStringLiteral("SELECT c.result_id, c.name, c.answered_right, c.total FROM "
                           "tavro.result_category c JOIN tavro.result r ON r.id = c.result_id "
                           "WHERE r.account = ? AND r.bank = ? ORDER BY c.result_id, c.position"),
            {who, plainText(bank)});
    // Categories come grouped by result and in position order. A row whose result is not in out is
    // skipped.
    while (categories.next()) {
        const auto it = indexOf.constFind(categories.value(0).toString());
        if (it != indexOf.constEnd())
            out[*it].categories.append({categories.value(1).toString(), categories.value(2).toInt(),
                                        categories.value(3).toInt()});
    }
    return out;
}

QVector<QuestionStanding> standings(const Connection& c, const QString& bank,
                                    const QString& account)
{
    QVector<QuestionStanding> out;
    QSqlQuery rows =
        run(c,
            QStringLiteral("SELECT exam, question_id, asked, wrong, last_right, ever_marked, box, "
                           "to_char(due, 'YYYY-MM-DD') FROM tavro.question_standing WHERE "
                           "account = ? AND bank = ? ORDER BY exam, question_id"),
            {account.isEmpty() ? c.account() : account, plainText(bank)});
    // Ordered by exam, then question, for the same account default as attempts.
    while (rows.next())
        out.append(standingOf(rows));
    return out;
}

QVector<AskedRecord> askedQuestions(const Connection& c, const QString& bank,
                                    const QString& account)
{
    QVector<AskedRecord> out;
    QHash<QString, qint64> numberOf;
    QSqlQuery rows =
        run(c,
            QStringLiteral("SELECT %1, r.kind, r.id, q.exam, q.question_id, q.given, q.\"right\", "
                           "q.seconds, q.marked FROM tavro.asked_question q JOIN tavro.result r ON "
                           "r.id = q.result_id WHERE r.account = ? AND r.bank = ? ORDER BY "
                           "r.taken_at, r.received_at, r.id, q.position")
                .arg(timeText.arg(QStringLiteral("r.taken_at"))),
            {account.isEmpty() ? c.account() : account, plainText(bank)});
    // Rows come oldest first, and each result id is numbered 1, 2, … as it first appears. A result
    // with no asked questions takes no number here.
    while (rows.next()) {
        AskedRecord r;
        r.takenAt = History::takenAtOf(rows.value(0).toString().toUtf8());
        r.kind = rows.value(1).toString() == QLatin1String("practice") ? RunKind::Practice
                                                                       : RunKind::Exam;
        const QString id = rows.value(2).toString();
        auto it = numberOf.find(id);
        if (it == numberOf.end())
            it = numberOf.insert(id, numberOf.size() + 1);
        r.attempt = *it;
        r.question = {{rows.value(3).toInt(), rows.value(4).toLongLong()},
                      rows.value(5).toString(),
                      rows.value(6).toBool(),
                      rows.value(7).toInt(),
                      rows.value(8).toBool()};
        out.append(r);
    }
    return out;
}

bool readsEveryone(const Connection& c)
{
    // The CASE keeps pg_has_role from raising an error when the instructor role does not exist.
    QSqlQuery q = run(c, QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM pg_roles WHERE "
                                        "rolname = 'tavro_instructor') THEN "
                                        "pg_has_role('tavro_instructor', 'MEMBER') ELSE false "
                                        "END"));
    return q.next() && q.value(0).toBool();
}

QStringList accounts(const Connection& c, const QString& bank)
{
    QStringList out;
    // Lists each account with a result for this bank, as far as row-level security lets this role
    // see; a candidate's policy shows only their own.
    QSqlQuery q = run(c,
                      QStringLiteral("SELECT DISTINCT account FROM tavro.result WHERE bank = ? "
                                     "ORDER BY account"),
                      {plainText(bank)});
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

QVector<QuestionStanding> classStandings(const Connection& c, const QString& bank)
{
    QVector<QuestionStanding> out;
    // Sums asked and wrong over all accounts for each question, so accounts that asked a question
    // 3 and 2 times, with 1 and 0 wrong, give 5 asked and 1 wrong. lastRight is true only if every
    // account's last answer was right, and the review box and due date keep their defaults.
    QSqlQuery rows = run(c,
                         QStringLiteral("SELECT exam, question_id, sum(asked), sum(wrong), "
                                        "bool_and(last_right) FROM tavro.question_standing "
                                        "WHERE bank = ? GROUP BY exam, question_id ORDER BY "
                                        "exam, question_id"),
                         {plainText(bank)});
    while (rows.next()) {
        QuestionStanding s;
        s.ref = {rows.value(0).toInt(), rows.value(1).toLongLong()};
        s.asked = rows.value(2).toInt();
        s.wrong = rows.value(3).toInt();
        s.lastRight = rows.value(4).toBool();
        out.append(s);
    }
    return out;
}

} // namespace ServerStore
