#pragma once

#include <QDateTime>
#include <functional>

// The program's clock, replaceable so that tests can set the time. The data layer writes its history with
// it; the windows read it through shell/clock.h.
namespace Clock {
QDateTime now();
void setSource(std::function<QDateTime()> source); // an empty function restores the system clock
} // namespace Clock
