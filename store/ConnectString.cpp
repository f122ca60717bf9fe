/*
 * Reads the password out of a data source's connect string and builds the bank's connect strings
 * in both forms from the build-time password.
 */
#include "store/ConnectString.h"

#include <QStringList>

#ifndef TAVRO_BANK_PASSWORD
#error "TAVRO_BANK_PASSWORD must be set by the build"
#endif

ConnectString ConnectString::parse(const QString& text)
{
    ConnectString result;
    const QStringList parts = text.split(u';', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QString item = part.trimmed();
        // The key is matched without regard to case; when "pwd=" occurs twice, the last one wins.
        if (item.startsWith(QLatin1String("pwd="), Qt::CaseInsensitive)) {
            result.hasPassword = true;
            // The item was trimmed, so spaces around the value are dropped.
            result.password = item.mid(4);
        }
    }
    return result;
}

QString bankConnectString()
{
    return QStringLiteral(";pwd=") + QStringLiteral(TAVRO_BANK_PASSWORD);
}

QString bankConnectStringShort()
{
    return QStringLiteral(";") + QStringLiteral(TAVRO_BANK_PASSWORD);
}
