#include "analysis/stock.h"

#include "data/database.h"
#include "data/gateway.h"

#include <algorithm>
#include <cmath>

namespace Stock {
namespace {

struct Source {
    QString table;    // flb
    QString id;       // flID
    QString columns;  // id, name, kind, date, bought, price, unit (null: the fertilizer unit)
    QString bought;   // flsl
    QString price;    // fldj
    QString order;    // by date and name; the ID settles ties, so pages never overlap
    QString applied;  // the quantity the records that copied the purchase's ID applied, per purchase
    QString from;     // the purchases, with whatever applied needs
    QString pageApplied; // applied for the few rows of one page
    QString orphans;  // the columns, applied last, per orphaned purchase ID from the copies the records carry
};

Source source(Kind material)
{
    const bool fertilizer = material == Kind::FL;
    Source s;
    s.table = fertilizer ? QStringLiteral("flb") : QStringLiteral("nyb");
    s.id = fertilizer ? QStringLiteral("flID") : QStringLiteral("nyID");
    s.columns = fertilizer ? QStringLiteral("flID, flName, flzl, fldate, flsl, fldj, null")
                           : QStringLiteral("nyID, nyName, nyzl, nydate, nysl, nydj, nydw");
    s.bought = fertilizer ? QStringLiteral("flsl") : QStringLiteral("nysl");
    s.price = fertilizer ? QStringLiteral("fldj") : QStringLiteral("nydj");
    s.order = fertilizer ? QStringLiteral("fldate, flName, flID") : QStringLiteral("nydate, nyName, nyID");
    const QString uses = fertilizer ? QStringLiteral("sfb") : QStringLiteral("syb");
    const QString usedId = fertilizer ? QStringLiteral("sfflid") : QStringLiteral("synyid");
    const QString quantity = fertilizer ? QStringLiteral("sfsl") : QStringLiteral("sysl");
    const QString copied = fertilizer ? QStringLiteral("max(sfflName), null, null, max(sfflsl), max(sffldj), null")
                                      : QStringLiteral("max(synyName), null, null, max(synysl), max(synydj), null");
    // A page's few rows look their sums up in the covering index on the copied purchase columns.
    s.pageApplied = QStringLiteral("coalesce((select sum(") + quantity + QStringLiteral(") from ") + uses
        + QStringLiteral(" where ") + usedId + QStringLiteral(" = ") + s.id + QStringLiteral("), 0)");
    if (Database::engine() == Database::Engine::PostgreSQL) {
        // The server sums the applications once, grouped, and joins them by hashing: looked up once per
        // purchase, as SQLite does below, it takes many times as long. The orphaned IDs are those no
        // purchase matches.
        s.from = s.table + QStringLiteral(" left join (select ") + usedId + QStringLiteral(", sum(") + quantity
            + QStringLiteral(") as applied from ") + uses + QStringLiteral(" group by ") + usedId
            + QStringLiteral(") u on u.") + usedId + QStringLiteral(" = ") + s.table + QStringLiteral(".") + s.id;
        s.applied = QStringLiteral("coalesce(u.applied, 0)");
        s.orphans = QStringLiteral("select ") + usedId + QStringLiteral(", ") + copied + QStringLiteral(", sum(")
            + quantity + QStringLiteral(") from ") + uses + QStringLiteral(" where not exists (select 1 from ") + s.table
            + QStringLiteral(" where ") + s.table + QStringLiteral(".") + s.id + QStringLiteral(" = ") + uses
            + QStringLiteral(".") + usedId + QStringLiteral(") group by ") + usedId;
    } else {
        // Every sum is looked up, or grouped, in the covering index on the copied purchase columns; the
        // orphaned IDs are found by merging the applications' IDs with the purchases' in ID order.
        s.from = s.table;
        s.applied = s.pageApplied;
        s.orphans = QStringLiteral("select ") + usedId + QStringLiteral(", ") + copied + QStringLiteral(", sum(")
            + quantity + QStringLiteral(") from ") + uses + QStringLiteral(" where ") + usedId
            + QStringLiteral(" in (select ") + usedId + QStringLiteral(" from ") + uses + QStringLiteral(" except select ")
            + s.id + QStringLiteral(" from ") + s.table + QStringLiteral(" order by 1) or ") + usedId
            + QStringLiteral(" is null group by ") + usedId;
    }
    return s;
}

// Purchase::hasRemainder in SQL, with the quantity applied as given.
QString hasRemainder(const Source &s, const QString &applied)
{
    return QStringLiteral("abs(coalesce(") + s.bought + QStringLiteral(", 0) - ") + applied
        + QStringLiteral(") > 1e-9 * (case when abs(") + s.bought + QStringLiteral(") > 1 then abs(") + s.bought
        + QStringLiteral(") else 1 end)");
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
        QStringLiteral("select count(*), sum(") + greatest + QStringLiteral("(coalesce(") + s.bought
        + QStringLiteral(", 0) - ") + s.applied + QStringLiteral(", 0) * ") + s.price + QStringLiteral(") from ") + s.from);
    if (!totals)
        return std::nullopt;
    Summary summary;
    summary.purchaseCount = totals->value(0, 0).toInt();
    summary.value = totals->number(0, 1);
    if (onlyLeft) {
        const std::optional<RecordSet> left = Module1::ExecuteSQL(QStringLiteral("select count(*) from ") + s.from
                                                                  + QStringLiteral(" where ") + hasRemainder(s, s.applied));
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
    // Without a filter the page is cut out first, and only its rows have their applications summed. With it
    // the purchases are read in order, each summed, until the page is full.
    const QString sql = onlyLeft
        ? QStringLiteral("select ") + s.columns + QStringLiteral(", ") + s.pageApplied + QStringLiteral(" from ") + s.table
            + QStringLiteral(" where ") + hasRemainder(s, s.pageApplied) + QStringLiteral(" order by ") + s.order
            + QStringLiteral(" limit ? offset ?")
        : QStringLiteral("select ") + s.columns + QStringLiteral(", ") + s.pageApplied + QStringLiteral(" from (select * from ")
            + s.table + QStringLiteral(" order by ") + s.order + QStringLiteral(" limit ? offset ?) p order by ") + s.order;
    const std::optional<RecordSet> rows = Module1::ExecuteSQL(sql, {count, first});
    if (!rows)
        return std::nullopt;
    QList<Purchase> purchases;
    purchases.reserve(rows->RecordCount());
    for (int r = 0; r < rows->RecordCount(); ++r)
        purchases.append(purchaseOf(material, *rows, r));
    return purchases;
}

} // namespace Stock
