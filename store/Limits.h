#pragma once

#include <QString>

/// How large the files and values the program takes from outside may be. Each sits far above
/// anything a real question bank or quiz holds, and low enough that a file made to be huge is
/// refused, with its name and the limit, before it can freeze a screen or exhaust memory.
namespace Limits {

/// The longest text or picture value a question bank may hold in one field, in bytes (a text
/// passes through the engine in UTF-16 too, at two bytes a character).
constexpr qint64 valueBytes = 32 << 20;
/// The largest quiz file (Moodle XML, GIFT) the bank tool imports, in bytes.
constexpr qint64 importFileBytes = 64 << 20;
/// The largest exhibit picture file, in bytes.
constexpr qint64 pictureFileBytes = 32 << 20;
/// The largest text alternative of an exhibit (NAME.txt beside NAME.png), in bytes.
constexpr qint64 exhibitTextBytes = 1 << 20;

/// A size in whole megabytes, for messages: "16 MB".
inline QString megabytes(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(bytes >> 20);
}

} // namespace Limits
