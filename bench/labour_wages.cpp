// 工资结算 over a season of 50 workers × 200 working days (one labour entry a worker a day: pruning and
// bagging by the day, picking by the crate from the 151st day on, some half days), among five such seasons
// (2021-2025, 50,000 entries), with an advance a month for every worker. Prints the time to read the wage
// list of the season (the sums of every worker, the figure the target is about), the window showing it,
// the fifty pay slips read and laid out, and settling the season for every worker in one transaction.
// Target: the wage list of the season < 0.3 s; the program exits 2 when it is missed.
// With --postgresql [URL] the same figures are measured on that server database too (without a URL, on a
// throwaway cluster; it must hold no records of the program; the rows are copied there and emptied again at
// the end), and printed beside the SQLite ones.
#include "benchserver.h"
#include "benchtiming.h"
#include "data/database.h"
#include "fakeui.h"
#include "labour/frmgzjs.h"
#include "labour/payslip.h"
#include "labour/wages.h"
#include "reports/reportrenderer.h"
#include "shell/appsetup.h"
#include "shell/clock.h"
#include "shell/session.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>
#include <string>

namespace {

constexpr int Workers = 50;
constexpr int Days = 200;
constexpr int FirstSeason = 2021;
constexpr int Seasons = 5;
constexpr int Plots = 20;
constexpr int PickingFrom = 150; // the working day picking starts

std::string idOf(char kind, int n)
{
    char text[17];
    std::snprintf(text, sizeof text, "2026%c%011d", kind, n);
    return text;
}

void fill(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const auto text = [](sqlite3_stmt *s, int p, const std::string &value) {
        sqlite3_bind_text(s, p, value.c_str(), int(value.size()), SQLITE_TRANSIENT);
    };
    const auto name = [](int w) { return std::string(w % 2 ? "张" : "李") + std::to_string(w); };
    const auto phone = [](int w) { return "1380000" + std::to_string(1000 + w); };

    sqlite3_stmt *worker = nullptr;
    sqlite3_prepare_v2(db, "insert into grb values (?,?,?,?,3,'筐',?,'在职','2021-01-01','')", -1, &worker, nullptr);
    for (int w = 0; w < Workers; ++w) {
        text(worker, 1, idOf('0', w));
        text(worker, 2, name(w));
        text(worker, 3, phone(w));
        sqlite3_bind_double(worker, 4, 150); // today's rate: the entries keep the rates they were paid at
        text(worker, 5, std::to_string(w / 10 + 1) + "组");
        sqlite3_step(worker);
        sqlite3_reset(worker);
    }
    sqlite3_finalize(worker);

    sqlite3_stmt *entry = nullptr;
    sqlite3_prepare_v2(db, "insert into ygb values (?,?,?,?,?,?,2.5,'红富士',100,?,?,?,?,?,?,?,?,'')", -1, &entry, nullptr);
    int n = 0;
    for (int season = 0; season < Seasons; ++season) {
        const QDate first(FirstSeason + season, 3, 1);
        for (int d = 0; d < Days; ++d) {
            const std::string date = first.addDays(d).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
            const bool picking = d >= PickingFrom;
            for (int w = 0; w < Workers; ++w) {
                const int plot = (w + d) % Plots;
                const double days = picking ? 0 : (d + w) % 9 == 0 ? 0.5 : 1;
                const double dayRate = 100 + 10 * (w % 5) + 5 * season;
                const double pieces = picking ? 20 + (w + d) % 25 : 0;
                const double pieceRate = 3;
                text(entry, 1, idOf('1', n++));
                text(entry, 2, idOf('0', w));
                text(entry, 3, name(w));
                text(entry, 4, phone(w));
                text(entry, 5, idOf('9', plot));
                text(entry, 6, "园地" + std::to_string(plot));
                text(entry, 7, picking ? "采收" : d < 60 ? "修剪" : "套袋");
                text(entry, 8, date);
                sqlite3_bind_double(entry, 9, days);
                sqlite3_bind_double(entry, 10, dayRate);
                sqlite3_bind_double(entry, 11, pieces);
                sqlite3_bind_double(entry, 12, pieceRate);
                sqlite3_bind_double(entry, 13, days * dayRate + pieces * pieceRate);
                text(entry, 14, "");
                sqlite3_step(entry);
                sqlite3_reset(entry);
            }
        }
    }
    sqlite3_finalize(entry);

    sqlite3_stmt *payment = nullptr;
    sqlite3_prepare_v2(db, "insert into gzb values (?,?,?,?,'预支',?,?,'')", -1, &payment, nullptr);
    n = 0;
    for (int season = 0; season < Seasons; ++season)
        for (int month = 3; month <= 9; ++month)
            for (int w = 0; w < Workers; ++w) {
                text(payment, 1, idOf('2', n++));
                text(payment, 2, idOf('0', w));
                text(payment, 3, name(w));
                text(payment, 4, phone(w));
                sqlite3_bind_double(payment, 5, 500);
                text(payment, 6, QDate(FirstSeason + season, month, 25).toString(QStringLiteral("yyyy-MM-dd")).toStdString());
                sqlite3_step(payment);
                sqlite3_reset(payment);
            }
    sqlite3_finalize(payment);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

const Wages::Period Season{QDate(FirstSeason + Seasons - 1, 1, 1), QDate(FirstSeason + Seasons - 1, 12, 31)};

struct Figures {
    double list = 0;
    int listed = 0;
    double earned = 0;
    double window = 0;
    double slips = 0;
    int slipLines = 0;
    double layout = 0;
    int pages = 0;
    double settle = 0;
    int settled = 0;
};

Figures measure(const QString &pdfPath)
{
    Figures f;
    f.list = best(5, [&] {
        const auto rows = Wages::workerSums(Season);
        f.listed = rows ? int(rows->size()) : 0;
        f.earned = 0;
        if (rows)
            for (const Wages::WorkerSums &s : *rows)
                f.earned += s.earned;
    });
    f.window = best(3, [&] {
        frmGZJS window;
        window.setPeriod(Season);
        window.query();
        window.show();
        window.grab();
    });
    QStringList workers;
    for (int w = 0; w < Workers; ++w)
        workers << QString::fromStdString(idOf('0', w));
    std::optional<QList<Wages::Slip>> slips;
    f.slips = best(3, [&] {
        slips = Wages::slips(workers, Season);
        f.slipLines = 0;
        if (slips)
            for (const Wages::Slip &s : *slips)
                f.slipLines += int(s.lines.size());
    });
    if (slips)
        f.layout = best(1, [&] {
            Reports::savePdf(pdfPath, PaySlip::Title, [&](QPagedPaintDevice &d) { return f.pages = PaySlip::render(d, *slips); });
        });
    f.settle = best(1, [&] {
        const Wages::SettleOutcome outcome = Wages::settle(workers, Season, QStringLiteral("admin"), QStringLiteral("frmGZJS"));
        f.settled = outcome.settled;
    });
    return f;
}

void print(const Figures &f)
{
    std::printf("wage list of the season (every worker's sums):  %7.1f ms  (%d workers, earned %.2f)  (target < 300 ms)\n",
                f.list, f.listed, f.earned);
    std::printf("  the window showing it (read, grid, paint):    %7.1f ms\n", f.window);
    std::printf("the season's pay slips of all workers, read:    %7.1f ms  (%d lines)\n", f.slips, f.slipLines);
    std::printf("  laid out as one PDF:                          %7.1f ms  (%d pages)\n", f.layout, f.pages);
    std::printf("settle the season for every worker:             %7.1f ms  (%d settled)\n", f.settle, f.settled);
}

bool met(const Figures &f)
{
    return f.list < 300 && f.listed == Workers && f.settled == Workers && f.pages >= Workers;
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
    fill(path);
    // The server gets the rows as filled, before the settling measured here pays everyone.
    const QString pristine = dir.filePath(QStringLiteral("filled.db"));
    QFile::copy(path, pristine);
    if (!Database::open(path).ok)
        return 1;
    session().CurrentUserID = QStringLiteral("admin");
    session().CurrentUserRight = AdministratorRight;
    Clock::setSource([] { return QDateTime(QDate(FirstSeason + Seasons - 1, 11, 20), QTime(9, 0)); });

    std::printf("workers: %d; labour entries: %d a season over %d seasons (%d); advances: %d a season\n", Workers,
                Workers * Days, Seasons, Workers * Days * Seasons, Workers * 7);
    std::printf("\nSQLite:\n");
    const Figures local = measure(dir.filePath(QStringLiteral("slips.pdf")));
    print(local);
    bool ok = met(local);
    Database::close();

    if (server) {
        const QString refused = BenchServer::open(*server);
        bool copied = refused.isEmpty();
        for (const QString &table : {QStringLiteral("grb"), QStringLiteral("ygb"), QStringLiteral("gzb")})
            copied = copied && BenchServer::copyTable(pristine, table);
        if (!copied) {
            std::printf("\nPostgreSQL (%s): not measured: %s\n", qPrintable(*server),
                        qPrintable(refused.isEmpty() ? QStringLiteral("the rows could not be copied") : refused));
            ok = false;
        } else {
            std::printf("\nPostgreSQL, %s:\n", qPrintable(Database::displayName()));
            const Figures remote = measure(dir.filePath(QStringLiteral("slips-server.pdf")));
            print(remote);
            ok = ok && met(remote);
        }
        BenchServer::empty({QStringLiteral("grb"), QStringLiteral("ygb"), QStringLiteral("gzb"), QStringLiteral("jqb"),
                            QStringLiteral("xgjl")});
        Database::close();
    }
    for (const QString &m : ui.messageTexts())
        std::printf("message: %s\n", qPrintable(m));
    ok = ok && ui.messages.isEmpty();
    std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
    return ok ? 0 : 2;
}
