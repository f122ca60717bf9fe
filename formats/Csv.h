#pragma once

#include "formats/Exchange.h"

#include <QByteArray>
#include <QString>

// Questions as a table, one question a record, for a spreadsheet (RFC 4180, UTF-8, a header
// record naming the columns). banks/FORMAT.md describes the columns for the people who write
// such files.

/// Reads a CSV question file. The header names the columns, in any order and in any case:
/// question, a, b and answer are needed; id, category, type, c, d, explanation and exhibit may
/// be there; other columns are left out with a note. A record of empty fields is layout. A
/// question the programs cannot show (a type other than single or multiple, an answer that names
/// no choice of it, fewer than two choices) is listed as skipped with the reason. A picture name
/// that names a folder is left out with a note; any other is set as exhibitName, for the caller
/// to load from the CSV's folder. Throws SourceError "PATH:LINE: ..." for a file that cannot be
/// read: a quote out of place, a quoted field that is never closed, text that is not UTF-8, a
/// header without a needed column, a record with more fields than the header names.
ExchangeFile readCsv(const QByteArray& bytes, const QString& path);

/// Writes questions as CSV, with the header id,category,type,question,a,b,c,d,answer,
/// explanation,exhibit and CRLF line ends, that readCsv reads back into the same questions. A
/// text that a spreadsheet would take as a formula (it begins with =, +, -, @, a tab or a
/// carriage return) is written with an apostrophe before it, which readCsv takes away again. The
/// exhibit column names the picture's file, which the caller places beside the CSV file; the
/// picture's bytes and its text alternative are not part of the CSV.
QByteArray writeCsv(const QVector<ExchangeQuestion>& questions);

/// Whether `head`, the first bytes of a file, begins with a CSV header that names at least the
/// question and answer columns.
bool looksLikeCsv(const QByteArray& head);
