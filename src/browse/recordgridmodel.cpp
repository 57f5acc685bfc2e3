#include "browse/recordgridmodel.h"

RecordGridModel::RecordGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void RecordGridModel::setColumns(const QList<BrowseKinds::GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

void RecordGridModel::setRecords(RecordSet records)
{
    beginResetModel();
    m_records = std::move(records);
    m_holdsRecords = true;
    endResetModel();
}

QString RecordGridModel::cellText(int row, int column) const
{
    if (!m_holdsRecords || row < 0 || row >= m_records.RecordCount() || column < 0 || column >= m_columns.size())
        return {};
    const BrowseKinds::GridColumn &c = m_columns[column];
    if (c.tableColumn >= m_records.columnCount())
        return {};
    return BrowseKinds::cellText(c, m_records.value(row, c.tableColumn));
}

int RecordGridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_holdsRecords ? m_records.RecordCount() : 1;
}

int RecordGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RecordGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return cellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignTop));
    default:
        return {};
    }
}

QVariant RecordGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns[section].header;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

Qt::ItemFlags RecordGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
