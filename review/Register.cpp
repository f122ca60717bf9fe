/*
 * Registers one answer-key review per exam, under Form11, Form12 and so on, each built with its
 * own exam number.
 */
#include "review/Register.h"

#include "editions/Edition.h"
#include "review/KeyReview.h"
#include "shell/WindowRegistry.h"

void registerReviewWindows()
{
    WindowRegistry& windows = WindowRegistry::instance();
    for (int n = 1; n <= editionSettings().ExamCount; ++n)
        windows.add(QStringLiteral("Form1%1").arg(n), [n] { return new KeyReview(n); });
}
