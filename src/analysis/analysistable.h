#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>

// The grids of the analysis windows: columns described as data, rows of plain values (numbers as doubles,
// texts), a row style for totals and for records whose master record no longer exists, negative numbers in
// red where a column asks for it. The export reads the plain values (Csv::ValueRole).
namespace Analysis {

enum class Format {
    Text,     // as given
    Quantity, // shortest form (area, trees, kilograms)
    Money,    // two decimals; exported as shown, to the cent
    Price,    // a price as typed: two decimals like money, exported as stored
};

struct Column {
    QString header;
    Format format = Format::Text;
    bool redWhenNegative = false;
    // When set, a negative number shows as this word and its size ("多付 20.00"); exported as the number.
    QString negativeWord = {};
};

enum class RowStyle { Normal, Orphan, Total };

struct Row {
    QVariantList values; // one per column; a null value shows an empty cell
    RowStyle style = RowStyle::Normal;
    QString toolTip;
    QString key; // what the row stands for (a record ID, a group's name), for the window's own use
};

// Reads count rows from first on; an empty list when it failed (the gateway has reported it).
using PageReader = std::function<QList<Row>(int first, int count)>;

// The text a cell shows for a value in the column's format.
QString formatted(Format format, const QVariant &value);

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TableModel(QList<Column> columns, QObject *parent = nullptr);

    void setColumns(QList<Column> columns);
    void setRows(QList<Row> rows);
    // Rows read a page at a time as the grid first shows them (a hundred thousand records are not read, nor
    // made into texts, before the window opens), followed by the tail rows (groups, a total).
    void setRows(int pagedCount, PageReader reader, QList<Row> tail);
    // A row, read with its page when it has not been yet.
    const Row &row(int index) const;
    const QList<Column> &columns() const { return m_columns; }
    // The grid's font, which the total and orphan rows make bold or italic.
    void setBaseFont(const QFont &font) { m_font = font; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    static constexpr int PageSize = 200;
    static constexpr int SequentialPages = 25;
    static constexpr int HeldPages = 2 * SequentialPages + 10;

    QList<Column> m_columns;
    int m_pagedCount = 0;
    PageReader m_reader;
    mutable QHash<int, QList<Row>> m_pages; // by page number
    QList<Row> m_tail;
    QFont m_font;
};

} // namespace Analysis
