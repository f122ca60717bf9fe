// The progress history beside the bank and the Progress window, built once per edition.
#include "app/Windows.h"
#include "editions/Edition.h"
#include "results/ComputeScore.h"
#include "results/ProgressWindow.h"
#include "results/RecordAttempt.h"
#include "results/ScoreSheet.h"
#include "shell/Ops.h"
#include "shell/SharedState.h"
#include "shell/WindowRegistry.h"
#include "store/Database.h"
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

const int categoryCount = 3;

void press(const QString& window, const QString& name)
{
    auto* b = control<QAbstractButton>(window, name);
    QVERIFY2(b, qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

QString historyFile()
{
    return History::fileFor(bankName());
}

QVector<Attempt> recorded()
{
    return History(historyFile()).attempts();
}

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
    sharedState().ExamMode = 1;
    sharedState().CandidateName = name;
    if (!windows().show(QStringLiteral("Form211")))
        return {};
    auto* screen = qobject_cast<ExamScreen*>(windows().find(QStringLiteral("Form211")));
    for (int t = 0; t < ticks; ++t)
        screen->Timer1_Timer();
    for (int n = 1; n <= drawSize; ++n) {
        press(QStringLiteral("Form211"),
              n <= right ? QStringLiteral("Option1") : QStringLiteral("Option2"));
        if (n < drawSize)
            screen->CmdNextQ_Click();
    }
    const QVector<int> ids = drawnIds();
    press(QStringLiteral("Form211"), QStringLiteral("cmdEndExam"));
    return ids;
}

// What the attempt's categories must hold when the first `right` of `ids` were answered right.
QVector<CategoryResult> expectedCategories(const QVector<int>& ids, int right)
{
    QVector<CategoryResult> categories;
    for (int k = 0; k < categoryCount; ++k)
        categories.append({QStringLiteral("Category %1").arg(k), 0, 0});
    for (int i = 0; i < ids.size(); ++i) {
        CategoryResult& c = categories[(ids[i] - 1) % categoryCount];
        c.total += 1;
        c.right += i < right;
    }
    return categories;
}

ScoreSheet* scoreSheet()
{
    return qobject_cast<ScoreSheet*>(windows().find(QStringLiteral("Form3")));
}

// Every table of a bank file, schema and rows with their types, apart from the working tables
// that an exam writes by design (the draw, the shown answer, the last breakdown).
QStringList bankContents()
{
    Database db = Database::open(bankName());
    QStringList out;
    QSqlQuery schema =
        db.query(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
    QStringList tables;
    while (schema.next()) {
        out.append(schema.value(0).toString() + u' ' + schema.value(1).toString() + u' ' +
                   schema.value(2).toString());
        if (schema.value(0).toString() == QLatin1String("table"))
            tables.append(schema.value(1).toString());
    }
    const QStringList working = {QStringLiteral("tblrandom"), QStringLiteral("showans"),
                                 QStringLiteral("cat_scores")};
    for (const QString& table : tables) {
        if (working.contains(table, Qt::CaseInsensitive))
            continue;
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
    QVector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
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
    if (!field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

Attempt sampleAttempt(int exam, int score, const QString& when,
                      const QVector<CategoryResult>& categories)
{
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
    QStringList rows;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("history rows"));
        db.setDatabaseName(historyFile());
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
    QSqlDatabase::removeDatabase(QStringLiteral("history rows"));
    return rows;
}

QAction* menuItem(const QString& name)
{
    return windows().window(QStringLiteral("Form1"))->findChild<QAction*>(name);
}

} // namespace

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
};

void HistoryTest::initTestCase()
{
    registerAllWindows();
}

void HistoryTest::init()
{
    sharedState() = SharedState();
    windows().show(QStringLiteral("Form1"));
}

void HistoryTest::cleanup()
{
    Ops::setMessageBoxHandler({});
    ProgressWindow::setExportFileChooser({});
    windows().releaseAll();
}

void HistoryTest::historyFileIsNamedAfterTheBank_data()
{
    QTest::addColumn<QString>("bank");
    QTest::addColumn<QString>("history");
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
    QVERIFY(history.attempts().isEmpty()); // a history not made yet has none
    QVERIFY(!QFile::exists(history.path()));
    QVector<Attempt> given = {
        sampleAttempt(1, 650, QStringLiteral("2026-03-01T09:00:00"),
                      {{QStringLiteral("Networks"), 3, 10}, {QStringLiteral("Storage"), 0, 0}}),
        sampleAttempt(2, 1000, QStringLiteral("2026-03-02T10:30:15"), {}),
        // Taken at the same second as the first: the later record is the newer.
        sampleAttempt(1, 700, QStringLiteral("2026-03-01T09:00:00"),
                      {{QStringLiteral("Zoë, \"ünïcode\"\n"), 7, 9}}),
    };
    given[1].candidate = QString();
    for (Attempt& a : given)
        a.id = history.record(a);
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
    change({QStringLiteral("CREATE TEMP TABLE c AS SELECT * FROM attempt_category"),
            QStringLiteral("DELETE FROM attempt_category"),
            QStringLiteral("INSERT INTO attempt_category SELECT * FROM c "
                           "ORDER BY attempt_id DESC, position DESC"),
            QStringLiteral("UPDATE attempt SET taken_at = '2026-03-02T10:30:15.000' WHERE id = %1")
                .arg(given[1].id)});
    QCOMPARE(history.attempts(), (QVector<Attempt>{given[1], given[2], given[0]}));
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
    QCOMPARE(standings[0].name, QStringLiteral("B"));
    QCOMPARE(standings[0].latest, 25.0);
    QCOMPARE(standings[0].average, 50.0);
    QCOMPARE(standings[0].attempts, 2);
    QCOMPARE(standings[1].name, QStringLiteral("A"));
    QCOMPARE(standings[1].latest, 100.0);
    QVERIFY(qAbs(standings[1].average - 175.0 / 3) < 1e-9);
    QCOMPARE(standings[1].attempts, 3);
}

void HistoryTest::csvRoundTrips_data()
{
    QTest::addColumn<QString>("name");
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
    attempts[0].candidate = name;
    attempts[0].testName = name;
    attempts[1].kind = RunKind::Practice;
    const QByteArray csv = attemptsCsv(attempts);
    // UTF-8 throughout.
    QCOMPARE(QString::fromUtf8(csv).toUtf8(), csv);
    const QVector<QStringList> rows = parseCsv(QString::fromUtf8(csv));
    QCOMPARE(rows.size(), 3);
    // Oldest first; the categories as they first appear, a right and a total column each.
    QCOMPARE(rows[0].mid(0, 11),
             (QStringList{"Date and time", "Edition", "Exam", "Test", "Name", "Score", "Pass mark",
                          "Passed", "Questions", "Right", "Time used"}));
    // The kind of each run comes last.
    QCOMPARE(rows[0].mid(11), (QStringList{"Other right", "Other total", name + " topic right",
                                           name + " topic total", "Kind"}));
    QCOMPARE(rows[1],
             (QStringList{"2026-03-01 08:05:09", "pro", "2", "Test exam", "Ann", "500", "690", "No",
                          "60", "30", "00:20:34", "0", "2", "", "", "Practice"}));
    QCOMPARE(rows[2], (QStringList{"2026-03-02 09:00:00", "pro", "1", name, name, "700", "690",
                                   "Yes", "60", "42", "00:20:34", "1", "2", "3", "4", "Exam"}));
}

void HistoryTest::csvTextCellsAreNeverFormulas_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cell"); // as the CSV has it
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
    Attempt a = sampleAttempt(1, -50, QStringLiteral("2026-03-02T09:00:00"), {{name, 3, 4}});
    a.edition = name;
    a.testName = name;
    a.candidate = name;
    const QString csv = QString::fromUtf8(attemptsCsv({a}));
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
    const QByteArray before = folderDigest(dir.path());

    const History history(path);
    try {
        history.attempts();
        QFAIL("the history was read");
    } catch (const StoreError& e) {
        QVERIFY2(e.message().startsWith(
                     QStringLiteral("The progress history \"%1\" could not be read: ").arg(path)),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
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
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const QVector<int> ids = takeExam(e.name, e.right, e.ticks);
        QCOMPARE(ids.size(), drawSize);
        QVERIFY(scoreSheet() && scoreSheet()->isVisible());
        // Written and committed by the time the sheet shows.
        const QVector<Attempt> attempts = recorded();
        QCOMPARE(attempts.size(), expected.size() + 1);
        const Attempt& a = attempts.first();
        QVERIFY(a.takenAt >= before && a.takenAt <= QDateTime::currentDateTime());
        QCOMPARE(a.edition, demo ? QStringLiteral("demo") : QStringLiteral("pro"));
        QCOMPARE(a.exam, 1);
        QCOMPARE(a.testName, QStringLiteral("Test exam"));
        QCOMPARE(a.candidate, e.name);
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
        expected.prepend(a);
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
    makeBank(bankName(), editionSettings().ExamCount, questionRange(drawSize + 5, categoryCount),
             categoryCount);
    sharedState().ExamMode = 1;
    QVERIFY(windows().show(QStringLiteral("Form211")));
    auto* screen = qobject_cast<ExamScreen*>(windows().find(QStringLiteral("Form211")));
    QStringList expected;
    QSet<QuestionRef> wrong;
    QSet<QuestionRef> marked;
    for (int n = 1; n <= drawSize; ++n) {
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
        const qint64 id =
            shownText(QStringLiteral("Form211"), QStringLiteral("Text1")).toLongLong();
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
    QCOMPARE(historyRows(QStringLiteral("SELECT position, exam_table, question_id, given, "
                                        "\"right\", seconds, marked FROM asked_question "
                                        "ORDER BY position")),
             expected);
    QCOMPARE(historyRows(QStringLiteral("SELECT kind FROM attempt")), QStringList{"exam"});
    const QuestionHistory standing = History(historyFile()).questionHistory();
    QCOMPARE(standing.answered.size(), drawSize);
    QCOMPARE(standing.wrong, wrong);
    QCOMPARE(standing.marked, marked);

    // The next exam starts with a trail of its own: nothing of this one's seconds or marks.
    press(QStringLiteral("Form3"), QStringLiteral("CmdExit"));
    QTRY_VERIFY(!windows().find(QStringLiteral("Form211")));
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
    press(QStringLiteral("Form211"), QStringLiteral("Option1"));
    auto* screen = qobject_cast<ExamScreen*>(windows().find(QStringLiteral("Form211")));
    screen->CmdNextQ_Click();
    screen->Timer1_Timer();
    // The program goes away without the exam ending: its windows are gone, no score sheet.
    windows().releaseAll();
    QVERIFY(!QFile::exists(historyFile()));
    QVERIFY(recorded().isEmpty());
}

void HistoryTest::unwritableHistoryIsReportedOnceAndTheSheetShows_data()
{
    QTest::addColumn<QString>("kind");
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
        QVERIFY(QFile::setPermissions(historyFile(), QFile::ReadOwner | QFile::ReadGroup));
    } else if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(dir.file(QStringLiteral("elsewhere.db")), historyFile()));
    } else {
        QVERIFY(QDir().mkdir(historyFile()));
    }
    QStringList messages;
    Ops::setMessageBoxHandler([&](const QString& text) {
        messages.append(text);
        return int(Ops::Ok);
    });
    takeExam(QStringLiteral("Ann"), drawSize, 5);
    QVERIFY(scoreSheet() && scoreSheet()->isVisible());
    QCOMPARE(shownText(QStringLiteral("Form3"), QStringLiteral("lblScoreObtained")),
             QStringLiteral("1000/1000"));
    QCOMPARE(shownText(QStringLiteral("Form3"), QStringLiteral("Label1")),
             QStringLiteral("Congratulations!"));
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].contains(QStringLiteral("\"%1\"").arg(historyFile())),
             qPrintable(messages[0]));
    if (kind == QLatin1String("read-only")) {
        QVERIFY2(messages[0].contains(QStringLiteral("read-only")), qPrintable(messages[0]));
        QCOMPARE(recorded().size(), 1);
    }
    if (kind == QLatin1String("link")) {
        QVERIFY2(messages[0].contains(QStringLiteral("symbolic link")), qPrintable(messages[0]));
        QVERIFY(!QFile::exists(dir.file(QStringLiteral("elsewhere.db"))));
    }
    // The sheet goes on as ever.
    press(QStringLiteral("Form3"), QStringLiteral("CmdExit"));
    QVERIFY(windows().find(QStringLiteral("Form1"))->isVisible());
    QCOMPARE(messages.size(), 1);
}

void HistoryTest::bankIsUnchangedByMarksOverviewAndHistory()
{
    WorkingDirectory dir;
    makeBank(bankName(), editionSettings().ExamCount, questionRange(drawSize + 4, categoryCount),
             categoryCount);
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
    table->setCurrentCell(4, 0);
    QTest::keyClick(table, Qt::Key_Return);
    press(QStringLiteral("Form211"), QStringLiteral("chkMark"));
    press(QStringLiteral("Form211"), QStringLiteral("Option1"));
    press(QStringLiteral("Form211"), QStringLiteral("cmdEndExam"));
    QCOMPARE(recorded().size(), 1);
    press(QStringLiteral("Form3"), QStringLiteral("CmdExit"));
    menuItem(QStringLiteral("mnuProgress"))->trigger();
    ProgressWindow::setExportFileChooser([&] { return dir.file(QStringLiteral("out.csv")); });
    press(QStringLiteral("frmProgress"), QStringLiteral("cmdExport"));
    QVERIFY(QFile::exists(dir.file(QStringLiteral("out.csv"))));
    windows().releaseAll();
    QCOMPARE(bankContents(), before);
}

void HistoryTest::progressWindowWithoutAttempts()
{
    WorkingDirectory dir;
    makeBank(bankName(), editionSettings().ExamCount, questionRange(drawSize));
    // The item follows the reviews in the Review menu of both editions.
    QAction* item = menuItem(QStringLiteral("mnuProgress"));
    QVERIFY(item && item->isEnabled());
    QCOMPARE(item->text(), QStringLiteral("&Progress..."));
    auto* review =
        windows().find(QStringLiteral("Form1"))->findChild<QMenu*>(QStringLiteral("mnuFile"));
    QList<QAction*> actions = review->actions();
    QCOMPARE(actions.last(), item);
    QVERIFY(actions.indexOf(menuItem(QStringLiteral("menuFileSubExam3"))) < actions.indexOf(item));

    item->trigger();
    Window* progress = windows().find(QStringLiteral("frmProgress"));
    QVERIFY(progress && progress->isVisible());
    QCOMPARE(progress->windowTitle(), QStringLiteral("Progress"));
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
    latest.candidate = QStringLiteral("Lee, \"Bo\"");
    history.record(latest);

    menuItem(QStringLiteral("mnuProgress"))->trigger();
    auto* progress = qobject_cast<ProgressWindow*>(windows().find(QStringLiteral("frmProgress")));
    QVERIFY(progress && progress->isVisible());
    auto* attempts =
        control<QTableView>(QStringLiteral("frmProgress"), QStringLiteral("grdAttempts"));
    QCOMPARE(attempts->model()->rowCount(), 2);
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
    QCOMPARE(attempts->model()->index(0, 0).data().toString(),
             QLocale::system().toString(QDateTime(QDate(2026, 3, 2), QTime(9, 0)),
                                        QLocale::ShortFormat));
    // A screen reader reads each cell's text.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(attempts);
    QVERIFY(table && table->tableInterface());
    QCOMPARE(table->tableInterface()->rowCount(), 2);
    QCOMPARE(table->tableInterface()->cellAt(0, 3)->text(QAccessible::Name),
             QStringLiteral("Lee, \"Bo\""));
    // Weakest first: Networks (latest 25, average 37.5) before Storage (75, 87.5).
    auto* categories =
        control<QTableWidget>(QStringLiteral("frmProgress"), QStringLiteral("grdCategories"));
    QCOMPARE(categories->rowCount(), 2);
    QCOMPARE(categories->item(0, 0)->text(), QStringLiteral("Networks"));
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
    QCOMPARE(file.readAll(), attemptsCsv(history.attempts()));
    QStringList messages;
    Ops::setMessageBoxHandler([&](const QString& text) {
        messages.append(text);
        return int(Ops::Ok);
    });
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
    QCOMPARE(scores, QStringLiteral("Scores per attempt, oldest first. Exam #1, pass mark 690: "
                                    "500."));
    // The categories take the sessions too: Networks 50%, then 100% and 100%.
    auto* categories =
        control<QTableWidget>(QStringLiteral("frmProgress"), QStringLiteral("grdCategories"));
    QCOMPARE(categories->rowCount(), 1);
    QCOMPARE(categories->item(0, 3)->text(), QStringLiteral("3"));
    QCOMPARE(categories->item(0, 1)->text(), QStringLiteral("100"));
    QCOMPARE(accessibilityFindings(progress), QStringList());
}

QTEST_MAIN(HistoryTest)
#include "test_history.moc"
