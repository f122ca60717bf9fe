// libFuzzer target: the Moodle XML reader on any bytes. Whatever it reads must survive the
// writer: written and read again, the same questions come back.
#include "bankops/BankSource.h"
#include "formats/MoodleXml.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QString fileNamePart(const QString& name)
{
    return name.mid(std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')) + 1);
}

/// The first field that differs between a question and the same question read back, or null.
const char* changedField(const ExchangeQuestion& a, const ExchangeQuestion& b)
{
    for (int i = 0; i < 4; ++i) {
        if (a.answers[i] != b.answers[i])
            return "answer";
        if (a.correct[i] != b.correct[i])
            return "correct";
    }
    // A question without an ID is written under its name, so a numeric name comes back as ID.
    bool numeric = false;
    const int nameId = a.name.toInt(&numeric);
    if (a.id != b.id && !(!a.id && numeric && b.id == nameId))
        return "id";
    if (a.isSingle() != b.isSingle())
        return "type";
    if (a.category != b.category)
        return "category";
    if (a.text != b.text)
        return "text";
    if (a.explanation != b.explanation)
        return "explanation";
    if (a.exhibitData != b.exhibitData)
        return "exhibit data";
    // The writer embeds a picture only with its data, under the last part of its name.
    const QString name = fileNamePart(a.exhibitName);
    if (!a.exhibitData.isEmpty() && !name.isEmpty() && name != b.exhibitName)
        return "exhibit name";
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ExchangeFile file;
    try {
        file = readMoodleXml(bytes, QStringLiteral("quiz.xml"));
    } catch (const SourceError&) {
        // A broken file is reported, never a crash.
        return 0;
    }
    const QByteArray written = writeMoodleXml(file.questions);
    ExchangeFile again;
    try {
        again = readMoodleXml(written, QStringLiteral("again.xml"));
    } catch (const SourceError& e) {
        std::fprintf(stderr, "the written file does not read: %s\n", e.what());
        std::abort();
    }
    if (!again.skipped.isEmpty() || again.questions.size() != file.questions.size()) {
        std::fprintf(stderr, "%d questions written, %d read back, %d skipped\n",
                     int(file.questions.size()), int(again.questions.size()),
                     int(again.skipped.size()));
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
