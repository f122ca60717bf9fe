// Answers survive a crash: the crash driver takes an exam and is killed with SIGKILL at 200
// pseudo-random points; after each kill every answer it reported stored is in the bank, and the
// bank passes SQLite's integrity check. The same for a practice session and its working state
// beside the bank.
#include "practice/PracticeRun.h"
#include "practice/PracticeState.h"
#include "store/Database.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <csignal>

class CrashTest : public QObject {
    Q_OBJECT
private slots:
    void answersSurviveKills();
    void practiceAnswersSurviveKills();
};

namespace {

int killCount()
{
    return qEnvironmentVariableIntValue("TAVRO_CRASH_KILLS") > 0
               ? qEnvironmentVariableIntValue("TAVRO_CRASH_KILLS")
               : 200;
}

} // namespace

void CrashTest::answersSurviveKills()
{
    WorkingDirectory dir;
    makeBank(QStringLiteral("tavro09.mdb"), 3, questionRange(80));
    QRandomGenerator random(20261212);
    const int kills = killCount();
    int lost = 0, checked = 0;
    for (int kill = 0; kill < kills; ++kill) {
        QProcess driver;
        driver.setProgram(QStringLiteral(CRASH_DRIVER));
        driver.setArguments({dir.path(), QString::number(random.generate())});
        driver.start();
        QVERIFY(driver.waitForStarted());
        // Kill after a random number of reported moves, at a random moment within the next one.
        const int moves = int(random.bounded(1, 40));
        QHash<int, QVector<int>> stored;
        int current = 0; // the question on screen, whose next answer may be stored unreported
        QByteArray pending;
        int reported = 0;
        while (reported < moves) {
            if (!driver.waitForReadyRead(20000))
                break;
            pending += driver.readAllStandardOutput();
            int end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QList<QByteArray> parts = pending.left(end).split(' ');
                pending.remove(0, end + 1);
                if (parts.size() == 7 && parts[0] == "stored") {
                    stored.insert(parts[1].toInt(), {parts[2].toInt(), parts[3].toInt(),
                                                     parts[4].toInt(), parts[5].toInt()});
                    current = parts[6].toInt();
                    ++reported;
                }
            }
        }
        QThread::usleep(random.bounded(0, 3000));
        ::kill(pid_t(driver.processId()), SIGKILL);
        driver.waitForFinished();
        // Lines reported before the kill that arrived late still count.
        pending += driver.readAllStandardOutput();
        for (const QByteArray& line : pending.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 7 && parts[0] == "stored") {
                stored.insert(parts[1].toInt(), {parts[2].toInt(), parts[3].toInt(),
                                                 parts[4].toInt(), parts[5].toInt()});
                current = parts[6].toInt();
            }
        }
        QVERIFY2(!stored.isEmpty(), qPrintable(driver.readAllStandardError()));

        Database db = Database::open(QStringLiteral("tavro09.mdb"));
        QSqlQuery check = db.query(QStringLiteral("PRAGMA integrity_check"));
        QVERIFY(check.next());
        QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            if (it.key() == current)
                continue;
            QSqlQuery row =
                db.query(QStringLiteral("SELECT correctanswer1, correctanswer2, "
                                        "correctanswer3, correctanswer4 FROM exam1 WHERE ID = ?"),
                         {it.key()});
            QVERIFY(row.next());
            for (int n = 0; n < 4; ++n)
                lost += row.value(n).toInt() != it.value()[n] ? 1 : 0;
            ++checked;
        }
    }
    qInfo("kills: %d, answers checked: %d, answers lost: %d", kills, checked, lost);
    QCOMPARE(lost, 0);
}

void CrashTest::practiceAnswersSurviveKills()
{
    WorkingDirectory dir;
    makeBank(QStringLiteral("tavro09.mdb"), 3, questionRange(80));
    const QByteArray bank = fileDigest(QStringLiteral("tavro09.mdb"));
    const QString stateFile = PracticeState::fileFor(QStringLiteral("tavro09.mdb"));
    QRandomGenerator random(20261213);
    const int kills = killCount() / 2;
    int lost = 0, checked = 0;
    for (int kill = 0; kill < kills; ++kill) {
        QProcess driver;
        driver.setProgram(QStringLiteral(CRASH_DRIVER));
        driver.setArguments(
            {dir.path(), QString::number(random.generate()), QStringLiteral("practice")});
        driver.start();
        QVERIFY(driver.waitForStarted());
        const int moves = int(random.bounded(1, 40));
        QHash<int, QString> stored;
        int current = 0; // the position shown, whose next answer may be stored unreported
        QByteArray pending;
        const auto take = [&] {
            int end;
            while ((end = pending.indexOf('\n')) >= 0) {
                const QList<QByteArray> parts = pending.left(end).split(' ');
                pending.remove(0, end + 1);
                if (parts.size() == 4 && parts[0] == "stored") {
                    stored.insert(parts[1].toInt(),
                                  parts[2] == "-" ? QString() : QString::fromLatin1(parts[2]));
                    current = parts[3].toInt();
                }
            }
        };
        while (stored.size() < moves && driver.waitForReadyRead(20000)) {
            pending += driver.readAllStandardOutput();
            take();
            if (stored.size() >= 20)
                break;
        }
        QThread::usleep(random.bounded(0, 3000));
        ::kill(pid_t(driver.processId()), SIGKILL);
        driver.waitForFinished();
        pending += driver.readAllStandardOutput() + '\n';
        take();
        QVERIFY2(!stored.isEmpty(), qPrintable(driver.readAllStandardError()));

        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "check");
            db.setDatabaseName(stateFile);
            QVERIFY(db.open());
            QSqlQuery check(QStringLiteral("PRAGMA integrity_check"), db);
            QVERIFY(check.next());
            QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
        const PracticeState::Kept kept = PracticeState(stateFile).read();
        QCOMPARE(kept.items.size(), 20);
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            if (it.key() == current)
                continue;
            QString letters;
            for (int c = 0; c < 4; ++c)
                if (kept.items[it.key()].given[size_t(c)])
                    letters += QChar(u'A' + c);
            lost += letters != it.value() ? 1 : 0;
            ++checked;
        }
    }
    qInfo("kills: %d, practice answers checked: %d, lost: %d", kills, checked, lost);
    QCOMPARE(lost, 0);

    // The next start takes the last killed session up again as it was kept: its answers, marks,
    // seconds, position and clock, with the questions' texts from the bank. Its end records it
    // and leaves nothing to offer again.
    PracticeRun& run = PracticeRun::instance();
    const PracticeState::Kept last = run.interrupted();
    QCOMPARE(last.items.size(), 20);
    QCOMPARE(run.resume(last), 20);
    const PracticeSession& resumed = run.session();
    QCOMPARE(resumed.current(), last.current);
    QCOMPARE(resumed.elapsedSeconds(), last.elapsed);
    for (int k = 0; k < resumed.count(); ++k) {
        const SessionItem& item = resumed.item(k);
        QCOMPARE(item.question.ref, last.refs[k]);
        QVERIFY(!item.question.question.isEmpty());
        QCOMPARE(item.given, last.items[k].given);
        QCOMPARE(item.order, last.items[k].order);
        QCOMPARE(item.marked, last.items[k].marked);
        QCOMPARE(item.seconds, last.items[k].seconds);
    }
    run.finish();
    QCOMPARE(run.interrupted().items.size(), 0);
    const QVector<Attempt> recorded =
        History(History::fileFor(QStringLiteral("tavro09.mdb"))).attempts();
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(recorded[0].asked, 20);
    QCOMPARE(fileDigest(QStringLiteral("tavro09.mdb")), bank); // a session never writes the bank
}

QTEST_GUILESS_MAIN(CrashTest)
#include "test_crash.moc"
