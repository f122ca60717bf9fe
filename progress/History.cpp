#include "progress/History.h"

#include "shell/Clock.h"
#include "store/SafeFile.h"
#include "store/StoreError.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace {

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
const QString insertAttempt = QStringLiteral(R"(
    INSERT INTO attempt (taken_at, edition, exam, test_name, candidate, score, pass_mark, passed,
                         asked, answered_right, seconds_used)
    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))");
const QString insertCategory = QStringLiteral(R"(
    INSERT INTO attempt_category (attempt_id, position, name, answered_right, total)
    VALUES (?, ?, ?, ?, ?))");
const QString selectAttempts = QStringLiteral(R"(
    SELECT id, taken_at, edition, exam, test_name, candidate, score, pass_mark, passed, asked,
           answered_right, seconds_used
    FROM attempt ORDER BY taken_at DESC, id DESC)");
const QString selectCategories = QStringLiteral(R"(
    SELECT attempt_id, name, answered_right, total FROM attempt_category
    ORDER BY attempt_id, position)");

QString writeFailure(const QString& path, const QString& reason)
{
    return QStringLiteral("The progress history \"%1\" could not be written: %2 The score sheet "
                          "shows your result, but this exam is not kept in your progress.")
        .arg(path, reason);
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

    QSqlDatabase& db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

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

qint64 History::record(const Attempt& attempt) const
{
    const QFileInfo file(m_path);
    QString refused = historyRefusal(m_path);
    // Checked by its permissions, so a read-only history is refused whoever runs the program.
    const auto writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    if (!file.isSymLink() && file.isDir())
        refused = QStringLiteral("a folder has its name");
    else if (refused.isEmpty() && file.exists() && !(file.permissions() & writeBits))
        refused = QStringLiteral("the file is read-only");
    if (!refused.isEmpty())
        throw StoreError(writeFailure(m_path, sentence(refused)));

    HistoryConnection connection(m_path, false);
    QSqlDatabase& db = connection.db();
    if (!db.open())
        throw StoreError(writeFailure(m_path, sentence(db.lastError().text())));
    QString reason;
    QSqlQuery query(db);
    if (!db.transaction()) {
        throw StoreError(writeFailure(m_path, sentence(db.lastError().text())));
    }
    qint64 id = 0;
    bool written = run(query, createAttempts, {}, reason) &&
                   run(query, createCategories, {}, reason) &&
                   run(query, insertAttempt,
                       {attempt.takenAt.toString(Qt::ISODate), attempt.edition, attempt.exam,
                        attempt.testName, attempt.candidate, attempt.score, attempt.passMark,
                        int(attempt.passed), attempt.asked, attempt.right, attempt.secondsUsed},
                       reason);
    if (written) {
        id = query.lastInsertId().toLongLong();
        for (int k = 0; written && k < attempt.categories.size(); ++k) {
            const CategoryResult& c = attempt.categories[k];
            written = run(query, insertCategory, {id, k, c.name, c.right, c.total}, reason);
        }
    }
    query.finish();
    if (written && !db.commit()) {
        written = false;
        reason = db.lastError().text();
    }
    if (!written) {
        db.rollback();
        throw StoreError(writeFailure(m_path, sentence(reason)));
    }
    return id;
}

QVector<Attempt> History::attempts() const
{
    const QString refused = historyRefusal(m_path);
    if (!refused.isEmpty())
        throw StoreError(readFailure(m_path, sentence(refused)));
    if (!QFileInfo::exists(m_path))
        return {};
    HistoryConnection connection(m_path, true);
    QSqlDatabase& db = connection.db();
    if (!db.open())
        throw StoreError(readFailure(m_path, sentence(db.lastError().text())));
    QString reason;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!run(query, selectAttempts, {}, reason))
        throw StoreError(readFailure(m_path, sentence(reason)));
    QVector<Attempt> attempts;
    QHash<qint64, int> byId;
    while (query.next()) {
        Attempt a;
        a.id = query.value(0).toLongLong();
        a.takenAt = QDateTime::fromString(query.value(1).toString(), Qt::ISODate);
        a.edition = query.value(2).toString();
        a.exam = query.value(3).toInt();
        a.testName = query.value(4).toString();
        a.candidate = query.value(5).toString();
        a.score = query.value(6).toInt();
        a.passMark = query.value(7).toInt();
        a.passed = query.value(8).toInt() != 0;
        a.asked = query.value(9).toInt();
        a.right = query.value(10).toInt();
        a.secondsUsed = query.value(11).toInt();
        byId.insert(a.id, int(attempts.size()));
        attempts.append(a);
    }
    if (!run(query, selectCategories, {}, reason))
        throw StoreError(readFailure(m_path, sentence(reason)));
    while (query.next()) {
        const auto it = byId.constFind(query.value(0).toLongLong());
        if (it == byId.constEnd())
            continue;
        attempts[*it].categories.append(
            {query.value(1).toString(), query.value(2).toInt(), query.value(3).toInt()});
    }
    return attempts;
}

QVector<ScoreSeries> scoreSeries(const QVector<Attempt>& newestFirst)
{
    QVector<ScoreSeries> series;
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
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
    std::stable_sort(standings.begin(), standings.end(),
                     [](const CategoryStanding& a, const CategoryStanding& b) {
                         if (a.average != b.average)
                             return a.average < b.average;
                         if (a.latest != b.latest)
                             return a.latest < b.latest;
                         return a.name < b.name;
                     });
    return standings;
}

namespace {

// A text cell from the bank or the user (a name) as a spreadsheet takes it: one that begins
// like a formula gets an apostrophe before it, so it shows as the text it is and is never run.
QString textCell(const QString& value)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!value.isEmpty() && formulaStarts.contains(value.front()))
        return QLatin1Char('\'') + value;
    return value;
}

QString csvField(const QString& value)
{
    if (!value.contains(QLatin1Char(',')) && !value.contains(QLatin1Char('"')) &&
        !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')))
        return value;
    QString quoted = value;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void appendRow(QByteArray& out, const QStringList& fields)
{
    QStringList quoted;
    for (const QString& f : fields)
        quoted.append(csvField(f));
    out += quoted.join(QLatin1Char(',')).toUtf8();
    out += "\r\n";
}

} // namespace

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
        header << textCell(name + QStringLiteral(" right"))
               << textCell(name + QStringLiteral(" total"));
    appendRow(out, header);
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
        const Attempt& a = *it;
        QStringList row = {a.takenAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                           textCell(a.edition),
                           QString::number(a.exam),
                           textCell(a.testName),
                           textCell(a.candidate),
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
        appendRow(out, row);
    }
    return out;
}

QString passedText(bool passed)
{
    return passed ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString timeUsedText(int seconds)
{
    return FormatClock(seconds);
}
