#pragma once

#include "data/gateway.h"
#include "data/statskinds.h"

#include <QAbstractTableModel>

// The rows of a statistics form's grid: the record set as the gateway returned it, shown through the
// form's fixed columns. Each cell's text is made when the view asks for it.
class StatsGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    StatsGridModel(QList<StatsKinds::GridColumn> columns, QObject *parent = nullptr);

    void setRecords(RecordSet records);
    const RecordSet &records() const { return m_records; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<StatsKinds::GridColumn> m_columns;
    RecordSet m_records;
};
