// The attendance sheet (用工记录) on a season of 50 workers over 200 days: 10,000 day entries on 20 plots, and
// 1,500 piece entries of the picking weeks. Prints the time to open the sheet of a half month (read, grid,
// first paint), to read that half month alone, to fill the whole sheet at once, and to save it (750 entries
// changed, one history entry each, the sheet read again), beside the save of one day's column (50 entries
// removed, then 50 added). Target: open and save of a half month under 200 ms each; the program exits 2 when
// one is missed.
// With --postgresql [URL] the same measurements run on that server database too (without a URL, on a
// throwaway cluster; it must hold no records of the program; the rows are copied there and the tables
// emptied again at the end), printed beside the SQLite figures.
#include "benchserver.h"
#include "benchtiming.h"
#include "data/database.h"
#include "data/gateway.h"
#include "data/kinds.h"
#include "fakeui.h"
#include "labour/attendance.h"
#include "labour/attendancegrid.h"
#include "labour/attendancemodel.h"
#include "labour/frmygjl.h"
#include "shell/appsetup.h"
#include "shell/clock.h"
#include "shell/session.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int Workers = 50;
constexpr int Days = 200;
constexpr int Plots = 20;
constexpr int PickingDays = 30;
const QDate SeasonStart(2025, 3, 1);
const QDate Shown(2025, 7, 1); // the half month measured: 1–15 July, inside the picking weeks

QString id(const char *prefix, int n)
{
    return QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(n, 16 - int(qstrlen(prefix)), 10, QLatin1Char('0'));
}

// Every worker works every day of the season on one of the plots; during the picking weeks each also picks
// by the crate on another plot.
bool fill()
{
    Transaction t;
    if (!t.isActive())
        return false;
    bool ok = true;
    for (int p = 0; p < Plots && ok; ++p)
        ok = Module1::ExecuteCommand(Kinds::info(Kind::YD).insertRow,
                                     {id("1", p), QStringLiteral("%1号地").arg(p + 1), 3.0, QString(), QStringLiteral("红富士"),
                                      120.0, 0.0, 0.0, 0.0, QStringLiteral("2015-03-01"), QString()});
    for (int w = 0; w < Workers && ok; ++w)
        ok = Module1::ExecuteCommand(Kinds::info(Kind::GR).insertRow,
                                     {id("2", w), QStringLiteral("工人%1").arg(w + 1), QStringLiteral("1390000%1").arg(w, 4, 10, QLatin1Char('0')),
                                      100.0 + w % 5 * 10, 3.0, QStringLiteral("筐"), QStringLiteral("%1组").arg(w / 10 + 1),
                                      QStringLiteral("在职"), QStringLiteral("2025-01-01"), QString()});
    const QString insert = Kinds::info(Kind::YG).insertRow;
    int n = 0;
    const QDate picking = Shown.addDays(-PickingDays / 2);
    for (int d = 0; d < Days && ok; ++d) {
        const QDate date = SeasonStart.addDays(d);
        const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
        for (int w = 0; w < Workers && ok; ++w) {
            const int plot = (w + d) % Plots;
            const double rate = 100.0 + w % 5 * 10;
            ok = Module1::ExecuteCommand(insert, {id("3", n++), id("2", w), QStringLiteral("工人%1").arg(w + 1), QString(),
                                                  id("1", plot), QStringLiteral("%1号地").arg(plot + 1), 3.0, QStringLiteral("红富士"),
                                                  120.0, QStringLiteral("修剪"), day, 1.0, rate, 0.0, 0.0, rate, QString(), QString()});
            if (ok && date >= picking && date < picking.addDays(PickingDays))
                ok = Module1::ExecuteCommand(insert, {id("3", n++), id("2", w), QStringLiteral("工人%1").arg(w + 1), QString(),
                                                      id("1", (plot + 1) % Plots), QStringLiteral("%1号地").arg((plot + 1) % Plots + 1),
                                                      3.0, QStringLiteral("红富士"), 120.0, QStringLiteral("采收"), day, 0.0, rate,
                                                      double(30 + w % 20), 3.0, (30 + w % 20) * 3.0, QString(), QString()});
        }
    }
    return ok && t.commit();
}

struct Figures {
    double open = 0, read = 0, fill = 0, save = 0, removeDay = 0, addDay = 0;
    int entries = 0, shownEntries = 0, cells = 0;
    bool saved = true;
};

Figures measure(FakeUi &ui)
{
    Figures f;
    const auto count = Module1::ExecuteSQL(QStringLiteral("select count(*) from ygb"));
    f.entries = count ? count->value(0, 0).toInt() : 0;
    const Attendance::Period period = Attendance::periodOf(Attendance::PeriodKind::HalfMonth, Shown);
    f.read = best(5, [&] {
        const auto sheet = Attendance::load(period);
        f.shownEntries = sheet ? int(sheet->entries.size()) : 0;
    });
    // The window opens on the half month of the day (the program's clock).
    Clock::setSource([] { return QDateTime(Shown.addDays(3), QTime(10, 0)); });
    f.open = best(3, [&] {
        frmYGJL sheet;
        sheet.show();
        sheet.grab();
    });

    frmYGJL sheet;
    sheet.show();
    sheet.grab();
    sheet.cboWork->setEditText(QStringLiteral("修剪"));
    // The whole sheet at once: every day of every worker, 0.5 and 1 by turns so that each round changes all.
    int round = 0;
    double fillTime = 1e300, saveTime = 1e300;
    for (int r = 0; r < 5; ++r) {
        sheet.grdSheet->selectAll();
        ui.typedTexts << (round++ % 2 == 0 ? QStringLiteral("0.5") : QStringLiteral("1"));
        fillTime = std::min(fillTime, best(1, [&] { sheet.fillSelection(); }));
        f.cells = int(sheet.model->changes().size());
        saveTime = std::min(saveTime, best(1, [&] { f.saved = sheet.save() && f.saved; }));
        sheet.grab();
    }
    f.fill = fillTime;
    f.save = saveTime;
    // One day's column: removed, then filled in again.
    const int column = sheet.model->columnOf(Shown.addDays(3));
    double removeTime = 1e300, addTime = 1e300;
    for (int r = 0; r < 3; ++r) {
        sheet.grdSheet->clearSelection();
        sheet.grdSheet->selectColumn(column);
        sheet.clearSelection();
        removeTime = std::min(removeTime, best(1, [&] { f.saved = sheet.save() && f.saved; }));
        sheet.grdSheet->selectColumn(column);
        ui.typedTexts << QStringLiteral("1");
        sheet.fillSelection();
        addTime = std::min(addTime, best(1, [&] { f.saved = sheet.save() && f.saved; }));
    }
    f.removeDay = removeTime;
    f.addDay = addTime;
    Clock::setSource({});
    return f;
}

bool print(const char *engine, const Figures &f, FakeUi &ui)
{
    std::printf("\n%s: %d labour entries (%d workers x %d days, and the picking weeks)\n", engine, f.entries, Workers, Days);
    std::printf("open 用工记录, a half month (read, grid, paint): %7.1f ms  (%d entries)  (target < 200 ms)\n", f.open,
                f.shownEntries);
    std::printf("  read the half month alone:                   %7.1f ms\n", f.read);
    std::printf("fill the whole sheet (填充所选):                 %7.1f ms  (%d entries changed)\n", f.fill, f.cells);
    std::printf("save it (one transaction, history, read again): %7.1f ms  (target < 200 ms)\n", f.save);
    std::printf("save one day's column removed (50 entries):     %7.1f ms\n", f.removeDay);
    std::printf("save one day's column added (50 entries):       %7.1f ms\n", f.addDay);
    for (const QString &m : ui.messageTexts())
        std::printf("message: %s\n", qPrintable(m));
    const bool ok = f.open < 200 && f.save < 200 && f.saved && ui.messages.isEmpty() && f.cells >= Workers * 15;
    ui.messages.clear();
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppSetup::configureApplication(app);
    const std::optional<QString> server = BenchServer::urlArgument();
    FakeUi ui;
    session().CurrentUserID = QStringLiteral("admin");
    session().CurrentUserRight = AdministratorRight;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Duzudo.db"));
    if (!Database::open(path).ok || !fill())
        return 1;
    Module1::ExecuteCommand(QStringLiteral("analyze"));
    bool ok = print("SQLite", measure(ui), ui);
    Database::close();

    if (server) {
        // The season as it was filled, not as the SQLite rounds left it: filled again in a fresh file.
        QTemporaryDir other;
        const QString seasonFile = other.filePath(QStringLiteral("Duzudo.db"));
        if (!Database::open(seasonFile).ok || !fill())
            return 1;
        Database::close();
        QString refused = BenchServer::open(*server);
        const QStringList tables{QStringLiteral("ydb"), QStringLiteral("grb"), QStringLiteral("ygb")};
        for (const QString &table : tables)
            if (refused.isEmpty() && !BenchServer::copyTable(seasonFile, table))
                refused = QStringLiteral("the rows could not be copied");
        if (!refused.isEmpty()) {
            std::printf("\nPostgreSQL (%s): not measured: %s\n", qPrintable(*server), qPrintable(refused));
            ok = false;
        } else {
            ok = print("PostgreSQL", measure(ui), ui) && ok;
            BenchServer::empty(tables + QStringList{QStringLiteral("xgjl")});
        }
        Database::close();
    }
    std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
    return ok ? 0 : 2;
}
