#pragma once

#include "data/kind.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <optional>

// Settled periods (结清): once a worker's wages of a period are settled, that worker's labour entries and
// payments dated inside it (every kind that copies a worker) change only by an administrator, so the figures
// a worker signed for stay put. Every way a record changes asks here: the entry forms, the attendance sheet,
// a version put back from the history, a record put back from the recycle bin.
namespace Settlement {

// Whether the worker's date lies inside one of that worker's settled periods; nothing when the read failed
// (the gateway has told why). Read inside the caller's transaction, under its save lock.
std::optional<bool> covers(const QString &workerId, const QDate &date);

// The same for a whole row (column name → value) of a kind; false for kinds that copy no worker.
std::optional<bool> coversRow(Kind kind, const QVariantMap &row);

// Inside a transaction: takes the write locks of the settlement register and of every table whose entries a
// settlement judges (labour and payments), in one request. A settlement holds them while it sums and writes;
// every save of those entries locks its own table, so it waits for a settlement under way, and a settlement
// waits for it: the check that a period is settled and the write it allows never interleave with a settling.
bool lockForSettling();

// Told when a save or deletion of a settled entry is refused.
QString lockedMessage();

} // namespace Settlement
