// Opening the fertilizing browse form (frmSFResult) on 100,000 records, and one name query that finds
// 10,000 of them, beside a plain read of the same rows through the raw SQLite C API in the same run.
// Prints the times, their ratio and the peak memory of the process.
// Targets: opening (read, grid filled, first paint) within 2× of the raw read; the query under 0.3 s;
// peak memory under 250 MB.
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
#include <sys/resource.h>
#include <variant>
#include <vector>

namespace {

constexpr int Rows = 100000;
constexpr int Every = 10; // one plot name in ten holds the queried text

size_t rawRead(sqlite3 *db, const char *sql, const char *parameter = nullptr)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (parameter)
        sqlite3_bind_text(stmt, 1, parameter, -1, SQLITE_STATIC);
    std::vector<RawCell> cells;
    size_t rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        readRawRow(stmt, cells);
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

template <typename Work>
double best(int rounds, Work &&work)
{
    double fastest = 1e300;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        t.start();
        work();
        fastest = std::min(fastest, ms(t));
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

    size_t rawRows = 0;
    const double rawTime = best(3, [&] { rawRows = rawRead(raw, loadQuery); });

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

    // Opening: the form is made, loads every record into its grid and paints itself once.
    int shownRows = 0;
    const double openTime = best(3, [&] {
        BrowseForm *form = BrowseForm::showForm(Kind::SF);
        form->grab();
        shownRows = form->gridModel()->rowCount();
        form->unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });

    // The name query: 按园地名称 with a text that one record in ten holds.
    BrowseForm *form = BrowseForm::showForm(Kind::SF);
    form->grab();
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

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMb = double(usage.ru_maxrss) / 1024.0;

    std::printf("rows in sfb:                         %d (dates %s)\n", Rows,
                scattered ? "scattered over the order of entry" : "rising with the order of entry");
    std::printf("raw SQLite read (every cell):        %8.1f ms  (%zu rows)\n", rawTime, rawRows);
    std::printf("open frmSFResult (read, fill, paint): %7.1f ms  (%d rows)  ratio %.2f  (target <= 2)\n",
                openTime, shownRows, openTime / rawTime);
    std::printf("name query 按园地名称 \"甲号\":          %7.1f ms  (%d rows)  (target < 300 ms)\n", queryTime,
                foundRows);
    std::printf("the same query, raw SQLite:           %7.1f ms  (%zu rows)\n", rawQueryTime, rawFound);
    std::printf("the same query, gateway only:         %7.1f ms  (%d rows)\n", gatewayQueryTime, gatewayFound);
    std::printf("peak memory (ru_maxrss):             %8.1f MB  (target < 250 MB)\n", peakMb);
    for (const QString &m : ui.messageTexts())
        std::printf("message: %s\n", qPrintable(m));
    sqlite3_close(raw);
    Database::close();
    const bool ok = rawRows == size_t(Rows) && shownRows == Rows && foundRows == Rows / Every
                    && openTime <= 2 * rawTime && queryTime < 300 && peakMb < 250;
    std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
    return ok ? 0 : 2;
}
