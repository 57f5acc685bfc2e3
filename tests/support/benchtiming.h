#pragma once

// The benchmarks' clock: the fastest of a few rounds, in milliseconds.
#include <QElapsedTimer>
#include <algorithm>

template <typename Work>
double best(int rounds, Work &&work)
{
    double fastest = 1e300;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        t.start();
        work();
        fastest = std::min(fastest, double(t.nsecsElapsed()) / 1e6);
    }
    return fastest;
}
