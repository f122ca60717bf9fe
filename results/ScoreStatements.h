#pragma once

#include <QString>

/// The statements of scoring and the wrong-answer review, built from their pieces for exam `n`.
/// Each counts or lists only the questions drawn for the exam (joined with the draw table), so
/// questions of a larger bank that were not asked never count.
namespace ScoreStatements {

/// The questions answered wrongly: at least one flag of the question's choices differs from the
/// key. Flags of choices a question has not (see choiceCount) count as No and never count.
QString wrongAnswers(int n);
/// The questions answered rightly: every flag of the question's choices equals the key.
QString rightAnswers(int n);
/// The drawn questions of a category; the category number follows the statement.
QString categoryQuestions(int n);
/// The rightly answered drawn questions of a category; the category number follows.
QString categoryRightAnswers(int n);
/// The wrong-answer review: the key's flags, texts and exhibit beside the candidate's flags.
QString review(int n);

} // namespace ScoreStatements
