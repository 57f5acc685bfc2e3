#pragma once

#include "data/browsekinds.h"
#include "data/gateway.h"

#include <QAbstractTableModel>

// The rows of a browse grid: the records of one query, shown through the kind's grid columns. The
// record set is kept as it came from the gateway and each cell's text is made when the view asks for
// it, so a hundred thousand records cost one read and no per-cell objects.
//
// Before any records are given the grid has one empty row under its header, as a new grid has.
class RecordGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordGridModel(QObject *parent = nullptr);

    // The columns (SetGridHeader). The rows stay as they are.
    void setColumns(const QList<BrowseKinds::GridColumn> &columns);
    // Replaces every row with the records (at least one record: the callers test for emptiness first).
    void setRecords(RecordSet records);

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
    QList<BrowseKinds::GridColumn> m_columns;
    RecordSet m_records;
    bool m_holdsRecords = false;
};
