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
    QString uses;     // sfb
    QString usedId;   // sfflid
    QString quantity; // sfsl
    QString copiedName;   // the copy of the purchase an application carries: sfflName
    QString copiedBought; // sfflsl
    QString copiedPrice;  // sffldj
    QString pageApplied; // the quantity the records that copied the purchase's ID applied, per purchase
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
    s.uses = fertilizer ? QStringLiteral("sfb") : QStringLiteral("syb");
    s.usedId = fertilizer ? QStringLiteral("sfflid") : QStringLiteral("synyid");
    s.quantity = fertilizer ? QStringLiteral("sfsl") : QStringLiteral("sysl");
    s.copiedName = fertilizer ? QStringLiteral("sfflName") : QStringLiteral("synyName");
    s.copiedBought = fertilizer ? QStringLiteral("sfflsl") : QStringLiteral("synysl");
    s.copiedPrice = fertilizer ? QStringLiteral("sffldj") : QStringLiteral("synydj");
    // Looked up in the covering index on the copied purchase columns.
    s.pageApplied = QStringLiteral("coalesce((select sum(") + s.quantity + QStringLiteral(") from ") + s.uses
        + QStringLiteral(" where ") + s.usedId + QStringLiteral(" = ") + s.id + QStringLiteral("), 0)");
    return s;
}

// Purchase::hasRemainder in SQL, with the quantity applied as given.
QString hasRemainder(const Source &s, const QString &applied)
{
    return QStringLiteral("abs(coalesce(") + s.bought + QStringLiteral(", 0) - ") + applied
        + QStringLiteral(") > 1e-9 * (case when abs(") + s.bought + QStringLiteral(") > 1 then abs(") + s.bought
        + QStringLiteral(") else 1 end)");
}

// The sums over every purchase: how many, how many have some left, the value of what is left.
QString totalColumns(const Source &s, const QString &applied, const QString &greatest, const QString &counted)
{
    return QStringLiteral("count(") + counted + QStringLiteral("), sum(case when ") + hasRemainder(s, applied)
        + QStringLiteral(" then 1 else 0 end), sum(") + greatest + QStringLiteral("(coalesce(") + s.bought
        + QStringLiteral(", 0) - ") + applied + QStringLiteral(", 0) * ") + s.price + QStringLiteral(")");
}

// One statement for the sums and the orphaned purchases: the server groups the applications once, hashed,
// and full-joins them to the purchases. Looked up once per purchase instead, as SQLite does, or joined twice
// (once for the sums, once more for the orphans) it takes far longer. A row per orphaned purchase ID: 1,
// the ID, the copied name, bought and price, the quantity applied; and one row of 0 followed by the totals.
QString serverSummary(const Source &s)
{
    const QString purchase = s.table + QStringLiteral(".") + s.id;
    return QStringLiteral("select case when ") + purchase + QStringLiteral(" is null then 1 else 0 end, case when ")
        + purchase + QStringLiteral(" is null then u.") + s.usedId
        + QStringLiteral(" end, max(u.name), max(u.bought), max(u.price), sum(u.applied), ")
        + totalColumns(s, QStringLiteral("coalesce(u.applied, 0)"), QStringLiteral("greatest"), purchase)
        + QStringLiteral(" from ") + s.table + QStringLiteral(" full join (select ") + s.usedId
        + QStringLiteral(", max(") + s.copiedName + QStringLiteral(") as name, max(")
        + s.copiedBought + QStringLiteral(") as bought, max(")
        + s.copiedPrice + QStringLiteral(") as price, sum(") + s.quantity
        + QStringLiteral(") as applied from ") + s.uses + QStringLiteral(" group by ") + s.usedId + QStringLiteral(") u on u.")
        + s.usedId + QStringLiteral(" = ") + purchase + QStringLiteral(" group by 1, 2");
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
    Summary summary;
    int all = 0;
    int left = 0;
    QList<Purchase> orphans;
    const auto orphan = [material](const RecordSet &rows, int r, int first) {
        Purchase p;
        p.id = rows.text(r, first);
        p.name = rows.text(r, first + 1);
        p.bought = rows.number(r, first + 2);
        p.price = rows.number(r, first + 3);
        p.applied = rows.number(r, first + 4);
        p.unit = material == Kind::FL ? FertilizerUnit : QString();
        p.orphan = true;
        return p;
    };
    if (Database::engine() == Database::Engine::PostgreSQL) {
        const std::optional<RecordSet> rows = Module1::ExecuteSQL(serverSummary(s));
        if (!rows)
            return std::nullopt;
        for (int r = 0; r < rows->RecordCount(); ++r) {
            if (rows->value(r, 0).toInt() == 1) {
                orphans.append(orphan(*rows, r, 1));
            } else {
                all = rows->value(r, 6).toInt();
                left = rows->value(r, 7).toInt();
                summary.value = rows->number(r, 8);
            }
        }
    } else {
        // Each purchase's sum is looked up once, in the covering index on the copied purchase columns. The
        // count of those with some left needs it a second time: there the limit keeps the inner select from
        // being merged into the outer one, which would look it up again for every use (reading the inner
        // select's rows costs a little, so only then).
        const QString totalsSql = onlyLeft
            ? QStringLiteral("select ") + totalColumns(s, QStringLiteral("applied"), QStringLiteral("max"), QStringLiteral("*"))
                + QStringLiteral(" from (select ") + s.bought + QStringLiteral(", ") + s.price + QStringLiteral(", ")
                + s.pageApplied + QStringLiteral(" as applied from ") + s.table + QStringLiteral(" limit -1)")
            : QStringLiteral("select count(*), 0, sum(max(coalesce(") + s.bought + QStringLiteral(", 0) - ") + s.pageApplied
                + QStringLiteral(", 0) * ") + s.price + QStringLiteral(") from ") + s.table;
        const std::optional<RecordSet> totals = Module1::ExecuteSQL(totalsSql);
        if (!totals)
            return std::nullopt;
        all = totals->value(0, 0).toInt();
        left = totals->value(0, 1).toInt();
        summary.value = totals->number(0, 2);
        // The orphaned IDs are found by merging the applications' IDs with the purchases' in ID order.
        const std::optional<RecordSet> rows = Module1::ExecuteSQL(
            QStringLiteral("select ") + s.usedId + QStringLiteral(", max(") + s.copiedName
            + QStringLiteral("), max(") + s.copiedBought + QStringLiteral("), max(")
            + s.copiedPrice + QStringLiteral("), sum(") + s.quantity + QStringLiteral(") from ")
            + s.uses + QStringLiteral(" where ") + s.usedId + QStringLiteral(" in (select ") + s.usedId
            + QStringLiteral(" from ") + s.uses + QStringLiteral(" except select ") + s.id + QStringLiteral(" from ") + s.table
            + QStringLiteral(" order by 1) or ") + s.usedId + QStringLiteral(" is null group by ") + s.usedId);
        if (!rows)
            return std::nullopt;
        for (int r = 0; r < rows->RecordCount(); ++r)
            orphans.append(orphan(*rows, r, 0));
    }
    summary.purchaseCount = onlyLeft ? left : all;
    for (const Purchase &p : std::as_const(orphans)) {
        summary.value += p.value();
        if (!onlyLeft || p.hasRemainder())
            summary.orphans.append(p);
    }
    std::stable_sort(summary.orphans.begin(), summary.orphans.end(),
                     [](const Purchase &a, const Purchase &b) {
                         const int byName = a.name.compare(b.name, Qt::CaseInsensitive);
                         return byName != 0 ? byName < 0 : a.id < b.id;
                     });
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
