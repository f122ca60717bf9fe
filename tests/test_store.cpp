// The question bank store: opening files, record sets, data sources with bound controls.
#include "store/ConnectString.h"
#include "store/DataSource.h"
#include "store/Database.h"
#include "store/Recordset.h"
#include "store/Schema.h"
#include "store/StoreError.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTest>

namespace {

// A relative name; the error messages are expected to quote it exactly as written here.
const QString bank = QStringLiteral("bank.mdb");

// Returns the first column of the first row as an int, or -1 when the query gives no row; values
// fill the ? placeholders in order.
int scalar(Database& db, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery q = db.query(sql, values);
    return q.next() ? q.value(0).toInt() : -1;
}

// Returns the message of a StoreError thrown by the open, or an empty string when the open
// succeeds; any other exception passes on to the caller.
QString openError(const QString& file)
{
    try {
        Database::open(file);
    } catch (const StoreError& e) {
        return e.message();
    }
    return {};
}

} // namespace

class StoreTest : public QObject {
    Q_OBJECT
private slots:
    void badFiles_data();
    void badFiles();
    void missingTableOrField();
    void tableRecordset();
    void dynasetOverJoin();
    void appendRecords();
    void dataSourceWritesBackOnEveryMove();
    void dataSourceWritesOnlyTheUpdateTable();
    void outsideTextIsBoundNotPasted();
    void connectionsSeeEachOthersCommits();
    void connectStrings();
    void busyBankIsReported();
    void lostOrFullBankIsReported();
    void keptConnectionServesOnlyTheFileItWasOpenedOn_data();
    void keptConnectionServesOnlyTheFileItWasOpenedOn();
    void onlyAnIdleConnectionIsKept();
    void keptConnectionWaitsNoLongerForABusyBank();
    void quietMomentsAndTheEndPutCommitsIntoTheBankFile();
};

// The folder case checks that a directory with the bank's name is rejected as not a file.
void StoreTest::badFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing"
                             << "there is no such file";
    QTest::newRow("not a database") << "text"
                                    << "not a question bank or it is damaged";
    QTest::newRow("damaged") << "damaged"
                             << "not a question bank or it is damaged";
    QTest::newRow("read-only") << "readonly"
                               << "read-only";
    QTest::newRow("folder") << "folder"
                            << "not a file";
}

void StoreTest::badFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    WorkingDirectory dir;
    if (kind == QLatin1String("text")) {
        QFile f(bank);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Two hundred copies of a 39-byte line give a 7800-byte file of plain text.
        f.write(QByteArray("This is a letter, not a question bank.\n").repeated(200));
    } else if (kind == QLatin1String("damaged")) {
        makeBank(bank, 1, questionRange(5));
        QFile f(bank);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // ReadWrite does not truncate, so after the seek only the start of a real bank is spoiled
        // and the rest stays.
        f.seek(0);
        f.write(QByteArray(100, '\xA5')); // the header is overwritten
    } else if (kind == QLatin1String("readonly")) {
        makeBank(bank, 1, questionRange(5));
        QVERIFY(
            QFile::setPermissions(bank, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(bank));
    }
    // The message must both quote the file name and give the reason for that kind.
    const QString message = openError(bank);
    QVERIFY2(message.contains(QStringLiteral("\"bank.mdb\"")), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    // Opening never creates a file where none was.
    if (kind == QLatin1String("missing"))
        QVERIFY(!QFile::exists(bank));
}

// Once explanation is gone from exam11, the check fails for a count of two as well, and for a
// count of one it names exam11 and that field.
void StoreTest::missingTableOrField()
{
    WorkingDirectory dir;
    makeBank(bank, 1, questionRange(5));
    Database db = Database::open(bank);
    db.execute(QStringLiteral("ALTER TABLE exam11 DROP COLUMN explanation"));
    QVERIFY_THROWS_EXCEPTION(StoreError, Schema::requireExamTables(db, 2));
    try {
        Schema::requireExamTables(db, 1);
        QFAIL("a missing field was not reported");
    } catch (const StoreError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("\"exam11\" has no field \"explanation\"")),
                 qPrintable(e.message()));
    }
    // A query on a table that does not exist comes back as a StoreError naming the file and the
    // table, not as a silent failure.
    try {
        db.execute(QStringLiteral("SELECT * FROM exam7"));
        QFAIL("a missing table was not reported");
    } catch (const StoreError& e) {
        QVERIFY(e.message().contains(QStringLiteral("bank.mdb")));
        QVERIFY(e.message().contains(QStringLiteral("exam7")));
    }
}

// The IDs 3, 10, 11 and 40 leave gaps, so a seek for an absent ID can be tested.
void StoreTest::tableRecordset()
{
    WorkingDirectory dir;
    QVector<TestQuestion> questions;
    for (int id : {3, 10, 11, 40}) {
        TestQuestion q;
        q.id = id;
        questions.append(q);
    }
    makeBank(bank, 1, questions);
    Database db = Database::open(bank);
    // The table name is given in upper case and still opens.
    Recordset rs = db.openRecordset(QStringLiteral("EXAM1"), RecordsetKind::Table);

    QCOMPARE(rs.recordCount(), 4);
    rs.moveFirst();
    QCOMPARE(rs.field(QStringLiteral("ID")).toInt(), 3);
    rs.moveLast();
    // Field names match in any case, with or without the table name in front, and by position,
    // where 0 is ID.
    QCOMPARE(rs.field(QStringLiteral("id")).toInt(), 40);
    QCOMPARE(rs.field(0).toInt(), 40);
    QCOMPARE(rs.field(QStringLiteral("exam1.QUESTION")).toString(), QStringLiteral("Question 40"));
    rs.moveNext();
    // Past the last record, eof is set and reading a field throws; movePrevious from there returns
    // to the last record.
    QVERIFY(rs.eof());
    QVERIFY_THROWS_EXCEPTION(StoreError, rs.field(QStringLiteral("ID")));
    rs.movePrevious();
    QCOMPARE(rs.field(QStringLiteral("ID")).toInt(), 40);

    rs.setIndex(QStringLiteral("PrimaryKey"));
    // A seek needs an index set first; one that fails returns false and sets noMatch.
    QVERIFY(rs.seek(QStringLiteral("="), 10));
    QVERIFY(!rs.noMatch());
    QCOMPARE(rs.field(QStringLiteral("question")).toString(), QStringLiteral("Question 10"));
    QVERIFY(!rs.seek(QStringLiteral("="), 4)); // a gap in the IDs
    QVERIFY(rs.noMatch());
    QVERIFY(rs.findFirst(QStringLiteral("ID"), 11));
    QCOMPARE(rs.field(QStringLiteral("question")).toString(), QStringLiteral("Question 11"));
    QVERIFY(!rs.findFirst(QStringLiteral("ID"), 12));
    QVERIFY_THROWS_EXCEPTION(StoreError, rs.field(QStringLiteral("no_such_field")));

    // A record set with no records is at both eof and bof at once.
    Recordset empty = db.openRecordset(QStringLiteral("tblrandom"), RecordsetKind::Dynaset);
    QCOMPARE(empty.recordCount(), 0);
    QVERIFY(empty.eof() && empty.bof());
}

void StoreTest::dynasetOverJoin()
{
    WorkingDirectory dir;
    makeBank(bank, 1, questionRange(6));
    Database db = Database::open(bank);
    // The rows are (sl_no, id) pairs, so in sl_no order the join yields question 5 first and
    // question 2 second.
    db.execute(QStringLiteral("INSERT INTO tblrandom VALUES (1, 5), (2, 2)"));
    Recordset rs = db.openRecordset(
        QStringLiteral("SELECT tblRandom.id, exam1.* FROM exam1 INNER JOIN tblRandom ON "
                       "tblRandom.ID = exam1.ID ORDER BY tblrandom.sl_no"),
        RecordsetKind::Dynaset);
    QCOMPARE(rs.recordCount(), 2);
    // The same ID can be read under either table's name, in any case.
    QCOMPARE(rs.field(QStringLiteral("tblrandom.ID")).toInt(), 5);
    QCOMPARE(rs.field(QStringLiteral("EXAM1.id")).toInt(), 5);
    // mid and chopped strip the brackets, so the name asked for is plain question.
    QCOMPARE(rs.field(QStringLiteral("[question]").mid(1).chopped(1)).toString(),
             QStringLiteral("Question 5"));
    // findFirst searches in the set's sl_no order and lands on question 2, the record the test
    // expects to carry catID 1.
    QVERIFY(rs.findFirst(QStringLiteral("catID"), 1));
    QCOMPARE(rs.field(QStringLiteral("exam1.ID")).toInt(), 2);
}

// Each pass stores sl_no i with ID 4 - i: sl_no 1 gets ID 3 and sl_no 3 gets ID 1, which the
// checks below read back.
void StoreTest::appendRecords()
{
    WorkingDirectory dir;
    makeBank(bank, 1, questionRange(3));
    Database db = Database::open(bank);
    Recordset draw = db.openRecordset(QStringLiteral("tblRandom"), RecordsetKind::Dynaset);
    for (int i = 1; i <= 3; ++i) {
        draw.addNew();
        draw.setField(QStringLiteral("sl_no"), i);
        draw.setField(QStringLiteral("id"), 4 - i);
        draw.update();
    }
    QCOMPARE(draw.recordCount(), 3);
    draw.moveFirst();
    QCOMPARE(draw.field(QStringLiteral("ID")).toInt(), 3);
    QVERIFY(draw.findFirst(QStringLiteral("ID"), 1));
    QCOMPARE(draw.field(QStringLiteral("sl_no")).toInt(), 3);

    // Writing by position: the shown-answer table's ID is its second field.
    Recordset shown = db.openRecordset(QStringLiteral("showans"), RecordsetKind::Dynaset);
    shown.addNew();
    // Index 1 is the second field; the text "17" is read back as the number 17.
    shown.setField(1, QStringLiteral("17"));
    shown.update();
    QCOMPARE(scalar(db, QStringLiteral("SELECT id FROM showans")), 17);
}

// A second connection reads the bank, so only what the data source has actually written shows up
// there.
void StoreTest::dataSourceWritesBackOnEveryMove()
{
    WorkingDirectory dir;
    makeBank(bank, 1, questionRange(3));
    QWidget window;
    QCheckBox check(&window);
    QPlainTextEdit explanation(&window);
    DataSource data(QStringLiteral("Data1"));
    data.setDatabaseName(bank);
    data.setConnect(bankConnectString());
    data.setRecordSource(QStringLiteral("exam11"));
    data.bind(&check, QStringLiteral("correctanswer2"));
    data.bind(&explanation, QStringLiteral("Explanation"));
    data.refresh();
    QCOMPARE(explanation.toPlainText(), QStringLiteral("Explanation 1"));

    Database reader = Database::open(bank);
    auto flag = [&](int id) {
        return scalar(reader, QStringLiteral("SELECT correctanswer2 FROM exam11 WHERE ID = ?"),
                      {id});
    };
    check.setChecked(true);
    explanation.setPlainText(QStringLiteral("Edited"));
    QCOMPARE(flag(1), 0); // pending until the record set moves
    data.moveNext();
    QCOMPARE(flag(1), 1);
    // After the move, the check box shows question two's value, which is still unset.
    QCOMPARE(check.isChecked(), false); // now showing question 2

    check.setChecked(true);
    data.moveNext();
    data.moveNext(); // past the end: question 3 pending edits stay pending
    QVERIFY(data.eof());
    data.movePrevious();
    // The data source reads fields as the record set does and is back on question 3.
    QCOMPARE(data.field(QStringLiteral("ID")).toInt(), 3);
    QCOMPARE(flag(2), 1);

    check.setChecked(true); // question 3, stored when the window closes its data source
    // Closing the data source writes the edit still pending on question 3.
    data.close();
    QCOMPARE(flag(3), 1);
    QSqlQuery q = reader.query(QStringLiteral("SELECT explanation FROM exam11 WHERE ID = 1"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Edited"));
}

// The source is a join with no connect string; edits to exam1 fields are written back, while the
// tblrandom ID shown in the line edit is not.
void StoreTest::dataSourceWritesOnlyTheUpdateTable()
{
    WorkingDirectory dir;
    makeBank(bank, 1, questionRange(4));
    Database db = Database::open(bank);
    db.execute(QStringLiteral("INSERT INTO tblrandom VALUES (1, 4), (2, 1)"));

    QWidget window;
    QLineEdit id(&window);
    QCheckBox checks[4];
    DataSource data(QStringLiteral("QuestionData"));
    data.setDatabaseName(bank);
    data.setRecordSource(QStringLiteral("SELECT tblRandom.id, exam1.* FROM exam1 INNER JOIN "
                                        "tblRandom ON tblRandom.ID = exam1.ID ORDER BY sl_no"));
    data.bind(&id, QStringLiteral("tblrandom.ID"));
    for (int i = 0; i < 4; ++i)
        data.bind(&checks[i], QStringLiteral("correctanswer%1").arg(i + 1));
    data.refresh();
    QCOMPARE(id.text(), QStringLiteral("4"));
    checks[2].setChecked(true);
    id.setText(QStringLiteral("2")); // the draw table's ID is not written back
    // Moving to the last record and back writes the pending edits and reloads record one.
    data.moveLast();
    data.moveFirst();
    QCOMPARE(id.text(), QStringLiteral("4"));
    QCOMPARE(checks[2].isChecked(), true);
    QCOMPARE(scalar(db, QStringLiteral("SELECT correctanswer3 FROM exam1 WHERE ID = 4")), 1);
    // tblrandom still holds ID 4, and exactly one exam1 row has answer three set, so the write
    // touched only question 4.
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM tblrandom WHERE ID = 4")), 1);
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM exam1 WHERE correctanswer3 = 1")), 1);
    checks[2].setChecked(false);
    // writeBack stores the current edits without a move.
    data.writeBack();
    QCOMPARE(scalar(db, QStringLiteral("SELECT correctanswer3 FROM exam1 WHERE ID = 4")), 0);
}

// Text with a quote, a closing parenthesis, a semicolon and a second statement is stored exactly
// as typed, and exam1 still exists afterward.
void StoreTest::outsideTextIsBoundNotPasted()
{
    WorkingDirectory dir;
    makeBank(bank, 1, questionRange(2));
    QPlainTextEdit text;
    DataSource data(QStringLiteral("Data1"));
    data.setDatabaseName(bank);
    data.setRecordSource(QStringLiteral("exam11"));
    data.bind(&text, QStringLiteral("explanation"));
    data.refresh();
    const QString hostile = QStringLiteral("O'Brien'); DROP TABLE exam1; --");
    text.setPlainText(hostile);
    data.moveNext();
    Database db = Database::open(bank);
    QSqlQuery q = db.query(QStringLiteral("SELECT explanation FROM exam11 WHERE ID = 1"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), hostile);
    QVERIFY(!db.storedTableName(QStringLiteral("exam1")).isEmpty());
}

// Two Database handles on one file: a commit through the first is visible to a record set opened
// later through the second.
void StoreTest::connectionsSeeEachOthersCommits()
{
    WorkingDirectory dir;
    makeBank(bank, 1, questionRange(3));
    Database first = Database::open(bank);
    Database second = Database::open(bank);
    first.execute(QStringLiteral("INSERT INTO tblrandom VALUES (1, 2)"));
    Recordset after = second.openRecordset(QStringLiteral("tblrandom"), RecordsetKind::Dynaset);
    QCOMPARE(after.recordCount(), 1);

    DataSource data(QStringLiteral("Data1"));
    data.setDatabaseName(bank);
    data.setRecordSource(QStringLiteral("tblrandom"));
    data.refresh();
    QCOMPARE(data.recordCount(), 1);
    first.execute(QStringLiteral("delete from tblrandom"));
    // refresh reads the table again, so the deletion through the other handle shows up as an empty
    // set.
    data.refresh();
    QCOMPARE(data.recordCount(), 0);
    QVERIFY(data.eof() && data.bof());
    data.moveNext(); // moves on an empty set do no harm
    data.movePrevious();
    // On an empty set, field gives an invalid QVariant instead of throwing as Recordset::field
    // does.
    QVERIFY(!data.field(QStringLiteral("ID")).isValid());
}

// Only the full connect string carries a password; the short form and an empty string have none,
// and both strings open the same bank.
void StoreTest::connectStrings()
{
    const ConnectString full = ConnectString::parse(bankConnectString());
    QVERIFY(full.hasPassword);
    QVERIFY(!full.password.isEmpty());
    QVERIFY(!ConnectString::parse(bankConnectStringShort()).hasPassword);
    QVERIFY(!ConnectString::parse(QString()).hasPassword);

    WorkingDirectory dir;
    makeBank(bank, 1, questionRange(2));
    for (const QString& connect : {bankConnectString(), bankConnectStringShort()}) {
        Database db = Database::open(bank, connect);
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM exam1")), 2);
    }
}

// BEGIN IMMEDIATE plus a write holds the bank's write lock until COMMIT, so the second handle's
// write cannot go ahead meanwhile.
void StoreTest::busyBankIsReported()
{
    WorkingDirectory dir;
    makeBank(bank, 1, questionRange(3));
    Database other = Database::open(bank);
    other.execute(QStringLiteral("BEGIN IMMEDIATE"));
    other.execute(QStringLiteral("UPDATE exam11 SET explanation = 'held' WHERE ID = 1"));
    Database db = Database::open(bank);
    // The write waits a bounded time, then fails with a message that says why.
    try {
        db.execute(QStringLiteral("UPDATE exam1 SET correctanswer1 = 1 WHERE ID = 2"));
        QFAIL("the write went through a held bank");
    } catch (const StoreError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("the question bank is busy")),
                 qPrintable(e.message()));
        QVERIFY(e.message().contains(QStringLiteral("\"bank.mdb\"")));
    }
    // Once the lock is released, the same update that failed goes through.
    other.execute(QStringLiteral("COMMIT"));
    db.execute(QStringLiteral("UPDATE exam1 SET correctanswer1 = 1 WHERE ID = 2"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT correctanswer1 FROM exam1 WHERE ID = 2")), 1);
}

// A write to a bank that was deleted or replaced under the program, or to a full disk, fails
// with a message that says why; nothing is written to a file no longer in its place.
void StoreTest::lostOrFullBankIsReported()
{
    WorkingDirectory dir;
    makeBank(bank, 1, questionRange(3));
    const QString update = QStringLiteral("UPDATE exam1 SET correctanswer1 = 1 WHERE ID = 2");
    // QFAIL and QVERIFY inside the lambda return from the lambda only, so after a recorded failure
    // the test goes on to the next case.
    const auto fails = [&](Database& db, const QString& reason) {
        try {
            db.execute(update);
            QFAIL("the write went through");
        } catch (const StoreError& e) {
            QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
            QVERIFY(e.message().contains(QStringLiteral("\"bank.mdb\"")));
        }
    };
    {
        Database db = Database::open(bank);
        QVERIFY(QFile::remove(bank));
        fails(db, QStringLiteral("the file was deleted, moved or replaced"));
    }
    // The first case deleted the bank, so it is made again for the next one.
    makeBank(bank, 1, questionRange(3));
    {
        Database db = Database::open(bank);
        // Copying, removing and renaming leaves the same content at the path but a different file,
        // and this must be reported just like a deletion.
        QVERIFY(QFile::copy(bank, QStringLiteral("copy.mdb")));
        QVERIFY(QFile::remove(bank));
        QVERIFY(QFile::rename(QStringLiteral("copy.mdb"), bank));
        fails(db, QStringLiteral("the file was deleted, moved or replaced"));
    }

    // A full disk: the connection may not grow the file beyond the pages it has.
    Database::setConnectionHook([](QSqlDatabase& connection) {
        QSqlQuery(QStringLiteral("PRAGMA max_page_count = 1"), connection);
    });
    Database db = Database::open(bank);
    // Cleared straight after the open, so only this one connection has the limit.
    Database::setConnectionHook({});
    try {
        // A thousand rows are more than the existing pages can hold, so an insert fails partway
        // through the loop.
        for (int i = 0; i < 1000; ++i)
            db.execute(QStringLiteral("INSERT INTO tblrandom VALUES (?, ?)"), {i + 1, i + 1});
        QFAIL("the bank grew beyond its limit");
    } catch (const StoreError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("the disk is full")), qPrintable(e.message()));
    }
}

// While the bank is kept open, every open still checks the file as a first open does: a bank
// deleted, replaced or made read-only under the kept connection is never used through it.
void StoreTest::keptConnectionServesOnlyTheFileItWasOpenedOn_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason"); // empty: the open succeeds on the file now there
    QTest::addColumn<int>("questions");  // the questions the open then finds
    QTest::newRow("untouched") << "none" << QString() << 3;
    QTest::newRow("deleted") << "delete"
                             << "there is no such file" << 0;
    QTest::newRow("replaced") << "replace" << QString() << 5;
    QTest::newRow("made read-only") << "readonly"
                                    << "read-only" << 0;
}

void StoreTest::keptConnectionServesOnlyTheFileItWasOpenedOn()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);
    QFETCH(int, questions);
    WorkingDirectory dir;
    makeBank(bank, 1, questionRange(3));
    makeBank(QStringLiteral("other.mdb"), 1, questionRange(5));
    // While keep exists, a closed Database leaves its connection kept; keepsOpen takes the
    // absolute path.
    Database::KeepOpen keep;
    const QString path = QFileInfo(bank).absoluteFilePath();
    {
        Database db = Database::open(bank);
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM exam1")), 3);
    }
    QVERIFY(Database::keepsOpen(path));
    if (change == QLatin1String("delete")) {
        QVERIFY(QFile::remove(bank));
    } else if (change == QLatin1String("replace")) {
        QVERIFY(QFile::remove(bank));
        QVERIFY(QFile::copy(QStringLiteral("other.mdb"), bank));
    } else if (change == QLatin1String("readonly")) {
        QVERIFY(QFile::setPermissions(bank, QFile::ReadOwner));
    }
    const QString message = openError(bank);
    QVERIFY2(reason.isEmpty() ? message.isEmpty() : message.contains(reason), qPrintable(message));
    if (reason.isEmpty()) {
        Database db = Database::open(bank);
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM exam1")), questions);
        // The write after the replacement must go to the file now at the path, not to the file the
        // kept connection was opened on.
        db.execute(QStringLiteral("UPDATE exam1 SET correctanswer1 = 1 WHERE ID = 1"));
    }
    // The owner gets write permission back once the case is done.
    if (change == QLatin1String("readonly"))
        QFile::setPermissions(bank, QFile::ReadOwner | QFile::WriteOwner);
}

// A connection closed in the middle of a transaction or of a statement is closed, not kept: the
// transaction is rolled back as a close does, and the next user gets a clean connection.
void StoreTest::onlyAnIdleConnectionIsKept()
{
    WorkingDirectory dir;
    makeBank(bank, 1, questionRange(3));
    Database::KeepOpen keep;
    const QString path = QFileInfo(bank).absoluteFilePath();
    {
        // The handle is destroyed with a transaction still open, so its connection is closed, not
        // kept.
        Database db = Database::open(bank);
        db.execute(QStringLiteral("BEGIN"));
        db.execute(QStringLiteral("INSERT INTO tblrandom VALUES (1, 1)"));
    }
    QVERIFY(!Database::keepsOpen(path));
    {
        // A query with rows still unread makes the connection busy at close, so it too is not
        // kept.
        Database db = Database::open(bank);
        QSqlQuery rows = db.query(QStringLiteral("SELECT ID FROM exam1"));
        QVERIFY(rows.next());
        db.close();
    }
    QVERIFY(!Database::keepsOpen(path));
    {
        Database db = Database::open(bank);
        // A count of zero shows that the insert from the unfinished transaction was rolled back.
        QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM tblrandom")), 0);
        // transaction() commits the work, so this connection is idle when the handle goes and is
        // kept.
        db.transaction([&] { db.execute(QStringLiteral("INSERT INTO tblrandom VALUES (1, 1)")); });
    }
    QVERIFY(Database::keepsOpen(path));
    // Taken up again by the next open, it is no longer kept while in use.
    Database db = Database::open(bank);
    QVERIFY(!Database::keepsOpen(path));
    // The count of one shows the committed row through the connection taken up again.
    QCOMPARE(scalar(db, QStringLiteral("SELECT count(*) FROM tblrandom")), 1);
}

// A kept connection taken up again meets a bank that another program holds as a first open
// does: it fails with the busy message, and works once the bank is free.
void StoreTest::keptConnectionWaitsNoLongerForABusyBank()
{
    WorkingDirectory dir;
    makeBank(bank, 1, questionRange(3));
    // No wait at all, so the test takes no real time; the program waits a bounded time.
    Database::setConnectionHook([](QSqlDatabase& connection) {
        QSqlQuery(QStringLiteral("PRAGMA busy_timeout = 0"), connection);
    });
    {
        Database::KeepOpen keep;
        Database other = Database::open(bank);
        {
            // Opened and closed at once, so its idle connection is the one kept.
            Database first = Database::open(bank);
        }
        QVERIFY(Database::keepsOpen(QFileInfo(bank).absoluteFilePath()));
        other.execute(QStringLiteral("BEGIN IMMEDIATE"));
        other.execute(QStringLiteral("UPDATE exam11 SET explanation = 'held' WHERE ID = 1"));
        // This open takes up the kept connection, which must report the busy bank as a new
        // connection would.
        Database db = Database::open(bank);
        const QString update = QStringLiteral("UPDATE exam1 SET correctanswer1 = 1 WHERE ID = 2");
        try {
            db.execute(update);
            QFAIL("the write went through a held bank");
        } catch (const StoreError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("the question bank is busy")),
                     qPrintable(e.message()));
        }
        other.execute(QStringLiteral("COMMIT"));
        db.execute(update);
        QCOMPARE(scalar(db, QStringLiteral("SELECT correctanswer1 FROM exam1 WHERE ID = 2")), 1);
    }
    Database::setConnectionHook({});
}

// What is committed through a kept connection reaches the bank file itself (not only the log
// beside it) at the next quiet moment, when no other connection is in use, and at the end.
void StoreTest::quietMomentsAndTheEndPutCommitsIntoTheBankFile()
{
    WorkingDirectory dir;
    makeBank(bank, 1, questionRange(3));
    // Returns the count of tblrandom rows with that ID in a copy of the bank file alone, or -1 if
    // the copy or the query fails.
    const auto inBankFileAlone = [](int id) {
        // The bank file copied without its log: what a power loss would leave at worst. Read
        // past the store, so the kept connection stays the bank's.
        QFile::remove(QStringLiteral("alone.mdb"));
        if (!QFile::copy(bank, QStringLiteral("alone.mdb")))
            return -1;
        int count = -1;
        {
            // The connection and query live in an inner block so they are destroyed before
            // removeDatabase, which Qt requires.
            QSqlDatabase copy =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("alone"));
            copy.setDatabaseName(QStringLiteral("alone.mdb"));
            QSqlQuery q(copy);
            if (copy.open() &&
                q.exec(QStringLiteral("SELECT count(*) FROM tblrandom WHERE ID = %1").arg(id)) &&
                q.next())
                count = q.value(0).toInt();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("alone"));
        return count;
    };
    {
        Database::KeepOpen keep;
        // reader holds a second connection in use, which blocks the quiet moment.
        Database reader = Database::open(bank);
        {
            Database db = Database::open(bank);
            db.execute(QStringLiteral("INSERT INTO tblrandom VALUES (1, 1)"));
        }
        // The write-ahead log exists, and the bank file alone does not yet have the row.
        QVERIFY(QFile::exists(bank + QStringLiteral("-wal")));
        QCOMPARE(inBankFileAlone(1), 0);
        // Not quiet while another connection is in use.
        QVERIFY(!Database::checkpointWhenQuiet());
        QCoreApplication::processEvents();
        QCOMPARE(inBankFileAlone(1), 0);
        // Closing the reader leaves no connection in use.
        reader.close();
        // The last connection in use has closed: the event loop's next turn copies the log.
        QCoreApplication::processEvents();
        QCOMPARE(inBankFileAlone(1), 1);

        {
            Database db = Database::open(bank);
            db.execute(QStringLiteral("INSERT INTO tblrandom VALUES (2, 2)"));
        }
        // The second insert is not in the bank file straight away; it waits for the next quiet
        // moment or the end.
        QCOMPARE(inBankFileAlone(2), 0);
    }
    // The end closes the kept connection: the log is copied and removed.
    QVERIFY(!QFile::exists(bank + QStringLiteral("-wal")));
    QCOMPARE(inBankFileAlone(2), 1);
}

QTEST_MAIN(StoreTest)
#include "test_store.moc"
