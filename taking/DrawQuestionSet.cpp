#include "taking/DrawQuestionSet.h"

#include "editions/Edition.h"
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
#include <cmath>

namespace {

const QString tooSmall = QStringLiteral("Request is greated than the total number of records.");

} // namespace

DrawOutcome DrawQuestionSet(int& count, const DrawOptions& options)
{
    const int examNumber = sharedState().ExamMode;
    const QString fileName = options.fileName.isEmpty()
                                 ? QString::fromLatin1(editionSettings().DatabaseFile)
                                 : options.fileName;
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
        Recordset draw = db.openRecordset(QStringLiteral("tblrandom"), RecordsetKind::Dynaset);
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
        // Candidates are drawn in batches and looked up in the bank together, by key; each is then
        // kept or rejected in draw order, exactly as one at a time. A candidate seen before is
        // not looked up again: a bank with gaps, or one hardly larger than the draw, offers the
        // same candidates again and again.
        constexpr int batchSize = 64;
        QStringList marks;
        for (int b = 0; b < batchSize; ++b)
            marks.append(QStringLiteral("?"));
        QSqlQuery lookup(db.handle());
        lookup.setForwardOnly(true);
        // The bank's index of IDs answers the lookups from a few small pages, where it exists.
        QSqlQuery hasIndex = db.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = "
                                                     "'index' AND name = ?"),
                                      {Schema::idIndex(examNumber)});
        const QString indexed = hasIndex.next() ? QStringLiteral(" INDEXED BY ") +
                                                      quoteName(Schema::idIndex(examNumber))
                                                : QString();
        hasIndex.finish();
        if (!lookup.prepare(
                QStringLiteral("SELECT ID FROM %1%2 WHERE ID IN (%3)")
                    .arg(quoteName(Schema::examTable(examNumber)), indexed, marks.join(u','))))
            db.fail(lookup.lastError());
        QHash<qint32, bool> inBank;
        // The draw table holds exactly the questions kept so far, in this transaction.
        QSet<qint32> drawn;
        int i = 1;
        qint64 attempt = 0;
        while (i != count) {
            QVector<qint32> batch(batchSize);
            for (qint32& candidate : batch)
                candidate = qint32(std::floor(range * random.generateDouble() + double(first)));
            for (int b = 0; b < batchSize; ++b)
                lookup.bindValue(b, inBank.contains(batch[b]) ? QVariant() : QVariant(batch[b]));
            if (!lookup.exec())
                db.fail(lookup.lastError());
            for (qint32 candidate : batch)
                inBank.insert(candidate, inBank.value(candidate, false));
            while (lookup.next())
                inBank.insert(lookup.value(0).toInt(), true);
            lookup.finish();
            for (int b = 0; b < batchSize && i != count; ++b, ++attempt) {
                if (attempt >= maxAttempts) {
                    count -= 1;
                    outcome = DrawOutcome::CannotFinish;
                    message = QStringLiteral("The questions of this exam could not be drawn from "
                                             "the question bank \"%1\" after %2 attempts.")
                                  .arg(fileName)
                                  .arg(maxAttempts);
                    db.execute(QStringLiteral("delete from tblrandom;"));
                    return;
                }
                const qint32 candidate = batch[b];
                if (!inBank.value(candidate) || drawn.contains(candidate))
                    continue;
                draw.addNew();
                draw.setField(QStringLiteral("sl_no"), i);
                draw.setField(QStringLiteral("ID"), candidate);
                draw.update();
                drawn.insert(candidate);
                ++i;
            }
        }
    });
    if (!message.isEmpty())
        Ops::messageBox(message);
    return outcome;
}
