#include "help/mixingcharts.h"

#include <utility>

namespace MixingCharts {

QChar symbol(Mix mix)
{
    switch (mix) {
    case Mix::Yes: return QChar(0x25CB);     // ○
    case Mix::Shortly: return QChar(0x25CF); // ●
    case Mix::No: return QChar(0x00D7);      // ×
    }
    return {};
}

QString meaning(Mix mix)
{
    switch (mix) {
    case Mix::Yes: return QStringLiteral("可以混用");
    case Mix::Shortly: return QStringLiteral("可以暂时混合，但要随混随用，不宜久放");
    case Mix::No: return QStringLiteral("不能混用");
    }
    return {};
}

Mix Chart::mark(int a, int b) const
{
    if (a < b)
        std::swap(a, b);
    const QChar c = rows.at(a).at(b);
    for (Mix m : {Mix::Yes, Mix::Shortly, Mix::No})
        if (symbol(m) == c)
            return m;
    return Mix::No;
}

const Chart &fertilizers()
{
    // Ammonium nitrogen loses ammonia with anything alkaline (ash, lime, calcium magnesium phosphate);
    // alkaline matter also locks up the phosphate of superphosphate; ammonium nitrate and urea together,
    // and with superphosphate, take up water and cake.
    static const Chart chart{
        QStringLiteral("常用肥料混用表"),
        {QStringLiteral("硫酸铵"), QStringLiteral("氯化铵"), QStringLiteral("碳酸氢铵"), QStringLiteral("硝酸铵"),
         QStringLiteral("尿素"), QStringLiteral("过磷酸钙"), QStringLiteral("钙镁磷肥"), QStringLiteral("磷矿粉"),
         QStringLiteral("磷酸二铵"), QStringLiteral("硫酸钾"), QStringLiteral("氯化钾"), QStringLiteral("草木灰"),
         QStringLiteral("石灰"), QStringLiteral("人粪尿"), QStringLiteral("厩肥、堆肥")},
        {
            QString(),
            QStringLiteral("○"),
            QStringLiteral("●●"),
            QStringLiteral("●●●"),
            QStringLiteral("○○●×"),
            QStringLiteral("○○●●●"),
            QStringLiteral("××××●●"),
            QStringLiteral("○○○○○○○"),
            QStringLiteral("○○●●○○×○"),
            QStringLiteral("○○○○○○○○○"),
            QStringLiteral("○○○●○○○○○○"),
            QStringLiteral("××××××○××○○"),
            QStringLiteral("××××××○××○○○"),
            QStringLiteral("○○●●○○×○○○○××"),
            QStringLiteral("○○●●○○○○○○○××○"),
        }};
    return chart;
}

const Chart &pesticidesAndFertilizers()
{
    // Bordeaux mixture, lime sulphur and rosin soap are alkaline and go with nothing else; the others are
    // neutral or acid and mostly go together. Ethephon breaks down unless the liquid stays acid.
    static const Chart chart{
        QStringLiteral("农药、调节剂和肥料混用表"),
        {QStringLiteral("波尔多液"), QStringLiteral("石硫合剂"), QStringLiteral("松脂合剂"),
         QStringLiteral("有机磷杀虫剂（敌百虫、辛硫磷等）"), QStringLiteral("菊酯类杀虫剂（高效氯氰菊酯等）"),
         QStringLiteral("吡虫啉、啶虫脒"), QStringLiteral("阿维菌素"), QStringLiteral("代森锰锌"),
         QStringLiteral("多菌灵、甲基硫菌灵"), QStringLiteral("赤霉素"), QStringLiteral("乙烯利"),
         QStringLiteral("萘乙酸"), QStringLiteral("尿素"), QStringLiteral("磷酸二氢钾")},
        {
            QString(),
            QStringLiteral("×"),
            QStringLiteral("××"),
            QStringLiteral("×××"),
            QStringLiteral("×××○"),
            QStringLiteral("×××○○"),
            QStringLiteral("×××○○○"),
            QStringLiteral("×××○○○○"),
            QStringLiteral("×××○○○○○"),
            QStringLiteral("×××○○○○○○"),
            QStringLiteral("×××●●●●●●×"),
            QStringLiteral("×××○○○○○○○●"),
            QStringLiteral("×××○○○○○○○●○"),
            QStringLiteral("×××○○○○○○○●○○"),
        }};
    return chart;
}

QStringList problems(const Chart &chart)
{
    QStringList found;
    if (chart.rows.size() != chart.items.size())
        found << QStringLiteral("%1: %2 rows for %3 items").arg(chart.name).arg(chart.rows.size()).arg(chart.items.size());
    const QString symbols = QString(symbol(Mix::Yes)) + symbol(Mix::Shortly) + symbol(Mix::No);
    for (int i = 0; i < chart.rows.size(); ++i) {
        const QString &row = chart.rows.at(i);
        if (row.size() != i)
            found << QStringLiteral("%1: row %2 has %3 marks").arg(chart.name).arg(i).arg(row.size());
        for (QChar c : row)
            if (!symbols.contains(c))
                found << QStringLiteral("%1: row %2 has the mark %3").arg(chart.name).arg(i).arg(c);
    }
    return found;
}

QString html(const Chart &chart)
{
    QString out = QStringLiteral("<table class=\"mixing\" border=\"1\" cellspacing=\"0\" cellpadding=\"5\">");
    const int n = int(chart.items.size());
    // Column numbers on top: column j lies under the name of item j.
    out += QStringLiteral("<tr>");
    for (int j = 0; j < n; ++j)
        out += QStringLiteral("<th class=\"number\">%1</th>").arg(j + 1);
    out += QStringLiteral("</tr>");
    for (int i = 0; i < n; ++i) {
        out += QStringLiteral("<tr>");
        for (int j = 0; j < i; ++j) {
            const Mix m = chart.mark(i, j);
            out += QStringLiteral("<td class=\"mark%1\" align=\"center\">%2</td>").arg(int(m)).arg(symbol(m));
        }
        out += QStringLiteral("<th class=\"item\" align=\"left\" colspan=\"%1\">%2. %3</th>")
                   .arg(n - i)
                   .arg(i + 1)
                   .arg(chart.items.at(i).toHtmlEscaped());
        out += QStringLiteral("</tr>");
    }
    out += QStringLiteral("</table><p class=\"legend\">");
    for (Mix m : {Mix::Yes, Mix::Shortly, Mix::No})
        out += QStringLiteral("<b>%1</b> %2&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;").arg(symbol(m), meaning(m));
    out += QStringLiteral("</p>");
    return out;
}

} // namespace MixingCharts
