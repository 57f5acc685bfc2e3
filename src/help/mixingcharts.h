#pragma once

#include <QString>
#include <QStringList>

// The charts of which fertilizers, pesticides and growth regulators may be put together. A chart lists its
// items once; each pair of items carries one of three marks.
namespace MixingCharts {

enum class Mix { Yes, Shortly, No };

// ○ can be mixed, ● mix only shortly before use, × must not be mixed.
QChar symbol(Mix mix);
QString meaning(Mix mix);

struct Chart {
    QString name;
    QStringList items;
    // Row i holds the marks of item i with items 0 … i-1, as symbols.
    QStringList rows;

    Mix mark(int a, int b) const; // a != b, either order
};

const Chart &fertilizers();
const Chart &pesticidesAndFertilizers();

// What is wrong with a chart's rows (wrong length, unknown symbol); empty when it is whole.
QStringList problems(const Chart &chart);

// The chart as a stepped table: each row ends with its item's name on the diagonal, the marks of the row's
// item with every item above it on its left; the legend follows.
QString html(const Chart &chart);

} // namespace MixingCharts
