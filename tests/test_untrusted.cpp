// Banks and the files beside them from anyone: links are never followed, schema objects the
// program does not define are refused before anything is written, a log left beside another
// bank is never applied, a statement made to run for ever is stopped, oversized values are
// refused, and a write that stores nothing is reported.
#include "store/BankGuard.h"
#include "store/DataSource.h"
#include "store/Database.h"
#include "store/Limits.h"
#include "store/Recordset.h"
#include "store/SafeFile.h"
#include "store/StoreError.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bank's file name, relative to the folder WorkingDirectory sets up for each test; the log,
// shared-memory and journal names are built by appending to it, and refusal messages are expected
// to quote it as "\"bank.mdb\"".
const QString bank = QStringLiteral("bank.mdb");

// Opens the file and drops the Database at once, returning the StoreError message, or an empty
// string when opening succeeds; any other exception leaves the helper and fails the test.
QString openError(const QString& file)
{
    try {
        Database::open(file);
    } catch (const StoreError& e) {
        return e.message();
    }
    return {};
}

// Sets both access and modification times to secondsAgo before now, so a negative value dates the
// file in the future; for example setAge(bank, 7200) makes the bank two hours old.
void setAge(const QString& path, qint64 secondsAgo)
{
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= secondsAgo;
    times[1] = times[0];
    // On failure QVERIFY returns only from this helper, and the calling test still ends up
    // recorded as failed.
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so a missing file compares equal to an
    // empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class UntrustedTest : public QObject {
    Q_OBJECT
private slots:
    // The statement budget is set through a static call, so it is put back to 8000 ms after every
    // test; otherwise the 300 ms from runawayStatementIsStopped would reach the tests that run
    // after it.
    void cleanup() { BankGuard::setStatementBudgetMs(8000); }
    void linksAreNeverFollowed_data();
    void linksAreNeverFollowed();
    void schemaObjectsOfItsOwnAreRefusedUntouched_data();
    void schemaObjectsOfItsOwnAreRefusedUntouched();
    void leftoverLog_data();
    void leftoverLog();
    void runawayStatementIsStopped();
    void oversizedValueIsRefused();
    void writeThatStoresNothingIsReported();
    void filesAreReadAndWrittenOnlyInTheirFolder();
};

void UntrustedTest::linksAreNeverFollowed_data()
{
    QTest::addColumn<QString>("link");   // the name in the bank's folder that is a link
    QTest::addColumn<QString>("target"); // what it points at, in a folder outside
    // The rows with new.db and new.txt are dangling links whose targets do not exist, so the end
    // of the test can check that opening the bank did not create them by writing through the link.
    QTest::newRow("bank to another database") << "bank.mdb"
                                              << "other.db";
    QTest::newRow("bank dangling") << "bank.mdb"
                                   << "new.db";
    QTest::newRow("log") << "bank.mdb-wal"
                         << "note.txt";
    QTest::newRow("dangling log") << "bank.mdb-wal"
                                  << "new.txt";
    QTest::newRow("shared memory") << "bank.mdb-shm"
                                   << "note.txt";
    QTest::newRow("journal") << "bank.mdb-journal"
                             << "note.txt";
}

void UntrustedTest::linksAreNeverFollowed()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    WorkingDirectory dir;
    QTemporaryDir outside;
    executePastTheStore(
        outside.filePath(QStringLiteral("other.db")),
        {QStringLiteral("CREATE TABLE t (x)"), QStringLiteral("INSERT INTO t VALUES (1)")});
    writeFile(outside.filePath(QStringLiteral("note.txt")), "a note");
    // When the link is a side file, a real bank is made first, so the refusal has to come from the
    // link and not from a missing bank.
    if (link != bank)
        makeBank(bank, 1, questionRange(5));
    QVERIFY(QFile::link(outside.filePath(target), link));
    // The digest covers every file in the outside folder, so a write through the link to the other
    // database or to the note changes it.
    const QByteArray before = folderDigest(outside.path());

    const QString message = openError(bank);
    QVERIFY2(message.contains(QStringLiteral("symbolic link")), qPrintable(message));
    // A side-file link must be named in the message in double quotes, for example "bank.mdb-wal";
    // for the bank itself only the words symbolic link are required.
    if (link != bank)
        QVERIFY2(message.contains(u'"' + link + u'"'), qPrintable(message));
    QCOMPARE(folderDigest(outside.path()), before);
    QVERIFY(!QFile::exists(outside.filePath(QStringLiteral("new.db"))));
    QVERIFY(!QFile::exists(outside.filePath(QStringLiteral("new.txt"))));
}

// Each row runs its statements directly on the bank, past the store, and gives a fragment the
// refusal must contain; an empty fragment means the bank has to open.
void UntrustedTest::schemaObjectsOfItsOwnAreRefusedUntouched_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("expected"); // empty: the bank opens
    // A recursive query with no stopping condition, so any trigger or view that evaluates it never
    // finishes on its own.
    const QString endless = QStringLiteral(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c");
    QTest::newRow("trigger on the draw")
        << QStringList{QStringLiteral("CREATE TRIGGER loop AFTER INSERT ON tblrandom BEGIN ") +
                       endless + QStringLiteral("; END")}
        << "a trigger named \"loop\"";
    QTest::newRow("trigger that ignores answers")
        << QStringList{QStringLiteral("CREATE TRIGGER keep BEFORE UPDATE ON exam1 BEGIN SELECT "
                                      "RAISE(IGNORE); END")}
        << "a trigger named \"keep\"";
    QTest::newRow("view for the exam information")
        << QStringList{QStringLiteral("DROP TABLE \"Test Information\""),
                       QStringLiteral("CREATE VIEW \"Test Information\" AS ") + endless}
        << "a view named \"Test Information\"";
    QTest::newRow("expression index")
        << QStringList{QStringLiteral("CREATE INDEX heavy ON exam1 (upper(question))")}
        << "an index named \"heavy\"";
    QTest::newRow("partial index")
        << QStringList{QStringLiteral("CREATE INDEX part ON exam1 (ID) WHERE length(question) > 0")}
        << "an index named \"part\"";
    QTest::newRow("generated column")
        << QStringList{QStringLiteral(
               "ALTER TABLE exam1 ADD COLUMN g AS (zeroblob(900000000)) VIRTUAL")}
        << "generated column \"g\"";
    // A trigger name carrying markup and 500 added characters. The expected fragment stops after
    // three of them, and the test also requires the whole message to stay under 400 characters, so
    // the name cannot be echoed in full.
    QTest::newRow("markup and length in a name")
        << QStringList{QStringLiteral(
                           "CREATE TRIGGER \"<h1>Licence expired: call "
                           "+1-555-0100</h1>%1\" AFTER INSERT ON cat BEGIN SELECT 1; END")
                           .arg(QString(500, u'x'))}
        << "a trigger named \"<h1>Licence expired: call +1-555-0100</h1>xxx";
    // What a hand-made bank may carry and a bank tool of its own may add.
    QTest::newRow("plain index of its own")
        << QStringList{QStringLiteral("CREATE INDEX mine ON exam1 (question_type, catid)")} << "";
    // ANALYZE adds SQLite's statistics table, so this row also shows that SQLite's own tables do
    // not get a bank refused.
    QTest::newRow("table of its own")
        << QStringList{QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)"),
                       QStringLiteral("ANALYZE")}
        << "";
}

void UntrustedTest::schemaObjectsOfItsOwnAreRefusedUntouched()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, expected);
    WorkingDirectory dir;
    makeBank(bank, 1, questionRange(5));
    // Out of write-ahead logging, as a bank made elsewhere is: opening it must not switch it.
    executePastTheStore(bank,
                        QStringList{QStringLiteral("PRAGMA journal_mode = DELETE")} + statements);
    // The digest is taken after the statements, so comparing against it shows that a refused open
    // wrote nothing to the bank, not even a change of journal mode.
    const QByteArray before = fileDigest(bank);

    const QString message = openError(bank);
    // For banks that must open, only the empty message is checked; the digest is compared only on
    // refusal.
    if (expected.isEmpty()) {
        QVERIFY2(message.isEmpty(), qPrintable(message));
        return;
    }
    QVERIFY2(message.contains(expected), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("\"bank.mdb\"")), qPrintable(message));
    QVERIFY2(message.size() < 400, qPrintable(message));
    QCOMPARE(fileDigest(bank), before);
}

void UntrustedTest::leftoverLog_data()
{
    QTest::addColumn<QString>("beside");    // the bank the log is left beside
    // A positive age puts the log's time that many seconds before the bank's, and a negative age
    // puts it after. For the other bank the rows put the log on both sides of the bank's time, so
    // neither outcome can rest on comparing the times.
    QTest::addColumn<int>("logAgeSeconds"); // how much older than that bank the log is
    QTest::addColumn<bool>("applied");
    // A run killed on its own bank: the log is applied, whatever the times say.
    QTest::newRow("own bank") << "own" << 0 << true;
    QTest::newRow("own bank, log written after a checkpoint") << "own" << -60 << true;
    // Another bank copied in under the same name after the run.
    QTest::newRow("another bank, copied in later") << "other" << 3600 << false;
    QTest::newRow("another bank, its time kept by the copy") << "other" << -3600 << false;
    QTest::newRow("another page size") << "other pages" << -3600 << false;
}

void UntrustedTest::leftoverLog()
{
    QFETCH(QString, beside);
    QFETCH(int, logAgeSeconds);
    QFETCH(bool, applied);
    WorkingDirectory dir;
    const QString log = bank + QStringLiteral("-wal");
    makeBank(bank, 1, questionRange(30));
    QByteArray bankBefore, logBytes;
    {
        // What a run killed mid-exam leaves: the bank as it was, and the log of its answers.
        Database db = Database::open(bank);
        db.execute(QStringLiteral("UPDATE exam1 SET correctanswer2 = 1 WHERE ID <= 7"));
        bankBefore = readAll(bank);
        logBytes = readAll(log);
    }
    // A write-ahead log's header alone is 32 bytes, so a longer log carries at least part of the
    // update made while the bank was open.
    QVERIFY(logBytes.size() > 32);
    if (beside == QLatin1String("own")) {
        // Writes back the bytes read while the bank was open, so the bank lacks the seven answers
        // whatever closing did to it, and only the log can supply them.
        writeFile(bank, bankBefore);
    } else {
        QFile::remove(bank);
        // A different bank of 45 questions whose first and fourth key flags are changed, so its
        // contents differ from the bank the log was written for.
        QVector<TestQuestion> others = questionRange(45, 3);
        for (TestQuestion& q : others)
            q.key[0] = 0, q.key[3] = 1;
        makeBank(bank, 1, others);
        // The bank leaves write-ahead logging first, because SQLite changes a database's page size
        // on VACUUM only outside that mode; the new size then differs from the page size the log
        // was written with.
        if (beside == QLatin1String("other pages"))
            executePastTheStore(bank, {QStringLiteral("PRAGMA journal_mode = DELETE"),
                                       QStringLiteral("PRAGMA page_size = 8192"),
                                       QStringLiteral("VACUUM")});
    }
    writeFile(log, logBytes);
    // With logAgeSeconds 3600 the bank is two hours old and the log three; with -3600 the log is
    // one hour old, newer than the bank.
    setAge(bank, 3600 * 2);
    setAge(log, 3600 * 2 + logAgeSeconds);
    const QByteArray before = fileDigest(bank);

    const QString message = openError(bank);
    if (applied) {
        QVERIFY2(message.isEmpty(), qPrintable(message));
        // Seven rows with the flag set show that the log's update reached the bank, read here
        // through a separate connection.
        QCOMPARE(queryIntOn(bank, QStringLiteral("SELECT count(*) FROM exam1 WHERE "
                                                 "correctanswer2 = 1")),
                 7);
        return;
    }
    QVERIFY2(message.contains(QStringLiteral("\"bank.mdb-wal\" beside it")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("does not belong")), qPrintable(message));
    // On refusal neither file changes: the bank is compared by digest and the log byte for byte.
    QCOMPARE(fileDigest(bank), before);
    QCOMPARE(readAll(log), logBytes);
    // Moved away, as the message says, the bank opens as it is.
    QVERIFY(QFile::remove(log));
    // The shared-memory file may or may not exist, so the result of removing it is not checked.
    QFile::remove(bank + QStringLiteral("-shm"));
    QCOMPARE(openError(bank), QString());
    QCOMPARE(queryIntOn(bank, QStringLiteral("PRAGMA integrity_check")), 0);
    // 45 rows is the other bank's count, not the 30 of the bank the log came from, so nothing of
    // that log was applied.
    QCOMPARE(queryIntOn(bank, QStringLiteral("SELECT count(*) FROM exam1")), 45);
}

void UntrustedTest::runawayStatementIsStopped()
{
    WorkingDirectory dir;
    makeBank(bank, 1, questionRange(30));
    // A 300 ms budget against a recursive query that would otherwise run without end.
    BankGuard::setStatementBudgetMs(300);
    Database db = Database::open(bank);
    QString message;
    try {
        db.query(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                                "SELECT count(*) FROM c"));
    } catch (const StoreError& e) {
        message = e.message();
    }
    QVERIFY2(message.contains(QStringLiteral("was stopped")), qPrintable(message));

    // Work spread over time is not one run: a record set read a row at a time, with pauses,
    // and many short statements one after another.
    QSqlQuery rows = db.query(QStringLiteral("SELECT ID FROM exam1 ORDER BY ID"));
    // Thirty rows with a 150 ms pause after every tenth take about 450 ms in all, more than the
    // budget. No error may be set, so the time between fetches must not count as one statement's
    // run.
    int read = 0;
    while (rows.next()) {
        ++read;
        if (read % 10 == 0)
            QTest::qSleep(150);
    }
    QCOMPARE(read, 30);
    QVERIFY(!rows.lastError().isValid());
    // Releases the read statement before the updates begin.
    rows.finish();
    QElapsedTimer spent;
    spent.start();
    // Short updates go on for about 500 ms, each turning a 0 in correctanswer1 of row 1 into 1 and
    // a 1 into 0. Together they pass the budget, yet none may throw.
    while (spent.elapsed() < 500)
        db.execute(QStringLiteral("UPDATE exam1 SET correctanswer1 = 1 - correctanswer1 WHERE "
                                  "ID = 1"));
}

void UntrustedTest::oversizedValueIsRefused()
{
    WorkingDirectory dir;
    makeBank(bank, 1, questionRange(5));
    // With a precision, SQLite's printf repeats the character that many times, giving a value one
    // byte over Limits::valueBytes.
    executePastTheStore(
        bank, {QStringLiteral("UPDATE exam1 SET question = printf('%.*c', %1, 'Q') WHERE ID = 2")
                   .arg(Limits::valueBytes + 1)});
    Database db = Database::open(bank);
    QString message;
    // Five rows are read in descending order, so ID 2 is the fourth; the size check has to reach
    // past the first row while the record set is opened.
    try {
        // The oversized value is not on the first row read.
        db.openRecordset(QStringLiteral("SELECT question FROM exam1 ORDER BY ID DESC"),
                         RecordsetKind::Dynaset);
    } catch (const StoreError& e) {
        message = e.message();
    }
    QVERIFY2(message.contains(QStringLiteral("the field \"question\" of the table \"exam1\" "
                                             "holds a value larger than 32 MB")),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("\"bank.mdb\"")), qPrintable(message));
}

// A write that changes no row, because the row is gone or the bank ignored it, is a failure.
void UntrustedTest::writeThatStoresNothingIsReported()
{
    WorkingDirectory dir;
    makeBank(bank, 1, questionRange(3));
    QWidget window;
    QCheckBox check(&window);
    // A data source on exam1 with one check box bound to correctanswer2; the test relies on
    // refresh making ID 1 the current row.
    DataSource data(QStringLiteral("Data1"));
    data.setDatabaseName(bank);
    data.setRecordSource(QStringLiteral("exam1"));
    data.bind(&check, QStringLiteral("correctanswer2"));
    data.refresh();
    check.setChecked(true);
    // The current row is deleted past the data source after the box was changed, so the pending
    // edit that moveNext stores updates no row.
    executeOn(bank, QStringLiteral("DELETE FROM exam1 WHERE ID = 1"));
    QString message;
    try {
        data.moveNext();
    } catch (const StoreError& e) {
        message = e.message();
    }
    QVERIFY2(message.contains(QStringLiteral("was not stored")), qPrintable(message));
}

void UntrustedTest::filesAreReadAndWrittenOnlyInTheirFolder()
{
    WorkingDirectory dir;
    QTemporaryDir outside;
    const QString secret = outside.filePath(QStringLiteral("secret.txt"));
    writeFile(secret, "secret");
    // These four files, plain, link, fifo and big, are the only ones that may be left in the
    // folder at the end.
    writeFile(QStringLiteral("plain.png"), "bytes");
    QVERIFY(QFile::link(secret, QStringLiteral("link.png")));
    // A named pipe, which a plain open for reading would block on until a writer appears; the read
    // must refuse it as not a regular file.
    QVERIFY(::mkfifo("fifo.png", 0600) == 0);
    QFile big(QStringLiteral("big.png"));
    // resize extends the file to one byte over the picture limit without writing the bytes one by
    // one.
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(Limits::pictureFileBytes + 1));
    big.close();

    const struct {
        const char* name;
        SafeFile::ReadError error;
    } reads[] = {{"plain.png", SafeFile::ReadError::None},
                 {"link.png", SafeFile::ReadError::Link},
                 {"fifo.png", SafeFile::ReadError::NotRegular},
                 {"big.png", SafeFile::ReadError::TooLarge},
                 {"missing.png", SafeFile::ReadError::NotFound},
                 {"../secret.txt", SafeFile::ReadError::NotPlainName},
                 {"/etc/passwd", SafeFile::ReadError::NotPlainName},
                 {"..", SafeFile::ReadError::NotPlainName}};
    // Every name must give its expected error, and ok() must agree with an empty reason in each
    // case, success included.
    for (const auto& r : reads) {
        const SafeFile::ReadResult got = SafeFile::readInFolder(
            QDir::current(), QString::fromLatin1(r.name), Limits::pictureFileBytes);
        QVERIFY2(got.error == r.error, r.name);
        QCOMPARE(got.ok(), got.reason.isEmpty());
    }

    const QByteArray before = folderDigest(outside.path());
    QString reason;
    // The link points at the file outside; comparing the outside digest after the three refused
    // writes confirms that nothing reached it.
    QVERIFY(!SafeFile::writeInFolder(QDir::current(), QStringLiteral("link.png"), "evil", reason));
    QVERIFY2(reason.contains(QStringLiteral("symbolic link")), qPrintable(reason));
    QVERIFY(!SafeFile::writeInFolder(QDir::current(), QStringLiteral("fifo.png"), "x", reason));
    QVERIFY(!SafeFile::writeInFolder(QDir::current(), QStringLiteral("../x.png"), "x", reason));
    QCOMPARE(folderDigest(outside.path()), before);
    // A plain name in the folder is written and its old content replaced.
    QVERIFY(SafeFile::writeInFolder(QDir::current(), QStringLiteral("plain.png"), "new", reason));
    QCOMPARE(readAll(QStringLiteral("plain.png")), QByteArray("new"));
    // Nothing of the writes is left behind.
    QCOMPARE(QDir::current().entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 4);
}

QTEST_MAIN(UntrustedTest)
#include "test_untrusted.moc"
