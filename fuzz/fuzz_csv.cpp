// libFuzzer target: the CSV reader of the bank tool on any bytes, and the writer on what it
// reads: written and read again, the questions come back exactly the same.
#include "formats/Csv.h"
#include "formats/SourceError.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

/// The first field that differs between a question and the same question read back, or null.
const char* changedField(const ExchangeQuestion& a, const ExchangeQuestion& b)
{
    if (a.id != b.id)
        return "id";
    if (a.category != b.category)
        return "category";
    if (a.isSingle() != b.isSingle())
        return "type";
    if (a.text != b.text)
        return "question";
    if (a.choiceCount != b.choiceCount)
        return "number of choices";
    for (int i = 0; i < 4; ++i) {
        if (a.answers[i] != b.answers[i])
            return "choice";
        if (a.correct[i] != b.correct[i])
            return "answer";
    }
    if (a.explanation != b.explanation)
        return "explanation";
    if (a.exhibitName != b.exhibitName)
        return "exhibit";
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ExchangeFile file;
    try {
        file = readCsv(bytes, QStringLiteral("questions.csv"));
    } catch (const SourceError&) {
        // A broken file is reported, never a crash.
        return 0;
    }
    const QByteArray written = writeCsv(file.questions);
    ExchangeFile again;
    try {
        again = readCsv(written, QStringLiteral("again.csv"));
    } catch (const SourceError& e) {
        std::fprintf(stderr, "the written file does not read: %s\n--- written ---\n%s\n", e.what(),
                     written.constData());
        std::abort();
    }
    if (!again.skipped.isEmpty() || again.questions.size() != file.questions.size()) {
        std::fprintf(stderr,
                     "%d questions written, %d read back, %d skipped\n--- written ---\n%s\n",
                     int(file.questions.size()), int(again.questions.size()),
                     int(again.skipped.size()), written.constData());
        std::abort();
    }
    for (qsizetype i = 0; i < file.questions.size(); ++i) {
        if (const char* field = changedField(file.questions[i], again.questions[i])) {
            std::fprintf(stderr, "question %d: the %s changed on the way through the writer:\n%s\n",
                         int(i + 1), field, written.constData());
            std::abort();
        }
    }
    return 0;
}
