#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

// What the harvest lots add up to, per plot or per variety and per season (a calendar year): kilograms,
// kilograms per mu and per tree, lots, and income per kilogram where income was recorded. The database
// sums the lots and the income over the bound range of the seasons asked for; the few groups it returns
// are put together here.
//
// A plot's area and trees in a season are those its lots copied (the largest, should they differ), else
// what the plot records now. A variety's area is that of the plots it was picked on (a grafted plot's whole
// area counts for each of its varieties). Income counts for a plot by the plot ID its records copied, in the
// seasons the plot was harvested; a variety takes its plots' income in proportion to its share of their
// kilograms. Income per kilogram divides by the kilograms of the plots with income alone.
namespace Yield {

enum class By { Plot, Variety };

struct Figures {
    double kg = 0;
    int lots = 0;
    double area = 0;  // 亩
    double trees = 0;
    std::optional<double> income; // 元, where the plots harvested recorded income
    double kgWithIncome = 0;      // the kilograms of the plots that recorded income

    std::optional<double> perMu() const;
    std::optional<double> perTree() const;
    std::optional<double> incomePerKg() const;
};

struct Line {
    QString key;  // the plot's ID, or the variety
    QString name; // the plot's name (the one it has now, else the one its lots copied), or the variety
    bool orphan = false; // lots of a plot that no longer exists
    std::map<int, Figures> seasons; // only the seasons with lots or income
};

struct Table {
    By by = By::Plot;
    QList<int> seasons; // oldest first
    QList<Line> lines;  // by name
    Line total;         // every plot harvested: kilograms, lots, area, trees, income
};

// The seasons that hold lots, newest first. Nothing when the read failed (the gateway has told why).
std::optional<QList<int>> seasonsWithLots();

// The table of the seasons from lastSeason - earlier to lastSeason. Nothing when a read failed.
std::optional<Table> load(By by, int lastSeason, int earlier);

// The chart: kilograms per mu of each line (the lines with the largest harvest in the last season, at most
// MaxChartLines, in the table's order) in each season.
inline constexpr int MaxChartLines = 30;
struct ChartData {
    QString title;
    QStringList categories;        // the lines' names
    QStringList seriesNames;       // "2024年" …
    QList<QList<double>> perMu;    // per season, one value per category (0 where none)
    int linesLeftOut = 0;
};
ChartData chartData(const Table &table);

} // namespace Yield
