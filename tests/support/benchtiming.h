#pragma once

// The benchmarks' clock: the fastest of a few rounds, in milliseconds; and the process's memory and the
// machine's load, read from /proc.
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <algorithm>
#include <malloc.h>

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

// The process's peak resident memory since the last reset (VmHWM), in MB; -1 when unreadable.
inline double peakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Starts a new peak from what the process holds now, after the allocator has given back what it keeps unused.
inline void resetPeak()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The machine's load averages over 1, 5 and 15 minutes.
inline QString machineLoad()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2)
                                          : QStringLiteral("?");
}
