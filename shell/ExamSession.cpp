/*
 * Hands out one exam record, created on first call, shared process-wide.
 */
#include "shell/ExamSession.h"

ExamSession& examSession()
{
    static ExamSession session;
    return session;
}
