#include "labour/payslip.h"

#include "data/numbers.h"
#include "reports/reportpreview.h"
#include "shell/appsetup.h"
#include "shell/uiservices.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextDocument>

namespace PaySlip {
namespace {

constexpr double PointSize = 10.5; // the reports' text size

QString escaped(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

QString money(double value)
{
    return Numbers::toMoneyText(value);
}

// A quantity left empty where there is none, so that a day's work and a picker's crates read apart.
QString quantity(double value)
{
    return value == 0 ? QString() : Numbers::toText(value);
}

QString rate(double quantity, double value)
{
    return quantity == 0 ? QString() : money(value);
}

QString cell(const QString &text, bool number = false, bool bold = false)
{
    const QString shown = bold ? QStringLiteral("<b>%1</b>").arg(escaped(text)) : escaped(text);
    return number ? QStringLiteral("<td align=\"right\">%1</td>").arg(shown) : QStringLiteral("<td>%1</td>").arg(shown);
}

QString headerRow(const QStringList &headers)
{
    QString html = QStringLiteral("<tr>");
    for (const QString &h : headers)
        html += QStringLiteral("<th bgcolor=\"#eeeeee\">%1</th>").arg(escaped(h));
    return html + QStringLiteral("</tr>");
}

const QString Ruled = QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                                     "style=\"border-collapse: collapse; border-color: #808080\">");

QString linesHtml(const Wages::Slip &slip)
{
    const Wages::WorkerSums &s = slip.sums;
    if (slip.lines.isEmpty())
        return QStringLiteral("<p>本期没有用工记录。</p>");
    const QString unit = s.unit.isEmpty() ? QString() : QStringLiteral("(%1)").arg(s.unit);
    QString html = Ruled + headerRow({QStringLiteral("日期"), QStringLiteral("园地"), QStringLiteral("工作内容"),
                                      QStringLiteral("天数"), QStringLiteral("日工资(元/天)"), QStringLiteral("件数") + unit,
                                      QStringLiteral("计件单价(元)"), QStringLiteral("金额(元)")});
    for (const Wages::Line &l : slip.lines)
        html += QStringLiteral("<tr>") + cell(l.date) + cell(l.plot) + cell(l.work) + cell(quantity(l.days), true)
                + cell(rate(l.days, l.dayRate), true) + cell(quantity(l.pieces), true)
                + cell(rate(l.pieces, l.pieceRate), true) + cell(money(l.amount), true) + QStringLiteral("</tr>");
    html += QStringLiteral("<tr>") + cell(QStringLiteral("合计"), false, true) + cell({}) + cell({})
            + cell(Numbers::toText(s.days), true, true) + cell({}) + cell(Numbers::toText(s.pieces), true, true) + cell({})
            + cell(money(s.earned), true, true) + QStringLiteral("</tr>");
    return html + QStringLiteral("</table>");
}

QString paymentsHtml(const Wages::Slip &slip)
{
    if (slip.payments.isEmpty())
        return QStringLiteral("<p>本期没有预支和付款记录。</p>");
    QString html = Ruled + headerRow({QStringLiteral("日期"), QStringLiteral("类别"), QStringLiteral("金额(元)"),
                                      QStringLiteral("备注")});
    for (const Wages::Payment &p : slip.payments)
        html += QStringLiteral("<tr>") + cell(p.date) + cell(p.kind) + cell(money(p.amount), true) + cell(p.memo)
                + QStringLiteral("</tr>");
    return html + QStringLiteral("</table>");
}

QString totalsHtml(const Wages::WorkerSums &s)
{
    const double owed = s.owed();
    const bool overpaid = Numbers::toMoneyText(owed).startsWith(QLatin1Char('-'));
    const QList<std::pair<QString, QString>> totals{
        {QStringLiteral("计日工资"), money(s.dayWages)},
        {QStringLiteral("计件工资"), money(s.pieceWages)},
        {QStringLiteral("应得工资"), money(s.earned)},
        {QStringLiteral("预支"), money(s.advances)},
        {QStringLiteral("已结算"), money(s.settlements)},
        {QStringLiteral("已付合计"), money(s.paid())},
        {overpaid ? QStringLiteral("多付") : QStringLiteral("欠付"), money(overpaid ? -owed : owed)},
    };
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"3\">");
    for (const auto &[caption, value] : totals)
        html += QStringLiteral("<tr><td><b>%1：</b></td><td align=\"right\">%2 元</td></tr>")
                    .arg(escaped(caption), escaped(value));
    return html + QStringLiteral("</table>");
}

QFont slipFont()
{
    QFont font = AppSetup::songFont();
    font.setPointSizeF(PointSize);
    // Digits beside Latin letters reach the PDF without their characters when shaped; the slip's texts
    // need no shaping.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

} // namespace

QString html(const Wages::Slip &slip)
{
    const Wages::WorkerSums &s = slip.sums;
    QString html = QStringLiteral("<html><body><h1 align=\"center\">%1</h1>").arg(escaped(Title));
    if (!slip.producer.isEmpty())
        html += QStringLiteral("<p align=\"center\">%1</p>").arg(escaped(slip.producer));
    const QList<std::pair<QString, QString>> fields{
        {QStringLiteral("工人姓名"), s.name},          {QStringLiteral("联系电话"), s.phone},
        {QStringLiteral("班组"), s.crew},              {QStringLiteral("结算期间"), slip.period.text()},
        {QStringLiteral("状态"), Wages::stateText(s.state)},       {QString(), QString()},
    };
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\">");
    for (int i = 0; i < fields.size(); i += 2) {
        html += QStringLiteral("<tr>");
        for (int j = i; j < i + 2; ++j)
            html += fields[j].first.isEmpty()
                        ? QStringLiteral("<td></td><td></td>")
                        : QStringLiteral("<td width=\"14%\"><b>%1：</b></td><td width=\"36%\">%2</td>")
                              .arg(escaped(fields[j].first), escaped(fields[j].second));
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table>");
    html += QStringLiteral("<h3>用工明细</h3>") + linesHtml(slip);
    html += QStringLiteral("<h3>预支和付款</h3>") + paymentsHtml(slip);
    html += QStringLiteral("<h3>合计</h3>") + totalsHtml(s);
    html += QStringLiteral("<p style=\"margin-top: 36px\">%1</p>")
                .arg(escaped(SignatureLine).replace(QLatin1Char(' '), QStringLiteral("&nbsp;")));
    return html + QStringLiteral("</body></html>");
}

int render(QPagedPaintDevice &device, const QList<Wages::Slip> &slips)
{
    if (slips.isEmpty())
        return 0;
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    const QFont font = slipFont();
    const QFontMetricsF metrics(font, &device);
    const qreal width = device.width();
    const qreal footer = metrics.height() * 2;
    const qreal pageHeight = device.height() - footer;
    int drawn = 0;
    for (const Wages::Slip &slip : slips) {
        QTextDocument document;
        // Laid out in the device's own units, so that the text measures as it prints.
        document.documentLayout()->setPaintDevice(&device);
        document.setDefaultFont(font);
        document.setHtml(html(slip));
        document.setPageSize(QSizeF(width, pageHeight));
        const int pages = document.pageCount();
        for (int page = 0; page < pages; ++page) {
            if (drawn > 0)
                device.newPage();
            ++drawn;
            painter.save();
            painter.translate(0, -page * pageHeight);
            document.drawContents(&painter, QRectF(0, page * pageHeight, width, pageHeight));
            painter.restore();
            painter.setFont(font);
            painter.drawText(QRectF(0, pageHeight + footer - metrics.height(), width, metrics.height()), Qt::AlignCenter,
                             QStringLiteral("%1　%2　%3　第 %4 页，共 %5 页")
                                 .arg(Title, slip.sums.name, slip.period.text())
                                 .arg(page + 1)
                                 .arg(pages));
        }
    }
    // The PDF engine writes its file's tail on end(); a slip whose file could not be finished is none.
    return painter.end() ? drawn : 0;
}

void preview(QWidget *parent, const QList<Wages::Slip> &slips)
{
    const QString caption = slips.size() == 1 ? QStringLiteral("%1（%2）").arg(Title, slips.first().sums.name)
                                              : QStringLiteral("%1（%2人）").arg(Title).arg(slips.size());
    ReportPreview window(ReportPreview::Document{QStringLiteral("PaySlipPreview"), caption, {},
                                                 [slips](QPagedPaintDevice &device) { return render(device, slips); }},
                         parent);
    Ui::services().execDialog(&window);
}

} // namespace PaySlip
