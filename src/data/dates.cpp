/*
 * Converts dates to and from the program's text forms.
 */
#include "data/dates.h"

#include <QRegularExpression>

namespace Dates {

QString toText(const QDate &date)
{
    return date.toString(ShortFormat);
}

QString toText(const QDateTime &dateTime)
{
    return dateTime.toString(DateTimeFormat);
}

QDate parse(const QString &text)
{
    // \2 makes the second separator repeat the first: "2024/5/1" parses, "2024-05/01" does not; an
    // impossible day such as 2024-02-30 yields an invalid QDate.
    static const QRegularExpression form(QStringLiteral("^(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
}

bool isDate(const QString &text)
{
    return parse(text).isValid();
}

} // namespace Dates
