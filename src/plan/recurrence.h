#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// When a planned work falls: once, every so many days between two dates, or on fixed month-days each year.
// Pure functions: no database, no widgets.
namespace Recurrence {

enum class Type { Once, EveryDays, Yearly };

struct MonthDay {
    int month = 0;
    int day = 0;
    bool operator==(const MonthDay &) const = default;
};

struct Rule {
    Type type = Type::Once;
    QDate start;               // once: the day; every N days: the first day
    QDate end;                 // every N days and yearly: the last day a task may fall on
    int interval = 0;          // every N days
    QList<MonthDay> monthDays; // yearly
    int startYear = 0;         // yearly
};

// A rule longer than this many days is refused: a slip of the year would make thousands of tasks.
constexpr int MaxSpanDays = 5000;

// Why the rule cannot make tasks, in words for the user; empty when it can.
QString problem(const Rule &rule);
// The days of the rule in order; nothing when problem() is not empty.
QList<QDate> dates(const Rule &rule);
// The rule as jhgz keeps it: "一次", "每12天，2026-04-01至2026-04-30", "每年03-15、09-01，2026至2030".
QString words(const Rule &rule);

// A month-day in a year; February 29 falls on the 28th in a year without it. Invalid for a day no month has.
QDate onYear(int year, int month, int day);
inline QDate onYear(int year, const MonthDay &md) { return onYear(year, md.month, md.day); }
// "03-15" (also "3-15", "3/15", "3.15", "3月15日"); nothing for anything else or a day no year has.
std::optional<MonthDay> parseMonthDay(const QString &text);
// Several month-days separated by "、", ",", "，", ";" or blanks; nothing when one of them is not a month-day.
std::optional<QList<MonthDay>> parseMonthDays(const QString &text);
QString toText(const MonthDay &md); // "03-15"

} // namespace Recurrence
