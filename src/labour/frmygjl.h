#pragma once

#include "labour/attendance.h"

#include <QDialog>

class AttendanceGrid;
class AttendanceModel;
class QComboBox;
class QDateEdit;
class QLabel;
class QModelIndex;
class QPushButton;
class QRadioButton;

// 用工记录: the attendance sheet in place of the paper one. The workers by the days of a week or half month;
// in 计日 the cells hold days, in 计件 pieces. New entries take the plot, work and (pieces) lot chosen above
// the grid and the worker's current rates. Changes collect in the sheet and 保存 writes them at once.
class frmYGJL : public QDialog {
    Q_OBJECT
public:
    explicit frmYGJL(QWidget *parent = nullptr);

    Attendance::Period period() const { return m_period; }
    Attendance::Mode mode() const { return m_mode; }
    // Shows another period or mode, asking first about unsaved changes; false when the user stayed.
    bool showPeriod(Attendance::PeriodKind kind, const QDate &date);
    bool showMode(Attendance::Mode mode);

    // Writes the sheet's changes; false (after saying why) when nothing could be written.
    bool save();
    // 填充所选…: one value, asked for, into every day cell selected.
    void fillSelection();
    // Delete: empties the day cells selected.
    void clearSelection();
    // Ctrl+V: a block of numbers, tab between cells and a line per row, from the current cell on.
    void paste(const QString &text);
    // 分开记录: the entries of a cell, one line each.
    void openSplit(const QModelIndex &index);
    // Reads the period again (after a save, or a change made elsewhere).
    void reload();

    QComboBox *cboPeriod;
    QDateEdit *dtDate;
    QPushButton *cmdPrevious;
    QPushButton *cmdNext;
    QLabel *lblPeriod;
    QRadioButton *optDays;
    QRadioButton *optPieces;
    QComboBox *cboPlot;
    QComboBox *cboWork;
    QComboBox *cboLot;
    AttendanceGrid *grdSheet;
    AttendanceModel *model;
    QLabel *lblTotals;
    QLabel *lblStatus;
    QPushButton *cmdFill;
    QPushButton *cmdSplit;
    QPushButton *cmdAddOne;
    QPushButton *cmdExport;
    QPushButton *cmdSave;
    QPushButton *cmdClose;

public slots:
    void reject() override;

private:
    // Asks whether to save unsaved changes (是/否/取消); true when the caller may go on.
    bool settleUnsaved();
    void showControls();
    void controlsChanged();
    void loadPlots();
    void loadLots();
    void loadWorks();
    void updateDefaults();
    void updateTotals();
    void sizeColumns();
    void tell(const QString &why);

    Attendance::PeriodKind m_kind = Attendance::PeriodKind::HalfMonth;
    Attendance::Period m_period;
    Attendance::Mode m_mode = Attendance::Mode::Days;
    QList<Attendance::Plot> m_plots;
    bool m_updating = false;
};
