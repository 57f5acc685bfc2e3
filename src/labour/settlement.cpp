/*
 * Tells whether a date of a worker's lies inside one of that worker's settled periods, by reading
 * jqb for a period whose start and end enclose it.
 */
#include "labour/settlement.h"

#include "data/dates.h"
#include "data/schema.h"
#include "data/gateway.h"

namespace Settlement {

std::optional<bool> covers(const QString &workerId, const QDate &date)
{
    // A blank worker or an invalid date counts as not covered, with no read.
    if (workerId.trimmed().isEmpty() || !date.isValid())
        return false;
    const auto found = Module1::ExecuteSQL(QStringLiteral("select 1 from jqb where jqgrid=? and jqstart<=? and jqend>=? limit 1"),
                                           {workerId.trimmed(), Dates::toText(date), Dates::toText(date)});
    if (!found)
        return std::nullopt;
    return found->RecordCount() > 0;
}

QString lockedMessage()
{
    return QStringLiteral("这一期间该工人的工资已经结清，用工记录和付款记录只有系统管理员才能修改。");
}

} // namespace Settlement
