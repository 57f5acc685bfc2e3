#include "analysis/plotledger.h"

#include "data/gateway.h"
#include "data/numbers.h"

#include <QHash>
#include <algorithm>
#include <map>

namespace Economics {

const std::array<SourceInfo, SourceCount> &sources()
{
    static const std::array<SourceInfo, SourceCount> all{{
        {Planting, QStringLiteral("种植成本"), QStringLiteral("ydb"), QStringLiteral("ydID"), QStringLiteral("ydName"),
         QStringLiteral("ydje + ydfy"), QStringLiteral("yddate")},
        {Fertilizing, QStringLiteral("施肥"), QStringLiteral("sfb"), QStringLiteral("sfydid"),
         QStringLiteral("sfydName"), QStringLiteral("sfje"), QStringLiteral("sfdate")},
        {Spraying, QStringLiteral("用药"), QStringLiteral("syb"), QStringLiteral("syydid"), QStringLiteral("syydName"),
         QStringLiteral("syje"), QStringLiteral("sydate")},
        {OtherWork, QStringLiteral("其他工作"), QStringLiteral("qtb"), QStringLiteral("qtydid"),
         QStringLiteral("qtydName"), QStringLiteral("qtfy"), QStringLiteral("qtstartdate")},
        {Income, QStringLiteral("收入"), QStringLiteral("srb"), QStringLiteral("srydid"), QStringLiteral("srydName"),
         QStringLiteral("srje"), QStringLiteral("srdate")},
    }};
    return all;
}

double cost(const Amounts &a)
{
    return a[Planting] + a[Fertilizing] + a[Spraying] + a[OtherWork];
}

double profit(const Amounts &a)
{
    return a[Income] - cost(a);
}

Amounts Ledger::grandTotal() const
{
    Amounts sum{};
    for (const Amounts &a : totals)
        for (int s = 0; s < SourceCount; ++s)
            sum[s] += a[s];
    return sum;
}

namespace {

// Dates are kept as yyyy-MM-dd text, or as the text typed into a date field ("2024-3-5", "2024/3/5"): the
// year is the first four characters, and the month the number the sixth character begins. Every such text
// of a year Y sorts at or after "Y-01-01" and before "Y+1-01-01", so a year is one bound range.
QString ledgerQuery(bool oneYear)
{
    QStringList parts;
    for (const SourceInfo &s : sources()) {
        const QString period = oneYear ? QStringLiteral("substr(%1, 6, 2)").arg(s.dateColumn)
                                       : QStringLiteral("substr(%1, 1, 4)").arg(s.dateColumn);
        QString part = QStringLiteral("select %1, %2, %3, %4, sum(%5) from %6")
                           .arg(QString::number(s.source), s.idColumn, s.nameColumn, period, s.amount, s.table);
        if (oneYear)
            part += QStringLiteral(" where %1 >= ? and %1 < ?").arg(s.dateColumn);
        part += QStringLiteral(" group by %1, %2, %3").arg(s.idColumn, s.nameColumn, period);
        parts << part;
    }
    return parts.join(QStringLiteral(" union all "));
}

int periodOf(const QVariant &key)
{
    const QString text = key.toString();
    return text.isEmpty() ? 0 : int(Numbers::leadingNumber(text));
}

} // namespace

std::optional<Ledger> load(std::optional<int> year)
{
    const std::optional<RecordSet> plotRows =
        Module1::ExecuteSQL(QStringLiteral("select ydID, ydName, ydmz, ydsl, yddate from ydb order by ydName, ydID"));
    if (!plotRows)
        return std::nullopt;
    QVariantList range;
    if (year) {
        const QString from = QStringLiteral("%1-01-01").arg(*year, 4, 10, QLatin1Char('0'));
        const QString to = QStringLiteral("%1-01-01").arg(*year + 1, 4, 10, QLatin1Char('0'));
        for (int s = 0; s < SourceCount; ++s)
            range << from << to;
    }
    const std::optional<RecordSet> sums = Module1::ExecuteSQL(ledgerQuery(year.has_value()), range);
    if (!sums)
        return std::nullopt;

    Ledger ledger;
    ledger.year = year;
    const int plotCount = plotRows->RecordCount();
    ledger.plots.reserve(plotCount);
    QHash<QString, int> byId;
    byId.reserve(plotCount);
    for (int r = 0; r < plotCount; ++r) {
        Plot p;
        p.id = plotRows->text(r, 0);
        p.name = plotRows->text(r, 1);
        p.area = plotRows->number(r, 2);
        p.trees = plotRows->number(r, 3);
        p.plantingYear = plotRows->text(r, 4).left(4).toInt();
        byId.insert(p.id, r);
        ledger.plots.append(p);
    }

    // Orphan groups are numbered after the plots once they are sorted by name.
    std::map<QString, QList<Entry>> orphans;
    ledger.entries.reserve(sums->RecordCount());
    for (int r = 0; r < sums->RecordCount(); ++r) {
        const Source source = Source(sums->value(r, 0).toInt());
        const Entry entry{byId.value(sums->text(r, 1), -1), periodOf(sums->value(r, 3)), source, sums->number(r, 4)};
        if (entry.plot >= 0)
            ledger.entries.append(entry);
        else
            orphans[sums->text(r, 2)].append(entry);
    }
    for (auto &[name, entries] : orphans) {
        const int index = int(ledger.plots.size());
        Plot p;
        p.name = name;
        p.orphan = true;
        ledger.plots.append(p);
        for (Entry e : entries) {
            e.plot = index;
            ledger.entries.append(e);
        }
    }
    ledger.totals.resize(ledger.plots.size(), Amounts{});
    for (const Entry &e : ledger.entries)
        ledger.totals[e.plot][e.source] += e.amount;
    return ledger;
}

QList<int> years(const Ledger &allYears)
{
    QList<int> found;
    for (const Entry &e : allYears.entries)
        if (e.period > 0 && !found.contains(e.period))
            found.append(e.period);
    std::sort(found.begin(), found.end(), std::greater<int>());
    return found;
}

namespace {

// Sweeps period sums in period order, keeping the first period whose cumulative sums break even (to the cent).
struct Sweep {
    Payback result;
    void add(int period, const Amounts &amounts)
    {
        for (int s = 0; s < SourceCount; ++s)
            result.totals[s] += amounts[s];
        if (!result.year && result.totals[Income] > 0 && profit(result.totals) > -0.005)
            result.year = period;
    }
};

} // namespace

QList<Payback> paybacks(const Ledger &allYears)
{
    QList<const Entry *> order;
    order.reserve(allYears.entries.size());
    for (const Entry &e : allYears.entries)
        order.append(&e);
    std::sort(order.begin(), order.end(), [](const Entry *a, const Entry *b) {
        return a->plot != b->plot ? a->plot < b->plot : a->period < b->period;
    });
    QList<Payback> result(allYears.plots.size());
    for (qsizetype i = 0; i < order.size();) {
        const int plot = order[i]->plot;
        Sweep sweep;
        while (i < order.size() && order[i]->plot == plot) {
            const int period = order[i]->period;
            Amounts amounts{};
            for (; i < order.size() && order[i]->plot == plot && order[i]->period == period; ++i)
                amounts[order[i]->source] += order[i]->amount;
            sweep.add(period, amounts);
        }
        result[plot] = sweep.result;
    }
    return result;
}

Payback orchardPayback(const Ledger &allYears)
{
    std::map<int, Amounts> byPeriod;
    for (const Entry &e : allYears.entries)
        byPeriod[e.period][e.source] += e.amount;
    Sweep sweep;
    for (const auto &[period, amounts] : byPeriod)
        sweep.add(period, amounts);
    return sweep.result;
}

} // namespace Economics
