#pragma once

#include "analysis/chartview.h"
#include "harvest/yield.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
namespace Analysis {
class TableModel;
}

// The chart of 产量分析: kilograms per mu of each plot (or variety), a bar per season side by side.
class YieldChartView : public AnalysisChartView {
    Q_OBJECT
public:
    explicit YieldChartView(QWidget *parent = nullptr);

    void showData(const Yield::ChartData &data);
    const Yield::ChartData &data() const { return m_data; }

private:
    Yield::ChartData m_data;
};

// 产量分析: per plot or per variety, the chosen season beside the seasons before it: kilograms, kilograms per
// mu and per tree, lots, income per kilogram; the chart of kilograms per mu under the table.
class frmCLFX : public QWidget {
    Q_OBJECT
public:
    explicit frmCLFX(QWidget *parent = nullptr);

    // Shows the window without modality; an open one comes to the front and reads the data again.
    static frmCLFX *showWindow();

    // Reads the seasons and the table again. False when a statement failed.
    bool reload();
    // Shows the chosen season and the seasons before it, per plot or per variety.
    bool showTable();
    bool saveChart();

    const Yield::Table &table() const { return m_table; }

    QComboBox *cboSeason = nullptr;
    QSpinBox *spnEarlier = nullptr;
    QRadioButton *optByPlot = nullptr;
    QRadioButton *optByVariety = nullptr;
    QTableView *grdYield = nullptr;
    YieldChartView *chtYield = nullptr;
    QPushButton *cmdRefresh = nullptr;
    QPushButton *cmdExport = nullptr;
    QPushButton *cmdSaveChart = nullptr;
    QPushButton *cmdClose = nullptr;
    Analysis::TableModel *model = nullptr;

private:
    void buildControls();

    Yield::Table m_table;
};
