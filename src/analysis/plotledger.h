#pragma once

#include <QList>
#include <QString>
#include <array>
#include <optional>

// What each plot cost and earned: the sums of the money columns of the plot records and of the work and
// income records, per plot and per period, summed by the database over a bound date range.
//
// Work and income records carry a copy of their plot's ID; they count for the plot with that ID. Records
// whose plot no longer exists (deleted, or modified, which gives a plot a new ID) are gathered under the
// plot name they copied, as an orphan group.
namespace Economics {

enum Source { Planting, Fertilizing, Spraying, OtherWork, Income };
inline constexpr int SourceCount = 5;
inline constexpr int CostSourceCount = 4; // Planting … OtherWork

struct SourceInfo {
    Source source;
    QString caption;    // "施肥"
    QString table;      // "sfb"
    QString idColumn;   // "sfydid": the plot's ID (its own for ydb)
    QString nameColumn; // "sfydName"
    QString amount;     // "sfje"; "ydje + ydfy" for planting
    QString dateColumn; // "sfdate"; other work counts at its start date
};
const std::array<SourceInfo, SourceCount> &sources();

using Amounts = std::array<double, SourceCount>;
double cost(const Amounts &a);
double profit(const Amounts &a);

struct Plot {
    QString id;   // empty for an orphan group
    QString name;
    bool orphan = false;
    double area = 0;  // 亩; orphan groups have none
    double trees = 0; // 棵
    int plantingYear = 0; // 0 when the planting date gives none
};

// One sum of the database: a plot's amounts of one source in one period.
struct Entry {
    int plot;   // index into Ledger::plots
    int period; // the year (all years) or the month 1 … 12 (one year); 0 when the date gives none
    Source source;
    double amount;
};

struct Ledger {
    std::optional<int> year; // the year summed; none for all years
    QList<Plot> plots;       // plots by name, then the orphan groups by name
    QList<Entry> entries;
    QList<Amounts> totals;   // per plot, over the whole range

    Amounts grandTotal() const;
};

// Sums every plot's amounts for one year (periods are months) or for all years (periods are years).
// Nothing when a statement failed (the gateway has reported it).
std::optional<Ledger> load(std::optional<int> year);

// The years that hold any record, newest first.
QList<int> years(const Ledger &allYears);

// The year in which cumulative income first covered cumulative cost, period by period (amounts without a
// date count first); nothing when it never did.
struct Payback {
    Amounts totals{};
    std::optional<int> year; // 0: covered by amounts without a date alone
};
// Per plot, in the ledger's order.
QList<Payback> paybacks(const Ledger &allYears);
// The whole orchard.
Payback orchardPayback(const Ledger &allYears);

} // namespace Economics
