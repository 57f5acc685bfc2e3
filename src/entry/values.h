#pragma once

#include <QString>
#include <QVariant>

// How the entry forms turn stored values into field texts and field texts into stored values.
namespace Entry {

// A stored value as a field shows it: numbers in their shortest form (at most 15 significant digits, no
// group separators), everything else as its text.
QString displayText(const QVariant &value);

// The first length UTF-16 units of a text or fewer, cut where a character begins.
QString leftWhole(const QString &text, qsizetype length);

// The value written to a column of a record table from a field's text, by the column's type: text and
// remarks trimmed and cut to the column's width, numbers read as the number the text begins with (group
// separators skipped when ignoreGroupSeparators), dates and date texts as yyyy-MM-dd when they name a
// date, anything else trimmed.
QVariant columnValue(const QString &table, int column, const QString &fieldText, bool ignoreGroupSeparators = false);

} // namespace Entry
