#include "browse/recordgridmodel.h"

#include "shell/csvexport.h"
#include "data/dates.h"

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

void RecordGridModel::setPager(std::unique_ptr<KeyPager> pager)
{
    beginResetModel();
    m_pager = std::move(pager);
    m_holdsRecords = true;
    endResetModel();
}

QString RecordGridModel::cellText(int row, int column) const
{
    if (!m_holdsRecords || row < 0 || row >= m_pager->rowCount() || column < 0 || column >= m_columns.size())
        return {};
    const BrowseKinds::GridColumn &c = m_columns[column];
    return BrowseKinds::cellText(c, m_pager->value(row, c.tableColumn));
}

QVariant RecordGridModel::exportValue(int row, int column) const
{
    if (!m_holdsRecords || row < 0 || row >= m_pager->rowCount() || column < 0 || column >= m_columns.size())
        return QString();
    const BrowseKinds::GridColumn &c = m_columns[column];
    const QVariant value = m_pager->value(row, c.tableColumn);
    if (value.isNull())
        return QString();
    if (c.isNumber)
        return value.toDouble();
    if (c.isDate) {
        // A date kept as typed ("2024/3/5") is written in the one date form; anything else as stored.
        const QDate date = Dates::parse(value.toString());
        return date.isValid() ? QVariant(date) : QVariant(value.toString());
    }
    return value.toString();
}

int RecordGridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_holdsRecords ? m_pager->rowCount() : 1;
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
    case Csv::ValueRole:
        return exportValue(index.row(), index.column());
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

ShownColumns::ShownColumns(RecordGridModel *records, QObject *parent)
    : QIdentityProxyModel(parent)
    , m_records(records)
{
    // Connected before the source is set, so that the columns are known before the view hears of the reset.
    connect(records, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_shown.clear(); });
    connect(records, &QAbstractItemModel::modelReset, this, &ShownColumns::collectShown);
    setSourceModel(records);
    collectShown();
}

void ShownColumns::collectShown()
{
    m_shown.clear();
    for (int c = 0; c < m_records->columnCount(); ++c)
        if (!m_records->isHiddenColumn(c))
            m_shown.append(c);
}

int ShownColumns::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QModelIndex ShownColumns::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= m_shown.size())
        return {};
    return createIndex(row, column);
}

QModelIndex ShownColumns::sibling(int row, int column, const QModelIndex &index) const
{
    return index.isValid() ? this->index(row, column) : QModelIndex();
}

QModelIndex ShownColumns::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.column() >= m_shown.size())
        return {};
    return m_records->index(proxyIndex.row(), m_shown[proxyIndex.column()]);
}

QModelIndex ShownColumns::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    const int column = shownColumn(sourceIndex.column());
    return column < 0 ? QModelIndex() : createIndex(sourceIndex.row(), column);
}

QVariant ShownColumns::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_shown.size() ? m_records->headerData(m_shown[section], orientation, role)
                                                         : QVariant();
    return m_records->headerData(section, orientation, role);
}
