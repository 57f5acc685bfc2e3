#include "harvest/certificateprint.h"

#include "data/dates.h"
#include "data/numbers.h"
#include "reports/reportpreview.h"
#include "reports/reportrenderer.h"
#include "shell/appsetup.h"
#include "shell/uiservices.h"

#include <QPagedPaintDevice>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>

#include <qrencode.h>

#include <memory>

namespace CertificatePrint {
namespace {

using Certificates::Certificate;

constexpr double Padding = 4;      // mm from the part's edge to its text
constexpr double BorderInset = 1.5; // mm from the part's edge to its frame
constexpr double QrSize = 27;      // mm, quiet zone included
constexpr double SheetGap = 6;     // mm between the rows of a sheet
constexpr double ColumnGap = 4;    // mm between the two parts of a row
constexpr double SignatureRoom = 5; // mm below the signature's caption to sign or stamp in

const QString Checked = QStringLiteral("☑");
const QString Unchecked = QStringLiteral("☐");

enum class Part { Buyer, Counterfoil };

// Millimetres in, device units out; point sizes scaled with the part.
class PartCanvas {
public:
    PartCanvas(QPainter &painter, const QPaintDevice &device, QPointF topLeftMm, double scale)
        : m_painter(painter)
        , m_unit(device.logicalDpiX() / 25.4 * scale)
        , m_unitY(device.logicalDpiY() / 25.4 * scale)
        , m_origin(topLeftMm.x() * device.logicalDpiX() / 25.4, topLeftMm.y() * device.logicalDpiY() / 25.4)
        , m_scale(scale)
    {
    }

    QRectF box(double x, double y, double w, double h) const
    {
        return {m_origin.x() + x * m_unit, m_origin.y() + y * m_unitY, w * m_unit, h * m_unitY};
    }
    double toMm(double deviceHeight) const { return deviceHeight / m_unitY; }

    QFont font(double points, bool bold = false) const
    {
        QFont f = AppSetup::songFont();
        f.setPointSizeF(points * m_scale);
        f.setBold(bold);
        // Shaped as Latin text ("HGZ20260915"), the CJK faces set digits from alternate glyphs that the PDF
        // cannot name, so a reader could neither copy nor find them; unshaped they keep their own glyphs.
        f.setStyleStrategy(QFont::PreferNoShaping);
        return f;
    }

    // A text in a box of the given width from (x, y), wrapped; returns its height in mm. Drawn only when draw.
    double text(const QString &text, double x, double y, double width, const QFont &font, bool draw,
                Qt::Alignment alignment = Qt::AlignLeft)
    {
        m_painter.setFont(font);
        const QRectF area = box(x, y, width, 1000);
        const int flags = int(alignment | Qt::AlignTop) | Qt::TextWordWrap;
        const QRectF used = m_painter.boundingRect(area, flags, text);
        if (draw)
            m_painter.drawText(area, flags, text);
        return toMm(used.height());
    }

    double textWidth(const QString &text, const QFont &font)
    {
        m_painter.setFont(font);
        return m_painter.boundingRect(box(0, 0, 1000, 100), Qt::AlignLeft | Qt::AlignTop, text).width() / m_unit;
    }

    void frame(double x, double y, double w, double h, double lineMm, Qt::PenStyle style = Qt::SolidLine)
    {
        QPen pen(Qt::black);
        pen.setWidthF(lineMm * m_unit);
        pen.setStyle(style);
        m_painter.setPen(pen);
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawRect(box(x, y, w, h));
    }

    void line(double x1, double y1, double x2, double y2, double lineMm, Qt::PenStyle style = Qt::SolidLine)
    {
        QPen pen(Qt::black);
        pen.setWidthF(lineMm * m_unit);
        pen.setStyle(style);
        m_painter.setPen(pen);
        m_painter.drawLine(box(x1, y1, 0, 0).topLeft(), box(x2, y2, 0, 0).topLeft());
    }

    // The QR code's dark modules as filled rectangles (a run of a row at a time), on white, with the quiet
    // zone of four modules that readers need inside the size.
    void qr(const CertificatePrint::QrCode &code, double x, double y, double size)
    {
        const QRectF area = box(x, y, size, size);
        m_painter.fillRect(area, Qt::white);
        const double module = area.width() / (code.width + 8);
        QPainterPath dark;
        for (int row = 0; row < code.width; ++row)
            for (int column = 0; column < code.width;) {
                if (!code.dark[row * code.width + column]) {
                    ++column;
                    continue;
                }
                int end = column;
                while (end < code.width && code.dark[row * code.width + end])
                    ++end;
                dark.addRect(area.left() + (column + 4) * module, area.top() + (row + 4) * module,
                             (end - column) * module, module);
                column = end;
            }
        m_painter.fillPath(dark, Qt::black);
    }

    void setPenBlack() { m_painter.setPen(Qt::black); }

private:
    QPainter &m_painter;
    double m_unit;
    double m_unitY;
    QPointF m_origin;
    double m_scale;
};

QString basisLine(const Certificate &c)
{
    QStringList items;
    for (const QString &basis : Certificates::bases())
        items << (c.basis.contains(basis) ? Checked : Unchecked) + basis;
    return items.join(QStringLiteral("  "));
}

// The lines of a part, label and value; the buyer is named only when typed.
QList<std::pair<QString, QString>> fields(const Certificate &c, Part part)
{
    QList<std::pair<QString, QString>> list{
        {QStringLiteral("产品名称："), c.product},
        {QStringLiteral("数量（重量）："), Certificates::quantityText(c.quantity)},
        {QStringLiteral("产地："), c.origin},
        {QStringLiteral("生产者："), c.producer},
        {QStringLiteral("联系方式："), c.contact},
        {QStringLiteral("开具日期："), Dates::toText(c.date)},
    };
    // A truckload may hold lots of several days: each harvest day is named.
    if (!c.harvestDates.isEmpty())
        list.append({QStringLiteral("采收日期："), c.harvestDates.join(QStringLiteral("、"))});
    if (part == Part::Buyer) {
        list.append({QStringLiteral("批次："), c.lotCodes.join(QStringLiteral("、"))});
    } else {
        QStringList lines;
        for (const Certificates::Line &line : c.lines)
            lines << QStringLiteral("%1（%2）").arg(line.code, Certificates::quantityText(line.weight));
        list.append({QStringLiteral("批次："), lines.isEmpty() ? c.lotCodes.join(QStringLiteral("、"))
                                                               : lines.join(QStringLiteral("、"))});
    }
    if (!c.buyer.isEmpty())
        list.append({QStringLiteral("购买方："), c.buyer});
    if (part == Part::Counterfoil)
        list.append({QStringLiteral("开具人："), c.user});
    return list;
}

// Lays one part out from its top, drawing it when draw; returns where its text ends (mm from the top).
double layoutPart(PartCanvas &canvas, const Certificate &c, Part part, bool reprint, double bodyPoints,
                  const std::optional<QrCode> &qr, bool draw)
{
    const double width = PartWidth - 2 * Padding;
    if (draw) {
        canvas.frame(BorderInset, BorderInset, PartWidth - 2 * BorderInset, PartHeight - 2 * BorderInset, 0.35);
        canvas.setPenBlack();
    }
    // The title row: which part on the left, the title in the middle, the reprint mark on the right.
    double y = Padding - 0.5;
    const QFont title = canvas.font(15, true);
    const double titleHeight = canvas.text(QStringLiteral("承诺达标合格证"), Padding, y, width, title, draw, Qt::AlignHCenter);
    const QFont small = canvas.font(7.5);
    const QString partName = part == Part::Buyer ? QStringLiteral("购货方留存") : QStringLiteral("存根");
    canvas.text(partName, Padding, y + 1.2, 24, small, draw);
    if (reprint) {
        const QFont mark = canvas.font(8, true);
        const QString text = QStringLiteral("补打（第%1次）").arg(c.reprints);
        const double markWidth = canvas.textWidth(text, mark) + 1.6;
        const double markLeft = PartWidth - Padding - markWidth;
        const double markHeight = canvas.text(text, markLeft + 0.8, y + 1.2, markWidth, mark, draw);
        if (draw) {
            canvas.frame(markLeft, y + 0.8, markWidth, markHeight + 0.8, 0.3);
            canvas.setPenBlack();
        }
    }
    y += titleHeight + 0.5;
    const QFont body = canvas.font(bodyPoints);
    const QFont bodyBold = canvas.font(bodyPoints, true);
    y += canvas.text(QStringLiteral("编号：") + c.number, Padding, y, width, bodyBold, draw, Qt::AlignRight) + 0.6;
    if (draw) {
        canvas.line(Padding, y, PartWidth - Padding, y, 0.2);
        canvas.setPenBlack();
    }
    y += 1.2;

    // The fields, beside the QR code on the buyer's part.
    const bool withQr = part == Part::Buyer && qr;
    const double fieldsWidth = withQr ? width - QrSize - 1.5 : width;
    const QList<std::pair<QString, QString>> lines = fields(c, part);
    double labelWidth = 0;
    for (const auto &[label, value] : lines)
        labelWidth = std::max(labelWidth, canvas.textWidth(label, body));
    const double qrTop = y;
    for (const auto &[label, value] : lines) {
        canvas.text(label, Padding, y, labelWidth, body, draw);
        const double height = canvas.text(value, Padding + labelWidth, y, fieldsWidth - labelWidth, body, draw);
        y += std::max(height, canvas.text(label, Padding, y, labelWidth, body, false)) + 0.5;
    }
    if (withQr) {
        if (draw)
            canvas.qr(*qr, PartWidth - Padding - QrSize, qrTop - 1, QrSize);
        y = std::max(y, qrTop - 1 + QrSize);
    }
    y += 0.6;

    // The basis, ticked, and the commitment itself.
    const double basisLabel = canvas.textWidth(QStringLiteral("承诺依据："), bodyBold);
    canvas.text(QStringLiteral("承诺依据："), Padding, y, basisLabel, bodyBold, draw);
    y += canvas.text(basisLine(c), Padding + basisLabel, y, width - basisLabel, body, draw) + 0.8;
    if (!c.reportNumber.isEmpty()) {
        QString report = QStringLiteral("检测报告编号：") + c.reportNumber;
        if (!c.laboratory.isEmpty())
            report += QStringLiteral("（检测机构：%1）").arg(c.laboratory);
        y += canvas.text(report, Padding, y, width, body, draw) + 0.6;
    }
    const QFont commitment = canvas.font(std::max(5.0, bodyPoints - 0.5));
    if (c.form < 1) {
        // Issued before the current form: printed again as it was.
        y += canvas.text(Certificates::FormerCommitmentText, Padding, y, width, commitment, draw);
        return y;
    }
    y += canvas.text(Certificates::PromiseHeading, Padding, y, width, commitment, draw);
    QStringList promises;
    for (const QString &promise : Certificates::promises())
        promises << Checked + promise;
    y += canvas.text(promises.join(QStringLiteral("  ")), Padding + 2, y, width - 2, commitment, draw) + 1.2;
    // Room for the producer's seal or signature, on each part.
    const QString signature = QStringLiteral("生产者盖章或签名：");
    const double signatureHeight = canvas.text(signature, Padding, y, width, bodyBold, draw);
    if (draw) {
        const double left = Padding + canvas.textWidth(signature, bodyBold);
        canvas.line(left, y + signatureHeight + SignatureRoom, PartWidth - Padding, y + signatureHeight + SignatureRoom, 0.2);
        canvas.setPenBlack();
    }
    return y + signatureHeight + SignatureRoom;
}

void drawPart(PartCanvas &canvas, const Certificate &c, Part part, bool reprint, const std::optional<QrCode> &qr)
{
    // The largest body text with which the part fits its card; long origins or many lots take smaller text.
    double points = 8.5;
    for (; points > 5; points -= 0.5)
        if (layoutPart(canvas, c, part, reprint, points, qr, false) <= PartHeight - Padding + 1)
            break;
    layoutPart(canvas, c, part, reprint, points, qr, true);
}

} // namespace

QString paperCaption(Paper paper)
{
    return paper == Paper::Certificate ? QStringLiteral("合格证纸（100×75毫米，每联一页）")
                                       : QStringLiteral("A4纸（每页3份，两联并排）");
}

QPageLayout pageLayout(Paper paper)
{
    // The parts are framed inside their own margins: the pages themselves have none.
    if (paper == Paper::A4Sheet)
        return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    const QPageSize card(QSizeF(PartHeight, PartWidth), QPageSize::Millimeter, QStringLiteral("合格证 100×75mm"),
                         QPageSize::ExactMatch);
    return QPageLayout(card, QPageLayout::Landscape, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

std::optional<QrCode> qrCode(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const std::unique_ptr<QRcode, void (*)(QRcode *)> encoded(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M), QRcode_free);
    if (!encoded)
        return std::nullopt;
    QrCode code;
    code.width = encoded->width;
    code.dark.resize(code.width * code.width);
    for (int i = 0; i < code.dark.size(); ++i)
        code.dark[i] = encoded->data[i] & 1;
    return code;
}

int render(QPagedPaintDevice &device, const QList<Certificate> &certificates, bool reprint)
{
    if (certificates.isEmpty())
        return 0;
    const QSizeF area = device.pageLayout().paintRect(QPageLayout::Millimeter).size();
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    painter.setRenderHint(QPainter::Antialiasing, false); // the QR modules stay sharp
    int pages = 0;
    const auto startPage = [&] {
        if (pages > 0)
            device.newPage();
        ++pages;
    };

    const double rowWidth = 2 * PartWidth + ColumnGap;
    const int rowsPerSheet = int((area.height() + SheetGap) / (PartHeight + SheetGap));
    if (area.width() >= rowWidth && rowsPerSheet >= 2) {
        // A sheet: a row per certificate, buyer's part on the left, counterfoil on the right, a dashed
        // line to cut along between them.
        const double left = (area.width() - rowWidth) / 2;
        const double top = (area.height() - rowsPerSheet * PartHeight - (rowsPerSheet - 1) * SheetGap) / 2;
        for (int i = 0; i < certificates.size(); ++i) {
            const int row = i % rowsPerSheet;
            if (row == 0)
                startPage();
            const Certificate &c = certificates[i];
            const std::optional<QrCode> qr = qrCode(Certificates::qrText(c));
            const double y = top + row * (PartHeight + SheetGap);
            PartCanvas buyer(painter, device, {left, y}, 1.0);
            drawPart(buyer, c, Part::Buyer, reprint, qr);
            PartCanvas counterfoil(painter, device, {left + PartWidth + ColumnGap, y}, 1.0);
            drawPart(counterfoil, c, Part::Counterfoil, reprint, qr);
            PartCanvas page(painter, device, {0, 0}, 1.0);
            page.line(left + PartWidth + ColumnGap / 2, y, left + PartWidth + ColumnGap / 2, y + PartHeight, 0.2,
                      Qt::DashLine);
        }
    } else {
        // A part a page, as large as the page allows, in its middle.
        const double scale = std::min(area.width() / PartWidth, area.height() / PartHeight);
        const QPointF origin((area.width() - PartWidth * scale) / 2, (area.height() - PartHeight * scale) / 2);
        for (const Certificate &c : certificates) {
            const std::optional<QrCode> qr = qrCode(Certificates::qrText(c));
            for (Part part : {Part::Buyer, Part::Counterfoil}) {
                startPage();
                PartCanvas canvas(painter, device, origin, scale);
                drawPart(canvas, c, part, reprint, qr);
            }
        }
    }
    if (!painter.end())
        return 0;
    return pages;
}

QString writePdf(const QString &path, const QList<Certificate> &certificates, Paper paper, bool reprint)
{
    return Reports::savePdf(path, QStringLiteral("承诺达标合格证"), [&](QPagedPaintDevice &device) {
        device.setPageLayout(pageLayout(paper));
        return render(device, certificates, reprint);
    });
}

void preview(QWidget *parent, const QList<Certificate> &certificates, Paper paper, bool reprint,
             std::function<void()> produced)
{
    QString caption = QStringLiteral("承诺达标合格证");
    if (certificates.size() == 1)
        caption += QLatin1Char(' ') + certificates.first().number;
    ReportPreview window(ReportPreview::Document{QStringLiteral("CertificatePreview"), caption, pageLayout(paper),
                                                 [certificates, reprint](QPagedPaintDevice &device) {
                                                     return render(device, certificates, reprint);
                                                 },
                                                 std::move(produced), QStringLiteral("合格证")},
                         parent);
    Ui::services().execDialog(&window);
}

} // namespace CertificatePrint
