// 100,000 fertilizer purchases exported to a workbook through the fertilizer statistics form's export
// button, beside, in the same run, a bare libxlsxwriter loop in constant-memory mode writing the same cells
// and formats (reading the rows straight from SQLite, and again from rows already in memory), and openpyxl
// writing the same workbook. The export and the bare loop take turns, three rounds each; the fastest round
// of each counts, with its processor time beside it (on a busy machine the clock time grows, the processor
// time hardly). Prints seconds, the ratios and the peak memory. Targets: within 1.2x of the bare loop, at
// least 10x faster than openpyxl, peak memory under 80 MB.
#include "data/gateway.h"
#include "data/statskinds.h"
#include "fakeui.h"
#include "rawsqlite.h"
#include "shell/clock.h"
#include "stats/statsform.h"
#include "testdatabase.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <xlsxwriter.h>

namespace {

constexpr int Rows = 100000;
constexpr int Rounds = 3;

double processorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The fastest round: its clock time and the processor time it took.
struct Timing {
    double seconds = 1e300;
    double processor = 0;
    void take(double clock, double cpu)
    {
        if (clock < seconds) {
            seconds = clock;
            processor = cpu;
        }
    }
};

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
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

// Starts a new peak: the kernel forgets the highest resident size so far.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// The same workbook as the export, written by a program without the form's layers. With a database the
// rows are read straight from SQLite as they are written; without one they come from rows read beforehand.
void bareLoop(const QString &path, const QString &title, sqlite3 *db, const RecordSet *rows)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Sheet1");
    lxw_format *cell = workbook_add_format(book);
    format_set_border(cell, LXW_BORDER_THIN);
    lxw_format *heading = workbook_add_format(book);
    format_set_border(heading, LXW_BORDER_THIN);
    format_set_align(heading, LXW_ALIGN_CENTER);
    format_set_align(heading, LXW_ALIGN_VERTICAL_BOTTOM);
    format_set_font_name(heading, "宋体");
    format_set_bold(heading);
    format_set_font_size(heading, 18);
    const double widths[] = {10, 10, 8, 6, 6, 6, 8, 10, 11};
    const char *captions[] = {"肥料名称", "所属分类", "产地厂商", "数量", "单价", "金额", "购买地点", "购买日期", "备注"};
    for (int c = 0; c < 9; ++c)
        worksheet_set_column(sheet, c, c, widths[c], nullptr);
    worksheet_merge_range(sheet, 0, 0, 0, 8, title.toUtf8().constData(), heading);
    for (int c = 0; c < 9; ++c)
        worksheet_write_string(sheet, 1, c, captions[c], cell);
    const auto isNumber = [](int c) { return c >= 3 && c <= 5; };
    if (db) {
        sqlite3_stmt *select = nullptr;
        sqlite3_prepare_v2(db, "select * from flb where fldate between '2025-01-01' and '2026-12-13' "
                               "order by fldate desc, flID desc", -1, &select, nullptr);
        for (lxw_row_t row = 2; sqlite3_step(select) == SQLITE_ROW; ++row) {
            for (int c = 0; c < 9; ++c) {
                const int type = sqlite3_column_type(select, c + 1);
                const char *text = reinterpret_cast<const char *>(sqlite3_column_text(select, c + 1));
                if (type == SQLITE_NULL || (type == SQLITE_TEXT && !*text))
                    worksheet_write_blank(sheet, row, c, cell);
                else if (isNumber(c))
                    worksheet_write_number(sheet, row, c, sqlite3_column_double(select, c + 1), cell);
                else
                    worksheet_write_string(sheet, row, c, text, cell);
            }
        }
        sqlite3_finalize(select);
    } else {
        for (int r = 0; r < rows->RecordCount(); ++r) {
            for (int c = 0; c < 9; ++c) {
                const QVariant &v = rows->value(r, c + 1);
                if (v.isNull() || v.toString().isEmpty())
                    worksheet_write_blank(sheet, r + 2, c, cell);
                else if (isNumber(c))
                    worksheet_write_number(sheet, r + 2, c, v.toDouble(), cell);
                else
                    worksheet_write_string(sheet, r + 2, c, v.toString().toUtf8().constData(), cell);
            }
        }
    }
    workbook_close(book);
}

const char *const OpenpyxlScript = R"(
import sqlite3, sys
from openpyxl import Workbook
from openpyxl.styles import Alignment, Border, Font, Side
rows = sqlite3.connect(sys.argv[1]).execute(
    "select * from flb where fldate between '2025-01-01' and '2026-12-13' order by fldate desc, flID desc").fetchall()
book = Workbook()
sheet = book.active
sheet.title = "Sheet1"
thin = Side(style="thin")
border = Border(left=thin, right=thin, top=thin, bottom=thin)
sheet.merge_cells("A1:I1")
sheet["A1"] = sys.argv[3]
sheet["A1"].font = Font(name="宋体", bold=True, size=18)
sheet["A1"].alignment = Alignment(horizontal="center", vertical="bottom")
for c, (caption, width) in enumerate(zip(["肥料名称", "所属分类", "产地厂商", "数量", "单价", "金额", "购买地点", "购买日期", "备注"],
                                         [10, 10, 8, 6, 6, 6, 8, 10, 11]), start=1):
    sheet.cell(row=2, column=c, value=caption).border = border
    sheet.column_dimensions[chr(64 + c)].width = width
for c in range(1, 10):
    sheet.cell(row=1, column=c).border = border
for r, row in enumerate(rows, start=3):
    for c, value in enumerate(row[1:], start=1):
        sheet.cell(row=r, column=c, value=value).border = border
book.save(sys.argv[2])
)";

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FakeUi ui;
    TestDatabase db;
    db.exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                           "insert into flb select printf('2025010100%06d', i), '复合肥' || (i % 97), "
                           "'有机肥料', '山东寿光化肥厂', i % 50 + 1, 2.5, (i % 50 + 1) * 2.5, '城关农资店', "
                           "date('2025-01-01', '+' || (i % 700) || ' days'), case when i % 3 = 0 then '' else '分两次施用' end "
                           "from n"),
            {Rows});
    Clock::setSource([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 0)); });
    const QString dir = db.folder();
    const QString title = QStringLiteral("2025-01-01至2026-12-13肥料信息表");

    // 1. Through the form (the export button, the question answered with Cancel), taking turns with the
    // bare loop reading straight from SQLite while writing.
    Timing form, bare;
    long rssBefore = 0, formPeak = 0;
    for (int round = 0; round < Rounds; ++round) {
        {
            StatsForm statsForm(Kind::FL);
            statsForm.DTPicker1->setDate(QDate(2025, 1, 1));
            ui.fileNames.enqueue(dir + QStringLiteral("/form.xlsx"));
            statsForm.cmdPath->click();
            ui.answers.enqueue(QMessageBox::Cancel);
            ui.messages.clear();
            // The memory is that of the first round: later ones find the heap the earlier left.
            if (round == 0) {
                rssBefore = kilobytes("VmRSS:");
                resetPeak();
            }
            QElapsedTimer t;
            t.start();
            const double cpu = processorSeconds();
            statsForm.cmdOK->click();
            form.take(seconds(t), processorSeconds() - cpu);
            if (round == 0)
                formPeak = kilobytes("VmHWM:");
            if (ui.messageTexts().value(1) != QStringLiteral("已经成功导出记录！")) {
                std::fprintf(stderr, "export failed: %s\n", qPrintable(ui.messageTexts().join(" | ")));
                return 1;
            }
        }
        sqlite3 *raw = nullptr;
        sqlite3_open_v2(QFile::encodeName(db.path()).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        QElapsedTimer t;
        t.start();
        const double cpu = processorSeconds();
        bareLoop(dir + QStringLiteral("/bare.xlsx"), title, raw, nullptr);
        bare.take(seconds(t), processorSeconds() - cpu);
        sqlite3_close(raw);
    }

    // 2. The bare loop writing rows read beforehand.
    QElapsedTimer t;
    const std::optional<RecordSet> rows = Module1::ExecuteSQL(
        QStringLiteral("select * from flb where fldate between ? and ? order by fldate desc, flID desc"),
        {QStringLiteral("2025-01-01"), QStringLiteral("2026-12-13")});
    t.start();
    bareLoop(dir + QStringLiteral("/bare-memory.xlsx"), title, nullptr, &*rows);
    const double bareWriteSeconds = seconds(t);

    // 3. openpyxl writing the same workbook.
    QProcess python;
    t.restart();
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(OpenpyxlScript), db.path(), dir + QStringLiteral("/openpyxl.xlsx"), title});
    python.waitForFinished(-1);
    const double openpyxlSeconds = seconds(t);
    if (python.exitCode() != 0)
        std::fprintf(stderr, "openpyxl failed: %s\n", python.readAllStandardError().constData());

    double load[1] = {0};
    getloadavg(load, 1);
    const double ratio = form.seconds / bare.seconds;
    const double openpyxlRatio = openpyxlSeconds / form.seconds;
    const double peakMb = formPeak / 1024.0;
    std::printf("rows exported:                  %d\n", rows->RecordCount());
    std::printf("form export (query + write):    %.3f s   (processor %.3f s)   %.1f MB\n", form.seconds, form.processor,
                QFileInfo(dir + QStringLiteral("/form.xlsx")).size() / 1048576.0);
    std::printf("bare loop, SQLite + write:      %.3f s   (processor %.3f s)   %.1f MB\n", bare.seconds, bare.processor,
                QFileInfo(dir + QStringLiteral("/bare.xlsx")).size() / 1048576.0);
    std::printf("bare loop, write only:          %.3f s   (rows already in memory)\n", bareWriteSeconds);
    std::printf("openpyxl:                       %.3f s   %.1f MB\n", openpyxlSeconds,
                QFileInfo(dir + QStringLiteral("/openpyxl.xlsx")).size() / 1048576.0);
    std::printf("form / bare (SQLite + write):   %.2fx   processor %.2fx   (target <= 1.2x)\n", ratio,
                form.processor / bare.processor);
    std::printf("form / bare (write only):       %.2fx\n", form.seconds / bareWriteSeconds);
    std::printf("openpyxl / form:                %.1fx   (target >= 10x)\n", openpyxlRatio);
    std::printf("resident before the export:     %.1f MB (the open form lists all %d rows)\n", rssBefore / 1024.0, Rows);
    std::printf("peak resident during export:    %.1f MB (target < 80 MB)\n", peakMb);
    std::printf("export's own peak above that:   %.1f MB\n", (formPeak - rssBefore) / 1024.0);
    std::printf("load average while measuring:   %.2f\n", load[0]);
    const bool met = ratio <= 1.2 && openpyxlRatio >= 10 && peakMb < 80;
    std::printf("targets met: %s\n", met ? "yes" : "no");
    return 0;
}
