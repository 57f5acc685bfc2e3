#include "reports/reportrenderer.h"

#include "data/dates.h"
#include "data/gateway.h"
#include "reports/reportvalues.h"
#include "shell/appsetup.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QVector>

namespace Reports {
namespace {

constexpr double TwipsPerPoint = 20.0;
constexpr int RuleWidth = 15; // one pixel on the screen the layouts were drawn on
constexpr qreal MinimumNarrowing = 0.85; // narrower than this a text would be hard to read: it is cut instead

QFont reportFont(double pointSize)
{
    QFont font = AppSetup::songFont();
    font.setPointSizeF(pointSize);
    return font;
}

// The painter of one report: twips in, device units out; each text kept inside its box.
class Canvas {
public:
    Canvas(QPainter &painter, QPaintDevice &device)
        : m_painter(painter)
        , m_x(device.logicalDpiX() / 1440.0)
        , m_y(device.logicalDpiY() / 1440.0)
        , m_titleFont(reportFont(TitlePointSize))
        , m_textFont(reportFont(TextPointSize))
        , m_titleMetrics(m_titleFont, &device)
        , m_textMetrics(m_textFont, &device)
    {
        QPen pen(Qt::black);
        pen.setWidthF(RuleWidth * m_y);
        m_painter.setPen(pen);
        m_painter.setFont(m_textFont);
    }

    void title(const QString &text, int left, int width)
    {
        m_painter.setFont(m_titleFont);
        draw(text, left, width, 0, ReportDefinition::TitleHeight, Qt::AlignHCenter, m_titleMetrics);
        m_painter.setFont(m_textFont);
    }

    void text(const QString &text, int left, int width, int top, Qt::Alignment alignment)
    {
        draw(text, left, width, top, ReportDefinition::BoxHeight, alignment, m_textMetrics);
    }

    void rule(int top, int width)
    {
        const double y = (top + RuleWidth / 2.0) * m_y;
        m_painter.drawLine(QPointF(0, y), QPointF(width * m_x, y));
    }

private:
    // A text a little wider than its box (a date in a box a few twips short) is narrowed to fit; one much
    // wider is cut at the box with an ellipsis. Either way it stays inside its box.
    void draw(const QString &text, int left, int width, int top, int height, Qt::Alignment alignment,
              const QFontMetricsF &metrics)
    {
        if (text.isEmpty())
            return;
        const QRectF box(left * m_x, top * m_y, width * m_x, height * m_y);
        const int flags = int(alignment | Qt::AlignVCenter) | Qt::TextSingleLine;
        const qreal textWidth = widthOf(text, metrics);
        if (textWidth <= box.width()) {
            m_painter.drawText(box, flags, text);
        } else if (textWidth * MinimumNarrowing <= box.width()) {
            m_painter.save();
            m_painter.translate(box.left(), 0);
            m_painter.scale(box.width() / textWidth, 1);
            m_painter.drawText(QRectF(0, box.top(), textWidth, box.height()), flags, text);
            m_painter.restore();
        } else {
            m_painter.drawText(box, flags, metrics.elidedText(text, Qt::ElideRight, box.width()));
        }
    }

    // Values repeat (names, dates, amounts), so the widths already measured are kept.
    qreal widthOf(const QString &text, const QFontMetricsF &metrics)
    {
        auto &widths = &metrics == &m_titleMetrics ? m_titleWidths : m_textWidths;
        auto it = widths.constFind(text);
        if (it == widths.constEnd()) {
            if (widths.size() > 20000)
                widths.clear();
            it = widths.insert(text, metrics.horizontalAdvance(text));
        }
        return it.value();
    }

    QPainter &m_painter;
    const double m_x;
    const double m_y;
    const QFont m_titleFont;
    const QFont m_textFont;
    const QFontMetricsF m_titleMetrics;
    const QFontMetricsF m_textMetrics;
    QHash<QString, qreal> m_titleWidths;
    QHash<QString, qreal> m_textWidths;
};

// Where each column and total finds its value in the record set (-1: the rows have no such column).
int columnIndex(const RecordSet &rows, const QString &name)
{
    const QStringList &names = rows.columnNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString totalText(const FooterItem &item, const RecordSet &rows)
{
    if (item.kind == FooterItem::Label)
        return item.text;
    const int column = columnIndex(rows, item.text);
    if (item.kind == FooterItem::Count)
        return formatValue(column < 0 ? 0 : countValues(rows, column), item.format);
    return formatValue(column < 0 ? 0.0 : sumValues(rows, column), item.format);
}

} // namespace

void preparePage(QPagedPaintDevice &device)
{
    const QMarginsF margins(1, 1, 1, 1);
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins, QPageLayout::Inch));
}

Renderer::Renderer(const ReportDefinition &definition, const RecordSet &rows, QDateTime printedAt)
    : m_definition(definition)
    , m_rows(rows)
    , m_printedAt(std::move(printedAt))
{
}

int Renderer::render(QPagedPaintDevice &device, const Progress &progress) const
{
    const ReportDefinition &d = m_definition;
    const int pageHeight = int(device.pageLayout().paintRect(QPageLayout::Point).height() * TwipsPerPoint);

    QVector<int> valueColumns;
    for (const Column &c : d.columns)
        valueColumns << columnIndex(m_rows, c.field);
    const QString date = Dates::toText(m_printedAt.date());
    const QString time = m_printedAt.time().toString(QStringLiteral("HH:mm:ss"));

    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    Canvas canvas(painter, device);

    int pages = 0;
    int bandTop = 0;
    auto startPage = [&] {
        if (pages > 0) {
            device.newPage();
            painter.resetTransform();
        }
        ++pages;
        canvas.title(d.caption, d.titleLeft, d.titleWidth);
        canvas.text(date, ReportDefinition::DateLeft, ReportDefinition::DateWidth, ReportDefinition::StampTop,
                    Qt::AlignRight);
        canvas.text(time, ReportDefinition::TimeLeft, ReportDefinition::TimeWidth, ReportDefinition::StampTop,
                    Qt::AlignRight);
        canvas.rule(ReportDefinition::UpperRuleTop, d.reportWidth);
        for (const Column &c : d.columns)
            canvas.text(c.caption, c.captionLeft, c.captionWidth, ReportDefinition::CaptionTop,
                        c.captionAlignment ? c.captionAlignment : c.alignment);
        canvas.rule(ReportDefinition::LowerRuleTop, d.reportWidth);
        bandTop = d.pageHeaderHeight;
    };
    // A band that does not fit below what the page holds starts the next page; on a page that holds only
    // its header it is drawn all the same, so a page too small for one line still ends.
    auto makeRoom = [&](int height, int rowsDone) {
        if (bandTop + height > pageHeight && bandTop > d.pageHeaderHeight) {
            if (progress)
                progress(rowsDone, m_rows.RecordCount());
            startPage();
        }
    };

    startPage();
    const int rowCount = m_rows.RecordCount();
    const int valueTop = d.valueTop();
    for (int r = 0; r < rowCount; ++r) {
        makeRoom(d.detailHeight, r);
        for (int i = 0; i < d.columns.size(); ++i) {
            const Column &c = d.columns[i];
            if (valueColumns[i] >= 0)
                canvas.text(formatValue(m_rows.value(r, valueColumns[i]), c.format), c.valueLeft, c.valueWidth,
                            bandTop + valueTop, c.alignment);
        }
        bandTop += d.detailHeight;
    }
    makeRoom(d.footerHeight, rowCount);
    canvas.rule(bandTop + ReportDefinition::FooterRuleTop, d.reportWidth);
    for (const FooterItem &item : d.footer)
        canvas.text(totalText(item, m_rows), item.left, item.width, bandTop + d.totalTop(), item.alignment);
    // The PDF engine writes its file's tail on end(); a page that could not be finished is no report.
    if (!painter.end())
        return 0;
    if (progress)
        progress(rowCount, rowCount);
    return pages;
}

void preparePdf(QPrinter &printer, const QString &path, const QString &title)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setDocName(title);
    printer.setCreator(QStringLiteral("ZemvarOrchard"));
    preparePage(printer);
}

QString savePdf(const QString &path, const QString &title, const std::function<int(QPagedPaintDevice &)> &draw)
{
    // Written beside the target and renamed over it only when complete (QSaveFile flushes it to the disk
    // first), so a failure leaves any earlier file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    bool drawn = false;
    {
        QPdfWriter writer(&file);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("ZemvarOrchard"));
        preparePage(writer);
        drawn = draw(writer) > 0;
    }
    if (!drawn) {
        const QString error = file.error() != QFileDevice::NoError ? file.errorString() : QString();
        file.cancelWriting();
        return error.isEmpty() ? QStringLiteral("无法生成PDF。") : error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

bool writePdf(const ReportDefinition &definition, const RecordSet &rows, const QString &path,
              const QDateTime &printedAt)
{
    const Renderer renderer(definition, rows, printedAt);
    return savePdf(path, definition.caption, [&](QPagedPaintDevice &device) { return renderer.render(device); })
        .isEmpty();
}

} // namespace Reports
