#pragma once

#include "progress/History.h"

class Database;
struct ExamScore;
struct ExamSession;

/// The attempt that a finished exam `exam` makes: the score as computed, with the bank's test
/// name, its category names and the number of questions drawn read from the bank `db`.
/// Throws StoreError when the bank cannot be read.
Attempt attemptFromScore(Database& db, int exam, const ExamScore& score, const QString& candidate,
                         const QDateTime& takenAt, int secondsUsed);

/// Every question drawn for exam `exam`, in draw order, as the candidate left it: the letters of
/// the choices given (from the exam table's flags, only the question's own choices), right when
/// every flag equals the key's as the score counts it, and the seconds and the mark from the
/// exam's trail `session`. Throws StoreError when the bank cannot be read.
QVector<AskedQuestion> askedQuestions(Database& db, int exam, const ExamSession& session);

/// Records the exam that just ended, with its asked questions, in the history beside the
/// edition's bank. Throws StoreError, naming the history file, when it cannot be written.
void RecordAttempt(int exam, const ExamScore& score, const QString& candidate,
                   const QDateTime& takenAt, const ExamSession& session);
