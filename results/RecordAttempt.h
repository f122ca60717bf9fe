#pragma once

#include "progress/History.h"

class Database;
struct ExamScore;

/// The attempt that a finished exam `exam` makes: the score as computed, with the bank's test
/// name, its category names and the number of questions drawn read from the bank `db`.
/// Throws StoreError when the bank cannot be read.
Attempt attemptFromScore(Database& db, int exam, const ExamScore& score, const QString& candidate,
                         const QDateTime& takenAt, int secondsUsed);

/// Records the exam that just ended in the history beside the edition's bank. Throws StoreError,
/// naming the history file, when it cannot be written.
void RecordAttempt(int exam, const ExamScore& score, const QString& candidate,
                   const QDateTime& takenAt, int secondsUsed);
