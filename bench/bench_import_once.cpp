// One import in a process of its own, for bench_import to measure its peak memory:
//   bench_import_once FORMAT FILE BANK
// reads FILE as FORMAT (moodle, gift, csv, qti, aiken) and imports it into exam 1 of a new BANK
// with the pro edition's settings. Ends with status 0 when every question came in, having written
// its peak resident size in KiB (VmHWM) on its standard output. That figure is this program's own
// since it started: the rusage a parent gets from wait4 also counts the parent's size at the
// fork, which would hide the import's.
#include "bench/bench_import.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <exception>

namespace {

long peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const std::optional<ExchangeFormat> format =
        args.size() == 3 ? exchangeFormatNamed(args[0]) : std::nullopt;
    if (!format) {
        std::fprintf(stderr, "usage: bench_import_once moodle|gift|csv|qti|aiken FILE BANK\n");
        return 2;
    }
    try {
        const int imported = importFile(args[1], *format, args[2]);
        if (imported != importQuestionCount()) {
            std::fprintf(stderr, "bench_import_once: imported %d questions\n", imported);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_import_once: %s\n", e.what());
        return 1;
    }
    std::printf("%ld\n", peakResidentKiB());
    return 0;
}
