// libFuzzer target: the Aiken reader of the bank tool on any bytes, and the writer on what it
// reads. Aiken holds less than a question can carry, and the writer says so in its notes: a
// question written without a note reads back the same, and whatever is written reads again.
#include "formats/Aiken.h"
#include "formats/SourceError.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void differ(const QString& written, const QString& what)
{
    std::fprintf(stderr, "round trip: %s\n--- written ---\n%s\n", qPrintable(what),
                 qPrintable(written));
    std::abort();
}

/// The first field that differs between a question and the same question read back, or null.
const char* changedField(const ExchangeQuestion& a, const ExchangeQuestion& b)
{
    if (a.text != b.text)
        return "text";
    if (a.choiceCount != b.choiceCount)
        return "number of choices";
    for (int i = 0; i < 4; ++i) {
        if (a.answers[i] != b.answers[i])
            return "answer";
        if (a.correct[i] != b.correct[i])
            return "correct";
    }
    if (a.isSingle() != b.isSingle())
        return "type";
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    ExchangeFile file;
    try {
        file = readAiken(text, QStringLiteral("fuzz.txt"));
    } catch (const SourceError&) {
        // A mistake in a file is reported, never a crash.
        return 0;
    }

    // Each question alone: written without a note, it comes back as it was.
    qsizetype writtenCount = 0;
    for (const ExchangeQuestion& q : file.questions) {
        QStringList notes;
        const QString written = writeAiken({q}, &notes);
        if (!written.isEmpty())
            ++writtenCount;
        ExchangeFile again;
        try {
            again = readAiken(written, QStringLiteral("again.txt"));
        } catch (const SourceError& e) {
            differ(written, e.message());
        }
        if (!notes.isEmpty())
            continue;
        if (!again.skipped.isEmpty() || again.questions.size() != 1)
            differ(written, QStringLiteral("written without a note, %1 read back, %2 skipped")
                                .arg(again.questions.size())
                                .arg(again.skipped.size()));
        if (const char* field = changedField(q, again.questions.first()))
            differ(
                written,
                QStringLiteral("written without a note, the %1 changed").arg(QLatin1String(field)));
    }

    // The whole file: it reads again, with every question the writer kept.
    QStringList notes;
    const QString written = writeAiken(file.questions, &notes);
    ExchangeFile again;
    try {
        again = readAiken(written, QStringLiteral("again.txt"));
    } catch (const SourceError& e) {
        differ(written, e.message());
    }
    if (again.questions.size() != writtenCount || !again.skipped.isEmpty())
        differ(written, QStringLiteral("%1 questions written, %2 read back, %3 skipped")
                            .arg(writtenCount)
                            .arg(again.questions.size())
                            .arg(again.skipped.size()));
    return 0;
}
