// Opening the two analysis windows on 100,000 rows in every record table: 园地收支分析 for all years (sums,
// table, chart, first paint) and 农资库存 (both kinds), then the economics window's one-year and since-planting
// views. Prints the times and the peak memory of the process. Then both windows again on an orchard of 200
// plots and purchases with the same number of work and income records.
// Beside them, a raw read through the SQLite C API of the columns the windows sum, row by row: what any
// program that read the rows instead of asking the database for sums would pay before adding anything.
// Targets: each window opens in under 0.3 s on both data sets; the program exits 2 when one is missed.
#include "analysis/frmnzkc.h"
#include "analysis/frmydsz.h"
#include "analysis/analysistable.h"
#include "analysis/plotledger.h"
#include "analysis/stock.h"
#include "benchdata.h"
#include "data/database.h"
#include "fakeui.h"
#include "shell/appsetup.h"
#include "benchtiming.h"
#include "rawsqlite.h"
#include "shell/session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <vector>
#include <sys/resource.h>
#include <ctime>

namespace {

constexpr int Rows = 100000;

void closeAll(QWidget *window)
{
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The fastest of three openings, and the processor time of this process in it: on a machine that other
// programs keep busy the clock time grows, the processor time hardly.
struct Opening {
    double ms = 1e300;
    double cpuMs = 0;
    int rows = 0; // of the window's grids
};

// Opens the window, paints it once and closes it.
template <typename Window>
Opening timeOpening()
{
    Opening fastest;
    for (int round = 0; round < 3; ++round) {
        const double cpu = cpuMs();
        int rows = 0;
        const double ms = best(1, [&] {
            Window *window = Window::showWindow();
            window->grab();
            if constexpr (std::is_same_v<Window, frmYDSZ>)
                rows = window->model->rowCount();
            else
                rows = window->modelFor(Kind::FL)->rowCount() + window->modelFor(Kind::NY)->rowCount();
            closeAll(window);
        });
        if (ms < fastest.ms)
            fastest = {ms, cpuMs() - cpu, rows};
    }
    return fastest;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppSetup::configureApplication(app);
    FakeUi ui;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Duzudo.db"));
    if (!Database::open(path).ok)
        return 1;
    Database::close();
    for (Kind kind : AllKinds)
        BenchData::fill(path, kind, Rows);
    if (!Database::open(path).ok)
        return 1;
    session().CurrentUserRight = AdministratorRight;

    sqlite3 *raw = nullptr;
    sqlite3_open(path.toUtf8().constData(), &raw);
    const auto rawRows = [raw](std::initializer_list<const char *> statements) {
        return best(3, [&] {
            for (const char *sql : statements)
                rawRead(raw, sql);
        });
    };
    const double rawEconomics = rawRows({"select ydID, ydName, ydmz, ydsl, yddate, ydje, ydfy from ydb",
                                         "select sfydid, sfydName, sfdate, sfje from sfb",
                                         "select syydid, syydName, sydate, syje from syb",
                                         "select qtydid, qtydName, qtstartdate, qtfy from qtb",
                                         "select ygydid, ygydName, ygdate, ygje from ygb",
                                         "select srydid, srydName, srdate, srje from srb"});
    const double rawStock = rawRows({"select flID, flName, flzl, fldate, flsl, fldj from flb",
                                     "select sfflid, sfflName, sfflsl, sffldj, sfsl from sfb",
                                     "select nyID, nyName, nyzl, nydate, nysl, nydj, nydw from nyb",
                                     "select synyid, synyName, synysl, synydj, sysl from syb"});
    sqlite3_close(raw);

    // The database's share before the grids show: the sums of every plot and purchase, the orphan groups.
    const double ledgerSums = best(3, [] { Economics::loadSummary(std::nullopt); });
    const double stockSums = best(3, [] { Stock::loadSummary(Kind::FL, false); Stock::loadSummary(Kind::NY, false); });

    const Opening economics = timeOpening<frmYDSZ>();

    frmYDSZ *window = frmYDSZ::showWindow();
    window->grab();
    int yearRows = 0;
    const double oneYear = best(3, [&] {
        window->showYear(2020);
        window->grab();
        yearRows = window->model->rowCount();
    });
    const double sincePlanting = best(3, [&] {
        window->optSincePlanting->click();
        window->grab();
        window->optYearly->click();
    });
    closeAll(window);

    const Opening stock = timeOpening<frmNZKC>();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMb = double(usage.ru_maxrss) / 1024.0;

    std::printf("rows in each of the %d record tables: %d\n", KindCount, Rows);
    std::printf("open 园地收支分析, all years (sums, table, chart, paint): %7.1f ms  (processor %5.1f ms, %d rows)  "
                "(target < 300 ms)\n",
                economics.ms, economics.cpuMs, economics.rows);
    std::printf("  one year (2020):                                      %7.1f ms  (%d rows)\n", oneYear, yearRows);
    std::printf("  since planting and back to yearly:                    %7.1f ms\n", sincePlanting);
    std::printf("open 农资库存 (both kinds, paint):                       %7.1f ms  (processor %5.1f ms, %d rows)  "
                "(target < 300 ms)\n",
                stock.ms, stock.cpuMs, stock.rows);
    std::printf("  of which the economics summary (database, gateway):  %7.1f ms\n", ledgerSums);
    std::printf("  of which the stock summary, both kinds (database):    %7.1f ms\n", stockSums);
    std::printf("raw read of the rows the economics window sums:        %7.1f ms  (ratio %.2f)\n", rawEconomics,
                economics.ms / rawEconomics);
    std::printf("raw read of the rows the stock window sums:            %7.1f ms  (ratio %.2f)\n", rawStock,
                stock.ms / rawStock);
    std::printf("load average while measuring:                          %7.2f\n", [] {
        double load[1] = {0};
        getloadavg(load, 1);
        return load[0];
    }());
    std::printf("peak memory (ru_maxrss):                               %7.1f MB\n", peakMb);
    Database::close();

    // The same number of records on an orchard of 200 plots and 200 purchases of each material: the grids
    // then hold a few hundred rows, and the time is the database's grouped scans.
    constexpr int Masters = 200;
    const QString orchard = dir.filePath(QStringLiteral("Orchard.db"));
    if (!Database::open(orchard).ok)
        return 1;
    Database::close();
    for (Kind kind : AllKinds) {
        const bool master = kind == Kind::YD || kind == Kind::FL || kind == Kind::NY;
        BenchData::fill(orchard, kind, master ? Masters : Rows, false, Masters);
    }
    if (!Database::open(orchard).ok)
        return 1;
    const Opening orchardEconomics = timeOpening<frmYDSZ>();
    const Opening orchardStock = timeOpening<frmNZKC>();
    Database::close();
    std::printf("%d records in each work and income table on %d plots and %d purchases of each material:\n", Rows,
                Masters, Masters);
    std::printf("  open 园地收支分析, all years:                            %7.1f ms  (processor %5.1f ms, %d rows)  "
                "(target < 300 ms)\n",
                orchardEconomics.ms, orchardEconomics.cpuMs, orchardEconomics.rows);
    std::printf("  open 农资库存:                                         %7.1f ms  (processor %5.1f ms, %d rows)  "
                "(target < 300 ms)\n",
                orchardStock.ms, orchardStock.cpuMs, orchardStock.rows);
    for (const QString &m : ui.messageTexts())
        std::printf("message: %s\n", qPrintable(m));
    const bool ok = economics.ms < 300 && stock.ms < 300 && orchardEconomics.ms < 300 && orchardStock.ms < 300
                    && ui.messages.isEmpty();
    std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
    return ok ? 0 : 2;
}
