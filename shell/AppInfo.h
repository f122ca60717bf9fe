#pragma once

#include <QString>

/// The program's identity, the same in both editions.
namespace AppInfo {
inline const QString title = QStringLiteral("Corvanti");
constexpr int versionMajor = 3;
constexpr int versionMinor = 1;
constexpr int versionRevision = 0;
/// "Version 3.1.0", as the splash and the About box show it.
inline QString versionText()
{
    return QStringLiteral("Version %1.%2.%3")
        .arg(versionMajor)
        .arg(versionMinor)
        .arg(versionRevision);
}
} // namespace AppInfo
