// The progress history's asked questions: what record() writes and keeps together, where each
// question stands after several runs, and histories written by an older or a newer program.
#include "progress/History.h"
#include "store/BankGuard.h"
#include "store/StoreError.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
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
using Answers = QVector<QPair<QString, bool>>; // the day, and right or wrong
// These aliases are used as QTest data columns, which need them registered as metatypes for
// addColumn and QFETCH.
Q_DECLARE_METATYPE(Answers)
Q_DECLARE_METATYPE(Run)
Q_DECLARE_METATYPE(Runs)
Q_DECLARE_METATYPE(Refs)

namespace {

// An asked question with given answer "A" and 7 seconds unless told otherwise. The braces follow
// AskedQuestion's member order: reference, given, right, seconds, marked. An empty given is a
// question left unanswered.
AskedQuestion asked(int exam, qint64 id, bool right, bool marked = false,
                    const QString& given = QStringLiteral("A"), int seconds = 7)
{
    return {{exam, id}, given, right, seconds, marked};
}

// Builds an attempt whose totals agree with its questions. The score is right answers per
// thousand, so 2 right of 3 give 666, and a run of no questions scores 0 rather than dividing by
// zero. Only an exam has pass mark 690 and can pass; a practice session has exam 0 and pass mark
// 0, and one category, "Networks", holds the right and asked counts.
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
    // The ID is the one record() returned for this attempt.
    a.id = id;
    a.questions.clear();
    return a;
}

// Every row of a statement on the file, fields joined by "|", as another program reads them.
QStringList rowsOf(const QString& file, const QString& sql)
{
    // A separate read-only connection named "raw", so reading cannot change the file under test.
    // The inner block destroys the QSqlDatabase and QSqlQuery before removeDatabase, as Qt
    // requires of a connection being removed. A failing statement adds an "error: " row so a
    // comparison fails with the message shown, and a file that cannot be opened gives no rows.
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

// A QSet has no order, so references are sorted by exam and then ID to match the Refs the tests
// list in that order.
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
    // With no user_version set the file stays at SQLite's default 0, and it has no kind column and
    // no asked_question table. The row matches version0Attempt field by field.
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
    // The attempt attempts() should read from writeVersion0's file: the same values, no questions,
    // and no kind set.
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

// right is quoted because RIGHT is an SQL keyword.
const QString askedRows = QStringLiteral(
    "SELECT attempt_id, position, exam_table, question_id, given, \"right\", seconds, marked "
    "FROM asked_question ORDER BY attempt_id, position");
// The count of each due day as the file keeps it, and as the standings give it.
const QString dueDayRows =
    QStringLiteral("SELECT exam_table, due, questions FROM due_day ORDER BY exam_table, due");
const QString dueDaysFromStandings =
    QStringLiteral("SELECT exam_table, due, count(*) FROM question_standing WHERE due IS NOT NULL "
                   "GROUP BY exam_table, due ORDER BY exam_table, due");

// The questions of `exams` due on `today`, counted from every question's standing.
int dueFromStandings(const History& history, QDate today, const QVector<int>& exams)
{
    int due = 0;
    for (const QuestionStanding& q : history.standings())
        due += q.review.due.isValid() && q.review.due <= today && exams.contains(q.ref.exam);
    return due;
}

const QString standingRows =
    QStringLiteral("SELECT exam_table, question_id, last_right, ever_marked, asked, last_attempt "
                   "FROM question_standing ORDER BY exam_table, question_id");

} // namespace

// No init or cleanup: each test makes its own working directory and history file.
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
    void reviewStateFollowsTheAnswers_data();
    void reviewStateFollowsTheAnswers();
    void aHistoryWithoutReviewStatesGetsThemFromItsAnswers();
    void dueQuestionsMostOverdueFirst();
    void theCountOfEachDueDayFollowsTheStandings_data();
    void theCountOfEachDueDayFollowsTheStandings();
    void aHistoryWithoutDueDaysIsCountedThenUpgraded();
    void aDueDayThatIsAViewMadeToLoopIsStopped();
    void eachQuestionSetIsReadAsTheStandingsHaveIt();
    void theStandingOfEachCategoryFollowsTheAttempts_data();
    void theStandingOfEachCategoryFollowsTheAttempts();
    void aHistoryWithoutCategoryStandingsIsReadThenUpgraded();
    void theDueLimitIsKeptAndCheckedOnRead();
    void askedQuestionsExportAsCsv();
};

void QuestionHistoryTest::recordWritesEveryAskedQuestion()
{
    WorkingDirectory dir;
    const History history(dir.file(QStringLiteral("h.db")));
    QCOMPARE(history.questionHistory().answered().size(), 0); // none before the file exists
    const Attempt exam =
        run(RunKind::Exam, {asked(1, 12, true, false, "A", 30), asked(1, 40, false, true, "BD", 0),
                            asked(1, 7, false, false, QString(), 5)});
    const Attempt practice =
        run(RunKind::Practice, {asked(3, 12, true, true, "C", 2)}, "2026-04-02T10:00:00");
    const qint64 first = history.record(exam);
    const qint64 second = history.record(practice);
    // The practice session, the later of the two, comes first. Each attempt comes back with its
    // record() ID and without its questions.
    QCOMPARE(history.attempts(),
             (QVector<Attempt>{readBack(practice, second), readBack(exam, first)}));
    // Positions count from 0 within each attempt. The exam appears as "exam" plus its number,
    // right and marked as 1 or 0, and an unanswered question's given answer as an empty field.
    QCOMPARE(rowsOf(history.path(), askedRows),
             (QStringList{QStringLiteral("%1|0|exam1|12|A|1|30|0").arg(first),
                          QStringLiteral("%1|1|exam1|40|BD|0|0|1").arg(first),
                          QStringLiteral("%1|2|exam1|7||0|5|0").arg(first),
                          QStringLiteral("%1|0|exam3|12|C|1|2|1").arg(second)}));
    // The kind is stored as text.
    QCOMPARE(rowsOf(history.path(), QStringLiteral("SELECT kind FROM attempt ORDER BY id")),
             (QStringList{"exam", "practice"}));
    // A new file is written at version 5.
    QCOMPARE(rowsOf(history.path(), QStringLiteral("PRAGMA user_version")), QStringList{"5"});
}

void QuestionHistoryTest::aFailedRecordLeavesNothing_data()
{
    QTest::addColumn<bool>("old");        // a version 0 history, upgraded by the record
    QTest::addColumn<QString>("failure"); // what makes the record fail
    QTest::addColumn<QString>("reason");  // in the message
    // Aborts at position 2, the third question of the practice session, after its first two were
    // inserted, so the record fails partway through.
    const QString third =
        QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON asked_question WHEN NEW.position = 2 "
                       "BEGIN SELECT RAISE(ABORT, 'no room for the third question'); END");
    // The first record already gave question (1, 1) a standing, and the practice session asks it
    // again. Its standing is updated and the trigger fires.
    const QString standing =
        QStringLiteral("CREATE TRIGGER fail BEFORE UPDATE ON question_standing "
                       "BEGIN SELECT RAISE(ABORT, 'no room for the standing'); END");
    // The version 0 file has attempt_category, so inserting the attempt's category fails.
    const QString category =
        QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON attempt_category "
                       "BEGIN SELECT RAISE(ABORT, 'no room for the category'); END");
    QTest::newRow("at the third asked question") << false << third << "the third question";
    QTest::newRow("at a standing updated") << false << standing << "the standing";
    QTest::newRow("old history, at its category") << true << category << "the category";
    // Made read-only through file permissions rather than a trigger.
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
        // The new file gets an attempt with standings for questions (1, 1) and (1, 2), to be
        // updated or kept.
        history.record(run(RunKind::Exam, {asked(1, 1, false), asked(1, 2, false)}));
    }
    if (failure == QLatin1String("read-only"))
        QVERIFY(QFile::setPermissions(history.path(), QFile::ReadOwner | QFile::ReadGroup));
    else
        executePastTheStore(history.path(), {failure});
    // File bytes, attempts and standings are taken before the record so each can be shown
    // unchanged after it.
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
        // The message names the run that was lost, here a practice session.
        QVERIFY2(e.message().contains(QStringLiteral("this practice session is not kept")),
                 qPrintable(e.message()));
    }
    // Unchanged bytes show that no part of the record, the upgrade included, was left in the file,
    // not only the failing table.
    QCOMPARE(fileDigest(history.path()), before);
    QCOMPARE(history.attempts(), attempts);
    QCOMPARE(sorted(history.questionHistory().answered()), sorted(standing.answered()));
    QCOMPARE(sorted(history.questionHistory().wrong()), sorted(standing.wrong()));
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
    // A question left unanswered counts as wrong.
    QTest::newRow("not answered is wrong")
        << Runs{{asked(1, 4, false, false, QString())}} << Refs{{1, 4}} << Refs{{1, 4}} << Refs{};
    // Once marked, a question stays marked.
    QTest::newRow("a mark sticks after a run without it")
        << Runs{{asked(1, 4, true, true)}, {asked(1, 4, true, false)}} << Refs{{1, 4}} << Refs{}
        << Refs{{1, 4}};
    // ID 9 in three exams stands three times: wrong in exams 1 and 3, marked in exam 2.
    QTest::newRow("the same ID in two exams is two questions")
        << Runs{{asked(1, 9, false), asked(2, 9, true, true)}, {asked(3, 9, false)}}
        << Refs{{1, 9}, {2, 9}, {3, 9}} << Refs{{1, 9}, {3, 9}} << Refs{{2, 9}};
    // Question 1 is not asked in the second run and keeps its wrong standing; question 2 keeps its
    // mark though now answered right.
    QTest::newRow("questions of other runs keep their standing")
        << Runs{{asked(1, 1, false), asked(1, 2, false, true)},
                {asked(1, 2, true), asked(1, 3, true)}}
        << Refs{{1, 1}, {1, 2}, {1, 3}} << Refs{{1, 1}} << Refs{{1, 2}};
    // One attempt with no questions leaves no standing.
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
    QCOMPARE(sorted(standing.answered()), answered);
    QCOMPARE(sorted(standing.wrong()), wrong);
    QCOMPARE(sorted(standing.marked()), marked);
}

void QuestionHistoryTest::anOldHistoryIsReadAndUpgradedOnItsNextRecord()
{
    WorkingDirectory dir;
    const History history(dir.file(QStringLiteral("h.db")));
    writeVersion0(history.path());
    const QByteArray before = fileDigest(history.path());
    // Read as it is, and left as it is by reading.
    QCOMPARE(history.attempts(), QVector<Attempt>{version0Attempt()});
    QVERIFY(history.questionHistory().answered().isEmpty());
    // Reading an old file leaves its bytes unchanged; only a record upgrades it.
    QCOMPARE(fileDigest(history.path()), before);

    const Attempt practice = run(RunKind::Practice, {asked(2, 8, false, true)});
    const qint64 id = history.record(practice);
    // The old attempt is still read beside the new one after the upgrade.
    QCOMPARE(history.attempts(), (QVector<Attempt>{readBack(practice, id), version0Attempt()}));
    QCOMPARE(sorted(history.questionHistory().wrong()), (Refs{{2, 8}}));
    QCOMPARE(sorted(history.questionHistory().marked()), (Refs{{2, 8}}));
    QCOMPARE(rowsOf(history.path(), QStringLiteral("PRAGMA user_version")), QStringList{"5"});
    // Exam 2 question 8: last_right 0, ever_marked 1, asked once, last asked in the new attempt.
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
    // The newer file is still read: its attempt and its wrong question come back.
    QCOMPARE(history.attempts(), QVector<Attempt>{readBack(exam, id)});
    QCOMPARE(sorted(history.questionHistory().wrong()), (Refs{{1, 3}}));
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

void QuestionHistoryTest::reviewStateFollowsTheAnswers_data()
{
    QTest::addColumn<Answers>("answers"); // one run each, in order
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("due");
    QTest::addColumn<int>("wrong");
    // These rows give the boxes' waits: box 1 one day, box 2 three, box 3 seven, box 4 fourteen
    // and box 5 thirty. A first right answer enters box 2.
    QTest::newRow("first right: box 2, three days")
        << Answers{{"2026-04-01", true}} << 2 << "2026-04-04" << 0;
    QTest::newRow("first wrong: box 1, next day")
        << Answers{{"2026-04-01", false}} << 1 << "2026-04-02" << 1;
    // Right on 04-01 gives box 2, due 04-04. Right then gives box 3, due 04-11, and right again
    // box 4, due 04-25.
    QTest::newRow("up a box at each right answer")
        << Answers{{"2026-04-01", true}, {"2026-04-04", true}, {"2026-04-11", true}} << 4
        << "2026-04-25" << 0;
    // From box 5 a right answer on 05-25 stays in box 5 and waits thirty days, to 06-24.
    QTest::newRow("the top box keeps a month") << Answers{{"2026-04-01", true},
                                                          {"2026-04-04", true},
                                                          {"2026-04-11", true},
                                                          {"2026-04-25", true},
                                                          {"2026-05-25", true}}
                                               << 5 << "2026-06-24" << 0;
    // A wrong answer drops it to box 1, due the next day, 04-12.
    QTest::newRow("wrong sends it back to box 1")
        << Answers{{"2026-04-01", true}, {"2026-04-04", true}, {"2026-04-11", false}} << 1
        << "2026-04-12" << 1;
    // Two wrongs keep box 1; the right on 04-03 lifts it to box 2, due 04-06, and the wrong count
    // is 2.
    QTest::newRow("right after wrong climbs from box 1")
        << Answers{{"2026-04-01", false}, {"2026-04-02", false}, {"2026-04-03", true}} << 2
        << "2026-04-06" << 2;
    // A second right on the same day still moves up, to box 3, seven days from 04-01.
    QTest::newRow("answered again before it was due")
        << Answers{{"2026-04-01", true}, {"2026-04-01", true}} << 3 << "2026-04-08" << 0;
    // One day after 2028-02-28 is the leap day 02-29.
    QTest::newRow("a leap day") << Answers{{"2028-02-28", false}} << 1 << "2028-02-29" << 1;
}

// Exams and practice sessions alike move a question through the boxes, from the day of each
// answer (never today's date).
void QuestionHistoryTest::reviewStateFollowsTheAnswers()
{
    QFETCH(Answers, answers);
    QFETCH(int, box);
    QFETCH(QString, due);
    QFETCH(int, wrong);
    WorkingDirectory dir;
    const History history(dir.file(QStringLiteral("h.db")));
    // Each run also asks question (2, 4), right, so two standings exist. Question (1, 4) comes
    // first by exam and is standings[0].
    for (int i = 0; i < answers.size(); ++i)
        history.record(run(i % 2 ? RunKind::Practice : RunKind::Exam,
                           {asked(1, 4, answers[i].second), asked(2, 4, true)},
                           answers[i].first + QStringLiteral("T23:59:59")));
    const QVector<QuestionStanding> standings = history.standings();
    QCOMPARE(standings.size(), 2);
    const QuestionStanding& q = standings[0];
    QCOMPARE(q.ref, (QuestionRef{1, 4}));
    QCOMPARE(q.review.box, box);
    QCOMPARE(q.review.due, QDate::fromString(due, Qt::ISODate));
    QCOMPARE(q.wrong, wrong);
    // asked counts every run and lastRight follows the final answer.
    QCOMPARE(q.asked, int(answers.size()));
    QCOMPARE(q.lastRight, answers.last().second);
}

// A history written before review states were kept: read, they are worked out from its
// answers, leaving the file as it is; its next record keeps them, and goes on from them.
void QuestionHistoryTest::aHistoryWithoutReviewStatesGetsThemFromItsAnswers()
{
    WorkingDirectory dir;
    const History history(dir.file(QStringLiteral("h.db")));
    history.record(run(RunKind::Practice, {asked(1, 1, false, true), asked(3, 2, true)},
                       "2026-04-01T10:00:00"));
    history.record(
        run(RunKind::Exam, {asked(1, 1, true), asked(1, 2, false)}, "2026-04-05T10:00:00"));
    const QVector<QuestionStanding> kept = history.standings();
    // (1, 1) was wrong on 04-01 and right on 04-05, so it sits in box 2, due three days later on
    // 04-08.
    QCOMPARE(kept[0].review, (ReviewState{2, QDate(2026, 4, 8)}));
    // Drops the review columns, the due and category tables, the two indexes and the setting
    // table, and sets version 1.
    executePastTheStore(
        history.path(),
        {QStringLiteral("DROP INDEX question_wrong"), QStringLiteral("DROP INDEX question_marked"),
         QStringLiteral("DROP TABLE category_standing"), QStringLiteral("DROP TABLE due_day"),
         QStringLiteral("DROP INDEX question_due"),
         QStringLiteral("ALTER TABLE question_standing DROP COLUMN wrong"),
         QStringLiteral("ALTER TABLE question_standing DROP COLUMN box"),
         QStringLiteral("ALTER TABLE question_standing DROP COLUMN due"),
         QStringLiteral("DROP TABLE setting"), QStringLiteral("PRAGMA user_version = 1")});
    const QByteArray before = fileDigest(history.path());
    QCOMPARE(history.standings(), kept);
    // On 04-08 all three are due: (1, 1) on 04-08, (1, 2), wrong on 04-05, on 04-06, and (3, 2),
    // right on 04-01, on 04-04.
    QCOMPARE(history.dueCount(QDate(2026, 4, 8), {1, 2, 3}), 3);
    QCOMPARE(fileDigest(history.path()), before);

    // The record upgrades the file to 5 and goes on from the worked-out state. (1, 2), in box 1
    // and answered right on 04-07, enters box 2, due 04-10.
    history.record(run(RunKind::Exam, {asked(1, 2, true)}, "2026-04-07T10:00:00"));
    QCOMPARE(rowsOf(history.path(), QStringLiteral("PRAGMA user_version")), QStringList{"5"});
    QVector<QuestionStanding> now = kept;
    now[1].review = {2, QDate(2026, 4, 10)}; // wrong, then right
    now[1].asked = 2;
    now[1].lastRight = true;
    QCOMPARE(history.standings(), now);
}

void QuestionHistoryTest::dueQuestionsMostOverdueFirst()
{
    WorkingDirectory dir;
    const History history(dir.file(QStringLiteral("h.db")));
    const QDate today(2026, 5, 1);
    QCOMPARE(history.dueCount(today, {1, 2, 3}), 0); // before the file exists
    QVERIFY(history.nextDue(today, {1, 2, 3}).isNull());
    history.record(run(RunKind::Exam, {asked(1, 1, false)}, "2026-04-20T10:00:00"));    // 04-21
    history.record(run(RunKind::Exam, {asked(2, 3, false)}, "2026-04-25T10:00:00"));    // 04-26
    history.record(run(RunKind::Practice, {asked(1, 2, true)}, "2026-04-28T10:00:00")); // 05-01
    history.record(run(RunKind::Practice, {asked(3, 4, true), asked(2, 5, false)},
                       "2026-04-30T10:00:00")); // 05-03 and 05-01

    // Four are due by 05-01: one on 04-21, one on 04-26 and two on 05-01; the one due 05-03 is not
    // yet.
    QCOMPARE(history.dueCount(today, {1, 2, 3}), 4);
    // Exam 1 alone has (1, 1), due 04-21, and (1, 2), due 05-01.
    QCOMPARE(history.dueCount(today, {1}), 2);
    // Ten days earlier, on 04-21, only the first question is due.
    QCOMPARE(history.dueCount(today.addDays(-10), {1, 2, 3}), 1); // only 04-21 by then
    // Ties on the day go by exam, then ID.
    QCOMPARE(history.dueQuestions(today, {1, 2, 3}, 20), (Refs{{1, 1}, {2, 3}, {1, 2}, {2, 5}}));
    // The limit keeps the three most overdue.
    QCOMPARE(history.dueQuestions(today, {1, 2, 3}, 3), (Refs{{1, 1}, {2, 3}, {1, 2}}));
    QCOMPARE(history.dueQuestions(today, {2}, 20), (Refs{{2, 3}, {2, 5}}));
    // The next due day is the first one after today: 05-03, from exam 3 alone, so exams 1 and 2
    // have none.
    QCOMPARE(history.nextDue(today, {1, 2, 3}), QDate(2026, 5, 3));
    QVERIFY(history.nextDue(today, {1, 2}).isNull());
    const QuestionHistory known = history.questionHistory(today);
    QCOMPARE(known.due().size(), 4);
    // The due map gives each due question its due day.
    QCOMPARE(known.due().value({2, 3}), QDate(2026, 4, 26));
    QVERIFY(history.questionHistory().due().isEmpty()); // read for no day
}

void QuestionHistoryTest::theCountOfEachDueDayFollowsTheStandings_data()
{
    QTest::addColumn<Runs>("runs"); // one a day from 2026-04-01
    const Run mixed = {asked(1, 1, true), asked(1, 2, false), asked(2, 1, true, true)};
    // Asked daily, the right questions climb boxes and the wrong one stays in box 1, so days move
    // as the counts change.
    QTest::newRow("the same questions every day") << Runs{mixed, mixed, mixed, mixed};
    QTest::newRow("right, then wrong, moving days back") << Runs{
        {asked(1, 1, true)}, {asked(1, 1, true)}, {asked(1, 1, false)}, {asked(1, 1, true)}};
    QTest::newRow("new questions beside old ones")
        << Runs{mixed, {asked(3, 9, false), asked(1, 2, true)}, {asked(2, 7, true)}, mixed};
    // The same question asked twice in one run, right then wrong.
    QTest::newRow("a question twice in one run")
        << Runs{{asked(1, 4, true), asked(1, 4, false)}, {asked(1, 4, true)}};
}

void QuestionHistoryTest::theCountOfEachDueDayFollowsTheStandings()
{
    QFETCH(Runs, runs);
    WorkingDirectory dir;
    const History history(dir.file(QStringLiteral("h.db")));
    const QDate first(2026, 4, 1);
    for (int k = 0; k < runs.size(); ++k) {
        // runs[k] is recorded on the k-th day from 04-01, exams and practice alternating.
        history.record(run(k % 2 ? RunKind::Practice : RunKind::Exam, runs[k],
                           first.addDays(k).toString(Qt::ISODate) + QStringLiteral("T10:00:00")));
        // After every record the counts kept are the counts of the standings, none of them 0.
        const QStringList kept = rowsOf(history.path(), dueDayRows);
        QCOMPARE(kept, rowsOf(history.path(), dueDaysFromStandings));
        for (const QString& row : kept)
            QVERIFY2(!row.endsWith(QStringLiteral("|0")), qPrintable(row));
        // Checked every third day from 04-01 to 05-10, for three sets of exams, against the count
        // worked out from the standings.
        for (int day = 0; day < 40; day += 3)
            for (const QVector<int>& exams : {QVector<int>{1, 2, 3}, QVector<int>{1}, {2, 3}})
                QCOMPARE(history.dueCount(first.addDays(day), exams),
                         dueFromStandings(history, first.addDays(day), exams));
    }
}

void QuestionHistoryTest::aHistoryWithoutDueDaysIsCountedThenUpgraded()
{
    WorkingDirectory dir;
    const History history(dir.file(QStringLiteral("h.db")));
    history.record(run(RunKind::Exam, {asked(1, 1, false), asked(2, 2, true)},
                       "2026-04-01T10:00:00")); // due 04-02 and 04-04
    // As the program before the count of each day wrote it.
    executePastTheStore(history.path(), {QStringLiteral("DROP INDEX question_wrong"),
                                         QStringLiteral("DROP INDEX question_marked"),
                                         QStringLiteral("DROP TABLE category_standing"),
                                         QStringLiteral("DROP TABLE due_day"),
                                         QStringLiteral("PRAGMA user_version = 2")});
    const QByteArray before = fileDigest(history.path());
    // By 04-03 only (1, 1), due 04-02, is due; (2, 2), due 04-04, gives the next due day.
    QCOMPARE(history.dueCount(QDate(2026, 4, 3), {1, 2, 3}), 1);
    QCOMPARE(history.nextDue(QDate(2026, 4, 3), {1, 2, 3}), QDate(2026, 4, 4));
    QCOMPARE(fileDigest(history.path()), before);

    history.record(run(RunKind::Practice, {asked(3, 5, true)}, "2026-04-02T10:00:00")); // 04-05
    QCOMPARE(rowsOf(history.path(), QStringLiteral("PRAGMA user_version")), QStringList{"5"});
    // The record rebuilds due_day from every standing, not just the new question.
    QCOMPARE(rowsOf(history.path(), dueDayRows),
             (QStringList{"exam1|2026-04-02|1", "exam2|2026-04-04|1", "exam3|2026-04-05|1"}));
    QCOMPARE(history.dueCount(QDate(2026, 4, 4), {1, 2, 3}), 2);
    QCOMPARE(history.nextDue(QDate(2026, 4, 4), {1, 2, 3}), QDate(2026, 4, 5));
    QVERIFY(history.nextDue(QDate(2026, 4, 4), {1, 2}).isNull());
}

void QuestionHistoryTest::aDueDayThatIsAViewMadeToLoopIsStopped()
{
    WorkingDirectory dir;
    const History history(dir.file(QStringLiteral("h.db")));
    history.record(run(RunKind::Exam, {asked(1, 1, false)}, "2026-04-01T10:00:00"));
    // A view in due_day's place whose recursive query never ends, so reading it runs until
    // something stops it.
    executePastTheStore(
        history.path(),
        {QStringLiteral("DROP TABLE due_day"),
         QStringLiteral("CREATE VIEW due_day AS WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL "
                        "SELECT x + 1 FROM r) SELECT 'exam1' AS exam_table, '2026-01-01' AS due, "
                        "x AS questions FROM r")});
    // Each statement may run for 300 ms before it is stopped and reported; the budget is set back
    // to 8000 ms below.
    BankGuard::setStatementBudgetMs(300);
    QElapsedTimer clock;
    clock.start();
    try {
        history.dueCount(QDate(2026, 4, 3), {1, 2, 3});
        QFAIL("a count that never ends was given");
    } catch (const StoreError& e) {
        // The error names the history file.
        QVERIFY2(e.message().contains(history.path()), qPrintable(e.message()));
    }
    BankGuard::setStatementBudgetMs(8000);
    // The count was stopped long before the run could hang on it.
    QVERIFY(clock.elapsed() < 5000);
}

namespace {

using Categories = QVector<CategoryResult>;
using Timed = QVector<QPair<QString, Categories>>; // when, and the categories of an attempt

// The standings kept beside the attempts are those worked out from every attempt's categories.
void compareStandings(const QVector<CategoryStanding>& kept,
                      const QVector<CategoryStanding>& worked)
{
    QCOMPARE(kept.size(), worked.size());
    for (int k = 0; k < kept.size(); ++k) {
        QCOMPARE(kept[k].name, worked[k].name);
        QCOMPARE(kept[k].attempts, worked[k].attempts);
        QCOMPARE(kept[k].latest, worked[k].latest);
        // Averages are compared within 1e-9, since the stored standing and the one worked out from
        // the attempts may round differently.
        QVERIFY2(qAbs(kept[k].average - worked[k].average) < 1e-9,
                 qPrintable(QStringLiteral("%1: %2 kept, %3 worked out")
                                .arg(kept[k].name)
                                .arg(kept[k].average)
                                .arg(worked[k].average)));
    }
}

} // namespace
// Registered so Timed can be a QTest data column.
Q_DECLARE_METATYPE(Timed)

void QuestionHistoryTest::eachQuestionSetIsReadAsTheStandingsHaveIt()
{
    WorkingDirectory dir;
    const History history(dir.file(QStringLiteral("h.db")));
    history.record(run(RunKind::Exam,
                       {asked(1, 1, true, true), asked(1, 2, false), asked(2, 2, false, true)},
                       "2026-04-01T10:00:00"));
    history.record(
        run(RunKind::Practice, {asked(1, 2, true), asked(3, 7, false)}, "2026-04-03T10:00:00"));
    const QDate today(2026, 4, 4);
    // Standings: (1, 1) right on 04-01, due 04-04; (1, 2) wrong, then right on 04-03, due 04-06.
    // (2, 2) wrong on 04-01, due 04-02; (3, 7) wrong on 04-03, due 04-04.
    const QuestionHistory known = history.questionHistory(today);
    // Read when first asked for, after the copy: the copy shares what is read.
    const QuestionHistory copy = known;
    QSet<QuestionRef> answered, wrong, marked;
    QHash<QuestionRef, QDate> due;
    // The expected sets are built from standings(): wrong means wrong the last time, and due means
    // due on or before today.
    for (const QuestionStanding& q : history.standings()) {
        answered.insert(q.ref);
        if (!q.lastRight)
            wrong.insert(q.ref);
        if (q.marked)
            marked.insert(q.ref);
        if (q.review.due.isValid() && q.review.due <= today)
            due.insert(q.ref, q.review.due);
    }
    QCOMPARE(known.answered(), answered);
    QCOMPARE(known.wrong(), wrong);
    QCOMPARE(known.marked(), marked);
    QCOMPARE(known.due(), due);
    QCOMPARE(due.size(), 3); // due 04-02, 04-04 and 04-04; the one due 04-06 is not yet
    QCOMPARE(&copy.wrong(), &known.wrong());
    // A default-constructed history gives empty sets.
    QVERIFY(QuestionHistory().wrong().isEmpty());
}

void QuestionHistoryTest::theStandingOfEachCategoryFollowsTheAttempts_data()
{
    QTest::addColumn<Timed>("attempts");
    const Categories two = {{QStringLiteral("Networks"), 3, 4}, {QStringLiteral("Storage"), 1, 3}};
    // Networks appears three times, and the 04-02 attempt asks only Networks, so Storage misses an
    // attempt.
    QTest::newRow("in order of time")
        << Timed{{"2026-04-01T10:00:00", two},
                 {"2026-04-02T10:00:00", {{QStringLiteral("Networks"), 0, 2}}},
                 {"2026-04-03T10:00:00", two}};
    // A later record of an earlier time is not the latest; one of the same time is.
    QTest::newRow("recorded out of order")
        << Timed{{"2026-04-05T10:00:00", {{QStringLiteral("Networks"), 2, 2}}},
                 {"2026-04-01T10:00:00", {{QStringLiteral("Networks"), 0, 5}}},
                 {"2026-04-05T10:00:00", {{QStringLiteral("Storage"), 1, 1}}},
                 {"2026-04-05T10:00:00", {{QStringLiteral("Networks"), 1, 3}}}};
    // 0 of 0 in Networks, Storage listed twice in one attempt, and a category with an empty name.
    // The stored standings must treat each as categoryStandings() does.
    QTest::newRow("a category that asked nothing, one named twice, one without a name")
        << Timed{{"2026-04-01T10:00:00",
                  {{QStringLiteral("Networks"), 0, 0},
                   {QStringLiteral("Storage"), 1, 2},
                   {QStringLiteral("Storage"), 2, 2},
                   {QString(), 1, 3}}},
                 {"2026-04-02T10:00:00", {{QStringLiteral("Networks"), 1, 7}, {QString(), 0, 1}}}};
}

void QuestionHistoryTest::theStandingOfEachCategoryFollowsTheAttempts()
{
    QFETCH(Timed, attempts);
    WorkingDirectory dir;
    const History history(dir.file(QStringLiteral("h.db")));
    QVERIFY(history.categoryStandings().isEmpty()); // before the file exists
    for (const auto& [when, categories] : attempts) {
        Attempt a = run(RunKind::Exam, {asked(1, 1, true)}, when);
        a.categories = categories;
        history.record(a);
        // After each record the stored standings must equal those worked out from every attempt by
        // categoryStandings().
        compareStandings(history.categoryStandings(), categoryStandings(history.attempts()));
    }
}

void QuestionHistoryTest::aHistoryWithoutCategoryStandingsIsReadThenUpgraded()
{
    WorkingDirectory dir;
    const History history(dir.file(QStringLiteral("h.db")));
    Attempt a = run(RunKind::Exam, {asked(1, 1, true)}, "2026-04-02T10:00:00");
    a.categories = {{QStringLiteral("Networks"), 1, 4}, {QStringLiteral("Storage"), 2, 2}};
    history.record(a);
    // The second record is a day earlier, 04-01, so it is not the latest for Networks though
    // recorded later.
    a.takenAt = a.takenAt.addDays(-1);
    a.categories = {{QStringLiteral("Networks"), 3, 4}};
    history.record(a);
    // As the program before the standing of each category wrote it.
    executePastTheStore(history.path(), {QStringLiteral("DROP INDEX question_wrong"),
                                         QStringLiteral("DROP INDEX question_marked"),
                                         QStringLiteral("DROP TABLE category_standing"),
                                         QStringLiteral("PRAGMA user_version = 3")});
    const QByteArray before = fileDigest(history.path());
    // With the table missing, the standings are read from the attempts without writing.
    compareStandings(history.categoryStandings(), categoryStandings(history.attempts()));
    QCOMPARE(fileDigest(history.path()), before);

    // 04-01 plus five days is 04-06, later than both attempts before it.
    a.takenAt = a.takenAt.addDays(5);
    a.categories = {{QStringLiteral("Storage"), 0, 2}};
    history.record(a);
    QCOMPARE(rowsOf(history.path(), QStringLiteral("PRAGMA user_version")), QStringList{"5"});
    // Networks: two attempts, the latest the 04-02 one (ID 1) at 1 of 4, stored as 25. Storage:
    // two attempts, the latest the 04-06 one (ID 3) at 0 of 2, stored as 0.
    QCOMPARE(rowsOf(history.path(), QStringLiteral("SELECT name, attempts, latest, "
                                                   "latest_attempt FROM category_standing")),
             (QStringList{"Networks|2|25|1", "Storage|2|0|3"}));
    compareStandings(history.categoryStandings(), categoryStandings(history.attempts()));
}

void QuestionHistoryTest::theDueLimitIsKeptAndCheckedOnRead()
{
    WorkingDirectory dir;
    const History history(dir.file(QStringLiteral("h.db")));
    QCOMPARE(history.dueLimit(), History::defaultDueLimit); // no file yet
    history.setDueLimit(35);
    QCOMPARE(history.dueLimit(), 35);
    history.setDueLimit(5); // replaced, not added
    QCOMPARE(history.dueLimit(), 5);
    // Setting the limit writes a file but no attempt.
    QCOMPARE(history.attempts().size(), 0);
    // A value written by someone else falls back to the default.
    for (const char* stored : {"'many'", "0", "-3", "5000", "NULL", "x'3132'"}) {
        // Text, zero, a negative, a value too large, NULL and a blob, each written straight into
        // the setting.
        executePastTheStore(history.path(),
                            {QStringLiteral("UPDATE setting SET value = %1").arg(stored)});
        QCOMPARE(history.dueLimit(), History::defaultDueLimit);
    }
    // A newer version makes the file read-only to this program: the setting is refused and the
    // bytes stay as they were.
    executePastTheStore(history.path(), {QStringLiteral("PRAGMA user_version = 9")});
    const QByteArray before = fileDigest(history.path());
    QVERIFY_THROWS_EXCEPTION(StoreError, history.setDueLimit(10));
    QCOMPARE(fileDigest(history.path()), before);
}

void QuestionHistoryTest::askedQuestionsExportAsCsv()
{
    WorkingDirectory dir;
    const History history(dir.file(QStringLiteral("h.db")));
    history.record(
        run(RunKind::Practice, {asked(2, 9, true, true, "AC", 12)}, "2026-04-02T08:30:00"));
    history.record(run(RunKind::Exam,
                       {asked(1, 4, false, false, QString(), 3), asked(1, 5, true, false, "B", 40)},
                       "2026-04-01T10:00:00"));
    // Ordered by date, so the exam of 04-01, recorded second, comes first.
    const QVector<AskedRecord> records = history.askedQuestions();
    QCOMPARE(records.size(), 3);
    QCOMPARE(records[0].kind, RunKind::Exam);
    // Category names come from the bank: a formula is kept as text, a question gone has none.
    const QHash<QuestionRef, QString> categories = {{{1, 4}, QStringLiteral("=SUM(A1)")},
                                                    {{2, 9}, QStringLiteral("Storage, SAN")}};
    // Rows end in CRLF and the date and time are joined by a space. A field starting with '=' gets
    // a leading apostrophe, a field with a comma is quoted, and an unanswered given is empty; (1,
    // 5), which has no entry in the hash, gets an empty category.
    QCOMPARE(
        askedQuestionsCsv(records, categories),
        QByteArray("Date and time,Kind,Exam,Question ID,Category,Given,Right,Seconds,Marked\r\n"
                   "2026-04-01 10:00:00,Exam,1,4,'=SUM(A1),,No,3,No\r\n"
                   "2026-04-01 10:00:00,Exam,1,5,,B,Yes,40,No\r\n"
                   "2026-04-02 08:30:00,Practice,2,9,\"Storage, SAN\",AC,Yes,12,Yes\r\n"));
}

// No QApplication is needed: the history is read and written without widgets.
QTEST_GUILESS_MAIN(QuestionHistoryTest)
#include "test_questionhistory.moc"
