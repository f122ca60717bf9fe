// The progress history beside the bank and the Progress window, built once per edition.
#include "app/Windows.h"
#include "editions/Edition.h"
#include "practice/PracticeRun.h"
#include "practice/PracticeScreen.h"
#include "practice/Register.h"
#include "results/ComputeScore.h"
#include "results/ProgressWindow.h"
#include "results/RecordAttempt.h"
#include "results/ScoreSheet.h"
#include "shell/Ops.h"
#include "shell/SharedState.h"
#include "shell/WindowRegistry.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/StoreError.h"
#include "taking/ExamScreen.h"
#include "tests/support/AccessibleSupport.h"
#include "tests/support/ScreenSupport.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <sys/stat.h>

namespace {

// Categories the exam banks are built with; IDs map to them by (ID - 1) % 3, so IDs 1 and 4 fall
// in Category 0, 2 and 5 in Category 1, and 3 and 6 in Category 2. The same mapping is used by
// expectedCategories and the readiness test.
const int categoryCount = 3;

// Finds the button by object name on the named window and clicks it with the left mouse button. A
// missing button fails the test with its name in the message. QVERIFY2 returns from this helper
// only, so the caller carries on after the failure.
void press(const QString& window, const QString& name)
{
    auto* b = control<QAbstractButton>(window, name);
    QVERIFY2(b, qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

// The history path for the current bank. As the naming test shows, it sits beside the bank with
// the bank's last suffix replaced by "-history.db".
QString historyFile()
{
    return History::fileFor(bankName());
}

// Reads every attempt through a fresh History on that path, newest first. A history file that does
// not exist yet reads as empty.
QVector<Attempt> recorded()
{
    return History(historyFile()).attempts();
}

// The draw as the exam screen holds it: the IDs in tblrandom, ordered by sl_no, so position k of
// the result is the k-th question shown.
QVector<int> drawnIds()
{
    Database db = Database::open(bankName());
    QSqlQuery q = db.query(QStringLiteral("SELECT ID FROM tblrandom ORDER BY sl_no"));
    QVector<int> ids;
    while (q.next())
        ids.append(q.value(0).toInt());
    return ids;
}

// Takes exam 1 through the exam screen as `name`: the clock runs `ticks` seconds, the first
// `right` questions in draw order get choice 1 (the key) and the rest choice 2; End Exam.
// Returns the drawn IDs; the score sheet stays open.
QVector<int> takeExam(const QString& name, int right, int ticks)
{
    // The shared state is set before Form211 shows. The name given here is the candidate that the
    // recorded attempt is later compared against.
    sharedState().ExamMode = 1;
    sharedState().CandidateName = name;
    // When the screen cannot be shown, no IDs come back, so a caller's size check against drawSize
    // fails instead of the clicks below running on nothing.
    if (!windows().show(QStringLiteral("Form211")))
        return {};
    auto* screen = qobject_cast<ExamScreen*>(windows().find(QStringLiteral("Form211")));
    // Each Timer1_Timer call counts as one second. Every tick here falls on the first question, so
    // secondsUsed should equal `ticks`; for example, 30 calls give 30.
    for (int t = 0; t < ticks; ++t)
        screen->Timer1_Timer();
    // Option1 is the key, so with right = 3 the first three questions are answered right and the
    // rest wrong. The last question is not followed by Next, so End Exam is pressed on it.
    for (int n = 1; n <= drawSize; ++n) {
        press(QStringLiteral("Form211"),
              n <= right ? QStringLiteral("Option1") : QStringLiteral("Option2"));
        if (n < drawSize)
            screen->CmdNextQ_Click();
    }
    // The draw is read while the exam is still open, before End Exam is pressed.
    const QVector<int> ids = drawnIds();
    press(QStringLiteral("Form211"), QStringLiteral("cmdEndExam"));
    return ids;
}

// What the attempt's categories must hold when the first `right` of `ids` were answered right.
QVector<CategoryResult> expectedCategories(const QVector<int>& ids, int right)
{
    // Every category gets a row, including one that no drawn question falls in, with right and
    // total at zero. This matches the all-categories list the attempt is compared to.
    QVector<CategoryResult> categories;
    for (int k = 0; k < categoryCount; ++k)
        categories.append({QStringLiteral("Category %1").arg(k), 0, 0});
    // Example with ids {4, 2, 7} and right = 2. ID 4 maps to (4 - 1) % 3 = 0, so Category 0 gets
    // total 1 and right 1. ID 2 maps to 1, so Category 1 gets total 1 and right 1. ID 7 maps to 6
    // % 3 = 0, so Category 0 ends with total 2 and right 1.
    for (int i = 0; i < ids.size(); ++i) {
        CategoryResult& c = categories[(ids[i] - 1) % categoryCount];
        c.total += 1;
        // The comparison is 1 for the first `right` positions and 0 after them, so it adds
        // straight into the count.
        c.right += i < right;
    }
    return categories;
}

// The score sheet if Form3 exists and is a ScoreSheet, otherwise null. Callers check for null
// before asking whether it is visible.
ScoreSheet* scoreSheet()
{
    return qobject_cast<ScoreSheet*>(windows().find(QStringLiteral("Form3")));
}

// Every table of a bank file, schema and rows with their types, apart from the working tables
// that an exam writes by design (the draw, the shown answer, the last breakdown).
QStringList bankContents()
{
    // Each line is either "type name sql" for an entry of sqlite_master, or "table|type:value|..."
    // for a row. Keeping the Qt type name next to each value means a value rewritten with another
    // storage type shows as a change even when its text is the same.
    Database db = Database::open(bankName());
    QStringList out;
    QSqlQuery schema =
        db.query(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
    QStringList tables;
    while (schema.next()) {
        out.append(schema.value(0).toString() + u' ' + schema.value(1).toString() + u' ' +
                   schema.value(2).toString());
        // Only real tables have their rows listed; indexes and other schema entries are kept by
        // their SQL alone.
        if (schema.value(0).toString() == QLatin1String("table"))
            tables.append(schema.value(1).toString());
    }
    const QStringList working = {QStringLiteral("tblrandom"), QStringLiteral("showans"),
                                 QStringLiteral("cat_scores")};
    for (const QString& table : tables) {
        // The working tables are matched without regard to case, so a table named with other
        // capitals is still left out.
        if (working.contains(table, Qt::CaseInsensitive))
            continue;
        // The brackets quote the table name so any name can be used, and ordering by rowid keeps
        // the row order the same between the two reads being compared.
        QSqlQuery rows = db.query(QStringLiteral("SELECT * FROM [%1] ORDER BY rowid").arg(table));
        while (rows.next()) {
            QStringList fields;
            for (int f = 0; f < rows.record().count(); ++f)
                fields.append(QString::fromLatin1(rows.value(f).typeName()) + u':' +
                              rows.value(f).toString());
            out.append(table + u'|' + fields.join(u'|'));
        }
    }
    return out;
}

// Reads CSV as RFC 4180 has it: quoted fields may hold commas, doubled quotes and line ends.
QVector<QStringList> parseCsv(const QString& text)
{
    // A small state machine: `quoted` is true between an opening quote and its closing quote.
    // `field` and `row` collect text until a comma or a CRLF ends them.
    QVector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote stands for one quote character and the second one is
            // skipped. Commas, a lone CR and LF are all kept as text there.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row.append(field);
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row.append(field);
            rows.append(row);
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // Text that does not end in CRLF still yields its last row, and a trailing comma still yields
    // an empty last field: "a," gives {"a", ""}. After a final CRLF both are empty, so no extra
    // empty row is added.
    if (!field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

Attempt sampleAttempt(int exam, int score, const QString& when,
                      const QVector<CategoryResult>& categories)
{
    // A complete attempt with fixed values that tests change field by field. Pass mark 690 makes
    // 700 pass and 650 fail. right is score * 60 / 1000, so 650 gives 39, 700 gives 42 and -50
    // gives -3 (integer division truncates toward zero). 1234 seconds shows as 00:20:34 (20 * 60 +
    // 34).
    Attempt a;
    a.takenAt = QDateTime::fromString(when, Qt::ISODate);
    a.edition = QStringLiteral("pro");
    a.exam = exam;
    a.testName = QStringLiteral("Test exam");
    a.candidate = QStringLiteral("Ann");
    a.score = score;
    a.passMark = 690;
    a.passed = score >= 690;
    a.asked = 60;
    a.right = score * 60 / 1000;
    a.secondsUsed = 1234;
    a.categories = categories;
    return a;
}

// Every row of a statement on the history file, fields joined by "|", read past the program.
QStringList historyRows(const QString& sql)
{
    // Reads through its own SQLite connection, opened read-only, so what the program stored is
    // checked without going through History.
    QStringList rows;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("history rows"));
        db.setDatabaseName(historyFile());
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            // A failed statement becomes an "error: ..." row, so a comparison against expected
            // rows fails and shows the driver's text. If the file cannot be opened, the list comes
            // back empty.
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
    QSqlDatabase::removeDatabase(QStringLiteral("history rows"));
    return rows;
}

QAction* menuItem(const QString& name)
{
    // Menu actions are found by object name under Form1, the window that init shows before every
    // test.
    return windows().window(QStringLiteral("Form1"))->findChild<QAction*>(name);
}

// Every cell of a table, a row a line, cells joined by "|".
QStringList tableRows(const QAbstractItemModel* model)
{
    // Rows and columns come from the model as displayed text. An empty model gives an empty list.
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells.append(model->index(r, c).data().toString());
        rows.append(cells.join(u'|'));
    }
    return rows;
}

// A practice run of exam 1's questions, each given as (ID, right), on `day` of March 2026.
Attempt practiceRun(int day, const QVector<std::pair<qint64, bool>>& answers)
{
    // The day is padded to two digits, so day 1 gives "2026-03-01T09:00:00". Exam 0 is passed
    // through sampleAttempt.
    Attempt a =
        sampleAttempt(0, 0, QStringLiteral("2026-03-%1T09:00:00").arg(day, 2, 10, QChar(u'0')), {});
    a.kind = RunKind::Practice;
    a.passMark = 0;
    a.passed = false;
    a.asked = int(answers.size());
    a.right = 0;
    // Each answer becomes an asked question of exam 1: given "A" when right and "B" when wrong, 5
    // seconds on screen, not marked.
    for (const auto& [id, right] : answers) {
        a.questions.append(
            {{1, id}, right ? QStringLiteral("A") : QStringLiteral("B"), right, 5, false});
        a.right += right ? 1 : 0;
    }
    // Score in thousandths: 2 right of 5 gives 2 * 1000 / 5 = 400. A run with no answers scores 0
    // instead of dividing by zero.
    a.score = a.asked ? a.right * 1000 / a.asked : 0;
    // All of a run's answers are filed under one "Category 0" entry, whatever category the bank
    // gives each question.
    a.categories = {{QStringLiteral("Category 0"), a.right, a.asked}};
    return a;
}

// Three practice runs over exam 1 of a bank of six questions in three categories (IDs 1 and 4
// in Category 0, 2 and 5 in Category 1, 3 and 6 in Category 2), and twice a question the bank
// does not hold (ID 99). Where each question stands after them:
//   ID 1  asked 2, wrong 0, right on its latest try
//   ID 2  asked 3, wrong 3, wrong on its latest try
//   ID 3  asked 1, wrong 1, wrong
//   ID 4  asked 1, wrong 1, wrong
//   ID 5  asked 2, wrong 1, right
//   ID 99 asked 2, wrong 2, wrong (left out everywhere)
void recordThreeRuns(const History& history)
{
    // The runs are dated the 1st, 2nd and 3rd, so in newest-first order the single-question run
    // comes first and sets ID 2's latest try.
    history.record(practiceRun(1, {{1, true}, {4, false}, {2, false}, {5, false}, {99, false}}));
    history.record(practiceRun(2, {{1, true}, {2, false}, {5, true}, {3, false}, {99, false}}));
    history.record(practiceRun(3, {{2, false}}));
}

// The practice screen as the Progress window reaches it, by name: it keeps what it was asked
// to practise, and shows itself when told to.
class PracticeStandIn : public Window {
    Q_OBJECT
public:
    // Registered under the practice screen's window name, so code that looks up "frmPractice" gets
    // this object.
    PracticeStandIn() : Window(QStringLiteral("frmPractice")) {}
    // Q_INVOKABLE makes the method reachable by name through the meta-object system. The list is
    // flat pairs of exam and ID: {1, 3, 1, 5} asks for questions 3 and 5 of exam 1.
    Q_INVOKABLE void practiseQuestions(const QList<qint64>& examsAndIds)
    {
        asked.append(examsAndIds);
        if (showOnCall)
            showOnScreen();
    }
    // Static, so it survives the window being released and is shared by every instance. The tests
    // read it after the call, and PracticeStandInPlace clears it.
    static inline QList<QList<qint64>> asked;
    static inline bool showOnCall = false;
};

// Puts the stand-in in the practice screen's place while it lives.
struct PracticeStandInPlace {
    PracticeStandInPlace()
    {
        // Both statics are reset first, so calls left over from an earlier test are not counted.
        PracticeStandIn::asked.clear();
        PracticeStandIn::showOnCall = false;
        windows().release(QStringLiteral("frmPractice"));
        windows().add(QStringLiteral("frmPractice"), [] { return new PracticeStandIn; });
    }
    ~PracticeStandInPlace()
    {
        windows().release(QStringLiteral("frmPractice"));
        registerPracticeWindows();
    }
};

} // namespace

// Qt Test runs each private slot as a test case, calling init before it and cleanup after it. A
// slot ending in _data supplies the rows its test runs once for each.
class HistoryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void historyFileIsNamedAfterTheBank_data();
    void historyFileIsNamedAfterTheBank();
    void historyKeepsWhatItIsGiven();
    void seriesAndWeakestCategories();
    void csvRoundTrips_data();
    void csvRoundTrips();
    void csvTextCellsAreNeverFormulas_data();
    void csvTextCellsAreNeverFormulas();
    void historyThatIsNoPlainFileIsNeverOpened_data();
    void historyThatIsNoPlainFileIsNeverOpened();

    void twoFinishedExamsGiveTwoAttempts();
    void anExamKeepsItsAskedQuestions();
    void anExamThatNeverEndedLeavesNoAttempt();
    void unwritableHistoryIsReportedOnceAndTheSheetShows_data();
    void unwritableHistoryIsReportedOnceAndTheSheetShows();
    void bankIsUnchangedByMarksOverviewAndHistory();

    void progressWindowWithoutAttempts();
    void progressWindowShowsTheAttempts();
    void progressWindowShowsPracticeSessions();
    void progressWindowShowsReadiness();
    void mostMissedStartPracticeOfTheSelected();
    void mostMissedOnThePracticeScreen();
    void progressWindowWorksWhenTheBankCannotBeRead_data();
    void progressWindowWorksWhenTheBankCannotBeRead();
};

// Runs once before all tests, so every window name used below has a factory.
void HistoryTest::initTestCase()
{
    registerAllWindows();
}

// Each test starts from a default-constructed shared state with the main window shown. Menu items
// are looked up under that window.
void HistoryTest::init()
{
    sharedState() = SharedState();
    windows().show(QStringLiteral("Form1"));
}

void HistoryTest::cleanup()
{
    // The message box and export file hooks that some tests install are cleared, and every window
    // is released, so the next test builds fresh ones.
    Ops::setMessageBoxHandler({});
    ProgressWindow::setExportFileChooser({});
    windows().releaseAll();
}

void HistoryTest::historyFileIsNamedAfterTheBank_data()
{
    QTest::addColumn<QString>("bank");
    QTest::addColumn<QString>("history");
    // A bank name maps to its history by replacing only the last suffix: "my.bank.mdb" becomes
    // "my.bank-history.db", not "my-history.db".
    QTest::newRow("full edition's bank") << "tavro09.mdb"
                                         << "tavro09-history.db";
    QTest::newRow("demo edition's bank") << "tavro009.mdb"
                                         << "tavro009-history.db";
    QTest::newRow("dotted name") << "my.bank.mdb"
                                 << "my.bank-history.db";
}

void HistoryTest::historyFileIsNamedAfterTheBank()
{
    QFETCH(QString, bank);
    QFETCH(QString, history);
    WorkingDirectory dir;
    // Beside the bank in the working folder, never inside it.
    QCOMPARE(History::fileFor(bank), QDir(dir.path()).filePath(history));
    QCOMPARE(History::fileFor(dir.file(QStringLiteral("sub/") + bank)),
             dir.file(QStringLiteral("sub/") + history));
}

void HistoryTest::historyKeepsWhatItIsGiven()
{
    WorkingDirectory dir;
    const History history(dir.file(QStringLiteral("h.db")));
    // Reading a history that does not exist gives no attempts, and the check below shows that
    // reading does not create the file.
    QVERIFY(history.attempts().isEmpty()); // a history not made yet has none
    QVERIFY(!QFile::exists(history.path()));
    // The first attempt includes a category with no questions (0 of 0). The third has a name with
    // a comma, quotes, a line end and accented letters, so storage has to keep all of them
    // exactly.
    QVector<Attempt> given = {
        sampleAttempt(1, 650, QStringLiteral("2026-03-01T09:00:00"),
                      {{QStringLiteral("Networks"), 3, 10}, {QStringLiteral("Storage"), 0, 0}}),
        sampleAttempt(2, 1000, QStringLiteral("2026-03-02T10:30:15"), {}),
        // Taken at the same second as the first: the later record is the newer.
        sampleAttempt(1, 700, QStringLiteral("2026-03-01T09:00:00"),
                      {{QStringLiteral("Zoë, \"ünïcode\"\n"), 7, 9}}),
    };
    // An empty candidate name has to come back as empty.
    given[1].candidate = QString();
    // record returns the new row's id. Storing it in each given attempt lets the comparisons below
    // include the id.
    for (Attempt& a : given)
        a.id = history.record(a);
    // Newest first: given[1] is a day later. given[0] and given[2] share the same second, so the
    // one recorded later leads.
    QCOMPARE(history.attempts(), (QVector<Attempt>{given[1], given[2], given[0]}));

    // A file written otherwise reads the same: categories stored out of order, a time with
    // milliseconds; a time stored as bytes comes before every text, as the engine orders them,
    // and is no time.
    auto change = [&](const QStringList& statements) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                        QStringLiteral("history change"));
            db.setDatabaseName(history.path());
            QVERIFY(db.open());
            QSqlQuery q(db);
            for (const QString& sql : statements)
                QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("history change"));
    };
    // Reinserting the categories in reverse position order, and writing a time with milliseconds,
    // must leave the read result unchanged. This shows the reader orders categories by their
    // stored position, not by insertion order.
    change({QStringLiteral("CREATE TEMP TABLE c AS SELECT * FROM attempt_category"),
            QStringLiteral("DELETE FROM attempt_category"),
            QStringLiteral("INSERT INTO attempt_category SELECT * FROM c "
                           "ORDER BY attempt_id DESC, position DESC"),
            QStringLiteral("UPDATE attempt SET taken_at = '2026-03-02T10:30:15.000' WHERE id = %1")
                .arg(given[1].id)});
    QCOMPARE(history.attempts(), (QVector<Attempt>{given[1], given[2], given[0]}));
    // A blob in place of the text time reads back as an invalid QDateTime, and in the newest-first
    // order that attempt now leads the list.
    change({QStringLiteral("UPDATE attempt SET taken_at = x'35' WHERE id = %1").arg(given[0].id)});
    Attempt timeless = given[0];
    timeless.takenAt = QDateTime();
    QCOMPARE(history.attempts(), (QVector<Attempt>{timeless, given[1], given[2]}));
}

void HistoryTest::seriesAndWeakestCategories()
{
    // Newest first, as the history gives them.
    const QVector<Attempt> attempts = {
        sampleAttempt(1, 800, QStringLiteral("2026-03-04T09:00:00"),
                      {{QStringLiteral("A"), 4, 4}, {QStringLiteral("B"), 1, 4}}),
        sampleAttempt(2, 600, QStringLiteral("2026-03-03T09:00:00"),
                      {{QStringLiteral("A"), 1, 4}, {QStringLiteral("C"), 0, 0}}),
        sampleAttempt(1, 500, QStringLiteral("2026-03-02T09:00:00"),
                      {{QStringLiteral("A"), 1, 2}, {QStringLiteral("B"), 3, 4}}),
    };
    // Practice-free attempts of exams 1 and 2 give one series per exam. Each series holds that
    // exam's scores oldest first, with the pass mark carried over from the attempts.
    const QVector<ScoreSeries> series = scoreSeries(attempts);
    QCOMPARE(series.size(), 2);
    QCOMPARE(series[0].exam, 1);
    QCOMPARE(series[0].scores, (QVector<int>{500, 800})); // oldest first
    QCOMPARE(series[0].passMark, 690);
    QCOMPARE(series[1].scores, QVector<int>{600});

    // A: 50, 25, 100 -> average 58.3, latest 100; B: 75, 25 -> average 50, latest 25. A
    // category without questions in an attempt does not count there; C never had any.
    const QVector<CategoryStanding> standings = categoryStandings(attempts);
    QCOMPARE(standings.size(), 2);
    // B comes first: it is weaker than A on both its latest (25 against 100) and its average (50
    // against 58.3).
    QCOMPARE(standings[0].name, QStringLiteral("B"));
    QCOMPARE(standings[0].latest, 25.0);
    QCOMPARE(standings[0].average, 50.0);
    QCOMPARE(standings[0].attempts, 2);
    QCOMPARE(standings[1].name, QStringLiteral("A"));
    QCOMPARE(standings[1].latest, 100.0);
    // 175 / 3 has no exact double, so the average is checked to within 1e-9 instead of compared
    // for equality.
    QVERIFY(qAbs(standings[1].average - 175.0 / 3) < 1e-9);
    QCOMPARE(standings[1].attempts, 3);
}

void HistoryTest::csvRoundTrips_data()
{
    QTest::addColumn<QString>("name");
    // Each name tests one CSV rule: commas and quotes need a quoted field, line ends inside a
    // field need quoting, non-ASCII text needs UTF-8 output, and the empty name must still
    // round-trip.
    QTest::newRow("plain") << "Ann Lee";
    QTest::newRow("comma") << "Lee, Ann";
    QTest::newRow("quotes") << "Ann \"Sunny\" Lee";
    QTest::newRow("new line") << "Ann\nLee";
    QTest::newRow("CR LF") << "Ann\r\nLee";
    QTest::newRow("all at once") << "\"Lee\",\n Ann,\"\"";
    QTest::newRow("accents and scripts") << "Zoë Ørsted 李安";
    QTest::newRow("empty") << "";
}

void HistoryTest::csvRoundTrips()
{
    QFETCH(QString, name);
    QVector<Attempt> attempts = {
        sampleAttempt(1, 700, QStringLiteral("2026-03-02T09:00:00"),
                      {{name + QStringLiteral(" topic"), 3, 4}, {QStringLiteral("Other"), 1, 2}}),
        sampleAttempt(2, 500, QStringLiteral("2026-03-01T08:05:09"),
                      {{QStringLiteral("Other"), 0, 2}}),
    };
    // The name goes into the candidate, test and category cells, so every text column is quoted
    // and read back.
    attempts[0].candidate = name;
    attempts[0].testName = name;
    // The older attempt is a practice run, so the Kind column has to hold both "Practice" and
    // "Exam".
    attempts[1].kind = RunKind::Practice;
    const QByteArray csv = attemptsCsv(attempts);
    // UTF-8 throughout.
    QCOMPARE(QString::fromUtf8(csv).toUtf8(), csv);
    const QVector<QStringList> rows = parseCsv(QString::fromUtf8(csv));
    // Three rows: the header and the two attempts. parseCsv keeps line ends that sit inside
    // quotes, so a name holding CRLF still counts as one row.
    QCOMPARE(rows.size(), 3);
    // Oldest first; the categories as they first appear, a right and a total column each.
    QCOMPARE(rows[0].mid(0, 11),
             (QStringList{"Date and time", "Edition", "Exam", "Test", "Name", "Score", "Pass mark",
                          "Passed", "Questions", "Right", "Time used"}));
    // The kind of each run comes last.
    QCOMPARE(rows[0].mid(11), (QStringList{"Other right", "Other total", name + " topic right",
                                           name + " topic total", "Kind"}));
    // The older attempt, a practice run, is written first. It has no "<name> topic" category, so
    // those two cells are empty. Its right count of 30 comes from 500 * 60 / 1000.
    QCOMPARE(rows[1],
             (QStringList{"2026-03-01 08:05:09", "pro", "2", "Test exam", "Ann", "500", "690", "No",
                          "60", "30", "00:20:34", "0", "2", "", "", "Practice"}));
    // The newer attempt passes (700 >= 690) with 42 right. Its "Other" columns read 1 and 2, and
    // its topic columns read 3 and 4.
    QCOMPARE(rows[2], (QStringList{"2026-03-02 09:00:00", "pro", "1", name, name, "700", "690",
                                   "Yes", "60", "42", "00:20:34", "1", "2", "3", "4", "Exam"}));
}

void HistoryTest::csvTextCellsAreNeverFormulas_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cell"); // as the CSV has it
    // Each pair is the name and the exact CSV text expected for it. A leading =, +, -, @ or tab
    // gets an apostrophe in front. Text that also needs quoting, such as a leading CR or a comma,
    // gets the apostrophe inside the quotes.
    QTest::newRow("equals") << "=1+1"
                            << "'=1+1";
    QTest::newRow("plus") << "+1"
                          << "'+1";
    QTest::newRow("minus") << "-1"
                           << "'-1";
    QTest::newRow("at") << "@SUM(A1)"
                        << "'@SUM(A1)";
    QTest::newRow("tab") << "\tx"
                         << "'\tx";
    QTest::newRow("carriage return") << "\rx"
                                     << "\"'\rx\"";
    QTest::newRow("formula with a comma") << "=HYPERLINK(\"u\",\"v\")"
                                          << "\"'=HYPERLINK(\"\"u\"\",\"\"v\"\")\"";
    // A formula character that is not the first character leaves the text as it is.
    QTest::newRow("equals later") << "a=1"
                                  << "a=1";
    QTest::newRow("plain") << "Ann"
                           << "Ann";
    QTest::newRow("comma") << "a,b"
                           << "\"a,b\"";
    QTest::newRow("quotes") << "\"q\""
                            << "\"\"\"q\"\"\"";
}

// A text that begins like a formula is written with an apostrophe before it, in every text cell
// a bank or a person names; numbers, even negative ones, stay numbers.
void HistoryTest::csvTextCellsAreNeverFormulas()
{
    QFETCH(QString, name);
    QFETCH(QString, cell);
    // Score -50 checks that numeric cells stay numbers even with a leading minus sign: the row
    // must read "-50" and "-3", with no apostrophe.
    Attempt a = sampleAttempt(1, -50, QStringLiteral("2026-03-02T09:00:00"), {{name, 3, 4}});
    a.edition = name;
    a.testName = name;
    a.candidate = name;
    const QString csv = QString::fromUtf8(attemptsCsv({a}));
    // The output ends every line with CRLF, so splitting one attempt gives the header, the
    // attempt, and an empty string after the final CRLF.
    const QStringList lines = csv.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 3); // header, one attempt, the empty rest after the last line end
    QCOMPARE(lines[1],
             QStringLiteral("2026-03-02 09:00:00,%1,1,%1,%1,-50,690,No,60,-3,00:20:34,3,4,Exam")
                 .arg(cell));
    // The category's columns in the header, read back as a spreadsheet would.
    const QString shown = parseCsv(cell).value(0).value(0);
    QCOMPARE(parseCsv(csv).value(0).mid(11),
             (QStringList{shown + QStringLiteral(" right"), shown + QStringLiteral(" total"),
                          QStringLiteral("Kind")}));
}

void HistoryTest::historyThatIsNoPlainFileIsNeverOpened_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // Every case expects the same history path to be refused with a reason. For a journal link,
    // the reason names the "-journal" file beside the history.
    const QString link =
        QStringLiteral("it is a symbolic link, which the program does not follow.");
    QTest::newRow("link to another database") << "link" << link;
    QTest::newRow("dangling link") << "dangling" << link;
    QTest::newRow("FIFO") << "fifo"
                          << "it is not a regular file.";
    QTest::newRow("link beside it as its journal") << "journal"
                                                   << "-journal\" beside it: " + link;
}

// A history the program would reach through a link, or that is no regular file, is neither
// read nor written, and nothing is made anywhere in its place.
void HistoryTest::historyThatIsNoPlainFileIsNeverOpened()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    WorkingDirectory dir;
    // A real history with one attempt is kept outside, so a link that was followed would find
    // readable data there.
    QVERIFY(QDir().mkdir(dir.file(QStringLiteral("outside"))));
    const QString other = dir.file(QStringLiteral("outside/other.db"));
    History(other).record(sampleAttempt(1, 500, QStringLiteral("2026-01-01T00:00:00"), {}));
    const QString path = dir.file(QStringLiteral("tavro09-history.db"));
    if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(other, path));
    else if (kind == QLatin1String("dangling"))
        QVERIFY(QFile::link(dir.file(QStringLiteral("outside/new.db")), path));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(other, path + QStringLiteral("-journal")));
    // A digest of every file under the working folder, taken before. An equal digest at the end
    // shows nothing was created or changed anywhere, including at a dangling link's target.
    const QByteArray before = folderDigest(dir.path());

    const History history(path);
    // Reading has to throw StoreError. If it returns at all, QFAIL ends the test.
    try {
        history.attempts();
        QFAIL("the history was read");
    } catch (const StoreError& e) {
        // The message must start with the history's path in quotes and "could not be read", and
        // must contain the reason for this case.
        QVERIFY2(e.message().startsWith(
                     QStringLiteral("The progress history \"%1\" could not be read: ").arg(path)),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
    // Writing is refused in the same way, with "could not be written" in place of "could not be
    // read".
    try {
        history.record(sampleAttempt(2, 900, QStringLiteral("2026-01-02T00:00:00"), {}));
        QFAIL("the history was written");
    } catch (const StoreError& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("The progress history \"%1\" could not be "
                                                       "written: ")
                                            .arg(path)),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
    QCOMPARE(folderDigest(dir.path()), before);
}

void HistoryTest::twoFinishedExamsGiveTwoAttempts()
{
    WorkingDirectory dir;
    // The bank has categoryCount categories, so expectedCategories can predict each drawn
    // question's category.
    makeBank(bankName(), editionSettings().ExamCount, questionRange(drawSize, categoryCount),
             categoryCount);
    const struct {
        QString name;
        int right;
        int ticks;
    } exams[] = {{QStringLiteral("Ann \"first\", Lee"), drawSize, 30},
                 {QStringLiteral("Bob"), drawSize / 2, 75}};
    QVector<Attempt> expected;
    for (const auto& e : exams) {
        // One second of slack below the start lets a stored time that has lost its fraction of a
        // second still pass.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const QVector<int> ids = takeExam(e.name, e.right, e.ticks);
        QCOMPARE(ids.size(), drawSize);
        QVERIFY(scoreSheet() && scoreSheet()->isVisible());
        // Written and committed by the time the sheet shows.
        const QVector<Attempt> attempts = recorded();
        QCOMPARE(attempts.size(), expected.size() + 1);
        // Newest first, so the exam just finished is at the front.
        const Attempt& a = attempts.first();
        QVERIFY(a.takenAt >= before && a.takenAt <= QDateTime::currentDateTime());
        QCOMPARE(a.edition, demo ? QStringLiteral("demo") : QStringLiteral("pro"));
        QCOMPARE(a.exam, 1);
        QCOMPARE(a.testName, QStringLiteral("Test exam"));
        QCOMPARE(a.candidate, e.name);
        // Score in thousandths of the draw: with a draw of 60, 30 right gives 500.
        const int score = e.right * 1000 / drawSize;
        QCOMPARE(a.score, score);
        QCOMPARE(shownText(QStringLiteral("Form3"), QStringLiteral("lblScoreObtained")),
                 QStringLiteral("%1/1000").arg(score));
        QCOMPARE(a.passMark, 690);
        QCOMPARE(a.passed, score >= 690);
        QCOMPARE(a.asked, drawSize);
        QCOMPARE(a.right, e.right);
        QCOMPARE(a.secondsUsed, e.ticks);
        QCOMPARE(a.categories, expectedCategories(ids, e.right));
        // Prepended because the history lists attempts newest first.
        expected.prepend(a);
        // The sheet is closed and the test waits for the exam screen to go, so the next takeExam
        // opens a new one.
        press(QStringLiteral("Form3"), QStringLiteral("CmdExit"));
        QTRY_VERIFY(!windows().find(QStringLiteral("Form211")));
    }
    QCOMPARE(recorded(), expected);
    // Building the bank anew leaves the history as it was.
    makeBank(bankName(), editionSettings().ExamCount, questionRange(drawSize + 3));
    QCOMPARE(recorded(), expected);
}

// Each drawn question is kept with the choice given, right or wrong, the clock's seconds while
// it was on screen and whether it was marked when the exam ended.
void HistoryTest::anExamKeepsItsAskedQuestions()
{
    WorkingDirectory dir;
    // The bank holds five more questions than a draw uses, so the recorded IDs come from a draw
    // rather than the whole bank.
    makeBank(bankName(), editionSettings().ExamCount, questionRange(drawSize + 5, categoryCount),
             categoryCount);
    sharedState().ExamMode = 1;
    QVERIFY(windows().show(QStringLiteral("Form211")));
    auto* screen = qobject_cast<ExamScreen*>(windows().find(QStringLiteral("Form211")));
    QStringList expected;
    QSet<QuestionRef> wrong;
    QSet<QuestionRef> marked;
    for (int n = 1; n <= drawSize; ++n) {
        // Question n is on screen for n % 3 ticks: 1, 2, 0, 1, 2, 0 and so on. Odd questions are
        // answered right.
        const int ticks = n % 3;
        for (int t = 0; t < ticks; ++t)
            screen->Timer1_Timer();
        const bool right = n % 2 == 1;
        press(QStringLiteral("Form211"),
              right ? QStringLiteral("Option1") : QStringLiteral("Option2"));
        // Every fourth question is marked; the second is marked and unmarked again.
        const bool mark = n % 4 == 1;
        if (mark || n == 2)
            press(QStringLiteral("Form211"), QStringLiteral("chkMark"));
        if (n == 2)
            press(QStringLiteral("Form211"), QStringLiteral("chkMark"));
        // Text1 shows the ID of the question on screen, which is read before moving on.
        const qint64 id =
            shownText(QStringLiteral("Form211"), QStringLiteral("Text1")).toLongLong();
        // The expected row for each question: position from 0, the exam's table name, ID, choice
        // letter, right as 0 or 1, seconds, and marked as 0 or 1.
        expected.append(QStringLiteral("%1|exam1|%2|%3|%4|%5|%6")
                            .arg(n - 1)
                            .arg(id)
                            .arg(right ? "A" : "B")
                            .arg(int(right))
                            .arg(ticks)
                            .arg(int(mark)));
        if (!right)
            wrong.insert({1, id});
        if (mark)
            marked.insert({1, id});
        if (n < drawSize)
            screen->CmdNextQ_Click();
    }
    press(QStringLiteral("Form211"), QStringLiteral("cmdEndExam"));
    QVERIFY(scoreSheet() && scoreSheet()->isVisible());
    // "right" is quoted in the SQL because RIGHT is an SQL keyword.
    QCOMPARE(historyRows(QStringLiteral("SELECT position, exam_table, question_id, given, "
                                        "\"right\", seconds, marked FROM asked_question "
                                        "ORDER BY position")),
             expected);
    QCOMPARE(historyRows(QStringLiteral("SELECT kind FROM attempt")), QStringList{"exam"});
    // The question standing built from the history: every drawn question answered, the wrong ones,
    // and the ones marked when the exam ended, each keyed by exam and ID.
    const QuestionHistory standing = History(historyFile()).questionHistory();
    QCOMPARE(standing.answered().size(), drawSize);
    QCOMPARE(standing.wrong(), wrong);
    QCOMPARE(standing.marked(), marked);

    // The next exam starts with a trail of its own: nothing of this one's seconds or marks.
    press(QStringLiteral("Form3"), QStringLiteral("CmdExit"));
    QTRY_VERIFY(!windows().find(QStringLiteral("Form211")));
    // The second exam is all right, with no ticks and no marks. Any row of the newest attempt with
    // seconds, a mark or a wrong answer would mean state carried over from the first exam.
    takeExam(QStringLiteral("Ann"), drawSize, 0);
    QCOMPARE(historyRows(QStringLiteral("SELECT count(*) FROM asked_question WHERE attempt_id = "
                                        "(SELECT max(id) FROM attempt) AND (seconds > 0 OR "
                                        "marked <> 0 OR \"right\" = 0)")),
             QStringList{"0"});
}

void HistoryTest::anExamThatNeverEndedLeavesNoAttempt()
{
    WorkingDirectory dir;
    makeBank(bankName(), editionSettings().ExamCount, questionRange(drawSize));
    sharedState().ExamMode = 1;
    QVERIFY(windows().show(QStringLiteral("Form211")));
    // One answer, a move to the next question and a tick, so the exam has progress but is never
    // ended.
    press(QStringLiteral("Form211"), QStringLiteral("Option1"));
    auto* screen = qobject_cast<ExamScreen*>(windows().find(QStringLiteral("Form211")));
    screen->CmdNextQ_Click();
    screen->Timer1_Timer();
    // The program goes away without the exam ending: its windows are gone, no score sheet.
    windows().releaseAll();
    // Releasing the windows without End Exam must write nothing, not even an empty history file.
    QVERIFY(!QFile::exists(historyFile()));
    QVERIFY(recorded().isEmpty());
}

void HistoryTest::unwritableHistoryIsReportedOnceAndTheSheetShows_data()
{
    QTest::addColumn<QString>("kind");
    // Three ways the history cannot be written: a read-only file that already holds one attempt, a
    // folder at the history path, and a symbolic link to a file that does not exist.
    QTest::newRow("read-only file") << "read-only";
    QTest::newRow("folder in its place") << "folder";
    QTest::newRow("link in its place") << "link";
}

void HistoryTest::unwritableHistoryIsReportedOnceAndTheSheetShows()
{
    QFETCH(QString, kind);
    WorkingDirectory dir;
    makeBank(bankName(), editionSettings().ExamCount, questionRange(drawSize));
    if (kind == QLatin1String("read-only")) {
        History(historyFile())
            .record(sampleAttempt(1, 500, QStringLiteral("2026-01-01T00:00:00"), {}));
        // Only read permission for owner and group is left on the history file.
        QVERIFY(QFile::setPermissions(historyFile(), QFile::ReadOwner | QFile::ReadGroup));
    } else if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(dir.file(QStringLiteral("elsewhere.db")), historyFile()));
    } else {
        QVERIFY(QDir().mkdir(historyFile()));
    }
    QStringList messages;
    // Each message box is captured instead of shown and answered with Ok, so the count of reports
    // can be checked.
    Ops::setMessageBoxHandler([&](const QString& text) {
        messages.append(text);
        return int(Ops::Ok);
    });
    // All right with 5 ticks, so the sheet should show 1000/1000 and congratulations whatever
    // happened to the history.
    takeExam(QStringLiteral("Ann"), drawSize, 5);
    QVERIFY(scoreSheet() && scoreSheet()->isVisible());
    QCOMPARE(shownText(QStringLiteral("Form3"), QStringLiteral("lblScoreObtained")),
             QStringLiteral("1000/1000"));
    QCOMPARE(shownText(QStringLiteral("Form3"), QStringLiteral("Label1")),
             QStringLiteral("Congratulations!"));
    // One message naming the history path in quotes. It must not be repeated per question or per
    // write step.
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(QStringLiteral("\"%1\"").arg(historyFile())),
             qPrintable(messages[0]));
    if (kind == QLatin1String("read-only")) {
        QVERIFY2(messages[0].contains(QStringLiteral("read-only")), qPrintable(messages[0]));
        // The earlier attempt is still there and is the only one.
        QCOMPARE(recorded().size(), 1);
    }
    if (kind == QLatin1String("link")) {
        QVERIFY2(messages[0].contains(QStringLiteral("symbolic link")), qPrintable(messages[0]));
        // The link's target must not have been created through the link.
        QVERIFY(!QFile::exists(dir.file(QStringLiteral("elsewhere.db"))));
    }
    // The sheet goes on as ever.
    press(QStringLiteral("Form3"), QStringLiteral("CmdExit"));
    QVERIFY(windows().find(QStringLiteral("Form1"))->isVisible());
    // Closing the sheet brings back the main window and adds no second message.
    QCOMPARE(messages.size(), 1);
}

void HistoryTest::bankIsUnchangedByMarksOverviewAndHistory()
{
    WorkingDirectory dir;
    makeBank(bankName(), editionSettings().ExamCount, questionRange(drawSize + 4, categoryCount),
             categoryCount);
    // A snapshot of the bank's schema and contents, leaving out the draw, answer and breakdown
    // tables that an exam writes on purpose.
    const QStringList before = bankContents();
    // Marks, the overview and its jump, an exam ended and recorded, the progress window and
    // its export: the bank's tables end as they began.
    sharedState().ExamMode = 1;
    QVERIFY(windows().show(QStringLiteral("Form211")));
    press(QStringLiteral("Form211"), QStringLiteral("Option2"));
    press(QStringLiteral("Form211"), QStringLiteral("chkMark"));
    press(QStringLiteral("Form211"), QStringLiteral("cmdOverview"));
    auto* table =
        control<QTableWidget>(QStringLiteral("frmOverview"), QStringLiteral("grdOverview"));
    // The overview's fifth row is made current and Enter jumps to it. The mark and answer that
    // follow are given on the exam screen after the jump.
    table->setCurrentCell(4, 0);
    QTest::keyClick(table, Qt::Key_Return);
    press(QStringLiteral("Form211"), QStringLiteral("chkMark"));
    press(QStringLiteral("Form211"), QStringLiteral("Option1"));
    press(QStringLiteral("Form211"), QStringLiteral("cmdEndExam"));
    QCOMPARE(recorded().size(), 1);
    press(QStringLiteral("Form3"), QStringLiteral("CmdExit"));
    menuItem(QStringLiteral("mnuProgress"))->trigger();
    // The chooser is set before Export is pressed, so the export writes to out.csv without a file
    // dialog.
    ProgressWindow::setExportFileChooser([&] { return dir.file(QStringLiteral("out.csv")); });
    press(QStringLiteral("frmProgress"), QStringLiteral("cmdExport"));
    QVERIFY(QFile::exists(dir.file(QStringLiteral("out.csv"))));
    // Every window is released before the bank is read again for comparison.
    windows().releaseAll();
    QCOMPARE(bankContents(), before);
}

void HistoryTest::progressWindowWithoutAttempts()
{
    WorkingDirectory dir;
    makeBank(bankName(), editionSettings().ExamCount, questionRange(drawSize));
    // The item follows the reviews in the Review menu of both editions, before the classroom's.
    QAction* item = menuItem(QStringLiteral("mnuProgress"));
    QVERIFY(item && item->isEnabled());
    QCOMPARE(item->text(), QStringLiteral("&Progress..."));
    auto* review =
        windows().find(QStringLiteral("Form1"))->findChild<QMenu*>(QStringLiteral("mnuFile"));
    QList<QAction*> actions = review->actions();
    // The Progress item comes after the third exam's review item and directly before the class
    // progress item.
    QVERIFY(actions.indexOf(menuItem(QStringLiteral("menuFileSubExam3"))) < actions.indexOf(item));
    QCOMPARE(actions.value(actions.indexOf(item) + 1),
             menuItem(QStringLiteral("mnuClassProgress")));

    item->trigger();
    Window* progress = windows().find(QStringLiteral("frmProgress"));
    QVERIFY(progress && progress->isVisible());
    QCOMPARE(progress->windowTitle(), QStringLiteral("Progress"));
    // With no history, the summary begins with the no-exam text, export is disabled, and the
    // attempts table is empty.
    QVERIFY(shownText(QStringLiteral("frmProgress"), QStringLiteral("lblProgress"))
                .startsWith(QStringLiteral("No exam has been finished yet.")));
    QVERIFY(!control<QPushButton>(QStringLiteral("frmProgress"), QStringLiteral("cmdExport"))
                 ->isEnabled());
    QCOMPARE(control<QTableView>(QStringLiteral("frmProgress"), QStringLiteral("grdAttempts"))
                 ->model()
                 ->rowCount(),
             0);
    // Opening the window makes no history file.
    QVERIFY(!QFile::exists(historyFile()));
    // accessibilityFindings comes from the test support; an empty list means it raised nothing for
    // this window.
    QCOMPARE(accessibilityFindings(progress), QStringList());
}

void HistoryTest::progressWindowShowsTheAttempts()
{
    WorkingDirectory dir;
    makeBank(bankName(), editionSettings().ExamCount, questionRange(drawSize));
    const History history(historyFile());
    history.record(
        sampleAttempt(1, 500, QStringLiteral("2026-03-01T09:00:00"),
                      {{QStringLiteral("Networks"), 2, 4}, {QStringLiteral("Storage"), 4, 4}}));
    Attempt latest =
        sampleAttempt(2, 700, QStringLiteral("2026-03-02T09:00:00"),
                      {{QStringLiteral("Networks"), 1, 4}, {QStringLiteral("Storage"), 3, 4}});
    // A name with a comma and quotes checks that the table shows it as it is.
    latest.candidate = QStringLiteral("Lee, \"Bo\"");
    history.record(latest);

    menuItem(QStringLiteral("mnuProgress"))->trigger();
    auto* progress = qobject_cast<ProgressWindow*>(windows().find(QStringLiteral("frmProgress")));
    QVERIFY(progress && progress->isVisible());
    auto* attempts =
        control<QTableView>(QStringLiteral("frmProgress"), QStringLiteral("grdAttempts"));
    QCOMPARE(attempts->model()->rowCount(), 2);
    // Reads the texts from column 1 on. Column 0 is the date, which is compared separately because
    // its format depends on the system locale.
    auto cells = [](QAbstractItemModel* m, int row) {
        QStringList texts;
        for (int c = 1; c < m->columnCount(); ++c)
            texts.append(m->index(row, c).data().toString());
        return texts;
    };
    // Newest first: kind, exam, name, score, pass mark, passed, time used.
    QCOMPARE(cells(attempts->model(), 0),
             (QStringList{"Exam", "2", "Lee, \"Bo\"", "700", "690", "Yes", "00:20:34"}));
    QCOMPARE(cells(attempts->model(), 1),
             (QStringList{"Exam", "1", "Ann", "500", "690", "No", "00:20:34"}));
    // The date cell uses the system locale's short date and time format.
    QCOMPARE(attempts->model()->index(0, 0).data().toString(),
             QLocale::system().toString(QDateTime(QDate(2026, 3, 2), QTime(9, 0)),
                                        QLocale::ShortFormat));
    // A screen reader reads each cell's text.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(attempts);
    QVERIFY(table && table->tableInterface());
    QCOMPARE(table->tableInterface()->rowCount(), 2);
    // Column 3 is the name: date, kind and exam come before it.
    QCOMPARE(table->tableInterface()->cellAt(0, 3)->text(QAccessible::Name),
             QStringLiteral("Lee, \"Bo\""));
    // Weakest first: Networks (latest 25, average 37.5) before Storage (75, 87.5).
    auto* categories =
        control<QTableWidget>(QStringLiteral("frmProgress"), QStringLiteral("grdCategories"));
    QCOMPARE(categories->rowCount(), 2);
    QCOMPARE(categories->item(0, 0)->text(), QStringLiteral("Networks"));
    // Networks scored 2/4 = 50 and then 1/4 = 25, so latest 25, average 37.5 shown rounded as 38,
    // over 2 attempts.
    QCOMPARE(cells(categories->model(), 0), (QStringList{"25", "38", "2"}));
    QCOMPARE(categories->item(1, 0)->text(), QStringLiteral("Storage"));
    // The charts say in words what they draw.
    auto* scoreChart = progress->findChild<QWidget*>(QStringLiteral("chtScores"));
    QVERIFY(accessibleName(scoreChart).contains(QStringLiteral("Score")));
    const QString scores = scoreChart->accessibleDescription();
    QVERIFY2(scores.contains(QStringLiteral("Exam #1, pass mark 690: 500.")) &&
                 scores.contains(QStringLiteral("Exam #2, pass mark 690: 700.")),
             qPrintable(scores));
    auto* categoryChart = progress->findChild<QWidget*>(QStringLiteral("chtCategories"));
    QVERIFY(categoryChart->accessibleDescription().contains(
        QStringLiteral("Networks: latest 25%, average 38%.")));
    QCOMPARE(accessibilityFindings(progress), QStringList());
    // The charts are drawn: not one colour all over.
    for (QWidget* chart : {scoreChart, categoryChart}) {
        const QImage drawn = chart->grab().toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < drawn.height(); y += 2)
            for (int x = 0; x < drawn.width(); x += 2)
                colours.insert(drawn.pixel(x, y));
        QVERIFY2(colours.size() > 4, qPrintable(chart->objectName()));
    }

    // Export writes the attempts as they are in the history; a file that cannot be written
    // is named in one message.
    const QString csv = dir.file(QStringLiteral("progress.csv"));
    ProgressWindow::setExportFileChooser([&] { return csv; });
    press(QStringLiteral("frmProgress"), QStringLiteral("cmdExport"));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The exported file must match, byte for byte, the CSV built from what the history holds.
    QCOMPARE(file.readAll(), attemptsCsv(history.attempts()));
    QStringList messages;
    Ops::setMessageBoxHandler([&](const QString& text) {
        messages.append(text);
        return int(Ops::Ok);
    });
    // A folder named like the target file makes the write fail. exportTo returns false and shows
    // one message naming the path.
    QVERIFY(QDir().mkdir(dir.file(QStringLiteral("folder.csv"))));
    QVERIFY(!progress->exportTo(dir.file(QStringLiteral("folder.csv"))));
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].contains(dir.file(QStringLiteral("folder.csv"))));

    // Escape closes it; the main window is there.
    QApplication::setActiveWindow(progress);
    QTRY_COMPARE(QApplication::activeWindow(), progress);
    QTest::keyClick(attempts, Qt::Key_Escape);
    QVERIFY(!progress->isVisible());
    QVERIFY(windows().find(QStringLiteral("Form1"))->isVisible());
}

// A practice session shows as one in the table, with its percent right and no pass mark; it
// counts in the categories but not in the exams' score chart.
void HistoryTest::progressWindowShowsPracticeSessions()
{
    WorkingDirectory dir;
    makeBank(bankName(), editionSettings().ExamCount, questionRange(drawSize));
    const History history(historyFile());
    history.record(sampleAttempt(1, 500, QStringLiteral("2026-03-01T09:00:00"),
                                 {{QStringLiteral("Networks"), 2, 4}}));
    // A practice run over all exams (exam 0) scoring 733, with 11 of 15 right and one marked wrong
    // question. Its Networks category is 4 of 4.
    Attempt practice = sampleAttempt(0, 733, QStringLiteral("2026-03-02T09:00:00"),
                                     {{QStringLiteral("Networks"), 4, 4}});
    practice.kind = RunKind::Practice;
    practice.passMark = 0;
    practice.passed = false;
    practice.asked = 15;
    practice.right = 11;
    practice.secondsUsed = 75;
    practice.questions = {{{1, 3}, QStringLiteral("B"), false, 9, true}};
    history.record(practice);
    // A copy tied to exam 2 with a full score, dated seven days earlier, so it is the oldest row.
    Attempt onExam2 = practice;
    onExam2.exam = 2;
    onExam2.score = 1000;
    onExam2.takenAt = onExam2.takenAt.addDays(-7);
    history.record(onExam2);

    menuItem(QStringLiteral("mnuProgress"))->trigger();
    auto* progress = qobject_cast<ProgressWindow*>(windows().find(QStringLiteral("frmProgress")));
    QVERIFY(progress && progress->isVisible());
    QAbstractItemModel* attempts =
        control<QTableView>(QStringLiteral("frmProgress"), QStringLiteral("grdAttempts"))->model();
    QCOMPARE(attempts->rowCount(), 3);
    QStringList headers;
    for (int c = 0; c < attempts->columnCount(); ++c)
        headers.append(attempts->headerData(c, Qt::Horizontal).toString());
    QCOMPARE(headers, (QStringList{"Date", "Kind", "Exam", "Name", "Score", "Pass mark", "Passed",
                                   "Time used"}));
    auto cells = [&](int row) {
        QStringList texts;
        for (int c = 1; c < attempts->columnCount(); ++c)
            texts.append(attempts->index(row, c).data().toString());
        return texts;
    };
    // Practice rows show exam 0 as "All" and the score as a percentage: 733 becomes 73% and 1000
    // becomes 100%. Pass mark and passed show "-", and 75 seconds reads 00:01:15.
    QCOMPARE(cells(0), (QStringList{"Practice", "All", "Ann", "73%", "-", "-", "00:01:15"}));
    QCOMPARE(cells(1), (QStringList{"Exam", "1", "Ann", "500", "690", "No", "00:20:34"}));
    QCOMPARE(cells(2), (QStringList{"Practice", "2", "Ann", "100%", "-", "-", "00:01:15"}));
    QVERIFY2(shownText(QStringLiteral("frmProgress"), QStringLiteral("lblProgress"))
                 .startsWith(QStringLiteral("1 exam and 2 practice sessions finished. Latest: "
                                            "practice session on ")),
             qPrintable(shownText(QStringLiteral("frmProgress"), QStringLiteral("lblProgress"))));
    // The score chart draws the exam alone.
    const QString scores =
        progress->findChild<QWidget*>(QStringLiteral("chtScores"))->accessibleDescription();
    // Only the exam is described, since practice runs are left out of the score series.
    QCOMPARE(scores, QStringLiteral("Scores per attempt, oldest first. Exam #1, pass mark 690: "
                                    "500."));
    // The categories take the sessions too: Networks 50%, then 100% and 100%.
    auto* categories =
        control<QTableWidget>(QStringLiteral("frmProgress"), QStringLiteral("grdCategories"));
    QCOMPARE(categories->rowCount(), 1);
    // Column 3 is the number of attempts (3) and column 1 the latest share. The newest attempt
    // with Networks is the practice run on the 2nd, at 4/4.
    QCOMPARE(categories->item(0, 3)->text(), QStringLiteral("3"));
    QCOMPARE(categories->item(0, 1)->text(), QStringLiteral("100"));
    QCOMPARE(accessibilityFindings(progress), QStringList());
}

// Readiness by category with the estimated score, the most missed questions in order, and the
// export of every asked question.
void HistoryTest::progressWindowShowsReadiness()
{
    WorkingDirectory dir;
    // A bank of six questions in three categories, the bank that recordThreeRuns describes.
    makeBank(bankName(), editionSettings().ExamCount, questionRange(6, 3), 3);
    // Bank text shows as one plain line, cut when long.
    execute(QStringLiteral("UPDATE %1 SET question = ? WHERE ID = 2").arg(Schema::examTable(1)),
            {QStringLiteral("<b>Which</b> port\n  does   SSH use?")});
    execute(QStringLiteral("UPDATE %1 SET question = ? WHERE ID = 3").arg(Schema::examTable(1)),
            {QStringLiteral("word ").repeated(60)});
    const History history(historyFile());
    recordThreeRuns(history);

    menuItem(QStringLiteral("mnuProgress"))->trigger();
    auto* progress = qobject_cast<ProgressWindow*>(windows().find(QStringLiteral("frmProgress")));
    QVERIFY(progress && progress->isVisible());
    auto* readiness =
        control<QTableWidget>(QStringLiteral("frmProgress"), QStringLiteral("grdReadiness"));
    QVERIFY(readiness && readiness->isVisible());
    QStringList headers;
    for (int c = 0; c < readiness->columnCount(); ++c)
        headers.append(readiness->horizontalHeaderItem(c)->text());
    QCOMPARE(headers, (QStringList{"Category", "Questions", "Seen", "Right on latest try",
                                   "In top box", "Estimated score"}));
    // Each category holds two questions in every exam. Categories 0 and 1: 1 of 2 seen right,
    // 500; Category 2: 0 of 1, 0. All: (500 + 500 + 0) / 3 with equal weights = 333.
    const QString perCategory = QString::number(2 * editionSettings().ExamCount);
    const QString all = QString::number(6 * editionSettings().ExamCount);
    // Seen and right come from recordThreeRuns. Category 0 has IDs 1 and 4 seen, with only 1 right
    // on its latest try. Category 1 has IDs 2 and 5 seen, with only 5 right. Category 2 has only
    // ID 3 seen, and it is wrong. ID 99 is not in the bank and counts nowhere.
    QCOMPARE(tableRows(readiness->model()), (QStringList{"Category 0|" + perCategory + "|2|1|0|500",
                                                         "Category 1|" + perCategory + "|2|1|0|500",
                                                         "Category 2|" + perCategory + "|1|0|0|0",
                                                         "All categories|" + all + "|5|2|0|333"}));
    QCOMPARE(shownText(QStringLiteral("frmProgress"), QStringLiteral("lblEstimatedScore")),
             QStringLiteral("Estimated score: 333 (pass mark 690)"));
    QCOMPARE(shownText(QStringLiteral("frmProgress"), QStringLiteral("lblPassMark")),
             QStringLiteral("Pass mark: 690"));
    QVERIFY(shownText(QStringLiteral("frmProgress"), QStringLiteral("lblEstimate"))
                .contains(QStringLiteral("weighted by how many questions the category holds")));
    QVERIFY(!control<QLabel>(QStringLiteral("frmProgress"), QStringLiteral("lblBankProblem"))
                 ->isVisible());

    // Most wrong first; wrong as often, the lower share right; then by exam and ID.
    auto* missed =
        control<QTableWidget>(QStringLiteral("frmProgress"), QStringLiteral("grdMostMissed"));
    QVERIFY(missed && missed->isVisible());
    QCOMPARE(missed->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The cut text is the first 24 words, 119 characters, followed by one ellipsis character.
    const QString cut = QStringLiteral("word ").repeated(24).trimmed() + QChar(0x2026);
    // The columns are category, text, times wrong and times asked. ID 2 is wrong 3 of 3 times. IDs
    // 3 and 4 are each wrong 1 of 1 and are ordered by ID. ID 5 is wrong 1 of 2, so its larger
    // share right puts it last. ID 1 was never wrong and is not listed.
    QCOMPARE(
        tableRows(missed->model()),
        (QStringList{"Category 1|<b>Which</b> port does SSH use?|3|3", "Category 2|" + cut + "|1|1",
                     "Category 0|Question 4|1|1", "Category 1|Question 5|1|2"}));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(missed);
    QVERIFY(table && table->tableInterface());
    QCOMPARE(table->tableInterface()->cellAt(0, 1)->text(QAccessible::Name),
             QStringLiteral("<b>Which</b> port does SSH use?"));
    QVERIFY(!missed->accessibleDescription().isEmpty());
    QVERIFY(!readiness->accessibleDescription().isEmpty());
    // Practice Selected stays disabled while no row of the most-missed table is selected.
    QVERIFY(
        !control<QPushButton>(QStringLiteral("frmProgress"), QStringLiteral("cmdPracticeMissed"))
             ->isEnabled());
    QCOMPARE(accessibilityFindings(progress), QStringList());

    // Tab goes through the tables, then the buttons.
    QApplication::setActiveWindow(progress);
    QTRY_COMPARE(QApplication::activeWindow(), progress);
    control<QWidget>(QStringLiteral("frmProgress"), QStringLiteral("grdCategories"))->setFocus();
    // Selecting a row enables Practice Selected, so the button can take focus in the tab order
    // being checked.
    missed->selectRow(0);
    QStringList order;
    for (int k = 0; k < 6; ++k) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(order, (QStringList{"grdReadiness", "grdMostMissed", "cmdPracticeMissed", "cmdExport",
                                 "cmdExportQuestions", "cmdClose"}));

    // Export Questions writes every asked question with its category.
    QHash<QuestionRef, QString> categoryOf;
    // Every exam's IDs 1 to 6 are mapped to their categories, matching how the bank was built.
    for (int n = 1; n <= editionSettings().ExamCount; ++n)
        for (int id = 1; id <= 6; ++id)
            categoryOf.insert({n, id}, QStringLiteral("Category %1").arg((id - 1) % 3));
    const QString csv = dir.file(QStringLiteral("questions.csv"));
    ProgressWindow::setExportFileChooser([&] { return csv; });
    auto* exportQuestions =
        control<QPushButton>(QStringLiteral("frmProgress"), QStringLiteral("cmdExportQuestions"));
    QVERIFY(exportQuestions->isEnabled());
    QCOMPARE(accessibleName(exportQuestions), QStringLiteral("Export Questions"));
    press(QStringLiteral("frmProgress"), QStringLiteral("cmdExportQuestions"));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QCOMPARE(written, askedQuestionsCsv(history.askedQuestions(), categoryOf));
    // Twelve line ends: the header, plus the 5, 5 and 1 questions of the three runs, including ID
    // 99 twice.
    QCOMPARE(written.count("\r\n"), 11 + 1); // a header and every asked question
    // A file that cannot be written is named in one message.
    QStringList messages;
    Ops::setMessageBoxHandler([&](const QString& text) {
        messages.append(text);
        return int(Ops::Ok);
    });
    QVERIFY(QDir().mkdir(dir.file(QStringLiteral("folder.csv"))));
    QVERIFY(!progress->exportQuestionsTo(dir.file(QStringLiteral("folder.csv"))));
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages[0].contains(dir.file(QStringLiteral("folder.csv"))));
}

// Enter, a double-click or Practice Selected (pressed as a screen reader does) on the most missed
// table asks the practice screen for the selected questions, in the table's order.
void HistoryTest::mostMissedStartPracticeOfTheSelected()
{
    WorkingDirectory dir;
    makeBank(bankName(), editionSettings().ExamCount, questionRange(6, 3), 3);
    recordThreeRuns(History(historyFile()));
    PracticeStandInPlace standIn;

    menuItem(QStringLiteral("mnuProgress"))->trigger();
    auto* progress = windows().find(QStringLiteral("frmProgress"));
    QVERIFY(progress && progress->isVisible());
    auto* missed =
        control<QTableWidget>(QStringLiteral("frmProgress"), QStringLiteral("grdMostMissed"));
    auto* practise =
        control<QPushButton>(QStringLiteral("frmProgress"), QStringLiteral("cmdPracticeMissed"));
    // Row order is IDs 2, 3, 4, 5, as in the readiness test.
    QCOMPARE(missed->rowCount(), 4); // IDs 2, 3, 4, 5
    QCOMPARE(accessibleName(practise), QStringLiteral("Practice Selected"));
    QApplication::setActiveWindow(progress);
    QTRY_COMPARE(QApplication::activeWindow(), progress);
    missed->setFocus();

    // Nothing selected: the button is off and Enter asks nothing.
    missed->clearSelection();
    QVERIFY(!practise->isEnabled());
    QTest::keyClick(missed, Qt::Key_Return);
    QCOMPARE(PracticeStandIn::asked.size(), 0);

    // Rows 3 and 1 chosen by keys (row 3 first): asked in the table's order.
    missed->setCurrentCell(3, 0);
    QTest::keyClick(missed, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(missed, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(missed, Qt::Key_Space, Qt::ControlModifier);
    QCOMPARE(missed->selectionModel()->selectedRows().size(), 2);
    QVERIFY(practise->isEnabled());
    QTest::keyClick(missed, Qt::Key_Return);
    // Row 1 was added after row 3, but the request follows the table's order: exam 1 ID 3, then
    // exam 1 ID 5.
    QCOMPARE(PracticeStandIn::asked, (QList<QList<qint64>>{{1, 3, 1, 5}}));
    // Enter on the keypad asks for the same selection again.
    QTest::keyClick(missed, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(PracticeStandIn::asked.size(), 2);
    QCOMPARE(PracticeStandIn::asked.last(), (QList<qint64>{1, 3, 1, 5}));

    // A double-click on a row practises that row.
    const QRect cell = missed->visualRect(missed->model()->index(0, 1));
    // The single click makes row 0 the only selection, so the double-click asks for ID 2 alone.
    QTest::mouseClick(missed->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(missed->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(PracticeStandIn::asked.last(), (QList<qint64>{1, 2}));

    // The button, pressed as a screen reader does; once the practice screen shows, the Progress
    // window is put away and reads the history afresh when it opens again.
    missed->selectAll();
    PracticeStandIn::showOnCall = true;
    QCOMPARE(PracticeStandIn::asked.size(), 3);
    QVERIFY(doAccessibleAction(practise, QAccessibleActionInterface::pressAction()));
    // QTRY_COMPARE waits, in case the press action delivers the request later.
    QTRY_COMPARE(PracticeStandIn::asked.size(), 4);
    QCOMPARE(PracticeStandIn::asked.last(), (QList<qint64>{1, 2, 1, 3, 1, 4, 1, 5}));
    QVERIFY(windows().find(QStringLiteral("frmPractice"))->isVisible());
    QVERIFY(!progress->isVisible());
}

// The practice screen itself takes the selected questions: a session of exactly those, in the
// table's order.
void HistoryTest::mostMissedOnThePracticeScreen()
{
    WorkingDirectory dir;
    makeBank(bankName(), editionSettings().ExamCount, questionRange(6, 3), 3);
    recordThreeRuns(History(historyFile()));
    // Every message box is answered Yes, so any question the practice screen asks before starting
    // goes ahead.
    Ops::setMessageBoxHandler([](const QString&) { return int(Ops::Yes); });

    menuItem(QStringLiteral("mnuProgress"))->trigger();
    auto* missed =
        control<QTableWidget>(QStringLiteral("frmProgress"), QStringLiteral("grdMostMissed"));
    QCOMPARE(missed->rowCount(), 4); // IDs 2, 3, 4, 5
    missed->setFocus();
    // Row 3 (ID 5) becomes current and selected, and row 0 (ID 2) is added. The session must hold
    // ID 2 and then ID 5, in table order.
    missed->setCurrentCell(3, 0);
    missed->selectionModel()->select(missed->model()->index(0, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(missed, Qt::Key_Return);

    auto* practice = qobject_cast<PracticeScreen*>(windows().find(QStringLiteral("frmPractice")));
    QVERIFY(practice && practice->isVisible());
    const PracticeSession& session = PracticeRun::instance().session();
    QCOMPARE(session.count(), 2);
    QCOMPARE(session.item(0).question.ref, (QuestionRef{1, 2}));
    QCOMPARE(session.item(1).question.ref, (QuestionRef{1, 5}));
    QVERIFY(!windows().find(QStringLiteral("frmProgress"))->isVisible());
    // The session is ended so the PracticeRun instance is inactive for later tests.
    practice->endNow();
    QVERIFY(!PracticeRun::instance().active());
}

void HistoryTest::progressWindowWorksWhenTheBankCannotBeRead_data()
{
    QTest::addColumn<QString>("bank"); // what stands in the bank's place
    // Three bank states: nothing at the bank's path, a text file in its place, and a bank whose
    // exam tables have been dropped.
    QTest::newRow("no bank") << "none";
    QTest::newRow("not a database") << "text";
    QTest::newRow("no exam tables") << "empty database";
}

// A bank that cannot be read leaves readiness and the most missed questions empty with one line
// that says why; the attempts, both exports and the rest of the window work as ever, and no
// message interrupts.
void HistoryTest::progressWindowWorksWhenTheBankCannotBeRead()
{
    QFETCH(QString, bank);
    WorkingDirectory dir;
    if (bank == QLatin1String("text")) {
        // A hundred copies of one text line stand where the bank's file should be.
        writeFile(bankName(), QByteArray("Not a question bank.\n").repeated(100));
    } else if (bank == QLatin1String("empty database")) {
        makeBank(bankName(), editionSettings().ExamCount, questionRange(6, 3), 3);
        for (int n = 1; n <= editionSettings().ExamCount; ++n)
            execute(QStringLiteral("DROP TABLE %1").arg(Schema::examTable(n)));
    }
    const History history(historyFile());
    // The history is written whatever state the bank is in, so the attempts are there to show.
    recordThreeRuns(history);
    QStringList messages;
    Ops::setMessageBoxHandler([&](const QString& text) {
        messages.append(text);
        return int(Ops::Ok);
    });

    // The window is shown directly by name instead of through the menu.
    QVERIFY(windows().show(QStringLiteral("frmProgress")));
    auto* progress = qobject_cast<ProgressWindow*>(windows().find(QStringLiteral("frmProgress")));
    QVERIFY(progress && progress->isVisible());
    QCOMPARE(messages, QStringList());
    QCOMPARE(control<QTableView>(QStringLiteral("frmProgress"), QStringLiteral("grdAttempts"))
                 ->model()
                 ->rowCount(),
             3);
    auto* problem =
        control<QLabel>(QStringLiteral("frmProgress"), QStringLiteral("lblBankProblem"));
    QVERIFY(problem->isVisible());
    // Plain text format, so whatever the bank's error says is never read as markup.
    QCOMPARE(problem->textFormat(), Qt::PlainText);
    QVERIFY2(problem->text().startsWith(QStringLiteral(
                 "Readiness and the most missed questions need the question bank, which could "
                 "not be read: ")),
             qPrintable(problem->text()));
    // The reason has to fit on one line in the label.
    QVERIFY2(!problem->text().contains(u'\n'), qPrintable(problem->text()));
    QCOMPARE(control<QTableWidget>(QStringLiteral("frmProgress"), QStringLiteral("grdReadiness"))
                 ->rowCount(),
             0);
    QCOMPARE(control<QTableWidget>(QStringLiteral("frmProgress"), QStringLiteral("grdMostMissed"))
                 ->rowCount(),
             0);
    QVERIFY(
        !control<QPushButton>(QStringLiteral("frmProgress"), QStringLiteral("cmdPracticeMissed"))
             ->isEnabled());
    QCOMPARE(accessibilityFindings(progress), QStringList());

    // Both exports work; the asked questions go without their categories.
    const QString attemptsFile = dir.file(QStringLiteral("progress.csv"));
    const QString questionsFile = dir.file(QStringLiteral("questions.csv"));
    QVERIFY(progress->exportTo(attemptsFile));
    QVERIFY(progress->exportQuestionsTo(questionsFile));
    QFile written(questionsFile);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // With no bank to read, the questions are exported with an empty category map.
    QCOMPARE(written.readAll(), askedQuestionsCsv(history.askedQuestions(), {}));
    QCOMPARE(messages, QStringList());

    // Close hides the window and leaves the main window visible.
    press(QStringLiteral("frmProgress"), QStringLiteral("cmdClose"));
    QVERIFY(!progress->isVisible());
    QVERIFY(windows().find(QStringLiteral("Form1"))->isVisible());
}

// QTEST_MAIN builds the application and runs HistoryTest. The moc include is needed because
// HistoryTest and PracticeStandIn are Q_OBJECT classes defined in this source file.
QTEST_MAIN(HistoryTest)
#include "test_history.moc"
