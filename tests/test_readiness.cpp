// Readiness by category and over the whole bank, its estimated score, and the questions missed
// most often: worked out from the bank's questions and where each question stands.
#include "progress/Readiness.h"

#include <QTest>

using Bank = QVector<BankQuestion>;
using Standings = QVector<QuestionStanding>;
using Rows = QVector<ReadinessRow>;
using Missed = QVector<MissedQuestion>;
Q_DECLARE_METATYPE(Bank)
Q_DECLARE_METATYPE(Standings)
Q_DECLARE_METATYPE(Rows)
Q_DECLARE_METATYPE(ReadinessRow)
Q_DECLARE_METATYPE(Missed)

namespace {

// `count` questions of exam `exam` from ID `first` on, all in `category`.
Bank questions(const QString& category, int exam, qint64 first, int count)
{
    Bank bank;
    for (int k = 0; k < count; ++k)
        bank.append({{exam, first + k}, category});
    return bank;
}

QuestionStanding standing(int exam, qint64 id, bool lastRight, int box = 1, int asked = 1,
                          int wrong = -1)
{
    QuestionStanding s;
    s.ref = {exam, id};
    s.asked = asked;
    s.wrong = wrong >= 0 ? wrong : (lastRight ? 0 : 1);
    s.lastRight = lastRight;
    s.review.box = box;
    s.review.due = QDate(2026, 5, 1);
    return s;
}

ReadinessRow row(const QString& category, int questions, int seen, int right, int top, int estimate)
{
    return {category, questions, seen, right, top, estimate};
}

// Questions of a bank for the most-missed cases: exam 1 IDs 1-8 in Networks, exam 2 IDs 1-4 in
// Storage.
Bank missedBank()
{
    return questions(QStringLiteral("Networks"), 1, 1, 8) +
           questions(QStringLiteral("Storage"), 2, 1, 4);
}

MissedQuestion missed(int exam, qint64 id, int wrong, int asked)
{
    return {{exam, id},
            exam == 1 ? QStringLiteral("Networks") : QStringLiteral("Storage"),
            wrong,
            asked};
}

} // namespace

class ReadinessTest : public QObject {
    Q_OBJECT
private slots:
    void readinessByCategory_data();
    void readinessByCategory();
    void mostMissedOrder_data();
    void mostMissedOrder();
};

void ReadinessTest::readinessByCategory_data()
{
    QTest::addColumn<Bank>("bank");
    QTest::addColumn<Standings>("standings");
    QTest::addColumn<Rows>("categories");
    QTest::addColumn<ReadinessRow>("whole");

    const QString networks = QStringLiteral("Networks");
    const QString storage = QStringLiteral("Storage");
    const QString security = QStringLiteral("Security");
    const QString unseen = QStringLiteral("Unseen");

    // Worked by hand:
    //   Networks  6 in the bank, 4 seen, 3 right on the latest try: 1000 x 3/4 = 750
    //   Storage   3 in the bank, 3 seen, 1 right:                   1000 x 1/3 = 333.3 -> 333
    //   Security  1 in the bank, 1 seen, 1 right:                   1000 x 1/1 = 1000
    //   Unseen    2 in the bank, none seen: no estimate, and no weight in the whole
    //   Whole: (6 x 3/4 + 3 x 1/3 + 1 x 1/1) / (6 + 3 + 1) = (4.5 + 1 + 1) / 10 = 0.65 -> 650
    //   (not 625 = 5 of 8 seen, not 694 = the plain mean of the three, not 542 = over all 12)
    // A standing of a question the bank no longer holds (exam 3, ID 99) counts nowhere.
    const Bank worked = questions(networks, 1, 1, 6) + questions(storage, 1, 7, 3) +
                        questions(security, 2, 1, 1) + questions(unseen, 2, 2, 2);
    const Standings workedStandings = {standing(1, 1, true, topReviewBox),
                                       standing(1, 2, true, 4),
                                       standing(1, 3, true),
                                       standing(1, 4, false),
                                       standing(1, 7, true, topReviewBox),
                                       standing(1, 8, false),
                                       standing(1, 9, false),
                                       standing(2, 1, true),
                                       standing(3, 99, false)};
    QTest::newRow("worked by hand")
        << worked << workedStandings
        << Rows{row(networks, 6, 4, 3, 1, 750), row(storage, 3, 3, 1, 1, 333),
                row(security, 1, 1, 1, 0, 1000), row(unseen, 2, 0, 0, 0, -1)}
        << row(QString(), 12, 8, 5, 2, 650);

    const Bank two = questions(networks, 1, 1, 2) + questions(storage, 1, 3, 1);
    QTest::newRow("nothing answered yet")
        << two << Standings{} << Rows{row(networks, 2, 0, 0, 0, -1), row(storage, 1, 0, 0, 0, -1)}
        << row(QString(), 3, 0, 0, 0, -1);
    QTest::newRow("only questions the bank no longer holds")
        << two << Standings{standing(1, 9, true), standing(2, 1, false)}
        << Rows{row(networks, 2, 0, 0, 0, -1), row(storage, 1, 0, 0, 0, -1)}
        << row(QString(), 3, 0, 0, 0, -1);
    // Answered and all wrong is a score of 0, not "not yet".
    QTest::newRow("all wrong") << two << Standings{standing(1, 1, false), standing(1, 3, false)}
                               << Rows{row(networks, 2, 1, 0, 0, 0), row(storage, 1, 1, 0, 0, 0)}
                               << row(QString(), 3, 2, 0, 0, 0);
    // 1000 x 3/16 = 187.5: a half rounds up, in a category and in the whole alike.
    Standings sixteen;
    for (int id = 1; id <= 16; ++id)
        sixteen.append(standing(1, id, id <= 3));
    QTest::newRow("a half rounds up")
        << questions(networks, 1, 1, 20) << sixteen << Rows{row(networks, 20, 16, 3, 0, 188)}
        << row(QString(), 20, 16, 3, 0, 188);
    // Categories in the order the bank first names them, however its questions interleave.
    const Bank interleaved = questions(storage, 1, 1, 1) + questions(networks, 1, 2, 1) +
                             questions(storage, 2, 1, 1) + questions(security, 2, 2, 1);
    QTest::newRow("order first met")
        << interleaved << Standings{standing(2, 1, true, topReviewBox)}
        << Rows{row(storage, 2, 1, 1, 1, 1000), row(networks, 1, 0, 0, 0, -1),
                row(security, 1, 0, 0, 0, -1)}
        << row(QString(), 4, 1, 1, 1, 1000);
    QTest::newRow("empty bank") << Bank{} << workedStandings << Rows{}
                                << row(QString(), 0, 0, 0, 0, -1);
}

void ReadinessTest::readinessByCategory()
{
    QFETCH(Bank, bank);
    QFETCH(Standings, standings);
    QFETCH(Rows, categories);
    QFETCH(ReadinessRow, whole);
    const Readiness r = readiness(bank, standings);
    QCOMPARE(r.categories.size(), categories.size());
    for (int k = 0; k < categories.size(); ++k) {
        const ReadinessRow& got = r.categories[k];
        const ReadinessRow& want = categories[k];
        QCOMPARE(got.category, want.category);
        QCOMPARE((QVector<int>{got.questions, got.seen, got.rightLatest, got.topBox, got.estimate}),
                 (QVector<int>{want.questions, want.seen, want.rightLatest, want.topBox,
                               want.estimate}));
    }
    QCOMPARE((QVector<int>{r.whole.questions, r.whole.seen, r.whole.rightLatest, r.whole.topBox,
                           r.whole.estimate}),
             (QVector<int>{whole.questions, whole.seen, whole.rightLatest, whole.topBox,
                           whole.estimate}));
}

void ReadinessTest::mostMissedOrder_data()
{
    QTest::addColumn<Standings>("standings");
    QTest::addColumn<int>("limit");
    QTest::addColumn<Missed>("expected");

    // Exam 1 ID 5 is never wrong and exam 3 ID 1 is not in the bank: neither is listed.
    const Standings mixed = {
        standing(1, 1, true, 2, 5, 1),  standing(1, 2, false, 1, 4, 3),
        standing(1, 3, true, 3, 10, 3), standing(1, 5, true, 5, 6, 0),
        standing(2, 4, false, 1, 2, 1), standing(3, 1, false, 1, 9, 9),
    };
    QTest::newRow("most wrong first")
        << mixed << 20
        << Missed{missed(1, 2, 3, 4), missed(1, 3, 3, 10), missed(2, 4, 1, 2), missed(1, 1, 1, 5)};
    QTest::newRow("at most the limit")
        << mixed << 2 << Missed{missed(1, 2, 3, 4), missed(1, 3, 3, 10)};
    QTest::newRow("a limit of none") << mixed << 0 << Missed{};
    // Wrong as often: 2 of 3 wrong (a third right) before 2 of 4 (half right).
    QTest::newRow("lower share right first")
        << Standings{standing(1, 1, true, 2, 4, 2), standing(1, 2, true, 2, 3, 2)} << 20
        << Missed{missed(1, 2, 2, 3), missed(1, 1, 2, 4)};
    // Wrong as often and asked as often: wrong on the latest try first, then by exam and ID.
    QTest::newRow("then wrong on the latest try, then exam and ID")
        << Standings{standing(2, 1, true, 2, 3, 1), standing(1, 7, true, 2, 3, 1),
                     standing(1, 8, false, 1, 3, 1), standing(1, 6, true, 2, 3, 1)}
        << 20
        << Missed{missed(1, 8, 1, 3), missed(1, 6, 1, 3), missed(1, 7, 1, 3), missed(2, 1, 1, 3)};
    QTest::newRow("nothing wrong")
        << Standings{standing(1, 1, true), standing(2, 2, true)} << 20 << Missed{};
}

void ReadinessTest::mostMissedOrder()
{
    QFETCH(Standings, standings);
    QFETCH(int, limit);
    QFETCH(Missed, expected);
    const Missed got = mostMissed(missedBank(), standings, limit);
    auto text = [](const Missed& list) {
        QStringList lines;
        for (const MissedQuestion& m : list)
            lines.append(QStringLiteral("%1:%2 %3 wrong %4 of %5")
                             .arg(m.ref.exam)
                             .arg(m.ref.id)
                             .arg(m.category)
                             .arg(m.wrong)
                             .arg(m.asked));
        return lines;
    };
    QCOMPARE(text(got), text(expected));
}

QTEST_GUILESS_MAIN(ReadinessTest)
#include "test_readiness.moc"
