#pragma once

#include "formats/Exchange.h"

#include <QString>

/// Reads a GIFT file. Multiple-choice questions that the programs can show become questions;
/// every other question is listed as skipped with the reason. A picture that an [html] question
/// text shows is named in exhibitName and not loaded. Throws SourceError, naming `path` and the
/// line, for a mistake in the file.
ExchangeFile readGift(const QString& text, const QString& path);

/// Writes questions as GIFT that readGift reads back into the same questions. A question with an
/// exhibit is written as [html] with an <img> naming the exhibit file, which the caller places
/// beside the GIFT file.
QString writeGift(const QVector<ExchangeQuestion>& questions);
