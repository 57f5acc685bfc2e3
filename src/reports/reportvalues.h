#pragma once

#include "reports/reportdefinition.h"

#include <QString>
#include <QVariant>

class RecordSet;

// What a report writes in its boxes: values in their formats and the footer's totals.
namespace Reports {

// General writes the value as the database delivers it (numbers in their shortest form, dates as
// yyyy-MM-dd); the fixed formats round a number half away from zero to their decimals, with no group
// separators. A null is written as nothing; a text that is no number is written as it is.
QString formatValue(const QVariant &value, Format format);

// The rows in which the column holds a value; an empty text is a value, a null is not.
int countValues(const RecordSet &rows, int column);
// The column added up over every row; nulls, empty texts and texts that are no number add nothing.
double sumValues(const RecordSet &rows, int column);

} // namespace Reports
