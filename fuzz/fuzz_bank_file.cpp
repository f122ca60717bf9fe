// libFuzzer target: a bank file, and a write-ahead log beside it, of any bytes, opened through
// the programs' own open path (the checks of the files beside it, the log's check, the limits
// and the schema check) and read as an exam is. The input is the bank's length as four bytes,
// the bank, then the log. Nothing may crash, hang or read outside the folder.
#include "store/Database.h"
#include "store/Schema.h"
#include "store/StoreError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void write(const QString& name, const char* data, size_t size)
{
    QFile f(name);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data, qint64(size));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    uint32_t bankSize = 0;
    std::memcpy(&bankSize, data, 4);
    const char* rest = reinterpret_cast<const char*>(data + 4);
    const size_t restSize = size - 4;
    bankSize = uint32_t(std::min<size_t>(bankSize, restSize));
    const QString bank = QStringLiteral("fuzz.mdb");
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(bank + QLatin1String(suffix));
    write(bank, rest, bankSize);
    if (restSize > bankSize)
        write(bank + QStringLiteral("-wal"), rest + bankSize, restSize - bankSize);
    try {
        Database db = Database::open(bank);
        Schema::requireExamTables(db, 1);
        QSqlQuery rows = db.query(QStringLiteral("SELECT * FROM exam1 ORDER BY ID"));
        while (rows.next()) {
        }
        db.requireWholeRead(rows);
        db.execute(QStringLiteral("UPDATE exam1 SET correctanswer1 = 1 WHERE ID = 1"));
    } catch (const StoreError&) {
    }
    return 0;
}
