#include "formats/Exchange.h"

#include "store/Limits.h"
#include "formats/SourceError.h"

#include <QStringList>
#include <algorithm>

namespace {

QString label(const ParsedQuestion& question)
{
    return question.name.isEmpty() ? question.text.left(60).simplified() : question.name;
}

// "a truefalse question", "an essay question": the article the kind's first letter calls for.
QString withArticle(const QString& kind)
{
    static const QString vowels = QStringLiteral("aeiouAEIOU");
    return (!kind.isEmpty() && vowels.contains(kind.front()) ? QStringLiteral("an ")
                                                             : QStringLiteral("a ")) +
           kind;
}

// Room in a bank's row for what an import adds to a question's texts: IDs, flags, the type, the
// picture's name and the engine's own bytes.
constexpr qint64 rowRoom = 4096;

// Refuses the file when a text of `q` is longer than a bank holds in one field, or its texts
// together longer than a bank holds in one row. A text is handed to the engine in UTF-16 and kept
// in UTF-8; Limits::valueBytes holds for both.
void requireBankSizedTexts(const ExchangeQuestion& q, const QString& label)
{
    QVector<std::pair<QString, const QString*>> fields = {
        {QStringLiteral("question text"), &q.text}};
    for (int i = 0; i < 4; ++i)
        fields.append({QStringLiteral("choice %1").arg(i + 1), &q.answers[i]});
    fields.append({QStringLiteral("explanation"), &q.explanation});
    fields.append({QStringLiteral("category"), &q.category});
    const QString limit = Limits::megabytes(Limits::valueBytes);
    qint64 together = 0;
    for (const auto& [field, text] : fields) {
        const qint64 utf8 = text->toUtf8().size();
        if (std::max<qint64>(text->size() * 2, utf8) > Limits::valueBytes)
            throw SourceError(QStringLiteral("%1: question \"%2\": its %3 is longer than %4, the "
                                             "most a bank holds in one field; nothing was imported")
                                  .arg(q.where, label, field, limit));
        together += utf8;
    }
    if (together > Limits::valueBytes - rowRoom)
        throw SourceError(QStringLiteral("%1: question \"%2\": its texts together are longer than "
                                         "%3, the most a bank holds in one question; nothing was "
                                         "imported")
                              .arg(q.where, label, limit));
}

} // namespace

void addParsedQuestion(ExchangeFile& file, const ParsedQuestion& question)
{
    const auto skip = [&](const QString& reason) {
        file.skipped.append({label(question), question.where, reason});
    };
    if (question.kind != QLatin1String("multichoice")) {
        skip(QStringLiteral("%1 question; only multiple-choice questions can be taken")
                 .arg(withArticle(question.kind.isEmpty() ? QStringLiteral("non-question")
                                                          : question.kind)));
        return;
    }
    if (question.choices.size() != 4) {
        skip(QStringLiteral("%1; a question of the exam has exactly four")
                 .arg(counted(question.choices.size(), QStringLiteral("choice"),
                              QStringLiteral("choices"))));
        return;
    }
    int correctCount = 0;
    for (const ExchangeChoice& choice : question.choices)
        correctCount += choice.fraction > 0 ? 1 : 0;
    if (question.single && correctCount != 1) {
        skip(QStringLiteral("%1; a single-answer question has exactly one")
                 .arg(counted(correctCount, QStringLiteral("correct choice"),
                              QStringLiteral("correct choices"))));
        return;
    }
    if (correctCount == 0) {
        skip(QStringLiteral("no correct choice"));
        return;
    }

    ExchangeQuestion q;
    q.name = question.name;
    q.where = question.where;
    bool numeric = false;
    const int id = question.idText.trimmed().toInt(&numeric);
    if (numeric && id > 0)
        q.id = id;
    q.type = question.single ? QStringLiteral("single_answer") : QStringLiteral("multiple_answer");
    q.category = question.category;
    q.text = question.text;
    QStringList explanation;
    if (!question.generalFeedback.isEmpty())
        explanation.append(question.generalFeedback);
    for (int i = 0; i < 4; ++i) {
        const ExchangeChoice& choice = question.choices[i];
        q.answers[i] = choice.text;
        q.correct[i] = choice.fraction > 0;
        if (q.correct[i] && !choice.feedback.isEmpty())
            explanation.append(choice.feedback);
    }
    q.explanation = explanation.join(QStringLiteral("\n\n"));
    q.exhibitName = question.exhibitName;
    q.exhibitData = question.exhibitData;
    q.exhibitText = question.exhibitText;
    requireBankSizedTexts(q, label(question));
    file.questions.append(q);
}
