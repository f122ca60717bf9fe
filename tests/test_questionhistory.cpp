// The progress history's asked questions: what record() writes and keeps together, where each
// question stands after several runs, and histories written by an older or a newer program.
#include "progress/History.h"
#include "store/StoreError.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <algorithm>

using Run = QVector<AskedQuestion>;
using Runs = QVector<Run>;
using Refs = QVector<QuestionRef>;
Q_DECLARE_METATYPE(Run)
Q_DECLARE_METATYPE(Runs)
Q_DECLARE_METATYPE(Refs)

namespace {

AskedQuestion asked(int exam, qint64 id, bool right, bool marked = false,
                    const QString& given = QStringLiteral("A"), int seconds = 7)
{
    return {{exam, id}, given, right, seconds, marked};
}

Attempt run(RunKind kind, const Run& questions, const QString& when = "2026-04-01T10:00:00")
{
    Attempt a;
    a.takenAt = QDateTime::fromString(when, Qt::ISODate);
    a.edition = QStringLiteral("pro");
    a.exam = kind == RunKind::Practice ? 0 : 1;
    a.testName = QStringLiteral("Test exam");
    a.candidate = QStringLiteral("Ann");
    a.kind = kind;
    a.asked = int(questions.size());
    a.right = int(std::count_if(questions.begin(), questions.end(),
                                [](const AskedQuestion& q) { return q.right; }));
    a.score = a.asked ? a.right * 1000 / a.asked : 0;
    a.passMark = kind == RunKind::Practice ? 0 : 690;
    a.passed = kind == RunKind::Exam && a.score >= 690;
    a.secondsUsed = 95;
    a.categories = {{QStringLiteral("Networks"), a.right, a.asked}};
    a.questions = questions;
    return a;
}

// The attempt as attempts() gives it back: without its questions.
Attempt readBack(Attempt a, qint64 id)
{
    a.id = id;
    a.questions.clear();
    return a;
}

// Every row of a statement on the file, fields joined by "|", as another program reads them.
QStringList rowsOf(const QString& file, const QString& sql)
{
    QStringList rows;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (!q.exec(sql))
                rows.append(QStringLiteral("error: ") + q.lastError().text());
            while (q.next()) {
                QStringList fields;
                for (int f = 0; f < q.record().count(); ++f)
                    fields.append(q.value(f).toString());
                rows.append(fields.join(u'|'));
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    return rows;
}

Refs sorted(const QSet<QuestionRef>& set)
{
    Refs refs(set.begin(), set.end());
    std::sort(refs.begin(), refs.end(), [](const QuestionRef& a, const QuestionRef& b) {
        return std::pair(a.exam, a.id) < std::pair(b.exam, b.id);
    });
    return refs;
}

// A history as the program wrote it before it kept asked questions: version 0, one exam.
void writeVersion0(const QString& path)
{
    executePastTheStore(
        path, {QStringLiteral("CREATE TABLE attempt (id INTEGER PRIMARY KEY, taken_at TEXT NOT "
                              "NULL, edition TEXT NOT NULL, exam INTEGER NOT NULL, test_name TEXT, "
                              "candidate TEXT, score INTEGER NOT NULL, pass_mark INTEGER NOT NULL, "
                              "passed INTEGER NOT NULL, asked INTEGER NOT NULL, answered_right "
                              "INTEGER NOT NULL, seconds_used INTEGER NOT NULL)"),
               QStringLiteral("CREATE TABLE attempt_category (attempt_id INTEGER NOT NULL "
                              "REFERENCES attempt (id), position INTEGER NOT NULL, name TEXT, "
                              "answered_right INTEGER NOT NULL, total INTEGER NOT NULL, PRIMARY "
                              "KEY (attempt_id, position))"),
               QStringLiteral("INSERT INTO attempt VALUES (1, '2026-01-05T09:00:00', 'pro', 2, "
                              "'Test exam', 'Bo', 750, 690, 1, 60, 45, 1500)"),
               QStringLiteral("INSERT INTO attempt_category VALUES (1, 0, 'Storage', 9, 12)")});
}

Attempt version0Attempt()
{
    Attempt a;
    a.id = 1;
    a.takenAt = QDateTime::fromString(QStringLiteral("2026-01-05T09:00:00"), Qt::ISODate);
    a.edition = QStringLiteral("pro");
    a.exam = 2;
    a.testName = QStringLiteral("Test exam");
    a.candidate = QStringLiteral("Bo");
    a.score = 750;
    a.passMark = 690;
    a.passed = true;
    a.asked = 60;
    a.right = 45;
    a.secondsUsed = 1500;
    a.categories = {{QStringLiteral("Storage"), 9, 12}};
    return a;
}

const QString askedRows = QStringLiteral(
    "SELECT attempt_id, position, exam_table, question_id, given, \"right\", seconds, marked "
    "FROM asked_question ORDER BY attempt_id, position");
const QString standingRows =
    QStringLiteral("SELECT exam_table, question_id, last_right, ever_marked, asked, last_attempt "
                   "FROM question_standing ORDER BY exam_table, question_id");

} // namespace

class QuestionHistoryTest : public QObject {
    Q_OBJECT
private slots:
    void recordWritesEveryAskedQuestion();
    void aFailedRecordLeavesNothing_data();
    void aFailedRecordLeavesNothing();
    void standingOverSeveralRuns_data();
    void standingOverSeveralRuns();
    void anOldHistoryIsReadAndUpgradedOnItsNextRecord();
    void aNewerHistoryIsReadButNeverWritten();
};

void QuestionHistoryTest::recordWritesEveryAskedQuestion()
{
    WorkingDirectory dir;
    const History history(dir.file(QStringLiteral("h.db")));
    QCOMPARE(history.questionHistory().answered.size(), 0); // none before the file exists
    const Attempt exam =
        run(RunKind::Exam, {asked(1, 12, true, false, "A", 30), asked(1, 40, false, true, "BD", 0),
                            asked(1, 7, false, false, QString(), 5)});
    const Attempt practice =
        run(RunKind::Practice, {asked(3, 12, true, true, "C", 2)}, "2026-04-02T10:00:00");
    const qint64 first = history.record(exam);
    const qint64 second = history.record(practice);
    QCOMPARE(history.attempts(),
             (QVector<Attempt>{readBack(practice, second), readBack(exam, first)}));
    QCOMPARE(rowsOf(history.path(), askedRows),
             (QStringList{QStringLiteral("%1|0|exam1|12|A|1|30|0").arg(first),
                          QStringLiteral("%1|1|exam1|40|BD|0|0|1").arg(first),
                          QStringLiteral("%1|2|exam1|7||0|5|0").arg(first),
                          QStringLiteral("%1|0|exam3|12|C|1|2|1").arg(second)}));
    QCOMPARE(rowsOf(history.path(), QStringLiteral("SELECT kind FROM attempt ORDER BY id")),
             (QStringList{"exam", "practice"}));
    QCOMPARE(rowsOf(history.path(), QStringLiteral("PRAGMA user_version")), QStringList{"1"});
}

void QuestionHistoryTest::aFailedRecordLeavesNothing_data()
{
    QTest::addColumn<bool>("old");        // a version 0 history, upgraded by the record
    QTest::addColumn<QString>("failure"); // what makes the record fail
    QTest::addColumn<QString>("reason");  // in the message
    const QString third =
        QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON asked_question WHEN NEW.position = 2 "
                       "BEGIN SELECT RAISE(ABORT, 'no room for the third question'); END");
    const QString standing =
        QStringLiteral("CREATE TRIGGER fail BEFORE UPDATE ON question_standing "
                       "BEGIN SELECT RAISE(ABORT, 'no room for the standing'); END");
    const QString category =
        QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON attempt_category "
                       "BEGIN SELECT RAISE(ABORT, 'no room for the category'); END");
    QTest::newRow("at the third asked question") << false << third << "the third question";
    QTest::newRow("at a standing updated") << false << standing << "the standing";
    QTest::newRow("old history, at its category") << true << category << "the category";
    QTest::newRow("read-only file") << false << "read-only"
                                    << "the file is read-only.";
    QTest::newRow("old read-only file") << true << "read-only"
                                        << "the file is read-only.";
}

// Whatever fails, the attempt, its categories, its questions, their standing and an upgrade of
// an old file are all written or none of them is.
void QuestionHistoryTest::aFailedRecordLeavesNothing()
{
    QFETCH(bool, old);
    QFETCH(QString, failure);
    QFETCH(QString, reason);
    WorkingDirectory dir;
    const History history(dir.file(QStringLiteral("h.db")));
    if (old) {
        writeVersion0(history.path());
    } else {
        history.record(run(RunKind::Exam, {asked(1, 1, false), asked(1, 2, false)}));
    }
    if (failure == QLatin1String("read-only"))
        QVERIFY(QFile::setPermissions(history.path(), QFile::ReadOwner | QFile::ReadGroup));
    else
        executePastTheStore(history.path(), {failure});
    const QByteArray before = fileDigest(history.path());
    const QVector<Attempt> attempts = history.attempts();
    const QuestionHistory standing = history.questionHistory();

    const Attempt practice =
        run(RunKind::Practice, {asked(1, 1, true, true), asked(2, 5, false), asked(1, 3, true)});
    try {
        history.record(practice);
        QFAIL("the record was written");
    } catch (const StoreError& e) {
        QVERIFY2(e.message().startsWith(
                     QStringLiteral("The progress history \"%1\" could not be written: ")
                         .arg(history.path())),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("this practice session is not kept")),
                 qPrintable(e.message()));
    }
    QCOMPARE(fileDigest(history.path()), before);
    QCOMPARE(history.attempts(), attempts);
    QCOMPARE(sorted(history.questionHistory().answered), sorted(standing.answered));
    QCOMPARE(sorted(history.questionHistory().wrong), sorted(standing.wrong));
}

void QuestionHistoryTest::standingOverSeveralRuns_data()
{
    QTest::addColumn<Runs>("runs"); // in the order they are recorded
    QTest::addColumn<Refs>("answered");
    QTest::addColumn<Refs>("wrong");
    QTest::addColumn<Refs>("marked");
    QTest::newRow("wrong then right clears wrong")
        << Runs{{asked(1, 4, false)}, {asked(1, 4, true)}} << Refs{{1, 4}} << Refs{} << Refs{};
    QTest::newRow("right then wrong is wrong") << Runs{{asked(1, 4, true)}, {asked(1, 4, false)}}
                                               << Refs{{1, 4}} << Refs{{1, 4}} << Refs{};
    QTest::newRow("not answered is wrong")
        << Runs{{asked(1, 4, false, false, QString())}} << Refs{{1, 4}} << Refs{{1, 4}} << Refs{};
    QTest::newRow("a mark sticks after a run without it")
        << Runs{{asked(1, 4, true, true)}, {asked(1, 4, true, false)}} << Refs{{1, 4}} << Refs{}
        << Refs{{1, 4}};
    QTest::newRow("the same ID in two exams is two questions")
        << Runs{{asked(1, 9, false), asked(2, 9, true, true)}, {asked(3, 9, false)}}
        << Refs{{1, 9}, {2, 9}, {3, 9}} << Refs{{1, 9}, {3, 9}} << Refs{{2, 9}};
    QTest::newRow("questions of other runs keep their standing")
        << Runs{{asked(1, 1, false), asked(1, 2, false, true)},
                {asked(1, 2, true), asked(1, 3, true)}}
        << Refs{{1, 1}, {1, 2}, {1, 3}} << Refs{{1, 1}} << Refs{{1, 2}};
    QTest::newRow("a run without questions") << Runs{{}} << Refs{} << Refs{} << Refs{};
}

void QuestionHistoryTest::standingOverSeveralRuns()
{
    QFETCH(Runs, runs);
    QFETCH(Refs, answered);
    QFETCH(Refs, wrong);
    QFETCH(Refs, marked);
    WorkingDirectory dir;
    const History history(dir.file(QStringLiteral("h.db")));
    // Exams and practice sessions alike.
    for (int i = 0; i < runs.size(); ++i)
        history.record(run(i % 2 ? RunKind::Practice : RunKind::Exam, runs[i]));
    const QuestionHistory standing = history.questionHistory();
    QCOMPARE(sorted(standing.answered), answered);
    QCOMPARE(sorted(standing.wrong), wrong);
    QCOMPARE(sorted(standing.marked), marked);
}

void QuestionHistoryTest::anOldHistoryIsReadAndUpgradedOnItsNextRecord()
{
    WorkingDirectory dir;
    const History history(dir.file(QStringLiteral("h.db")));
    writeVersion0(history.path());
    const QByteArray before = fileDigest(history.path());
    // Read as it is, and left as it is by reading.
    QCOMPARE(history.attempts(), QVector<Attempt>{version0Attempt()});
    QVERIFY(history.questionHistory().answered.isEmpty());
    QCOMPARE(fileDigest(history.path()), before);

    const Attempt practice = run(RunKind::Practice, {asked(2, 8, false, true)});
    const qint64 id = history.record(practice);
    QCOMPARE(history.attempts(), (QVector<Attempt>{readBack(practice, id), version0Attempt()}));
    QCOMPARE(sorted(history.questionHistory().wrong), (Refs{{2, 8}}));
    QCOMPARE(sorted(history.questionHistory().marked), (Refs{{2, 8}}));
    QCOMPARE(rowsOf(history.path(), QStringLiteral("PRAGMA user_version")), QStringList{"1"});
    QCOMPARE(rowsOf(history.path(), standingRows),
             QStringList{QStringLiteral("exam2|8|0|1|1|%1").arg(id)});
}

void QuestionHistoryTest::aNewerHistoryIsReadButNeverWritten()
{
    WorkingDirectory dir;
    const History history(dir.file(QStringLiteral("h.db")));
    const Attempt exam = run(RunKind::Exam, {asked(1, 3, false)});
    const qint64 id = history.record(exam);
    // A later program's file: a table this one does not know, a higher version.
    executePastTheStore(history.path(), {QStringLiteral("CREATE TABLE review_state (x)"),
                                         QStringLiteral("PRAGMA user_version = 7")});
    const QByteArray before = fileDigest(history.path());
    QCOMPARE(history.attempts(), QVector<Attempt>{readBack(exam, id)});
    QCOMPARE(sorted(history.questionHistory().wrong), (Refs{{1, 3}}));
    try {
        history.record(exam);
        QFAIL("the newer history was written");
    } catch (const StoreError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("newer version of the program")),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("this exam is not kept")),
                 qPrintable(e.message()));
    }
    QCOMPARE(fileDigest(history.path()), before);
}

QTEST_GUILESS_MAIN(QuestionHistoryTest)
#include "test_questionhistory.moc"
