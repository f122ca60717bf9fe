#pragma once

#include <QString>

/// The texts of the four information pages, the program's user manual.
namespace InfoTexts {
QString navigation();
QString certification();
QString readMe();
QString ordering(const QString& orderPage);
} // namespace InfoTexts
