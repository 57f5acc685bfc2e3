/*
 * Builds the 产量分析 window. A season chooser, a count of earlier seasons and a choice between plots
 * and varieties feed Yield::load. The table it returns fills a grid with one column per measure
 * and season, and its chart data feeds a bar chart of kilograms per mu. reload reads again the
 * seasons that have lots, keeps the chosen season when it is still there, and then calls
 * showTable. showTable alone reads the table again for the current choices. Record notices of the
 * kinds the window counts make it reload, and showWindow goes through Analysis::showOnce.
 */
#include "harvest/frmclfx.h"

#include "analysis/analysistable.h"
#include "analysis/analysiswindow.h"
#include "data/recordnotices.h"
#include "shell/clock.h"
#include "shell/csvexport.h"
#include "shell/windowfit.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>
#include <cmath>

using Analysis::Column;
using Analysis::Format;
using Analysis::Row;
using Analysis::RowStyle;

namespace {

// Appended to the name of a line whose key no longer matches a plot, with OrphanTip as the row's
// tooltip, so that the kilograms of those lots still show under a name instead of being counted
// only in the total.
const QString OrphanMark = QStringLiteral("（园地已不存在）");
const QString OrphanTip = QStringLiteral("这些批次所属的园地已删除，或修改后换了编号。");

// The measures of a season, each a column per season, side by side.
struct Measure {
    // header is UTF-8 text that columns() puts after the season, format tells the grid how to show
    // the value, and value takes the figure from one season's Yield::Figures: an empty QVariant
    // when that figure has no value.
    const char *header;
    Format format;
    QVariant (*value)(const Yield::Figures &);
};

// Kilograms per mu and per tree to the hundredth, as shown and exported.
QVariant rounded(const std::optional<double> &value)
{
    // Rounds at the second decimal: 1234.5678 × 100 = 123456.78, which rounds to 123457 and
    // divides back to 1234.57. When perMu or perTree has no value the cell stays empty rather than
    // showing 0.
    return value ? QVariant(std::round(*value * 100.0) / 100.0) : QVariant();
}

// The order here is the order of the column groups: every season of 产量 first, then every season of
// 亩产, and so on; columns() and row() walk this array the same way, so each value lands under its
// own header.
const Measure Measures[] = {
    {"产量(kg)", Format::Quantity, [](const Yield::Figures &f) { return QVariant(f.kg); }},
    {"亩产(kg/亩)", Format::Quantity, [](const Yield::Figures &f) { return rounded(f.perMu()); }},
    {"株产(kg/棵)", Format::Quantity, [](const Yield::Figures &f) { return rounded(f.perTree()); }},
    {"批次", Format::Quantity, [](const Yield::Figures &f) { return QVariant(f.lots); }},
    {"每公斤收入(元)", Format::Price,
     [](const Yield::Figures &f) { return f.incomePerKg() ? QVariant(*f.incomePerKg()) : QVariant(); }},
};

QList<Column> columns(const Yield::Table &table)
{
    // The first column holds the line's name, titled by what the table is grouped by.
    QList<Column> list{{table.by == Yield::By::Plot ? QStringLiteral("园地名称") : QStringLiteral("品种")}};
    // With two seasons and the five measures the grid gets 1 + 5 × 2 = 11 columns, headed like
    // "2025年产量(kg)".
    for (const Measure &m : Measures)
        for (int season : table.seasons)
            list.append({QStringLiteral("%1年%2").arg(season).arg(QString::fromUtf8(m.header)), m.format});
    return list;
}

Row row(const Yield::Table &table, const Yield::Line &line, RowStyle style)
{
    Row r;
    r.style = style;
    r.key = line.key;
    // An orphan line keeps its name with OrphanMark after it, and its tooltip tells why.
    r.values << (style == RowStyle::Orphan ? line.name + OrphanMark : line.name);
    if (style == RowStyle::Orphan)
        r.toolTip = OrphanTip;
    // Measure outer and season inner, the same nesting as columns(), so the values follow the
    // headers one to one.
    for (const Measure &m : Measures)
        for (int season : table.seasons) {
            const auto found = line.seasons.find(season);
            // A season without lots shows empty cells, not zeros that would read as a failed harvest.
            r.values << (found == line.seasons.end() || found->second.lots == 0 ? QVariant() : m.value(found->second));
        }
    return r;
}

} // namespace

YieldChartView::YieldChartView(QWidget *parent)
    : AnalysisChartView(parent)
{
}

void YieldChartView::showData(const Yield::ChartData &data)
{
    // Kept so that data() returns what the chart was built from.
    m_data = data;
    auto *chart = new QChart;
    chart->setTitle(data.title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignRight);
    auto *series = new QBarSeries;
    double top = 0;
    // One bar set per series name; data.perMu[s] gives its value per category in order, so perMu
    // needs an entry for each series name.
    for (int s = 0; s < data.seriesNames.size(); ++s) {
        auto *set = new QBarSet(data.seriesNames[s]);
        for (double v : data.perMu[s]) {
            *set << v;
            // top tracks the tallest bar so that the value axis can be sized to it.
            top = qMax(top, v);
        }
        series->append(set);
    }
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append(data.categories);
    auto *y = new QValueAxis;
    // Leaves 5% above the tallest bar, e.g. 2000 kg/mu gives a range up to 2100 before
    // applyNiceNumbers rounds it; with no bar above 0 the axis still spans 0 to 1 and has a valid
    // range.
    y->setRange(0, top > 0 ? top * 1.05 : 1);
    y->setLabelFormat(QStringLiteral("%.0f"));
    y->setTitleText(QStringLiteral("公斤/亩"));
    y->applyNiceNumbers();
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // The series is attached only after both axes were added to the chart, since Qt scales the
    // bars only against axes the chart holds.
    series->attachAxis(x);
    series->attachAxis(y);
    replaceChart(chart);
}

frmCLFX::frmCLFX(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmCLFX"));
    setWindowTitle(QStringLiteral("产量分析"));
    // The window frees itself when closed.
    setAttribute(Qt::WA_DeleteOnClose);
    WindowFit::resizeWithin(this, {1100, 720});
    buildControls();
    // Lots, plots (their names and areas) and income saved, modified or deleted are counted at once.
    connect(&RecordNotices::instance(), &RecordNotices::recordsChanged, this, [this](Kind kind) {
        // Other kinds of change are ignored; reload reads both the season list and the table
        // again.
        if (kind == Kind::CS || kind == Kind::YD || kind == Kind::SR)
            reload();
    });
}

void frmCLFX::buildControls()
{
    auto *seasonLabel = new QLabel(QStringLiteral("采收年份(&Y)："), this);
    cboSeason = new QComboBox(this);
    cboSeason->setObjectName(QStringLiteral("cboSeason"));
    cboSeason->setMinimumContentsLength(8);
    seasonLabel->setBuddy(cboSeason);
    auto *earlierLabel = new QLabel(QStringLiteral("对比前(&B)："), this);
    spnEarlier = new QSpinBox(this);
    spnEarlier->setObjectName(QStringLiteral("spnEarlier"));
    // 0 shows the chosen season alone; at most nine earlier seasons are compared, by default two,
    // which gives three seasons side by side.
    spnEarlier->setRange(0, 9);
    spnEarlier->setValue(2);
    spnEarlier->setSuffix(QStringLiteral(" 年"));
    earlierLabel->setBuddy(spnEarlier);
    optByPlot = new QRadioButton(QStringLiteral("按园地(&D)"), this);
    optByPlot->setObjectName(QStringLiteral("optByPlot"));
    // Grouping by plot is the default; the two radio buttons share this parent, so checking one
    // unchecks the other.
    optByPlot->setChecked(true);
    optByVariety = new QRadioButton(QStringLiteral("按品种(&V)"), this);
    optByVariety->setObjectName(QStringLiteral("optByVariety"));
    cmdRefresh = Analysis::button(this, QStringLiteral("cmdRefresh"), QStringLiteral("刷新(&R)"));
    cmdExport = Analysis::button(this, QStringLiteral("cmdExport"), QStringLiteral("导出CSV(&E)…"));
    cmdSaveChart = Analysis::button(this, QStringLiteral("cmdSaveChart"), QStringLiteral("保存图表(&P)…"));
    cmdClose = Analysis::button(this, QStringLiteral("cmdClose"), QStringLiteral("关闭(&X)"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(seasonLabel);
    bar->addWidget(cboSeason);
    bar->addWidget(earlierLabel);
    bar->addWidget(spnEarlier);
    bar->addSpacing(16);
    bar->addWidget(optByPlot);
    bar->addWidget(optByVariety);
    bar->addStretch();
    bar->addWidget(cmdRefresh);
    bar->addWidget(cmdExport);
    bar->addWidget(cmdSaveChart);
    bar->addWidget(cmdClose);

    grdYield = new QTableView(this);
    grdYield->setObjectName(QStringLiteral("grdYield"));
    grdYield->setAccessibleName(windowTitle());
    // The grid starts without columns; showTable sets them for each table it loads.
    model = Analysis::setUpGrid(grdYield, {}, windowTitle());

    chtYield = new YieldChartView(this);
    chtYield->setObjectName(QStringLiteral("chtYield"));
    chtYield->setAccessibleName(QStringLiteral("亩产图表"));

    QSplitter *splitter = Analysis::gridAboveChart(this, grdYield, chtYield);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(splitter, 1);

    // activated fires only on the user's choice, not when reload refills the box, so a reload does
    // not load the table twice; every choice reads the table again but not the season list.
    connect(cboSeason, &QComboBox::activated, this, &frmCLFX::showTable);
    connect(spnEarlier, &QSpinBox::valueChanged, this, &frmCLFX::showTable);
    connect(optByPlot, &QRadioButton::clicked, this, &frmCLFX::showTable);
    connect(optByVariety, &QRadioButton::clicked, this, &frmCLFX::showTable);
    connect(cmdRefresh, &QPushButton::clicked, this, &frmCLFX::reload);
    connect(cmdExport, &QPushButton::clicked, this, [this] { Csv::exportView(*grdYield, windowTitle()); });
    connect(cmdSaveChart, &QPushButton::clicked, this, &frmCLFX::saveChart);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
}

frmCLFX *frmCLFX::showWindow()
{
    return Analysis::showOnce<frmCLFX>();
}

bool frmCLFX::reload()
{
    const std::optional<QList<int>> seasons = Yield::seasonsWithLots();
    if (!seasons)
        return false;
    // Read before clear() empties the box; 0 when the box held nothing yet.
    const int chosen = cboSeason->currentData().toInt();
    cboSeason->clear();
    for (int season : *seasons)
        cboSeason->addItem(QStringLiteral("%1年").arg(season), season);
    // Only when no season has a lot, so that the window still opens on a season.
    if (cboSeason->count() == 0) // no lot yet: this year, empty
        cboSeason->addItem(QStringLiteral("%1年").arg(Clock::now().date().year()), Clock::now().date().year());
    // findData gives -1 when the earlier season is gone, or on the first load with 0, and qMax
    // turns that into 0, the first season in the list.
    cboSeason->setCurrentIndex(qMax(0, cboSeason->findData(chosen)));
    return showTable();
}

bool frmCLFX::showTable()
{
    const int season = cboSeason->currentData().toInt();
    const Yield::By by = optByVariety->isChecked() ? Yield::By::Variety : Yield::By::Plot;
    // On a failed read the grid and the chart keep what they showed.
    std::optional<Yield::Table> table = Yield::load(by, season, spnEarlier->value());
    if (!table)
        return false;
    // Kept so that table() returns the data the grid and the chart show.
    m_table = std::move(*table);
    QList<Row> rows;
    rows.reserve(m_table.lines.size() + 1);
    for (const Yield::Line &line : std::as_const(m_table.lines))
        rows.append(row(m_table, line, line.orphan ? RowStyle::Orphan : RowStyle::Normal));
    // The total row comes last, styled apart from the lines.
    rows.append(row(m_table, m_table.total, RowStyle::Total));
    // Columns are set before rows because the number of values in each row follows the seasons of
    // this table.
    model->setColumns(columns(m_table));
    model->setRows(std::move(rows));
    Analysis::sizeColumns(grdYield, 10);
    chtYield->showData(Yield::chartData(m_table));
    return true;
}

bool frmCLFX::saveChart()
{
    return chtYield->saveAs(this, QStringLiteral("产量图表.png"));
}
