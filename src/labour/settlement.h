#pragma once

#include <QDate>
#include <QString>
#include <optional>

// Settled periods (结清): once a worker's wages of a period are settled, that worker's labour entries and
// payments dated inside it change only by an administrator, so the figures a worker signed for stay put.
namespace Settlement {

// Whether the worker's date lies inside one of that worker's settled periods; nothing when the read failed
// (the gateway has told why). Read inside the caller's transaction, under its save lock.
std::optional<bool> covers(const QString &workerId, const QDate &date);

// Told when a save or deletion of a settled entry is refused.
QString lockedMessage();

} // namespace Settlement
