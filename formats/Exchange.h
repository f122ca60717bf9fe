#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// Questions as the exchange formats of learning platforms carry them (Moodle XML, GIFT, Aiken,
// CSV, QTI), on their way into or out of a bank's exam table and answer key.

/// One choice of a question read from an exchange file.
struct ExchangeChoice {
    QString text;         ///< plain text
    double fraction;      ///< share of the grade, -1 to 1; above 0 marks a correct choice
    QString feedback;     ///< plain text, may be empty
    bool picture = false; ///< the choice shows a picture, which a bank cannot hold as a choice
};

/// A question as a parser reads it, before the rules of what the programs can show are applied.
struct ParsedQuestion {
    QString name;  ///< the question's name or title in the file, for messages; may be empty
    QString where; ///< "FILE:LINE" (GIFT) or "FILE: <question> element N" (XML), for messages
    QString kind;  ///< "multichoice", or the format's name of another question type
    /// One answer only (option buttons) or several (check boxes). A single-answer question whose
    /// choices give full credit to more than one, or to none, is settled by addParsedQuestion.
    bool single = true;
    QString idText;   ///< an ID the file gives the question (Moodle idnumber, a numeric name)
    QString category; ///< the category's path, parts joined by " / "; empty for none
    QString text;     ///< plain text
    QVector<ExchangeChoice> choices;
    QString generalFeedback; ///< plain text
    /// File name of the first picture the question text shows, or its web address (which is
    /// noted and left out, never downloaded).
    QString exhibitName;
    QByteArray exhibitData; ///< that picture's bytes when the file embeds it, else empty
    QString exhibitText;    ///< that picture's text alternative (its alt), plain text
    QStringList notes;      ///< what the reader changed or left out of a question it keeps
};

/// A question in the shape of a bank's row: two to four choices, the correct ones, one
/// explanation. Choices after `choiceCount` are empty and not correct.
struct ExchangeQuestion {
    QString name;
    QString where;
    std::optional<int> id; ///< from the file when it gives a positive whole number
    QString type;          ///< "single_answer", or another text for a multiple-answer question
    QString category;
    QString text;
    int choiceCount = 4; ///< 2 to 4
    QString answers[4];
    bool correct[4] = {false, false, false, false};
    QString explanation;
    QString exhibitName;    ///< import: the picture's name in the file; export: diagram1
    QByteArray exhibitData; ///< the picture's bytes, empty when there is none or it is not embedded
    QString exhibitText;    ///< the picture's text alternative (import: its alt; export: NAME.txt)
    QString source;         ///< import: the file it was read from, whose folder holds its picture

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
    /// What was changed in a question that was kept: a partial credit that counts as wrong, a
    /// picture left out. Each note names the place and the question.
    QStringList notes;
};

/// Separates the parts of a category path in a category's name: "Databases / SQL / Joins".
inline constexpr char16_t categorySeparator[] = u" / ";

/// A category's name from the parts of its path in a file, outermost first: the non-empty parts
/// trimmed and joined with categorySeparator.
QString categoryFromParts(const QStringList& parts);

/// The Moodle path of a category ("$course$/top/Databases/SQL"), its parts taken apart at
/// categorySeparator and a slash inside a part doubled.
QString moodleCategoryPath(const QString& category);

/// The number of choices a bank's row holds: the leading non-empty answer texts.
int choiceCountOf(const QString (&answers)[4]);

/// Applies the rules of what the programs can show to a parsed question and adds it to
/// `file.questions`, or lists it in `file.skipped` with the reason. Kept are multiple-choice
/// questions with two to four choices, none of them a picture or empty. The key, scored all or
/// nothing:
/// - a single-answer question with one full-credit choice: that choice; other partial credits
///   count as wrong, with a note;
/// - a single-answer question whose choices give full credit to several (any of them accepted):
///   a multiple-answer question with those choices as its key, with a note;
/// - a single-answer question without a full-credit choice: its one choice with credit (noted),
///   else it is left out;
/// - a multiple-answer question: every choice with credit above 0.
/// The explanation is the general feedback, then each choice's feedback as its own paragraph,
/// naming the choice and whether it is correct. A picture given by a web address is left out
/// with a note. Throws SourceError, naming
/// the place, the question and the field, when a text of a question it keeps takes more than
/// Limits::valueBytes in UTF-16 or UTF-8, which no bank holds, or its texts together more than a
/// bank's row holds.
void addParsedQuestion(ExchangeFile& file, const ParsedQuestion& question);
