#include "formats/Exchange.h"

#include "formats/SourceError.h"
#include "store/Limits.h"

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

QString categoryFromParts(const QStringList& parts)
{
    QStringList names;
    for (const QString& part : parts) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names.join(QString::fromUtf16(categorySeparator));
}

QString moodleCategoryPath(const QString& category)
{
    QString path = QStringLiteral("$course$/top");
    for (const QString& part : category.split(QString::fromUtf16(categorySeparator))) {
        if (!part.trimmed().isEmpty())
            path += u'/' + QString(part.trimmed()).replace(u'/', QLatin1String("//"));
    }
    return path;
}

int choiceCountOf(const QString (&answers)[4])
{
    int n = 0;
    while (n < 4 && !answers[n].isEmpty())
        ++n;
    return n;
}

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
    const qsizetype count = question.choices.size();
    if (count < 2 || count > 4) {
        skip(QStringLiteral("%1; a question of the exam has two to four")
                 .arg(counted(count, QStringLiteral("choice"), QStringLiteral("choices"))));
        return;
    }
    for (qsizetype i = 0; i < count; ++i) {
        const ExchangeChoice& choice = question.choices[i];
        if (choice.picture) {
            skip(QStringLiteral("choice %1 is a picture; the program shows choices as text")
                     .arg(QChar(char16_t(u'A' + i))));
            return;
        }
        if (choice.text.isEmpty()) {
            skip(QStringLiteral("choice %1 has no text").arg(QChar(char16_t(u'A' + i))));
            return;
        }
    }

    // All or nothing: which choices make up the key.
    QStringList notes;
    const auto choiceLabel = [&](qsizetype i) {
        const QString text = question.choices[i].text.simplified();
        return QStringLiteral("%1 \"%2\"")
            .arg(QChar(char16_t(u'A' + i)))
            .arg(text.size() > 40 ? text.left(39) + QChar(0x2026) : text);
    };
    const auto percent = [](double fraction) {
        return QString::number(fraction * 100, 'g', 4) + u'%';
    };
    bool single = question.single;
    bool key[4] = {false, false, false, false};
    int keyCount = 0;
    if (single) {
        constexpr double full = 0.99999;
        QVector<qsizetype> fullCredit;
        QVector<qsizetype> partial;
        for (qsizetype i = 0; i < count; ++i) {
            const double f = question.choices[i].fraction;
            if (f >= full)
                fullCredit.append(i);
            else if (f > 0)
                partial.append(i);
        }
        if (fullCredit.isEmpty() && partial.size() == 1) {
            fullCredit = partial;
            notes.append(
                QStringLiteral("choice %1 gives only %2 credit and no choice gives "
                               "full credit; it is taken as the correct choice")
                    .arg(choiceLabel(partial[0]), percent(question.choices[partial[0]].fraction)));
            partial.clear();
        }
        if (fullCredit.isEmpty()) {
            skip(partial.isEmpty()
                     ? QStringLiteral("no correct choice")
                     : QStringLiteral("no choice gives full credit (%1 give part of it); a "
                                      "question is scored all or nothing")
                           .arg(counted(partial.size(), QStringLiteral("choice"),
                                        QStringLiteral("choices"))));
            return;
        }
        for (qsizetype i : fullCredit)
            key[i] = true;
        keyCount = int(fullCredit.size());
        if (fullCredit.size() > 1) {
            single = false;
            QStringList labels;
            for (qsizetype i : fullCredit)
                labels.append(choiceLabel(i));
            notes.append(QStringLiteral("each of %1 is accepted as the answer; it becomes a "
                                        "multiple-answer question with all of them as its key")
                             .arg(labels.join(QLatin1String(", "))));
        }
        for (qsizetype i : partial)
            notes.append(QStringLiteral("the partial credit of choice %1 (%2) is not kept; it "
                                        "counts as wrong, as every question is scored all or "
                                        "nothing")
                             .arg(choiceLabel(i), percent(question.choices[i].fraction)));
    } else {
        for (qsizetype i = 0; i < count; ++i) {
            key[i] = question.choices[i].fraction > 0;
            keyCount += key[i] ? 1 : 0;
        }
        if (keyCount == 0) {
            skip(QStringLiteral("no correct choice"));
            return;
        }
    }

    ExchangeQuestion q;
    q.name = question.name;
    q.where = question.where;
    bool numeric = false;
    const int id = question.idText.trimmed().toInt(&numeric);
    if (numeric && id > 0)
        q.id = id;
    q.type = single ? QStringLiteral("single_answer") : QStringLiteral("multiple_answer");
    q.category = question.category;
    q.text = question.text;
    q.choiceCount = int(count);
    QStringList explanation;
    if (!question.generalFeedback.isEmpty())
        explanation.append(question.generalFeedback);
    for (qsizetype i = 0; i < count; ++i) {
        const ExchangeChoice& choice = question.choices[i];
        q.answers[i] = choice.text;
        q.correct[i] = key[i];
        // Feedback names its choice by letter and text, so that it still reads right when the
        // choices are shown in another order.
        if (!choice.feedback.isEmpty())
            explanation.append(
                QStringLiteral("%1 (%2): %3")
                    .arg(choiceLabel(i),
                         key[i] ? QStringLiteral("correct") : QStringLiteral("wrong"),
                         choice.feedback));
    }
    q.explanation = explanation.join(QStringLiteral("\n\n"));
    const QString picture = question.exhibitName.trimmed();
    if (picture.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        picture.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ||
        picture.startsWith(QLatin1String("//")) ||
        picture.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive)) {
        notes.append(QStringLiteral("its picture is given by a web address (%1) and was left "
                                    "out; nothing is downloaded")
                         .arg(picture.left(200)));
    } else {
        q.exhibitName = question.exhibitName;
        q.exhibitData = question.exhibitData;
        q.exhibitText = question.exhibitText;
    }
    requireBankSizedTexts(q, label(question));
    file.questions.append(q);
    notes += question.notes;
    for (const QString& note : notes)
        file.notes.append(
            QStringLiteral("%1 \"%2\": %3").arg(question.where, label(question), note));
}
