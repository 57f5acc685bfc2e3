#pragma once

#include "data/browsekinds.h"
#include "data/gateway.h"
#include "data/keypager.h"

#include <QAbstractTableModel>
#include <QIdentityProxyModel>
#include <memory>

// The rows of a browse grid: the records of one query, shown through the kind's grid columns. The rows
// are read a page at a time as the view asks for them (KeyPager), and each cell's text is made when the
// view asks for it, so a million records open with one count and one page.
//
// Before any records are given the grid has one empty row under its header, as a new grid has.
class RecordGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordGridModel(QObject *parent = nullptr);

    // The columns (SetGridHeader). The rows stay as they are.
    void setColumns(const QList<BrowseKinds::GridColumn> &columns);
    // Replaces every row with the pager's (counted, at least one row: the callers test for emptiness first).
    void setPager(std::unique_ptr<KeyPager> pager);
    KeyPager *pager() const { return m_pager.get(); }

    // Whether a column is hidden from the grid (it still holds its value).
    bool isHiddenColumn(int column) const { return m_columns.value(column).width == 0; }

    // Whether the rows are records (false while the grid still shows its first empty row).
    bool holdsRecords() const { return m_holdsRecords; }
    // The text of a cell as the grid shows it, hidden columns included.
    QString cellText(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    // A cell's plain value for export: the number without its unit, the date in the one date form.
    QVariant exportValue(int row, int column) const;

    QList<BrowseKinds::GridColumn> m_columns;
    std::unique_ptr<KeyPager> m_pager;
    bool m_holdsRecords = false;
};

// What the grid shows of a RecordGridModel: its columns without the hidden ones (the ID, the copied IDs and
// figures). The hidden columns are left out of the view altogether, so that neither the grid nor a screen
// reader meets them as columns with empty headers; the code reads them from the record model.
class ShownColumns : public QIdentityProxyModel {
    Q_OBJECT
public:
    explicit ShownColumns(RecordGridModel *records, QObject *parent = nullptr);

    // The grid column of a record-model column, -1 for a hidden one.
    int shownColumn(int column) const { return int(m_shown.indexOf(column)); }

    int columnCount(const QModelIndex &parent = {}) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void collectShown();

    RecordGridModel *m_records;
    QList<int> m_shown; // record-model columns, in order
};
