#include "tools/MoodleXml.h"

ExchangeFile readMoodleXml(const QByteArray&, const QString&)
{
    return {};
}

QByteArray writeMoodleXml(const QVector<ExchangeQuestion>&)
{
    return {};
}
