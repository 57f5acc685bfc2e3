/*
 * Sums each record table's amount column per period (month of one year, or year) with SQL built
 * from sources(), for all records, for each plot, and for orphaned records gathered by their
 * copied plot name. perSource joins one select per source with "union all" and binds the source
 * number first, so every result row starts with it; addPeriods then adds each row into a Periods
 * map by period number and source. loadSummary reads the plot totals, all sums and the orphan
 * groups. plotPager and plotYearPager build KeyPager sources whose rows loadPlots and
 * loadPlotYears turn into PlotSums a page at a time. years and payback work from an all-years
 * Periods map.
 */
#include "analysis/plotledger.h"

#include "data/gateway.h"
#include "data/keypager.h"
#include "data/numbers.h"
#include "data/schema.h"

#include <QHash>

namespace Economics {

const std::array<SourceInfo, SourceCount> &sources()
{
    // Each entry sits at the index of its own Source value, and the code relies on it:
    // sources()[Planting] is looked up by index, and loadPlots reads source s from column 5 + s,
    // which holds only while the subselects in plotPager are added in this order.
    static const std::array<SourceInfo, SourceCount> all{{
        {Planting, QStringLiteral("种植成本"), QStringLiteral("ydb"), QStringLiteral("ydID"), QStringLiteral("ydName"),
         QStringLiteral("ydje + ydfy"), QStringLiteral("yddate")},
        {Fertilizing, QStringLiteral("施肥"), QStringLiteral("sfb"), QStringLiteral("sfydid"),
         QStringLiteral("sfydName"), QStringLiteral("sfje"), QStringLiteral("sfdate")},
        {Spraying, QStringLiteral("用药"), QStringLiteral("syb"), QStringLiteral("syydid"), QStringLiteral("syydName"),
         QStringLiteral("syje"), QStringLiteral("sydate")},
        {OtherWork, QStringLiteral("其他工作"), QStringLiteral("qtb"), QStringLiteral("qtydid"),
         QStringLiteral("qtydName"), QStringLiteral("qtfy"), QStringLiteral("qtstartdate")},
        {Labour, QStringLiteral("人工"), QStringLiteral("ygb"), QStringLiteral("ygydid"), QStringLiteral("ygydName"),
         QStringLiteral("ygje"), QStringLiteral("ygdate")},
        {Income, QStringLiteral("收入"), QStringLiteral("srb"), QStringLiteral("srydid"), QStringLiteral("srydName"),
         QStringLiteral("srje"), QStringLiteral("srdate")},
        {Harvest, QStringLiteral("采收"), QStringLiteral("csb"), QStringLiteral("csydid"), QStringLiteral("csydName"),
         QStringLiteral("cssl"), QStringLiteral("csdate")},
    }};
    return all;
}

double cost(const Amounts &a)
{
    double sum = 0;
    // Only the first CostSourceCount entries are costs, so Income and Harvest are left out:
    // amounts {100, 50, 20, 0, 30, 900, 400} give a cost of 200.
    for (int s = 0; s < CostSourceCount; ++s)
        sum += a[s];
    return sum;
}

double profit(const Amounts &a)
{
    // With the amounts above, 900 - 200 gives a profit of 700; harvest kilograms never enter it.
    return a[Income] - cost(a);
}

Amounts total(const Periods &periods)
{
    Amounts sum{};
    // Period 0, the amounts without a date, is added like any other period.
    for (const auto &[period, amounts] : periods)
        for (int s = 0; s < SourceCount; ++s)
            sum[s] += amounts[s];
    return sum;
}

namespace {

// Dates are kept as yyyy-MM-dd text, or as the text typed into a date field ("2024-3-5", "2024/3/5"): the
// year is the first four characters, and the month the number the sixth character begins. Every such text
// of a year Y sorts at or after "Y-01-01" and before "Y+1-01-01", so a year is one bound range.
QString periodOf(const SourceInfo &s, bool oneYear)
{
    // substr counts from 1, so position 6 is the character right after "yyyy-", and two characters
    // are taken from there.
    return oneYear ? QStringLiteral("substr(%1, 6, 2)").arg(s.dateColumn) : Schema::yearOf(s.dateColumn);
}

QString inYear(const SourceInfo &s)
{
    // Two placeholders, bound in the order yearRange gives them: the start of the year, inclusive,
    // then the next year's start, exclusive.
    return QStringLiteral("%1 >= ? and %1 < ?").arg(s.dateColumn);
}

QVariantList yearRange(int year)
{
    // yearRange(2024) gives "2024-01-01" and "2025-01-01"; the year is zero-padded to four digits
    // so that it compares as text the way stored dates do.
    return {QStringLiteral("%1-01-01").arg(year, 4, 10, QLatin1Char('0')),
            QStringLiteral("%1-01-01").arg(year + 1, 4, 10, QLatin1Char('0'))};
}

int periodNumber(const QVariant &key)
{
    const QString text = key.toString();
    // A null or empty period, from a missing or short date, becomes period 0.
    return text.isEmpty() ? 0 : int(Numbers::leadingNumber(text));
}

// The records whose plot no longer exists. Both lists are read in ID order and merged, so the test costs
// no look-up per record; records without a plot ID are orphans too.
QString orphaned(const SourceInfo &s)
{
    // "in" never matches a null ID, so the "is null" test adds the records that carry no plot ID
    // at all.
    return QStringLiteral("(%1 in (select %1 from %2 except select ydID from ydb order by 1) or %1 is null)")
        .arg(s.idColumn, s.table);
}

// Runs one statement of every source, "union all", each part with its parameters; rows start with the source.
std::optional<RecordSet> perSource(const std::function<QString(const SourceInfo &, QVariantList &)> &part,
                                   bool withPlanting = true)
{
    // The parameters are bound by position, so each source's number is appended just before the
    // parameters its part adds, in the same order as its placeholders.
    QStringList parts;
    QVariantList parameters;
    for (const SourceInfo &s : sources())
        if (withPlanting || s.source != Planting) {
            // The source is a bound value like any other; cast, so that both engines give an integer.
            parameters << int(s.source);
            parts << QStringLiteral("select cast(? as integer), ") + part(s, parameters);
        }
    // withPlanting false leaves out ydb, whose records are the plots themselves and so are never
    // orphaned.
    return Module1::ExecuteSQL(parts.join(QStringLiteral(" union all ")), parameters);
}

// Adds rows of (source, …, period, amount) into periods, the period in column periodColumn.
void addPeriods(Periods &periods, const RecordSet &rows, int r, int periodColumn)
{
    // A row (2, "03", 150) with periodColumn 1 adds 150 to periods[3][Spraying]; the amount is
    // always read from the column after the period.
    periods[periodNumber(rows.value(r, periodColumn))][rows.value(r, 0).toInt()] += rows.number(r, periodColumn + 1);
}

// plotOf reads these five columns by position 0 … 4, and loadPlots expects the sums to start at
// column 5.
const QString PlotColumns = QStringLiteral("ydID, ydName, ydmz, ydsl, yddate");

// The plots by name, then ID, as the pager reads them.
KeyPager::Source plotSource(const QString &columns)
{
    KeyPager::Source source;
    source.table = QStringLiteral("ydb");
    source.columns = columns;
    source.orderColumn = QStringLiteral("ydName");
    // The positions point into the columns: ydName is column 1 and ydID column 0 of PlotColumns.
    source.orderPosition = 1;
    source.idColumn = QStringLiteral("ydID");
    source.idPosition = 0;
    return source;
}

std::shared_ptr<KeyPager> counted(KeyPager::Source source)
{
    auto pager = std::make_shared<KeyPager>(std::move(source));
    // Callers get the pager only when its count() tests true, and nullptr otherwise.
    return pager->count() ? pager : nullptr;
}

Plot plotOf(KeyPager &plots, int r)
{
    Plot p;
    p.id = plots.value(r, 0).toString();
    p.name = plots.value(r, 1).toString();
    p.area = plots.value(r, 2).toDouble();
    p.trees = plots.value(r, 3).toDouble();
    // A date that starts with no number gives 0 here.
    p.plantingYear = plots.value(r, 4).toString().left(4).toInt();
    return p;
}

// The rows from first on that the pager holds, at most count.
int lastOf(const KeyPager &plots, int first, int count)
{
    // With 50 rows held, first 40 and count 20, the end is 50; a negative count gives first, so
    // nothing is read.
    return std::min(plots.rowCount(), first + std::max(0, count));
}

} // namespace

std::optional<Summary> loadSummary(std::optional<int> year)
{
    Summary summary;
    summary.year = year;
    const std::optional<RecordSet> plots =
        Module1::ExecuteSQL(QStringLiteral("select count(*), sum(ydmz), sum(ydsl) from ydb"));
    if (!plots)
        return std::nullopt;
    summary.plotCount = plots->value(0, 0).toInt();
    summary.area = plots->number(0, 1);
    summary.trees = plots->number(0, 2);

    // Built once and appended again for every source part that asks for it.
    const QVariantList range = year ? yearRange(*year) : QVariantList();
    // The condition goes into the SQL before the year range, and it binds no parameters, so the
    // range values line up with the placeholders of inYear.
    const auto where = [&](const SourceInfo &s, QVariantList &parameters, const QString &condition) {
        QStringList conditions;
        if (!condition.isEmpty())
            conditions << condition;
        if (year) {
            conditions << inYear(s);
            parameters << range;
        }
        return conditions.isEmpty() ? QString() : QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    };
    // Every record's sums per period: grouped in the order of the year indexes, or over one year's range.
    const std::optional<RecordSet> sums = perSource([&](const SourceInfo &s, QVariantList &parameters) {
        const QString period = periodOf(s, year.has_value());
        return QStringLiteral("%1, sum(%2) from %3%4 group by %1")
            .arg(period, s.amount, s.table, where(s, parameters, {}));
    });
    if (!sums)
        return std::nullopt;
    for (int r = 0; r < sums->RecordCount(); ++r)
        addPeriods(summary.periods, *sums, r, 1);

    // These rows are (source, copied name, period, sum), so the period is column 2 and the group
    // name is column 1.
    const std::optional<RecordSet> orphans = perSource(
        [&](const SourceInfo &s, QVariantList &parameters) {
            const QString period = periodOf(s, year.has_value());
            return QStringLiteral("%1, %2, sum(%3) from %4%5 group by %1, %2")
                .arg(s.nameColumn, period, s.amount, s.table, where(s, parameters, orphaned(s)));
        },
        false);
    if (!orphans)
        return std::nullopt;
    for (int r = 0; r < orphans->RecordCount(); ++r)
        addPeriods(summary.orphans[orphans->text(r, 1)], *orphans, r, 2);
    return summary;
}

std::shared_ptr<KeyPager> plotPager(std::optional<int> year)
{
    // Each plot's sums are looked up by its ID in the indexes on (copied ID, date, amount).
    KeyPager::Source source = plotSource(QString());
    const QVariantList range = year ? yearRange(*year) : QVariantList();
    QString planting = sources()[Planting].amount;
    // Planting is a column of the plot row itself; with a year, the case gives null outside the
    // range, so the year's planting counts as nothing.
    if (year) {
        planting = QStringLiteral("case when ") + inYear(sources()[Planting]) + QStringLiteral(" then ") + planting
                   + QStringLiteral(" end");
        // The range for planting is bound first, because its placeholders come before those of
        // every subselect in the column list.
        source.columnValues << range;
    }
    QStringList columns{PlotColumns, planting};
    for (const SourceInfo &s : sources()) {
        if (s.source == Planting)
            continue;
        // A correlated subselect for each plot row, one per source other than Planting.
        QString sum = QStringLiteral("(select sum(") + s.amount + QStringLiteral(") from ") + s.table
                      + QStringLiteral(" where ") + s.idColumn + QStringLiteral(" = ydID");
        if (year) {
            sum += QStringLiteral(" and ") + inYear(s);
            source.columnValues << range;
        }
        columns << sum + QLatin1Char(')');
    }
    source.columns = columns.join(QStringLiteral(", "));
    return counted(std::move(source));
}

QList<PlotSums> loadPlots(KeyPager &plots, int first, int count)
{
    QList<PlotSums> found;
    const int last = lastOf(plots, first, count);
    for (int r = std::max(0, first); r < last; ++r) {
        PlotSums p;
        p.plot = plotOf(plots, r);
        for (int s = 0; s < SourceCount; ++s)
            p.amounts[s] = plots.value(r, 5 + s).toDouble();
        found.append(p);
    }
    return found;
}

std::optional<QList<PlotSums>> loadPlots(std::optional<int> year, int first, int count)
{
    const std::shared_ptr<KeyPager> plots = plotPager(year);
    if (!plots)
        return std::nullopt;
    return loadPlots(*plots, first, count);
}

std::shared_ptr<KeyPager> plotYearPager()
{
    return counted(plotSource(PlotColumns));
}

std::optional<QList<PlotSums>> loadPlotYears(KeyPager &plots, int first, int count)
{
    QList<PlotSums> found;
    QHash<QString, int> byId;
    const int last = lastOf(plots, first, count);
    for (int r = std::max(0, first); r < last; ++r) {
        found.append(PlotSums());
        found.last().plot = plotOf(plots, r);
        // byId maps each plot ID to its place in found, so the sum rows can be routed back to
        // their plot.
        byId.insert(found.last().plot.id, int(found.size()) - 1);
    }
    // The sums of a page of plots at a time, their IDs bound.
    constexpr int Chunk = 200;
    for (qsizetype from = 0; from < found.size(); from += Chunk) {
        QVariantList ids;
        for (qsizetype i = from; i < std::min(found.size(), from + Chunk); ++i)
            ids << found[i].plot.id;
        // One placeholder for each ID in this chunk; the last chunk may be shorter.
        QString marks = QStringLiteral("?");
        for (qsizetype i = 1; i < ids.size(); ++i)
            marks += QStringLiteral(", ?");
        const std::optional<RecordSet> sums = perSource([&](const SourceInfo &s, QVariantList &parameters) {
            parameters << ids;
            const QString year = Schema::yearOf(s.dateColumn);
            return s.idColumn + QStringLiteral(", ") + year + QStringLiteral(", sum(") + s.amount + QStringLiteral(") from ")
                   + s.table + QStringLiteral(" where ") + s.idColumn + QStringLiteral(" in (") + marks
                   + QStringLiteral(") group by ") + s.idColumn + QStringLiteral(", ") + year;
        });
        if (!sums)
            return std::nullopt;
        for (int r = 0; r < sums->RecordCount(); ++r) {
            // Column 1 is the plot ID and column 2 the year; rows for an ID not on this page are
            // skipped.
            const int at = byId.value(sums->text(r, 1), -1);
            if (at >= 0)
                addPeriods(found[at].periods, *sums, r, 2);
        }
    }
    // Each plot's totals are derived only once every chunk has added its years.
    for (PlotSums &p : found)
        p.amounts = total(p.periods);
    return found;
}

std::optional<Periods> loadPlotPeriods(std::optional<int> year, const QString &plotId)
{
    const std::optional<RecordSet> sums = perSource([&](const SourceInfo &s, QVariantList &parameters) {
        const QString period = periodOf(s, year.has_value());
        QString part = QStringLiteral("%1, sum(%2) from %3 where %4 = ?").arg(period, s.amount, s.table, s.idColumn);
        // The plot ID comes before the range, as in the where clause.
        parameters << plotId;
        if (year) {
            part += QStringLiteral(" and ") + inYear(s);
            parameters << yearRange(*year);
        }
        return part + QStringLiteral(" group by ") + period;
    });
    if (!sums)
        return std::nullopt;
    Periods periods;
    for (int r = 0; r < sums->RecordCount(); ++r)
        addPeriods(periods, *sums, r, 1);
    return periods;
}

QList<int> years(const Summary &allYears)
{
    QList<int> found;
    // The map is ordered by period, so walking it backwards gives the newest year first; period 0,
    // the undated amounts, is not a year.
    for (auto it = allYears.periods.rbegin(); it != allYears.periods.rend(); ++it)
        if (it->first > 0)
            found.append(it->first);
    return found;
}

Payback payback(const Periods &years)
{
    // Cumulative sums in period order; the first period whose sums break even (to the cent).
    Payback result;
    // std::map goes in period order, so undated amounts (period 0) count first.
    for (const auto &[period, amounts] : years) {
        for (int s = 0; s < SourceCount; ++s)
            result.totals[s] += amounts[s];
        // Income must be above 0, so periods without income or cost never qualify. Example: 2020
        // costs 1000 and earns 0, 2021 costs 200 and earns 1300; cumulative income 1300 against
        // cost 1200 gives year 2021. Totals keep adding up after that.
        if (!result.year && result.totals[Income] > 0 && profit(result.totals) > -0.005)
            result.year = period;
    }
    return result;
}

} // namespace Economics
