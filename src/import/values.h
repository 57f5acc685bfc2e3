#pragma once

#include "import/sheetreader.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// Turning what a spreadsheet cell holds into the values records store, or saying plainly why not. A value
// is never guessed: "12公斤" or "3月" is refused with a reason rather than read as something it may not be.
namespace Import::Values {

enum class DateSystem { From1900, From1904 };

// The day and time of a workbook's serial number: in the 1900 system 1 is 1900-01-01 and 60 the
// 1900-02-29 that never was (so no valid date: invalid QDateTime); in the 1904 system 0 is 1904-01-01.
// The fraction is the time of day, to the nearest second. Invalid for a negative or absurd number.
QDateTime fromSerial(double serial, DateSystem system);
// The same day and time of day without a QDateTime (whose local time costs a time zone look-up): false
// where fromSerial gives an invalid one.
bool fromSerial(double serial, DateSystem system, QDate *date, QTime *time);

struct DateResult {
    QString text;   // yyyy-MM-dd when the value is a date
    QString reason; // why it is not, for the user
    bool ok() const { return reason.isEmpty() && !text.isEmpty(); }
};

// A date in any form growers type: 2024-03-01, 2024/3/1, 2024.3.1, 2024年3月1日, 20240301, any of these with a
// time after it, or a workbook serial number (as number or text, 1900 system). Impossible dates
// (2024-13-01, 2023-02-29) are refused with the reason.
DateResult date(const QString &text);
// A cell: dates and date-times give their day; numbers are serial numbers; texts as above.
DateResult date(const Cell &cell, DateSystem system = DateSystem::From1900);

struct NumberResult {
    double value = 0;
    QString reason;
    bool ok() const { return reason.isEmpty(); }
};

// A number read strictly: an optional sign, digits, at most one point; group separators only as the
// program's own exports write them (1,234.50: groups of three); full-width digits and signs are read as
// their half-width forms. Anything else, a unit after it included, is refused with the reason. An empty
// text is refused too: the caller decides whether the field may stay empty.
NumberResult number(const QString &text, bool integer = false);
NumberResult number(const Cell &cell, bool integer = false);

// Why a text cannot be stored as it is, or empty when it can: a control character, which no one types into a
// field of the entry forms and which the grids show as nothing at all ("东园\0" would look like "东园"). A
// remark keeps its line breaks and tabs, as its several-line field does.
QString controlCharacterProblem(const QString &text, bool multiLine);

// Full-width ASCII forms (ＡＢＣ１２３，．) and the ideographic space as their half-width forms.
QString halfWidth(const QString &text);

} // namespace Import::Values
