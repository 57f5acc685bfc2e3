// Opening the fertilizing browse form (frmSFResult) on 100,000 records, and one name query that finds
// 10,000 of them, beside a plain read of the same rows through the raw SQLite C API in the same run. Raw
// reads and form opens take turns, so that one busy moment of the machine cannot swing the ratio.
// Prints the times, their ratio, and the memory the program holds at its peak after the form opened and
// after one reload (查询所有), when the old and the new rows are held at once.
// The list reads a count and its first page, not every row: opening is compared with a raw read of every row.
// Targets: opening (count, first page, first paint) within 1.5x of the raw read; the query's first paint
// under 50 ms; peak after one reload under 180 MB.
// With --postgresql [URL] the same times are measured on that server database too (without a URL, on a
// throwaway cluster; it must hold no records of the program; the rows are copied there and emptied again at
// the end), the raw read through libpq, and printed beside the SQLite figures.
#include "benchserver.h"
#include "benchtiming.h"
#include "browse/browseform.h"
#include "browse/recordgridmodel.h"
#include "data/browsekinds.h"
#include "data/database.h"
#include "data/gateway.h"
#include "data/kinds.h"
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Raw reads and form opens by turns; medians and bests.
struct Turns {
    std::vector<double> raw;
    std::vector<double> open;
    size_t rawRows = 0;
    int shownRows = 0;
};

template <typename RawRead>
Turns openTurns(RawRead &&rawRead)
{
    constexpr int Rounds = 7;
    Turns t;
    for (int round = 0; round < Rounds; ++round) {
        t.raw.push_back(timed([&] { t.rawRows = rawRead(); }));
        t.open.push_back(timed([&] {
            BrowseForm *opened = BrowseForm::showForm(Kind::SF);
            opened->grab();
            t.shownRows = opened->gridModel()->rowCount();
            opened->unload();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }));
    }
    return t;
}

// The name query: 按园地名称 with a text that one record in ten holds, clicked on an open form.
double queryOnForm(BrowseForm *form, int *found)
{
    form->option(1)->click();
    form->Text1->setText(QStringLiteral("甲号"));
    return best(3, [&] {
        form->CmdCheck->click();
        form->grab();
        *found = form->gridModel()->rowCount();
    });
}

// The very statement the form's name query runs.
BrowseKinds::Query nameQuery()
{
    const BrowseKinds::Description &sf = BrowseKinds::describe(Kind::SF);
    const auto byName = std::find_if(sf.options.begin(), sf.options.end(),
                                     [](const BrowseKinds::QueryOption &o) { return o.number == 1; });
    return BrowseKinds::buildQuery(sf, *byName, QStringLiteral("甲号"));
}

double gatewayQuery(const BrowseKinds::Query &query, int *found)
{
    return best(3, [&] {
        const auto rows = Module1::ExecuteSQL(query.sql, query.parameters);
        *found = rows ? rows->RecordCount() : 0;
    });
}

// The same times on the server, the rows of the file copied there. Returns whether its targets were met.
bool onServer(const QString &url, const QString &file)
{
    Database::close();
    QString refused = BenchServer::open(url);
    if (refused.isEmpty() && !BenchServer::copyTable(file, QStringLiteral("sfb")))
        refused = QStringLiteral("the rows could not be copied");
    if (!refused.isEmpty()) {
        std::printf("\nPostgreSQL (%s): not measured: %s\n", qPrintable(url), qPrintable(refused));
        return false;
    }
    BenchServer::Raw raw(url);
    const std::string loadQuery = Kinds::info(Kind::SF).browseLoad.toStdString();
    raw.read(loadQuery); // the table into the server's cache for both sides
    const Turns turns = openTurns([&] { return raw.read(loadQuery); });
    const double rawTime = median(turns.raw);
    const double openTime = median(turns.open);

    const BrowseKinds::Query query = nameQuery();
    const std::string nameSql = BenchServer::numbered(query.sql);
    const QByteArray namePattern = query.parameters.at(0).toString().toUtf8();
    size_t rawFound = 0;
    const double rawQueryTime = best(3, [&] { rawFound = raw.read(nameSql, namePattern.constData()); });
    int gatewayFound = 0;
    const double gatewayQueryTime = gatewayQuery(query, &gatewayFound);
    BrowseForm *form = BrowseForm::showForm(Kind::SF);
    form->grab();
    int foundRows = 0;
    const double queryTime = queryOnForm(form, &foundRows);
    form->unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    std::printf("\nPostgreSQL, %s:\n", qPrintable(Database::displayName()));
    std::printf("raw libpq read (every cell), median:  %8.1f ms  (%zu rows, best %.1f)\n", rawTime, turns.rawRows,
                *std::min_element(turns.raw.begin(), turns.raw.end()));
    std::printf("open frmSFResult (read, fill, paint): %8.1f ms  (%d rows, best %.1f)  ratio %.2f  (target <= 1.5)\n",
                openTime, turns.shownRows, *std::min_element(turns.open.begin(), turns.open.end()),
                openTime / rawTime);
    std::printf("name query 按园地名称 \"甲号\":          %8.1f ms  (%d rows)  (target < 50 ms)\n", queryTime,
                foundRows);
    std::printf("the same query, raw libpq:            %8.1f ms  (%zu rows)\n", rawQueryTime, rawFound);
    std::printf("the same query, gateway only:         %8.1f ms  (%d rows)\n", gatewayQueryTime, gatewayFound);
    BenchServer::empty({QStringLiteral("sfb")});
    Database::close();
    return turns.rawRows == size_t(Rows) && turns.shownRows == Rows && foundRows == Rows / Every
           && openTime <= 1.5 * rawTime && queryTime < 50;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppSetup::configureApplication(app);
    const std::optional<QString> server = BenchServer::urlArgument();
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
    // The form's own order.
    const QByteArray loadQuery = Kinds::info(Kind::SF).browseLoad.toUtf8();
    rawRead(raw, loadQuery.constData()); // the file into the page cache for both sides

    const Turns turns = openTurns([&] { return rawRead(raw, loadQuery.constData()); });
    const size_t rawRows = turns.rawRows;
    const int shownRows = turns.shownRows;
    const double rawTime = median(turns.raw);
    const double openTime = median(turns.open);
    constexpr int Rounds = 7;

    const BrowseKinds::Query query = nameQuery();
    const QByteArray nameSql = query.sql.toUtf8();
    const QByteArray namePattern = query.parameters.at(0).toString().toUtf8();

    size_t rawFound = 0;
    const double rawQueryTime = best(3, [&] {
        rawFound = rawRead(raw, nameSql.constData(), namePattern.constData());
    });

    int gatewayFound = 0;
    const double gatewayQueryTime = gatewayQuery(query, &gatewayFound);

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

    int foundRows = 0;
    const double queryTime = queryOnForm(form, &foundRows);
    form->unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    std::printf("machine load (1, 5, 15 min):          %s\n", qPrintable(machineLoad()));
    std::printf("rows in sfb:                          %d (dates %s)\n", Rows,
                scattered ? "scattered over the order of entry" : "rising with the order of entry");
    std::printf("raw SQLite read (every cell), median: %8.1f ms  (%zu rows, best %.1f, %d turns)\n", rawTime,
                rawRows, *std::min_element(turns.raw.begin(), turns.raw.end()), Rounds);
    std::printf("open frmSFResult (read, fill, paint): %8.1f ms  (%d rows, best %.1f)  ratio %.2f  (target <= 1.5)\n",
                openTime, shownRows, *std::min_element(turns.open.begin(), turns.open.end()), openTime / rawTime);
    std::printf("name query 按园地名称 \"甲号\":          %8.1f ms  (%d rows)  (target < 50 ms)\n", queryTime,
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
    bool ok = rawRows == size_t(Rows) && shownRows == Rows && reloadedRows == Rows && foundRows == Rows / Every
              && openTime <= 1.5 * rawTime && queryTime < 50 && afterReload < 180;
    if (server)
        ok = onServer(*server, path) && ok;
    std::printf("targets met: %s\n", ok ? "yes" : "no");
    return ok ? 0 : 2;
}
