#pragma once

/// What the exam screen leaves behind when an exam ends, for the progress history that the
/// score sheet writes: the exam screen and the score sheet never include each other.
struct ExamSession {
    /// Seconds the exam's clock ran (pauses not counted), set as the exam ends.
    int secondsUsed = 0;
};

/// The process-wide record of the exam that ended last.
ExamSession& examSession();
