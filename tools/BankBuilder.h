#pragma once

#include <QImage>
#include <QString>

struct BankSource;

/// Draws an exhibit description (a title, tables of `|`-separated cells, fixed-width text) as a
/// picture. Needs a running QGuiApplication for its fonts.
QImage renderExhibit(const QString& description);

/// Writes `source` into a new bank file `outputFile` (replacing one that is there) and renders
/// every exhibit the questions use into NAME.png beside it. Throws SourceError or StoreError.
void buildBank(const BankSource& source, const QString& outputFile);
