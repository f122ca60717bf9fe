// The import the import benchmarks measure: the whole road the bank tool takes from a question
// file to a new bank.
#pragma once

#include "bankops/BankExchange.h"
#include "editions/Edition.h"
#include "formats/Exchange.h"

#include <QString>

/// Questions in each benchmark file: 10,000, or TAVRO_BENCH_MAX_SIZE when that is fewer (the test
/// command runs each benchmark once on a small file).
inline int importQuestionCount()
{
    const int max = qEnvironmentVariableIntValue("TAVRO_BENCH_MAX_SIZE");
    return max > 0 && max < 10000 ? max : 10000;
}

/// Reads `path` as `format` and imports it into exam 1 of `bankFile` with the pro edition's
/// settings, as `tavro_bank import` does. Returns the questions imported.
inline int importFile(const QString& path, ExchangeFormat format, const QString& bankFile)
{
    const ExchangeFile file = readExchangeFile(path, format);
    return importQuestions(file, path, bankFile, ImportOptions{}, proEditionSettings).imported;
}
