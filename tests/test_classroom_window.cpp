// The Class Progress window and its Review menu items against a real PostgreSQL server (started
// by the test command): what the instructor sees of a small bank, what a candidate's account, a
// server that is gone and a seat without one are told, the menu item offered only to an
// instructor without waiting on a dead server at every look, the seat's setting chosen in an
// input box, and the export.
#include "app/Windows.h"
#include "classroom/ClassProgressWindow.h"
#include "classroom/ServerHistory.h"
#include "classroom/ServerSetting.h"
#include "classroom/ServerStore.h"
#include "shell/BankInUse.h"
#include "shell/Ops.h"
#include "tests/classroom/TestServer.h"
#include "tests/support/AccessibleSupport.h"
#include "tests/support/ScreenSupport.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QUuid>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Object name by which windows() shows, finds and looks up the Class Progress window in every test
// below.
const QString classProgress = QStringLiteral("frmClassProgress");

// Builds a question of exam 1 with the given id, answered "A" when right and "B" when wrong; the
// remaining fields are the same for every question.
AskedQuestion asked(qint64 id, bool right)
{
    return {{1, id}, right ? QStringLiteral("A") : QStringLiteral("B"), right, 9, false};
}

/// A result at exam 1 of the test bank, whose questions 1 and 3 are in "Category 0" and 2 and 4
/// in "Category 1".
Attempt attempt(RunKind kind, const QString& when, const QVector<AskedQuestion>& questions,
                int score)
{
    // Each field the class report reads is filled from the arguments, so a test states only the
    // kind, time, questions and score.
    Attempt a;
    a.takenAt = QDateTime::fromString(when, Qt::ISODate);
    a.edition = QStringLiteral("pro");
    // Practice sessions are recorded against exam 0 and everything else against exam 1.
    a.exam = kind == RunKind::Practice ? 0 : 1;
    a.testName = QStringLiteral("Test exam");
    a.candidate = QStringLiteral("Candidate");
    a.kind = kind;
    a.score = score;
    a.passMark = 690;
    // The pass mark is fixed at 690, so Alice's 500 fails and Bob's later 1000 passes.
    a.passed = score >= 690;
    a.secondsUsed = 60;
    a.questions = questions;
    a.asked = int(questions.size());
    // Totals start at zero and are filled from the questions below, in the bank's two categories.
    CategoryResult categories[2] = {{QStringLiteral("Category 0"), 0, 0},
                                    {QStringLiteral("Category 1"), 0, 0}};
    for (const AskedQuestion& q : questions) {
        // Odd ids go to "Category 0" and even ids to "Category 1": id 3 gives (3-1)%2 = 0, and id
        // 4 gives 1.
        CategoryResult& c = categories[(q.ref.id - 1) % 2];
        ++c.total;
        // A bool adds 1 when the answer is right and 0 when it is wrong, both per category and for
        // the whole attempt.
        c.right += q.right;
        a.right += q.right;
    }
    // Only categories that were asked are kept, so Bob's attempt with questions 1 and 3 reports
    // "Category 0" alone.
    for (const CategoryResult& c : categories)
        if (c.total > 0)
            a.categories.append(c);
    return a;
}

/// A listener on 127.0.0.1 that counts the connections made to it and closes each at once, as
/// a server that is going away does.
class CountingListener {
public:
    // Binds port 0 on loopback so the kernel picks a free port, then getsockname reads back the
    // port it chose.
    CountingListener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(m_socket, 8);
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // The accept loop runs on its own thread, so connection attempts from the test thread are
        // answered while the test waits on them.
        m_thread = std::thread([this] {
            for (;;) {
                const int client = ::accept(m_socket, nullptr, nullptr);
                if (client < 0)
                    return;
                // Each accepted client is counted and then dropped at once, so the program sees a
                // server that answers but never speaks.
                ++m_count;
                ::close(client);
            }
        });
    }
    // Shutting the socket down makes the blocked accept fail, which ends the thread; the join
    // comes before close so the descriptor is not closed while the thread still uses it.
    ~CountingListener()
    {
        ::shutdown(m_socket, SHUT_RDWR);
        m_thread.join();
        ::close(m_socket);
    }
    int port() const { return m_port; }
    int count() const { return m_count; }

private:
    int m_socket = -1;
    int m_port = 0;
    // Atomic because the accept thread writes the count while the test thread reads it.
    std::atomic<int> m_count = 0;
    std::thread m_thread;
};

// Flattens a grid to one string per row, with cells joined by '|' and an empty string for a cell
// with no item, so whole tables compare as string lists.
QStringList tableRows(const QTableWidget* table)
{
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells.append(table->item(r, c) ? table->item(r, c)->text() : QString());
        rows.append(cells.join(u'|'));
    }
    return rows;
}

// Menu actions are looked up by object name under the main window "Form1", which init shows before
// each test.
QAction* menuItem(const QString& name)
{
    return windows().window(QStringLiteral("Form1"))->findChild<QAction*>(name);
}

} // namespace

// Runs against the server named by TestServer; every test shares the bank and results that
// initTestCase records once.
class ClassroomWindowTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    // Holds pg_service.conf; PGSERVICEFILE points here, so a service name such as "ms_lee"
    // resolves to the test server.
    QTemporaryDir m_seat; // the seat's service file
    // Test-owned folder for the program's settings, the bank and exported files.
    std::unique_ptr<WorkingDirectory> m_dir;
    // Texts of message boxes collected by the handler set in init, instead of showing them.
    QStringList m_messages;

    /// The seat's setting, as the environment gives it; an empty one takes the program's
    /// settings, where none is kept.
    void useSetting(const QString& setting)
    {
        // Any setting configured through the program is cleared first, so only the environment
        // variable set or unset next decides the server.
        ServerSetting::configure(QString());
        if (setting.isEmpty())
            qunsetenv("TAVRO_CLASSROOM_SERVER");
        else
            qputenv("TAVRO_CLASSROOM_SERVER", setting.toLocal8Bit());
    }

    // Null when the registered window is not a ClassProgressWindow.
    ClassProgressWindow* classWindow()
    {
        return qobject_cast<ClassProgressWindow*>(windows().window(classProgress));
    }

    /// Shows the window and waits until it has read the server.
    QString openAndRead()
    {
        // Returns a marker text instead of failing, so callers that compare or search the status
        // show what happened; it waits up to 15 s while the status still starts with "Reading".
        if (!windows().show(classProgress))
            return QStringLiteral("<not shown>");
        auto* status = control<QLabel>(classProgress, QStringLiteral("lblClassStatus"));
        if (!QTest::qWaitFor([&] { return !status->text().startsWith(QStringLiteral("Reading")); },
                             15000))
            return QStringLiteral("<still reading>");
        return status->text();
    }

private slots:
    // Runs once: it points libpq and the program's settings at test files, makes the bank and
    // records three attempts.
    void initTestCase()
    {
        // An empty port means the test command did not start the server, and nothing below can
        // run.
        m_server = TestServer::read();
        QVERIFY2(!m_server.port.isEmpty(), "the test server was not started (TAVRO_PG_STATE)");
        // The program's settings go to a folder of the test's own, never the user's.
        m_dir = std::make_unique<WorkingDirectory>();
        // Redirects the program's settings away from the user's configuration folder.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir->file(QStringLiteral("config"))));
        qputenv("PGSERVICEFILE", m_seat.filePath(QStringLiteral("pg_service.conf")).toLocal8Bit());
        qputenv("PGPASSFILE", m_server.passfile.toLocal8Bit());
        QFile services(m_seat.filePath(QStringLiteral("pg_service.conf")));
        QVERIFY(services.open(QIODevice::WriteOnly));
        // One service per role, each named after its user, all on the same host, port and
        // database.
        for (const char* user : {"tavro_admin", "alice", "bob", "ms_lee"})
            services.write(QStringLiteral("[%1]\nhost=127.0.0.1\nport=%2\ndbname=classroom\n"
                                          "user=%1\n\n")
                               .arg(QLatin1String(user), m_server.port)
                               .toUtf8());
        services.close();
        registerAllWindows();

        // A bank of its own name, so the class holds only this test's results.
        const QString bank = m_dir->file(
            QStringLiteral("class-%1.mdb").arg(QUuid::createUuid().toString(QUuid::Id128)));
        // A fresh bank of four questions, used as the bank in use, so the class holds only this
        // run's results.
        makeBank(bank, editionSettings().ExamCount, questionRange(4));
        QVERIFY(BankInUse::use(bank));
        // Results are stored on the server under this name, and the window reads them by the same
        // name.
        const QString name = ServerHistory::bankName(bank);

        // The tables, made by the owner as a seat would find them; then each candidate's results.
        auto connect = [](const QString& setting) {
            QString options, reason;
            if (!ServerSetting::connectionOptions(setting, options, reason))
                qFatal("%s", qPrintable(reason));
            // A service that cannot be turned into connection options aborts the run, because
            // every later check depends on these records.
            return std::make_unique<ServerStore::Connection>(options, setting);
        };
        // The owner account makes the tables before any candidate records into them.
        ServerStore::prepare(*connect(QStringLiteral("tavro_admin")));
        auto alice = connect(QStringLiteral("alice"));
        // Alice: an exam with question 1 wrong and question 2 right at 500, then a practice
        // session with question 1 wrong again.
        QVERIFY(ServerStore::record(
            *alice, name, QUuid::createUuid(),
            attempt(RunKind::Exam, "2026-05-04T09:00:00", {asked(1, false), asked(2, true)}, 500)));
        QVERIFY(ServerStore::record(
            *alice, name, QUuid::createUuid(),
            attempt(RunKind::Practice, "2026-05-05T09:00:00", {asked(1, false)}, 0)));
        auto bob = connect(QStringLiteral("bob"));
        // Bob: one exam with both of his questions wrong.
        QVERIFY(ServerStore::record(
            *bob, name, QUuid::createUuid(),
            attempt(RunKind::Exam, "2026-05-04T10:00:00", {asked(1, false), asked(3, false)}, 0)));
    }

    // The handler answers Ok at once, so no box blocks a test, and it keeps each text for
    // checking.
    void init()
    {
        m_messages.clear();
        Ops::setMessageBoxHandler([this](const QString& text) {
            m_messages.append(text);
            return int(Ops::Ok);
        });
        QVERIFY(windows().show(QStringLiteral("Form1")));
    }

    // Undoes what each test may change: handlers, open windows and the server setting, so the next
    // test starts with no server.
    void cleanup()
    {
        Ops::setMessageBoxHandler({});
        ClassProgressWindow::setExportFileChooser({});
        windows().releaseAll();
        useSetting(QString());
    }

    // For each setting: whether the window counts itself available, a piece of its status text,
    // and the number of candidate rows.
    void whatTheWindowTells_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("candidates");
        QTest::newRow("instructor") << "ms_lee" << true << "2 candidates." << 2;
        QTest::newRow("candidate") << "bob" << false << "is for an instructor's account" << 0;
        // Port 1 on loopback has no listener, so the connection is refused.
        QTest::newRow("server gone") << "host=127.0.0.1 port=1 dbname=classroom user=ms_lee"
                                     << false << "cannot be reached" << 0;
        QTest::newRow("no server") << "" << false << "No classroom server is set" << 0;
        QTest::newRow("password in the setting")
            << "host=127.0.0.1 password=secret" << false << "holds a password" << 0;
    }
    // available() is asked before the window opens; the export button must follow it, and the
    // server label must show the setting in ServerSetting::shown form.
    void whatTheWindowTells()
    {
        QFETCH(QString, setting);
        QFETCH(bool, available);
        QFETCH(QString, status);
        QFETCH(int, candidates);
        useSetting(setting);
        QCOMPARE(classWindow()->available(), available);
        const QString said = openAndRead();
        QVERIFY2(said.contains(status), qPrintable(said));
        QCOMPARE(windows().find(classProgress)->windowTitle(), QStringLiteral("Class Progress"));
        QCOMPARE(
            control<QTableWidget>(classProgress, QStringLiteral("grdClassCandidates"))->rowCount(),
            candidates);
        QCOMPARE(control<QPushButton>(classProgress, QStringLiteral("cmdClassExport"))->isEnabled(),
                 available);
        const QString server = shownText(classProgress, QStringLiteral("lblClassServer"));
        QVERIFY2(server.contains(setting.isEmpty() ? QStringLiteral("Classroom server: none")
                                                   : ServerSetting::shown(setting)),
                 qPrintable(server));
        // The account is named once the server answered.
        if (setting == QLatin1String("ms_lee") || setting == QLatin1String("bob"))
            QVERIFY2(server.endsWith(QStringLiteral("Read as: %1.").arg(setting)),
                     qPrintable(server));
        // Every label must be plain text, so server texts are never read as markup.
        for (auto* label : windows().find(classProgress)->findChildren<QLabel*>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        // Runs the accessibility checks on the whole window; a window with no findings gives an
        // empty list.
        QCOMPARE(accessibilityFindings(windows().find(classProgress)), QStringList());
        QVERIFY(m_messages.isEmpty());
        // Escape puts the window away.
        QTest::keyClick(windows().find(classProgress), Qt::Key_Escape);
        QVERIFY(!windows().find(classProgress)->isVisible());
    }

    // The missed-questions grid lists questions 1 and 3, question 1 first.
    void instructorSeesCandidatesAndMostMissed()
    {
        useSetting(QStringLiteral("ms_lee"));
        QCOMPARE(openAndRead(), QStringLiteral("2 candidates."));
        // Alice: one exam at 500, one session; questions 1 (wrong lately) and 2 (right), one
        // of each category of two questions each, estimate half. Bob: both of his wrong.
        QCOMPARE(
            tableRows(control<QTableWidget>(classProgress, QStringLiteral("grdClassCandidates"))),
            (QStringList{QStringLiteral("alice|1|1|500|500|500|Category 0; Category 1"),
                         QStringLiteral("bob|1|0|0|0|0|Category 0")}));
        QCOMPARE(tableRows(control<QTableWidget>(classProgress, QStringLiteral("grdClassMissed"))),
                 (QStringList{QStringLiteral("1|1|Category 0|3|3"),
                              QStringLiteral("1|3|Category 0|1|1")}));

        // Export writes the report as CSV; a file that cannot be written is reported.
        const QString csv = m_dir->file(QStringLiteral("class.csv"));
        // The chooser is replaced, so no file dialog opens; the file must match classReportCsv of
        // the window's report byte for byte.
        ClassProgressWindow::setExportFileChooser([&] { return csv; });
        control<QPushButton>(classProgress, QStringLiteral("cmdClassExport"))->click();
        QFile written(csv);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), classReportCsv(classWindow()->report()));
        QVERIFY(m_messages.isEmpty());
        // A folder that does not exist makes the write fail; exactly one message is expected.
        ClassProgressWindow::setExportFileChooser(
            [&] { return m_dir->file(QStringLiteral("no-such-folder/class.csv")); });
        control<QPushButton>(classProgress, QStringLiteral("cmdClassExport"))->click();
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages[0].contains(QStringLiteral("could not be written")));

        // Refresh reads what came in since.
        auto bob = [] {
            QString options, reason;
            ServerSetting::connectionOptions(QStringLiteral("bob"), options, reason);
            return std::make_unique<ServerStore::Connection>(options, QStringLiteral("bob"));
        }();
        QVERIFY(ServerStore::record(
            *bob, ServerHistory::bankName(BankInUse::file()), QUuid::createUuid(),
            attempt(RunKind::Exam, "2026-05-06T10:00:00", {asked(3, true), asked(4, true)}, 1000)));
        // After Refresh, Bob's row shows two exams and 1000; only the first five cells are
        // compared.
        control<QPushButton>(classProgress, QStringLiteral("cmdClassRefresh"))->click();
        QCOMPARE(
            tableRows(control<QTableWidget>(classProgress, QStringLiteral("grdClassCandidates")))
                .value(1)
                .section(u'|', 0, 4),
            QStringLiteral("bob|2|0|1000|1000"));
    }

    // The listener accepts and drops each connection, so every look at the server can be counted.
    void deadServerIsAskedAgainOnlyAfterAMinuteOrANewChoice()
    {
        CountingListener dead;
        const QString setting =
            QStringLiteral("host=127.0.0.1 port=%1 dbname=classroom user=ms_lee sslmode=disable")
                .arg(dead.port());
        // The environment is cleared and the setting is configured through the program instead.
        useSetting(QString());
        ServerSetting::configure(setting);
        QVERIFY(!classWindow()->available());
        // The first available() must connect at least once.
        const int asked = dead.count();
        QVERIFY(asked > 0);
        QVERIFY(!classWindow()->available());
        // A second look must not connect again, because the failed answer is remembered.
        QCOMPARE(dead.count(), asked);
        // Choosing the server again forgets what was learnt of it.
        answerNextInputBox(QString(), true, true);
        // The input box is answered so that the configured setting stays the same, as the check
        // below shows, yet choosing it makes the next look connect again.
        classWindow()->chooseServer();
        QCOMPARE(ServerSetting::configured(), setting);
        QVERIFY(!classWindow()->available());
        QVERIFY(dead.count() > asked);
    }

    void reviewMenuOffersTheClassToAnInstructor_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("offered");
        QTest::newRow("instructor") << "ms_lee" << true;
        QTest::newRow("candidate") << "bob" << false;
        QTest::newRow("no server") << "" << false;
    }
    // The class item must come right after mnuProgress and the server item after that, in the menu
    // named mnuFile.
    void reviewMenuOffersTheClassToAnInstructor()
    {
        QFETCH(QString, setting);
        QFETCH(bool, offered);
        useSetting(setting);
        QAction* progress = menuItem(QStringLiteral("mnuProgress"));
        QAction* classItem = menuItem(QStringLiteral("mnuClassProgress"));
        QAction* serverItem = menuItem(QStringLiteral("mnuClassroomServer"));
        QVERIFY(progress && classItem && serverItem);
        QCOMPARE(classItem->text(), QStringLiteral("&Class Progress..."));
        QCOMPARE(serverItem->text(), QStringLiteral("Classroom &Server..."));
        auto* review =
            windows().find(QStringLiteral("Form1"))->findChild<QMenu*>(QStringLiteral("mnuFile"));
        const QList<QAction*> items = review->actions();
        QCOMPARE(items.indexOf(classItem), items.indexOf(progress) + 1);
        QCOMPARE(items.indexOf(serverItem), items.indexOf(progress) + 2);

        // The signal is sent by hand so the menu updates its items as it would before opening; the
        // server item shows for every setting, the class item only for an instructor.
        emit review->aboutToShow();
        QCOMPARE(classItem->isVisible(), offered);
        QVERIFY(serverItem->isVisible());
        if (!offered)
            return;
        // For an instructor the item opens the window; QTRY_VERIFY waits because it may appear
        // later.
        classItem->trigger();
        QTRY_VERIFY(windows().find(classProgress) && windows().find(classProgress)->isVisible());
    }

    // The refusal's message handler sets up the answer to the second box, so that box is answered
    // only after the password was refused.
    void chooseServerRefusesAPasswordAndKeepsAService()
    {
        useSetting(QString());
        QAction* item = menuItem(QStringLiteral("mnuClassroomServer"));
        // A setting with a password is refused with the reason, and asked again with the answer
        // as it was; a service name is kept.
        QString title, prompt, second;
        onNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            QVERIFY(dialog);
            title = dialog->windowTitle();
            prompt = dialog->labelText();
            QCOMPARE(dialog->textValue(), QString());
            // First answer: a host with a password, which must be refused.
            dialog->setTextValue(QStringLiteral("host=db.school password=secret"));
            dialog->accept();
        });
        Ops::setMessageBoxHandler([&](const QString& text) {
            m_messages.append(text);
            onNextModal([&](QWidget* modal) {
                auto* dialog = qobject_cast<QInputDialog*>(modal);
                QVERIFY(dialog);
                second = dialog->textValue();
                // The padded service name is stored trimmed, as "classroom".
                dialog->setTextValue(QStringLiteral(" classroom "));
                dialog->accept();
            });
            return int(Ops::Ok);
        });
        item->trigger();
        // The box's title, prompt and first answer were captured by the first handler.
        QCOMPARE(title, QStringLiteral("Corvanti"));
        QVERIFY(prompt.startsWith(QStringLiteral("Classroom server: the name of a service")));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages[0].contains(QStringLiteral("password")), qPrintable(m_messages[0]));
        // Asked again with what was typed, the password taken out of sight.
        QCOMPARE(second, QStringLiteral("host=db.school"));
        QCOMPARE(ServerSetting::configured(), QStringLiteral("classroom"));

        // Asked again, the box shows the setting; Cancel keeps it, an empty answer takes the
        // progress back beside the bank.
        QString shown;
        // Cancelling the box keeps the stored setting, which the box showed as its starting text.
        onNextModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            shown = dialog->textValue();
            dialog->reject();
        });
        item->trigger();
        QCOMPARE(shown, QStringLiteral("classroom"));
        QCOMPARE(ServerSetting::configured(), QStringLiteral("classroom"));
        // An empty answer clears the setting, and no further message is shown.
        answerNextInputBox(QString());
        item->trigger();
        QCOMPARE(ServerSetting::configured(), QString());
        QCOMPARE(m_messages.size(), 1);
    }
};

QTEST_MAIN(ClassroomWindowTest)
#include "test_classroom_window.moc"
