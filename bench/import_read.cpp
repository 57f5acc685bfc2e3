// Reading a large workbook for the data import: 100,000 rows of 12 columns (a date, texts, numbers) written
// with libxlsxwriter, read back row by row with Import::SheetReader. Prints rows per second and the time
// beside the target (well under 5 s, leaving the preview room for its checks), and the peak memory after
// reading 10,000 rows and after 100,000: the reader streams, so the second should hardly grow. Exits 2 when
// the time is missed or a row is lost.
#include "import/sheetreader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <xlsxwriter.h>

namespace {

constexpr int Columns = 12;

// Writes rows + 2 sheet rows: a merged title in row 0, the captions in row 1 and the data from row
// 2; constant-memory mode makes libxlsxwriter flush each row as it goes, so rows must be written
// in order, top to bottom.
bool writeWorkbook(const QString &path, int rows)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(path.toUtf8().constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "施肥记录");
    lxw_format *day = workbook_add_format(book);
    format_set_num_format(day, "yyyy-mm-dd");
    const char *captions[Columns] = {"日期", "园地名称", "肥料名称", "所属分类", "产地厂商", "数量", "单价", "金额",
                                     "施用方式", "操作人", "面积", "备注"};
    // The merged title holds a single text cell, which is why the cell count checked in main adds
    // 1 beside the captions' Columns.
    worksheet_merge_range(sheet, 0, 0, 0, Columns - 1, "2016-01-01至2025-12-31肥料信息表", nullptr);
    for (int c = 0; c < Columns; ++c)
        worksheet_write_string(sheet, 1, lxw_col_t(c), captions[c], nullptr);
    char text[64];
    for (int r = 0; r < rows; ++r) {
        const lxw_row_t row = lxw_row_t(r + 2);
        // A serial day number shown in the date format, cycling through 3,650 consecutive days.
        worksheet_write_number(sheet, row, 0, 42370 + r % 3650, day);
        std::snprintf(text, sizeof text, "园地%03d", r % 500);
        worksheet_write_string(sheet, row, 1, text, nullptr);
        worksheet_write_string(sheet, row, 2, r % 3 ? "复合肥" : "有机肥", nullptr);
        worksheet_write_string(sheet, row, 3, "化肥", nullptr);
        worksheet_write_string(sheet, row, 4, "山东某肥业有限公司", nullptr);
        worksheet_write_number(sheet, row, 5, 10 + r % 97, nullptr);
        worksheet_write_number(sheet, row, 6, 2.35, nullptr);
        // Amount is quantity times price, e.g. r = 0 gives 10 × 2.35 = 23.5.
        worksheet_write_number(sheet, row, 7, (10 + r % 97) * 2.35, nullptr);
        worksheet_write_string(sheet, row, 8, "沟施", nullptr);
        std::snprintf(text, sizeof text, "工人%d", r % 40);
        worksheet_write_string(sheet, row, 9, text, nullptr);
        worksheet_write_number(sheet, row, 10, 1.5 + r % 7, nullptr);
        std::snprintf(text, sizeof text, "第%d条记录", r + 1);
        worksheet_write_string(sheet, row, 11, text, nullptr);
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

// ru_maxrss is the process's high-water mark of resident memory (in kilobytes on Linux); it never
// falls, so a difference between two readings only shows new peaks.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Result {
    int rows = 0;
    qint64 cells = 0;
    double seconds = 0;
    bool ok = false;
};

// The time includes opening the file and selecting the first sheet; on failure the message goes to
// stderr and the result keeps ok false and zero counts.
Result read(const QString &path)
{
    Result result;
    QElapsedTimer timer;
    timer.start();
    QString error;
    auto reader = Import::SheetReader::open(path, &error);
    if (!reader || !reader->selectSheet(0)) {
        std::fprintf(stderr, "cannot read: %s\n", qPrintable(reader ? reader->error() : error));
        return result;
    }
    // Returning true asks for the next row; ok is whatever forEachRow reports at the end.
    result.ok = reader->forEachRow([&](const Import::Row &row) {
        ++result.rows;
        result.cells += row.cells.size();
        return true;
    });
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    bool good = true;
    long before = peakKilobytes();
    std::printf("peak memory before reading: %ld KiB\n", before);
    // The smaller file is read first, so the larger run's growth shows only memory beyond what
    // 10,000 rows already needed.
    for (const int rows : {10000, 100000}) {
        const QString path = dir.filePath(QStringLiteral("rows%1.xlsx").arg(rows));
        if (!writeWorkbook(path, rows)) {
            std::fprintf(stderr, "cannot write the workbook\n");
            return 1;
        }
        const long written = peakKilobytes();
        const Result r = read(path);
        const long peak = peakKilobytes();
        // For 10,000 rows this expects 10,002 rows and 10,000 × 12 + 1 + 12 = 120,013 cells.
        const bool complete = r.ok && r.rows == rows + 2 && r.cells == qint64(rows) * Columns + 1 + Columns;
        good = good && complete;
        // std::max keeps the rate finite when a failed read took no measurable time.
        std::printf("%6d rows x %d columns: %.3f s, %.0f rows/s, %lld cells%s; peak memory %ld KiB (%+ld KiB while reading)\n",
                    rows, Columns, r.seconds, r.rows / std::max(r.seconds, 1e-9), static_cast<long long>(r.cells),
                    complete ? "" : " (ROWS LOST)", peak, peak - written);
        if (rows == 100000) {
            const bool fast = r.seconds < 2.5;
            good = good && fast;
            std::printf("target: 100,000 rows read in well under 5 s (2.5 s here): %s\n", fast ? "met" : "MISSED");
        }
    }
    // Exit 2 for a lost row or a missed time; a workbook that cannot be written has already exited
    // with 1.
    return good ? 0 : 2;
}
