// The classroom's history on a real PostgreSQL server (started by the test command): the seat's
// setting, the tables made and upgraded by the program, results read back as the file beside the
// bank keeps them, the outbox when the server is gone or dies mid-write, each result kept once,
// and who may read and write what.
#include "classroom/ClassReport.h"
#include "classroom/Outbox.h"
#include "classroom/ServerHistory.h"
#include "classroom/ServerSetting.h"
#include "classroom/ServerStore.h"
#include "progress/History.h"
#include "store/StoreError.h"
#include "tests/classroom/TestServer.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Builds one asked question for exam `exam` and question `id`: a right answer is recorded as "A",
// a wrong one as "BC", with the flag `marked` passed through unchanged.
AskedQuestion asked(int exam, qint64 id, bool right, bool marked = false)
{
    return {{exam, id}, right ? QStringLiteral("A") : QStringLiteral("BC"), right, 9, marked};
}

// Builds a finished attempt from its questions, so that `asked` and `right` always match the list.
// The test name, candidate and category names hold quotes, commas, braces, a semicolon, a
// backslash and a leading '='. Later comparisons against the file's history therefore check that
// these characters come back unchanged.
Attempt attempt(RunKind kind, const QString& when, const QVector<AskedQuestion>& questions,
                int score = 700)
{
    Attempt a;
    a.takenAt = QDateTime::fromString(when, Qt::ISODate);
    a.edition = QStringLiteral("pro");
    // Practice runs are filed under exam 0 and exams under exam 1, so the two kinds never share an
    // exam number.
    a.exam = kind == RunKind::Practice ? 0 : 1;
    a.testName = QStringLiteral("Test \"exam\", one");
    a.candidate = QStringLiteral("=Ann; O'Neil\\");
    a.kind = kind;
    a.score = score;
    a.passMark = 690;
    // Passing follows the score against the fixed 690 mark: the default of 700 passes, while the
    // 650 and 500 used below fail.
    a.passed = score >= 690;
    a.asked = int(questions.size());
    a.right = int(std::count_if(questions.begin(), questions.end(),
                                [](const AskedQuestion& q) { return q.right; }));
    a.secondsUsed = 120;
    // The first category counts every question and the second is always 0 of 0, so an empty
    // category is stored and read back too.
    a.categories = {{QStringLiteral("Networks, \"core\""), a.right, a.asked},
                    {QStringLiteral("{Security}"), 0, 0}};
    a.questions = questions;
    return a;
}

} // namespace

// Each test slot uses the one shared test server and writes services into the same seat file, so
// services added by earlier slots remain available to later ones.
class ClassroomTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    QTemporaryDir m_seat; // the seat's service file
    // Counts the databases made so far, so each call to freshDatabase gets a new name:
    // classroom_t1, classroom_t2 and so on.
    int m_databases = 0;

    /// A database of its own, set up with the classroom's setup script, for `name` to connect to.
    QString freshDatabase()
    {
        // Connects as the superuser over the server's socket. -X skips any psqlrc, and
        // ON_ERROR_STOP makes the script stop at its first error. A failure is only warned about,
        // and the asserts that follow catch the missing tables.
        const QString db = QStringLiteral("classroom_t%1").arg(++m_databases);
        QProcess psql;
        const QStringList base = {QStringLiteral("-X"), QStringLiteral("-q"),
                                  QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                  QStringLiteral("-h"), m_server.socket,
                                  QStringLiteral("-p"), m_server.port,
                                  QStringLiteral("-U"), QStringLiteral("tavro_super")};
        psql.start(QStringLiteral("psql"),
                   base + QStringList{QStringLiteral("-d"), QStringLiteral("postgres"),
                                      QStringLiteral("-c"),
                                      QStringLiteral("CREATE DATABASE %1").arg(db)});
        // Waits up to 30 seconds for CREATE DATABASE, which must finish before the same QProcess
        // is started again with the setup script.
        psql.waitForFinished(30000);
        if (psql.exitCode() != 0)
            qWarning() << psql.readAllStandardError();
        psql.start(QStringLiteral("psql"),
                   base + QStringList{QStringLiteral("-d"), db, QStringLiteral("-f"),
                                      QStringLiteral(TAVRO_SOURCE_DIR "/server/classroom.sql")});
        psql.waitForFinished(30000);
        if (psql.exitCode() != 0)
            qWarning() << psql.readAllStandardError();
        return db;
    }

    /// Writes a service for `user` on database `db` to the seat's service file; returns its name.
    QString service(const QString& user, const QString& db = QStringLiteral("classroom"))
    {
        // Names the service after user and database, e.g. alice_classroom. Each call appends a
        // fresh section, so asking twice for the same pair writes it twice under one name.
        const QString name = user + u'_' + db;
        QFile file(m_seat.filePath(QStringLiteral("pg_service.conf")));
        file.open(QIODevice::Append);
        file.write(QStringLiteral("[%1]\nhost=127.0.0.1\nport=%2\ndbname=%3\nuser=%4\n\n")
                       .arg(name, m_server.port, db, user)
                       .toUtf8());
        return name;
    }

    // Turns a setting into driver options exactly as the program does; a refused setting aborts
    // the whole run with its reason.
    std::unique_ptr<ServerStore::Connection> connect(const QString& setting)
    {
        QString options, reason;
        if (!ServerSetting::connectionOptions(setting, options, reason))
            qFatal("%s", qPrintable(reason));
        return std::make_unique<ServerStore::Connection>(options, setting);
    }

    // Uses the socket directory as host, so the superuser connects without the seat's service
    // file.
    std::unique_ptr<ServerStore::Connection> superuser(const QString& db)
    {
        return connect(QStringLiteral("host=%1 port=%2 user=tavro_super dbname=%3")
                           .arg(m_server.socket, m_server.port, db));
    }

    // Counts an account's rows as the superuser, which sees every account; it returns -1 when the
    // query yields no row.
    int resultsOf(const QString& db, const QString& account)
    {
        auto c = superuser(db);
        QSqlQuery q(c->db());
        q.exec(
            QStringLiteral("SELECT count(*) FROM tavro.result WHERE account = '%1'").arg(account));
        return q.next() ? q.value(0).toInt() : -1;
    }

private slots:
    void initTestCase()
    {
        // TestServer::read supplies the port, socket, and password file of the server that was
        // already started; an empty port means it is absent.
        m_server = TestServer::read();
        QVERIFY2(!m_server.port.isEmpty(), "the test server was not started (TAVRO_PG_STATE)");
        // Both variables must be set before any connection, because every service name and
        // password lookup below reads these files.
        qputenv("PGSERVICEFILE", m_seat.filePath(QStringLiteral("pg_service.conf")).toLocal8Bit());
        qputenv("PGPASSFILE", m_server.passfile.toLocal8Bit());
        // The tables of the shared database, made by the owner as a seat would find them.
        auto admin = connect(service(QStringLiteral("tavro_admin")));
        // Builds the current tables in the shared classroom database, which every later slot
        // except the upgrade test writes to.
        ServerStore::prepare(*admin);
        // Gives two candidates and the instructor a service each on the shared database.
        for (const QString& user :
             {QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("ms_lee")})
            service(user);
    }

    // Each row gives a setting, whether it is accepted, and a piece of text expected in the
    // options when accepted or in the reason when refused.
    void settingBecomesOptions_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("contains");
        QTest::newRow("service") << "classroom" << true << "service='classroom'";
        QTest::newRow("string") << "host=db.school port=5433 dbname=corvanti sslmode=verify-full"
                                << true << "sslmode='verify-full'";
        QTest::newRow("quoted") << "host=h application_name='my seat'" << true
                                << "application_name='my seat'";
        // A connect_timeout the setting already holds must be kept, not joined by a second one.
        QTest::newRow("own timeout kept")
            << "service=s connect_timeout=10" << true << "connect_timeout='10' options=";
        QTest::newRow("password") << "host=h password=secret user=u" << false << "password";
        // Capitals and spaces around '=' still count as a password.
        QTest::newRow("PASSWORD") << "host=h PASSWORD = 'x y'" << false << "password";
        QTest::newRow("semicolon") << "host=h;user=x" << false << "may not hold";
        QTest::newRow("not pairs") << "host h" << false << "neither";
        QTest::newRow("open quote") << "host='h" << false << "neither";
    }
    void settingBecomesOptions()
    {
        QFETCH(QString, setting);
        QFETCH(bool, ok);
        QFETCH(QString, contains);
        QString options, reason;
        QCOMPARE(ServerSetting::connectionOptions(setting, options, reason), ok);
        // Looks in the options for an accepted setting and in the reason for a refused one; the
        // failure message shows both.
        QVERIFY2((ok ? options : reason).contains(contains), qPrintable(options + reason));
        // Shown again after a refusal, a setting never shows its password.
        QVERIFY(!ServerSetting::withoutPassword(setting).contains(QStringLiteral("secret")));
        QVERIFY(!ServerSetting::withoutPassword(setting).contains(QStringLiteral("x y")));
        if (ok) {
            // Exactly one connect_timeout appears, whether it came from the setting or was added.
            QCOMPARE(options.count(QStringLiteral("connect_timeout=")), 1);
            QVERIFY(!options.contains(QStringLiteral("password")));
        }
    }

    void schemaMadeOnEmptyDatabaseAndUpgraded()
    {
        // A new database starts with no tables, so the version read next is 0.
        const QString db = freshDatabase();
        // A candidate cannot make the tables: told plainly what to do.
        auto alice = connect(service(QStringLiteral("alice"), db));
        QCOMPARE(ServerStore::version(*alice), 0);
        try {
            ServerStore::prepare(*alice);
            QFAIL("a candidate made the tables");
        } catch (const StoreError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("tavro_owner")), qPrintable(e.message()));
        }
        // The owner makes the previous version; a result written to it survives the upgrade.
        auto admin = connect(service(QStringLiteral("tavro_admin"), db));
        // Builds version 1 only, so the later prepare without a version has a real upgrade to
        // make.
        ServerStore::prepare(*admin, 1);
        QCOMPARE(ServerStore::version(*alice), 1);
        const Attempt before = attempt(RunKind::Exam, "2026-05-01T09:00:00", {asked(1, 4, true)});
        // record returns true when the result is new on the server.
        QVERIFY(ServerStore::record(*alice, QStringLiteral("b.mdb"), QUuid::createUuid(), before));
        ServerStore::prepare(*admin);
        // After the upgrade the candidate's own connection reads the program's schemaVersion.
        QCOMPARE(ServerStore::version(*alice), ServerStore::schemaVersion);
        // With the tables current, prepare succeeds even for a candidate, who could not build
        // them.
        ServerStore::prepare(*alice); // nothing left to do
        const QVector<Attempt> read = ServerStore::attempts(*alice, QStringLiteral("b.mdb"));
        QCOMPARE(read.size(), 1);
        QCOMPARE(read[0].candidate, before.candidate);
        // A server newer than the program is refused, not written.
        auto super = superuser(db);
        // Setting the version to 99 makes the database look newer than the program.
        QSqlQuery(super->db()).exec(QStringLiteral("UPDATE tavro.schema_version SET version = 99"));
        QVERIFY_THROWS_EXCEPTION(StoreError, ServerStore::prepare(*alice));
    }

    void resultsReadBackAsTheFileKeepsThem()
    {
        WorkingDirectory work;
        // Three runs on the same questions, with a practice between two exams and question 1 2
        // marked once, so the standings change from run to run.
        const QVector<Attempt> runs = {
            attempt(RunKind::Exam, "2026-06-01T09:00:00",
                    {asked(1, 1, true), asked(1, 2, false, true), asked(1, 3, true)}, 650),
            attempt(RunKind::Practice, "2026-06-02T10:30:00",
                    {asked(1, 2, true), asked(2, 7, false)}),
            attempt(RunKind::Exam, "2026-06-09T11:00:00",
                    {asked(1, 1, true), asked(1, 2, true), asked(1, 3, false)}, 820),
        };
        History file(work.file(QStringLiteral("same-history.db")));
        ServerHistory server(service(QStringLiteral("alice")),
                             work.file(QStringLiteral("same.mdb")));
        for (const Attempt& a : runs) {
            // Each run goes to both histories; an empty string from the server means the result
            // was delivered at once, not put in the outbox.
            file.record(a);
            QCOMPARE(server.record(a), QString());
        }
        // QCOMPARE on the vectors needs the same order and the same values, so the server must
        // sort and round values as the file does.
        QCOMPARE(server.attempts(), file.attempts());
        QCOMPARE(server.standings(), file.standings());
        const QVector<AskedRecord> fromServer = server.askedQuestions(),
                                   fromFile = file.askedQuestions();
        QCOMPARE(fromServer.size(), fromFile.size());
        // Only time, attempt and question are compared for each asked record.
        for (int k = 0; k < fromFile.size(); ++k) {
            QCOMPARE(fromServer[k].takenAt, fromFile[k].takenAt);
            QCOMPARE(fromServer[k].attempt, fromFile[k].attempt);
            QCOMPARE(fromServer[k].question, fromFile[k].question);
        }
        // The location text names the account it writes as.
        QVERIFY(server.where().contains(QStringLiteral("as alice")));

        // Through the program's own seam: the due questions come from the server.
        History::setServerFactory([&](const QString&) {
            return std::make_shared<ServerHistory>(service(QStringLiteral("alice")),
                                                   work.file(QStringLiteral("same.mdb")));
        });
        const History seat = History::forBank(QStringLiteral("same.mdb"));
        QVERIFY(seat.onServer());
        // Both histories are asked for due questions with the same date, exams and limit, so the
        // server's standings must drive the same choice.
        QCOMPARE(seat.dueQuestions(QDate(2026, 7, 1), {1, 2}, 10),
                 file.dueQuestions(QDate(2026, 7, 1), {1, 2}, 10));
        History::setServerFactory({});
    }

    void outboxWhenServerIsGoneSentOnceLater()
    {
        WorkingDirectory work;
        const QString bank = work.file(QStringLiteral("away.mdb"));
        // Nothing listens on port 1: the result waits beside the bank.
        ServerHistory away(QStringLiteral("host=127.0.0.1 port=1 dbname=classroom user=alice"),
                           bank);
        // Port 1 refuses at once, so both records fall back to the outbox.
        const Attempt first = attempt(RunKind::Exam, "2026-07-01T09:00:00", {asked(1, 1, false)});
        const Attempt second =
            attempt(RunKind::Practice, "2026-07-01T09:30:00", {asked(1, 1, true)});
        QElapsedTimer waited;
        waited.start();
        QVERIFY(away.record(first).contains(QStringLiteral("sent later")));
        QVERIFY(away.record(second).contains(QStringLiteral("sent later")));
        // The two records together must take under 8 seconds, so a refused connection must not
        // wait out a long timeout.
        QVERIFY(waited.elapsed() < 8000);
        QCOMPARE(Outbox(bank).read().size(), 2);
        QVERIFY(away.where().contains(QStringLiteral("2 results wait")));

        // The server answers again: both go, oldest first, and the outbox is gone.
        const int before = resultsOf(QStringLiteral("classroom"), QStringLiteral("alice"));
        // A history for the same bank path finds the outbox the away history left.
        ServerHistory back(service(QStringLiteral("alice")), bank);
        QString reason;
        // deliverPending returns how many results went. After 2 it removes the file, so a second
        // call finds nothing and returns 0.
        QCOMPARE(back.deliverPending(reason), 2);
        QVERIFY(!QFile::exists(Outbox(bank).path()));
        QCOMPARE(back.deliverPending(reason), 0);
        const QVector<Attempt> read = back.attempts();
        QCOMPARE(read.size(), 2);
        // attempts lists newest first, and the practice at 09:30 follows the exam at 09:00.
        QCOMPARE(read[0].kind, RunKind::Practice);             // newest first
        // The question was wrong in the exam and right in the practice. A box of 2 results only if
        // the two were applied in that order, i.e. oldest first.
        QCOMPARE(back.standings().value(0).review.box, 1 + 1); // wrong, then right
        // The server holds exactly two more of alice's rows than before delivery.
        QCOMPARE(resultsOf(QStringLiteral("classroom"), QStringLiteral("alice")), before + 2);

        // The same result sent again (an outbox kept after the server took it) is kept once.
        auto alice = connect(service(QStringLiteral("alice")));
        // The same id is recorded twice: the second record returns false and adds no row.
        const QUuid id = QUuid::createUuid();
        QVERIFY(ServerStore::record(*alice, QStringLiteral("away.mdb"), id, first));
        QVERIFY(!ServerStore::record(*alice, QStringLiteral("away.mdb"), id, first));
        Outbox(bank).write({{id, first}});
        // Delivery counts the outbox entry as sent, yet attempts reads 3 (two delivered plus one
        // direct), not 4.
        QCOMPARE(back.deliverPending(reason), 1);
        QCOMPARE(back.attempts().size(), 3);
    }

    void droppedConnectionIsMadeAnew()
    {
        // The seat keeps its connection between results; the server drops it (a restart, an idle
        // limit): the next result still goes straight to the server, once.
        WorkingDirectory work;
        ServerHistory seat(service(QStringLiteral("alice")), work.file(QStringLiteral("kept.mdb")));
        QCOMPARE(seat.record(attempt(RunKind::Exam, "2026-07-04T09:00:00", {asked(1, 1, true)})),
                 QString());
        auto super = superuser(QStringLiteral("postgres"));
        QSqlQuery drop(super->db());
        // Ends every server session of alice, including the one the seat keeps open.
        QVERIFY(drop.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                         "WHERE usename = 'alice'")));
        // An empty string shows the second result reached the server directly over a new
        // connection, not via the outbox.
        QCOMPARE(seat.record(attempt(RunKind::Exam, "2026-07-04T10:00:00", {asked(1, 1, false)})),
                 QString());
        QCOMPARE(seat.attempts().size(), 2);
        QVERIFY(!QFile::exists(Outbox(work.file(QStringLiteral("kept.mdb"))).path()));
    }

    void silentServerIsGivenUpOn()
    {
        // Something that takes the connection and never answers, as a hung server does.
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // Port 0 lets the system pick a free port, which getsockname reads back into `address`.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        // The system accepts connections into the queue, but nothing ever reads from or writes to
        // them.
        QVERIFY(::listen(listener, 4) == 0);
        QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);
        // Closes the listener however the slot ends, including at a failed QVERIFY.
        const auto closeListener = qScopeGuard([listener] { ::close(listener); });
        WorkingDirectory work;
        // A 2-second connect_timeout in the setting bounds the wait for the silent peer.
        ServerHistory seat(QStringLiteral("host=127.0.0.1 port=%1 dbname=classroom user=alice "
                                          "connect_timeout=2")
                               .arg(ntohs(address.sin_port)),
                           work.file(QStringLiteral("silent.mdb")));
        QElapsedTimer waited;
        waited.start();
        QVERIFY(seat.record(attempt(RunKind::Exam, "2026-07-03T09:00:00", {asked(1, 1, true)}))
                    .contains(QStringLiteral("sent later")));
        // The whole record, including its outbox fallback, must end within 6 seconds.
        QVERIFY2(waited.elapsed() < 6000, qPrintable(QString::number(waited.elapsed())));
        // Reads right after give up at once, with the same reason: a menu does not wait again.
        waited.restart();
        // A read right after throws within a second, so the failure is remembered rather than
        // waited for again.
        QVERIFY_THROWS_EXCEPTION(StoreError, seat.standings());
        QVERIFY2(waited.elapsed() < 1000, qPrintable(QString::number(waited.elapsed())));
    }

    void hostileOutboxIsNeverSentNorOverwritten_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Each row is outbox content the reader must refuse: cut-off JSON, an unknown version, an
        // id that is not a UUID, and an out-of-range score.
        QTest::newRow("not json") << QByteArray("{\"results\": [");
        QTest::newRow("other version") << QByteArray("{\"version\": 7, \"results\": []}");
        QTest::newRow("bad id") << QByteArray(R"({"version":1,"results":[{"id":"x"}]})");
        QTest::newRow("score out of range")
            << QByteArray(R"({"version":1,"results":[{"id":"0f8fad5b-d9cb-469f-a165-70867728950e",)"
                          R"("takenAt":"2026-01-01T00:00:00","kind":"exam","exam":1,"score":5000,)"
                          R"("passMark":690,"asked":1,"right":1,"secondsUsed":1}]})");
    }
    void hostileOutboxIsNeverSentNorOverwritten()
    {
        QFETCH(QByteArray, bytes);
        WorkingDirectory work;
        const QString bank = work.file(QStringLiteral("hostile.mdb"));
        // Puts the raw bytes where the outbox of this bank is kept.
        writeFile(Outbox(bank).path(), bytes);
        QVERIFY_THROWS_EXCEPTION(StoreError, Outbox(bank).read());
        // A result that cannot go is not put in its place: the candidate is told, loudly.
        ServerHistory away(QStringLiteral("host=127.0.0.1 port=1 dbname=classroom user=alice"),
                           bank);
        // The server is away and the outbox cannot be read, so record throws instead of replacing
        // the file.
        QVERIFY_THROWS_EXCEPTION(
            StoreError,
            away.record(attempt(RunKind::Exam, "2026-07-02T09:00:00", {asked(1, 1, true)})));
        // The file's SHA-256 still equals that of the bytes written, so the outbox was left
        // untouched.
        QCOMPARE(fileDigest(Outbox(bank).path()),
                 QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    }

    void outboxLinkIsNotFollowed()
    {
        WorkingDirectory work;
        const QString bank = work.file(QStringLiteral("linked.mdb"));
        writeFile(work.file(QStringLiteral("elsewhere.json")), "keep");
        // The outbox path is a link to another file.
        QVERIFY(QFile::link(work.file(QStringLiteral("elsewhere.json")), Outbox(bank).path()));
        ServerHistory away(QStringLiteral("host=127.0.0.1 port=1 dbname=classroom user=alice"),
                           bank);
        // record refuses to write through the link and throws.
        QVERIFY_THROWS_EXCEPTION(
            StoreError,
            away.record(attempt(RunKind::Exam, "2026-07-02T09:00:00", {asked(1, 1, true)})));
        QFile kept(work.file(QStringLiteral("elsewhere.json")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The link's target still holds exactly "keep".
        QCOMPARE(kept.readAll(), QByteArray("keep"));
    }

    void serverKilledMidWriteLosesNothing()
    {
        WorkingDirectory work;
        const QString bank = work.file(QStringLiteral("killed.mdb"));
        const QString bankName = QStringLiteral("killed.mdb");
        // Another session holds the results table, so the seat's write waits inside its
        // transaction; the server process serving the seat is then killed outright.
        auto super = superuser(QStringLiteral("classroom"));
        // The superuser's transaction is never committed, so the exclusive lock lasts until
        // `super` is reset below.
        QVERIFY(super->db().transaction());
        QSqlQuery lock(super->db());
        QVERIFY(lock.exec(QStringLiteral("LOCK TABLE tavro.result IN EXCLUSIVE MODE")));
        // Set by the killer thread once the kill succeeds; the loop also stops on it.
        std::atomic<bool> killed = false;
        std::thread killer([&] {
            auto watcher = superuser(QStringLiteral("postgres"));
            // Polls up to 200 times, 25 ms apart (about 5 seconds), for an alice session waiting
            // on a lock: the seat's blocked write.
            for (int tries = 0; tries < 200 && !killed; ++tries) {
                QSqlQuery q(watcher->db());
                q.exec(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE usename = 'alice' "
                                      "AND wait_event_type = 'Lock'"));
                if (q.next()) {
                    // SIGKILL on a backend makes PostgreSQL end and restart all its sessions, so
                    // the seat's open transaction is lost without a commit.
                    killed = ::kill(pid_t(q.value(0).toLongLong()), SIGKILL) == 0;
                    break;
                }
                QThread::msleep(25);
            }
        });
        // record blocks on the lock until its backend is killed, then falls back to the outbox.
        ServerHistory seat(service(QStringLiteral("alice")), bank);
        const QString notice =
            seat.record(attempt(RunKind::Exam, "2026-08-01T09:00:00", {asked(1, 5, true)}));
        killer.join();
        QVERIFY(killed);
        QVERIFY2(notice.contains(QStringLiteral("sent later")), qPrintable(notice));
        QCOMPARE(Outbox(bank).read().size(), 1);
        // Drops the superuser connection, which the restart has already cut.
        super.reset();

        // The server restarts by itself; the result goes once it answers, and only once.
        QString reason;
        int sent = 0;
        // Retries up to 100 times, 100 ms apart (about 10 seconds), while the server comes back;
        // the loop stops at the first delivery.
        for (int tries = 0; tries < 100 && sent == 0; ++tries) {
            sent = seat.deliverPending(reason);
            if (sent == 0)
                QThread::msleep(100);
        }
        QCOMPARE(sent, 1);
        auto alice = connect(service(QStringLiteral("alice")));
        // A single row on the server shows the killed transaction left nothing behind.
        QCOMPARE(ServerStore::attempts(*alice, bankName).size(), 1);
        QCOMPARE(seat.deliverPending(reason), 0);
    }

    void eachAccountReadsAndWritesOnlyItsOwn()
    {
        const QString bank = QStringLiteral("rls.mdb");
        auto alice = connect(service(QStringLiteral("alice")));
        auto bob = connect(service(QStringLiteral("bob")));
        auto teacher = connect(service(QStringLiteral("ms_lee")));
        // Alice fails 500 with question 1 1 wrong and question 1 2 right; bob fails 300 with both
        // wrong.
        QVERIFY(ServerStore::record(*alice, bank, QUuid::createUuid(),
                                    attempt(RunKind::Exam, "2026-09-01T09:00:00",
                                            {asked(1, 1, false), asked(1, 2, true)}, 500)));
        QVERIFY(ServerStore::record(*bob, bank, QUuid::createUuid(),
                                    attempt(RunKind::Exam, "2026-09-01T10:00:00",
                                            {asked(1, 1, false), asked(1, 2, false)}, 300)));
        // Bob sees none of Alice's rows, and cannot write one in her name.
        QCOMPARE(ServerStore::attempts(*bob, bank, QStringLiteral("alice")).size(), 0);
        // Asked for the accounts of the bank, bob gets only himself.
        QCOMPARE(ServerStore::accounts(*bob, bank), QStringList{QStringLiteral("bob")});
        QSqlQuery forged(bob->db());
        // The insert names alice as the account, and the server refuses it under row-level
        // security.
        QVERIFY(!forged.exec(QStringLiteral(
            "INSERT INTO tavro.result (id, account, bank, taken_at, kind, edition, exam, score, "
            "pass_mark, passed, asked, answered_right, seconds_used) VALUES "
            "(gen_random_uuid(), 'alice', 'rls.mdb', now(), 'exam', 'pro', 1, 1000, 690, true, 1, "
            "1, 1)")));
        QVERIFY(forged.lastError().text().contains(QStringLiteral("row-level security")));
        QSqlQuery change(bob->db());
        // The update itself succeeds, but it touches only bob's rows.
        QVERIFY(change.exec(QStringLiteral("UPDATE tavro.question_standing SET box = 5")));
        // Alice's first standing keeps box 1, so bob's update changed none of her rows.
        QCOMPARE(ServerStore::standings(*alice, bank).value(0).review.box, 1);

        // The class report is the instructor's: a candidate is told plainly, the instructor
        // reads everyone and writes nothing.
        QVERIFY(!ServerStore::readsEveryone(*bob));
        try {
            // An empty category map is enough; the refusal comes before any report is built, and
            // its message names bob.
            classReport(*bob, bank, {});
            QFAIL("a candidate read the class");
        } catch (const StoreError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("bob")), qPrintable(e.message()));
        }
        QVERIFY(ServerStore::readsEveryone(*teacher));
        // The instructor passes names for questions 1 1 and 1 2; the first name starts with '='.
        const ClassReport report = classReport(
            *teacher, bank, {{{1, 1}, QStringLiteral("=Nets")}, {{1, 2}, QStringLiteral("Sec")}});
        QCOMPARE(report.candidates.size(), 2);
        // Candidates come alice first, then bob.
        QCOMPARE(report.candidates[0].account, QStringLiteral("alice"));
        QCOMPARE(report.candidates[0].latestScore, 500);
        // Bob got every question wrong and reads readiness 0.
        QCOMPARE(report.candidates[1].readiness, 0);
        QCOMPARE(report.mostMissed.value(0).ref, (QuestionRef{1, 1}));
        // Question 1 1 leads the most-missed list, wrong 2 times: once by each candidate.
        QCOMPARE(report.mostMissed.value(0).wrong, 2);
        // In the CSV the name starting with '=' appears behind an apostrophe.
        QVERIFY(classReportCsv(report).contains("'=Nets"));
        try {
            // The instructor reads everyone, but the server refuses its insert with "permission
            // denied".
            ServerStore::record(*teacher, bank, QUuid::createUuid(),
                                attempt(RunKind::Exam, "2026-09-02T09:00:00", {asked(1, 1, true)}));
            QFAIL("the instructor wrote a result");
        } catch (const StoreError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("permission denied")),
                     qPrintable(e.message()));
        }
    }

    void reportCommand_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("said");
        // Each row gives the account or setting, the expected exit code, and text expected in the
        // tool's combined output.
        QTest::newRow("instructor")
            << "ms_lee" << 0 << "alice: 1 exam, 0 practice sessions; latest 400";
        QTest::newRow("candidate") << "bob" << 1 << "reads only its own results";
        // A row that holds '=' is passed as a setting, not as a service name.
        QTest::newRow("password in the setting")
            << "host=127.0.0.1 password=x" << 1 << "password file";
    }
    void reportCommand()
    {
        QFETCH(QString, account);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        WorkingDirectory work;
        makeBank(QStringLiteral("report.mdb"), 3, questionRange(4));
        // Static, so alice's one result is written once across all three rows and every row reads
        // the same 1 exam at 400.
        static bool recorded = false;
        if (!recorded) {
            recorded = true;
            auto alice = connect(service(QStringLiteral("alice")));
            QVERIFY(ServerStore::record(*alice, QStringLiteral("report.mdb"), QUuid::createUuid(),
                                        attempt(RunKind::Exam, "2026-10-01T09:00:00",
                                                {asked(1, 1, false), asked(1, 2, false)}, 400)));
        }
        QProcess tool;
        const QString setting = account.contains(u'=') ? account : service(account);
        // Runs the bank tool built with the program, reporting on report.mdb into class.csv inside
        // the working directory.
        tool.start(QStringLiteral(TAVRO_BANK_TOOL),
                   {QStringLiteral("report"), QStringLiteral("--service"), setting,
                    QStringLiteral("--csv"), work.file(QStringLiteral("class.csv")),
                    QStringLiteral("report.mdb")});
        QVERIFY(tool.waitForFinished(30000));
        // Standard output and standard error are joined, so the expected text may appear in
        // either.
        const QString output =
            QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
        QCOMPARE(tool.exitCode(), exitCode);
        QVERIFY2(output.contains(said), qPrintable(output));
        // The password from the setting never appears in what the tool prints.
        QVERIFY(!output.contains(QStringLiteral("password=x")));
        // The CSV exists only when the tool exits with 0.
        QCOMPARE(QFile::exists(work.file(QStringLiteral("class.csv"))), exitCode == 0);
        if (exitCode == 0) {
            QVERIFY(output.contains(QStringLiteral("Most missed across the class")));
            QFile csv(work.file(QStringLiteral("class.csv")));
            QVERIFY(csv.open(QIODevice::ReadOnly));
            // The CSV starts with its header row.
            QVERIFY(csv.readAll().startsWith("Candidate,Exams,"));
        }
    }
};

// Runs all slots without a GUI application.
QTEST_GUILESS_MAIN(ClassroomTest)
#include "test_classroom.moc"
