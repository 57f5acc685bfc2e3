// Opening 农资库存 on 100,000 purchases of fertilizer and 100,000 of pesticide, each used by a fertilizing or
// spraying record (one record in a hundred names a purchase that no longer exists), on the engine the tests
// use (ZEMVAR_TEST_ENGINE=postgresql: the throwaway server). The window is opened, painted and closed
// several times; the median and the fastest opening count, with the processor time of this process beside
// them. The fertilizers are in front; the pesticides are read when their tab is first shown, timed the same
// way. Then the database's share: each kind's summary (count, value, orphans) and its first page.
// Target: the window opens, and the other tab comes to the front, in under 0.15 s. Exits 2 when missed.
#include "analysis/analysistable.h"
#include "analysis/frmnzkc.h"
#include "analysis/stock.h"
#include "benchtiming.h"
#include "data/database.h"
#include "fakeui.h"
#include "shell/appsetup.h"
#include "shell/session.h"
#include "testdatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

constexpr int Purchases = 100000;
constexpr int Rounds = 7;
constexpr double TargetMs = 150;

double processorMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// SQL both engines take: n purchases of a material and one record using each, the quantities such that a
// quarter of the purchases are used up, and one record in a hundred naming a purchase that does not exist.
void fill(TestDatabase &db)
{
    const QString numbers = QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) ");
    const QString date = QStringLiteral("cast(2015 + i % 10 as text) || '-' || substr(cast(101 + i % 12 as text), 2, 2) || '-' "
                                        "|| substr(cast(101 + i % 28 as text), 2, 2)");
    const QString bought = QStringLiteral("(i % 50 + 1)");
    db.exec(numbers + QStringLiteral("insert into flb select cast(2025000000000000 + i as text), '复合肥' || cast(i % 97 as text), "
                                     "'有机肥料', '山东寿光化肥厂', ") + bought + QStringLiteral(", 2.5, ") + bought
                + QStringLiteral(" * 2.5, '城关农资店', ") + date + QStringLiteral(", '' from n"),
            {Purchases});
    db.exec(numbers + QStringLiteral("insert into nyb select cast(2025000000000000 + i as text), '吡虫啉' || cast(i % 89 as text), "
                                     "'杀虫剂', '江苏农药厂', '瓶', ") + bought + QStringLiteral(", 12, ") + bought
                + QStringLiteral(" * 12, '城关农资店', ") + date + QStringLiteral(", '' from n"),
            {Purchases});
    // The purchase used: its own ID, or for one record in a hundred one of 50 IDs no purchase has.
    const QString used = QStringLiteral("case when i % 100 = 0 then cast(9025000000000000 + i / 100 % 50 as text) "
                                        "else cast(2025000000000000 + i as text) end");
    const QString applied = QStringLiteral("case when i % 4 = 0 then ") + bought + QStringLiteral(" else 1 end");
    for (const QString &table : {QStringLiteral("sfb"), QStringLiteral("syb")}) {
        const bool fertilizer = table == QLatin1String("sfb");
        db.exec(numbers + QStringLiteral("insert into ") + table
                    + QStringLiteral(" select cast(3025000000000000 + i as text), cast(4025000000000000 + i % 200 as text), "
                                     "'东山甲号地', 3, '红富士', 120, ")
                    + used + QStringLiteral(", ") + (fertilizer ? QStringLiteral("'复合肥'") : QStringLiteral("'吡虫啉'"))
                    + QStringLiteral(" || cast(i % 97 as text), ") + bought + QStringLiteral(", ")
                    + (fertilizer ? QStringLiteral("2.5") : QStringLiteral("12")) + QStringLiteral(", 0, ") + applied
                    + QStringLiteral(", 0, ") + date + QStringLiteral(", '' from n"),
                {Purchases});
    }
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppSetup::configureApplication(app);
    FakeUi ui;
    TestDatabase db;
    fill(db);
    session().CurrentUserRight = AdministratorRight;

    // The first opening builds what any window builds once (fonts, styles); it is not counted.
    int rows = 0;
    const auto open = [&rows] {
        frmNZKC *window = frmNZKC::showWindow();
        window->grab();
        rows = window->modelFor(Kind::FL)->rowCount() + window->modelFor(Kind::NY)->rowCount();
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    open();
    std::vector<double> clock, processor;
    for (int round = 0; round < Rounds; ++round) {
        const double cpu = processorMs();
        clock.push_back(best(1, open));
        processor.push_back(processorMs() - cpu);
    }
    // The pesticide tab shown for the first time in a freshly opened window.
    std::vector<double> switching;
    int pesticideRows = 0;
    for (int round = 0; round < Rounds; ++round) {
        frmNZKC *window = frmNZKC::showWindow();
        window->grab();
        switching.push_back(best(1, [window, &pesticideRows] {
            window->tabKinds->setCurrentIndex(1);
            window->grab();
            pesticideRows = window->modelFor(Kind::NY)->rowCount();
        }));
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    const double summaryFL = best(3, [] { Stock::loadSummary(Kind::FL, false); });
    const double summaryNY = best(3, [] { Stock::loadSummary(Kind::NY, false); });
    const double summaryLeft = best(3, [] { Stock::loadSummary(Kind::FL, true); });
    const double pageFL = best(3, [] { Stock::loadPurchases(Kind::FL, false, 0, 100); });
    const double pageLeft = best(3, [] { Stock::loadPurchases(Kind::FL, true, 0, 100); });
    const double lastPage = best(3, [] { Stock::loadPurchases(Kind::FL, false, Purchases - 100, 100); });

    double load[1] = {0};
    getloadavg(load, 1);
    const double opened = median(clock);
    const double switched = median(switching);
    std::printf("engine: %s, %d purchases of each material, one record using each\n",
                Database::engine() == Database::Engine::PostgreSQL ? "PostgreSQL" : "SQLite", Purchases);
    std::printf("open 农资库存 (fertilizers in front, paint), median of %d: %7.1f ms  (processor %.1f ms, fastest %.1f ms, %d rows)"
                "  (target < %.0f ms)\n",
                Rounds, opened, median(processor), *std::min_element(clock.begin(), clock.end()), rows, TargetMs);
    std::printf("show the pesticide tab the first time, median of %d: %7.1f ms  (%d rows)  (target < %.0f ms)\n",
                Rounds, switched, pesticideRows, TargetMs);
    std::printf("  summary, fertilizer (count, value, orphans):     %7.1f ms\n", summaryFL);
    std::printf("  summary, pesticide:                              %7.1f ms\n", summaryNY);
    std::printf("  summary, fertilizer, only those with some left:  %7.1f ms\n", summaryLeft);
    std::printf("  first page of 100, fertilizer:                   %7.1f ms\n", pageFL);
    std::printf("  first page of 100, only those with some left:    %7.1f ms\n", pageLeft);
    std::printf("  last page of 100, fertilizer:                    %7.1f ms\n", lastPage);
    std::printf("load average while measuring:                      %7.2f\n", load[0]);
    for (const QString &m : ui.messageTexts())
        std::printf("message: %s\n", qPrintable(m));
    const bool met = opened < TargetMs && switched < TargetMs && ui.messages.isEmpty();
    std::printf("targets met: %s\n", met ? "yes" : "no");
    return met ? 0 : 2;
}
