#include "harvest/tracerenderer.h"

#include "data/dates.h"
#include "shell/appsetup.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextDocument>

namespace Trace {
namespace {

const QString Red = QStringLiteral("#c00000");
constexpr double PointSize = 10.5; // the reports' text size

QString escaped(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// Fields two pairs to a line, the caption in bold.
QString fieldsHtml(const QList<std::pair<QString, QString>> &fields)
{
    QString html = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"3\">");
    for (int i = 0; i < fields.size(); i += 2) {
        html += QStringLiteral("<tr>");
        for (int j = i; j < i + 2; ++j) {
            if (j < fields.size())
                html += QStringLiteral("<td width=\"16%\"><b>%1：</b></td><td width=\"34%\">%2</td>")
                            .arg(escaped(fields[j].first), escaped(fields[j].second));
            else
                html += QStringLiteral("<td></td><td></td>");
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

QString tableHtml(const Section &s)
{
    if (s.rows.isEmpty())
        return QStringLiteral("<p>%1</p>").arg(escaped(s.emptyText));
    QString html = QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                                  "style=\"border-collapse: collapse; border-color: #808080\"><tr>");
    for (const QString &c : s.columns)
        html += QStringLiteral("<th bgcolor=\"#eeeeee\">%1</th>").arg(escaped(c));
    html += QStringLiteral("</tr>");
    for (const Row &row : s.rows) {
        html += QStringLiteral("<tr>");
        for (const QString &cell : row.cells)
            html += row.warning ? QStringLiteral("<td><font color=\"%1\"><b>%2</b></font></td>").arg(Red, escaped(cell))
                                : QStringLiteral("<td>%1</td>").arg(escaped(cell));
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

QString sectionHtml(const Section &s)
{
    QString body;
    if (!s.fields.isEmpty())
        body += fieldsHtml(s.fields);
    if (!s.columns.isEmpty())
        body += tableHtml(s);
    for (const QString &note : s.notes)
        body += s.prominent ? QStringLiteral("<p><font color=\"%1\">%2</font></p>").arg(Red, escaped(note))
                            : QStringLiteral("<p>%1</p>").arg(escaped(note));
    if (!s.prominent)
        return QStringLiteral("<h3>%1</h3>").arg(escaped(s.title)) + body;
    // Boxed in red, so that nobody reading the sheet passes over it.
    return QStringLiteral("<table width=\"100%\" border=\"2\" cellspacing=\"0\" cellpadding=\"6\" "
                          "style=\"border-collapse: collapse; border-color: %1; margin-top: 12px\">"
                          "<tr><td bgcolor=\"#fff0f0\"><h3><font color=\"%1\">【注意】%2</font></h3>%3</td></tr></table>")
        .arg(Red, escaped(s.title), body);
}

QFont sheetFont()
{
    QFont font = AppSetup::songFont();
    font.setPointSizeF(PointSize);
    // Shaped text (Latin letters followed by digits, as in a certificate number) reaches the PDF as glyphs
    // without their characters, so the number could not be found or copied from the file; Chinese and Latin
    // text need no shaping.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

} // namespace

QString html(const Sheet &sheet, const QDateTime &madeAt)
{
    QString html = QStringLiteral("<html><body><h1 align=\"center\">%1</h1>"
                                  "<p align=\"center\">批次编号：%2　　　制表时间：%3</p>")
                       .arg(escaped(sheet.title), escaped(sheet.lotCode),
                            escaped(madeAt.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
    for (const Section &s : sheet.sections)
        html += sectionHtml(s);
    return html + QStringLiteral("</body></html>");
}

int print(const Sheet &sheet, QPagedPaintDevice &device, const QDateTime &madeAt)
{
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    const QFont font = sheetFont();
    QTextDocument document;
    // Laid out in the device's own units, so that the text measures as it prints.
    document.documentLayout()->setPaintDevice(&device);
    document.setDefaultFont(font);
    document.setHtml(html(sheet, madeAt));
    const QFontMetricsF metrics(font, &device);
    const qreal width = device.width();
    const qreal footer = metrics.height() * 2;
    const qreal pageHeight = device.height() - footer;
    document.setPageSize(QSizeF(width, pageHeight));
    const int pages = document.pageCount();
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            device.newPage();
        painter.save();
        painter.translate(0, -page * pageHeight);
        document.drawContents(&painter, QRectF(0, page * pageHeight, width, pageHeight));
        painter.restore();
        painter.setFont(font);
        painter.drawText(QRectF(0, pageHeight + footer - metrics.height(), width, metrics.height()), Qt::AlignCenter,
                         QStringLiteral("%1　批次 %2　第 %3 页，共 %4 页")
                             .arg(sheet.title, sheet.lotCode)
                             .arg(page + 1)
                             .arg(pages));
    }
    // The PDF engine writes its file's tail on end(); a sheet whose file could not be finished is none.
    return painter.end() ? pages : 0;
}

} // namespace Trace
