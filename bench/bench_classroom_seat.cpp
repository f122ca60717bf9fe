// One seat of a classroom under load, in a process of its own, for bench/classroom_load.py:
//
//   bench_classroom_seat --setting S --bank FILE [--delay-ms D] [--questions N] [--seed X]
//                        [--deliver-seconds T] [--parts]
//   bench_classroom_seat --setting S --prepare
//
// Waits D ms, then hands one finished exam of N questions (random answers) to the program's own
// ServerHistory for the bank FILE, as the exam's end does. A result that went to the outbox is sent
// again with deliverPending() until the outbox is empty, at most every 250 ms and for at most T
// seconds (60 by default). Prints one line:
//
//   record_ms=R outbox=0|1 delivered_ms=M tries=K
//
// The seat connects to the server as it starts (before D), as the program does; R is the time of
// the record() call at the exam's end, which connects again only when that connection was lost;
// M the time from the start of record() until the server held the result (R when it went
// straight there). Ends with status 0 when the server holds the result, 3 when it was still in
// the outbox at the end, 1 on an error, 2 on wrong arguments.
//
// --parts records the same result through the steps ServerHistory takes, each timed on its own,
// and adds driver_ms (Qt's PostgreSQL driver loaded, as the first connection of a process does),
// connect_ms (libpq's connection with its password exchange, the driver's settings and the
// account read), prepare_ms (the check of the tables' version) and write_ms (the result's
// transaction) to the line; then again_ms: the same exam recorded once more on the open
// connection, to the bank FILE with ".again" added on the server, as a seat that kept its
// connection would record it. Nothing goes to the outbox then. --prepare makes the server's tables,
// for a setting that connects as a member of tavro_owner, and prints nothing.
#include "classroom/ServerHistory.h"
#include "classroom/ServerSetting.h"
#include "classroom/ServerStore.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QThread>
#include <QUuid>
#include <memory>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

struct Options {
    QString setting;
    QString bank;
    int delayMs = 0;
    int questions = 60;
    int deliverSeconds = 60;
    quint64 seed = 0;
    bool parts = false;
    bool prepare = false;
};

bool parse(const QStringList& args, Options& o)
{
    bool seeded = false;
    for (int k = 0; k < args.size(); ++k) {
        const QString& a = args[k];
        auto next = [&](QString& out) {
            if (k + 1 >= args.size())
                return false;
            out = args[++k];
            return true;
        };
        auto number = [&](int& out, int least, int most) {
            QString text;
            bool ok = false;
            if (next(text))
                out = text.toInt(&ok);
            return ok && out >= least && out <= most;
        };
        QString text;
        if (a == QLatin1String("--setting")) {
            if (!next(o.setting))
                return false;
        } else if (a == QLatin1String("--bank")) {
            if (!next(o.bank))
                return false;
        } else if (a == QLatin1String("--delay-ms")) {
            if (!number(o.delayMs, 0, 3600 * 1000))
                return false;
        } else if (a == QLatin1String("--questions")) {
            if (!number(o.questions, 1, 10000))
                return false;
        } else if (a == QLatin1String("--deliver-seconds")) {
            if (!number(o.deliverSeconds, 0, 3600))
                return false;
        } else if (a == QLatin1String("--seed")) {
            bool ok = false;
            if (!next(text))
                return false;
            o.seed = text.toULongLong(&ok);
            if (!ok)
                return false;
            seeded = true;
        } else if (a == QLatin1String("--parts")) {
            o.parts = true;
        } else if (a == QLatin1String("--prepare")) {
            o.prepare = true;
        } else {
            return false;
        }
    }
    if (!seeded)
        o.seed = QRandomGenerator::system()->generate64();
    return !o.setting.isEmpty() && (o.prepare || !o.bank.isEmpty());
}

/// Now, to the second, as a finished exam's time is kept.
QDateTime secondsNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec());
}

/// An exam of `count` questions of exam 1, each answered at random among four choices, in five
/// categories; its time is set when it ends.
Attempt randomExam(int count, QRandomGenerator& random)
{
    Attempt a;
    a.edition = QStringLiteral("pro");
    a.exam = 1;
    a.kind = RunKind::Exam;
    a.testName = QStringLiteral("Load test");
    a.candidate = QStringLiteral("Seat");
    a.passMark = 700;
    constexpr int categories = 5;
    for (int c = 0; c < categories; ++c)
        a.categories.append({QStringLiteral("Category %1").arg(c + 1), 0, 0});
    QSet<qint64> taken;
    const qint64 pool = qint64(count) * 20;
    while (a.questions.size() < count) {
        const qint64 id = 1 + qint64(random.bounded(quint64(pool)));
        if (taken.contains(id))
            continue;
        taken.insert(id);
        const QChar key(u'A' + int(random.bounded(4)));
        const QChar given(u'A' + int(random.bounded(4)));
        AskedQuestion q{{1, id},
                        QString(given),
                        given == key,
                        5 + int(random.bounded(115)),
                        random.bounded(10) == 0};
        CategoryResult& category = a.categories[int(id % categories)];
        category.total += 1;
        category.right += q.right ? 1 : 0;
        a.right += q.right ? 1 : 0;
        a.questions.append(q);
    }
    a.asked = count;
    a.score = a.right * 1000 / count;
    a.passed = a.score >= a.passMark;
    a.secondsUsed = 0;
    for (const AskedQuestion& q : a.questions)
        a.secondsUsed += q.seconds;
    return a;
}

double msSince(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

int prepareTables(const Options& o)
{
    QString options, reason;
    if (!ServerSetting::connectionOptions(o.setting, options, reason))
        throw StoreError(reason);
    ServerStore::Connection c(options, ServerSetting::shown(o.setting));
    ServerStore::prepare(c);
    return 0;
}

/// The steps of ServerHistory's record() on a new connection, each timed.
int recordInParts(const Options& o, const Attempt& attempt)
{
    QString options, reason;
    if (!ServerSetting::connectionOptions(o.setting, options, reason))
        throw StoreError(reason);
    QElapsedTimer total;
    total.start();
    QElapsedTimer step;
    step.start();
    {
        // The first connection of a process loads Qt's PostgreSQL driver and libpq with it.
        const QString probe = QStringLiteral("bench-driver");
        QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), probe);
        QSqlDatabase::removeDatabase(probe);
    }
    const double driverMs = msSince(step);
    step.restart();
    ServerStore::Connection c(options, ServerSetting::shown(o.setting));
    const double connectMs = msSince(step);
    step.restart();
    ServerStore::prepare(c);
    const double prepareMs = msSince(step);
    step.restart();
    ServerStore::record(c, ServerHistory::bankName(o.bank), QUuid::createUuid(), attempt);
    const double writeMs = msSince(step);
    const double recordMs = msSince(total);
    // The same exam once more on the connection now open, as a seat that kept its connection
    // would send it, to a bank of another name so that the first result stays the only one of
    // its bank.
    step.restart();
    ServerStore::record(c, ServerHistory::bankName(o.bank) + QStringLiteral(".again"),
                        QUuid::createUuid(), attempt);
    const double againMs = msSince(step);
    std::printf("record_ms=%.3f outbox=0 delivered_ms=%.3f tries=0 driver_ms=%.3f "
                "connect_ms=%.3f prepare_ms=%.3f write_ms=%.3f again_ms=%.3f\n",
                recordMs, recordMs, driverMs, connectMs, prepareMs, writeMs, againMs);
    return 0;
}

int recordSeat(ServerHistory& history, const Options& o, const Attempt& attempt)
{
    QElapsedTimer clock;
    clock.start();
    const QString notice = history.record(attempt);
    const double recordMs = msSince(clock);
    const bool outbox = !notice.isEmpty();
    int tries = 0;
    bool delivered = !outbox;
    // Sent again as a seat does, a bounded number of times within a bounded time.
    constexpr int retryMs = 250;
    const int maxTries = o.deliverSeconds * 1000 / retryMs + 1;
    QElapsedTimer waiting;
    waiting.start();
    while (!delivered && tries < maxTries && waiting.elapsed() < o.deliverSeconds * 1000LL) {
        QThread::msleep(retryMs);
        ++tries;
        QString reason;
        history.deliverPending(reason);
        delivered = history.pendingCount() == 0;
    }
    const double deliveredMs = delivered ? msSince(clock) : -1;
    std::printf("record_ms=%.3f outbox=%d delivered_ms=%.3f tries=%d\n", recordMs, outbox ? 1 : 0,
                deliveredMs, tries);
    return delivered ? 0 : 3;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    Options o;
    if (!parse(QCoreApplication::arguments().mid(1), o)) {
        std::fprintf(stderr, "usage: bench_classroom_seat --setting S --bank FILE [--delay-ms D] "
                             "[--questions N] [--seed X] [--deliver-seconds T] [--parts]\n"
                             "       bench_classroom_seat --setting S --prepare\n");
        return 2;
    }
    try {
        if (o.prepare)
            return prepareTables(o);
        QRandomGenerator random(o.seed);
        const Attempt attempt = randomExam(o.questions, random);
        // The seat connects as the program starts, as tavro_pro does, then takes its exam.
        std::unique_ptr<ServerHistory> history;
        if (!o.parts) {
            history = std::make_unique<ServerHistory>(o.setting, o.bank);
            history->connectNow();
        }
        QThread::msleep(o.delayMs);
        Attempt finished = attempt;
        finished.takenAt = secondsNow(); // the exam ends now
        return o.parts ? recordInParts(o, finished) : recordSeat(*history, o, finished);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_classroom_seat: %s\n", e.what());
        return 1;
    }
}
