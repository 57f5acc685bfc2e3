// Opening the fertilizing browse form (frmSFResult) on 100,000 records, and one name query that finds
// 10,000 of them, beside a plain read of the same rows through the raw SQLite C API in the same run. Raw
// reads and form opens take turns, so that one busy moment of the machine cannot swing the ratio.
// Prints the times, their ratio, and the memory the program holds at its peak after the form opened and
// after one reload (查询所有), when the old and the new rows are held at once.
// Targets: opening (read, grid filled, first paint) within 1.5x of the raw read; the query under 0.3 s;
// peak after one reload under 180 MB.
#include "browse/browseform.h"
#include "browse/recordgridmodel.h"
#include "data/browsekinds.h"
#include "data/database.h"
#include "data/gateway.h"
#include "fakeui.h"
#include "shell/appsetup.h"
#include "shell/session.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include "rawsqlite.h"
#include <sqlite3.h>
#include <string>
#include <malloc.h>
#include <sys/resource.h>
#include <variant>
#include <vector>

namespace {

constexpr int Rows = 100000;
constexpr int Every = 10; // one plot name in ten holds the queried text

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

template <typename Work>
double timed(Work &&work)
{
    QElapsedTimer t;
    t.start();
    work();
    return ms(t);
}

template <typename Work>
double best(int rounds, Work &&work)
{
    double fastest = 1e300;
    for (int round = 0; round < rounds; ++round)
        fastest = std::min(fastest, timed(work));
    return fastest;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The process's peak resident memory since the last reset (VmHWM), in MB.
double peakMb()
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
void resetPeak()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppSetup::configureApplication(app);
    FakeUi ui; // any message would be recorded and printed, not shown

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Duzudo.db"));
    if (!Database::open(path).ok)
        return 1;
    Database::close();
    const bool scattered = QCoreApplication::arguments().contains(QStringLiteral("--scattered"));
    fillFertilizing(path, Rows, Every, scattered);
    if (!Database::open(path).ok)
        return 1;
    session().CurrentUserRight = AdministratorRight;

    sqlite3 *raw = nullptr;
    sqlite3_open(path.toUtf8().constData(), &raw);
    const char *loadQuery = "select * from sfb order by sfdate";
    rawRead(raw, loadQuery); // the file into the page cache for both sides

    // Raw read and form open by turns.
    constexpr int Rounds = 7;
    size_t rawRows = 0;
    int shownRows = 0;
    std::vector<double> rawTimes;
    std::vector<double> openTimes;
    for (int round = 0; round < Rounds; ++round) {
        rawTimes.push_back(timed([&] { rawRows = rawRead(raw, loadQuery); }));
        openTimes.push_back(timed([&] {
            BrowseForm *opened = BrowseForm::showForm(Kind::SF);
            opened->grab();
            shownRows = opened->gridModel()->rowCount();
            opened->unload();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }));
    }
    const double rawTime = median(rawTimes);
    const double openTime = median(openTimes);

    // The very statement the form's name query runs.
    const BrowseKinds::Description &sf = BrowseKinds::describe(Kind::SF);
    const auto byName = std::find_if(sf.options.begin(), sf.options.end(),
                                     [](const BrowseKinds::QueryOption &o) { return o.number == 1; });
    const BrowseKinds::Query nameQuery = BrowseKinds::buildQuery(sf, *byName, QStringLiteral("甲号"));
    const QByteArray nameSql = nameQuery.sql.toUtf8();
    const QByteArray namePattern = nameQuery.parameters.at(0).toString().toUtf8();

    size_t rawFound = 0;
    const double rawQueryTime = best(3, [&] {
        rawFound = rawRead(raw, nameSql.constData(), namePattern.constData());
    });

    int gatewayFound = 0;
    const double gatewayQueryTime = best(3, [&] {
        const auto rows = Module1::ExecuteSQL(nameQuery.sql, nameQuery.parameters);
        gatewayFound = rows ? rows->RecordCount() : 0;
    });

    // Memory: the form opened, then one reload, which holds the old and the new rows at once.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double timedRunsMb = double(usage.ru_maxrss) / 1024.0;
    resetPeak();
    const double before = peakMb();
    BrowseForm *form = BrowseForm::showForm(Kind::SF);
    form->grab();
    const double afterOpen = peakMb();
    form->CmdCheckAll->click();
    form->grab();
    const double afterReload = peakMb();
    const int reloadedRows = form->gridModel()->rowCount();

    // The name query: 按园地名称 with a text that one record in ten holds.
    form->option(1)->click();
    form->Text1->setText(QStringLiteral("甲号"));
    int foundRows = 0;
    const double queryTime = best(3, [&] {
        form->CmdCheck->click();
        form->grab();
        foundRows = form->gridModel()->rowCount();
    });
    form->unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    std::printf("rows in sfb:                          %d (dates %s)\n", Rows,
                scattered ? "scattered over the order of entry" : "rising with the order of entry");
    std::printf("raw SQLite read (every cell), median: %8.1f ms  (%zu rows, best %.1f, %d turns)\n", rawTime,
                rawRows, *std::min_element(rawTimes.begin(), rawTimes.end()), Rounds);
    std::printf("open frmSFResult (read, fill, paint): %8.1f ms  (%d rows, best %.1f)  ratio %.2f  (target <= 1.5)\n",
                openTime, shownRows, *std::min_element(openTimes.begin(), openTimes.end()), openTime / rawTime);
    std::printf("name query 按园地名称 \"甲号\":          %8.1f ms  (%d rows)  (target < 300 ms)\n", queryTime,
                foundRows);
    std::printf("the same query, raw SQLite:           %8.1f ms  (%zu rows)\n", rawQueryTime, rawFound);
    std::printf("the same query, gateway only:         %8.1f ms  (%d rows)\n", gatewayQueryTime, gatewayFound);
    std::printf("memory held before opening:           %8.1f MB\n", before);
    std::printf("peak after the form opened:           %8.1f MB\n", afterOpen);
    std::printf("peak after one reload (查询所有):      %8.1f MB  (%d rows)  (target < 180 MB)\n", afterReload,
                reloadedRows);
    std::printf("peak of the timed turns, raw reads too: %6.1f MB\n", timedRunsMb);
    for (const QString &m : ui.messageTexts())
        std::printf("message: %s\n", qPrintable(m));
    sqlite3_close(raw);
    Database::close();
    const bool ok = rawRows == size_t(Rows) && shownRows == Rows && reloadedRows == Rows && foundRows == Rows / Every
                    && openTime <= 1.5 * rawTime && queryTime < 300 && afterReload < 180;
    std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
    return ok ? 0 : 2;
}
