/*
 * Serves a statistics grid from a KeyPager given by setPager, through the fixed list of columns
 * given at construction. rowCount asks the pager. Each column names a stored position, and data
 * formats that value as money, number or text only when the view asks for it. Csv::ValueRole
 * yields the plain number or text instead.
 */
#include "stats/statsgridmodel.h"

#include "data/numbers.h"
#include "shell/csvexport.h"

StatsGridModel::StatsGridModel(QList<StatsKinds::GridColumn> columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_columns(std::move(columns))
{
}

void StatsGridModel::setPager(std::unique_ptr<KeyPager> pager)
{
    // The reset brackets the swap, so attached views drop the old pager's rows and indexes before
    // that pager is destroyed by the assignment.
    beginResetModel();
    m_pager = std::move(pager);
    endResetModel();
}

QVariant StatsGridModel::value(int row, int position) const
{
    // Without a pager, or for a row outside 0 to rowCount-1, the result is a null QVariant.
    return m_pager && row >= 0 && row < m_pager->rowCount() ? m_pager->value(row, position) : QVariant();
}

int StatsGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_pager ? 0 : m_pager->rowCount();
}

int StatsGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant StatsGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const StatsKinds::GridColumn &column = m_columns.at(index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column.isNumber ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter));
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Csv::ValueRole)
        return {};
    const QVariant value = this->value(index.row(), column.position);
    // A null value becomes an empty text for the export but no text at all on screen.
    if (value.isNull())
        return role == Csv::ValueRole ? QVariant(QString()) : QVariant();
    // The export takes the stored number, not the text with its decimals.
    if (role == Csv::ValueRole)
        return column.isNumber ? QVariant(value.toDouble()) : QVariant(value.toString());
    if (column.isMoney)
        return Numbers::toMoneyText(value.toDouble());
    return column.isNumber ? Numbers::toText(value.toDouble()) : value.toString();
}

QVariant StatsGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < m_columns.size() ? m_columns.at(section).caption : QVariant();
    // Rows are numbered from 1, so section 0 shows 1.
    return section + 1;
}
