#pragma once

#include "formats/Exchange.h"

#include <QString>
#include <QStringList>

// Aiken is Moodle's simplest plain-text question format: one single-answer question after
// another, each its text (one or more lines), its choices one a line ("A) text" or "A. text"),
// then "ANSWER: X". Nothing else: no explanations, categories, IDs or pictures.

/// Reads an Aiken file. Each question becomes a single-answer question, or is listed as skipped
/// with the reason when the programs cannot show it (five or more choices, one choice). Throws
/// SourceError "PATH:LINE: ..." for a mistake that leaves the file unreadable: a choice or an
/// ANSWER line without a question text before it, choices not lettered A, B, C in order, text
/// after the choices where the ANSWER line belongs, an ANSWER line that does not name exactly
/// one of the question's letters, a question without an ANSWER line at the end of the file.
///
/// A line is read as Moodle reads it, after the spaces and tabs at its ends: a choice begins
/// with a capital letter, ")" or "." and a space or tab; an ANSWER line with "ANSWER:". Every
/// other line belongs to the question text, which keeps its blank lines and indents; the lines of
/// the text lose the spaces at their ends. A text line that begins with a no-break space (U+00A0)
/// followed by what would read as a choice or an ANSWER line loses that one no-break space: it is
/// how writeAiken keeps such a line in the text.
ExchangeFile readAiken(const QString& text, const QString& path);

/// Writes single-answer questions as Aiken that readAiken reads back into the same text,
/// choices and key. A multiple-answer question is left out; a choice over several lines becomes
/// one line joined with spaces; a text line that would read as a choice or an ANSWER line gets a
/// no-break space before it. What Aiken cannot hold (explanations, categories, IDs, pictures) and
/// every question that does not read back as it was are listed in `notes` when given.
QString writeAiken(const QVector<ExchangeQuestion>& questions, QStringList* notes);

/// Whether `text` looks like Aiken rather than GIFT: at least one "ANSWER: X" line after
/// lettered choice lines.
bool looksLikeAiken(const QString& text);
