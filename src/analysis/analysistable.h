#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QList>
#include <QString>
#include <QVariantList>

// The grids of the analysis windows: columns described as data, rows of plain values (numbers as doubles,
// texts), a row style for totals and for records whose master record no longer exists, negative numbers in
// red where a column asks for it. The export reads the plain values (Csv::ValueRole).
namespace Analysis {

enum class Format {
    Text,     // as given
    Quantity, // shortest form (area, trees, kilograms)
    Money,    // two decimals
};

struct Column {
    QString header;
    Format format = Format::Text;
    bool redWhenNegative = false;
};

enum class RowStyle { Normal, Orphan, Total };

struct Row {
    QVariantList values; // one per column; a null value shows an empty cell
    RowStyle style = RowStyle::Normal;
    QString toolTip;
};

// The text a cell shows for a value in the column's format.
QString formatted(Format format, const QVariant &value);

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TableModel(QList<Column> columns, QObject *parent = nullptr);

    void setColumns(QList<Column> columns);
    void setRows(QList<Row> rows);
    const QList<Row> &rows() const { return m_rows; }
    const QList<Column> &columns() const { return m_columns; }
    // The grid's font, which the total and orphan rows make bold or italic.
    void setBaseFont(const QFont &font) { m_font = font; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<Column> m_columns;
    QList<Row> m_rows;
    QFont m_font;
};

} // namespace Analysis
