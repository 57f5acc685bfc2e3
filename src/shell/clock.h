#pragma once

#include "data/clock.h"

#include <functional>

// The program's clock (data/clock.h) and the random source of record IDs. Both are replaceable so that
// tests can set the time and the drawn numbers.
namespace RandomSource {
// A number uniform in [low, high].
int between(int low, int high);
void setSource(std::function<int(int low, int high)> source); // empty restores the system generator
} // namespace RandomSource
