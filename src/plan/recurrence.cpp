/*
 * Turns a recurrence rule into the days its tasks fall on and into its stored wording, and parses
 * the month-days a user types. problem() guards dates(): dates() returns nothing for any rule that
 * problem() refuses, so a caller can show the message first and then expand the rule. Yearly rules
 * place each month-day through onYear, which moves February 29 to the 28th in years without it.
 */
#include "plan/recurrence.h"

#include "data/dates.h"

#include <QRegularExpression>
#include <algorithm>

namespace Recurrence {

QDate onYear(int year, int month, int day)
{
    // Example: month 2, day 29 in a common year becomes February 28; in a leap year the 29th is
    // kept.
    if (month == 2 && day == 29 && !QDate::isLeapYear(year))
        day = 28;
    return QDate(year, month, day);
}

std::optional<MonthDay> parseMonthDay(const QString &text)
{
    // Accepts a one- or two-digit month and day separated by -, /, . or 月, with an optional
    // trailing 日. For example, "3月15日" gives month 3, day 15.
    static const QRegularExpression form(QStringLiteral(R"(^\s*(\d{1,2})\s*[-/.月]\s*(\d{1,2})\s*日?\s*$)"));
    const auto m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const MonthDay md{m.captured(1).toInt(), m.captured(2).toInt()};
    // 2000 is a leap year: every month-day some year has is valid in it.
    if (!QDate(2000, md.month, md.day).isValid())
        return std::nullopt;
    return md;
}

std::optional<QList<MonthDay>> parseMonthDays(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral(R"([、,，;；\s]+)"));
    QList<MonthDay> days;
    // Example: "09-01、3/15, 03-15" gives 03-15 and 09-01. A repeat is kept once and the result is
    // sorted, while one unreadable part fails the whole text.
    for (const QString &part : text.split(separators, Qt::SkipEmptyParts)) {
        const auto md = parseMonthDay(part);
        if (!md)
            return std::nullopt;
        if (!days.contains(*md))
            days << *md;
    }
    std::sort(days.begin(), days.end(),
              [](const MonthDay &a, const MonthDay &b) { return std::pair(a.month, a.day) < std::pair(b.month, b.day); });
    return days;
}

QString toText(const MonthDay &md)
{
    // Pads both parts to two digits: month 3, day 5 gives "03-05".
    return QStringLiteral("%1-%2").arg(md.month, 2, 10, QLatin1Char('0')).arg(md.day, 2, 10, QLatin1Char('0'));
}

QString problem(const Rule &rule)
{
    switch (rule.type) {
    case Type::Once:
        return rule.start.isValid() ? QString() : QStringLiteral("请填写计划的日期。");
    case Type::EveryDays:
        if (!rule.start.isValid() || !rule.end.isValid())
            return QStringLiteral("请填写开始和结束日期。");
        if (rule.interval <= 0)
            return QStringLiteral("间隔天数必须是大于0的整数。");
        if (rule.end < rule.start)
            return QStringLiteral("结束日期早于开始日期。");
        if (rule.start.daysTo(rule.end) > MaxSpanDays)
            return QStringLiteral("计划跨度超过%1天，请检查开始和结束日期。").arg(MaxSpanDays);
        return {};
    case Type::Yearly: {
        if (rule.monthDays.isEmpty())
            return QStringLiteral("请填写每年的日期（如 03-15、09-01）。");
        // A startYear left at 0 gives no valid date, so an unset year is refused by the same
        // check.
        const QDate first(rule.startYear, 1, 1);
        if (!first.isValid() || !rule.end.isValid())
            return QStringLiteral("请填写开始年份和结束日期。");
        if (rule.end < first)
            return QStringLiteral("结束日期早于开始年份。");
        if (first.daysTo(rule.end) > MaxSpanDays)
            return QStringLiteral("计划跨度超过%1天，请检查开始年份和结束日期。").arg(MaxSpanDays);
        return {};
    }
    }
    return {};
}

QList<QDate> dates(const Rule &rule)
{
    QList<QDate> days;
    if (!problem(rule).isEmpty())
        return days;
    switch (rule.type) {
    case Type::Once:
        days << rule.start;
        break;
    case Type::EveryDays:
        // Example: start 04-01, end 04-30, interval 12 gives 04-01, 04-13 and 04-25. problem() has
        // already ensured a positive interval, so the loop ends.
        for (QDate d = rule.start; d <= rule.end; d = d.addDays(rule.interval))
            days << d;
        break;
    case Type::Yearly:
        for (int year = rule.startYear; year <= rule.end.year(); ++year)
            for (const MonthDay &md : rule.monthDays) {
                const QDate d = onYear(year, md);
                // Days past end in the last year are dropped. In a common year, 02-28 and 02-29
                // both land on February 28; with sorted month-days they are neighbours, so the
                // check against the last day added keeps only one.
                if (d <= rule.end && (days.isEmpty() || days.last() != d))
                    days << d;
            }
        break;
    }
    return days;
}

QString words(const Rule &rule)
{
    switch (rule.type) {
    case Type::Once:
        return QStringLiteral("一次");
    case Type::EveryDays:
        return QStringLiteral("每%1天，%2至%3").arg(rule.interval).arg(Dates::toText(rule.start), Dates::toText(rule.end));
    case Type::Yearly: {
        QStringList mds;
        for (const MonthDay &md : rule.monthDays)
            mds << toText(md);
        // An end on December 31 is written as its year alone, so the stored text reads as whole
        // years; any other end is written as a full date.
        const QString end = rule.end.month() == 12 && rule.end.day() == 31 ? QString::number(rule.end.year())
                                                                           : Dates::toText(rule.end);
        return QStringLiteral("每年%1，%2至%3").arg(mds.join(QStringLiteral("、"))).arg(rule.startYear).arg(end);
    }
    }
    return {};
}

} // namespace Recurrence
