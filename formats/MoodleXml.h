#pragma once

#include "formats/Exchange.h"

#include <QByteArray>
#include <QString>

/// Reads a Moodle XML quiz file. Multiple-choice questions that the programs can show become
/// questions; every other question is listed as skipped with the reason. Throws SourceError,
/// naming `path`, the line and the element, for a file that is not well-formed XML or not a quiz.
ExchangeFile readMoodleXml(const QByteArray& bytes, const QString& path);

/// Writes questions as a Moodle XML quiz that readMoodleXml reads back into the same questions:
/// a category entry before each run of questions of one category, HTML text, the exhibit
/// picture embedded in the question text.
QByteArray writeMoodleXml(const QVector<ExchangeQuestion>& questions);
