#include "harvest/yield.h"

#include "data/gateway.h"
#include "data/schema.h"

#include <QHash>
#include <algorithm>

namespace Yield {
namespace {

const QString NoVariety = QStringLiteral("（未填品种）");

QString yearText(int year)
{
    return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
}

QString yearStart(int year)
{
    return yearText(year) + QStringLiteral("-01-01");
}

int seasonOf(const QVariant &text)
{
    bool ok = false;
    const int year = text.toString().toInt(&ok);
    return ok ? year : 0;
}

} // namespace

std::optional<double> Figures::perMu() const
{
    return area > 0 ? std::optional<double>(kg / area) : std::nullopt;
}

std::optional<double> Figures::perTree() const
{
    return trees > 0 ? std::optional<double>(kg / trees) : std::nullopt;
}

std::optional<double> Figures::incomePerKg() const
{
    return income && kgWithIncome > 0 ? std::optional<double>(*income / kgWithIncome) : std::nullopt;
}

std::optional<QList<int>> seasonsWithLots()
{
    // Read from the index on the year of the harvest date alone.
    const std::optional<RecordSet> rows = Module1::ExecuteSQL(
        QStringLiteral("select distinct substr(csdate, 1, 4) from csb order by 1 desc"));
    if (!rows)
        return std::nullopt;
    QList<int> seasons;
    for (int r = 0; r < rows->RecordCount(); ++r)
        if (const int season = seasonOf(rows->value(r, 0)); season > 0)
            seasons.append(season);
    return seasons;
}

std::optional<Table> load(By by, int lastSeason, int earlier)
{
    Table table;
    table.by = by;
    table.total.name = QStringLiteral("合计");
    const int first = lastSeason - qMax(0, earlier);
    for (int season = first; season <= lastSeason; ++season)
        table.seasons.append(season);

    // One group per plot, variety and season, summed by the database in the order of the index on (year of
    // the harvest date, plot, variety, weight, area, trees) over the range of years alone; the plot's own area
    // and trees for lots that copied none.
    const QString season = Schema::yearOf(QStringLiteral("csdate")); // the engine's expression, no value
    const std::optional<RecordSet> groups = Module1::ExecuteSQL(
        QStringLiteral("select g.plot, g.variety, g.season, g.kg, g.lots, g.area, g.trees, y.ydID, y.ydName, y.ydmz, "
                       "y.ydsl from (select csydid as plot, cspz as variety, ")
            + season
            + QStringLiteral(" as season, sum(cssl) as kg, count(*) as lots, max(csydmz) as area, max(csydsl) as trees "
                             "from csb where ")
            + season + QStringLiteral(" >= ? and ") + season + QStringLiteral(" <= ? group by ") + season
            + QStringLiteral(", csydid, cspz) g left join ydb y on y.ydID = g.plot"),
        {yearText(first), yearText(lastSeason)});
    if (!groups)
        return std::nullopt;
    const std::optional<RecordSet> income = Module1::ExecuteSQL(
        QStringLiteral("select srydid, substr(srdate, 1, 4), sum(srje) from srb where srdate >= ? and srdate < ? "
                       "group by srydid, substr(srdate, 1, 4)"),
        {yearStart(first), yearStart(lastSeason + 1)});
    if (!income)
        return std::nullopt;

    struct Group {
        QString plot;
        QString variety;
        int season;
        double kg;
        int lots;
        double area;
        double trees;
        bool orphan;
        QString plotName;
    };
    QList<Group> read;
    QHash<QString, QString> orphanNames;
    // The plots of each season, each once: their area and trees, and their income.
    std::map<std::pair<QString, int>, Figures> plots;
    for (int r = 0; r < groups->RecordCount(); ++r) {
        const int season = seasonOf(groups->value(r, 2));
        if (season < first || season > lastSeason)
            continue;
        const bool orphan = groups->value(r, 7).isNull();
        Group g{groups->text(r, 0),
                groups->text(r, 1).trimmed(),
                season,
                groups->number(r, 3),
                groups->value(r, 4).toInt(),
                groups->number(r, 5) > 0 ? groups->number(r, 5) : groups->number(r, 9),
                groups->number(r, 6) > 0 ? groups->number(r, 6) : groups->number(r, 10),
                orphan,
                groups->text(r, 8)};
        if (orphan) {
            // A plot no longer stored goes by the name its lots copied (few plots: one look-up each).
            auto name = orphanNames.constFind(g.plot);
            if (name == orphanNames.constEnd()) {
                const std::optional<RecordSet> copied = Module1::ExecuteSQL(
                    QStringLiteral("select max(csydName) from csb where csydid = ? and csdate >= ? and csdate < ?"),
                    {g.plot, yearStart(first), yearStart(lastSeason + 1)});
                if (!copied)
                    return std::nullopt;
                name = orphanNames.insert(g.plot, copied->text(0, 0));
            }
            g.plotName = *name;
        }
        Figures &plot = plots[{g.plot, season}];
        plot.kg += g.kg;
        plot.lots += g.lots;
        plot.area = qMax(plot.area, g.area);
        plot.trees = qMax(plot.trees, g.trees);
        read.append(g);
    }
    for (int r = 0; r < income->RecordCount(); ++r) {
        const auto plot = plots.find({income->text(r, 0), seasonOf(income->value(r, 1))});
        if (plot != plots.end() && plot->second.kg > 0) {
            plot->second.income = plot->second.income.value_or(0) + income->number(r, 2);
            plot->second.kgWithIncome = plot->second.kg;
        }
    }

    QHash<QString, int> lineOf; // by key, letter case ignored as the database compares
    const auto line = [&](const QString &key, const QString &name, bool orphan) -> Line & {
        auto found = lineOf.constFind(key.toCaseFolded());
        if (found == lineOf.constEnd()) {
            found = lineOf.insert(key.toCaseFolded(), int(table.lines.size()));
            table.lines.append({key, name, orphan, {}});
        }
        return table.lines[*found];
    };
    for (const Group &g : std::as_const(read)) {
        const Figures &plot = plots[{g.plot, g.season}];
        if (by == By::Plot) {
            line(g.plot, g.plotName, g.orphan).seasons[g.season] = plot;
            continue;
        }
        // A variety takes the area of the plots it was picked on, and their income in proportion to its
        // share of their kilograms.
        Figures &f = line(g.variety, g.variety.isEmpty() ? NoVariety : g.variety, false).seasons[g.season];
        f.kg += g.kg;
        f.lots += g.lots;
        f.area += g.area;
        f.trees += g.trees;
        if (plot.income && plot.kg > 0) {
            f.income = f.income.value_or(0) + *plot.income * g.kg / plot.kg;
            f.kgWithIncome += g.kg;
        }
    }
    for (const auto &[plotSeason, plot] : plots) {
        Figures &t = table.total.seasons[plotSeason.second];
        t.kg += plot.kg;
        t.lots += plot.lots;
        t.area += plot.area;
        t.trees += plot.trees;
        if (plot.income) {
            t.income = t.income.value_or(0) + *plot.income;
            t.kgWithIncome += plot.kgWithIncome;
        }
    }
    std::sort(table.lines.begin(), table.lines.end(), [](const Line &a, const Line &b) {
        const int byName = a.name.compare(b.name, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.key < b.key;
    });
    return table;
}

ChartData chartData(const Table &table)
{
    ChartData data;
    const QString what = table.by == By::Plot ? QStringLiteral("各园地") : QStringLiteral("各品种");
    data.title = table.seasons.isEmpty()
                     ? QStringLiteral("%1亩产(公斤/亩)").arg(what)
                     : QStringLiteral("%1亩产(公斤/亩) · %2–%3年").arg(what).arg(table.seasons.first()).arg(table.seasons.last());
    QList<int> chosen;
    for (int i = 0; i < table.lines.size(); ++i)
        chosen << i;
    if (chosen.size() > MaxChartLines) {
        // The largest harvests of the last season, shown in the table's order.
        const int last = table.seasons.isEmpty() ? 0 : table.seasons.last();
        const auto kgOf = [&](int i) {
            const auto found = table.lines[i].seasons.find(last);
            return found == table.lines[i].seasons.end() ? 0.0 : found->second.kg;
        };
        std::stable_sort(chosen.begin(), chosen.end(), [&](int a, int b) { return kgOf(a) > kgOf(b); });
        data.linesLeftOut = int(chosen.size()) - MaxChartLines;
        chosen.resize(MaxChartLines);
        std::sort(chosen.begin(), chosen.end());
        data.title += QStringLiteral("（%1年采收最多的%2个）").arg(last).arg(MaxChartLines);
    }
    for (int i : chosen)
        data.categories << table.lines[i].name;
    for (int season : table.seasons) {
        data.seriesNames << QStringLiteral("%1年").arg(season);
        QList<double> values;
        for (int i : chosen) {
            const auto found = table.lines[i].seasons.find(season);
            values << (found == table.lines[i].seasons.end() ? 0.0 : found->second.perMu().value_or(0.0));
        }
        data.perMu << values;
    }
    return data;
}

} // namespace Yield
