#pragma once

#include "labour/attendance.h"

#include <QDialog>
#include <optional>

class QPushButton;
class QTableWidget;

// 分开记录: one worker's day spread over several plots or works. Each entry of the cell is a line (plot,
// work, quantity, lot) that can be changed; lines can be added and removed; a quantity left empty or 0
// removes its entry.
class AttendanceSplit : public QDialog {
    Q_OBJECT
public:
    enum Column { PlotColumn, WorkColumn, QuantityColumn, LotColumn };

    // blank: a new line's entry (the sheet's plot, work and lot, the worker's rates).
    AttendanceSplit(const QString &cellName, Attendance::Mode mode, const QString &unit,
                    const QList<Attendance::Plot> &plots, const QStringList &works,
                    const QList<Attendance::Entry> &entries, const Attendance::Entry &blank, QWidget *parent = nullptr);

    // The lines as entries, each checked; empty and the reason when one is wrong (naming its line).
    QString check(QList<Attendance::Entry> *entries) const;

    QTableWidget *grdEntries;
    QPushButton *cmdAddRow;
    QPushButton *cmdRemoveRow;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;

    void addLine(const Attendance::Entry &entry);

public slots:
    void accept() override;

private:
    Attendance::Mode m_mode;
    QList<Attendance::Plot> m_plots;
    QStringList m_works;
    Attendance::Entry m_blank;
    QList<Attendance::Entry> m_lines; // the entry each line started from
};
