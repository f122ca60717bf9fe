/*
 * Splits a second count into hours, minutes and seconds, each zero-padded to two digits, for the
 * clock text.
 */
#include "shell/Clock.h"

QString FormatClock(int seconds)
{
    const int t = std::max(seconds, 0);
    const int h = t / 3600;
    // Minutes come from what is left after the whole hours: 4499 leaves 899, which gives 14.
    const int m = (t % 3600) / 60;
    const int s = t % 60;
    return QStringLiteral("%1:%2:%3")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}
