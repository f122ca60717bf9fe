/*
 * Builds temporary bank folders for benchmarks: each holds a database file with the edition's
 * name, created by Schema::create and filled with ten categories, one information row and, for
 * every exam, an exam table and a key table of made-up questions. Folders live under one
 * QTemporaryDir kept for the whole process and are cached by size and ID layout, so each bank is
 * built once per run.
 */
#include "bench/BenchBank.h"

#include "editions/Edition.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

QVector<int> benchSizes()
{
    QVector<int> sizes{60, 1000, 10000, 100000};
    // Unset or non-numeric gives 0 and keeps every size; a limit below 60 leaves no size at all.
    const int max = qEnvironmentVariableIntValue("TAVRO_BENCH_MAX_SIZE");
    if (max > 0)
        sizes.erase(std::remove_if(sizes.begin(), sizes.end(), [max](int s) { return s > max; }),
                    sizes.end());
    return sizes;
}

namespace {

QTemporaryDir& root()
{
    // Static so that every bank outlives the benchmarks using it; the directory is removed when
    // the process ends.
    static QTemporaryDir dir;
    return dir;
}

// A question of realistic length: a few lines of text, four choices and an explanation.
QString filler(const char* what, int id, int words)
{
    QString text = QStringLiteral("%1 %2:").arg(QLatin1String(what)).arg(id);
    for (int w = 0; w < words; ++w)
        text += QStringLiteral(" word%1").arg((id * 31 + w * 7) % 997);
    return text;
}

void insertAll(Database& db, const QString& table, bool key, int size, bool gaps)
{
    QSqlQuery insert(db.handle());
    // Values are bound by position, so their order must match the column order Schema::create
    // gives each table; exam tables carry two category columns more.
    const int fields = key ? 13 : 15;
    QStringList marks;
    for (int i = 0; i < fields; ++i)
        marks.append(QStringLiteral("?"));
    insert.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks.join(u',')));
    for (int i = 0; i < size; ++i) {
        // With gaps the IDs are 1, 11, 21 and so on, so every one has id % 10 == 1: each gets
        // "plan.png" and category 1.
        const int id = gaps ? 1 + i * 10 : 1 + i;
        QVariantList values{id,
                            key ? int(id % 4 == 0) : 0,
                            key ? int(id % 4 == 1) : 0,
                            key ? int(id % 4 == 2) : 0,
                            key ? int(id % 4 == 3) : 0,
                            filler("Question", id, 40),
                            filler("Choice A", id, 12),
                            filler("Choice B", id, 12),
                            filler("Choice C", id, 12),
                            filler("Choice D", id, 12),
                            filler("Explanation", id, 60),
                            id % 3 ? QStringLiteral("single_answer")
                                   : QStringLiteral("multiple_answer"),
                            id % 10 == 1 ? QStringLiteral("plan.png") : QString()};
        if (!key)
            values += QVariantList{id % 10, QStringLiteral("Category %1").arg(id % 10)};
        for (int v = 0; v < values.size(); ++v)
            insert.bindValue(v, values[v]);
        if (!insert.exec())
            qFatal("bench bank: %s", qPrintable(insert.lastError().text()));
    }
}

} // namespace

QString benchBankFolder(int size, bool gaps)
{
    // Cache keyed by size and layout, e.g. "bank-1000-dense", so a second call returns the same
    // folder without rebuilding it.
    static QHash<QString, QString> built;
    const QString name = QStringLiteral("bank-%1-%2").arg(size).arg(gaps ? "gaps" : "dense");
    if (built.contains(name))
        return built.value(name);
    const QString folder = QDir(root().path()).filePath(name);
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(QString::fromLatin1(editionSettings().DatabaseFile));
    {
        QFile empty(file);
        empty.open(QIODevice::WriteOnly);
    }
    Database db = Database::open(file);
    const int exams = editionSettings().ExamCount;
    Schema::create(db, exams);
    db.transaction([&] {
        for (int k = 0; k < 10; ++k)
            db.execute(QStringLiteral("INSERT INTO cat VALUES (?, ?)"),
                       {k + 1, QStringLiteral("Category %1").arg(k)});
        db.execute(QStringLiteral(
            "INSERT INTO [Test Information] VALUES ('Bench', 'Bench', '2026', 'd', 'd', '60')"));
        for (int n = 1; n <= exams; ++n) {
            insertAll(db, Schema::examTable(n), false, size, gaps);
            insertAll(db, Schema::keyTable(n), true, size, gaps);
        }
    });
    built.insert(name, folder);
    return folder;
}
