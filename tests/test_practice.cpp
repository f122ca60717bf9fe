// Practice sessions without their screens: which questions a choice draws, answers kept in the
// question's own terms whatever order the choices are shown in, the working state beside the
// bank, and what a finished session leaves in the progress history.
#include "practice/PracticeBank.h"
#include "practice/PracticeRun.h"
#include "practice/PracticeState.h"
#include "store/Database.h"
#include "store/StoreError.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

namespace {

// Every test here uses this bank name. PracticeState::fileFor and History::fileFor derive the
// working-state and history files from it.
const QString bankName = QStringLiteral("tavro09.mdb");

// Twelve questions in every exam over three categories; 1, 4, 7 and 10 are multi-answer.
QVector<TestQuestion> fixtureQuestions()
{
    // Twelve questions per exam in three categories; over three exams the pool holds 36 questions,
    // 12 in each category.
    QVector<TestQuestion> questions = questionRange(12, 3);
    for (TestQuestion& q : questions) {
        // IDs 1, 4, 7 and 10 become multi-answer, with a second keyed choice at index 1 on top of
        // the key questionRange gives them.
        if (q.id % 3 == 1) {
            q.type = QStringLiteral("multiple_answer");
            q.key[1] = 1;
        }
    }
    return questions;
}

QSet<QuestionRef> refs(std::initializer_list<std::pair<int, int>> list)
{
    // Turns (exam, id) pairs into a set, so expected questions compare without regard to order.
    QSet<QuestionRef> set;
    for (const auto& [exam, id] : list)
        set.insert({exam, id});
    return set;
}

SessionItem itemWith(const QString& type, std::array<bool, 4> key, std::array<int, 4> order,
                     int choices = 4)
{
    // The item is always question (1, 1), with choice texts Choice 0 up to the count less one. key
    // is indexed by the question's own choice, and order by screen position: order[p] is the own
    // choice shown at position p.
    SessionItem item;
    item.question.ref = {1, 1};
    item.question.questionType = type;
    for (int c = 0; c < choices; ++c)
        item.question.answers.append(QStringLiteral("Choice %1").arg(c));
    item.question.key = key;
    item.order = order;
    return item;
}

// Gives the current question's right answer.
void answerRight(PracticeSession& session)
{
    // item is a reference, so each pass sees given as the last press left it. For a single-answer
    // question holding B with key A, pressing A replaces B; own choice 1 then matches the key and
    // is skipped.
    const SessionItem& item = session.currentItem();
    for (int own = 0; own < item.choiceCount(); ++own)
        if (item.question.key[size_t(own)] != item.given[size_t(own)])
            session.choose(item.position(own));
}

} // namespace

class PracticeTest : public QObject {
    Q_OBJECT
private slots:
    void drawAllowsExactlyTheChoice_data();
    void drawAllowsExactlyTheChoice();
    void choicesAreKeptInTheQuestionsOwnTerms_data();
    void choicesAreKeptInTheQuestionsOwnTerms();
    void shuffledOrdersArePermutationsOfTheQuestionsChoices();
    void checkLocksAndTheClockRuns();
    void sessionIsKeptBesideTheBankAndRecorded();
    void retakeAsksWhatWasWrongUntilItIsRight();
    void aSmallBankGivesWhatItHas();
    void workingStateFromAnyoneIsNeverTrusted();
};

void PracticeTest::drawAllowsExactlyTheChoice_data()
{
    // exam 0 means every exam, and categories are category indexes. count is how many to draw, and
    // eligible is how many questions the choice allows before drawing.
    QTest::addColumn<int>("exam");
    QTest::addColumn<QSet<int>>("categories");
    QTest::addColumn<int>("pick");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("eligible");
    QTest::addColumn<QSet<QuestionRef>>("only"); // when not empty: exactly these are eligible

    // all names the three categories; 36 eligible is 3 exams times 12 questions.
    const QSet<int> all{0, 1, 2};
    // The fixture history: exam 1 questions 1-4 answered; 2 and 3 wrong last; 4 marked;
    // exam 2 question 5 wrong.
    QTest::newRow("every exam, all")
        << 0 << all << int(QuestionPick::All) << 10 << 36 << QSet<QuestionRef>();
    // One exam has 12 questions, so asking for 50 draws 12.
    QTest::newRow("one exam") << 2 << all << int(QuestionPick::All) << 50 << 12
                              << QSet<QuestionRef>();
    // Category 0 of exam 1 holds questions 1, 4, 7 and 10, four of its twelve.
    QTest::newRow("one category") << 1 << QSet<int>{0} << int(QuestionPick::All) << 3 << 4
                                  << refs({{1, 1}, {1, 4}, {1, 7}, {1, 10}});
    // An empty category set allows nothing, and the draw then gives nothing.
    QTest::newRow("no category") << 0 << QSet<int>() << int(QuestionPick::All) << 5 << 0
                                 << QSet<QuestionRef>();
    // Exam 1 less its four answered questions leaves 8.
    QTest::newRow("never answered")
        << 1 << all << int(QuestionPick::NeverAnswered) << 20 << 8 << QSet<QuestionRef>();
    QTest::newRow("answered wrong, every exam")
        << 0 << all << int(QuestionPick::AnsweredWrong) << 9 << 3 << refs({{1, 2}, {1, 3}, {2, 5}});
    // Category 1 keeps exam 1 question 2 and exam 2 question 5, but not question 3.
    QTest::newRow("answered wrong, one category")
        << 0 << QSet<int>{1} << int(QuestionPick::AnsweredWrong) << 9 << 2
        << refs({{1, 2}, {2, 5}});
    QTest::newRow("marked") << 0 << all << int(QuestionPick::Marked) << 1 << 1 << refs({{1, 4}});
    // Exam 3 has no marked question, so nothing is eligible.
    QTest::newRow("marked in another exam")
        << 3 << all << int(QuestionPick::Marked) << 1 << 0 << QSet<QuestionRef>();
    // Due: exam 1 questions 2 (April 20), 3 (April 25) and 4 (April 18); exam 2 question 5
    // (April 20).
    QTest::newRow("due, every exam")
        << 0 << all << int(QuestionPick::Due) << 9 << 4 << refs({{1, 2}, {1, 3}, {1, 4}, {2, 5}});
    QTest::newRow("due, one category")
        << 0 << QSet<int>{1} << int(QuestionPick::Due) << 9 << 2 << refs({{1, 2}, {2, 5}});
    // In exam 2 only question 5 is due.
    QTest::newRow("due, one exam")
        << 2 << all << int(QuestionPick::Due) << 9 << 1 << refs({{2, 5}});
}

void PracticeTest::drawAllowsExactlyTheChoice()
{
    QFETCH(int, exam);
    QFETCH(QSet<int>, categories);
    QFETCH(int, pick);
    QFETCH(int, count);
    QFETCH(int, eligible);
    QFETCH(QSet<QuestionRef>, only);

    WorkingDirectory dir;
    makeBank(bankName, 3, fixtureQuestions(), 3);
    Database bank = Database::open(bankName);
    // Loads exams 1 to 3; the categories are named Category 0 to 2.
    const PracticePool pool = PracticeBank::loadPool(bank, {1, 2, 3});
    QCOMPARE(pool.categories,
             QStringList({QStringLiteral("Category 0"), QStringLiteral("Category 1"),
                          QStringLiteral("Category 2")}));
    QCOMPARE(pool.categoryCounts(), QVector<int>({12, 12, 12}));

    QuestionHistory history;
    history.setAnswered(refs({{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 5}}));
    history.setWrong(refs({{1, 2}, {1, 3}, {2, 5}}));
    history.setMarked(refs({{1, 4}}));
    history.setDue({{{1, 2}, QDate(2026, 4, 20)},
                    {{1, 3}, QDate(2026, 4, 25)},
                    {{1, 4}, QDate(2026, 4, 18)},
                    {{2, 5}, QDate(2026, 4, 20)}});
    SessionChoice choice;
    choice.exam = exam;
    choice.categories = categories;
    choice.pick = QuestionPick(pick);
    choice.count = count;

    // eligibleQuestions applies exam, categories and pick to the pool and history. count plays no
    // part here, as the rows with 36 and 12 eligible show.
    const QVector<QuestionRef> allowed = eligibleQuestions(pool, history, choice);
    QCOMPARE(int(allowed.size()), eligible);
    // A row with an empty only set checks the count alone. In the due order below, every exam
    // gives exam 1 question 4 (April 18), then exam 1 question 2 and exam 2 question 5 (both April
    // 20, lower exam first), then exam 1 question 3 (April 25).
    if (!only.isEmpty())
        QCOMPARE(QSet<QuestionRef>(allowed.begin(), allowed.end()), only);
    // Due questions come most overdue first, ties in the bank's order.
    if (choice.pick == QuestionPick::Due)
        for (int k = 1; k < allowed.size(); ++k)
            QVERIFY(std::pair(history.due()[allowed[k - 1]], allowed[k - 1].exam) <
                    std::pair(history.due()[allowed[k]], allowed[k].exam));
    // Three fixed seeds make the draws repeatable. Each draw must give min(count, eligible)
    // distinct eligible questions: 10 of 36, or 12 when 50 are asked of one exam.
    for (quint64 seed : {1u, 2u, 3u}) {
        QRandomGenerator random(seed);
        const QVector<QuestionRef> drawn = drawQuestions(allowed, count, random);
        QCOMPARE(int(drawn.size()), std::min(count, eligible));
        const QSet<QuestionRef> distinct(drawn.begin(), drawn.end());
        QCOMPARE(int(distinct.size()), int(drawn.size()));
        for (const QuestionRef& r : drawn)
            QVERIFY(allowed.contains(r));
    }
}

void PracticeTest::choicesAreKeptInTheQuestionsOwnTerms_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("choices");
    // Worked through the rows below: with order 3, 1, 2, 0, position 3 shows own A and position 0
    // shows own D.
    QTest::addColumn<QVector<int>>("order");
    QTest::addColumn<QVector<int>>("pressed"); // screen positions, in turn
    QTest::addColumn<QString>("given");        // own letters
    QTest::addColumn<bool>("right");

    const QString single = QStringLiteral("single_answer");
    const QString multi = QStringLiteral("multiple_answer");
    // Key: own A (single), own A and C (multi).
    QTest::newRow("single, shown in place")
        << single << 4 << QVector<int>{0, 1, 2, 3} << QVector<int>{0} << "A" << true;
    QTest::newRow("single, right answer shown last")
        << single << 4 << QVector<int>{3, 1, 2, 0} << QVector<int>{3} << "A" << true;
    QTest::newRow("single, first position is another choice")
        << single << 4 << QVector<int>{3, 1, 2, 0} << QVector<int>{0} << "D" << false;
    // With three choices and order 2, 0, 1, position 0 is own C and position 1 is own A. The
    // second press replaces C with A on a single-answer question.
    QTest::newRow("single, a second press replaces the first")
        << single << 3 << QVector<int>{2, 0, 1, 3} << QVector<int>{0, 1} << "A" << true;
    // With order 2, 3, 1, 0, positions 0 and 3 are own C and A, the multi key. Pressing 0 again
    // takes C back and leaves A alone, which is wrong.
    QTest::newRow("multi, both right ones shuffled")
        << multi << 4 << QVector<int>{2, 3, 1, 0} << QVector<int>{0, 3} << "AC" << true;
    QTest::newRow("multi, a second press takes one back")
        << multi << 4 << QVector<int>{2, 3, 1, 0} << QVector<int>{0, 3, 0} << "A" << false;
    // With two choices, positions 2 and 3 show own choices 2 and 3, which the question lacks, so
    // both presses leave nothing given.
    QTest::newRow("a position the question has not")
        << single << 2 << QVector<int>{1, 0, 2, 3} << QVector<int>{2, 3} << "" << false;
    // Giving nothing counts as wrong, not as skipped.
    QTest::newRow("nothing given")
        << single << 4 << QVector<int>{0, 1, 2, 3} << QVector<int>{} << "" << false;
}

void PracticeTest::choicesAreKeptInTheQuestionsOwnTerms()
{
    QFETCH(QString, type);
    QFETCH(int, choices);
    QFETCH(QVector<int>, order);
    QFETCH(QVector<int>, pressed);
    QFETCH(QString, given);
    QFETCH(bool, right);

    // The key is own A, plus own C for a multi-answer question.
    const bool multi = type != QLatin1String("single_answer");
    PracticeSession session({}, {itemWith(type, {true, false, multi, false},
                                          {order[0], order[1], order[2], order[3]}, choices)});
    for (const int p : pressed)
        session.choose(p);
    QCOMPARE(session.currentItem().givenLetters(), given);
    QCOMPARE(session.currentItem().right(), right);
    // result() scores the one item; wrong holds item indexes, here item 0.
    QCOMPARE(session.result().right, right ? 1 : 0);
    QCOMPARE(session.result().wrong, right ? QVector<int>() : QVector<int>{0});

    // What the screen's controls show, by position, maps back to the same own choices.
    std::array<bool, 4> byPosition{};
    // byPosition[p] is what the control at position p shows, which is the given flag of own choice
    // order[p].
    for (int p = 0; p < 4; ++p)
        byPosition[size_t(p)] = session.currentItem().given[size_t(order[p])];
    // A session rebuilt from this item and fed the screen's view must recover the same letters, so
    // setGivenFromScreen undoes the order mapping.
    PracticeSession again({}, {session.currentItem()});
    again.setGivenFromScreen(byPosition);
    QCOMPARE(again.currentItem().givenLetters(), given);
}

void PracticeTest::shuffledOrdersArePermutationsOfTheQuestionsChoices()
{
    // A fixed seed keeps the 200 orders per count repeatable.
    QRandomGenerator random(7);
    for (const int count : {2, 3, 4}) {
        QSet<QString> seen;
        for (int k = 0; k < 200; ++k) {
            const std::array<int, 4> order = choiceOrder(count, true, random);
            QString text;
            for (int p = 0; p < 4; ++p) {
                text += QString::number(order[size_t(p)]);
                if (p >= count)
                    QCOMPARE(order[size_t(p)], p); // choices the question has not stay put
            }
            seen.insert(text);
        }
        // These are the distinct orders expected per count: 2 for two choices, 6 for three, 24 for
        // four. Entries 0 and 1 are unused, and with this seed the 200 draws reach all 24.
        const int orders[] = {0, 0, 2, 6, 24};
        QCOMPARE(int(seen.size()), orders[count]);
    }
    // Without shuffling, the order is the identity.
    QCOMPARE(choiceOrder(4, false, random), (std::array<int, 4>{0, 1, 2, 3}));
}

void PracticeTest::checkLocksAndTheClockRuns()
{
    SessionChoice choice;
    choice.minutes = 1;
    // Item 0 shows own B at position 0, so choose(0) gives B, a wrong answer; item 1 is shown in
    // place.
    PracticeSession session(choice,
                            {itemWith(QStringLiteral("single_answer"), {true}, {1, 0, 2, 3}),
                             itemWith(QStringLiteral("single_answer"), {true}, {0, 1, 2, 3})});
    // Without exam-day rules, the session gives feedback on each question.
    QVERIFY(session.feedbackEach());
    session.choose(0);
    // The first check succeeds and locks the item, so a second check and any further choice return
    // false, and the answer stays B.
    QVERIFY(session.check());
    QVERIFY(!session.check());
    QVERIFY(!session.choose(1)); // locked
    QCOMPARE(session.currentItem().givenLetters(), QStringLiteral("B"));
    // Ticks are charged to the current item: 20 to item 0, then 40 to item 1 after goTo(1). That
    // makes 60 in all, the one-minute limit.
    for (int s = 0; s < 20; ++s)
        session.tick();
    QVERIFY(session.goTo(1));
    // goTo refuses index 2 in a two-item session.
    QVERIFY(!session.goTo(2));
    for (int s = 0; s < 39; ++s)
        session.tick();
    // After 59 ticks one second is left; the 60th tick makes timeUp true.
    QCOMPARE(session.secondsLeft(), 1);
    QVERIFY(!session.timeUp());
    session.tick();
    QVERIFY(session.timeUp());
    QCOMPARE(session.item(0).seconds, 20);
    QCOMPARE(session.item(1).seconds, 40);
    QCOMPARE(session.result().secondsUsed, 60);

    choice.minutes = 0;
    choice.examDayRules = true;
    // Exam-day rules turn off per-question feedback, and minutes 0 makes secondsLeft report -1.
    PracticeSession examDay(choice, {itemWith(QStringLiteral("single_answer"), {true}, {})});
    QVERIFY(!examDay.feedbackEach());
    QCOMPARE(examDay.secondsLeft(), -1);
}

void PracticeTest::sessionIsKeptBesideTheBankAndRecorded()
{
    WorkingDirectory dir;
    makeBank(bankName, 3, fixtureQuestions(), 3);
    // A digest of the bank taken before the run, compared after finish.
    const QByteArray bankBefore = fileDigest(bankName);
    PracticeRun& run = PracticeRun::instance();
    const PracticePool pool = run.pool({1, 2, 3});
    SessionChoice choice;
    choice.exam = 2;
    choice.categories = {0, 1, 2};
    choice.count = 5;
    // start returns how many questions it drew: all 5 asked for, from exam 2 only.
    QCOMPARE(run.start(choice, pool, run.history()), 5);
    QVERIFY(run.active());
    PracticeSession& session = run.session();
    for (int k = 0; k < session.count(); ++k)
        QCOMPARE(session.item(k).question.ref.exam, 2);

    // Answer each: the first two right, the rest with the choice shown first.
    for (int k = 0; k < 5; ++k) {
        QVERIFY(session.goTo(k));
        const SessionItem& item = session.currentItem();
        // The first two get the right answer. The rest get position 0 only when it shows a wrong
        // choice and are otherwise left blank, so all three end wrong.
        if (k < 2) {
            answerRight(session);
            QVERIFY(item.right());
        } else if (!item.question.key[size_t(item.ownChoice(0))]) {
            session.choose(0);
        }
        // Only the last item is marked. One tick per item gives each item 1 second and 5 in all,
        // and saving after each keeps the working state current.
        session.setMarked(k == 4);
        session.tick();
        run.save();
    }

    // The working state holds every answer as it stands, in the question's own terms.
    PracticeState state(PracticeState::fileFor(bankName));
    const PracticeState::Kept kept = state.read();
    QCOMPARE(kept.items.size(), 5);
    // current is 4, the item last moved to with goTo.
    QCOMPARE(kept.current, 4);
    QCOMPARE(kept.elapsed, 5);
    for (int k = 0; k < 5; ++k) {
        QCOMPARE(kept.items[k].question.ref, session.item(k).question.ref);
        QCOMPARE(kept.items[k].given, session.item(k).given);
        QCOMPARE(kept.items[k].order, session.item(k).order);
        QCOMPARE(kept.items[k].marked, k == 4);
        QCOMPARE(kept.items[k].seconds, 1);
    }

    // The items are copied before finish ends the session, for comparison with the history
    // afterwards.
    const QVector<SessionItem> asked = session.items();
    run.finish();
    QVERIFY(!run.active());
    QCOMPARE(run.result().asked, 5);
    QCOMPARE(run.result().right, 2);
    // Finishing empties the working state.
    QVERIFY(PracticeState(PracticeState::fileFor(bankName)).read().items.isEmpty());
    QCOMPARE(fileDigest(bankName), bankBefore); // the bank is never written

    // The history file holds one attempt for this session: kind Practice, 5 asked, 2 right.
    const QVector<Attempt> attempts = History(History::fileFor(bankName)).attempts();
    QCOMPARE(attempts.size(), 1);
    QCOMPARE(attempts[0].kind, RunKind::Practice);
    QCOMPARE(attempts[0].asked, 5);
    QCOMPARE(attempts[0].right, 2);
    const QuestionHistory history = run.history();
    // All five asked count as answered, blank ones included. Exactly items 2 to 4 are wrong, and
    // only item 4 is marked.
    QCOMPARE(history.answered().size(), 5);
    QCOMPARE(history.wrong().size(), 3);
    QCOMPARE(history.marked(), QSet<QuestionRef>{asked[4].question.ref});
    for (int k = 0; k < 5; ++k)
        QCOMPARE(history.wrong().contains(asked[k].question.ref), k >= 2);
}

void PracticeTest::retakeAsksWhatWasWrongUntilItIsRight()
{
    WorkingDirectory dir;
    makeBank(bankName, 3, fixtureQuestions(), 3);
    PracticeRun& run = PracticeRun::instance();
    // With no history there is nothing to retake, so startMistakes returns 0.
    QCOMPARE(run.startMistakes(), 0); // no history yet

    // A first session leaves three wrong (one unanswered).
    SessionChoice choice;
    choice.categories = {0, 1, 2};
    choice.count = 4;
    QCOMPARE(run.start(choice, run.pool({1, 2, 3}), run.history()), 4);
    QSet<QuestionRef> wrong;
    for (int k = 0; k < 4; ++k) {
        run.session().goTo(k);
        const SessionItem& item = run.session().currentItem();
        // Item 0 gets the right answer, items 1 and 2 get own D, and item 3 gets nothing, so items
        // 1 to 3 make up the expected retake.
        if (k == 0)
            answerRight(run.session());
        if (k == 1 || k == 2)
            run.session().choose(item.position(3)); // own D: never right in the fixture
        if (k > 0)
            wrong.insert(item.question.ref);
    }
    run.finish();

    // The retake asks exactly those; answering two right leaves one for the next retake.
    QCOMPARE(run.startMistakes(), 3);
    QSet<QuestionRef> asked;
    // The first two retaken questions are answered right, and the third is left blank.
    for (int k = 0; k < 3; ++k) {
        run.session().goTo(k);
        const SessionItem& item = run.session().currentItem();
        asked.insert(item.question.ref);
        if (k < 2)
            answerRight(run.session());
    }
    QCOMPARE(asked, wrong);
    // The question left wrong is kept, to check that it is the only one the next retake asks.
    const QuestionRef left = run.session().item(2).question.ref;
    run.finish();
    QCOMPARE(run.startMistakes(), 1);
    QCOMPARE(run.session().item(0).question.ref, left);
    answerRight(run.session());
    run.finish();
    // Once that question is answered right, nothing is left to retake.
    QCOMPARE(run.startMistakes(), 0);
}

void PracticeTest::aSmallBankGivesWhatItHas()
{
    WorkingDirectory dir;
    makeBank(bankName, 1, questionRange(3, 1), 1);
    PracticeRun& run = PracticeRun::instance();
    SessionChoice choice;
    choice.exam = 1;
    choice.categories = {0};
    choice.count = 60;
    // Asking 60 questions of a three-question bank starts with the 3 there are, and the session's
    // choice count is lowered to 3 to match.
    QCOMPARE(run.start(choice, run.pool({1}), run.history()), 3);
    QCOMPARE(run.session().choice().count, 3);
    run.finish();
}

void PracticeTest::workingStateFromAnyoneIsNeverTrusted()
{
    WorkingDirectory dir;
    makeBank(bankName, 1, questionRange(4, 1), 1);
    // file is where this bank's working state would be kept.
    const QString file = PracticeState::fileFor(bankName);
    PracticeRun& run = PracticeRun::instance();
    SessionChoice choice;
    choice.exam = 1;
    choice.categories = {0};
    choice.count = 2;

    // A link where the file would be: refused, and neither it nor its target is touched.
    writeFile(dir.file(QStringLiteral("elsewhere.db")), "not yours");
    // The target holds the 9 bytes written here, the size checked after the refused start.
    QVERIFY(QFile::link(dir.file(QStringLiteral("elsewhere.db")), file));
    // At the link, start throws StoreError and leaves the run inactive.
    QVERIFY_THROWS_EXCEPTION(StoreError, run.start(choice, run.pool({1}), run.history()));
    QVERIFY(!run.active());
    QVERIFY(QFileInfo(file).isSymLink());
    QCOMPARE(QFile(dir.file(QStringLiteral("elsewhere.db"))).size(), 9);
    // The link is removed before the next case.
    QFile::remove(file);

    // A file of someone else's making with a trigger of its own is not read, and a new session
    // replaces it rather than writing into it.
    executePastTheStore(file, {QStringLiteral("CREATE TABLE session (id INTEGER)"),
                               QStringLiteral("CREATE TABLE item (position INTEGER)"),
                               QStringLiteral("CREATE TABLE other (x)"),
                               QStringLiteral("CREATE TRIGGER t AFTER INSERT ON item BEGIN "
                                              "INSERT INTO other VALUES (1); END")});
    PracticeState foreign(file);
    QVERIFY_THROWS_EXCEPTION(StoreError, foreign.read());
    // Once reading the foreign file has failed, start succeeds with 2 questions, and a fresh read
    // of the file gives those 2 items.
    QCOMPARE(run.start(choice, run.pool({1}), run.history()), 2);
    QCOMPARE(PracticeState(file).read().items.size(), 2);
    run.finish();
}

QTEST_MAIN(PracticeTest)
#include "test_practice.moc"
