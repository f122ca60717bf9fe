#pragma once

#include "editions/Edition.h"
#include "formats/Exchange.h"

#include <QString>
#include <QStringList>

/// The exchange formats the bank tool reads and writes.
enum class ExchangeFormat { MoodleXml, Gift };

/// The format of a file by its name (.xml is Moodle XML, .gift and .txt are GIFT), else by its
/// first characters (an XML file starts with '<').
ExchangeFormat exchangeFormatOf(const QString& path, const QByteArray& head = QByteArray());

/// Reads a Moodle XML or GIFT file of at most Limits::importFileBytes. Throws SourceError naming
/// the file and the place, or the file and the limit.
ExchangeFile readExchangeFile(const QString& path);

/// What an import did.
struct ImportReport {
    int imported = 0;
    QVector<SkippedQuestion> skipped;
    QStringList notes; ///< things the user should know: renumbered IDs, pictures left out
};

/// Puts the questions of `file` (read from `sourcePath`) into exam `exam` of `bankFile`, the
/// exam table with every answer flag No and the answer key together, replacing what that exam
/// held; creates the bank, with every table of `edition`, when there is no file. Categories are
/// matched by name with the bank's and new ones added after them. Pictures are written beside
/// the bank as examN_ID.EXT, never through a link standing under that name; pictures GIFT names
/// are read from plain files beside `sourcePath` only, and one that cannot be read, is larger
/// than Limits::pictureFileBytes or is no picture is left out with a note. Nothing is changed when
/// the import is refused: fewer questions than the edition draws, an exam the edition does not
/// have, more than ten categories, a link or folder under a picture's name. Throws SourceError or
/// StoreError.
ImportReport importQuestions(const ExchangeFile& file, const QString& sourcePath,
                             const QString& bankFile, int exam, const EditionSettings& edition);

/// The answer key of exam `exam` of `bankFile` as exchange questions, in ID order, with their
/// categories and their exhibit pictures. An exhibit is read only from a plain file in the bank's
/// folder, not a link, of at most Limits::pictureFileBytes, holding a picture; any other is left
/// out, with a note in `notes` when given. Throws StoreError.
QVector<ExchangeQuestion> exportQuestions(const QString& bankFile, int exam,
                                          QStringList* notes = nullptr);

/// Writes questions to `path` in the format its name gives; a GIFT file gets the exhibit
/// pictures beside it. No file is written through a link standing under its name. Throws
/// SourceError when a file cannot be written.
void writeExchangeFile(const QVector<ExchangeQuestion>& questions, const QString& path);
