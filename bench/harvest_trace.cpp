// Harvest lots at the size of a large orchard's ten seasons: 100,000 lots on 500 plots (2016-2025, twenty lots
// a plot a season), 10,000 certificates taking from 20,000 lots, and the work of those years on the same plots:
// 100,000 fertilizing and 100,000 spraying records, 20,000 other work and 20,000 income records; 500 workers
// with two picking entries naming each lot and 100,000 day-work entries naming none.
// Prints the time to open 浏览采收信息 (read, grid, first paint), to build a trace sheet (its sections read
// and made into the rich text the window shows; then laid out as a PDF beside it), to find a lot from a
// certificate's QR text, and to build the yield table of ten seasons per plot and per variety (and the window
// showing it). Targets: trace sheet < 0.2 s, yield table of ten seasons < 0.3 s; the program exits 2 when one
// is missed.
#include "analysis/analysistable.h"
#include "benchdata.h"
#include "benchtiming.h"
#include "browse/browseform.h"
#include "browse/recordgridmodel.h"
#include "data/database.h"
#include "fakeui.h"
#include "harvest/frmclfx.h"
#include "harvest/frmtrace.h"
#include "harvest/tracerenderer.h"
#include "harvest/tracesheet.h"
#include "harvest/yield.h"
#include "reports/reportrenderer.h"
#include "shell/appsetup.h"
#include "shell/session.h"

#include <QApplication>
#include <QSpinBox>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>
#include <string>

namespace {

constexpr int Plots = 500;
constexpr int Lots = 100000;
constexpr int Seasons = 10;
constexpr int FirstSeason = 2016;
constexpr int Certificates = 10000;

std::string lotId(int i)
{
    char text[17];
    std::snprintf(text, sizeof text, "2026%012d", i);
    return text;
}

// Lot i: plot i % 500, season 2016 + i / 10,000, picked between August and October; one in two hundred
// inside a safety interval with its reason. Certificate c takes 30 kg from lots 10c and 10c + 1 of the
// lots, so that 20,000 lots carry certificates. Gives the lots' codes.
std::vector<std::string> fillHarvest(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *lot = nullptr;
    sqlite3_prepare_v2(db, "insert into csb values (?,?,?,?,?,?,?,?,?,?,?,?,?)", -1, &lot, nullptr);
    const auto text = [](sqlite3_stmt *s, int p, const std::string &value) {
        sqlite3_bind_text(s, p, value.c_str(), int(value.size()), SQLITE_TRANSIENT);
    };
    std::vector<std::string> codes(Lots);
    for (int i = 0; i < Lots; ++i) {
        const int plot = i % Plots;
        const int inSeason = (i % (Lots / Seasons)) / Plots; // 0 … 19
        const QDate day = QDate(FirstSeason + i / (Lots / Seasons), 8, 1).addDays(inSeason * 4);
        const std::string name = BenchData::plotName(plot);
        char sequence[4];
        std::snprintf(sequence, sizeof sequence, "%02d", 1 + i % 3);
        codes[i] = name + "-" + day.toString(QStringLiteral("yyyyMMdd")).toStdString() + "-" + std::to_string(plot)
                   + "-" + sequence;
        text(lot, 1, lotId(i));
        text(lot, 2, BenchData::id(plot));
        text(lot, 3, name);
        sqlite3_bind_double(lot, 4, 2.5 + plot % 7);
        text(lot, 5, plot % 3 == 0 ? "嘎啦" : "红富士");
        sqlite3_bind_double(lot, 6, 28.8 + plot % 9);
        text(lot, 7, codes[i]);
        text(lot, 8, day.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
        sqlite3_bind_double(lot, 9, 800 + i % 400);
        text(lot, 10, "一级");
        text(lot, 11, "张三、李四");
        text(lot, 12, i % 200 == 0 ? "客户急需，已送检合格" : "");
        text(lot, 13, "");
        sqlite3_step(lot);
        sqlite3_reset(lot);
    }
    sqlite3_finalize(lot);

    sqlite3_stmt *certificate = nullptr;
    sqlite3_prepare_v2(db, "insert into hgzb (hgzID, hgzdate, hgzproduct, hgzsl, hgzcd, hgzscz, hgzlx, hgzyj, hgzbuyer, hgzlots, hgzuser, hgztime, hgzbd, hgzmemo) values (?,?,'苹果',60,'山东省烟台市','果园','138','自我承诺','超市',?,'admin',?,0,'')",
                       -1, &certificate, nullptr);
    sqlite3_stmt *line = nullptr;
    sqlite3_prepare_v2(db, "insert into hgzcs values (?,?,?,?,30)", -1, &line, nullptr);
    for (int c = 0; c < Certificates; ++c) {
        char number[21];
        std::snprintf(number, sizeof number, "HGZ%08d", c);
        const int first = c * (Lots / Certificates);
        const std::string date = QDate(FirstSeason + first / (Lots / Seasons), 11, 1).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
        text(certificate, 1, number);
        text(certificate, 2, date);
        text(certificate, 3, codes[first] + "、" + codes[first + 1]);
        text(certificate, 4, date + " 10:00:00");
        sqlite3_step(certificate);
        sqlite3_reset(certificate);
        for (int k = 0; k < 2; ++k) {
            text(line, 1, "H" + lotId(2 * c + k).substr(1));
            text(line, 2, number);
            text(line, 3, lotId(first + k));
            text(line, 4, codes[first + k]);
            sqlite3_step(line);
            sqlite3_reset(line);
        }
    }
    sqlite3_finalize(certificate);
    sqlite3_finalize(line);
    sqlite3_exec(db, "insert into nyaqb (aqName, aqts, aqcs, aqmemo) values ('吡虫啉', 14, 3, '')", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return codes;
}

constexpr int Workers = 500;
constexpr int DayWork = 100000;

// Workers w paid 120 a day or 3 a crate; lot i picked by workers 2i and 2i + 1 (of 500), 40 crates each;
// then days of pruning and bagging on the plots, no lot named.
void fillLabour(const QString &path, const std::vector<std::string> &codes)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const auto text = [](sqlite3_stmt *s, int p, const std::string &value) {
        sqlite3_bind_text(s, p, value.c_str(), int(value.size()), SQLITE_TRANSIENT);
    };
    const auto workerId = [](int w) {
        char id[17];
        std::snprintf(id, sizeof id, "2027%012d", w);
        return std::string(id);
    };
    const auto workerName = [](int w) { return "工人" + std::to_string(w); };
    sqlite3_stmt *worker = nullptr;
    sqlite3_prepare_v2(db, "insert into grb values (?,?,?,120,3,'筐','一组','在职','2016-01-01','')", -1, &worker, nullptr);
    for (int w = 0; w < Workers; ++w) {
        text(worker, 1, workerId(w));
        text(worker, 2, workerName(w));
        text(worker, 3, "139" + std::to_string(10000000 + w));
        sqlite3_step(worker);
        sqlite3_reset(worker);
    }
    sqlite3_finalize(worker);
    sqlite3_stmt *entry = nullptr;
    sqlite3_prepare_v2(db, "insert into ygb values (?,?,?,'',?,?,3,'红富士',30,?,?,?,120,?,3,?,?,'')", -1, &entry, nullptr);
    int n = 0;
    const auto add = [&](int w, int plot, const char *work, const std::string &date, double days, double pieces,
                         const std::string &code) {
        char id[17];
        std::snprintf(id, sizeof id, "2028%012d", n++);
        text(entry, 1, id);
        text(entry, 2, workerId(w));
        text(entry, 3, workerName(w));
        text(entry, 4, BenchData::id(plot));
        text(entry, 5, BenchData::plotName(plot));
        text(entry, 6, work);
        text(entry, 7, date);
        sqlite3_bind_double(entry, 8, days);
        sqlite3_bind_double(entry, 9, pieces);
        sqlite3_bind_double(entry, 10, days * 120 + pieces * 3);
        text(entry, 11, code);
        sqlite3_step(entry);
        sqlite3_reset(entry);
    };
    for (int i = 0; i < Lots; ++i) {
        const std::string date = codes[i].substr(codes[i].find('-') + 1, 8);
        const std::string day = date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
        for (int k = 0; k < 2; ++k)
            add((2 * i + k) % Workers, i % Plots, "采收", day, 0, 40, codes[i]);
    }
    for (int i = 0; i < DayWork; ++i)
        add(i % Workers, i % Plots, i % 2 ? "修剪" : "套袋",
            QDate(FirstSeason, 3, 1).addDays(i / 30).toString(QStringLiteral("yyyy-MM-dd")).toStdString(), 1, 0, "");
    sqlite3_finalize(entry);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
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
    BenchData::fill(path, Kind::YD, Plots);
    BenchData::fill(path, Kind::SF, 100000, false, Plots);
    BenchData::fill(path, Kind::SY, 100000, false, Plots);
    BenchData::fill(path, Kind::QT, 20000, false, Plots);
    BenchData::fill(path, Kind::SR, 20000, false, Plots);
    fillLabour(path, fillHarvest(path));
    if (!Database::open(path).ok)
        return 1;
    session().CurrentUserRight = AdministratorRight;

    // 浏览采收信息: every lot, by date; beside it 浏览施肥信息 on as many records, for comparison.
    const auto browseOpening = [](Kind kind, int *rows) {
        return best(3, [&] {
            BrowseForm *form = BrowseForm::showForm(kind);
            form->grab();
            *rows = form->gridModel()->rowCount();
            form->unload();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
    };
    int browsed = 0, fertilizing = 0;
    const double browse = browseOpening(Kind::CS, &browsed);
    const double browseFertilizing = browseOpening(Kind::SF, &fertilizing);

    // The sheets of a late lot of 2024 (its plot's season holds about twenty fertilizing and twenty spraying
    // records; the plot of the very last lot has its work under an ID no plot has) and of the first lot of
    // 2024, which carries a certificate.
    const QString lot = QString::fromStdString(lotId(Lots * (Seasons - 1) / Seasons - 2));
    const QString certified = QString::fromStdString(lotId(Lots * (Seasons - 2) / Seasons));
    int sections = 0, sheetRows = 0, pickers = 0;
    const double sheet = best(5, [&] {
        sections = sheetRows = pickers = 0;
        for (const QString &id : {lot, certified}) {
            const std::optional<Trace::Sheet> s = Trace::sheetOf(id);
            if (!s)
                continue;
            sections += int(s->sections.size());
            if (const Trace::Section *picked = s->section(QStringLiteral("pickers")))
                pickers += int(picked->rows.size());
            for (const Trace::Section &section : s->sections)
                sheetRows += int(section.rows.size());
            Trace::html(*s, QDateTime::currentDateTime());
        }
    }) / 2;
    const std::optional<Trace::Sheet> printedSheet = Trace::sheetOf(lot);
    const double sheetWindow = best(3, [&] {
        frmTrace window(*printedSheet);
        window.show();
        window.grab();
    });
    int pages = 0;
    const double pdf = best(3, [&] {
        Reports::savePdf(dir.filePath(QStringLiteral("trace.pdf")), QStringLiteral("追溯单"), [&](QPagedPaintDevice &d) {
            return pages = Trace::print(*printedSheet, d, QDateTime::currentDateTime());
        });
    });
    const QString qr = QStringLiteral("食用农产品承诺达标合格证\n产品名称：苹果\n合格证编号：HGZ%1\n产地：山东省烟台市")
                           .arg(Certificates - 1, 8, 10, QLatin1Char('0'));
    int foundLots = 0;
    const double search = best(5, [&] {
        const std::optional<Trace::Found> found = Trace::find(qr);
        foundLots = found ? int(found->lots.size()) : 0;
    });

    // Ten seasons side by side.
    int lines = 0;
    const double yieldByPlot = best(3, [&] {
        const std::optional<Yield::Table> t = Yield::load(Yield::By::Plot, FirstSeason + Seasons - 1, Seasons - 1);
        lines = t ? int(t->lines.size()) : 0;
    });
    const double yieldByVariety =
        best(3, [&] { Yield::load(Yield::By::Variety, FirstSeason + Seasons - 1, Seasons - 1); });
    frmCLFX *window = frmCLFX::showWindow();
    window->spnEarlier->setValue(Seasons - 1);
    window->grab();
    const double yieldWindow = best(3, [&] {
        window->showTable();
        window->grab();
    });
    const int columns = window->model->columnCount();
    window->close();

    std::printf("lots: %d on %d plots over %d seasons; certificates: %d; fertilizing and spraying: 100000 each; "
                "other work and income: 20000 each; labour entries: %d (%d workers)\n",
                Lots, Plots, Seasons, Certificates, 2 * Lots + DayWork, Workers);
    std::printf("open 浏览采收信息 (read, grid, paint):          %7.1f ms  (%d rows)\n", browse, browsed);
    std::printf("  浏览施肥信息 on as many records, for comparison: %6.1f ms  (%d rows)\n", browseFertilizing, fertilizing);
    std::printf("build a trace sheet (sections and rich text):   %7.2f ms  (two sheets: %d sections, %d rows, %d "
                "pickers)  (target < 200 ms)\n",
                sheet, sections, sheetRows, pickers);
    std::printf("  the window showing it (rich text, paint):     %7.1f ms\n", sheetWindow);
    std::printf("  lay it out as a PDF:                          %7.1f ms  (%d pages)\n", pdf, pages);
    std::printf("find the lots of a certificate from its QR text: %6.2f ms  (%d lots)\n", search, foundLots);
    std::printf("yield table, ten seasons, per plot:             %7.1f ms  (%d plots)  (target < 300 ms)\n", yieldByPlot,
                lines);
    std::printf("yield table, ten seasons, per variety:          %7.1f ms  (target < 300 ms)\n", yieldByVariety);
    std::printf("  the window showing it (table, chart, paint):  %7.1f ms  (%d columns)\n", yieldWindow, columns);
    for (const QString &m : ui.messageTexts())
        std::printf("message: %s\n", qPrintable(m));
    const bool ok = sheet < 200 && yieldByPlot < 300 && yieldByVariety < 300 && ui.messages.isEmpty()
                    && browsed == Lots && sections >= 16 && pickers == 4 && foundLots == 2;
    std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
    Database::close();
    return ok ? 0 : 2;
}
