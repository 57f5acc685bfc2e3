// The day's panel on ten years of plans: 200 plots with a task every three or four days each (about 200,000
// tasks, 2017 to 2026; the past ones done but one in a hundred, left overdue), 20,000 sprayings (the last
// week's among them), 2,000 pesticide and 2,000 fertilizer purchases with thresholds on their names, a
// pesticide with re-entry hours and a safety interval.
// Prints the time from the main window shown to the panel filled and painted (target < 100 ms), the reading
// alone, and the plans of the task queries (they must be ranges of an index: the years behind today are not
// read). The program exits 2 when the target is missed.
#include "benchdata.h"
#include "benchtiming.h"
#include "data/database.h"
#include "data/gateway.h"
#include "fakeui.h"
#include "plan/planwindows.h"
#include "plan/reminders.h"
#include "plan/todaypanel.h"
#include "shell/appsetup.h"
#include "shell/clock.h"
#include "shell/frmmain.h"
#include "shell/session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>
#include <sqlite3.h>
#include <string>

namespace {

constexpr int Plots = 200;
constexpr int Sprayings = 20000;
constexpr int Purchases = 2000;
const QDate Today(2026, 6, 15);

void exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK)
        std::fprintf(stderr, "%s: %s\n", sql, error);
}

// Task d of plot p: every 3.65 days from 2017-01-01 on, the same series for every plot on a day.
int fillTasks(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    exec(db, "BEGIN");
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "insert into jhb values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
    const auto text = [&](int p, const std::string &value) {
        sqlite3_bind_text(insert, p, value.c_str(), int(value.size()), SQLITE_TRANSIENT);
    };
    int n = 0;
    const QDate first(2017, 1, 1);
    for (int d = 0; d < 1000; ++d) {
        const QDate day = first.addDays(qint64(d * 3.65));
        const std::string date = day.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
        for (int p = 0; p < Plots; ++p, ++n) {
            char id[17];
            std::snprintf(id, sizeof id, "2030%012d", n);
            const bool past = day < Today;
            const bool overdue = past && n % 100 == 7;
            text(1, id);
            text(2, BenchData::id(p));
            text(3, BenchData::plotName(p));
            text(4, d % 3 == 0 ? "用药" : d % 3 == 1 ? "施肥" : "其他工作");
            text(5, d % 3 == 2 ? "套袋" : "");
            text(6, date);
            text(7, BenchData::id(p % Purchases));
            text(8, d % 3 == 0 ? "吡虫啉" : d % 3 == 1 ? "尿素" : "");
            sqlite3_bind_double(insert, 9, 0.5);
            text(10, past && !overdue ? "完成" : "计划");
            text(11, "");
            text(12, past && !overdue ? id : "");
            text(13, "S" + std::to_string(d));
            text(14, "每4天");
            text(15, "");
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
    }
    sqlite3_finalize(insert);
    // The last week's sprayings: a plot in ten was sprayed.
    sqlite3_stmt *spray = nullptr;
    sqlite3_prepare_v2(db, "insert into syb (syID, syydid, syydName, syydmz, syydpz, syydsl, synyid, synyName, synysl, synydj, "
                           "synyje, sysl, syje, sydate, symemo) values (?,?,?,1,'红富士',10,?,'吡虫啉',10,2,20,1,2,?,'')",
                       -1, &spray, nullptr);
    for (int p = 0; p < Plots; p += 10) {
        char id[17];
        std::snprintf(id, sizeof id, "2031%012d", p);
        const std::string plot = BenchData::id(p), name = BenchData::plotName(p), purchase = BenchData::id(p);
        const std::string date = Today.addDays(-(p / 10) % 7).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
        sqlite3_bind_text(spray, 1, id, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(spray, 2, plot.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(spray, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(spray, 4, purchase.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(spray, 5, date.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(spray);
        sqlite3_reset(spray);
    }
    sqlite3_finalize(spray);
    exec(db, "insert into nyaqb (aqName, aqts, aqcs, aqmemo, aqjrsj) values ('吡虫啉', 14, 3, '', 48)");
    exec(db, "insert into kcyjb (kcName, kcyz, kcmemo) values ('吡虫啉', 100000, ''), ('尿素', 5, '')");
    exec(db, "COMMIT");
    sqlite3_close(db);
    return n;
}

// How SQLite reads a query: the lines of its plan.
std::string planOf(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *plan = nullptr;
    std::string lines;
    if (sqlite3_prepare_v2(db, (std::string("explain query plan ") + sql).c_str(), -1, &plan, nullptr) == SQLITE_OK)
        while (sqlite3_step(plan) == SQLITE_ROW)
            lines += std::string("    ") + reinterpret_cast<const char *>(sqlite3_column_text(plan, 3)) + "\n";
    sqlite3_finalize(plan);
    sqlite3_close(db);
    return lines;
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
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));

    const QString path = dir.filePath(QStringLiteral("Duzudo.db"));
    if (!Database::open(path).ok)
        return 1;
    Database::close();
    BenchData::fill(path, Kind::YD, Plots);
    BenchData::fill(path, Kind::NY, Purchases);
    BenchData::fill(path, Kind::FL, Purchases);
    BenchData::fill(path, Kind::SY, Sprayings, false, Purchases);
    const int tasks = fillTasks(path);
    if (!Database::open(path).ok)
        return 1;
    session().CurrentUserID = QStringLiteral("admin");
    session().CurrentUserRight = AdministratorRight;
    const QDateTime now(Today, QTime(8, 0));
    Clock::setSource([now] { return now; });

    std::optional<Plan::TodayContent> content;
    const double reading = best(5, [&] { content = Plan::readToday(now); });

    // Its parts.
    const double safeSoon = best(5, [&] { Reminders::safeHarvestSoon(Today); });
    const double closed = best(5, [&] { SpraySafety::closures(now, Today.addDays(7)); });
    const double low = best(5, [&] { Reminders::lowStock(); });
    const double age = best(5, [&] { Reminders::backupAge(now); });
    const double overdueRead = best(5, [&] {
        Module1::ExecuteSQL(QStringLiteral("select * from jhb where jhzt=? and jhdate<? order by jhdate desc, jhID desc limit ?"),
                            {QStringLiteral("计划"), QStringLiteral("2026-06-15"), 1000});
    });
    const double overdueCount = best(5, [&] {
        Module1::ExecuteSQL(QStringLiteral("select count(*) from jhb where jhzt=? and jhdate<?"),
                            {QStringLiteral("计划"), QStringLiteral("2026-06-15")});
    });
    const double week = best(5, [&] {
        Module1::ExecuteSQL(QStringLiteral("select * from jhb where jhzt=? and jhdate>=? and jhdate<=? order by jhdate, jhydName, jhID"),
                            {QStringLiteral("计划"), QStringLiteral("2026-06-15"), QStringLiteral("2026-06-22")});
    });
    const double leftNy = best(5, [&] {
        Module1::ExecuteSQL(QStringLiteral("select min(nyName), max(nydw), sum(coalesce(nysl, 0) - coalesce((select sum(sysl) from syb where "
                             "synyid = nyID), 0)) from nyb where trim(nyName)<>'' and nyName in (select kcName from kcyjb where "
                             "kcyz is not null) group by nyName"));
    });
    const double orphanNy = best(5, [&] {
        Module1::ExecuteSQL(QStringLiteral("select max(synyName), max(synysl), sum(sysl) from syb where (synyid is null or synyid not in "
                             "(select nyID from nyb)) and synyName in (select kcName from kcyjb where kcyz is not null) "
                             "group by synyid"));
    });

    int lines = 0;
    double panel = 1e300;
    for (int round = 0; round < 5; ++round) {
        frmMain main;
        main.resize(1400, 900);
        main.show();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        Plan::installTodayPanel(main);
        QApplication::processEvents(); // laid out and painted
        panel = std::min(panel, double(t.nsecsElapsed()) / 1e6);
        auto *tree = main.findChild<QTreeWidget *>(QStringLiteral("treeTasks"));
        lines = 0;
        for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
            lines += tree->topLevelItem(i)->childCount();
    }

    std::printf("tasks: %d on %d plots over ten years; sprayings: %d; purchases: %d pesticide, %d fertilizer\n", tasks, Plots,
                Sprayings + Plots / 10, Purchases, Purchases);
    if (content)
        std::printf("shown: %lld overdue lines (%d more overdue tasks counted), %lld today, %lld in the next week; "
                    "%lld plots closed, %lld low materials\n",
                    qlonglong(content->overdue.size()), content->overdueLeft, qlonglong(content->dueToday.size()),
                    qlonglong(content->coming.size()), qlonglong(content->closedNow.size()), qlonglong(content->lowStock.size()));
    std::printf("read what the panel shows:                      %7.1f ms\n", reading);
    std::printf("  of which safe harvest %.1f ms, closed plots %.1f ms, low stock %.1f ms, backup age %.1f ms\n", safeSoon,
                closed, low, age);
    std::printf("  low stock: pesticides left %.1f ms, sprayings of purchases gone %.1f ms\n", leftNy, orphanNy);
    std::printf("  tasks: overdue read %.1f ms, counted %.1f ms, the week %.1f ms\n", overdueRead, overdueCount, week);
    std::printf("main window shown → panel filled and painted:   %7.1f ms  (%d lines)  (target < 100 ms)\n", panel, lines);
    std::printf("plan of the week's tasks:\n%s",
                planOf(path, "select * from jhb where jhzt='计划' and jhdate>='2026-06-15' and jhdate<='2026-06-22' "
                             "order by jhdate, jhydName, jhID").c_str());
    std::printf("plan of the overdue tasks:\n%s",
                planOf(path, "select * from jhb where jhzt='计划' and jhdate<'2026-06-15' "
                             "order by jhdate desc, jhID desc limit 1000").c_str());
    std::printf("plan of what is left of the watched pesticides:\n%s",
                planOf(path, "select min(nyName), max(nydw), sum(coalesce(nysl, 0) - coalesce((select sum(sysl) from syb where "
                             "synyid = nyID), 0)) from nyb where trim(nyName)<>'' and nyName in (select kcName from kcyjb where "
                             "kcyz is not null) group by nyName").c_str());
    std::printf("plan of the sprayings whose purchase is gone:\n%s",
                planOf(path, "select max(synyName), max(synysl), sum(sysl) from syb where (synyid is null or synyid not in "
                             "(select nyID from nyb)) and synyName in (select kcName from kcyjb where kcyz is not null) "
                             "group by synyid").c_str());
    for (const QString &m : ui.messageTexts())
        std::printf("message: %s\n", qPrintable(m));
    const bool ok = panel < 100;
    std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
    Database::close();
    return ok ? 0 : 2;
}
