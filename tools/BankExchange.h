#pragma once

#include "editions/Edition.h"
#include "tools/Exchange.h"

#include <QString>
#include <QStringList>

/// Whether a picture name stays in its folder: a file name without a path, not "." or "..".
/// Pictures named in a bank or an import file are read only under such names.
bool isPlainFileName(const QString& name);

/// The exchange formats the bank tool reads and writes.
enum class ExchangeFormat { MoodleXml, Gift };

/// The format of a file by its name (.xml is Moodle XML, .gift and .txt are GIFT), else by its
/// first characters (an XML file starts with '<').
ExchangeFormat exchangeFormatOf(const QString& path, const QByteArray& head = QByteArray());

/// Reads a Moodle XML or GIFT file. Throws SourceError naming the file and the place.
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
/// the bank as examN_ID.EXT. Nothing is changed when the import is refused: fewer questions than
/// the edition draws, an exam the edition does not have, more than ten categories. Throws
/// SourceError or StoreError.
ImportReport importQuestions(const ExchangeFile& file, const QString& sourcePath,
                             const QString& bankFile, int exam, const EditionSettings& edition);

/// The answer key of exam `exam` of `bankFile` as exchange questions, in ID order, with their
/// categories and the exhibit pictures found beside the bank. Throws StoreError.
QVector<ExchangeQuestion> exportQuestions(const QString& bankFile, int exam);

/// Writes questions to `path` in the format its name gives; a GIFT file gets the exhibit
/// pictures beside it. Throws SourceError when a file cannot be written.
void writeExchangeFile(const QVector<ExchangeQuestion>& questions, const QString& path);
