// Reading the history of one record that has been changed a thousand times, among the entries of a hundred
// thousand other changes, as the entry form's history window reads it. Prints the figures.
#include "data/gateway.h"
#include "data/history.h"
#include "data/kinds.h"
#include "data/schema.h"
#include "fakeui.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestDatabase db;
    FakeUi ui;
    constexpr int Versions = 1000;
    constexpr int Others = 100000;
    const QString plot = QStringLiteral("2025010100000001");
    {
        // All 101,000 entries go in under one transaction, committed at the end of the block, so
        // the timing below starts on a fully filled table.
        Transaction t;
        for (int i = 0; i < Others + Versions; ++i) {
            History::Entry e;
            e.user = QStringLiteral("admin");
            e.window = QStringLiteral("frmAddYD");
            e.table = Kinds::info(Kind::YD).table;
            // With 101,000 entries the step is 101, so i = 0, 101, …, 100,899 give exactly 1,000
            // versions of the plot, spread evenly among the others; every other i gets a record ID
            // of its own.
            const bool ours = i % ((Others + Versions) / Versions) == 0;
            e.action = History::Action::Modify;
            e.record = ours ? plot : QStringLiteral("2024%1").arg(i, 12, 10, QLatin1Char('0'));
            e.before = {{QStringLiteral("ydID"), e.record}, {QStringLiteral("ydName"), QStringLiteral("东园")},
                        {QStringLiteral("ydmz"), double(i)}};
            e.after = e.before;
            // Each entry changes only the ydmz value, from i to i + 1.
            e.after[QStringLiteral("ydmz")] = double(i + 1);
            History::record(e);
        }
        t.commit();
    }
    QList<double> times;
    qsizetype read = 0;
    // Eleven timed reads, sorted afterwards, so times[5] is the median and the first, cold read
    // weighs no more than any other.
    for (int run = 0; run < 11; ++run) {
        QElapsedTimer timer;
        timer.start();
        read = History::ofRecord(Kind::YD, plot).size();
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    std::printf("history of one record: %lld versions among %d entries, read in %.2f ms (median of 11, min %.2f, "
                "max %.2f; target under 100 ms)\n",
                qlonglong(read), db.count(Schema::HistoryTable), times[5], times.first(), times.last());
    return 0;
}
