#include "analysis/stock.h"

#include "data/database.h"
#include "data/gateway.h"

#include <algorithm>
#include <cmath>

namespace Stock {
namespace {

struct Source {
    QString table;   // flb
    QString columns; // id, name, kind, date, bought, price, unit (null: the fertilizer unit)
    QString bought;  // flsl
    QString price;   // fldj
    QString order;   // by date and name; the ID settles ties, so pages never overlap
    QString applied; // the quantity the records that copied the purchase's ID applied
    QString orphans; // the columns, applied last, per orphaned purchase ID from the copies the records carry
};

Source source(Kind material)
{
    // Every sum is looked up, or grouped, in the covering index on the copied purchase columns; the
    // orphaned IDs are found by merging the applications' IDs with the purchases' in ID order.
    if (material == Kind::FL)
        return {QStringLiteral("flb"), QStringLiteral("flID, flName, flzl, fldate, flsl, fldj, null"),
                QStringLiteral("flsl"), QStringLiteral("fldj"), QStringLiteral("fldate, flName, flID"),
                QStringLiteral("coalesce((select sum(sfsl) from sfb where sfflid = flID), 0)"),
                QStringLiteral("select sfflid, max(sfflName), null, null, max(sfflsl), max(sffldj), null, sum(sfsl) from sfb "
                               "where sfflid in (select sfflid from sfb except select flID from flb order by 1) "
                               "or sfflid is null group by sfflid")};
    return {QStringLiteral("nyb"), QStringLiteral("nyID, nyName, nyzl, nydate, nysl, nydj, nydw"),
            QStringLiteral("nysl"), QStringLiteral("nydj"), QStringLiteral("nydate, nyName, nyID"),
            QStringLiteral("coalesce((select sum(sysl) from syb where synyid = nyID), 0)"),
            QStringLiteral("select synyid, max(synyName), null, null, max(synysl), max(synydj), null, sum(sysl) from syb "
                           "where synyid in (select synyid from syb except select nyID from nyb order by 1) "
                           "or synyid is null group by synyid")};
}

// Purchase::hasRemainder in SQL.
QString hasRemainder(const Source &s)
{
    return QStringLiteral("abs(coalesce(%1, 0) - %2) > 1e-9 * (case when abs(%1) > 1 then abs(%1) else 1 end)")
        .arg(s.bought, s.applied);
}

// A row of Source::columns followed by the quantity applied.
Purchase purchaseOf(Kind material, const RecordSet &rows, int r)
{
    Purchase p;
    p.id = rows.text(r, 0);
    p.name = rows.text(r, 1);
    p.category = rows.text(r, 2);
    p.date = rows.text(r, 3);
    p.bought = rows.number(r, 4);
    p.price = rows.number(r, 5);
    p.unit = material == Kind::FL ? FertilizerUnit : rows.text(r, 6);
    p.applied = rows.number(r, 7);
    return p;
}

} // namespace

bool Purchase::hasRemainder() const
{
    return std::fabs(remaining()) > 1e-9 * std::max(1.0, std::fabs(bought));
}

std::optional<Summary> loadSummary(Kind material, bool onlyLeft)
{
    const Source s = source(material);
    // The quantity applied is looked up once per purchase: the subquery stands once in each statement.
    const QString greatest = Database::engine() == Database::Engine::PostgreSQL ? QStringLiteral("greatest")
                                                                                : QStringLiteral("max");
    const std::optional<RecordSet> totals = Module1::ExecuteSQL(
        QStringLiteral("select count(*), sum(%1(coalesce(%2, 0) - %3, 0) * %4) from %5")
            .arg(greatest, s.bought, s.applied, s.price, s.table));
    if (!totals)
        return std::nullopt;
    Summary summary;
    summary.purchaseCount = totals->value(0, 0).toInt();
    summary.value = totals->number(0, 1);
    if (onlyLeft) {
        const std::optional<RecordSet> left = Module1::ExecuteSQL(
            QStringLiteral("select count(*) from %1 where %2").arg(s.table, hasRemainder(s)));
        if (!left)
            return std::nullopt;
        summary.purchaseCount = left->value(0, 0).toInt();
    }

    const std::optional<RecordSet> orphans = Module1::ExecuteSQL(s.orphans);
    if (!orphans)
        return std::nullopt;
    for (int r = 0; r < orphans->RecordCount(); ++r) {
        Purchase p = purchaseOf(material, *orphans, r);
        p.orphan = true;
        summary.value += p.value();
        if (!onlyLeft || p.hasRemainder())
            summary.orphans.append(p);
    }
    std::stable_sort(summary.orphans.begin(), summary.orphans.end(),
                     [](const Purchase &a, const Purchase &b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; });
    return summary;
}

std::optional<QList<Purchase>> loadPurchases(Kind material, bool onlyLeft, int first, int count)
{
    const Source s = source(material);
    const QString filter = onlyLeft ? QStringLiteral(" where ") + hasRemainder(s) : QString();
    const std::optional<RecordSet> rows =
        Module1::ExecuteSQL(QStringLiteral("select %1, %2 from %3%4 order by %5 limit ? offset ?")
                                .arg(s.columns, s.applied, s.table, filter, s.order),
                            {count, first});
    if (!rows)
        return std::nullopt;
    QList<Purchase> purchases;
    purchases.reserve(rows->RecordCount());
    for (int r = 0; r < rows->RecordCount(); ++r)
        purchases.append(purchaseOf(material, *rows, r));
    return purchases;
}

} // namespace Stock
