#pragma once

#include "data/keypager.h"
#include "data/statskinds.h"

#include <QAbstractTableModel>
#include <memory>

// The rows of a statistics form's grid, read a page at a time as the view asks for them (KeyPager), shown
// through the form's fixed columns. Each cell's text is made when the view asks for it.
class StatsGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    StatsGridModel(QList<StatsKinds::GridColumn> columns, QObject *parent = nullptr);

    // Replaces the rows with the pager's (counted); none without a pager.
    void setPager(std::unique_ptr<KeyPager> pager);
    // A stored value of a row, by its position in the table.
    QVariant value(int row, int position) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<StatsKinds::GridColumn> m_columns;
    std::unique_ptr<KeyPager> m_pager;
};
