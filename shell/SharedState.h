#pragma once

#include <QString>

/// What the screens tell each other: which exam is being taken or reviewed, the candidate, the
/// question counter, the exam's limits and the current exhibit. One instance for the whole run,
/// empty at start, never stored. Field names are the ones every screen uses.
struct SharedState {
    /// 0 nothing, 1/2/3 taking exam N, 11/22/33 reviewing the answer key of exam N.
    int ExamMode = 0;
    QString CandidateName;
    /// 1-based position of the question on the exam screen.
    int QuestionNumber = 0;
    int ExamMinutes = 0;
    int ExamQuestionCount = 0;
    int PassScore = 0;
    /// Picture file of the current question's exhibit; empty when it has none.
    QString ExhibitPath;
    /// Exam number whose wrong-answer screen is open; 0 none.
    int WrongAnswersMode = 0;

    /// The exam number that ExamMode names while taking (1 to 3) or reviewing (11, 22, 33).
    int examNumber() const { return ExamMode >= 11 ? ExamMode / 11 : ExamMode; }
};

/// The process-wide shared state.
SharedState& sharedState();
