/*
 * Holds one replaceable time source in a function-local static; now() calls it when set, otherwise
 * reads the system clock.
 */
#include "data/clock.h"

namespace {
std::function<QDateTime()> &clockSource()
{
    static std::function<QDateTime()> source;
    return source;
}
} // namespace

namespace Clock {
QDateTime now()
{
    return clockSource() ? clockSource()() : QDateTime::currentDateTime();
}
void setSource(std::function<QDateTime()> source)
{
    clockSource() = std::move(source);
}
} // namespace Clock
