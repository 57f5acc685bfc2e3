// Importing a grower's workbook of 100,000 fertilizing records (written with libxlsxwriter: a merged title
// row, the captions, then one row per record naming one of 200 plots and one of 50 fertilizer purchases that
// exist) into a database holding those plots and purchases. Prints, beside the targets: the preview (open the
// workbook, find the header, read every row and judge it by the entry form's rules) < 5 s; the import
// (ImportStore::run: the automatic backup, every row judged again and written in one transaction) < 10 s; its
// undo; the peak resident memory (VmHWM) before the preview, after it and after the import. Beside each time
// the processor time the program used, which a machine busy with other work does not stretch. Exits 2 when a
// target is missed or a row is lost.
// With --postgresql [URL] the same figures are measured on that server database too (without a URL, on a
// throwaway cluster; it must hold no records of the program; the plots and purchases are copied there and
// every table is emptied again at the end), and printed after the SQLite ones.
#include "benchdata.h"
#include "benchserver.h"
#include "data/database.h"
#include "data/kinds.h"
#include "data/schema.h"
#include "fakeui.h"
#include "import/columns.h"
#include "import/importrows.h"
#include "import/importstore.h"
#include "import/recordcheck.h"
#include "import/sheetreader.h"
#include "shell/clock.h"
#include "shell/session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>
#include <sys/resource.h>
#include <xlsxwriter.h>

namespace {

constexpr int Rows = 100000;
constexpr int Plots = 200;
constexpr int Purchases = 50;
constexpr double PreviewTarget = 5.0;
constexpr double ImportTarget = 10.0;
constexpr double UndoTarget = 10.0;

// The purchases as filled: a name of their own each, the unit price BenchData gives purchase i.
std::string purchaseName(int i)
{
    return "复合肥" + std::to_string(i + 1) + "号";
}
double purchasePrice(int i)
{
    return 28.8 + i % 9;
}

// The plots and purchases, through SQLite's C API as the other benchmarks fill.
void fillMasters(const QString &path)
{
    BenchData::fill(path, Kind::YD, Plots);
    BenchData::fill(path, Kind::FL, Purchases);
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt *rename = nullptr;
    sqlite3_prepare_v2(db, "update flb set flName=? where flID=?", -1, &rename, nullptr);
    for (int i = 0; i < Purchases; ++i) {
        const std::string name = purchaseName(i), id = BenchData::id(i);
        sqlite3_bind_text(rename, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(rename, 2, id.c_str(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_step(rename);
        sqlite3_reset(rename);
    }
    sqlite3_finalize(rename);
    sqlite3_close(db);
}

bool writeWorkbook(const QString &path)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(path.toUtf8().constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "施肥记录");
    lxw_format *day = workbook_add_format(book);
    format_set_num_format(day, "yyyy-mm-dd");
    const char *captions[] = {"园地名称", "种植品种", "肥料名称", "施肥数量(公斤)", "施肥金额(元)", "施肥日期", "备注"};
    constexpr int Columns = int(sizeof captions / sizeof *captions);
    worksheet_merge_range(sheet, 0, 0, 0, Columns - 1, "2016年至2025年施肥记录", nullptr);
    for (int c = 0; c < Columns; ++c)
        worksheet_write_string(sheet, 1, lxw_col_t(c), captions[c], nullptr);
    char text[64];
    for (int r = 0; r < Rows; ++r) {
        const lxw_row_t row = lxw_row_t(r + 2);
        const int plot = r % Plots, purchase = (r / 7) % Purchases;
        const double quantity = 5 + r % 40;
        worksheet_write_string(sheet, row, 0, BenchData::plotName(plot).c_str(), nullptr);
        worksheet_write_string(sheet, row, 1, "红富士", nullptr);
        worksheet_write_string(sheet, row, 2, purchaseName(purchase).c_str(), nullptr);
        worksheet_write_number(sheet, row, 3, quantity, nullptr);
        worksheet_write_number(sheet, row, 4, quantity * purchasePrice(purchase), nullptr);
        worksheet_write_number(sheet, row, 5, 42370 + r % 3650, day); // 2016-01-01 on
        std::snprintf(text, sizeof text, "第%d条，沟施后浇水", r + 1);
        worksheet_write_string(sheet, row, 6, text, nullptr);
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

long kilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLong();
    return -1;
}

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// The processor time the program used so far (user and system): on a machine others share, the wall clock
// also counts the time spent waiting for a processor.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Starts a new peak: the kernel forgets the highest resident size so far.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

struct Figures {
    double preview = 0, import = 0, undo = 0;
    double previewCpu = 0, importCpu = 0, undoCpu = 0;
    int ready = 0, problems = 0, written = 0, removed = 0;
    long peakBefore = 0, peakPreview = 0, peakImport = 0;
    QString error;
};

Figures measure(const QString &workbook)
{
    Figures f;
    resetPeak();
    f.peakBefore = kilobytes("VmHWM:");
    QElapsedTimer timer;
    timer.start();
    double cpu = cpuSeconds();
    QString error;
    auto reader = Import::SheetReader::open(workbook, &error);
    if (!reader || !reader->selectSheet(0)) {
        f.error = reader ? reader->error() : error;
        return f;
    }
    // The header: the first row naming at least two fields; the title row above it is passed over.
    int headerRow = 0;
    QList<int> fieldOfColumn;
    reader->forEachRow([&](const Import::Row &row) {
        QStringList headers(row.lastColumn());
        for (const Import::Cell &c : row.cells)
            headers[c.column - 1] = c.text;
        const ImportColumns::Proposal proposal = ImportColumns::propose(Kind::SF, headers);
        if (std::count_if(proposal.fieldOf.cbegin(), proposal.fieldOf.cend(), [](int i) { return i >= 0; }) < 2)
            return true;
        headerRow = row.number;
        fieldOfColumn = proposal.fieldOf;
        return false;
    });
    auto check = Import::RecordCheck::prepare(Kind::SF, Import::Options{});
    if (headerRow == 0 || !check || !reader->selectSheet(0)) {
        f.error = QStringLiteral("no header row, or the check could not read the database");
        return f;
    }
    Import::ImportRows rows(std::move(check));
    if (!Import::readInto(*reader, headerRow + 1, fieldOfColumn, rows)) {
        f.error = reader->error();
        return f;
    }
    f.ready = rows.count(Import::ImportRows::State::Ready);
    f.problems = rows.count(Import::ImportRows::State::Problem);
    f.preview = seconds(timer);
    f.previewCpu = cpuSeconds() - cpu;
    reader.reset();
    f.peakPreview = kilobytes("VmHWM:");
    if (f.problems > 0) {
        for (int r = 0; r < rows.size(); ++r)
            if (rows.state(r) == Import::ImportRows::State::Problem) {
                f.error = QStringLiteral("row %1: %2").arg(rows.rowNumber(r)).arg(rows.problems(r).first().reason);
                break;
            }
        return f;
    }

    timer.restart();
    cpu = cpuSeconds();
    const ImportStore::Outcome imported = ImportStore::run(rows, workbook, QStringLiteral("frmImport"));
    f.import = seconds(timer);
    f.importCpu = cpuSeconds() - cpu;
    f.peakImport = kilobytes("VmHWM:");
    f.written = imported.records;
    if (!imported.ok()) {
        f.error = imported.error;
        return f;
    }
    QFile::remove(imported.backup);

    timer.restart();
    cpu = cpuSeconds();
    const ImportStore::Outcome undone = ImportStore::undo(imported.importId, QStringLiteral("frmImport"));
    f.undo = seconds(timer);
    f.undoCpu = cpuSeconds() - cpu;
    f.removed = undone.records;
    if (!undone.ok())
        f.error = undone.error;
    QFile::remove(undone.backup);
    return f;
}

bool met(const Figures &f)
{
    return f.error.isEmpty() && f.ready == Rows && f.written == Rows && f.removed == Rows && f.preview < PreviewTarget
           && f.import < ImportTarget && f.undo < UndoTarget;
}

void print(const Figures &f)
{
    const auto verdict = [](double value, double target) { return value < target ? "met" : "MISSED"; };
    std::printf("  preview (open, read, judge %d rows): %7.3f s (processor %6.3f s)   target < %.0f s: %s  (%d ready, %d with problems)\n",
                Rows, f.preview, f.previewCpu, PreviewTarget, verdict(f.preview, PreviewTarget), f.ready, f.problems);
    std::printf("  import (backup, judge again, write):  %7.3f s (processor %6.3f s)   target < %.0f s: %s  (%d records written)\n",
                f.import, f.importCpu, ImportTarget, verdict(f.import, ImportTarget), f.written);
    std::printf("  undo (backup, delete):                %7.3f s (processor %6.3f s)   target < %.0f s: %s  (%d records taken out)\n",
                f.undo, f.undoCpu, UndoTarget, verdict(f.undo, UndoTarget), f.removed);
    std::printf("  peak memory (VmHWM): before %ld KiB, after the preview %ld KiB (%+ld), after the import %ld KiB (%+ld)\n",
                f.peakBefore, f.peakPreview, f.peakPreview - f.peakBefore, f.peakImport, f.peakImport - f.peakPreview);
    if (!f.error.isEmpty())
        std::printf("  FAILED: %s\n", qPrintable(f.error));
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::optional<QString> server = BenchServer::urlArgument();
    FakeUi ui; // any message would be recorded and printed, not shown

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Duzudo.db"));
    if (!Database::open(path).ok)
        return 1;
    Database::close();
    fillMasters(path);
    const QString pristine = dir.filePath(QStringLiteral("masters.db"));
    QFile::copy(path, pristine);
    const QString workbook = dir.filePath(QStringLiteral("施肥记录.xlsx"));
    if (!writeWorkbook(workbook)) {
        std::fprintf(stderr, "cannot write the workbook\n");
        return 1;
    }
    if (!Database::open(path).ok)
        return 1;
    session().CurrentUserID = QStringLiteral("admin");
    session().CurrentUserRight = AdministratorRight;
    Clock::setSource([] { return QDateTime(QDate(2026, 3, 1), QTime(9, 0)); });

    std::printf("%d fertilizing rows in a workbook of %.1f MB; %d plots and %d fertilizer purchases stored\n", Rows,
                double(QFile(workbook).size()) / 1e6, Plots, Purchases);
    std::printf("\nSQLite:\n");
    const Figures local = measure(workbook);
    print(local);
    bool ok = met(local);
    Database::close();

    if (server) {
        const QString refused = BenchServer::open(*server);
        bool copied = refused.isEmpty();
        for (const QString &table : {QStringLiteral("ydb"), QStringLiteral("flb")})
            copied = copied && BenchServer::copyTable(pristine, table);
        if (!copied) {
            std::printf("\nPostgreSQL (%s): not measured: %s\n", qPrintable(*server),
                        qPrintable(refused.isEmpty() ? QStringLiteral("the rows could not be copied") : refused));
            ok = false;
        } else {
            std::printf("\nPostgreSQL, %s:\n", qPrintable(Database::displayName()));
            const Figures remote = measure(workbook);
            print(remote);
            ok = ok && met(remote);
        }
        if (refused.isEmpty()) {
            QStringList tables;
            for (const Schema::Table &table : Schema::tables())
                tables << QLatin1Char('"') + Schema::serverName(table.name) + QLatin1Char('"');
            BenchServer::empty(tables);
        }
        Database::close();
    }
    for (const QString &m : ui.messageTexts())
        std::printf("message: %s\n", qPrintable(m));
    ok = ok && ui.messages.isEmpty();
    std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
    return ok ? 0 : 2;
}
