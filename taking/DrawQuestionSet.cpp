#include "taking/DrawQuestionSet.h"

#include "editions/Edition.h"
#include "shell/BankInUse.h"
#include "shell/Ops.h"
#include "shell/SharedState.h"
#include "store/Database.h"
#include "store/Recordset.h"
#include "store/Schema.h"

#include <QDateTime>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>

namespace {

const QString tooSmall = QStringLiteral("Request is greated than the total number of records.");

} // namespace

DrawOutcome DrawQuestionSet(int& count, const DrawOptions& options)
{
    const int examNumber = sharedState().ExamMode;
    const QString fileName = options.fileName.isEmpty() ? BankInUse::file() : options.fileName;
    Database db = Database::open(fileName);
    DrawOutcome outcome = DrawOutcome::Drawn;
    QString message;

    // One transaction: the draw table is emptied, then filled, in one step on the file.
    db.transaction([&] {
        db.execute(QStringLiteral("delete from tblrandom;"));
        Recordset exam = db.openRecordset(Schema::examTable(examNumber), RecordsetKind::Table);
        qint32 first = 0, last = -1;
        exam.moveFirst();
        if (!exam.eof()) {
            first = exam.field(QStringLiteral("ID")).toInt();
            exam.moveLast();
            last = exam.field(QStringLiteral("ID")).toInt();
        }
        // Whether the bank holds enough questions, without counting every one of a large bank.
        if (!exam.holdsAtLeast(count)) {
            outcome = DrawOutcome::BankTooSmall;
            message = tooSmall;
            return;
        }
        // The attempts end only when the ID range holds enough questions; a bank not stored in
        // ascending ID order could hold fewer than requested, and the draw would never finish.
        // A table stored in key order holds all its questions in the range.
        qint64 available = count;
        if (!exam.storedInKeyOrder() || first > last) {
            QSqlQuery inRange =
                db.query(QStringLiteral("SELECT count(*) FROM %1 WHERE ID BETWEEN ? AND ?")
                             .arg(Schema::examTable(examNumber)),
                         {first, last});
            available = inRange.next() ? inRange.value(0).toLongLong() : 0;
        }
        if (available < count) {
            outcome = DrawOutcome::CannotFinish;
            message =
                QStringLiteral("The questions of this exam cannot be drawn: the question bank "
                               "\"%1\" holds %2 questions between its first and last ID, "
                               "fewer than the %3 an exam needs.")
                    .arg(fileName)
                    .arg(available)
                    .arg(count);
            return;
        }

        count += 1;
        QRandomGenerator random(
            options.seed.value_or(quint64(QDateTime::currentMSecsSinceEpoch()) ^
                                  quint64(QRandomGenerator::system()->generate64())));
        const double range = double(last) - double(first) + 1.0;
        // A generous bound on the attempts: far above what the draw needs on average, so it is
        // reached only if something is wrong with the bank.
        const double expected = double(count) * range / double(available - count + 2);
        const qint64 maxAttempts = std::max<qint64>(100000, qint64(expected * 50.0));
        exam.setIndex(QStringLiteral("primaryKey"));
        // Candidates are drawn ahead, a batch at a time, and those not seen before are looked up
        // in the bank together, by key, in one statement; then each candidate is kept or rejected
        // in draw order, exactly as one at a time. A bank with gaps, or one hardly larger than
        // the draw, offers the same candidates again and again: each is looked up once.
        // The bank's index of IDs answers the lookups from a few small pages, where it exists.
        const QString indexed = Schema::idIndexClause(db, examNumber);
        // The candidates are bound as one list of numbers.
        QSqlQuery lookup(db.handle());
        lookup.setForwardOnly(true);
        if (!lookup.prepare(QStringLiteral("SELECT ID FROM %1%2 WHERE ID IN "
                                           "(SELECT value FROM json_each(?))")
                                .arg(quoteName(Schema::examTable(examNumber)), indexed)))
            db.fail(lookup.lastError());
        QHash<qint32, bool> inBank;
        qint64 lookedUp = 0, found = 0;
        QSet<qint32> drawn;
        QVector<qint32> kept;
        kept.reserve(count);
        QVector<qint32> batch;
        qint64 attempt = 0;
        while (kept.size() + 1 != count) {
            // A batch as large as the questions still wanted take on average, going by the share
            // of candidates found so far, and at most twice the one before: every candidate
            // looked up past the last one kept is read for nothing.
            const qint64 wanted = count - 1 - kept.size();
            qint64 size = wanted + wanted / 8 + 8;
            if (lookedUp > 0) {
                const double present = (double(found) + 1.0) / (double(lookedUp) + 2.0);
                const double keptChance =
                    std::max(present - double(kept.size()) / range, 1.0 / range);
                size = std::clamp(qint64(std::ceil(double(wanted) / keptChance)), qint64(16),
                                  std::min(qint64(4096), 2 * qint64(batch.size())));
            }
            batch.resize(size);
            QByteArray unseen = "[";
            for (qint32& candidate : batch) {
                candidate = qint32(std::floor(range * random.generateDouble() + double(first)));
                if (!inBank.contains(candidate)) {
                    inBank.insert(candidate, false);
                    unseen += QByteArray::number(candidate) + ',';
                    ++lookedUp;
                }
            }
            if (unseen.size() > 1) {
                unseen.back() = ']';
                lookup.bindValue(0, QString::fromLatin1(unseen));
                if (!lookup.exec())
                    db.fail(lookup.lastError());
                while (lookup.next()) {
                    inBank.insert(lookup.value(0).toInt(), true);
                    ++found;
                }
                lookup.finish();
            }
            for (qint32 candidate : batch) {
                if (kept.size() + 1 == count)
                    break;
                if (attempt++ >= maxAttempts) {
                    count -= 1;
                    outcome = DrawOutcome::CannotFinish;
                    message = QStringLiteral("The questions of this exam could not be drawn from "
                                             "the question bank \"%1\" after %2 attempts.")
                                  .arg(fileName)
                                  .arg(maxAttempts);
                    return;
                }
                if (!inBank.value(candidate) || drawn.contains(candidate))
                    continue;
                drawn.insert(candidate);
                kept.append(candidate);
            }
        }
        // The kept questions go into the draw table together: sl_no 1 to the request, in draw
        // order.
        QByteArray ids = "[";
        for (qint32 id : kept)
            ids += QByteArray::number(id) + ',';
        if (kept.isEmpty())
            ids += ']';
        else
            ids.back() = ']';
        db.execute(QStringLiteral("INSERT INTO tblrandom (sl_no, ID) SELECT key + 1, value FROM "
                                  "json_each(?)"),
                   {QString::fromLatin1(ids)});
    });
    if (!message.isEmpty())
        Ops::messageBox(message);
    return outcome;
}
