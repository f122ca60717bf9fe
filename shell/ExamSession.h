#pragma once

#include <QHash>
#include <QSet>

/// What the exam screen leaves behind when an exam ends, for the progress history that the
/// score sheet writes: the exam screen and the score sheet never include each other.
struct ExamSession {
    /// Seconds the exam's clock ran (pauses not counted), set as the exam ends.
    int secondsUsed = 0;
    /// The trail of the running exam, by question ID: the clock's seconds while each question
    /// was the one on screen, and the questions marked for review when it ended.
    QHash<qint64, int> secondsOn;
    QSet<qint64> marked;

    /// Forgets the trail, as a new exam begins.
    void clearTrail()
    {
        secondsOn.clear();
        marked.clear();
    }
};

/// The process-wide record of the exam that ended last.
ExamSession& examSession();
