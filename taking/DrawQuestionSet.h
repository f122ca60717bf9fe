#pragma once

#include <QString>
#include <optional>

/// How a draw ended.
enum class DrawOutcome {
    Drawn,        ///< the draw table holds the requested number of questions
    BankTooSmall, ///< the exam table holds fewer questions than requested
    CannotFinish, ///< the bank's ID range holds too few questions to draw from
};

/// Where and how to draw; the defaults are the program's (the edition's bank file, a seed from
/// the clock).
struct DrawOptions {
    QString fileName;
    std::optional<quint64> seed;
};

/// Draws `count` distinct questions at random from the exam table that ExamMode names into the
/// draw table `tblrandom`, `sl_no` 1 to count in draw order. A random ID between the table's
/// first and last ID is kept only when a question has that ID and it was not drawn yet.
///
/// On success `count` is left one larger than passed. A bank smaller than the request shows
/// "Request is greated than the total number of records." and leaves the draw table empty and
/// `count` unchanged; so does a bank whose ID range cannot give the request, with a message of
/// its own, where the attempts would otherwise never end. Throws StoreError when the bank cannot
/// be used.
DrawOutcome DrawQuestionSet(int& count, const DrawOptions& options = {});
