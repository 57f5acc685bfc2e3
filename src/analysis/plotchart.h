#pragma once

#include "analysis/plotledger.h"

#include "analysis/chartview.h"
#include <QStringList>

// The chart under the economics table: cost by kind as stacked bars and income as a line, per month of the
// chosen year or per year for all years, for every plot or one.
namespace Economics {

struct ChartData {
    QString title;
    QStringList categories; // "1月" … "12月", or the years; "日期不详" last when amounts have no date
    std::array<QList<double>, CostSourceCount> costs; // per cost source, one value per category
    QList<double> income;
};

// The sums per period of one year (months) or of all years (none), for whom: "全部园地" or a plot's name.
ChartData chartData(const Periods &periods, std::optional<int> year, const QString &who);

} // namespace Economics

class PlotChartView : public AnalysisChartView {
    Q_OBJECT
public:
    explicit PlotChartView(QWidget *parent = nullptr);

    void showData(const Economics::ChartData &data);
    const Economics::ChartData &data() const { return m_data; }

private:
    Economics::ChartData m_data;
};
