// The zip library and SQLite's own loaded on first use, as the programs load them
// (app/LazyZip.cpp, app/LazySqlite.cpp): this test is linked the programs' way, so neither is
// loaded as it starts; a progress history written and read back, a bank opened with its guards
// and a QTI package (a zip) written and read back go through each library once it is loaded,
// and a damaged zip is refused with the library's own reason.
#include "bankops/BankExchange.h"
#include "formats/SourceError.h"
#include "progress/History.h"
#include "store/Database.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Whether a library of that name ("libzip.so") is in this process now.
bool loaded(const char* library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(QByteArray("/") + library);
}

bool zipLibraryLoaded()
{
    return loaded("libzip.so");
}

ExchangeQuestion question(int id, const QString& text, int right)
{
    ExchangeQuestion q;
    q.id = id;
    q.name = QStringLiteral("Question %1").arg(id);
    q.category = QStringLiteral("Joins");
    q.text = text;
    q.type = QStringLiteral("single_answer");
    q.choiceCount = 3;
    q.answers[0] = QStringLiteral("INNER JOIN");
    q.answers[1] = QStringLiteral("LEFT JOIN");
    q.answers[2] = QStringLiteral("CROSS JOIN");
    q.correct[right] = true;
    q.explanation = QStringLiteral("Only a left join keeps every row of the left table.");
    return q;
}

} // namespace

class TestLazyLibraries : public QObject {
    Q_OBJECT

private slots:
    // Runs first: nothing has used a zip or a history yet.
    void startsWithoutEitherLibrary()
    {
        QVERIFY(!zipLibraryLoaded());
        QVERIFY(!loaded("libsqlite3.so"));
    }

    void historyRecordedAndReadBack()
    {
        QTemporaryDir dir;
        const History history(dir.filePath(QStringLiteral("bank-history.db")));
        Attempt attempt;
        attempt.takenAt = QDateTime(QDate(2026, 3, 2), QTime(10, 30));
        attempt.edition = QStringLiteral("pro");
        attempt.exam = 1;
        attempt.testName = QStringLiteral("Relational databases");
        attempt.candidate = QStringLiteral("Ana");
        attempt.score = 500;
        attempt.passMark = 700;
        attempt.asked = 2;
        attempt.right = 1;
        attempt.secondsUsed = 95;
        attempt.categories = {{QStringLiteral("Joins"), 1, 2}};
        attempt.questions = {{{1, 7}, QStringLiteral("B"), true, 40, false},
                             {{1, 9}, QStringLiteral("A"), false, 55, true}};
        QVERIFY(history.record(attempt) > 0);
        QVERIFY(loaded("libsqlite3.so"));

        const QVector<Attempt> read = history.attempts();
        QCOMPARE(read.size(), 1);
        QCOMPARE(read[0].candidate, attempt.candidate);
        QCOMPARE(read[0].score, attempt.score);
        QCOMPARE(read[0].categories, attempt.categories);
        // The question answered wrong is due again; the one answered right is not yet.
        const QVector<QuestionRef> due = history.dueQuestions(QDate(2026, 3, 3), {1}, 20);
        QCOMPARE(due, QVector<QuestionRef>{(QuestionRef{1, 9})});
    }

    // The bank goes through Qt's SQLite driver, its guards (limits, the schema's check, the
    // statement budget) through the definitions on the driver's own connection.
    void bankOpenedWithItsGuards()
    {
        QTemporaryDir dir;
        const QString bank = dir.filePath(QStringLiteral("tavro09.mdb"));
        makeBank(bank, 1, questionRange(12));
        Database db = Database::open(bank);
        QSqlQuery count = db.query(QStringLiteral("SELECT COUNT(*) FROM exam1"));
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), 12);
        QCOMPARE(db.execute(QStringLiteral("UPDATE exam1 SET correctanswer1 = 0 WHERE ID <= 3")),
                 3);
    }

    void packageWrittenAndReadBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("joins.zip"));
        const QVector<ExchangeQuestion> written{
            question(1, QStringLiteral("Which join keeps every row of the left table?"), 1),
            question(2, QStringLiteral("Which join pairs every row with every row?"), 2)};
        QCOMPARE(writeExchangeFile(written, path, ExchangeFormat::Qti), 2);
        QVERIFY(zipLibraryLoaded());

        const ExchangeFile read = readExchangeFile(path, ExchangeFormat::Qti);
        QCOMPARE(read.questions.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(read.questions[i].text, written[i].text);
            QCOMPARE(read.questions[i].choiceCount, 3);
            for (int c = 0; c < 3; ++c) {
                QCOMPARE(read.questions[i].answers[c], written[i].answers[c]);
                QCOMPARE(read.questions[i].correct[c], written[i].correct[c]);
            }
        }
    }

    void damagedZipRefusedWithTheLibrarysReason()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.zip"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("PK\x03\x04 not a zip archive at all");
        file.close();
        try {
            readExchangeFile(path, ExchangeFormat::Qti);
            QFAIL("a damaged zip was read");
        } catch (const SourceError& e) {
            const QString& said = e.message();
            QVERIFY2(said.contains(QStringLiteral("broken.zip")), qPrintable(said));
            QVERIFY2(!said.contains(QStringLiteral("could not be loaded")), qPrintable(said));
        }
    }
};

QTEST_GUILESS_MAIN(TestLazyLibraries)
#include "test_lazylibraries.moc"
