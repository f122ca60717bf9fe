#pragma once

#include <QString>

struct sqlite3;

/// The checks that stand between a bank file from anyone and the engine: what is checked before
/// the engine sees the file, what every connection is limited to, and which schema objects are
/// accepted. A bank, the files beside it and their schema may have been made to harm the program;
/// a file that fails is refused before anything is written to it.
namespace BankGuard {

/// The most one run of a statement may take before it is stopped, in milliseconds: 8000, far
/// above anything a real bank needs; a statement made to loop is stopped by it.
int statementBudgetMs();
/// Sets that budget, for tests that do not wait seconds.
void setStatementBudgetMs(int ms);

/// Why the bank at `path` (an absolute path) may not be opened, or an empty text when it may:
/// the bank, or a file the engine keeps beside it (`-wal`, `-shm`, `-journal`), is a symbolic
/// link or not a regular file, or a write-ahead log beside it does not belong to it. The log is
/// only looked at when `logInUseHere` is false, that is when no connection of this program is
/// open on the bank (a log the program itself is writing belongs to it). Names files by their
/// names in the bank's folder.
QString checkFiles(const QString& path, bool logInUseHere);

/// Limits a new connection before it reads anything: no value longer than Limits::valueBytes,
/// no function of the schema run unless it is harmless, and no run of a statement longer than
/// statementBudgetMs.
void limit(sqlite3* connection);

/// Why the file open on `connection` is not a question bank as far as its schema goes, or an
/// empty text when it may be one: it holds a trigger, a view, a virtual table, an index the
/// program does not define (other than a plain index on columns), or a generated column.
/// Throws nothing; a file that cannot be read at all gives the engine's reason.
QString checkSchema(sqlite3* connection);

/// A name or text from a file, shortened for a message: at most `length` characters.
QString shortened(const QString& text, int length = 60);

/// Marks the log beside the bank at `path` as written now, after a checkpoint has written the
/// bank: a log the program leaves behind is never older than its bank.
void touchLog(const QString& path);

} // namespace BankGuard
