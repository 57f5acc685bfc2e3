#include "analysis/frmydsz.h"

#include "data/keypager.h"

#include "analysis/analysiswindow.h"
#include "analysis/plotchart.h"
#include "analysis/regroupui.h"
#include "data/kinds.h"
#include "data/recordnotices.h"
#include "shell/windowfit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

using namespace Economics;
using Analysis::Column;
using Analysis::Format;
using Analysis::Row;
using Analysis::RowStyle;

namespace {

const QString OrphanMark = QStringLiteral("（园地已不存在）");
const QString OrphanTip = QStringLiteral("这些记录所属的园地已删除，或修改后换了编号；按记录中的园地名称归在一起。");
const QString AllYears = QStringLiteral("全部年份");

QList<Column> yearlyColumns()
{
    QList<Column> columns{{QStringLiteral("园地名称")},
                          {QStringLiteral("面积(亩)"), Format::Quantity},
                          {QStringLiteral("棵数"), Format::Quantity}};
    // A column per kind of cost, in the order of yearlyValues.
    for (int s = 0; s < CostSourceCount; ++s)
        columns.append({sources()[s].caption + QStringLiteral("(元)"), Format::Money});
    return columns << Column{QStringLiteral("总成本(元)"), Format::Money} << Column{QStringLiteral("收入(元)"), Format::Money}
                   << Column{QStringLiteral("采收(kg)"), Format::Quantity}
                   << Column{QStringLiteral("利润(元)"), Format::Money, true}
                   << Column{QStringLiteral("每亩利润(元)"), Format::Money, true}
                   << Column{QStringLiteral("每棵利润(元)"), Format::Money, true};
}

QList<Column> sincePlantingColumns()
{
    return {{QStringLiteral("园地名称")},
            {QStringLiteral("面积(亩)"), Format::Quantity},
            {QStringLiteral("棵数"), Format::Quantity},
            {QStringLiteral("种植年份")},
            {QStringLiteral("累计成本(元)"), Format::Money},
            {QStringLiteral("累计收入(元)"), Format::Money},
            {QStringLiteral("累计采收(kg)"), Format::Quantity},
            {QStringLiteral("累计利润(元)"), Format::Money, true},
            {QStringLiteral("回本年份")}};
}

QVariant perUnit(double value, double units)
{
    return units > 0 ? QVariant(value / units) : QVariant();
}

QString paybackText(const Payback &p)
{
    if (!p.year)
        return QStringLiteral("未回本");
    return *p.year == 0 ? QStringLiteral("日期不详") : QString::number(*p.year);
}

// A row of either view: the plot's name, area and trees (none for an orphan group), then the view's values.
Row plotRow(const QString &name, QVariant area, QVariant trees, QVariantList values, RowStyle style, QString key)
{
    Row row{{name, area, trees}, style, style == RowStyle::Orphan ? OrphanTip : QString(), std::move(key)};
    row.values << values;
    return row;
}

Row orphanRow(const QString &name, QVariantList values)
{
    return plotRow(name + OrphanMark, {}, {}, std::move(values), RowStyle::Orphan, name);
}

QVariantList yearlyValues(const Amounts &a, double area, double trees)
{
    const double p = profit(a);
    QVariantList values;
    for (int s = 0; s < CostSourceCount; ++s)
        values << a[s];
    return values << cost(a) << a[Income] << a[Harvest] << p << perUnit(p, area) << perUnit(p, trees);
}

QVariantList sincePlantingValues(const QVariant &planted, const Payback &p)
{
    return {planted, cost(p.totals), p.totals[Income], p.totals[Harvest], profit(p.totals), paybackText(p)};
}

// A page of plots read by reader, made into rows by values.
template <typename Read, typename Values>
Analysis::PageReader plotPages(Read reader, Values values)
{
    return [reader, values](int first, int count) {
        QList<Row> rows;
        const std::optional<QList<PlotSums>> plots = reader(first, count);
        if (!plots)
            return rows;
        rows.reserve(plots->size());
        for (const PlotSums &p : *plots)
            rows.append(plotRow(p.plot.name, p.plot.area, p.plot.trees, values(p), RowStyle::Normal, p.plot.id));
        return rows;
    };
}

} // namespace

frmYDSZ::frmYDSZ(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmYDSZ"));
    setWindowTitle(QStringLiteral("园地收支分析"));
    setAttribute(Qt::WA_DeleteOnClose);
    WindowFit::resizeWithin(this, {1100, 720});
    buildControls();
    // Saved, modified or deleted plots and records on them are counted at once; workers and payments
    // change no plot's figures (an entry keeps the rates it was paid at).
    connect(&RecordNotices::instance(), &RecordNotices::recordsChanged, this, [this](Kind kind) {
        if (kind == Kind::YD || Kinds::copiesPlot(kind))
            reload();
    });
}

void frmYDSZ::buildControls()
{
    auto *yearLabel = new QLabel(QStringLiteral("年份(&Y)："), this);
    cboYear = new QComboBox(this);
    cboYear->setObjectName(QStringLiteral("cboYear"));
    cboYear->setMinimumContentsLength(8);
    yearLabel->setBuddy(cboYear);
    optYearly = new QRadioButton(QStringLiteral("年度收支(&N)"), this);
    optYearly->setObjectName(QStringLiteral("optYearly"));
    optYearly->setChecked(true);
    optSincePlanting = new QRadioButton(QStringLiteral("种植以来累计(&L)"), this);
    optSincePlanting->setObjectName(QStringLiteral("optSincePlanting"));
    cmdRefresh = Analysis::button(this, QStringLiteral("cmdRefresh"), QStringLiteral("刷新(&R)"));
    cmdSaveChart = Analysis::button(this, QStringLiteral("cmdSaveChart"), QStringLiteral("保存图表(&P)…"));
    cmdClose = Analysis::button(this, QStringLiteral("cmdClose"), QStringLiteral("关闭(&X)"));
    cmdRegroup = Analysis::button(this, QStringLiteral("cmdRegroup"), QStringLiteral("归入园地(&G)…"));
    cmdRegroup->setToolTip(QStringLiteral("把所选“园地已不存在”一行的记录归入一个现有的园地。"));
    cmdRegroup->setEnabled(false);
    cmdUndoRegroup = Analysis::button(this, QStringLiteral("cmdUndoRegroup"), QStringLiteral("撤销归入(&U)…"));
    cmdUndoRegroup->setToolTip(QStringLiteral("把最近一次归入园地的记录恢复原样。"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(yearLabel);
    bar->addWidget(cboYear);
    bar->addSpacing(16);
    bar->addWidget(optYearly);
    bar->addWidget(optSincePlanting);
    bar->addStretch();
    bar->addWidget(cmdRegroup);
    bar->addWidget(cmdUndoRegroup);
    bar->addWidget(cmdRefresh);
    bar->addWidget(cmdSaveChart);
    bar->addWidget(cmdClose);

    grdPlots = new QTableView(this);
    grdPlots->setObjectName(QStringLiteral("grdPlots"));
    grdPlots->setAccessibleName(windowTitle());
    model = Analysis::setUpGrid(grdPlots, yearlyColumns(), windowTitle());

    chtPlots = new PlotChartView(this);
    chtPlots->setObjectName(QStringLiteral("chtPlots"));
    chtPlots->setAccessibleName(QStringLiteral("成本与收入图表"));

    auto *hint = new QLabel(QStringLiteral("单击园地所在的行，图表只显示该园地；单击“合计”行显示全部园地。"), this);
    hint->setObjectName(QStringLiteral("lblHint"));

    QSplitter *splitter = Analysis::gridAboveChart(this, grdPlots, chtPlots);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(splitter, 1);
    layout->addWidget(hint);

    connect(cboYear, &QComboBox::activated, this, [this] { showYear(chosenYear()); });
    connect(optYearly, &QRadioButton::clicked, this, [this] { showYear(chosenYear()); });
    connect(optSincePlanting, &QRadioButton::clicked, this, &frmYDSZ::showSincePlanting);
    connect(cmdRefresh, &QPushButton::clicked, this, &frmYDSZ::reload);
    connect(cmdSaveChart, &QPushButton::clicked, this, &frmYDSZ::saveChart);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    connect(grdPlots, &QTableView::clicked, this, [this](const QModelIndex &index) { chartRow(index.row()); });
    connect(grdPlots->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { chartRow(current.row()); });
    connect(cmdRegroup, &QPushButton::clicked, this, [this] { regroupRow(grdPlots->currentIndex().row()); });
    connect(cmdUndoRegroup, &QPushButton::clicked, this, [this] { Analysis::undoLatestRegroup(this, true); });
    // An orphan group's row offers to be put under a plot.
    grdPlots->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdPlots, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const int row = grdPlots->indexAt(at).row();
        if (!isOrphanRow(row))
            return;
        QMenu menu(this);
        menu.addAction(QStringLiteral("归入园地…"), this, [this, row] { regroupRow(row); });
        menu.exec(grdPlots->viewport()->mapToGlobal(at));
    });
}

bool frmYDSZ::isOrphanRow(int index) const
{
    return index >= 0 && index < model->rowCount() && model->row(index).style == RowStyle::Orphan;
}

bool frmYDSZ::regroupRow(int index)
{
    if (!isOrphanRow(index))
        return false;
    // The window reads again on the record notices the regroup sends.
    return Analysis::regroupPlotOrphans(this, model->row(index).key);
}

frmYDSZ *frmYDSZ::showWindow()
{
    return Analysis::showOnce<frmYDSZ>();
}

std::optional<int> frmYDSZ::chosenYear() const
{
    const int year = cboYear->currentData().toInt();
    return year > 0 ? std::optional<int>(year) : std::nullopt;
}

bool frmYDSZ::reload()
{
    std::optional<Summary> all = loadSummary(std::nullopt);
    if (!all)
        return false;
    m_allYears = std::move(all);
    const std::optional<int> chosen = chosenYear();
    cboYear->clear();
    cboYear->addItem(AllYears, 0);
    for (int year : years(*m_allYears))
        cboYear->addItem(QStringLiteral("%1年").arg(year), year);
    const int index = chosen ? cboYear->findData(*chosen) : 0;
    cboYear->setCurrentIndex(qMax(0, index));
    if (optSincePlanting->isChecked()) {
        showSincePlanting();
        return true;
    }
    return showYear(chosenYear());
}

bool frmYDSZ::showYear(std::optional<int> year)
{
    if (!m_allYears)
        return false;
    if (year) {
        std::optional<Summary> summary = loadSummary(year);
        if (!summary)
            return false;
        m_shown = std::move(*summary);
    } else {
        m_shown = *m_allYears;
    }
    optYearly->setChecked(true);
    cboYear->setEnabled(true);
    cboYear->setCurrentIndex(qMax(0, cboYear->findData(year.value_or(0))));
    fillYearly();
    return true;
}

void frmYDSZ::showSincePlanting()
{
    if (!m_allYears)
        return;
    m_shown = *m_allYears;
    optSincePlanting->setChecked(true);
    cboYear->setCurrentIndex(0);
    cboYear->setEnabled(false);
    fillSincePlanting();
}

void frmYDSZ::fillYearly()
{
    const Summary &sum = m_shown;
    QList<Row> tail;
    for (const auto &[name, periods] : sum.orphans)
        tail.append(orphanRow(name, yearlyValues(total(periods), 0, 0)));
    tail.append(plotRow(QStringLiteral("合计"), sum.area, sum.trees, yearlyValues(total(sum.periods), sum.area, sum.trees),
                        RowStyle::Total, {}));
    const std::optional<int> year = sum.year;
    model->setColumns(yearlyColumns());
    // The pager is shared by the reader's copies and lives as long as the rows do.
    const std::shared_ptr<KeyPager> plots = plotPager(year);
    model->setRows(plots ? plots->rowCount() : 0,
                   plotPages([plots](int first, int count) { return std::optional(loadPlots(*plots, first, count)); },
                             [](const PlotSums &p) { return yearlyValues(p.amounts, p.plot.area, p.plot.trees); }),
                   std::move(tail));
    Analysis::sizeColumns(grdPlots, 14);
    chartRow(-1);
}

void frmYDSZ::fillSincePlanting()
{
    const Summary &sum = m_shown;
    QList<Row> tail;
    for (const auto &[name, periods] : sum.orphans)
        tail.append(orphanRow(name, sincePlantingValues({}, payback(periods))));
    tail.append(plotRow(QStringLiteral("合计"), sum.area, sum.trees, sincePlantingValues({}, payback(sum.periods)),
                        RowStyle::Total, {}));
    model->setColumns(sincePlantingColumns());
    const std::shared_ptr<KeyPager> plots = plotYearPager();
    model->setRows(plots ? plots->rowCount() : 0,
                   plotPages([plots](int first, int count) { return loadPlotYears(*plots, first, count); },
                             [](const PlotSums &p) {
                       const QVariant planted = p.plot.plantingYear > 0 ? QVariant(QString::number(p.plot.plantingYear))
                                                                        : QVariant();
                       return sincePlantingValues(planted, payback(p.periods));
                   }),
                   std::move(tail));
    Analysis::sizeColumns(grdPlots, 14);
    chartRow(-1);
}

void frmYDSZ::chartRow(int index)
{
    cmdRegroup->setEnabled(isOrphanRow(index));
    Row row;
    row.style = RowStyle::Total;
    if (index >= 0 && index < model->rowCount())
        row = model->row(index);
    const std::optional<int> year = m_shown.year;
    switch (row.style) {
    case RowStyle::Total:
        chtPlots->showData(chartData(m_shown.periods, year, QStringLiteral("全部园地")));
        break;
    case RowStyle::Orphan:
        chtPlots->showData(chartData(m_shown.orphans[row.key], year, row.key));
        break;
    case RowStyle::Normal:
        if (const std::optional<Periods> periods = loadPlotPeriods(year, row.key))
            chtPlots->showData(chartData(*periods, year, row.values.value(0).toString()));
        break;
    }
}

bool frmYDSZ::saveChart()
{
    return chtPlots->saveAs(this, QStringLiteral("园地收支图表.png"));
}
