#include "taking/DrawQuestionSet.h"

#include "editions/Edition.h"
#include "shell/Ops.h"
#include "shell/SharedState.h"
#include "store/Database.h"
#include "store/Recordset.h"
#include "store/Schema.h"

#include <QDateTime>
#include <QRandomGenerator>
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
        const int total = exam.recordCount();
        qint32 first = 0, last = -1;
        if (total > 0) {
            exam.moveFirst();
            first = exam.field(QStringLiteral("ID")).toInt();
            exam.moveLast();
            last = exam.field(QStringLiteral("ID")).toInt();
        }
        Recordset draw = db.openRecordset(QStringLiteral("tblrandom"), RecordsetKind::Dynaset);
        if (total < count) {
            outcome = DrawOutcome::BankTooSmall;
            message = tooSmall;
            return;
        }
        // The attempts end only when the ID range holds enough questions; a bank not stored in
        // ascending ID order could hold fewer than requested, and the draw would never finish.
        QSqlQuery inRange =
            db.query(QStringLiteral("SELECT count(*) FROM %1 WHERE ID BETWEEN ? AND ?")
                         .arg(Schema::examTable(examNumber)),
                     {first, last});
        const qint64 available = inRange.next() ? inRange.value(0).toLongLong() : 0;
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
        int i = 1;
        for (qint64 attempt = 0; i != count; ++attempt) {
            if (attempt >= maxAttempts) {
                count -= 1;
                outcome = DrawOutcome::CannotFinish;
                message = QStringLiteral("The questions of this exam could not be drawn from the "
                                         "question bank \"%1\" after %2 attempts.")
                              .arg(fileName)
                              .arg(maxAttempts);
                db.execute(QStringLiteral("delete from tblrandom;"));
                return;
            }
            const double r = random.generateDouble();
            const qint32 candidate = qint32(std::floor(range * r + double(first)));
            exam.seek(QStringLiteral("="), candidate);
            if (exam.noMatch())
                continue;
            draw.findFirst(QStringLiteral("ID"), candidate);
            if (!draw.noMatch())
                continue;
            draw.addNew();
            draw.setField(QStringLiteral("sl_no"), i);
            draw.setField(QStringLiteral("ID"), candidate);
            draw.update();
            ++i;
        }
    });
    if (!message.isEmpty())
        Ops::messageBox(message);
    return outcome;
}
