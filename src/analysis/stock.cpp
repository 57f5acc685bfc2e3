#include "analysis/stock.h"

#include "data/gateway.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace Stock {
namespace {

struct Source {
    QString purchases; // id, name, kind, date, bought, price, unit
    QString applied;   // copied id, copied name, copied quantity bought, copied price, quantity applied
};

Source source(Kind material)
{
    if (material == Kind::FL)
        return {QStringLiteral("select flID, flName, flzl, fldate, flsl, fldj, ? from flb order by fldate, flName, flID"),
                QStringLiteral("select sfflid, max(sfflName), max(sfflsl), max(sffldj), sum(sfsl) from sfb "
                               "group by sfflid")};
    return {QStringLiteral("select nyID, nyName, nyzl, nydate, nysl, nydj, nydw from nyb order by nydate, nyName, nyID"),
            QStringLiteral("select synyid, max(synyName), max(synysl), max(synydj), sum(sysl) from syb "
                           "group by synyid")};
}

} // namespace

bool Purchase::hasRemainder() const
{
    return std::fabs(remaining()) > 1e-9 * std::max(1.0, std::fabs(bought));
}

std::optional<QList<Purchase>> load(Kind material)
{
    const Source s = source(material);
    const QVariantList unit = material == Kind::FL ? QVariantList{FertilizerUnit} : QVariantList{};
    const std::optional<RecordSet> bought = Module1::ExecuteSQL(s.purchases, unit);
    if (!bought)
        return std::nullopt;
    const std::optional<RecordSet> applied = Module1::ExecuteSQL(s.applied);
    if (!applied)
        return std::nullopt;

    QList<Purchase> purchases;
    purchases.reserve(bought->RecordCount());
    QHash<QString, int> byId;
    byId.reserve(bought->RecordCount());
    for (int r = 0; r < bought->RecordCount(); ++r) {
        Purchase p;
        p.id = bought->text(r, 0);
        p.name = bought->text(r, 1);
        p.category = bought->text(r, 2);
        p.date = bought->text(r, 3);
        p.bought = bought->number(r, 4);
        p.price = bought->number(r, 5);
        p.unit = bought->text(r, 6);
        byId.insert(p.id, r);
        purchases.append(p);
    }
    QList<Purchase> orphans;
    for (int r = 0; r < applied->RecordCount(); ++r) {
        const int found = byId.value(applied->text(r, 0), -1);
        if (found >= 0) {
            purchases[found].applied = applied->number(r, 4);
            continue;
        }
        Purchase p;
        p.id = applied->text(r, 0);
        p.name = applied->text(r, 1);
        p.bought = applied->number(r, 2);
        p.price = applied->number(r, 3);
        p.applied = applied->number(r, 4);
        p.unit = material == Kind::FL ? FertilizerUnit : QString();
        p.orphan = true;
        orphans.append(p);
    }
    std::stable_sort(orphans.begin(), orphans.end(),
                     [](const Purchase &a, const Purchase &b) { return a.name.compare(b.name, Qt::CaseInsensitive) < 0; });
    purchases.append(orphans);
    return purchases;
}

} // namespace Stock
