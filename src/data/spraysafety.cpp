#include "data/spraysafety.h"

#include "data/dates.h"
#include "data/gateway.h"
#include "data/history.h"
#include "data/nameorder.h"
#include "data/schema.h"

#include <QMap>

#include <algorithm>
#include <cmath>

namespace SpraySafety {
namespace {

std::optional<int> wholeNumber(const QVariant &value)
{
    if (value.isNull() || value.toString().trimmed().isEmpty())
        return std::nullopt;
    return qRound(value.toDouble());
}

QVariant orNull(const std::optional<int> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Double));
}

QVariant orNull(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Double));
}

std::optional<double> anyNumber(const QVariant &value)
{
    if (value.isNull() || value.toString().trimmed().isEmpty())
        return std::nullopt;
    return value.toDouble();
}

// A pesticide's stored setting, column → value; empty when none is stored; nothing when the read failed.
std::optional<QVariantMap> storedSetting(const QString &name)
{
    return History::rowWhere(Schema::SafetyTable, QStringLiteral("aqName"), name);
}

} // namespace

std::optional<QList<Setting>> settings()
{
    const auto found = Module1::ExecuteSQL(QStringLiteral(
        "select n.name, s.aqts, s.aqcs, s.aqmemo, s.aqjrsj from "
        "(select nyName as name from nyb where trim(nyName)<>'' union select aqName from nyaqb) n "
        "left join nyaqb s on s.aqName=n.name order by n.name"));
    if (!found)
        return std::nullopt;
    QList<Setting> list;
    for (int r = 0; r < found->RecordCount(); ++r)
        list.append({found->text(r, 0), wholeNumber(found->value(r, 1)), wholeNumber(found->value(r, 2)),
                     found->text(r, 3), anyNumber(found->value(r, 4))});
    NameOrder::sort(list, [](const Setting &s) { return s.name; });
    return list;
}

bool saveSettings(const QList<Setting> &settings, const QString &user, const QString &window)
{
    // A save on another computer waits for this one, as every other save does; each setting replaces only
    // its own row, so what another computer saved meanwhile for other pesticides stays.
    Transaction transaction;
    if (!transaction.isActive() || !Module1::lockForWriting(Schema::SafetyTable))
        return false;
    const int nameWidth = Schema::columnWidth(Schema::SafetyTable, 0);
    const int noteWidth = Schema::columnWidth(Schema::SafetyTable, 3);
    QStringList written;
    for (const Setting &s : settings) {
        const QString name = s.name.trimmed().left(nameWidth);
        const QString note = s.note.trimmed().left(noteWidth);
        // Names differing only in letter case are one pesticide: the first setting given counts.
        if (name.isEmpty() || written.contains(name, Qt::CaseInsensitive))
            continue;
        written << name;
        const std::optional<QVariantMap> before = storedSetting(name);
        if (!before || !Module1::ExecuteCommand(QStringLiteral("delete from nyaqb where aqName=?"), {name}))
            return false;
        const bool keep = s.intervalDays || s.allowedPerSeason || !note.isEmpty() || s.reentryHours;
        if (keep
            && !Module1::ExecuteCommand(
                QStringLiteral("insert into nyaqb (aqName, aqts, aqcs, aqmemo, aqjrsj) values (?,?,?,?,?)"),
                {name, orNull(s.intervalDays), orNull(s.allowedPerSeason), note, orNull(s.reentryHours)}))
            return false;
        // The change is kept in the history with the record kinds' own, in the same transaction.
        const std::optional<QVariantMap> after = keep ? storedSetting(name) : std::optional<QVariantMap>(QVariantMap());
        if (!after)
            return false;
        if (*before == *after)
            continue;
        History::Entry change;
        change.user = user;
        change.window = window;
        change.table = Schema::SafetyTable;
        change.record = name;
        change.action = before->isEmpty() ? History::Action::Add
                        : after->isEmpty() ? History::Action::Delete
                                           : History::Action::Modify;
        change.before = *before;
        change.after = *after;
        if (!History::record(change))
            return false;
    }
    return transaction.commit();
}

QDate firstSafeDate(const QDate &sprayed, int intervalDays)
{
    return sprayed.addDays(intervalDays);
}

namespace {

// The sprayings a condition on syb (aliased y) selects, from first to last (either invalid: open on that side).
// The purchase a spraying names may have been rewritten since (a new ID): its kind and unit are then those of
// a purchase of the same name.
std::optional<QList<Spraying>> readSprayings(const QString &condition, const QVariantList &parameters,
                                             const QDate &first, const QDate &last)
{
    const auto found = Module1::ExecuteSQL(QStringLiteral(
        "select y.syID, y.synyName, "
        "coalesce((select nyzl from nyb where nyID=y.synyid), (select nyzl from nyb where nyName=y.synyName limit 1)), "
        "y.synysl, "
        "coalesce((select nydw from nyb where nyID=y.synyid), (select nydw from nyb where nyName=y.synyName limit 1)), "
        "y.sydate, s.aqts, y.sysl "
        "from syb y left join nyaqb s on s.aqName=y.synyName where ") + condition + QStringLiteral(" order by y.syID"),
        parameters);
    if (!found)
        return std::nullopt;
    QList<Spraying> list;
    for (int r = 0; r < found->RecordCount(); ++r) {
        Spraying s{found->text(r, 0), found->text(r, 1), found->text(r, 2), found->number(r, 3), found->text(r, 4),
                   found->text(r, 5), Dates::parse(found->text(r, 5)), wholeNumber(found->value(r, 6)), {},
                   found->number(r, 7)};
        if (s.date.isValid() && ((first.isValid() && s.date < first) || (last.isValid() && s.date > last)))
            continue;
        if ((first.isValid() || last.isValid()) && !s.date.isValid())
            continue;
        if (s.intervalDays && s.date.isValid())
            s.firstSafe = firstSafeDate(s.date, *s.intervalDays);
        list.append(s);
    }
    std::stable_sort(list.begin(), list.end(), [](const Spraying &a, const Spraying &b) {
        return a.date != b.date ? a.date < b.date : a.pesticide < b.pesticide;
    });
    return list;
}

} // namespace

std::optional<QList<Spraying>> sprayings(const QString &plotName, const QDate &first, const QDate &last)
{
    return readSprayings(QStringLiteral("y.syydName=?"), {plotName.trimmed()}, first, last);
}

std::optional<QList<Spraying>> sprayingsOnPlot(const QString &plotId, const QDate &first, const QDate &last)
{
    // The years from first to last are one bound range of the (syydid, sydate) index: a date typed as
    // "2024/3/5" or "2024-3-5" sorts inside its year but not between two days of it, so the days are
    // compared once the dates are read.
    const QString from = QStringLiteral("%1-01-01").arg(first.year(), 4, 10, QLatin1Char('0'));
    const QString until = QStringLiteral("%1-01-01").arg(last.year() + 1, 4, 10, QLatin1Char('0'));
    return readSprayings(QStringLiteral("y.syydid=? and y.sydate >= ? and y.sydate < ?"), {plotId, from, until}, first,
                         last);
}

std::optional<QList<Spraying>> unsafeForHarvest(const QString &plotName, const QDate &harvest)
{
    auto all = sprayings(plotName, {}, harvest);
    if (!all)
        return std::nullopt;
    QList<Spraying> unsafe;
    for (const Spraying &s : *all)
        if (s.firstSafe.isValid() && s.date <= harvest && harvest < s.firstSafe)
            unsafe.append(s);
    return unsafe;
}

QDateTime closedUntil(const QDate &sprayed, double reentryHours)
{
    return QDateTime(sprayed.addDays(1), QTime(0, 0)).addSecs(qint64(std::llround(reentryHours * 3600)));
}

namespace {

// The sprayings from a first day on (dates are kept yyyy-MM-dd, so the range is one of the date index),
// optionally of one plot, each with the hours of its pesticide.
std::optional<QList<Closure>> closingSprayings(const QDate &first, const QString &plotId)
{
    QString sql = QStringLiteral("select y.syydid, y.syydName, y.synyName, y.sydate, s.aqjrsj "
                                 "from syb y left join nyaqb s on s.aqName=y.synyName where y.sydate >= ?");
    QVariantList parameters{Dates::toText(first)};
    if (!plotId.isEmpty()) {
        sql += QStringLiteral(" and y.syydid=?");
        parameters << plotId;
    }
    const auto found = Module1::ExecuteSQL(sql, parameters);
    if (!found)
        return std::nullopt;
    QList<Closure> list;
    for (int r = 0; r < found->RecordCount(); ++r) {
        const QDate sprayed = Dates::parse(found->text(r, 3));
        if (!sprayed.isValid())
            continue;
        const double hours = anyNumber(found->value(r, 4)).value_or(DefaultReentryHours);
        list.append({found->text(r, 0), found->text(r, 1), found->text(r, 2), sprayed, closedUntil(sprayed, hours)});
    }
    return list;
}

// The longest hours any pesticide keeps workers out, to know how far back a spraying can still close a plot.
std::optional<double> longestHours()
{
    const auto found = Module1::ExecuteSQL(QStringLiteral("select max(aqjrsj) from nyaqb"));
    if (!found)
        return std::nullopt;
    const std::optional<double> most = found->RecordCount() ? anyNumber(found->value(0, 0)) : std::nullopt;
    return std::max(DefaultReentryHours, most.value_or(0));
}

} // namespace

std::optional<QList<Closure>> closures(const QDateTime &at, const QDate &to)
{
    const std::optional<double> hours = longestHours();
    if (!hours)
        return std::nullopt;
    // A spraying closes a plot past a moment only when it was at most that many hours (and a day) before.
    const QDate first = at.date().addDays(-1 - qint64(std::ceil(*hours / 24)));
    const auto all = closingSprayings(first, {});
    if (!all)
        return std::nullopt;
    // A plot is closed from the start of its spraying day until the moment found; it counts when that
    // overlaps the time from at to the end of to (or at alone).
    const QDateTime end = to.isValid() ? QDateTime(to.addDays(1), QTime(0, 0)) : at.addSecs(1);
    QMap<QString, Closure> longest; // by plot
    for (const Closure &c : *all) {
        if (c.until <= at || QDateTime(c.sprayed, QTime(0, 0)) >= end)
            continue;
        const QString key = c.plotId.isEmpty() ? c.plotName : c.plotId;
        auto it = longest.find(key);
        if (it == longest.end() || it->until < c.until)
            longest.insert(key, c);
    }
    QList<Closure> list = longest.values();
    std::sort(list.begin(), list.end(), [](const Closure &a, const Closure &b) {
        return a.plotName != b.plotName ? a.plotName < b.plotName : a.plotId < b.plotId;
    });
    return list;
}

std::optional<std::optional<Closure>> closureOf(const QString &plotId, const QDateTime &at)
{
    const std::optional<double> hours = longestHours();
    if (!hours)
        return std::nullopt;
    const auto all = closingSprayings(at.date().addDays(-1 - qint64(std::ceil(*hours / 24))), plotId);
    if (!all)
        return std::nullopt;
    std::optional<Closure> longest;
    for (const Closure &c : *all)
        if (c.until > at && QDateTime(c.sprayed, QTime(0, 0)) <= at && (!longest || longest->until < c.until))
            longest = c;
    return longest;
}

SeasonCheck seasonLimit(const QString &plotName, const QString &pesticide, const QDate &date, const QString &exceptId)
{
    SeasonCheck check;
    const auto limit = Module1::ExecuteSQL(QStringLiteral("select aqcs from nyaqb where aqName=?"), {pesticide.trimmed()});
    if (!limit)
        return {false, {}};
    const std::optional<int> allowed = limit->RecordCount() ? wholeNumber(limit->value(0, 0)) : std::nullopt;
    if (!allowed || !date.isValid())
        return check;
    const auto found = Module1::ExecuteSQL(
        QStringLiteral("select sydate from syb where syydName=? and synyName=? and syID is distinct from ?"),
        {plotName.trimmed(), pesticide.trimmed(), exceptId.trimmed()});
    if (!found)
        return {false, {}};
    int count = 1;
    for (int r = 0; r < found->RecordCount(); ++r)
        if (Dates::parse(found->text(r, 0)).year() == date.year())
            ++count;
    if (count > *allowed)
        check.over = SeasonCount{count, *allowed};
    return check;
}

} // namespace SpraySafety
