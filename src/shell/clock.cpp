#include "shell/clock.h"

#include <QRandomGenerator>

namespace {
std::function<QDateTime()> &clockSource()
{
    static std::function<QDateTime()> source;
    return source;
}
std::function<int(int, int)> &randomSource()
{
    static std::function<int(int, int)> source;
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

namespace RandomSource {
int between(int low, int high)
{
    if (randomSource())
        return randomSource()(low, high);
    return QRandomGenerator::global()->bounded(low, high + 1);
}
void setSource(std::function<int(int, int)> source)
{
    randomSource() = std::move(source);
}
} // namespace RandomSource
