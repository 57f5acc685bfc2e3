#include "analysis/plotchart.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QLineSeries>
#include <QPen>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <iterator>
#include <map>

namespace Economics {

ChartData chartData(const Periods &byPeriod, std::optional<int> year, const QString &who)
{
    QList<int> periods;
    if (year) {
        for (int m = 1; m <= 12; ++m)
            periods << m;
    } else {
        int first = 0, last = -1;
        for (const auto &[period, amounts] : byPeriod) {
            if (period <= 0)
                continue;
            first = first == 0 ? period : first;
            last = period;
        }
        for (int y = first; y <= last && first > 0; ++y)
            periods << y;
    }
    if (byPeriod.count(0))
        periods << 0;

    ChartData data;
    data.title = year ? QStringLiteral("%1年各月成本与收入 · %2").arg(*year).arg(who)
                      : QStringLiteral("历年成本与收入 · %1").arg(who);
    for (int period : periods) {
        if (period == 0)
            data.categories << QStringLiteral("日期不详");
        else
            data.categories << (year ? QStringLiteral("%1月").arg(period) : QString::number(period));
        const auto found = byPeriod.find(period);
        const Amounts amounts = found == byPeriod.end() ? Amounts{} : found->second;
        for (int s = 0; s < CostSourceCount; ++s)
            data.costs[s] << amounts[s];
        data.income << amounts[Income];
    }
    return data;
}

} // namespace Economics

PlotChartView::PlotChartView(QWidget *parent)
    : AnalysisChartView(parent)
{
}

void PlotChartView::showData(const Economics::ChartData &data)
{
    using namespace Economics;
    m_data = data;
    auto *chart = new QChart;
    chart->setTitle(data.title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignRight);

    double top = 0, bottom = 0;
    auto *costs = new QStackedBarSeries;
    costs->setName(QStringLiteral("成本"));
    // Colours of their own, none near the income line's dark red: planting, fertilizing, spraying, other work,
    // labour.
    static const QColor costColours[] = {QColor(0x6A, 0x9F, 0x3A), QColor(0xA6, 0x7C, 0x52), QColor(0x4A, 0x7F, 0xB5),
                                         QColor(0x9A, 0x9A, 0x9A), QColor(0xE8, 0xA8, 0x30)};
    static_assert(std::size(costColours) == CostSourceCount);
    for (int s = 0; s < CostSourceCount; ++s) {
        auto *set = new QBarSet(sources()[s].caption);
        set->setColor(costColours[s]);
        for (double v : data.costs[s])
            *set << v;
        costs->append(set);
    }
    for (int i = 0; i < data.categories.size(); ++i) {
        double up = 0, down = 0;
        for (int s = 0; s < CostSourceCount; ++s)
            (data.costs[s][i] >= 0 ? up : down) += data.costs[s][i];
        top = qMax(top, up);
        bottom = qMin(bottom, down);
    }
    auto *income = new QLineSeries;
    income->setName(sources()[Income].caption);
    income->setPointsVisible(true);
    // Dark and heavier than the bars, so the line reads apart from the stacked costs.
    QPen pen(QColor(0xB0, 0x20, 0x20));
    pen.setWidth(3);
    income->setPen(pen);
    income->setColor(pen.color());
    for (int i = 0; i < data.income.size(); ++i) {
        income->append(i, data.income[i]);
        top = qMax(top, data.income[i]);
        bottom = qMin(bottom, data.income[i]);
    }
    chart->addSeries(costs);
    chart->addSeries(income);

    auto *x = new QBarCategoryAxis;
    x->append(data.categories);
    auto *y = new QValueAxis;
    y->setRange(bottom, top > bottom ? top * 1.05 : bottom + 1);
    y->setLabelFormat(QStringLiteral("%.0f"));
    y->setTitleText(QStringLiteral("元"));
    y->applyNiceNumbers();
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QAbstractSeries *series : chart->series()) {
        series->attachAxis(x);
        series->attachAxis(y);
    }
    replaceChart(chart);
}
