#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <optional>

// Questions as the exchange formats of learning platforms carry them (Moodle XML and GIFT), on
// their way into or out of a bank's exam table and answer key.

/// One choice of a question read from an exchange file.
struct ExchangeChoice {
    QString text;     ///< plain text
    double fraction;  ///< share of the grade, -1 to 1; above 0 marks a correct choice
    QString feedback; ///< plain text, may be empty
};

/// A question as a parser reads it, before the rules of what the programs can show are applied.
struct ParsedQuestion {
    QString name;       ///< the question's name or title in the file, for messages; may be empty
    QString where;      ///< "FILE:LINE" (GIFT) or "FILE: <question> element N" (XML), for messages
    QString kind;       ///< "multichoice", or the format's name of another question type
    bool single = true; ///< one answer only (option buttons) or several (check boxes)
    QString idText;     ///< an ID the file gives the question (Moodle idnumber, a numeric name)
    QString category;   ///< the category's name, empty when the file sets none
    QString text;       ///< plain text
    QVector<ExchangeChoice> choices;
    QString generalFeedback; ///< plain text
    QString exhibitName;     ///< file name of the first picture the question text shows
    QByteArray exhibitData;  ///< that picture's bytes when the file embeds it, else empty
    QString exhibitText;     ///< that picture's text alternative (its alt), plain text
};

/// A question in the shape of a bank's row: four choices, the correct ones, one explanation.
struct ExchangeQuestion {
    QString name;
    QString where;
    std::optional<int> id; ///< from the file when it gives a positive whole number
    QString type;          ///< "single_answer", or another text for a multiple-answer question
    QString category;
    QString text;
    QString answers[4];
    bool correct[4] = {false, false, false, false};
    QString explanation;
    QString exhibitName;    ///< import: the picture's name in the file; export: diagram1
    QByteArray exhibitData; ///< the picture's bytes, empty when there is none or it is not embedded
    QString exhibitText;    ///< the picture's text alternative (import: its alt; export: NAME.txt)

    bool isSingle() const { return type == QLatin1String("single_answer"); }
};

/// A question of the file that the programs cannot show, and why.
struct SkippedQuestion {
    QString name;
    QString where;
    QString reason;
};

/// What a parser makes of a whole file.
struct ExchangeFile {
    QVector<ExchangeQuestion> questions;
    QVector<SkippedQuestion> skipped;
};

/// Applies the rules of what the programs can show to a parsed question and adds it to
/// `file.questions`, or lists it in `file.skipped` with the reason: only multiple-choice
/// questions with exactly four choices, exactly one correct choice (a choice with a fraction
/// above 0) when single, at least one otherwise. The explanation is the general feedback with
/// the correct choices' feedback after it, each as its own paragraph. Throws SourceError, naming
/// the place, the question and the field, when a text of a question it keeps takes more than
/// Limits::valueBytes in UTF-16 or UTF-8, which no bank holds, or its texts together more than a
/// bank's row holds.
void addParsedQuestion(ExchangeFile& file, const ParsedQuestion& question);
