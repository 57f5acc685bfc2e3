// 农事计划 on ten years of plans for 200 plots: about 200,000 tasks (five series a year for each block of 20
// plots, every 18 days). Prints the time to open the window on a busy month (read, calendar, paint), to move
// to another month, the week view and the list view of a month, with the month query's plan. Target: the
// month view under 200 ms; the program exits 2 when it is missed. With --show the window stays open on the
// busy month afterwards, for a look at a full calendar.
#include "benchtiming.h"
#include "data/gateway.h"
#include "data/kinds.h"
#include "fakeui.h"
#include "plan/frmnsjh.h"
#include "shell/appsetup.h"
#include "shell/clock.h"
#include "shell/session.h"
#include "testdatabase.h"

#include <QApplication>
#include <QTableView>
#include <cstdio>

namespace {

constexpr int Plots = 200;
constexpr int Block = 20; // plots a series plans together
constexpr int FirstYear = 2020;
constexpr int Years = 10;
constexpr int SeriesPerYear = 5;
constexpr int Every = 18;
const QDate Busy(2025, 6, 1);

QString id(const char *prefix, qint64 n)
{
    return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(n, 16 - int(qstrlen(prefix)), 10, QLatin1Char('0'));
}

bool fill()
{
    Transaction t;
    if (!t.isActive())
        return false;
    bool ok = true;
    for (int p = 0; p < Plots && ok; ++p)
        ok = Module1::ExecuteCommand(Kinds::info(Kind::YD).insertRow,
                                     {id("1", p), QStringLiteral("%1号地").arg(p + 1, 3, 10, QLatin1Char('0')), 3.0, QString(),
                                      QStringLiteral("红富士"), 120.0, 0.0, 0.0, 0.0, QStringLiteral("2015-03-01"), QString()});
    static const QStringList works{QStringLiteral("用药"), QStringLiteral("施肥"), QStringLiteral("其他工作"),
                                   QStringLiteral("用药"), QStringLiteral("其他工作")};
    static const QStringList materials{QStringLiteral("吡虫啉"), QStringLiteral("尿素"), QString(),
                                       QStringLiteral("代森锰锌"), QString()};
    static const QStringList names{QString(), QString(), QStringLiteral("疏果"), QString(), QStringLiteral("除草")};
    const QString insert = Kinds::info(Kind::JH).insertRow; // one prepared statement, over and over
    qint64 n = 0;
    for (int y = 0; y < Years && ok; ++y) {
        const int year = FirstYear + y;
        for (int b = 0; b < Plots / Block && ok; ++b)
            for (int s = 0; s < SeriesPerYear && ok; ++s) {
                const QString series = id("9", (year * 100 + b) * 10 + s);
                const QDate first(year, 1, 1 + (b * 3 + s * 4) % 18);
                const QDate last(year, 12, 31);
                const QString rule = QStringLiteral("每%1天，%2至%3").arg(Every).arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate));
                for (QDate d = first; d <= last && ok; d = d.addDays(Every)) {
                    const QString day = d.toString(Qt::ISODate);
                    const bool past = d < Busy.addDays(10);
                    for (int p = b * Block; p < (b + 1) * Block && ok; ++p)
                        ok = Module1::ExecuteCommand(insert, {id("5", n++), id("1", p), QStringLiteral("%1号地").arg(p + 1, 3, 10, QLatin1Char('0')),
                                                              works[s], names[s], day, QString(), materials[s], s == 1 ? 20.0 : 0.5,
                                                              past && p % 7 != 0 ? QStringLiteral("完成") : QStringLiteral("计划"),
                                                              QString(), QString(), series, rule, QString()});
                }
            }
    }
    return ok && t.commit();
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
    session().CurrentUserID = QStringLiteral("admin");
    session().CurrentUserRight = AdministratorRight;
    QElapsedTimer filling;
    filling.start();
    if (!fill())
        return 1;
    const double fillMs = double(filling.elapsed());
    Module1::ExecuteCommand(QStringLiteral("analyze"));
    const int tasks = db.count(QStringLiteral("jhb"));

    std::printf("\n%d tasks (%d plots x %d years), filled in %.0f ms\n", tasks, Plots, Years, fillMs);
    std::printf("month query plan:\n");
    for (const QVariantList &row : db.rows(QStringLiteral("EXPLAIN QUERY PLAN select * from jhb where jhdate>=? and jhdate<=? "
                                                          "order by jhdate, jhydName, jhID"),
                                           {QStringLiteral("2025-05-26"), QStringLiteral("2025-07-06")}))
        std::printf("  %s\n", qPrintable(row.last().toString()));

    Clock::setSource([] { return QDateTime(Busy.addDays(10), QTime(7, 0)); });
    int shownTasks = 0;
    const double open = best(3, [&] {
        frmNSJH window;
        window.show();
        window.grab();
        shownTasks = int(window.tasks().size());
    });
    frmNSJH window;
    window.show();
    window.grab();
    int flip = 0;
    const double month = best(5, [&] {
        window.showDay(flip++ % 2 ? Busy : Busy.addMonths(1));
        window.grab();
    });
    window.setView(frmNSJH::View::Week);
    int weekTasks = 0;
    const double week = best(5, [&] {
        window.showDay(flip++ % 2 ? Busy : Busy.addDays(7));
        window.grab();
        weekTasks = int(window.tasks().size());
    });
    window.setView(frmNSJH::View::List);
    int listTasks = 0;
    const double list = best(5, [&] {
        window.showDay(flip++ % 2 ? Busy : Busy.addMonths(1));
        window.grab();
        listTasks = window.grdList->model()->rowCount();
    });
    std::printf("open 农事计划 on a busy month (read, calendar, paint): %7.1f ms  (%d tasks in six weeks)  (target < 200 ms)\n",
                open, shownTasks);
    std::printf("month view, another month (read, calendar, paint):  %7.1f ms  (target < 200 ms)\n", month);
    std::printf("week view (read, seven days, paint):                %7.1f ms  (%d tasks)\n", week, weekTasks);
    std::printf("list view of a month (read, grid, paint):           %7.1f ms  (%d tasks)\n", list, listTasks);
    for (const QString &m : ui.messageTexts())
        std::printf("message: %s\n", qPrintable(m));
    if (app.arguments().contains(QStringLiteral("--show"))) {
        window.setView(frmNSJH::View::Month);
        window.showDay(Busy.addDays(10));
        window.showMaximized();
        app.exec();
    }
    Clock::setSource({});
    return open < 200 && month < 200 && ui.messages.isEmpty() ? 0 : 2;
}
