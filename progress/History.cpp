#include "progress/History.h"

#include "shell/Clock.h"
#include "store/BankGuard.h"
#include "store/SafeFile.h"
#include "store/StoreError.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <climits>
#include <functional>
#include <numeric>
#include <optional>
#include <sqlite3.h>

namespace {

/// The history's schema version, kept in the file's user_version. A file of version 0 holds only
/// the attempts and their categories (written before practice sessions and asked questions); one
/// of version 1 has no review states and no settings; one of version 2 has no count of the
/// questions due on each day; one of version 3 no standing of each category; one of version 4 no
/// index of the questions answered wrong or marked.
constexpr int historyVersion = 5;

const QString createAttempts = QStringLiteral(R"(
    CREATE TABLE IF NOT EXISTS attempt (
        id INTEGER PRIMARY KEY,
        taken_at TEXT NOT NULL,
        edition TEXT NOT NULL,
        exam INTEGER NOT NULL,
        test_name TEXT,
        candidate TEXT,
        score INTEGER NOT NULL,
        pass_mark INTEGER NOT NULL,
        passed INTEGER NOT NULL,
        asked INTEGER NOT NULL,
        answered_right INTEGER NOT NULL,
        seconds_used INTEGER NOT NULL))");
const QString createCategories = QStringLiteral(R"(
    CREATE TABLE IF NOT EXISTS attempt_category (
        attempt_id INTEGER NOT NULL REFERENCES attempt (id),
        position INTEGER NOT NULL,
        name TEXT,
        answered_right INTEGER NOT NULL,
        total INTEGER NOT NULL,
        PRIMARY KEY (attempt_id, position)))");

// From version 0 to 1: the kind of each run, every asked question, and where each question
// stands (kept by record(), so that reading it never walks the asked questions).
const QString addKind =
    QStringLiteral("ALTER TABLE attempt ADD COLUMN kind TEXT NOT NULL DEFAULT 'exam'");
const QString createAsked = QStringLiteral(R"(
    CREATE TABLE asked_question (
        attempt_id INTEGER NOT NULL REFERENCES attempt (id),
        position INTEGER NOT NULL,
        exam_table TEXT NOT NULL,
        question_id INTEGER NOT NULL,
        given TEXT NOT NULL,
        "right" INTEGER NOT NULL,
        seconds INTEGER NOT NULL,
        marked INTEGER NOT NULL,
        PRIMARY KEY (attempt_id, position)))");
const QString createStanding = QStringLiteral(R"(
    CREATE TABLE question_standing (
        exam_table TEXT NOT NULL,
        question_id INTEGER NOT NULL,
        last_right INTEGER NOT NULL,
        ever_marked INTEGER NOT NULL,
        asked INTEGER NOT NULL,
        last_attempt INTEGER NOT NULL,
        PRIMARY KEY (exam_table, question_id)) WITHOUT ROWID)");
// From version 1 to 2: how often each question was answered wrong, its review state (box and
// the day it is due, "yyyy-MM-dd"), and the candidate's settings. The states are worked out
// from the asked questions already kept (see upgrade()).
const QString addWrong =
    QStringLiteral("ALTER TABLE question_standing ADD COLUMN wrong INTEGER NOT NULL DEFAULT 0");
const QString addBox =
    QStringLiteral("ALTER TABLE question_standing ADD COLUMN box INTEGER NOT NULL DEFAULT 0");
const QString addDue = QStringLiteral("ALTER TABLE question_standing ADD COLUMN due TEXT");
const QString createDueIndex =
    QStringLiteral("CREATE INDEX question_due ON question_standing (due)");
const QString createSettings = QStringLiteral(R"(
    CREATE TABLE setting (name TEXT PRIMARY KEY, value) WITHOUT ROWID)");
// Every asked question in the order recorded, for working out review states as record() would
// have.
const QString selectAnswers = QStringLiteral(R"(
    SELECT q.exam_table, q.question_id, q."right", a.taken_at
    FROM asked_question q JOIN attempt a ON a.id = q.attempt_id
    ORDER BY a.id, q.position)");
const QString updateReview = QStringLiteral(R"(
    UPDATE question_standing SET wrong = ?, box = ?, due = ?
    WHERE exam_table = ? AND question_id = ?)");
// From version 2 to 3: how many questions of each exam table fall due on each day, kept by
// record() beside where each question stands, so that the due count reads a row per day rather
// than a row per question. Made from the standings as they are.
const QString createDueDays = QStringLiteral(R"(
    CREATE TABLE due_day (
        exam_table TEXT NOT NULL,
        due TEXT NOT NULL,
        questions INTEGER NOT NULL,
        PRIMARY KEY (exam_table, due)) WITHOUT ROWID)");
const QString fillDueDays = QStringLiteral(R"(
    INSERT INTO due_day (exam_table, due, questions)
    SELECT exam_table, due, count(*) FROM question_standing WHERE due IS NOT NULL
    GROUP BY exam_table, due)");
// From version 3 to 4: how each category stands over every attempt, kept by record() beside the
// attempts (see categoryStandings()): the attempts that asked it, the sum of their percents right,
// and the percent of the latest of them with its time and number. Worked out from the attempts'
// categories as they are (see upgrade()).
const QString createCategoryStandings = QStringLiteral(R"(
    CREATE TABLE category_standing (
        name TEXT NOT NULL PRIMARY KEY,
        attempts INTEGER NOT NULL,
        percent_sum REAL NOT NULL,
        latest REAL NOT NULL,
        latest_at TEXT NOT NULL,
        latest_attempt INTEGER NOT NULL) WITHOUT ROWID)");
// Every category of every attempt, oldest first as attempts() orders them, in the order asked.
const QString selectCategoryAnswers = QStringLiteral(R"(
    SELECT c.name, c.answered_right, c.total, a.taken_at, a.id
    FROM attempt_category c JOIN attempt a ON a.id = c.attempt_id
    ORDER BY a.taken_at, a.id, c.position)");
// One more attempt that asked the category: it counts in the sum, and is the latest when no
// attempt kept is newer.
const QString addCategoryAnswer = QStringLiteral(R"(
    INSERT INTO category_standing (name, attempts, percent_sum, latest, latest_at, latest_attempt)
    VALUES (?, 1, ?, ?, ?, ?)
    ON CONFLICT (name) DO UPDATE SET
        attempts = attempts + 1,
        percent_sum = percent_sum + excluded.percent_sum,
        latest = CASE WHEN excluded.latest_at >= latest_at THEN excluded.latest ELSE latest END,
        latest_attempt = CASE WHEN excluded.latest_at >= latest_at THEN excluded.latest_attempt
                              ELSE latest_attempt END,
        latest_at = max(latest_at, excluded.latest_at))");
const QString selectCategoryStandings =
    QStringLiteral("SELECT name, attempts, percent_sum, latest FROM category_standing");
// From version 4 to 5: the questions answered wrong the last time and those ever marked, each
// read by a new practice session without walking every question asked.
const QString createWrongIndex =
    QStringLiteral("CREATE INDEX question_wrong ON question_standing (last_right)");
const QString createMarkedIndex =
    QStringLiteral("CREATE INDEX question_marked ON question_standing (ever_marked)");
const QString setVersion = QStringLiteral("PRAGMA user_version = %1").arg(historyVersion);
const QString readVersion = QStringLiteral("PRAGMA user_version");

const QString insertAttempt = QStringLiteral(R"(
    INSERT INTO attempt (taken_at, edition, exam, test_name, candidate, score, pass_mark, passed,
                         asked, answered_right, seconds_used, kind)
    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))");
const QString insertCategory = QStringLiteral(R"(
    INSERT INTO attempt_category (attempt_id, position, name, answered_right, total)
    VALUES (?, ?, ?, ?, ?))");
const QString insertAsked = QStringLiteral(R"(
    INSERT INTO asked_question (attempt_id, position, exam_table, question_id, given, "right",
                                seconds, marked)
    VALUES (?, ?, ?, ?, ?, ?, ?, ?))");
// The last answer counts for right or wrong; a mark, once given, stays. The review state is
// worked out by the writer from the one before (selectReview).
const QString upsertStanding = QStringLiteral(R"(
    INSERT INTO question_standing (exam_table, question_id, last_right, ever_marked, asked,
                                   last_attempt, wrong, box, due)
    VALUES (?, ?, ?, ?, 1, ?, ?, ?, ?)
    ON CONFLICT (exam_table, question_id) DO UPDATE SET
        last_right = excluded.last_right,
        ever_marked = max(ever_marked, excluded.ever_marked),
        asked = asked + 1,
        last_attempt = excluded.last_attempt,
        wrong = wrong + excluded.wrong,
        box = excluded.box,
        due = excluded.due)");
const QString selectReview = QStringLiteral(R"(
    SELECT box, due FROM question_standing WHERE exam_table = ? AND question_id = ?)");
// A question moved from one due day to another: counted on the new day, no longer on the old.
const QString addToDueDay = QStringLiteral(R"(
    INSERT INTO due_day (exam_table, due, questions) VALUES (?, ?, 1)
    ON CONFLICT (exam_table, due) DO UPDATE SET questions = questions + 1)");
const QString takeFromDueDay = QStringLiteral(R"(
    UPDATE due_day SET questions = questions - 1 WHERE exam_table = ? AND due = ?)");
const QString dropEmptyDueDays = QStringLiteral("DELETE FROM due_day WHERE questions <= 0");
const QString selectSetting = QStringLiteral("SELECT value FROM setting WHERE name = ?");
const QString upsertSetting = QStringLiteral(R"(
    INSERT INTO setting (name, value) VALUES (?, ?)
    ON CONFLICT (name) DO UPDATE SET value = excluded.value)");
const QString dueLimitName = QStringLiteral("due_review_limit");
const QString passMarkName = QStringLiteral("pass_mark");

// The attempts as they are stored; newest first is put in order by the reader (see attempts()),
// or by the engine with the order below when the file holds a time that is not a text.
const QString selectAttemptsOfVersion0 = QStringLiteral(R"(
    SELECT id, taken_at, edition, exam, test_name, candidate, score, pass_mark, passed, asked,
           answered_right, seconds_used, 'exam'
    FROM attempt)");
const QString selectAttempts = QStringLiteral(R"(
    SELECT id, taken_at, edition, exam, test_name, candidate, score, pass_mark, passed, asked,
           answered_right, seconds_used, kind
    FROM attempt)");
const QString countAttempts = QStringLiteral("SELECT count(*) FROM attempt");
const QString newestFirst = QStringLiteral(" ORDER BY taken_at DESC, id DESC");
// As they are stored: record() writes an attempt's categories together, in order of position.
const QString selectCategories = QStringLiteral(R"(
    SELECT attempt_id, position, name, answered_right, total FROM attempt_category)");
const QString byPosition = QStringLiteral(" ORDER BY attempt_id, position");
// Every asked question with its run, oldest first, in the order asked.
const QString selectAskedRecords = QStringLiteral(R"(
    SELECT a.taken_at, a.kind, a.id, q.exam_table, q.question_id, q.given, q."right", q.seconds,
           q.marked
    FROM asked_question q JOIN attempt a ON a.id = q.attempt_id
    ORDER BY a.taken_at, a.id, q.position)");

QString kindText(RunKind kind)
{
    return kind == RunKind::Practice ? QStringLiteral("practice") : QStringLiteral("exam");
}

QString writeFailure(const QString& path, const QString& reason, RunKind kind)
{
    if (kind == RunKind::Practice)
        return QStringLiteral("The progress history \"%1\" could not be written: %2 Your "
                              "results are shown, but this practice session is not kept in your "
                              "progress.")
            .arg(path, reason);
    return QStringLiteral("The progress history \"%1\" could not be written: %2 The score sheet "
                          "shows your result, but this exam is not kept in your progress.")
        .arg(path, reason);
}

QString newerVersion(int version)
{
    return QStringLiteral("it was written by a newer version of the program (history version %1, "
                          "this version knows up to %2), so this version only reads it.")
        .arg(version)
        .arg(historyVersion);
}

QString readFailure(const QString& path, const QString& reason)
{
    return QStringLiteral("The progress history \"%1\" could not be read: %2").arg(path, reason);
}

QString sentence(const QString& reason)
{
    QString text = reason.trimmed();
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

/// Why the history at `path` may not be opened, or an empty text: the history, or the journal the
/// engine keeps beside it while writing, is a symbolic link (even one pointing nowhere), a FIFO,
/// a device or anything else but a regular file. The engine would follow a link, into another
/// database or to create a file where it points.
QString historyRefusal(const QString& path)
{
    for (const QString& suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString reason = SafeFile::refusal(path + suffix);
        if (!reason.isEmpty())
            return suffix.isEmpty()
                       ? reason
                       : QStringLiteral("\"%1\" beside it: %2").arg(path + suffix, reason);
    }
    return {};
}

/// One connection to the history file for one use, removed when it ends.
class HistoryConnection {
public:
    HistoryConnection(const QString& path, bool readOnly)
    {
        static QAtomicInteger<int> counter;
        m_name = QStringLiteral("tavro_history_%1").arg(counter.fetchAndAddRelaxed(1));
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(path);
        m_db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;"
                                                         "QSQLITE_BUSY_TIMEOUT=5000")
                                        : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    }
    ~HistoryConnection()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    HistoryConnection(const HistoryConnection&) = delete;
    HistoryConnection& operator=(const HistoryConnection&) = delete;

    /// Opens the file with the limits of a file from anyone: a statement that a view or trigger
    /// of the file makes run for ever is stopped, and no value is longer than the program takes.
    bool open()
    {
        if (!m_db.open())
            return false;
        const QVariant handle = m_db.driver()->handle();
        if (qstrcmp(handle.typeName(), "sqlite3*") == 0)
            if (sqlite3* engine = *static_cast<sqlite3* const*>(handle.constData()))
                BankGuard::limit(engine);
        return true;
    }
    QSqlDatabase& db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

/// The engine's own connection under `db`, for what Qt SQL reads too slowly; null when it is none.
sqlite3* engineOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

/// Runs a prepared statement with its values; the engine's reason on failure.
bool run(QSqlQuery& query, const QString& sql, const QVariantList& values, QString& reason)
{
    if (!query.prepare(sql)) {
        reason = query.lastError().text();
        return false;
    }
    for (const QVariant& v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        reason = query.lastError().text();
        return false;
    }
    return true;
}

} // namespace

QString History::fileFor(const QString& bankFile)
{
    const QFileInfo bank(bankFile);
    return bank.absoluteDir().filePath(bank.completeBaseName() + QStringLiteral("-history.db"));
}

namespace {

/// Runs the statement `query` was prepared with, with new values.
bool runPrepared(QSqlQuery& query, const QVariantList& values, QString& reason)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    if (!query.exec()) {
        reason = query.lastError().text();
        return false;
    }
    return true;
}

/// The file's schema version, or -1 (with `reason`) when it cannot be read.
int schemaVersion(QSqlQuery& query, QString& reason)
{
    if (!run(query, readVersion, {}, reason))
        return -1;
    const int version = query.next() ? query.value(0).toInt() : 0;
    query.finish();
    return version;
}

int digits(const char* p, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        value = value * 10 + (p[i] - '0');
    }
    return value;
}

/// The exam number of an exam table's name ("exam2" gives 2), or 0 for any other text.
int examOfTable(QByteArrayView table)
{
    if (table.size() != 5 || !table.startsWith("exam"))
        return 0;
    const int n = table[4] - '0';
    return n >= 1 && n <= 3 ? n : 0;
}

QString tableOfExam(int exam)
{
    return QStringLiteral("exam%1").arg(exam);
}

QString dayText(QDate day)
{
    return day.isValid() ? day.toString(Qt::ISODate) : QString();
}

/// A day as the history keeps it ("2026-03-01"); null for anything else.
QDate dayOf(const char* p, int size)
{
    if (!p || size != 10 || p[4] != '-' || p[7] != '-')
        return {};
    const int year = digits(p, 4), month = digits(p + 5, 2), day = digits(p + 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return {};
    return QDate(year, month, day);
}

/// A question's wrong answers and review state, worked out from its answers in order.
struct Replayed {
    int wrong = 0;
    ReviewState review;
};

/// Works out every question's wrong answers and review state from the asked questions, in the
/// order they were answered: for a history written before review states were kept.
bool replayAnswers(QSqlDatabase& db, QHash<QuestionRef, Replayed>& out, QString& reason)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!run(query, selectAnswers, {}, reason))
        return false;
    while (query.next()) {
        const int exam = examOfTable(query.value(0).toByteArray());
        if (exam == 0)
            continue;
        Replayed& r = out[{exam, query.value(1).toLongLong()}];
        const bool right = query.value(2).toInt() != 0;
        r.wrong += right ? 0 : 1;
        r.review = nextReview(r.review, right,
                              History::takenAtOf(query.value(3).toString().toUtf8()).date());
    }
    if (query.lastError().isValid()) {
        reason = query.lastError().text();
        return false;
    }
    return true;
}

/// Counts one category of an attempt in its standing (`add` is prepared with addCategoryAnswer);
/// a category that asked nothing counts in none.
bool addCategory(QSqlQuery& add, const QString& name, int right, int total, const QVariant& takenAt,
                 const QVariant& attempt, QString& reason)
{
    if (total <= 0)
        return true;
    const double percent = 100.0 * right / total;
    return runPrepared(
        add,
        {name.isNull() ? QStringLiteral("") : name, percent, percent, takenAt.toString(), attempt},
        reason);
}

/// Brings a history of an older version (a new, empty file is version 0) to the current one, a
/// version at a time. Runs inside the caller's transaction, so a failure leaves the file as it
/// was.
bool upgrade(QSqlDatabase& db, int version, QString& reason)
{
    if (version >= historyVersion)
        return true;
    QSqlQuery query(db);
    if (version < 1 &&
        !(run(query, createAttempts, {}, reason) && run(query, createCategories, {}, reason) &&
          run(query, addKind, {}, reason) && run(query, createAsked, {}, reason) &&
          run(query, createStanding, {}, reason)))
        return false;
    if (version < 2) {
        if (!(run(query, addWrong, {}, reason) && run(query, addBox, {}, reason) &&
              run(query, addDue, {}, reason) && run(query, createDueIndex, {}, reason) &&
              run(query, createSettings, {}, reason)))
            return false;
        QHash<QuestionRef, Replayed> replayed;
        if (!replayAnswers(db, replayed, reason) || !query.prepare(updateReview)) {
            if (reason.isEmpty())
                reason = query.lastError().text();
            return false;
        }
        for (auto it = replayed.cbegin(); it != replayed.cend(); ++it)
            if (!runPrepared(query,
                             {it->wrong, it->review.box, dayText(it->review.due),
                              tableOfExam(it.key().exam), it.key().id},
                             reason))
                return false;
    }
    if (version < 3 &&
        !(run(query, createDueDays, {}, reason) && run(query, fillDueDays, {}, reason)))
        return false;
    if (version < 4) {
        if (!run(query, createCategoryStandings, {}, reason))
            return false;
        QSqlQuery answers(db);
        answers.setForwardOnly(true);
        if (!run(answers, selectCategoryAnswers, {}, reason) || !query.prepare(addCategoryAnswer)) {
            if (reason.isEmpty())
                reason = query.lastError().text();
            return false;
        }
        while (answers.next())
            if (!addCategory(query, answers.value(0).toString(), answers.value(1).toInt(),
                             answers.value(2).toInt(), answers.value(3), answers.value(4), reason))
                return false;
        if (answers.lastError().isValid()) {
            reason = answers.lastError().text();
            return false;
        }
    }
    if (version < 5 &&
        !(run(query, createWrongIndex, {}, reason) && run(query, createMarkedIndex, {}, reason)))
        return false;
    return run(query, setVersion, {}, reason);
}

/// Writes the attempt, its categories and its asked questions with their standing; returns the
/// attempt's number, or 0 with `reason` set.
qint64 write(QSqlDatabase& db, const Attempt& attempt, QString& reason)
{
    QSqlQuery query(db);
    if (!run(query, insertAttempt,
             {attempt.takenAt.toString(Qt::ISODate), attempt.edition, attempt.exam,
              attempt.testName, attempt.candidate, attempt.score, attempt.passMark,
              int(attempt.passed), attempt.asked, attempt.right, attempt.secondsUsed,
              kindText(attempt.kind)},
             reason))
        return 0;
    const qint64 id = query.lastInsertId().toLongLong();
    QSqlQuery category(db);
    if (!query.prepare(insertCategory) || !category.prepare(addCategoryAnswer)) {
        reason =
            query.lastError().isValid() ? query.lastError().text() : category.lastError().text();
        return 0;
    }
    const QString takenAt = attempt.takenAt.toString(Qt::ISODate);
    for (int k = 0; k < attempt.categories.size(); ++k) {
        const CategoryResult& c = attempt.categories[k];
        if (!runPrepared(query, {id, k, c.name, c.right, c.total}, reason) ||
            !addCategory(category, c.name, c.right, c.total, takenAt, id, reason))
            return 0;
    }
    // Each statement prepared once for every question.
    QSqlQuery asked(db);
    QSqlQuery standing(db);
    QSqlQuery review(db);
    QSqlQuery dayAdded(db);
    QSqlQuery dayTaken(db);
    review.setForwardOnly(true);
    if (!asked.prepare(insertAsked) || !standing.prepare(upsertStanding) ||
        !review.prepare(selectReview) || !dayAdded.prepare(addToDueDay) ||
        !dayTaken.prepare(takeFromDueDay)) {
        for (const QSqlQuery* q : {&asked, &standing, &review, &dayAdded, &dayTaken})
            if (q->lastError().isValid())
                reason = q->lastError().text();
        return 0;
    }
    const QDate answered = attempt.takenAt.date();
    for (int k = 0; k < attempt.questions.size(); ++k) {
        const AskedQuestion& q = attempt.questions[k];
        const QString table = tableOfExam(q.ref.exam);
        // No choice given is an empty text, never a missing value.
        const QString given = q.given.isNull() ? QStringLiteral("") : q.given;
        if (!runPrepared(asked,
                         {id, k, table, q.ref.id, given, int(q.right), q.seconds, int(q.marked)},
                         reason) ||
            !runPrepared(review, {table, q.ref.id}, reason))
            return 0;
        ReviewState before;
        QVariant dueBefore; // as the file holds it, to be taken off its day's count
        if (review.next()) {
            dueBefore = review.value(1);
            const QByteArray due = dueBefore.toString().toLatin1();
            before = {std::clamp(review.value(0).toInt(), 0, topReviewBox),
                      dayOf(due.constData(), int(due.size()))};
        }
        review.finish();
        const ReviewState after = nextReview(before, q.right, answered);
        const QString dueAfter = dayText(after.due);
        if (!runPrepared(standing,
                         {table, q.ref.id, int(q.right), int(q.marked), id, int(!q.right),
                          after.box, dueAfter},
                         reason))
            return 0;
        // The count of each day follows the question from its old day to its new one.
        const bool hadDay = !dueBefore.isNull();
        const bool hasDay = !dueAfter.isNull();
        if (hadDay && hasDay && dueBefore.toString() == dueAfter)
            continue;
        if ((hadDay && !runPrepared(dayTaken, {table, dueBefore}, reason)) ||
            (hasDay && !runPrepared(dayAdded, {table, dueAfter}, reason)))
            return 0;
    }
    QSqlQuery emptied(db);
    if (!run(emptied, dropEmptyDueDays, {}, reason))
        return 0;
    return id;
}

/// Opens the history at `path` read-only into `connection` and returns its schema version, or -1
/// when there is no history yet (and nothing is opened). Throws StoreError naming it.
int openToRead(std::optional<HistoryConnection>& connection, const QString& path)
{
    const QString refused = historyRefusal(path);
    if (!refused.isEmpty())
        throw StoreError(readFailure(path, sentence(refused)));
    if (!QFileInfo::exists(path))
        return -1;
    connection.emplace(path, true);
    QSqlDatabase& db = connection->db();
    if (!connection->open())
        throw StoreError(readFailure(path, sentence(db.lastError().text())));
    QString reason;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const int version = schemaVersion(query, reason);
    if (version < 0)
        throw StoreError(readFailure(path, sentence(reason)));
    return version;
}

/// Runs `body` in one transaction on the history at `path`, brought to the current version first
/// (the file is made when it does not exist). Commits when `body` returns true; otherwise, or
/// when anything else fails, nothing is written and `reason` says why.
bool writeTransaction(const QString& path, const std::function<bool(QSqlDatabase&, QString&)>& body,
                      QString& reason)
{
    const QFileInfo file(path);
    reason = historyRefusal(path);
    // Checked by its permissions, so a read-only history is refused whoever runs the program.
    const auto writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (!file.isSymLink() && file.isDir())
        reason = QStringLiteral("a folder has its name");
    else if (reason.isEmpty() && file.exists() && !(file.permissions() & writeBits))
        reason = QStringLiteral("the file is read-only");
    if (!reason.isEmpty())
        return false;

    HistoryConnection connection(path, false);
    QSqlDatabase& db = connection.db();
    if (!connection.open() || !db.transaction()) {
        reason = db.lastError().text();
        return false;
    }
    bool done = false;
    {
        QSqlQuery query(db);
        const int version = schemaVersion(query, reason);
        if (version > historyVersion)
            reason = newerVersion(version);
        else if (version >= 0 && upgrade(db, version, reason))
            done = body(db, reason);
    }
    if (done && !db.commit()) {
        done = false;
        reason = db.lastError().text();
    }
    if (!done)
        db.rollback();
    return done;
}

HistoryServerFactory& serverFactory()
{
    static HistoryServerFactory factory;
    return factory;
}

std::function<void(const QString&)>& noticeHandler()
{
    static std::function<void(const QString&)> handler;
    return handler;
}

} // namespace

History History::forBank(const QString& bankFile)
{
    History history(fileFor(bankFile));
    if (serverFactory())
        history.m_server = serverFactory()(bankFile);
    return history;
}

void History::setServerFactory(HistoryServerFactory factory)
{
    serverFactory() = std::move(factory);
}

void History::setNoticeHandler(std::function<void(const QString&)> handler)
{
    noticeHandler() = std::move(handler);
}

QString History::where() const
{
    if (m_server)
        return m_server->where();
    return QStringLiteral("Your progress history is kept beside the bank in \"%1\".")
        .arg(QFileInfo(m_path).fileName());
}

qint64 History::record(const Attempt& attempt) const
{
    if (m_server) {
        const QString notice = m_server->record(attempt);
        if (!notice.isEmpty() && noticeHandler())
            noticeHandler()(notice);
        return 0;
    }
    qint64 id = 0;
    QString reason;
    const bool written = writeTransaction(
        m_path,
        [&](QSqlDatabase& db, QString& why) {
            id = write(db, attempt, why);
            return id != 0;
        },
        reason);
    if (!written)
        throw StoreError(writeFailure(m_path, sentence(reason), attempt.kind));
    return id;
}

void History::setWholeSetting(const QString& name, int value, const QString& unchanged) const
{
    QString reason;
    if (!writeTransaction(
            m_path,
            [&](QSqlDatabase& db, QString& why) {
                QSqlQuery query(db);
                return run(query, upsertSetting, {name, value}, why);
            },
            reason))
        throw StoreError(QStringLiteral("The progress history \"%1\" could not be written: %2 %3")
                             .arg(m_path, sentence(reason), unchanged));
}

void History::setDueLimit(int limit) const
{
    setWholeSetting(dueLimitName, limit,
                    QStringLiteral("The number of questions in a due review is not changed."));
}

void History::setPassMark(int mark) const
{
    setWholeSetting(passMarkName, mark, QStringLiteral("The pass mark is not kept."));
}

namespace {

/// A statement prepared on the engine's own connection, finalized when it goes.
class EngineStatement {
public:
    EngineStatement(sqlite3* engine, const QString& sql) : m_engine(engine)
    {
        const QByteArray text = sql.toUtf8();
        if (m_engine)
            m_ok = sqlite3_prepare_v2(m_engine, text.constData(), int(text.size()), &m_statement,
                                      nullptr) == SQLITE_OK;
    }
    ~EngineStatement() { sqlite3_finalize(m_statement); }
    EngineStatement(const EngineStatement&) = delete;
    EngineStatement& operator=(const EngineStatement&) = delete;

    bool ok() const { return m_ok; }
    sqlite3_stmt* get() const { return m_statement; }
    /// Why it failed, as the engine says it.
    QString reason() const
    {
        return m_engine ? QString::fromUtf8(sqlite3_errmsg(m_engine))
                        : QStringLiteral("the database engine is not SQLite");
    }

private:
    sqlite3* m_engine;
    sqlite3_stmt* m_statement = nullptr;
    bool m_ok = false;
};

/// The texts a column repeats from row to row (an edition, a name, a category) made once and
/// shared, so that a long history holds each of them once rather than once per row.
class TextCache {
public:
    QString text(sqlite3_stmt* statement, int column)
    {
        const auto* raw = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        if (!raw)
            return {};
        const QByteArrayView bytes(raw, sqlite3_column_bytes(statement, column));
        for (const Entry& e : m_entries)
            if (e.bytes == bytes)
                return e.text;
        QString made = QString::fromUtf8(bytes);
        if (m_entries.size() < 64)
            m_entries.append({bytes.toByteArray(), made});
        return made;
    }

private:
    struct Entry {
        QByteArray bytes;
        QString text;
    };
    QVector<Entry> m_entries;
};

} // namespace

QDateTime History::takenAtOf(const QByteArray& stored)
{
    // The form record() writes ("2026-03-01T09:00:00", local time to the second) is read from its
    // digits; any other as an ISO date is.
    const char* p = stored.constData();
    if (stored.size() == 19 && p[4] == '-' && p[7] == '-' && p[10] == 'T' && p[13] == ':' &&
        p[16] == ':') {
        const int year = digits(p, 4), month = digits(p + 5, 2), day = digits(p + 8, 2);
        const int hour = digits(p + 11, 2), minute = digits(p + 14, 2), second = digits(p + 17, 2);
        if (year >= 0 && month >= 0 && day >= 0 && hour >= 0 && minute >= 0 && second >= 0) {
            const QDate date(year, month, day);
            const QTime time(hour, minute, second);
            if (date.isValid() && time.isValid())
                return QDateTime(date, time);
        }
    }
    return QDateTime::fromString(QString::fromUtf8(stored), Qt::ISODate);
}

QVector<Attempt> History::attempts() const
{
    if (m_server)
        return m_server->attempts();
    QVector<QByteArray> takenAt;
    QVector<Attempt> attempts = attemptsWithoutTimes(takenAt);
    for (int k = 0; k < attempts.size(); ++k)
        attempts[k].takenAt = takenAtOf(takenAt[k]);
    return attempts;
}

QVector<Attempt> History::attemptsWithoutTimes(QVector<QByteArray>& takenAt,
                                               bool withCategories) const
{
    takenAt.clear();
    if (m_server) {
        QVector<Attempt> attempts = m_server->attempts();
        takenAt.reserve(attempts.size());
        for (Attempt& a : attempts) {
            takenAt.append(a.takenAt.toString(Qt::ISODate).toUtf8());
            a.takenAt = {};
        }
        return attempts;
    }
    std::optional<HistoryConnection> connection;
    const int version = openToRead(connection, m_path);
    if (version < 0)
        return {};
    // Read through the engine itself: Qt's rows cost a list of values each, and a long history
    // holds ten thousand attempts and ten times as many categories. The rows are read as they are
    // stored and put in order here: the engine would sort whole rows, which costs more than
    // reading them.
    sqlite3* engine = engineOf(connection->db());
    const QString& select = version == 0 ? selectAttemptsOfVersion0 : selectAttempts;
    QVector<Attempt> attempts;
    bool textTimes = true;
    auto readAttempts = [&](const QString& sql) {
        {
            EngineStatement count(engine, countAttempts);
            if (count.ok() && sqlite3_step(count.get()) == SQLITE_ROW) {
                const qint64 rows = sqlite3_column_int64(count.get(), 0);
                attempts.reserve(qsizetype(std::clamp<qint64>(rows, 0, 1000000)));
                takenAt.reserve(attempts.capacity());
            }
        }
        EngineStatement statement(engine, sql);
        if (!statement.ok())
            throw StoreError(readFailure(m_path, sentence(statement.reason())));
        sqlite3_stmt* s = statement.get();
        TextCache editions, testNames, candidates;
        int step;
        while ((step = sqlite3_step(s)) == SQLITE_ROW) {
            Attempt a;
            a.id = sqlite3_column_int64(s, 0);
            if (sqlite3_column_type(s, 1) != SQLITE_TEXT)
                textTimes = false;
            a.edition = editions.text(s, 2);
            a.exam = sqlite3_column_int(s, 3);
            a.testName = testNames.text(s, 4);
            a.candidate = candidates.text(s, 5);
            a.score = sqlite3_column_int(s, 6);
            a.passMark = sqlite3_column_int(s, 7);
            a.passed = sqlite3_column_int(s, 8) != 0;
            a.asked = sqlite3_column_int(s, 9);
            a.right = sqlite3_column_int(s, 10);
            a.secondsUsed = sqlite3_column_int(s, 11);
            const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(s, 12));
            a.kind = kind && qstrcmp(kind, "practice") == 0 ? RunKind::Practice : RunKind::Exam;
            takenAt.append(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                                      sqlite3_column_bytes(s, 1)));
            attempts.append(std::move(a));
        }
        if (step != SQLITE_DONE)
            throw StoreError(readFailure(m_path, sentence(statement.reason())));
    };
    readAttempts(select);
    if (textTimes) {
        // Newest first as the engine orders texts (byte by byte), then the last recorded first.
        QVector<int> order(attempts.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const int byTime = takenAt[a].compare(takenAt[b]);
            return byTime != 0 ? byTime > 0 : attempts[a].id > attempts[b].id;
        });
        QVector<Attempt> sorted;
        QVector<QByteArray> sortedTimes;
        sorted.reserve(attempts.size());
        sortedTimes.reserve(attempts.size());
        for (int k : order) {
            sorted.append(std::move(attempts[k]));
            sortedTimes.append(std::move(takenAt[k]));
        }
        attempts = std::move(sorted);
        takenAt = std::move(sortedTimes);
    } else {
        // A file not written by this program: the engine orders its mixed values.
        attempts.clear();
        takenAt.clear();
        readAttempts(select + newestFirst);
    }
    if (!withCategories)
        return attempts;
    QHash<qint64, int> byId;
    byId.reserve(attempts.size());
    for (int k = 0; k < attempts.size(); ++k)
        byId.insert(attempts[k].id, k);

    // Read as stored, each attempt's categories come together in order of position; a file whose
    // rows come otherwise is read again in the engine's order.
    auto readCategories = [&](const QString& sql, bool checkOrder) {
        EngineStatement statement(engine, sql);
        if (!statement.ok())
            throw StoreError(readFailure(m_path, sentence(statement.reason())));
        sqlite3_stmt* s = statement.get();
        TextCache names;
        bool first = true;
        qint64 lastId = 0;
        qint64 lastPosition = 0;
        QVector<CategoryResult>* categories = nullptr;
        qsizetype lastCount = 0;
        int step;
        while ((step = sqlite3_step(s)) == SQLITE_ROW) {
            const qint64 id = sqlite3_column_int64(s, 0);
            const qint64 position = sqlite3_column_int64(s, 1);
            if (first || id != lastId) {
                if (checkOrder && !first && id < lastId)
                    return false;
                // The lookup is made once for each attempt; its categories are as many as the
                // last one's, most likely.
                first = false;
                lastId = id;
                const int k = byId.value(id, -1);
                if (categories)
                    lastCount = categories->size();
                categories = k < 0 ? nullptr : &attempts[k].categories;
                if (checkOrder && categories && !categories->isEmpty())
                    return false; // its rows came apart
                if (categories)
                    categories->reserve(lastCount);
            } else if (checkOrder && position <= lastPosition) {
                return false;
            }
            lastPosition = position;
            if (categories)
                categories->append(
                    {names.text(s, 2), sqlite3_column_int(s, 3), sqlite3_column_int(s, 4)});
        }
        if (step != SQLITE_DONE)
            throw StoreError(readFailure(m_path, sentence(statement.reason())));
        return true;
    };
    if (!readCategories(selectCategories, true)) {
        for (Attempt& a : attempts)
            a.categories.clear();
        readCategories(selectCategories + byPosition, false);
    }
    return attempts;
}

namespace {

// Every question ever asked, as read for where it stands. A file of version 1 has no review
// states yet: they are worked out from its asked questions until the next record() keeps them.
const QString selectStandingsOfVersion1 = QStringLiteral(R"(
    SELECT exam_table, question_id, asked, 0, last_right, ever_marked, 0, NULL
    FROM question_standing)");
const QString selectStandings = QStringLiteral(R"(
    SELECT exam_table, question_id, asked, wrong, last_right, ever_marked, box, due
    FROM question_standing)");
const QString countStandings = QStringLiteral("SELECT count(*) FROM question_standing");

} // namespace

QVector<QuestionStanding> History::standings() const
{
    if (m_server)
        return m_server->standings();
    std::optional<HistoryConnection> connection;
    const int version = openToRead(connection, m_path);
    if (version <= 0) // none yet, or written before questions were kept
        return {};
    // Read through the engine itself: Qt's rows cost a list of values each.
    QVector<QuestionStanding> standings;
    // Made once at its size: a long history holds a hundred thousand of them.
    {
        EngineStatement count(engineOf(connection->db()), countStandings);
        if (count.ok() && sqlite3_step(count.get()) == SQLITE_ROW)
            standings.reserve(
                qsizetype(std::clamp<qint64>(sqlite3_column_int64(count.get(), 0), 0, 10000000)));
    }
    bool ordered = true; // as the primary key keeps them, by exam and ID
    {
        EngineStatement statement(engineOf(connection->db()),
                                  version == 1 ? selectStandingsOfVersion1 : selectStandings);
        if (!statement.ok())
            throw StoreError(readFailure(m_path, sentence(statement.reason())));
        sqlite3_stmt* s = statement.get();
        int step;
        while ((step = sqlite3_step(s)) == SQLITE_ROW) {
            const auto* table = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            const int exam =
                table ? examOfTable(QByteArrayView(table, sqlite3_column_bytes(s, 0))) : 0;
            if (exam == 0)
                continue;
            QuestionStanding q;
            q.ref = {exam, sqlite3_column_int64(s, 1)};
            q.asked = sqlite3_column_int(s, 2);
            q.wrong = sqlite3_column_int(s, 3);
            q.lastRight = sqlite3_column_int(s, 4) != 0;
            q.marked = sqlite3_column_int(s, 5) != 0;
            q.review.box = std::clamp(sqlite3_column_int(s, 6), 0, topReviewBox);
            q.review.due = dayOf(reinterpret_cast<const char*>(sqlite3_column_text(s, 7)),
                                 sqlite3_column_bytes(s, 7));
            if (!standings.isEmpty()) {
                const QuestionRef& last = standings.constLast().ref;
                if (last.exam > exam || (last.exam == exam && last.id >= q.ref.id))
                    ordered = false;
            }
            standings.append(q);
        }
        if (step != SQLITE_DONE)
            throw StoreError(readFailure(m_path, sentence(statement.reason())));
    }
    if (version == 1) {
        QHash<QuestionRef, Replayed> replayed;
        QString reason;
        if (!replayAnswers(connection->db(), replayed, reason))
            throw StoreError(readFailure(m_path, sentence(reason)));
        for (QuestionStanding& q : standings) {
            const Replayed r = replayed.value(q.ref);
            q.wrong = r.wrong;
            q.review = r.review;
        }
    }
    if (!ordered)
        std::sort(standings.begin(), standings.end(),
                  [](const QuestionStanding& a, const QuestionStanding& b) {
                      return a.ref.exam != b.ref.exam ? a.ref.exam < b.ref.exam
                                                      : a.ref.id < b.ref.id;
                  });
    return standings;
}

struct QuestionHistory::Sets {
    std::optional<History> history; ///< none: no question is known
    QDate today;
    std::optional<QSet<QuestionRef>> answered, wrong, marked;
    std::optional<QHash<QuestionRef, QDate>> due;

    const QSet<QuestionRef>& set(std::optional<QSet<QuestionRef>>& kept, History::QuestionSet which)
    {
        if (!kept)
            kept = history ? history->questionSet(which) : QSet<QuestionRef>();
        return *kept;
    }
};

QuestionHistory::QuestionHistory() : m_sets(std::make_shared<Sets>()) {}

QuestionHistory::QuestionHistory(const History& history, QDate today)
    : m_sets(std::make_shared<Sets>())
{
    m_sets->history = history;
    m_sets->today = today;
}

const QSet<QuestionRef>& QuestionHistory::answered() const
{
    return m_sets->set(m_sets->answered, History::QuestionSet::Answered);
}

const QSet<QuestionRef>& QuestionHistory::wrong() const
{
    return m_sets->set(m_sets->wrong, History::QuestionSet::Wrong);
}

const QSet<QuestionRef>& QuestionHistory::marked() const
{
    return m_sets->set(m_sets->marked, History::QuestionSet::Marked);
}

const QHash<QuestionRef, QDate>& QuestionHistory::due() const
{
    if (!m_sets->due)
        m_sets->due = m_sets->history && m_sets->today.isValid()
                          ? m_sets->history->dueDays(m_sets->today)
                          : QHash<QuestionRef, QDate>();
    return *m_sets->due;
}

// A set given is this object's own: copies made before keep what they had.
void QuestionHistory::setAnswered(QSet<QuestionRef> refs)
{
    m_sets = std::make_shared<Sets>(*m_sets);
    m_sets->answered = std::move(refs);
}

void QuestionHistory::setWrong(QSet<QuestionRef> refs)
{
    m_sets = std::make_shared<Sets>(*m_sets);
    m_sets->wrong = std::move(refs);
}

void QuestionHistory::setMarked(QSet<QuestionRef> refs)
{
    m_sets = std::make_shared<Sets>(*m_sets);
    m_sets->marked = std::move(refs);
}

void QuestionHistory::setDue(QHash<QuestionRef, QDate> days)
{
    m_sets = std::make_shared<Sets>(*m_sets);
    m_sets->due = std::move(days);
}

QuestionHistory History::questionHistory(QDate today) const
{
    return QuestionHistory(*this, today);
}

namespace {

// The questions of each set, read through the set's own index from version 5 on.
const QString selectAnswered =
    QStringLiteral("SELECT exam_table, question_id FROM question_standing");
const QString selectWrong =
    QStringLiteral("SELECT exam_table, question_id FROM question_standing WHERE last_right = 0");
const QString selectMarked =
    QStringLiteral("SELECT exam_table, question_id FROM question_standing WHERE ever_marked = 1");
// The questions due on a day, through the index on the day each is due.
const QString selectDueDays =
    QStringLiteral("SELECT exam_table, question_id, due FROM question_standing WHERE due <= ?");

} // namespace

QSet<QuestionRef> History::questionSet(QuestionSet which) const
{
    QSet<QuestionRef> refs;
    if (m_server) {
        for (const QuestionStanding& q : standings())
            if (which == QuestionSet::Answered || (which == QuestionSet::Wrong && !q.lastRight) ||
                (which == QuestionSet::Marked && q.marked))
                refs.insert(q.ref);
        return refs;
    }
    std::optional<HistoryConnection> connection;
    const int version = openToRead(connection, m_path);
    if (version <= 0) // none yet, or written before questions were kept
        return refs;
    if (which == QuestionSet::Answered) { // made once at its size
        EngineStatement count(engineOf(connection->db()), countStandings);
        if (count.ok() && sqlite3_step(count.get()) == SQLITE_ROW)
            refs.reserve(
                qsizetype(std::clamp<qint64>(sqlite3_column_int64(count.get(), 0), 0, 10000000)));
    }
    // Read through the engine itself: Qt's rows cost a list of values each.
    EngineStatement statement(engineOf(connection->db()),
                              which == QuestionSet::Answered ? selectAnswered
                              : which == QuestionSet::Wrong  ? selectWrong
                                                             : selectMarked);
    if (!statement.ok())
        throw StoreError(readFailure(m_path, sentence(statement.reason())));
    sqlite3_stmt* s = statement.get();
    int step;
    while ((step = sqlite3_step(s)) == SQLITE_ROW) {
        const auto* table = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        if (const int exam =
                table ? examOfTable(QByteArrayView(table, sqlite3_column_bytes(s, 0))) : 0)
            refs.insert({exam, sqlite3_column_int64(s, 1)});
    }
    if (step != SQLITE_DONE)
        throw StoreError(readFailure(m_path, sentence(statement.reason())));
    return refs;
}

QHash<QuestionRef, QDate> History::dueDays(QDate today) const
{
    QHash<QuestionRef, QDate> due;
    std::optional<HistoryConnection> connection;
    const int version = m_server ? 0 : openToRead(connection, m_path);
    if (version < 0 || !today.isValid())
        return due;
    if (m_server || version < 2) { // a file of version 1 works its review states out
        for (const QuestionStanding& q : standings())
            if (q.review.due.isValid() && q.review.due <= today)
                due.insert(q.ref, q.review.due);
        return due;
    }
    QSqlQuery query(connection->db());
    query.setForwardOnly(true);
    QString reason;
    if (!run(query, selectDueDays, {dayText(today)}, reason))
        throw StoreError(readFailure(m_path, sentence(reason)));
    while (query.next()) {
        const QByteArray day = query.value(2).toByteArray();
        const QDate date = dayOf(day.constData(), int(day.size()));
        if (!date.isValid() || date > today)
            continue;
        if (const int exam = examOfTable(query.value(0).toByteArray()))
            due.insert({exam, query.value(1).toLongLong()}, date);
    }
    if (query.lastError().isValid())
        throw StoreError(readFailure(m_path, sentence(query.lastError().text())));
    return due;
}

namespace {

/// The questions of `exams` due on `today`, most overdue first, then by exam and ID.
QVector<QuestionStanding> dueOf(const QVector<QuestionStanding>& all, QDate today,
                                const QVector<int>& exams)
{
    QVector<QuestionStanding> due;
    for (const QuestionStanding& q : all)
        if (q.review.due.isValid() && q.review.due <= today && exams.contains(q.ref.exam))
            due.append(q);
    // standings() gives them by exam and ID already.
    std::stable_sort(due.begin(), due.end(),
                     [](const QuestionStanding& a, const QuestionStanding& b) {
                         return a.review.due < b.review.due;
                     });
    return due;
}

} // namespace

namespace {

// The due questions of some exams (%1: a placeholder for each exam table), read through the index
// on the day each is due: only the due part of it is walked, in the order wanted. (The "+" keeps
// the engine from the primary key, which would have it read every question of the exams.)
const QString countDue =
    QStringLiteral("SELECT count(*) FROM question_standing WHERE due <= ? AND +exam_table IN (%1)");
const QString selectDue =
    QStringLiteral("SELECT exam_table, question_id FROM question_standing "
                   "WHERE due <= ? AND +exam_table IN (%1) ORDER BY due, exam_table, question_id "
                   "LIMIT ?");
const QString selectNextDue =
    QStringLiteral("SELECT min(due) FROM question_standing WHERE due > ? AND +exam_table IN (%1)");
// The same from the count of each day (a file of version 3 on): a row per exam and day.
const QString countDueByDay =
    QStringLiteral("SELECT total(questions) FROM due_day WHERE due <= ? AND exam_table IN (%1)");
const QString selectNextDueByDay =
    QStringLiteral("SELECT min(due) FROM due_day WHERE due > ? AND exam_table IN (%1)");

/// Runs one of the statements above for `today` and `exams`, then `more` values.
void runDue(QSqlQuery& query, const QString& sql, QDate today, const QVector<int>& exams,
            const QVariantList& more, const QString& path)
{
    QStringList marks;
    QVariantList values = {dayText(today)};
    for (const int exam : exams) {
        marks.append(QStringLiteral("?"));
        values.append(tableOfExam(exam));
    }
    values += more;
    query.setForwardOnly(true);
    QString reason;
    if (!run(query, sql.arg(marks.isEmpty() ? QStringLiteral("NULL") : marks.join(u',')), values,
             reason))
        throw StoreError(readFailure(path, sentence(reason)));
}

} // namespace

int History::dueCount(QDate today, const QVector<int>& exams) const
{
    if (m_server)
        return int(dueOf(standings(), today, exams).size());
    std::optional<HistoryConnection> connection;
    const int version = openToRead(connection, m_path);
    if (version < 2) // none yet, or worked out from the answers
        return version < 0 ? 0 : int(dueOf(standings(), today, exams).size());
    QSqlQuery query(connection->db());
    runDue(query, version >= 3 ? countDueByDay : countDue, today, exams, {}, m_path);
    return query.next() ? int(std::clamp<qint64>(query.value(0).toLongLong(), 0, INT_MAX)) : 0;
}

QVector<QuestionRef> History::dueQuestions(QDate today, const QVector<int>& exams, int limit) const
{
    std::optional<HistoryConnection> connection;
    const int version = m_server ? 0 : openToRead(connection, m_path);
    QVector<QuestionRef> refs;
    if (version < 0)
        return refs;
    if (m_server || version < 2) {
        for (const QuestionStanding& q : dueOf(standings(), today, exams)) {
            if (refs.size() >= limit)
                break;
            refs.append(q.ref);
        }
        return refs;
    }
    QSqlQuery query(connection->db());
    runDue(query, selectDue, today, exams, {limit}, m_path);
    while (query.next())
        if (const int exam = examOfTable(query.value(0).toByteArray()))
            refs.append({exam, query.value(1).toLongLong()});
    return refs;
}

QDate History::nextDue(QDate today, const QVector<int>& exams) const
{
    std::optional<HistoryConnection> connection;
    const int version = m_server ? 0 : openToRead(connection, m_path);
    QDate next;
    if (version < 0)
        return next;
    if (m_server || version < 2) {
        for (const QuestionStanding& q : standings())
            if (q.review.due.isValid() && q.review.due > today && exams.contains(q.ref.exam) &&
                (!next.isValid() || q.review.due < next))
                next = q.review.due;
        return next;
    }
    QSqlQuery query(connection->db());
    runDue(query, version >= 3 ? selectNextDueByDay : selectNextDue, today, exams, {}, m_path);
    if (query.next()) {
        const QByteArray day = query.value(0).toByteArray();
        next = dayOf(day.constData(), int(day.size()));
    }
    return next;
}

int History::wholeSetting(const QString& name, int fallback, int least, int most) const
{
    std::optional<HistoryConnection> connection;
    const int version = openToRead(connection, m_path);
    if (version < 2) // no settings kept before version 2
        return fallback;
    QString reason;
    QSqlQuery query(connection->db());
    query.setForwardOnly(true);
    if (!run(query, selectSetting, {name}, reason) || !query.next())
        return fallback;
    // Only a whole number as setWholeSetting() writes it counts.
    const QVariant value = query.value(0);
    if (value.typeId() != QMetaType::LongLong && value.typeId() != QMetaType::Int)
        return fallback;
    const qint64 number = value.toLongLong();
    return number >= least && number <= most ? int(number) : fallback;
}

int History::dueLimit() const
{
    return wholeSetting(dueLimitName, defaultDueLimit, 1, maxDueLimit);
}

int History::passMark(int fallback) const
{
    return wholeSetting(passMarkName, fallback, 0, 1000);
}

QVector<AskedRecord> History::askedQuestions() const
{
    if (m_server)
        return m_server->askedQuestions();
    std::optional<HistoryConnection> connection;
    const int version = openToRead(connection, m_path);
    if (version <= 0)
        return {};
    QString reason;
    QSqlQuery query(connection->db());
    query.setForwardOnly(true);
    if (!run(query, selectAskedRecords, {}, reason))
        throw StoreError(readFailure(m_path, sentence(reason)));
    QVector<AskedRecord> records;
    while (query.next()) {
        const int exam = examOfTable(query.value(3).toByteArray());
        if (exam == 0)
            continue;
        AskedRecord r;
        r.takenAt = takenAtOf(query.value(0).toString().toUtf8());
        r.kind = query.value(1).toString() == QLatin1String("practice") ? RunKind::Practice
                                                                        : RunKind::Exam;
        r.attempt = query.value(2).toLongLong();
        r.question = {{exam, query.value(4).toLongLong()},
                      query.value(5).toString(),
                      query.value(6).toInt() != 0,
                      query.value(7).toInt(),
                      query.value(8).toInt() != 0};
        records.append(r);
    }
    if (query.lastError().isValid())
        throw StoreError(readFailure(m_path, sentence(query.lastError().text())));
    return records;
}

int reviewInterval(int box)
{
    static constexpr int days[] = {1, 3, 7, 14, 30};
    return days[std::clamp(box, 1, topReviewBox) - 1];
}

ReviewState nextReview(const ReviewState& before, bool right, QDate answered)
{
    int box = 1;
    if (before.box <= 0)
        box = right ? 2 : 1;
    else if (right)
        box = std::min(before.box + 1, topReviewBox);
    return {box, answered.isValid() ? answered.addDays(reviewInterval(box)) : QDate()};
}

QVector<ScoreSeries> scoreSeries(const QVector<Attempt>& newestFirst)
{
    QVector<ScoreSeries> series;
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
        if (it->kind != RunKind::Exam)
            continue; // a practice session has no pass mark to be drawn against
        auto s = std::find_if(series.begin(), series.end(),
                              [&](const ScoreSeries& e) { return e.exam == it->exam; });
        if (s == series.end()) {
            series.append({it->exam, 0, {}});
            s = series.end() - 1;
        }
        s->scores.append(it->score);
        s->passMark = it->passMark; // the latest attempt's pass mark
    }
    std::sort(series.begin(), series.end(),
              [](const ScoreSeries& a, const ScoreSeries& b) { return a.exam < b.exam; });
    return series;
}

namespace {

/// Weakest first: lowest average, then lowest latest, then by name.
void sortWeakestFirst(QVector<CategoryStanding>& standings)
{
    std::stable_sort(standings.begin(), standings.end(),
                     [](const CategoryStanding& a, const CategoryStanding& b) {
                         if (a.average != b.average)
                             return a.average < b.average;
                         if (a.latest != b.latest)
                             return a.latest < b.latest;
                         return a.name < b.name;
                     });
}

} // namespace

QVector<CategoryStanding> History::categoryStandings() const
{
    if (m_server)
        return ::categoryStandings(m_server->attempts());
    std::optional<HistoryConnection> connection;
    const int version = openToRead(connection, m_path);
    if (version < 0)
        return {};
    if (version < 4) // not kept yet: worked out from the attempts
        return ::categoryStandings(attempts());
    QVector<CategoryStanding> standings;
    QString reason;
    QSqlQuery query(connection->db());
    query.setForwardOnly(true);
    if (!run(query, selectCategoryStandings, {}, reason))
        throw StoreError(readFailure(m_path, sentence(reason)));
    while (query.next()) {
        const int attempts = query.value(1).toInt();
        if (attempts <= 0)
            continue;
        standings.append({query.value(0).toString(), query.value(3).toDouble(),
                          query.value(2).toDouble() / attempts, attempts});
    }
    if (query.lastError().isValid())
        throw StoreError(readFailure(m_path, sentence(query.lastError().text())));
    sortWeakestFirst(standings);
    return standings;
}

QVector<CategoryStanding> categoryStandings(const QVector<Attempt>& newestFirst)
{
    QVector<CategoryStanding> standings;
    QHash<QString, int> byName;
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
        for (const CategoryResult& c : it->categories) {
            if (c.total <= 0)
                continue;
            const double percent = 100.0 * c.right / c.total;
            auto found = byName.constFind(c.name);
            if (found == byName.constEnd()) {
                found = byName.insert(c.name, int(standings.size()));
                standings.append({c.name, 0, 0, 0});
            }
            CategoryStanding& s = standings[*found];
            s.latest = percent; // attempts come oldest first, so the last one stays
            s.average += percent;
            s.attempts += 1;
        }
    }
    for (CategoryStanding& s : standings)
        s.average /= s.attempts;
    sortWeakestFirst(standings);
    return standings;
}

QString csvTextCell(const QString& value)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!value.isEmpty() && formulaStarts.contains(value.front()))
        return QLatin1Char('\'') + value;
    return value;
}

namespace {

QString csvField(const QString& value)
{
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) &&
        !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

void appendCsvRow(QByteArray& out, const QStringList& fields)
{
    QStringList quoted;
    for (const QString& f : fields)
        quoted.append(csvField(f));
    out += quoted.join(QLatin1Char(',')).toUtf8();
    out += "\r\n";
}

QByteArray attemptsCsv(const QVector<Attempt>& newestFirst)
{
    // Every category any attempt asked, in the order they first appear.
    QStringList categories;
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it)
        for (const CategoryResult& c : it->categories)
            if (!categories.contains(c.name))
                categories.append(c.name);

    QByteArray out;
    QStringList header = {
        QStringLiteral("Date and time"), QStringLiteral("Edition"),  QStringLiteral("Exam"),
        QStringLiteral("Test"),          QStringLiteral("Name"),     QStringLiteral("Score"),
        QStringLiteral("Pass mark"),     QStringLiteral("Passed"),   QStringLiteral("Questions"),
        QStringLiteral("Right"),         QStringLiteral("Time used")};
    for (const QString& name : categories)
        header << csvTextCell(name + QStringLiteral(" right"))
               << csvTextCell(name + QStringLiteral(" total"));
    header << QStringLiteral("Kind");
    appendCsvRow(out, header);
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
        const Attempt& a = *it;
        QStringList row = {a.takenAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                           csvTextCell(a.edition),
                           QString::number(a.exam),
                           csvTextCell(a.testName),
                           csvTextCell(a.candidate),
                           QString::number(a.score),
                           QString::number(a.passMark),
                           passedText(a.passed),
                           QString::number(a.asked),
                           QString::number(a.right),
                           timeUsedText(a.secondsUsed)};
        for (const QString& name : categories) {
            const auto c = std::find_if(a.categories.begin(), a.categories.end(),
                                        [&](const CategoryResult& r) { return r.name == name; });
            if (c == a.categories.end())
                row << QString() << QString();
            else
                row << QString::number(c->right) << QString::number(c->total);
        }
        row << kindName(a.kind);
        appendCsvRow(out, row);
    }
    return out;
}

QByteArray askedQuestionsCsv(const QVector<AskedRecord>& oldestFirst,
                             const QHash<QuestionRef, QString>& categoryOf)
{
    QByteArray out;
    appendCsvRow(out, {QStringLiteral("Date and time"), QStringLiteral("Kind"),
                       QStringLiteral("Exam"), QStringLiteral("Question ID"),
                       QStringLiteral("Category"), QStringLiteral("Given"), QStringLiteral("Right"),
                       QStringLiteral("Seconds"), QStringLiteral("Marked")});
    for (const AskedRecord& r : oldestFirst) {
        const AskedQuestion& q = r.question;
        appendCsvRow(out, {r.takenAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                           kindName(r.kind), QString::number(q.ref.exam), QString::number(q.ref.id),
                           csvTextCell(categoryOf.value(q.ref)), csvTextCell(q.given),
                           passedText(q.right), QString::number(q.seconds), passedText(q.marked)});
    }
    return out;
}

QString kindName(RunKind kind)
{
    return kind == RunKind::Practice ? QStringLiteral("Practice") : QStringLiteral("Exam");
}

QString passedText(bool passed)
{
    return passed ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString timeUsedText(int seconds)
{
    return FormatClock(seconds);
}
