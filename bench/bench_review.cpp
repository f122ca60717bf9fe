// Due reviews on a progress history of 1,000,000 asked questions, kept over a year of exams and
// practice sessions on the three exams of a bank: how many questions are due, the due session's
// questions with their texts from the bank, the Progress window with readiness opened on it, and
// the review states written at the end of an exam of 60 questions.
//
// The history is written once per bank size and process. Its first runs go through
// History::record(); the rest are written straight into the file in one transaction, row for row
// as record() writes them (the run, its categories, its asked questions and where each question
// stands with its review state), which takes seconds instead of the minutes a commit per run
// costs. Before that, the same runs written both ways are compared, so the fast road cannot drift
// from record().
#include "app/Windows.h"
#include "editions/Edition.h"
#include "practice/PracticeBank.h"
#include "progress/History.h"
#include "progress/Readiness.h"
#include "shell/Window.h"
#include "shell/WindowRegistry.h"
#include "store/Database.h"

#include "bench/BenchBank.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <sqlite3.h>

namespace {

constexpr int questionsPerRun = 60;
constexpr qint64 historyRows = 1000000;
constexpr int categoryCount = 10; // as the bench bank has them: question `id` is in id % 10
// The runs written through History::record() before the rest go straight into the file.
constexpr int recordedRuns = 3;
constexpr qint64 yearSeconds = 365LL * 24 * 3600;
const QVector<int> allExams{1, 2, 3};

// TAVRO_BENCH_MAX_SIZE caps the history too (600 runs with 60), so the test command's single run
// stays short.
qint64 rowsWanted()
{
    const int max = qEnvironmentVariableIntValue("TAVRO_BENCH_MAX_SIZE");
    return max > 0 ? std::min<qint64>(historyRows, qint64(max) * 10 * questionsPerRun)
                   : historyRows;
}

quint32 mix(quint32 x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Run `n` of `runs` over a year on a bank of `size` questions per exam: the exams take turns;
// one run in three is an exam, the others practice sessions of the same exam. Each run asks the
// next 60 questions of its exam in a fixed walk over all of them, so every question comes back
// after a while. How often a question is answered right depends on the question (40% to 89%);
// one answer in ten is marked.
Attempt runAt(qint64 n, qint64 runs, int size)
{
    static const QDateTime firstRun =
        QDateTime::fromString(QStringLiteral("2025-06-02T08:00:00"), Qt::ISODate);
    Attempt a;
    a.takenAt = firstRun.addSecs(n * yearSeconds / std::max<qint64>(runs, 1));
    a.edition = QStringLiteral("pro");
    a.exam = int(1 + n % 3);
    a.kind = (n / 3) % 3 == 0 ? RunKind::Exam : RunKind::Practice;
    a.testName = QStringLiteral("Bench");
    a.candidate = QStringLiteral("Candidate");
    a.asked = questionsPerRun;
    a.passMark = a.kind == RunKind::Exam ? 700 : 0;
    a.secondsUsed = 1200 + int(mix(quint32(n)) % 2400);
    QVector<CategoryResult> categories(categoryCount);
    for (int k = 0; k < categoryCount; ++k)
        categories[k].name = QStringLiteral("Category %1").arg(k);
    const qint64 turn = n / 3;
    for (int k = 0; k < questionsPerRun; ++k) {
        // A step prime to the bank's size walks over every question of the exam in turn.
        const qint64 id = 1 + (turn * questionsPerRun + k) * 7919 % size;
        const quint32 hard = mix(quint32(a.exam * 1000003 + id)) % 50;
        const quint32 roll = mix(quint32(n * questionsPerRun + k) ^ 0x9e3779b9U);
        AskedQuestion q;
        q.ref = {a.exam, id};
        q.right = roll % 100 < 89 - hard;
        q.given =
            q.right ? QStringLiteral("A") : (roll % 7 == 0 ? QString() : QStringLiteral("BC"));
        q.seconds = int(roll / 100 % 120);
        q.marked = roll / 12000 % 10 == 0;
        a.right += q.right ? 1 : 0;
        CategoryResult& c = categories[int(id % categoryCount)];
        c.right += q.right ? 1 : 0;
        c.total += 1;
        a.questions.append(q);
    }
    a.score = a.right * 1000 / a.asked;
    a.passed = a.kind == RunKind::Exam && a.score >= a.passMark;
    for (const CategoryResult& c : categories)
        if (c.total > 0)
            a.categories.append(c);
    return a;
}

// Run `n` as an exam, whichever it would be.
Attempt examAt(qint64 n, qint64 runs, int size)
{
    Attempt exam = runAt(n, runs, size);
    exam.kind = RunKind::Exam;
    exam.passMark = 700;
    exam.passed = exam.score >= exam.passMark;
    return exam;
}

// A statement on the engine's connection, run with new values each time.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_s, nullptr) != SQLITE_OK)
            qFatal("bench history: %s", sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(m_s); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int i, qint64 v)
    {
        sqlite3_bind_int64(m_s, i, v);
        return *this;
    }
    Statement& bind(int i, const QString& v)
    {
        const QByteArray utf8 = v.toUtf8();
        sqlite3_bind_text(m_s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    void run()
    {
        if (sqlite3_step(m_s) != SQLITE_DONE)
            qFatal("bench history: %s", sqlite3_errmsg(m_db));
        sqlite3_reset(m_s);
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_s = nullptr;
};

void exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("bench history: %s", error);
}

// Where a question stands, kept as record() keeps it.
struct Standing {
    int asked = 0;
    int wrong = 0;
    bool lastRight = false;
    bool marked = false;
    qint64 lastAttempt = 0;
    ReviewState review;
};

// Writes runs 0 to `runs` - 1 into a new history at `path`: the first `recorded` through
// History::record(), the others straight into the file in one transaction.
void writeHistory(const QString& path, qint64 runs, qint64 recorded, int size)
{
    QFile::remove(path);
    const History history(path);
    QHash<QuestionRef, Standing> standings;
    auto keep = [&](const Attempt& a, qint64 id) {
        for (const AskedQuestion& q : a.questions) {
            Standing& s = standings[q.ref];
            s.asked += 1;
            s.wrong += q.right ? 0 : 1;
            s.lastRight = q.right;
            s.marked = s.marked || q.marked;
            s.lastAttempt = id;
            s.review = nextReview(s.review, q.right, a.takenAt.date());
        }
    };
    const qint64 first = std::min(recorded, runs);
    for (qint64 n = 0; n < first; ++n) {
        const Attempt a = runAt(n, runs, size);
        keep(a, history.record(a));
    }
    if (first == runs)
        return;

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        qFatal("bench history: %s", sqlite3_errmsg(db));
    exec(db, "BEGIN");
    {
        Statement attempt(db, R"(
            INSERT INTO attempt (taken_at, edition, exam, test_name, candidate, score, pass_mark,
                                 passed, asked, answered_right, seconds_used, kind)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?))");
        Statement category(db, R"(
            INSERT INTO attempt_category (attempt_id, position, name, answered_right, total)
            VALUES (?, ?, ?, ?, ?))");
        Statement asked(db, R"(
            INSERT INTO asked_question (attempt_id, position, exam_table, question_id, given,
                                        "right", seconds, marked)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?))");
        for (qint64 n = first; n < runs; ++n) {
            const Attempt a = runAt(n, runs, size);
            attempt.bind(1, a.takenAt.toString(Qt::ISODate))
                .bind(2, a.edition)
                .bind(3, a.exam)
                .bind(4, a.testName)
                .bind(5, a.candidate)
                .bind(6, a.score)
                .bind(7, a.passMark)
                .bind(8, a.passed)
                .bind(9, a.asked)
                .bind(10, a.right)
                .bind(11, a.secondsUsed)
                .bind(12, a.kind == RunKind::Practice ? QStringLiteral("practice")
                                                      : QStringLiteral("exam"))
                .run();
            const qint64 id = sqlite3_last_insert_rowid(db);
            for (int k = 0; k < int(a.categories.size()); ++k) {
                const CategoryResult& c = a.categories[k];
                category.bind(1, id).bind(2, k).bind(3, c.name).bind(4, c.right).bind(5, c.total);
                category.run();
            }
            for (int k = 0; k < int(a.questions.size()); ++k) {
                const AskedQuestion& q = a.questions[k];
                asked.bind(1, id)
                    .bind(2, k)
                    .bind(3, QStringLiteral("exam%1").arg(q.ref.exam))
                    .bind(4, q.ref.id)
                    .bind(5, q.given.isNull() ? QStringLiteral("") : q.given)
                    .bind(6, q.right)
                    .bind(7, q.seconds)
                    .bind(8, q.marked)
                    .run();
            }
            keep(a, id);
        }
        // Every question's standing as record() would have left it; the rows the recorded runs
        // wrote are replaced.
        Statement standing(db, R"(
            INSERT OR REPLACE INTO question_standing (exam_table, question_id, last_right,
                ever_marked, asked, last_attempt, wrong, box, due)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?))");
        for (auto it = standings.cbegin(); it != standings.cend(); ++it) {
            const Standing& s = *it;
            standing.bind(1, QStringLiteral("exam%1").arg(it.key().exam))
                .bind(2, it.key().id)
                .bind(3, s.lastRight)
                .bind(4, s.marked)
                .bind(5, s.asked)
                .bind(6, s.lastAttempt)
                .bind(7, s.wrong)
                .bind(8, s.review.box)
                .bind(9, s.review.due.toString(Qt::ISODate))
                .run();
        }
        // The count of the questions due on each day, as record() keeps it beside the standings.
        exec(db, "DELETE FROM due_day");
        exec(db, "INSERT INTO due_day (exam_table, due, questions) SELECT exam_table, due, "
                 "count(*) FROM question_standing WHERE due IS NOT NULL GROUP BY exam_table, due");
        // How each category stands, as record() keeps it beside the attempts: every attempt that
        // asked it, and the latest of them (the row of the one max() picks).
        exec(db, "DELETE FROM category_standing");
        exec(db, R"(
            INSERT INTO category_standing (name, attempts, percent_sum, latest, latest_at,
                                           latest_attempt)
            SELECT name, attempts, percent_sum, latest, latest_at, latest_attempt FROM (
                SELECT coalesce(c.name, '') AS name, count(*) AS attempts,
                       sum(100.0 * c.answered_right / c.total) AS percent_sum,
                       100.0 * c.answered_right / c.total AS latest, a.taken_at AS latest_at,
                       a.id AS latest_attempt,
                       max(a.taken_at || printf('%020d%010d', a.id, c.position))
                FROM attempt_category c JOIN attempt a ON a.id = c.attempt_id
                WHERE c.total > 0 GROUP BY 1))");
    }
    exec(db, "COMMIT");
    sqlite3_close(db);
}

// The same standings of the categories, but for the last digits of the sums.
bool sameCategories(const QVector<CategoryStanding>& a, const QVector<CategoryStanding>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype k = 0; k < a.size(); ++k)
        if (a[k].name != b[k].name || a[k].attempts != b[k].attempts ||
            a[k].latest != b[k].latest || qAbs(a[k].average - b[k].average) > 1e-9)
            return false;
    return true;
}

// The same runs written through record() alone and by the fast road read back the same.
void checkFastRoad(const QString& folder, int size)
{
    const qint64 runs = std::min<qint64>(60, rowsWanted() / questionsPerRun);
    const QString slow = QDir(folder).filePath(QStringLiteral("recorded.db"));
    const QString fast = QDir(folder).filePath(QStringLiteral("written.db"));
    writeHistory(slow, runs, runs, size);
    writeHistory(fast, runs, recordedRuns, size);
    const History a(slow), b(fast);
    const QDate day = runAt(runs - 1, runs, size).takenAt.date();
    if (a.standings() != b.standings() || a.attempts() != b.attempts() ||
        a.dueCount(day, allExams) != b.dueCount(day, allExams) ||
        a.nextDue(day, allExams) != b.nextDue(day, allExams) ||
        !sameCategories(a.categoryStandings(), b.categoryStandings()))
        qFatal("bench history: the rows written straight differ from what record() writes");
    const QVector<AskedRecord> askedA = a.askedQuestions(), askedB = b.askedQuestions();
    if (askedA.size() != askedB.size())
        qFatal("bench history: the asked questions differ from what record() writes");
    for (qsizetype k = 0; k < askedA.size(); ++k)
        if (askedA[k].question != askedB[k].question || askedA[k].attempt != askedB[k].attempt ||
            askedA[k].takenAt != askedB[k].takenAt || askedA[k].kind != askedB[k].kind)
            qFatal("bench history: the asked questions differ from what record() writes");
    QFile::remove(slow);
    QFile::remove(fast);
}

// One bank size's bank and history. The working folder is the bank's, where the history lies
// beside it under the name the program gives it.
struct Fixture {
    QString folder;
    QString bank;
    QString history;
    qint64 runs = 0; // written when it was made
    qint64 next = 0; // the next run to record
    QDate today;     // the day after the last run written when it was made
};

Fixture& prepare(int size)
{
    static std::map<int, Fixture> fixtures;
    Fixture& f = fixtures[size];
    if (f.history.isEmpty()) {
        f.folder = benchBankFolder(size, false);
        f.bank = QDir(f.folder).filePath(QString::fromLatin1(editionSettings().DatabaseFile));
        f.history = History::fileFor(f.bank);
        f.runs = rowsWanted() / questionsPerRun;
        // Written where a commit costs no wait for the disk when the system has such a place,
        // then copied beside the bank, onto the disk the measured writes go to.
        QTemporaryDir memory(QStringLiteral("/dev/shm/bench_review-XXXXXX"));
        const QString scratchFolder = memory.isValid() ? memory.path() : f.folder;
        checkFastRoad(scratchFolder, size);
        const QString scratch = QDir(scratchFolder).filePath(QStringLiteral("history.db"));
        writeHistory(scratch, f.runs, recordedRuns, size);
        QFile::remove(f.history);
        if (!QFile::copy(scratch, f.history))
            qFatal("bench history: it could not be copied beside the bank");
        f.next = f.runs;
        f.today = runAt(f.runs - 1, f.runs, size).takenAt.date().addDays(1);
    }
    QDir::setCurrent(f.folder);
    return f;
}

void counters(benchmark::State& state, const Fixture& f)
{
    state.counters["rows"] = double(f.next * questionsPerRun);
}

void BM_DueCount(benchmark::State& state)
{
    const Fixture& f = prepare(int(state.range(0)));
    const History history(f.history);
    int due = 0;
    for (auto _ : state) {
        due = history.dueCount(f.today, allExams);
        benchmark::DoNotOptimize(due);
    }
    counters(state, f);
    state.counters["due"] = due;
}

// Of the due count and of the due session: where each question stands, read whole.
void BM_Standings(benchmark::State& state)
{
    const Fixture& f = prepare(int(state.range(0)));
    const History history(f.history);
    qsizetype questions = 0;
    for (auto _ : state) {
        questions = history.standings().size();
        benchmark::DoNotOptimize(questions);
    }
    counters(state, f);
    state.counters["questions"] = double(questions);
}

// Of the due count: what every read of the history costs before its first row (the file's
// checks, a connection opened and closed, the schema's version), here with the one setting read.
void BM_OpenHistory(benchmark::State& state)
{
    const Fixture& f = prepare(int(state.range(0)));
    const History history(f.history);
    for (auto _ : state)
        benchmark::DoNotOptimize(history.dueLimit());
    counters(state, f);
}

// Of the due count: the engine's own walk over where each question stands, each row's columns
// read, on a connection already open; nothing is kept.
void BM_EngineWalk(benchmark::State& state)
{
    const Fixture& f = prepare(int(state.range(0)));
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(f.history).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr) != SQLITE_OK)
        qFatal("bench history: %s", sqlite3_errmsg(db));
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT exam_table, question_id, asked, wrong, last_right, ever_marked, "
                           "box, due FROM question_standing",
                           -1, &s, nullptr) != SQLITE_OK)
        qFatal("bench history: %s", sqlite3_errmsg(db));
    qint64 sum = 0;
    for (auto _ : state) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            sum += sqlite3_column_bytes(s, 0) + sqlite3_column_int64(s, 1) +
                   sqlite3_column_int(s, 2) + sqlite3_column_int(s, 3) + sqlite3_column_int(s, 4) +
                   sqlite3_column_int(s, 5) + sqlite3_column_int(s, 6) + sqlite3_column_bytes(s, 7);
            benchmark::DoNotOptimize(sqlite3_column_text(s, 7));
        }
        sqlite3_reset(s);
    }
    benchmark::DoNotOptimize(sum);
    sqlite3_finalize(s);
    sqlite3_close(db);
    counters(state, f);
}

// The questions of a due session of 20 and their texts from the bank, which stays open between
// uses as in the program.
void BM_DueSession(benchmark::State& state)
{
    const Fixture& f = prepare(int(state.range(0)));
    const History history(f.history);
    qsizetype loaded = 0;
    for (auto _ : state) {
        const QVector<QuestionRef> refs =
            history.dueQuestions(f.today, allExams, History::defaultDueLimit);
        Database bank = Database::open(f.bank);
        loaded = PracticeBank::loadQuestions(bank, refs).size();
        benchmark::DoNotOptimize(loaded);
    }
    counters(state, f);
    state.counters["questions"] = double(loaded);
}

// The Progress window opened on that history and its bank, until it is shown and painted: the
// attempts with their charts and, where the window shows them, readiness by category of the bank
// and the questions missed most often, from where each question stands.
void BM_OpenProgressWindow(benchmark::State& state)
{
    const Fixture& f = prepare(int(state.range(0)));
    WindowRegistry& windows = WindowRegistry::instance();
    for (auto _ : state) {
        windows.show(QStringLiteral("frmProgress"));
        Window* progress = windows.find(QStringLiteral("frmProgress"));
        progress->repaint(); // laid out and painted, as on the first frame
        state.PauseTiming();
        windows.release(QStringLiteral("frmProgress"));
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    counters(state, f);
}

// Of opening the Progress window: every attempt with its categories, as it reads them.
void BM_ReadAttempts(benchmark::State& state)
{
    const Fixture& f = prepare(int(state.range(0)));
    const History history(f.history);
    qsizetype attempts = 0;
    for (auto _ : state) {
        QVector<QByteArray> takenAt;
        attempts = history.attemptsWithoutTimes(takenAt).size();
        benchmark::DoNotOptimize(attempts);
    }
    counters(state, f);
    state.counters["attempts"] = double(attempts);
}

// Of opening the Progress window: the bank's questions of every exam by category.
void BM_ReadBankPool(benchmark::State& state)
{
    const Fixture& f = prepare(int(state.range(0)));
    for (auto _ : state) {
        Database bank = Database::open(f.bank);
        benchmark::DoNotOptimize(PracticeBank::loadPool(bank, allExams));
    }
    counters(state, f);
}

// Of opening the Progress window: readiness and the 20 questions missed most often, worked out
// from the bank's questions and where each stands, both read before.
void BM_Readiness(benchmark::State& state)
{
    const Fixture& f = prepare(int(state.range(0)));
    Database bank = Database::open(f.bank);
    const PracticePool pool = PracticeBank::loadPool(bank, allExams);
    const QVector<QuestionStanding> standings = History(f.history).standings();
    for (auto _ : state) {
        QVector<BankQuestion> questions;
        questions.reserve(pool.questions.size());
        for (const PoolQuestion& q : pool.questions)
            questions.append({q.ref, pool.categories[q.category]});
        benchmark::DoNotOptimize(readiness(questions, standings));
        benchmark::DoNotOptimize(mostMissed(questions, standings, 20));
    }
    counters(state, f);
}

// One exam of 60 questions recorded at the end of the exam, with the review states of its
// questions, onto the disk beside the bank. The history is not copied anew for each iteration:
// it grows by one run of 60 rows each time, by some tens of thousands of rows on a million over
// five repetitions, which changes nothing measurable (a record reads and writes by key), while
// copying the 50 MB file would cost far more than what is measured.
// Its own commit's waits for the disk are part of the time, as they are for the candidate.
void BM_RecordExam(benchmark::State& state)
{
    Fixture& f = prepare(int(state.range(0)));
    const History history(f.history);
    const int size = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        const Attempt exam = examAt(f.next, f.runs, size);
        state.ResumeTiming();
        history.record(exam);
        ++f.next;
    }
    counters(state, f);
}

// Of recording an exam: the same on a copy of the history where a commit waits for no disk
// (/dev/shm), copied once; it grows as above.
void BM_RecordExamNoDiskWait(benchmark::State& state)
{
    Fixture& f = prepare(int(state.range(0)));
    QTemporaryDir memory(QStringLiteral("/dev/shm/bench_review-XXXXXX"));
    const QString copy = memory.filePath(QFileInfo(f.history).fileName());
    if (!memory.isValid() || !QFile::copy(f.history, copy)) {
        state.SkipWithError("no folder in memory (/dev/shm)");
        return;
    }
    const History history(copy);
    const int size = int(state.range(0));
    qint64 next = f.next;
    for (auto _ : state) {
        state.PauseTiming();
        const Attempt exam = examAt(next, f.runs, size);
        state.ResumeTiming();
        history.record(exam);
        ++next;
    }
    counters(state, f);
}

// Banks of 10,000 and 100,000 questions per exam (30,000 and 300,000 in all): the history's
// million rows ask each question about 33 times, or about 3 times.
void sizes(benchmark::internal::Benchmark* b)
{
    for (const int size : benchSizes())
        if (size >= 10000 || benchSizes().size() == 1)
            b->Arg(size);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_DueCount)->Apply(sizes);
BENCHMARK(BM_Standings)->Apply(sizes);
BENCHMARK(BM_OpenHistory)->Apply(sizes);
BENCHMARK(BM_EngineWalk)->Apply(sizes);
BENCHMARK(BM_DueSession)->Apply(sizes);
BENCHMARK(BM_OpenProgressWindow)->Apply(sizes);
BENCHMARK(BM_ReadAttempts)->Apply(sizes);
BENCHMARK(BM_ReadBankPool)->Apply(sizes);
BENCHMARK(BM_Readiness)->Apply(sizes);
BENCHMARK(BM_RecordExam)->Apply(sizes);
BENCHMARK(BM_RecordExamNoDiskWait)->Apply(sizes);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    registerAllWindows();
    // The bank stays open between uses, as in the programs.
    Database::KeepOpen keepBankOpen;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
