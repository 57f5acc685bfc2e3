#include "shell/clock.h"

#include <QRandomGenerator>

namespace {
std::function<int(int, int)> &randomSource()
{
    static std::function<int(int, int)> source;
    return source;
}
} // namespace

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
