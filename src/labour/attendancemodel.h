#pragma once

#include "labour/attendance.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>

// The attendance sheet as a grid: a row per worker and a total row; the worker's name and crew, a column
// per day of the period, the row's total and amount. A day cell shows the sum of the worker's entries of
// that day in the sheet's mode (days or pieces). Typing, filling, pasting and the split dialog change the
// entries held here; nothing is written until changes() is saved.
class AttendanceModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum FixedColumn { NameColumn, CrewColumn, FirstDayColumn };

    // What a new entry takes from the sheet: the plot, the work and, for pieces, the harvest lot.
    struct Defaults {
        QString plotId;
        QString plotName;
        QString work;
        QString lot;
    };

    // A typed text for a cell.
    struct Input {
        int row;
        int column;
        QString text;
    };

    explicit AttendanceModel(QObject *parent = nullptr);

    void setSheet(Attendance::Sheet sheet); // drops every unsaved change
    const Attendance::Sheet &sheet() const { return m_sheet; }
    Attendance::Mode mode() const { return m_mode; }
    void setMode(Attendance::Mode mode);
    void setDefaults(const Defaults &defaults) { m_defaults = defaults; }
    // Ordinary users cannot change settled cells.
    void setAdministrator(bool administrator) { m_administrator = administrator; }

    int workerCount() const { return int(m_sheet.workers.size()); }
    int dayCount() const { return m_sheet.period.first.isNull() ? 0 : m_sheet.period.dayCount(); }
    int totalColumn() const { return FirstDayColumn + dayCount(); }
    int amountColumn() const { return totalColumn() + 1; }
    int totalRow() const { return workerCount(); }
    bool isDayCell(const QModelIndex &index) const { return isDayCell(index.row(), index.column()); }
    bool isDayCell(int row, int column) const;
    QDate dateOf(int column) const;
    int columnOf(const QDate &date) const;
    int rowOf(const QString &workerId) const;
    const Attendance::Worker &worker(int row) const { return m_sheet.workers[row]; }
    QString workerLabel(int row) const { return m_labels.value(row); }
    // "张三 3月5日（二）": how messages name a cell.
    QString cellName(int row, int column) const;

    // The entries of a cell in the mode shown, and whether there are several (a day split over plots) or the
    // cell lies in a settled period.
    QList<Attendance::Entry> cellEntries(int row, int column) const;
    bool isSplit(int row, int column) const { return cellEntries(row, column).size() > 1; }
    bool isSettled(int row, int column) const;
    bool isChanged(int row, int column) const { return m_changed.contains(key(row, column)); }
    // Why the cell cannot be changed by this user, or empty.
    QString lockedReason(int row, int column) const;

    // Applies the texts, all or none: an empty text or 0 removes the cell's entry (or entries), a number
    // creates or changes the one entry. Returns empty, or why nothing was changed, naming the cell.
    QString enter(const QList<Input> &inputs);
    // The split dialog's result for a cell: the mode's entries as they now are (a quantity of 0 removes
    // one). Returns empty, or why nothing was changed.
    QString replaceCell(int row, int column, const QList<Attendance::Entry> &entries);
    // A new entry of the cell with the sheet's defaults and the worker's current rates (no quantity yet).
    Attendance::Entry newEntry(int row, int column) const;

    bool isDirty() const { return !m_changed.isEmpty(); }
    // What to write: every entry added, changed or removed since the sheet was read.
    QList<Attendance::Change> changes() const;
    void discardChanges();

    // The period's sums in both modes, for the line under the grid.
    struct Totals {
        double days = 0, dayAmount = 0, pieceAmount = 0;
        QHash<QString, double> pieces; // by unit
    };
    Totals totals() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Cell tints, also drawn in the legend under the grid.
    static QColor changedTint();
    static QColor splitTint();
    static QColor settledTint();

signals:
    // A typed text was refused; the window tells why.
    void refused(const QString &why);

private:
    int key(int row, int column) const { return row * 1000 + (column - FirstDayColumn); }
    double cellSum(int row, int column) const;
    double rowSum(int row, bool amount) const;
    QString unitOf(int row) const;
    QString piecesText(const QHash<QString, double> &byUnit) const;
    QString checkValue(int row, int column, const QString &text, double *value) const;
    void markChanged(int cellKey);
    void cellsChanged();

    Attendance::Sheet m_sheet;
    Attendance::Mode m_mode = Attendance::Mode::Days;
    Defaults m_defaults;
    bool m_administrator = false;
    QStringList m_labels;                           // per row
    QHash<int, QList<Attendance::Entry>> m_original; // per cell, as read
    QHash<int, QList<Attendance::Entry>> m_current;  // per cell, as changed
    QSet<int> m_changed;
};
