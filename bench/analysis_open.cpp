// Opening the two analysis windows on 100,000 rows in every record table: 园地收支分析 for all years (sums,
// table, chart, first paint) and 农资库存 (both kinds), then the economics window's one-year and since-planting
// views. Prints the times and the peak memory of the process.
// Targets: each window opens in under 0.3 s.
#include "analysis/frmnzkc.h"
#include "analysis/frmydsz.h"
#include "analysis/analysistable.h"
#include "analysis/plotledger.h"
#include "analysis/stock.h"
#include "benchdata.h"
#include "data/database.h"
#include "fakeui.h"
#include "shell/appsetup.h"
#include "shell/session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int Rows = 100000;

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

void closeAll(QWidget *window)
{
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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

    // The database's share: the sums the windows ask for, read through the gateway.
    const double ledgerSums = best(3, [] { Economics::load(std::nullopt); });
    const double stockSums = best(3, [] { Stock::load(Kind::FL); Stock::load(Kind::NY); });

    int economicsRows = 0;
    const double economics = best(3, [&] {
        frmYDSZ *window = frmYDSZ::showWindow();
        window->grab();
        economicsRows = window->model->rowCount();
        closeAll(window);
    });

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

    int flRows = 0, nyRows = 0;
    const double stock = best(3, [&] {
        frmNZKC *window = frmNZKC::showWindow();
        window->grab();
        flRows = window->modelFor(Kind::FL)->rowCount();
        nyRows = window->modelFor(Kind::NY)->rowCount();
        closeAll(window);
    });

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMb = double(usage.ru_maxrss) / 1024.0;

    std::printf("rows in each of the seven record tables: %d\n", Rows);
    std::printf("open 园地收支分析, all years (sums, table, chart, paint): %7.1f ms  (%d rows)  (target < 300 ms)\n",
                economics, economicsRows);
    std::printf("  one year (2020):                                      %7.1f ms  (%d rows)\n", oneYear, yearRows);
    std::printf("  since planting and back to yearly:                    %7.1f ms\n", sincePlanting);
    std::printf("open 农资库存 (both kinds, paint):                       %7.1f ms  (%d + %d rows)  (target < 300 ms)\n",
                stock, flRows, nyRows);
    std::printf("  of which the sums of all years (database, gateway):  %7.1f ms\n", ledgerSums);
    std::printf("  of which the stock of both kinds (database, gateway): %7.1f ms\n", stockSums);
    std::printf("peak memory (ru_maxrss):                               %7.1f MB\n", peakMb);
    for (const QString &m : ui.messageTexts())
        std::printf("message: %s\n", qPrintable(m));
    Database::close();
    const bool ok = economics < 300 && stock < 300 && ui.messages.isEmpty();
    std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
    return ok ? 0 : 2;
}
