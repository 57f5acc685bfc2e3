/*
 * Draws pay slips onto a paged device, with each one laid out in millimetres and turned into
 * device units through the device's logical DPI. render runs a SlipCanvas twice for each slip:
 * first with drawing off, to count the pages the slip takes, then with that count, so every footer
 * can say how many pages there are. The canvas keeps a running vertical position. Each block asks
 * need() for its height and starts a new page when it would cross the body above the footer. A
 * drawn-page counter shared by all the canvases decides when the device is given a new page, so
 * each slip after the first begins on a fresh one.
 */
#include "labour/payslip.h"

#include "data/numbers.h"
#include "reports/reportpreview.h"
#include "shell/appsetup.h"
#include "shell/uiservices.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace PaySlip {
namespace {

// Millimetres.
constexpr double RowHeight = 6;
// Least height of a table's header row; rowHeight raises it when a header wraps to more lines.
constexpr double HeaderHeight = 7;
// Inset on each side of a cell's text; a cell's text gets its column width less twice this, and a
// row's height adds twice this to its tallest text.
constexpr double CellPadding = 1.2;
// Strip kept below the body for the page line; m_bodyHeight is the page height less this, and
// startPage draws the footer in its last 6 mm.
constexpr double FooterHeight = 9;

QString money(double value)
{
    return Numbers::toMoneyText(value);
}

// A quantity left empty where there is none, so that a day's work and a picker's crates read apart.
QString quantity(double value)
{
    // Compared exactly with zero: a line of 0 days and 12 pieces shows an empty 天数 cell and 12
    // under 件数.
    return value == 0 ? QString() : Numbers::toText(value);
}

// A rate appears only beside a non-zero quantity, so a 计日 line with days 1 and pieces 0 shows its
// day rate and leaves the piece rate empty.
QString rate(double quantity, double value)
{
    return quantity == 0 ? QString() : money(value);
}

// Every font on the slip starts from the application's Song face, with only its size and weight
// changed here.
QFont font(double points, bool bold = false)
{
    QFont f = AppSetup::songFont();
    f.setPointSizeF(points);
    f.setBold(bold);
    // Digits beside Latin letters reach the PDF without their characters when shaped; the slip's texts need
    // no shaping.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// share is the column's fraction of the page width before columnWidths widens narrow headers;
// number right-aligns the column's body cells. Both tables' shares add up to 1.
struct TableColumn {
    QString header;
    double share; // of the table's width
    bool number;
};

// bold marks the totals row, which is drawn in the bold cell font.
struct TableRow {
    QStringList cells;
    bool bold = false;
};

// One slip laid out in millimetres from the top of its first page. The same code measures (counting the
// pages, so that each page can say how many there are) and draws.
class SlipCanvas {
public:
    // m_unitX and m_unitY are device units per millimetre, e.g. 600 dpi / 25.4 ≈ 23.6. Every
    // position passed around is in millimetres and is converted only in box() and the
    // measurements. drawnOnDevice counts the pages already drawn on the device by any canvas.
    SlipCanvas(QPainter &painter, QPagedPaintDevice &device, const Wages::Slip &slip, int *drawnOnDevice)
        : m_painter(painter)
        , m_device(device)
        , m_slip(slip)
        , m_drawn(drawnOnDevice)
        , m_unitX(device.logicalDpiX() / 25.4)
        , m_unitY(device.logicalDpiY() / 25.4)
        , m_width(device.width() / m_unitX)
        , m_bodyHeight(device.height() / m_unitY - FooterHeight)
        , m_text(font(10.5))
        , m_bold(font(10.5, true))
        , m_cell(font(9.5))
        , m_cellBold(font(9.5, true))
    {
    }

    // Lays the slip out; drawing only when the page count is known. Returns the slip's pages.
    int layOut(int pages)
    {
        m_pages = pages;
        // A count of 0 is the measuring pass: text, rule and startPage skip all painting and new
        // pages, and only m_page and m_y move. The return value then becomes the count for the
        // drawing pass.
        m_draw = pages > 0;
        m_page = 0;
        // The first page is started here, so m_page is 1 before anything is placed and the page
        // count that is returned is at least 1.
        startPage();
        title();
        fields();
        section(QStringLiteral("用工明细"));
        linesTable();
        section(QStringLiteral("预支和付款"));
        paymentsTable();
        totals();
        signature();
        return m_page;
    }

private:
    QRectF box(double x, double y, double w, double h) const
    {
        return {x * m_unitX, y * m_unitY, w * m_unitX, h * m_unitY};
    }

    void text(double x, double y, double w, double h, const QString &s, const QFont &f,
              Qt::Alignment alignment = Qt::AlignLeft, bool wrap = false)
    {
        // Empty texts are never painted, so empty cells and missing values cost nothing but their
        // space.
        if (!m_draw || s.isEmpty())
            return;
        m_painter.setFont(f);
        // Text is always centred vertically in its box; wrap lets table cells break over lines
        // within the height that rowHeight measured for them.
        m_painter.drawText(box(x, y, w, h), int(alignment | Qt::AlignVCenter) | (wrap ? Qt::TextWordWrap : 0), s);
    }

    // The height a text takes in a width, wrapped; one line when it fits.
    double heightOf(const QString &s, const QFont &f, double w) const
    {
        // Measured against the device, so sizes match the resolution that is drawn on. The very
        // tall rectangle keeps the wrapped bounding box from being cut off at any height.
        const QFontMetricsF metrics(f, &m_device);
        if (metrics.horizontalAdvance(s) <= w * m_unitX)
            return metrics.height() / m_unitY;
        return metrics.boundingRect(QRectF(0, 0, w * m_unitX, 1e6), Qt::TextWordWrap, s).height() / m_unitY;
    }

    void rule(double x1, double y1, double x2, double y2, double widthMm = 0.2)
    {
        if (!m_draw)
            return;
        QPen pen(Qt::black);
        // Line widths are given in millimetres and scaled with the horizontal unit.
        pen.setWidthF(widthMm * m_unitX);
        m_painter.setPen(pen);
        m_painter.drawLine(box(x1, y1, 0, 0).topLeft(), box(x2, y2, 0, 0).topLeft());
    }

    void startPage()
    {
        ++m_page;
        m_y = 0;
        if (!m_draw)
            return;
        // The first page of the device is opened by QPainter::begin; later ones, including the
        // first page of each slip after the first, need newPage. m_drawn is shared for that
        // reason.
        if (*m_drawn > 0)
            m_device.newPage();
        ++*m_drawn;
        const QFont small = font(9);
        m_painter.setPen(Qt::black);
        text(0, m_bodyHeight + FooterHeight - 6, m_width, 6,
             QStringLiteral("%1　%2　%3　第 %4 页，共 %5 页")
                 .arg(Title, m_slip.sums.name, m_slip.period.text())
                 .arg(m_page)
                 .arg(m_pages),
             small, Qt::AlignHCenter);
    }

    // Moves to a new page unless the height fits on this one.
    bool need(double height)
    {
        // Returns true when it started a new page, so callers can repeat what belongs at a page's
        // top, such as a table header.
        if (m_y + height <= m_bodyHeight)
            return false;
        startPage();
        return true;
    }

    void title()
    {
        text(0, m_y, m_width, 12, Title, font(18, true), Qt::AlignHCenter);
        // The 12 mm title box plus 1 mm before the next line; the producer line takes 8 mm and is
        // left out when empty.
        m_y += 13;
        if (!m_slip.producer.isEmpty()) {
            text(0, m_y, m_width, 6, m_slip.producer, m_text, Qt::AlignHCenter);
            m_y += 8;
        }
    }

    void fields()
    {
        const Wages::WorkerSums &s = m_slip.sums;
        const QList<std::pair<QString, QString>> pairs{
            {QStringLiteral("工人姓名"), s.name},      {QStringLiteral("联系电话"), s.phone},
            {QStringLiteral("班组"), s.crew},          {QStringLiteral("结算期间"), m_slip.period.text()},
            {QStringLiteral("状态"), Wages::stateText(s.state)},
        };
        const double half = m_width / 2;
        const double caption = 24;
        for (int i = 0; i < pairs.size(); ++i) {
            // Pairs alternate between the left and right halves. With five pairs, i=0 and 1 share
            // the first row, 2 and 3 the second, and 4 sits alone on a third row because it is the
            // last. That gives 3 rows of RowHeight.
            const double x = (i % 2) * half;
            text(x, m_y, caption, RowHeight, pairs[i].first + QStringLiteral("："), m_bold);
            text(x + caption, m_y, half - caption, RowHeight, pairs[i].second, m_text);
            if (i % 2 == 1 || i == pairs.size() - 1)
                m_y += RowHeight;
        }
    }

    void section(const QString &caption)
    {
        // A heading is never left alone at the foot of a page.
        need(10 + HeaderHeight + RowHeight);
        m_y += 3;
        text(0, m_y, m_width, 7, caption, font(12, true));
        m_y += 8;
    }

    // The columns' widths in millimetres: their shares of the table, widened where a header would not fit on
    // one line ("日工资(元/天)" must not break at its slash), the room taken from the columns that have some to
    // spare. On paper too narrow for every header on one line the shares stand and headers wrap.
    QList<double> columnWidths(const QList<TableColumn> &columns) const
    {
        const QFontMetricsF metrics(m_cellBold, &m_device);
        QList<double> widths, least;
        double needed = 0;
        for (const TableColumn &c : columns) {
            widths << c.share * m_width;
            // Half a millimetre more than measured: the text engine's layout is not the metrics' to the point.
            least << metrics.horizontalAdvance(c.header) / m_unitX + 2 * CellPadding + 0.5;
            needed += least.last();
        }
        // When the headers cannot all fit on one line together, no column is widened and the
        // headers wrap in their share widths.
        if (needed > m_width)
            return widths;
        double missing = 0, spare = 0;
        for (int c = 0; c < widths.size(); ++c) {
            if (widths[c] < least[c])
                missing += least[c] - widths[c];
            else
                spare += widths[c] - least[c];
        }
        // Columns at least as wide as their header give up room in proportion to their own spare,
        // so together they give up exactly what the narrow columns gain. Nothing changes when no
        // header is too wide.
        for (int c = 0; c < widths.size() && missing > 0; ++c)
            widths[c] = widths[c] < least[c] ? least[c]
                                             : widths[c] - (widths[c] - least[c]) * missing / spare;
        return widths;
    }

    void tableRow(const QList<TableColumn> &columns, const QStringList &cells, const QFont &f, double height,
                  bool shaded)
    {
        // Shaded rows are header rows: grey behind them, and text centred instead of following the
        // column's alignment.
        if (m_draw && shaded)
            m_painter.fillRect(box(0, m_y, m_width, height), QColor(0xEE, 0xEE, 0xEE));
        double x = 0;
        // Each row draws its top and bottom lines and a line left of every column plus one at the
        // right edge. Adjacent rows draw their shared line twice.
        rule(0, m_y, m_width, m_y);
        const QList<double> widths = columnWidths(columns);
        for (int c = 0; c < columns.size(); ++c) {
            const double w = widths[c];
            rule(x, m_y, x, m_y + height);
            text(x + CellPadding, m_y, w - 2 * CellPadding, height, cells.value(c), f,
                 shaded ? Qt::AlignHCenter : columns[c].number ? Qt::AlignRight : Qt::AlignLeft, true);
            x += w;
        }
        rule(m_width, m_y, m_width, m_y + height);
        m_y += height;
        rule(0, m_y, m_width, m_y);
    }

    // A row as tall as its longest cell wraps to, at least the given height.
    double rowHeight(const QList<TableColumn> &columns, const QStringList &cells, const QFont &f, double least) const
    {
        double height = least;
        const QList<double> widths = columnWidths(columns);
        for (int c = 0; c < columns.size(); ++c)
            if (!cells.value(c).isEmpty())
                height = std::max(height, heightOf(cells[c], f, widths[c] - 2 * CellPadding) + 2 * CellPadding);
        return height;
    }

    void table(const QList<TableColumn> &columns, const QList<TableRow> &rows)
    {
        QStringList headers;
        for (const TableColumn &c : columns)
            headers << c.header;
        // The header's height is measured once and reused for every repeat of the header after a
        // page break.
        const double headerHeight = rowHeight(columns, headers, m_cellBold, HeaderHeight);
        tableRow(columns, headers, m_cellBold, headerHeight, true);
        for (const TableRow &row : rows) {
            const QFont &f = row.bold ? m_cellBold : m_cell;
            const double height = rowHeight(columns, row.cells, f, RowHeight);
            // A row that does not fit goes to a new page, where the header is drawn again above
            // it. The first header needs no check because section() already reserved room for it
            // and one row.
            if (need(height))
                tableRow(columns, headers, m_cellBold, headerHeight, true);
            tableRow(columns, row.cells, f, height, false);
        }
    }

    void empty(const QString &said)
    {
        text(0, m_y, m_width, RowHeight, said, m_text);
        m_y += RowHeight;
    }

    void linesTable()
    {
        if (m_slip.lines.isEmpty())
            return empty(QStringLiteral("本期没有用工记录。"));
        const Wages::WorkerSums &s = m_slip.sums;
        // The worker's piece unit goes into the pieces header, e.g. a unit 筐 gives the header
        // 件数(筐); with no unit the header stays bare.
        const QString unit = s.unit.isEmpty() ? QString() : QStringLiteral("(%1)").arg(s.unit);
        const QList<TableColumn> columns{
            {QStringLiteral("日期"), 0.13, false},          {QStringLiteral("园地"), 0.17, false},
            {QStringLiteral("工作内容"), 0.13, false},      {QStringLiteral("天数"), 0.08, true},
            {QStringLiteral("日工资(元/天)"), 0.13, true},  {QStringLiteral("件数") + unit, 0.10, true},
            {QStringLiteral("计件单价(元)"), 0.12, true},   {QStringLiteral("金额(元)"), 0.14, true},
        };
        QList<TableRow> rows;
        rows.reserve(m_slip.lines.size() + 1);
        for (const Wages::Line &l : m_slip.lines)
            rows.append({{l.date, l.plot, l.work, quantity(l.days), rate(l.days, l.dayRate), quantity(l.pieces),
                          rate(l.pieces, l.pieceRate), money(l.amount)}});
        // Totals print days and pieces even when they are zero, unlike the lines, and leave the
        // rate columns empty since a period can mix rates.
        rows.append({{QStringLiteral("合计"), {}, {}, Numbers::toText(s.days), {}, Numbers::toText(s.pieces), {},
                      money(s.earned)},
                     true});
        table(columns, rows);
    }

    void paymentsTable()
    {
        if (m_slip.payments.isEmpty())
            return empty(QStringLiteral("本期没有预支和付款记录。"));
        const QList<TableColumn> columns{
            {QStringLiteral("日期"), 0.17, false},
            {QStringLiteral("类别"), 0.12, false},
            {QStringLiteral("金额(元)"), 0.17, true},
            {QStringLiteral("备注"), 0.54, false},
        };
        QList<TableRow> rows;
        for (const Wages::Payment &p : m_slip.payments)
            rows.append({{p.date, p.kind, money(p.amount), p.memo}});
        table(columns, rows);
    }

    void totals()
    {
        const Wages::WorkerSums &s = m_slip.sums;
        const double owed = s.owed();
        // Overpayment is judged on the amount as formatted, so the caption and the shown figure
        // agree in sign. The figure is then printed without its minus under 多付.
        const bool overpaid = money(owed).startsWith(QLatin1Char('-'));
        const QList<std::pair<QString, QString>> lines{
            {QStringLiteral("计日工资"), money(s.dayWages)},
            {QStringLiteral("计件工资"), money(s.pieceWages)},
            {QStringLiteral("应得工资"), money(s.earned)},
            {QStringLiteral("预支"), money(s.advances)},
            {QStringLiteral("已结算"), money(s.settlements)},
            {QStringLiteral("已付合计"), money(s.paid())},
            {overpaid ? QStringLiteral("多付") : QStringLiteral("欠付"), money(overpaid ? -owed : owed)},
        };
        // The totals stay together.
        need(11 + lines.size() * RowHeight);
        m_y += 3;
        text(0, m_y, m_width, 7, QStringLiteral("合计"), font(12, true));
        m_y += 8;
        for (int i = 0; i < lines.size(); ++i) {
            const bool last = i == lines.size() - 1;
            text(0, m_y, 24, RowHeight, lines[i].first + QStringLiteral("："), m_bold);
            // Amounts are right-aligned in the 24–60 mm column; the last line, what is owed or
            // overpaid, is bold with a heavier rule beneath it.
            text(24, m_y, 36, RowHeight, lines[i].second + QStringLiteral(" 元"), last ? m_bold : m_text, Qt::AlignRight);
            if (last)
                rule(24, m_y + RowHeight, 60, m_y + RowHeight, 0.3);
            m_y += RowHeight;
        }
    }

    void signature()
    {
        // The 14 mm gap left for signing and the line itself move to a new page together.
        need(22);
        m_y += 14;
        text(0, m_y, m_width, RowHeight, SignatureLine, m_text);
        m_y += RowHeight;
    }

    QPainter &m_painter;
    QPagedPaintDevice &m_device;
    const Wages::Slip &m_slip;
    // Shared with every other canvas of the same render call; counts device pages drawn, not pages
    // of this slip.
    int *m_drawn;
    double m_unitX, m_unitY;
    double m_width, m_bodyHeight;
    QFont m_text, m_bold, m_cell, m_cellBold;
    bool m_draw = false;
    // Page total known from the measuring pass, printed in each footer; 0 while measuring.
    int m_pages = 0;
    int m_page = 0;
    double m_y = 0;
};

} // namespace

int render(QPagedPaintDevice &device, const QList<Wages::Slip> &slips)
{
    // No slips gives no pages, and the painter is never begun.
    if (slips.isEmpty())
        return 0;
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    int drawn = 0;
    for (const Wages::Slip &slip : slips) {
        SlipCanvas canvas(painter, device, slip, &drawn);
        // The inner call measures the slip and returns its page count; the outer call draws it
        // with that count in every footer. Both passes run the same layout code, so they break
        // pages in the same places.
        canvas.layOut(canvas.layOut(0));
    }
    // The PDF engine writes its file's tail on end(); slips whose file could not be finished are none.
    return painter.end() ? drawn : 0;
}

void preview(QWidget *parent, const QList<Wages::Slip> &slips)
{
    // The caption names the worker for a single slip and gives the number of workers otherwise.
    const QString caption = slips.size() == 1 ? QStringLiteral("%1（%2）").arg(Title, slips.first().sums.name)
                                              : QStringLiteral("%1（%2人）").arg(Title).arg(slips.size());
    // The slips are captured by value in the function that renders the document, so the preview
    // does not depend on the caller's list.
    ReportPreview window(ReportPreview::Document{QStringLiteral("PaySlipPreview"), caption, {},
                                                 [slips](QPagedPaintDevice &device) { return render(device, slips); }},
                         parent);
    Ui::services().execDialog(&window);
}

} // namespace PaySlip
