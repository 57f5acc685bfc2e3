/*
 * Decides whether a worker's date lies in a settled period by finding any jqb row for that worker
 * whose start and end enclose the date; coversRow applies this to a whole row, and lockForSettling
 * takes the three table locks together.
 */
#include "data/settlement.h"

#include "data/dates.h"
#include "data/gateway.h"
#include "data/kinds.h"
#include "data/schema.h"

namespace Settlement {

std::optional<bool> covers(const QString &workerId, const QDate &date)
{
    // A blank worker or invalid date counts as not settled (false), not as a failed read.
    if (workerId.trimmed().isEmpty() || !date.isValid())
        return false;
    const auto found = Module1::ExecuteSQL(QStringLiteral("select 1 from jqb where jqgrid=? and jqstart<=? and jqend>=? limit 1"),
                                           {workerId.trimmed(), Dates::toText(date), Dates::toText(date)});
    if (!found)
        return std::nullopt;
    return found->RecordCount() > 0;
}

std::optional<bool> coversRow(Kind kind, const QVariantMap &row)
{
    if (!Kinds::copiesWorker(kind) || row.isEmpty())
        return false;
    const Kinds::KindInfo &info = Kinds::info(kind);
    // The worker column is the kind's code lowercased plus "grid": code "AB" reads column
    // "abgrid".
    return covers(row.value(info.code.toLower() + QStringLiteral("grid")).toString(),
                  Dates::parse(row.value(info.dateColumn).toString()));
}

bool lockForSettling()
{
    // Always in this order, so that two settlements queue rather than deadlock.
    return Module1::lockForWriting({Schema::LabourTable, Schema::PaymentTable, Schema::SettlementTable});
}

QString lockedMessage()
{
    return QStringLiteral("这一期间该工人的工资已经结清，用工记录和付款记录只有系统管理员才能修改。");
}

} // namespace Settlement
