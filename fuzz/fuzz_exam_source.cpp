// libFuzzer target: the exam source parser of the bank tool, on any bytes.
#include "bankops/BankSource.h"

#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const BankSource bank = [] {
        BankSource b;
        b.categories = {QStringLiteral("One"), QStringLiteral("Two")};
        b.exhibits.insert(QStringLiteral("plan"), QStringLiteral("title: Plan\n| a | b |\n"));
        return b;
    }();
    try {
        parseExamSource(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)),
                        QStringLiteral("exam1.txt"), bank);
    } catch (const SourceError&) {
        // A mistake in a source is reported, never a crash.
    }
    return 0;
}
