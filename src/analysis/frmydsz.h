#pragma once

#include "analysis/plotledger.h"

#include <QWidget>
#include <optional>

class PlotChartView;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableView;
namespace Analysis {
class TableModel;
}

// 园地收支分析: what each plot cost, earned and harvested (kg) in a year or in all years, or since it was
// planted, with a chart of cost by kind and income under the table. A click on a plot's row charts that plot alone.
class frmYDSZ : public QWidget {
    Q_OBJECT
public:
    explicit frmYDSZ(QWidget *parent = nullptr);

    // Shows the window without modality; an open one comes to the front and reads the data again.
    static frmYDSZ *showWindow();

    // Reads every year's sums again and shows the chosen year. False when a statement failed.
    bool reload();
    // Shows one year (nothing: all years) in the yearly view.
    bool showYear(std::optional<int> year);
    void showSincePlanting();
    // Charts the plot of a table row; the total row (or -1) charts every plot.
    void chartRow(int row);
    bool saveChart();
    // Puts the records of an orphan group's row under a plot the user chooses; false for another row.
    bool regroupRow(int row);
    bool isOrphanRow(int row) const;


    QComboBox *cboYear = nullptr;
    QRadioButton *optYearly = nullptr;
    QRadioButton *optSincePlanting = nullptr;
    QTableView *grdPlots = nullptr;
    PlotChartView *chtPlots = nullptr;
    QPushButton *cmdRefresh = nullptr;
    QPushButton *cmdSaveChart = nullptr;
    QPushButton *cmdClose = nullptr;
    QPushButton *cmdRegroup = nullptr;
    QPushButton *cmdUndoRegroup = nullptr;
    Analysis::TableModel *model = nullptr;

private:
    void buildControls();
    void fillYearly();
    void fillSincePlanting();
    std::optional<int> chosenYear() const;

    std::optional<Economics::Summary> m_allYears;
    Economics::Summary m_shown;
};
