#pragma once

#include <QString>
#include <QVariant>

// How the entry forms turn stored values into field texts and field texts into stored values.
namespace Entry {

// A stored value as a field shows it: numbers in their shortest form (at most 15 significant digits, no
// group separators), everything else as its text.
QString displayText(const QVariant &value);

// The value written to a column of a record table from a field's text, by the column's type: text and
// remarks trimmed and cut to the column's width, numbers read as the number the text begins with (group
// separators skipped when ignoreGroupSeparators), dates as the date text yyyy-MM-dd, other date texts
// trimmed.
QVariant columnValue(const QString &table, int column, const QString &fieldText, bool ignoreGroupSeparators = false);

} // namespace Entry
