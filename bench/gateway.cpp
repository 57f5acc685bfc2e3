// Gateway against the raw SQLite C API, in one run on one file:
//   10,000 single-row look-ups by ID, and one read of 100,000 rows.
// Prints both times and their ratio. Targets: look-ups within 1.5×, the full read within 2×.
#include "data/database.h"
#include "data/gateway.h"
#include "shell/uiservices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include "rawsqlite.h"
#include <sqlite3.h>
#include <string>
#include <variant>
#include <vector>

namespace {

// Every look-up draws its row number below Rows, so each ID it builds names a row that fill wrote.
constexpr int Rows = 100000;
constexpr int Lookups = 10000;

// Pads the number to eight digits after a fixed prefix, so i = 42 gives "2026010100000042"; fill
// and the look-ups build IDs the same way and therefore match.
QString idOf(int i)
{
    return QStringLiteral("20260101%1").arg(i, 8, 10, QLatin1Char('0'));
}

// Writes all rows through the raw C API in one transaction into a ydb table that must already
// exist, created by the first Database::open in main; names repeat every 5000 rows.
void fill(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    // One positional statement, prepared once and reset after each row; all eleven parameters are
    // bound again on every row, so nothing carries over from the row before.
    sqlite3_prepare_v2(db, "insert into ydb values (?,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
    for (int i = 0; i < Rows; ++i) {
        const std::string id = idOf(i).toStdString();
        const std::string name = "园地" + std::to_string(i % 5000);
        // The two std::string values die at the end of each pass, so SQLite is told to copy them;
        // the literals outlive the statement and can be bound as static.
        sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 3, 2.5 + i % 7);
        sqlite3_bind_text(insert, 4, "沙壤土，排水良好", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, "红富士", -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 6, 30 + i % 50);
        sqlite3_bind_double(insert, 7, 12.5);
        sqlite3_bind_double(insert, 8, 375 + i % 50);
        sqlite3_bind_double(insert, 9, 800);
        sqlite3_bind_text(insert, 10, "2025-03-09", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 11, "春季定植，株行距三米乘四米。", -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

double ms(QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv); // the gateway reports through message boxes
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Duzudo.db"));
    // Opening once lets the program set up the file and its tables, closing lets fill write it
    // alone, and the second open is the one the gateway is measured on.
    if (!Database::open(path).ok)
        return 1;
    Database::close();
    fill(path);
    if (!Database::open(path).ok)
        return 1;

    // A second connection to the same file, given the same WAL and FULL settings so that neither
    // side is measured with lighter durability.
    sqlite3 *raw = nullptr;
    sqlite3_open(path.toUtf8().constData(), &raw);
    sqlite3_exec(raw, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);

    QList<QString> ids;
    // A fixed seed gives the same IDs on every run; draws may repeat, so some rows are looked up
    // more than once.
    QRandomGenerator rng(7);
    for (int i = 0; i < Lookups; ++i)
        ids << idOf(int(rng.bounded(Rows)));

    // Warm both up once so the file is in the page cache for both.
    Module1::ExecuteSQL(QStringLiteral("select * from ydb"));

    // Each side runs three times; the best time counts, so that a busy machine does not decide the ratio.
    auto best = [](auto &&work) {
        double fastest = 1e300;
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer t;
            t.start();
            work();
            // The first round always replaces the starting value, so fastest ends as the smallest
            // of the three times.
            fastest = std::min(fastest, ms(t));
        }
        return fastest;
    };

    long found = 0;
    const double gatewayLookups = best([&] {
        found = 0;
        for (const QString &id : ids) {
            const auto rows = Module1::ExecuteSQL(QStringLiteral("select * from ydb where ydID = ?"), {id});
            // A failed query counts as zero rows, so the totals printed beside the raw side would
            // show it.
            found += rows ? rows->RecordCount() : 0;
        }
    });

    long rawFound = 0;
    const double rawLookups = best([&] {
        rawFound = 0;
        // The raw side prepares its statement once per round, outside the loop, while the gateway
        // is handed the SQL text on every look-up.
        sqlite3_stmt *byId = nullptr;
        sqlite3_prepare_v2(raw, "select * from ydb where ydID = ?", -1, &byId, nullptr);
        std::vector<RawCell> row;
        for (const QString &id : ids) {
            const QByteArray key = id.toUtf8();
            sqlite3_bind_text(byId, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            row.clear();
            while (sqlite3_step(byId) == SQLITE_ROW) {
                readRawRow(byId, row);
                ++rawFound;
            }
            // Resetting clears the finished step so the same statement can be bound to the next
            // ID.
            sqlite3_reset(byId);
        }
        sqlite3_finalize(byId);
    });

    int gatewayRows = 0;
    const double gatewayRead = best([&] {
        const auto all = Module1::ExecuteSQL(QStringLiteral("select * from ydb"));
        gatewayRows = all ? all->RecordCount() : 0;
    });

    long rawRows = 0;
    const double rawRead = best([&] {
        sqlite3_stmt *everything = nullptr;
        sqlite3_prepare_v2(raw, "select * from ydb", -1, &everything, nullptr);
        std::vector<RawCell> cells;
        rawRows = 0;
        while (sqlite3_step(everything) == SQLITE_ROW) {
            readRawRow(everything, cells);
            ++rawRows;
        }
        sqlite3_finalize(everything);
    });
    sqlite3_close(raw);

    // Where the file cannot be read, the load is printed as "?".
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    const QByteArray load = loadavg.open(QIODevice::ReadOnly) ? loadavg.readAll().trimmed() : QByteArray("?");
    std::printf("gateway benchmark on %d plot rows (load %s)\n", Rows, load.constData());
    std::printf("  %d look-ups by ID: gateway %.1f ms, raw C API %.1f ms, ratio %.2f (target <= 1.5) [%ld/%ld found]\n",
                Lookups, gatewayLookups, rawLookups, gatewayLookups / rawLookups, found, rawFound);
    std::printf("  read of %d rows:   gateway %.1f ms, raw C API %.1f ms, ratio %.2f (target <= 2) [%d/%ld rows]\n",
                Rows, gatewayRead, rawRead, gatewayRead / rawRead, gatewayRows, rawRows);
    // The targets also require both sides to find the same number of rows, so a fast side that
    // read less cannot pass; for example, 120 ms against 100 ms gives a ratio of 1.2, within 1.5.
    const bool met = found == rawFound && gatewayRows == rawRows && gatewayLookups <= 1.5 * rawLookups
                     && gatewayRead <= 2 * rawRead;
    std::printf("targets met: %s\n", met ? "yes" : "no");
    Database::close();
    // The exit status is 0 whether or not the targets are met; only the printed line tells.
    return 0;
}
