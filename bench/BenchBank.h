#pragma once

#include <QString>
#include <QVector>

/// Bank sizes measured: questions per exam table. TAVRO_BENCH_MAX_SIZE limits them (the test
/// command runs each benchmark once on the smallest bank only).
QVector<int> benchSizes();

/// The folder holding a bank of `size` questions per exam table, built on first use and kept
/// for the rest of the run. With `gaps` only one ID in ten is used (90% gaps); otherwise the IDs
/// run 1 to size. The bank file carries the edition's name; exhibits are absent.
QString benchBankFolder(int size, bool gaps);
