#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// The program's one short date form, used in the date picker, date columns, grids, SQL values,
// workbook titles and backup names. Stored this way dates sort and compare correctly as text.
namespace Dates {
inline const QString ShortFormat = QStringLiteral("yyyy-MM-dd");
inline const QString DateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString toText(const QDate &date);
QString toText(const QDateTime &dateTime);
// Reads a date typed or stored as text: yyyy-MM-dd, also with one-digit month or day and with "/" or
// "." between the parts. Blanks around it are ignored. Anything else gives an invalid date.
QDate parse(const QString &text);
bool isDate(const QString &text);
} // namespace Dates
