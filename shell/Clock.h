#pragma once

#include <QString>

/// The clock text: whole seconds as hours, minutes and seconds, each at least two digits,
/// joined by ":" (4499 gives "01:14:59"). Negative values count as 0.
QString FormatClock(int seconds);
