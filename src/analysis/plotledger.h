#pragma once

#include <QList>
#include <QString>
#include <array>
#include <map>
#include <memory>
#include <optional>

// What each plot cost and earned: the sums of the money columns of the plot records and of the work and
// income records, and the kilograms of its harvest lots, per plot and per period, summed by the database over
// a bound date range.
//
// Work and income records carry a copy of their plot's ID; they count for the plot with that ID. Records
// whose plot no longer exists (deleted, or modified, which gives a plot a new ID) are gathered under the
// plot name they copied, as an orphan group.
//
// An orchard may hold a hundred thousand plots: the window reads what it needs before it shows (the sums
// of all plots per period, the orphan groups, how many plots there are), and the plots' own rows a page at
// a time as the grid shows them.
class KeyPager;

namespace Economics {

// The costs come first. Labour is the wages of the labour entries, as each entry was paid.
// Harvest is no money: the kilograms of the harvest lots, summed beside the money as a quantity of their own.
enum Source { Planting, Fertilizing, Spraying, OtherWork, Labour, Income, Harvest };
inline constexpr int SourceCount = 7;
inline constexpr int CostSourceCount = 5; // Planting … Labour

struct SourceInfo {
    Source source;
    QString caption;    // "施肥"
    QString table;      // "sfb"
    QString idColumn;   // "sfydid": the plot's ID (its own for ydb)
    QString nameColumn; // "sfydName"
    QString amount;     // "sfje"; "ydje + ydfy" for planting; "cssl" (kg) for the harvest
    QString dateColumn; // "sfdate"; other work counts at its start date
};
const std::array<SourceInfo, SourceCount> &sources();

using Amounts = std::array<double, SourceCount>;
double cost(const Amounts &a);
double profit(const Amounts &a);

// Sums per period: the year (all years) or the month 1 … 12 (one year); 0 when the date gives none.
using Periods = std::map<int, Amounts>;
Amounts total(const Periods &periods);

struct Plot {
    QString id;
    QString name;
    double area = 0;  // 亩
    double trees = 0; // 棵
    int plantingYear = 0; // 0 when the planting date gives none
};

// What a view needs before its rows.
struct Summary {
    std::optional<int> year; // the year summed; none for all years
    int plotCount = 0;
    double area = 0; // of every plot
    double trees = 0;
    Periods periods;                    // every record's sums
    std::map<QString, Periods> orphans; // the orphan groups by name
};

// Nothing when a statement failed (the gateway has reported it).
std::optional<Summary> loadSummary(std::optional<int> year);

struct PlotSums {
    Plot plot;
    Amounts amounts{};   // over the year, or all years
    Periods periods;     // loadPlotYears only: per year
};
// The plots by name, each with its sums over the year (or all years), read a page at a time by key;
// counted, or nullptr when the count failed (the gateway has reported it).
std::shared_ptr<KeyPager> plotPager(std::optional<int> year);
// count plots of such a pager from the first-th on.
QList<PlotSums> loadPlots(KeyPager &plots, int first, int count);
// The same without a pager of the caller's (one look at a few plots).
std::optional<QList<PlotSums>> loadPlots(std::optional<int> year, int first, int count);
// The plots alone, for the since-planting view; and count of them from the first-th on with their sums
// per year.
std::shared_ptr<KeyPager> plotYearPager();
std::optional<QList<PlotSums>> loadPlotYears(KeyPager &plots, int first, int count);
// One plot's sums per period.
std::optional<Periods> loadPlotPeriods(std::optional<int> year, const QString &plotId);

// The years that hold any record, newest first.
QList<int> years(const Summary &allYears);

// The year in which cumulative income first covered cumulative cost, period by period (amounts without a
// date count first); nothing when it never did.
struct Payback {
    Amounts totals{};
    std::optional<int> year; // 0: covered by amounts without a date alone
};
Payback payback(const Periods &years);

} // namespace Economics
