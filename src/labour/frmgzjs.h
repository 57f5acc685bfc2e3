#pragma once

#include "analysis/analysistable.h"
#include "labour/wages.h"

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;

// 工资结算 (administrators): each worker's days, pieces, earnings, advances, payments and what is owed over
// a period, with a totals row; advances and payments entered for the selected worker, pay slips printed,
// the period settled (结清) or a settlement taken back. The grid follows every change of workers, labour
// entries and payments.
class frmGZJS : public QDialog {
    Q_OBJECT
public:
    enum Column {
        NameColumn, PhoneColumn, CrewColumn, DaysColumn, DayWagesColumn, PiecesColumn, UnitColumn,
        PieceWagesColumn, EarnedColumn, AdvancesColumn, SettlementsColumn, PaidColumn, OwedColumn, StateColumn
    };

    explicit frmGZJS(QWidget *parent = nullptr);

    Wages::Period period() const;
    void setPeriod(const Wages::Period &period);
    // The workers of the selected rows in the grid's order (the current row's when none is selected); the
    // totals row stands for nobody.
    QStringList selectedWorkers() const;
    // Selects the rows of these workers.
    void selectWorkers(const QStringList &workerIds);
    // The sums the grid shows, in its order (the totals row not included).
    const QList<Wages::WorkerSums> &rows() const { return m_rows; }
    Analysis::TableModel *model() const { return m_model; }

    QDateEdit *dtFrom = nullptr;
    QDateEdit *dtTo = nullptr;
    QPushButton *cmdThisMonth = nullptr;
    QPushButton *cmdLastMonth = nullptr;
    QPushButton *cmdThisYear = nullptr;
    QPushButton *cmdQuery = nullptr;
    QCheckBox *chkAllWorkers = nullptr;
    QTableView *grdWages = nullptr;
    QLabel *lblSummary = nullptr;
    QPushButton *cmdPayment = nullptr;
    QPushButton *cmdSlip = nullptr;
    QPushButton *cmdSettle = nullptr;
    QPushButton *cmdUnsettle = nullptr;
    QPushButton *cmdExport = nullptr;
    QPushButton *cmdClose = nullptr;

public slots:
    void query();
    // 预支/付款…: the payment form in add mode, the selected worker chosen.
    void addPayment();
    // 工资单…: the slips of the selected workers in the report preview.
    void printSlips();
    // 结清: settles the period for the selected workers, after asking.
    void settle();
    // 撤销结清: takes back the selected workers' settlements of the period, after asking.
    void unsettle();

private:
    void showRows(const QList<Wages::WorkerSums> &rows);
    // The rows of these workers, in the grid's order.
    QList<Wages::WorkerSums> sumsOf(const QStringList &workerIds) const;

    Analysis::TableModel *m_model = nullptr;
    QList<Wages::WorkerSums> m_rows;
};
