// The fertilizing report (DataReportSFB) over 10,000 records written to PDF through the report renderer,
// beside a bare QPainter loop on a QPrinter that draws the same texts and rules in the same run. Also the
// preview window opened on the same rows. Prints pages, seconds, the ratio and the peak memory.
// Targets: the renderer within 1.5× of the bare loop; peak memory under 300 MB.
#include "data/database.h"
#include "data/gateway.h"
#include "fakeui.h"
#include "rawsqlite.h"
#include "reports/dataenvironment.h"
#include "reports/reportdefinition.h"
#include "reports/reportpreview.h"
#include "reports/reportrenderer.h"
#include "shell/appsetup.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int Rows = 10000;

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

QPrinter *pdfPrinter(const QString &path)
{
    auto *printer = new QPrinter(QPrinter::HighResolution);
    Reports::preparePdf(*printer, path, QStringLiteral("施肥工作表"));
    return printer;
}

// What a program without a report layer would write: the same boxes and rules straight onto the printer,
// each value turned into text on the spot, no fitting, no totals formatting beyond the same arithmetic.
int bareLoop(const Reports::ReportDefinition &d, const RecordSet &rows, QPrinter &printer)
{
    QPainter p(&printer);
    const double sx = printer.logicalDpiX() / 1440.0, sy = printer.logicalDpiY() / 1440.0;
    auto box = [&](int left, int top, int width, int height) { return QRectF(left * sx, top * sy, width * sx, height * sy); };
    QFont title = AppSetup::songFont();
    title.setPointSizeF(Reports::TitlePointSize);
    QFont text = AppSetup::songFont();
    text.setPointSizeF(Reports::TextPointSize);
    QPen pen(Qt::black);
    pen.setWidthF(15 * sy);
    p.setPen(pen);
    const int pageHeight = int(printer.pageLayout().paintRect(QPageLayout::Point).height() * 20);
    const QStringList names = rows.columnNames();
    QVector<int> columns;
    for (const auto &c : d.columns)
        columns << int(names.indexOf(c.field));
    const int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    auto rule = [&](int top) { p.drawLine(QPointF(0, (top + 7.5) * sy), QPointF(d.reportWidth * sx, (top + 7.5) * sy)); };
    int pages = 0, y = 0;
    auto header = [&] {
        if (pages++)
            printer.newPage();
        p.setFont(title);
        p.drawText(box(d.titleLeft, 0, d.titleWidth, 465), Qt::AlignHCenter | flags, d.caption);
        p.setFont(text);
        p.drawText(box(6315, 885, 1500, 240), Qt::AlignRight | flags, QStringLiteral("2026-03-15"));
        p.drawText(box(7890, 885, 840, 240), Qt::AlignRight | flags, QStringLiteral("08:30:05"));
        rule(1140);
        for (const auto &c : d.columns)
            p.drawText(box(c.captionLeft, 1200, c.captionWidth, 240), int(c.alignment) | flags, c.caption);
        rule(1455);
        y = d.pageHeaderHeight;
    };
    header();
    double sums[4] = {};
    for (int r = 0; r < rows.RecordCount(); ++r) {
        if (y + d.detailHeight > pageHeight)
            header();
        for (int i = 0; i < d.columns.size(); ++i) {
            const auto &c = d.columns[i];
            const QVariant &v = rows.value(r, columns[i]);
            const QString s = c.format == Reports::Format::General ? v.toString()
                              : QString::number(v.toDouble(), 'f', c.format == Reports::Format::Decimals1 ? 1 : 2);
            p.drawText(box(c.valueLeft, y + 30, c.valueWidth, 240), int(c.alignment) | flags, s);
        }
        sums[0] += rows.number(r, 3);
        sums[1] += rows.number(r, 5);
        sums[2] += rows.number(r, 11);
        sums[3] += rows.number(r, 12);
        y += d.detailHeight;
    }
    if (y + d.footerHeight > pageHeight)
        header();
    rule(y + 15);
    p.drawText(box(0, y + 75, 690, 240), Qt::AlignLeft | flags, QStringLiteral("合计:"));
    p.drawText(box(555, y + 75, 600, 240), Qt::AlignLeft | flags, QString::number(rows.RecordCount()));
    const int lefts[4] = {1320, 3345, 5520, 6510};
    for (int i = 0; i < 4; ++i)
        p.drawText(box(lefts[i], y + 75, 1000, 240), Qt::AlignLeft | flags, QString::number(sums[i], 'f', 2));
    return pages;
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
    fillFertilizing(path, Rows, 10);
    if (!Database::open(path).ok)
        return 1;

    DataEnvironment1 &environment = DataEnvironment1::instance();
    QElapsedTimer t;
    t.start();
    if (!environment.open(QStringLiteral("sfb")))
        return 1;
    const double readTime = seconds(t);
    const RecordSet &rows = *environment.recordSet(QStringLiteral("rssfb"));
    const Reports::ReportDefinition &report = *Reports::definition(QStringLiteral("DataReportSFB"));
    const QDateTime printedAt(QDate(2026, 3, 15), QTime(8, 30, 5));

    // Each side twice, in turns; the faster run of each counts.
    double rendererTime = 1e300, bareTime = 1e300;
    int rendererPages = 0, barePages = 0;
    for (int round = 0; round < 2; ++round) {
        {
            std::unique_ptr<QPrinter> printer(pdfPrinter(dir.filePath(QStringLiteral("bare.pdf"))));
            t.restart();
            barePages = bareLoop(report, rows, *printer);
            printer.reset(); // the file is finished when the painter and printer end
            bareTime = std::min(bareTime, seconds(t));
        }
        {
            std::unique_ptr<QPrinter> printer(pdfPrinter(dir.filePath(QStringLiteral("report.pdf"))));
            t.restart();
            rendererPages = Reports::Renderer(report, rows, printedAt).render(*printer);
            printer.reset();
            rendererTime = std::min(rendererTime, seconds(t));
        }
    }

    // The preview window: laid out once when it is first shown.
    t.restart();
    int previewPages = 0;
    {
        ReportPreview preview(report, rows);
        preview.show();
        QApplication::processEvents();
        previewPages = preview.pageCount();
    }
    const double previewTime = seconds(t);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMb = double(usage.ru_maxrss) / 1024.0;

    std::printf("rows in sfb:                          %d (read through the data environment in %.3f s)\n",
                rows.RecordCount(), readTime);
    std::printf("DataReportSFB to PDF (renderer):      %7.3f s  %d pages  %.0f KB\n", rendererTime, rendererPages,
                QFileInfo(dir.filePath(QStringLiteral("report.pdf"))).size() / 1024.0);
    std::printf("bare QPainter loop, same texts:       %7.3f s  %d pages  %.0f KB\n", bareTime, barePages,
                QFileInfo(dir.filePath(QStringLiteral("bare.pdf"))).size() / 1024.0);
    std::printf("ratio renderer / bare loop:           %7.2f    (target <= 1.5)\n", rendererTime / bareTime);
    std::printf("preview window opened and laid out:   %7.3f s  %d pages\n", previewTime, previewPages);
    std::printf("peak memory (ru_maxrss):              %7.1f MB (target < 300 MB)\n", peakMb);
    for (const QString &m : ui.messageTexts())
        std::printf("message: %s\n", qPrintable(m));
    environment.closeAll();
    Database::close();
    return 0;
}
