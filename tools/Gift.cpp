#include "tools/Gift.h"

ExchangeFile readGift(const QString&, const QString&)
{
    return {};
}

QString writeGift(const QVector<ExchangeQuestion>&)
{
    return {};
}
