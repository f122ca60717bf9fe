/*
 * Registers the score sheet, one wrong-answer review per exam and the progress window by name,
 * each with a lambda that makes a new window of that kind.
 */
#include "results/Register.h"

#include "editions/Edition.h"
#include "results/ProgressWindow.h"
#include "results/ScoreSheet.h"
#include "results/WrongAnswerReview.h"
#include "shell/WindowRegistry.h"

void registerResultsWindows()
{
    WindowRegistry& windows = WindowRegistry::instance();
    windows.add(QStringLiteral("Form3"), [] { return new ScoreSheet; });
    // With an ExamCount of 3 this adds Form41, Form42 and Form43, each lambda keeping its own n.
    for (int n = 1; n <= editionSettings().ExamCount; ++n)
        windows.add(QStringLiteral("Form4%1").arg(n), [n] { return new WrongAnswerReview(n); });
    windows.add(QStringLiteral("frmProgress"), [] { return new ProgressWindow; });
}
