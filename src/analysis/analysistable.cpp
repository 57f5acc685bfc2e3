#include "analysis/analysistable.h"

#include "shell/csvexport.h"
#include "data/numbers.h"

#include <QBrush>
#include <QColor>
#include <cmath>
#include <cstdlib>

namespace Analysis {

QString formatted(Format format, const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (format) {
    case Format::Text:
        return value.toString();
    case Format::Quantity:
        return Numbers::toText(value.toDouble());
    case Format::Money:
    case Format::Price:
        return Numbers::toMoneyText(value.toDouble());
    }
    return {};
}

TableModel::TableModel(QList<Column> columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_columns(std::move(columns))
{
}

void TableModel::setColumns(QList<Column> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    m_pagedCount = 0;
    m_reader = {};
    m_pages.clear();
    m_tail.clear();
    endResetModel();
}

void TableModel::setRows(QList<Row> rows)
{
    setRows(0, {}, std::move(rows));
}

void TableModel::setRows(int pagedCount, PageReader reader, QList<Row> tail)
{
    beginResetModel();
    m_pagedCount = reader ? pagedCount : 0;
    m_reader = std::move(reader);
    m_pages.clear();
    m_tail = std::move(tail);
    endResetModel();
}

const Row &TableModel::row(int index) const
{
    if (index >= m_pagedCount)
        return m_tail[index - m_pagedCount];
    const int page = index / PageSize;
    if (!m_pages.contains(page)) {
        // Read on from the page before (an export, scrolling down): several pages at once, so that the
        // database skips to the place fewer times.
        int pages = 1;
        if (m_pages.contains(page - 1))
            while (pages < SequentialPages && !m_pages.contains(page + pages))
                ++pages;
        const int first = page * PageSize;
        const int count = qMin(pages * PageSize, m_pagedCount - first);
        QList<Row> rows = m_reader(first, count);
        // A page that could not be read shows empty rows, and is not asked for again at every paint.
        rows.resize(count);
        for (int p = 0; p * PageSize < count; ++p)
            m_pages.insert(page + p, rows.mid(p * PageSize, PageSize));
        // A few screens either side are kept, whatever the length of the list: the pages farthest from
        // this one are given up first.
        while (m_pages.size() > HeldPages) {
            int farthest = page;
            for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it)
                if (std::abs(it.key() - page) > std::abs(farthest - page))
                    farthest = it.key();
            m_pages.remove(farthest);
        }
    }
    return m_pages[page][index - page * PageSize];
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_pagedCount + int(m_tail.size());
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= m_columns.size())
        return {};
    const Row &row = this->row(index.row());
    const Column &column = m_columns[index.column()];
    const QVariant value = index.column() < row.values.size() ? row.values[index.column()] : QVariant();
    switch (role) {
    case Qt::DisplayRole:
        if (!column.negativeWord.isEmpty() && column.format != Format::Text && !value.isNull()
            && formatted(column.format, value).startsWith(QLatin1Char('-')))
            return column.negativeWord + QLatin1Char(' ') + formatted(column.format, -value.toDouble());
        return formatted(column.format, value);
    case Csv::ValueRole:
        if (value.isNull())
            return QString();
        switch (column.format) {
        case Format::Text: return value.toString();
        case Format::Quantity:
        case Format::Price: return value.toDouble();
        // Money as shown, to the cent.
        case Format::Money: return std::round(value.toDouble() * 100.0) / 100.0;
        }
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignVCenter)
                                   | (column.format == Format::Text ? Qt::AlignLeft : Qt::AlignRight));
    case Qt::ForegroundRole:
        if (column.redWhenNegative && !value.isNull() && column.format != Format::Text
            && formatted(column.format, value).startsWith(QLatin1Char('-')))
            return QBrush(QColor(0xC0, 0x00, 0x00));
        if (row.style == RowStyle::Orphan)
            return QBrush(QColor(0x70, 0x70, 0x70));
        return {};
    case Qt::FontRole:
        if (row.style == RowStyle::Normal)
            return {};
        {
            QFont font = m_font;
            font.setBold(row.style == RowStyle::Total);
            font.setItalic(row.style == RowStyle::Orphan);
            return font;
        }
    case Qt::ToolTipRole:
        return row.toolTip.isEmpty() ? QVariant() : QVariant(row.toolTip);
    default:
        return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].header;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TableModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace Analysis
