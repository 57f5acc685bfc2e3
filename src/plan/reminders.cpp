/*
 * Reads and writes what the day's panel shows besides tasks: shared settings in xtsz, stock
 * thresholds in kcyjb, harvest safety after sprayings, low stock and backup age. Each write opens
 * a Transaction and locks its table through Module1. It replaces the row by delete and insert, and
 * records a History entry only when the row read before differs from the row read after. Reads
 * return nothing as soon as one query fails. materials() and lowStock() share readMaterials, which
 * sums what is left per material name.
 */
#include "plan/reminders.h"

#include "analysis/stock.h"
#include "data/dates.h"
#include "data/gateway.h"
#include "data/history.h"
#include "data/nameorder.h"
#include "data/schema.h"
#include "shell/module1.h"

#include <QMap>

#include <algorithm>
#include <cmath>

namespace Reminders {
namespace {

std::optional<QVariantMap> settingRow(const QString &name)
{
    return History::rowWhere(Schema::SettingsTable, QStringLiteral("szName"), name);
}

// Replaces a setting inside the caller's transaction (the table locked); the row before and after.
bool replaceSetting(const QString &name, const QString &value, QVariantMap *before, QVariantMap *after)
{
    // Delete-then-insert also covers a name not yet stored, and an empty value leaves the row
    // deleted. The rows read before and after become the history's before and after; the
    // out-parameters are left untouched on any failure.
    const std::optional<QVariantMap> was = settingRow(name);
    if (!was || !Module1::ExecuteCommand(QStringLiteral("delete from xtsz where szName=?"), {name}))
        return false;
    if (!value.isEmpty()
        && !Module1::ExecuteCommand(QStringLiteral("insert into xtsz (szName, szValue) values (?, ?)"), {name, value}))
        return false;
    const std::optional<QVariantMap> is = settingRow(name);
    if (!is)
        return false;
    *before = *was;
    *after = *is;
    return true;
}

QString actionOf(const QVariantMap &before, const QVariantMap &after)
{
    // An empty before means the row did not exist, an empty after means it no longer exists;
    // anything else is a change.
    return before.isEmpty() ? History::Action::Add : after.isEmpty() ? History::Action::Delete : History::Action::Modify;
}

std::optional<QVariantMap> thresholdRow(const QString &name)
{
    return History::rowWhere(Schema::StockThresholdTable, QStringLiteral("kcName"), name);
}

} // namespace

std::optional<QString> setting(const QString &name)
{
    const std::optional<QVariantMap> row = settingRow(name);
    if (!row)
        return std::nullopt;
    return row->value(QStringLiteral("szValue")).toString();
}

bool setSetting(const QString &name, const QString &value, const QString &user, const QString &window)
{
    Transaction transaction;
    if (!transaction.isActive() || !Module1::lockForWriting(Schema::SettingsTable))
        return false;
    QVariantMap before, after;
    // The value is trimmed, so a text of blanks removes the setting.
    if (!replaceSetting(name, value.trimmed(), &before, &after))
        return false;
    // Saving the value already stored leaves both rows equal and writes no history entry.
    if (before != after) {
        History::Entry change;
        change.user = user;
        change.window = window;
        change.table = Schema::SettingsTable;
        change.record = name;
        change.action = actionOf(before, after);
        change.before = before;
        change.after = after;
        if (!History::record(change))
            return false;
    }
    return transaction.commit();
}

bool noteBackup(const QDateTime &when)
{
    Transaction transaction;
    if (!transaction.isActive() || !Module1::lockForWriting(Schema::SettingsTable))
        return false;
    QVariantMap before, after;
    return replaceSetting(LastBackupSetting, Dates::toText(when), &before, &after) && transaction.commit();
}

std::optional<QList<SafeHarvest>> safeHarvestSoon(const QDate &today, int days)
{
    // Only sprayings recent enough for their interval to reach past today can matter: the longest interval
    // set bounds how far back to read (by the date index).
    const auto longest = Module1::ExecuteSQL(QStringLiteral("select max(aqts) from nyaqb"));
    if (!longest)
        return std::nullopt;
    // No interval set on any pesticide means nothing can be unsafe: this is an empty list, not a
    // failure.
    if (longest->RecordCount() == 0 || longest->value(0, 0).isNull())
        return QList<SafeHarvest>();
    // Example: a longest interval of 14.5 days gives a reach of 15, so only sprayings from 15 days
    // before today onward are read.
    const int reach = std::max(0, int(std::ceil(longest->number(0, 0))));
    const auto found = Module1::ExecuteSQL(
        QStringLiteral("select y.syydid, y.syydName, y.synyName, y.sydate, s.aqts from syb y "
                       "join nyaqb s on s.aqName=y.synyName where y.sydate >= ? and s.aqts is not null"),
        {Dates::toText(today.addDays(-reach))});
    if (!found)
        return std::nullopt;
    QMap<QString, SafeHarvest> latest; // by plot
    for (int r = 0; r < found->RecordCount(); ++r) {
        // A spraying with an unreadable date is skipped rather than failing the whole list.
        const QDate sprayed = Dates::parse(found->text(r, 3));
        if (!sprayed.isValid())
            continue;
        // The interval is rounded to whole days: after a spraying with a 7-day interval, picking
        // may start 7 days later.
        const QDate firstSafe = sprayed.addDays(qRound(found->number(r, 4)));
        // Plots are keyed by ID, or by name for a spraying without a plot ID; per plot, only the
        // spraying with the latest first safe day is kept.
        const QString key = found->text(r, 0).isEmpty() ? found->text(r, 1) : found->text(r, 0);
        auto it = latest.find(key);
        if (it == latest.end() || it->firstSafe < firstSafe)
            latest.insert(key, {found->text(r, 1), found->text(r, 2), firstSafe});
    }
    QList<SafeHarvest> soon;
    for (const SafeHarvest &s : std::as_const(latest))
        if (s.firstSafe > today && s.firstSafe <= today.addDays(days))
            soon.append(s);
    std::sort(soon.begin(), soon.end(), [](const SafeHarvest &a, const SafeHarvest &b) {
        return a.firstSafe != b.firstSafe ? a.firstSafe < b.firstSafe : a.plotName < b.plotName;
    });
    return soon;
}

namespace {

// Every material name bought or with a threshold; watchedOnly: only the names with a threshold (the panel
// reads these each time it is filled, on a database of thousands of purchases).
std::optional<QList<Material>> readMaterials(bool watchedOnly)
{
    // What is left per name is the stock window's figures summed: bought less applied per purchase, and
    // the applications whose purchase is gone, as that window shows them.
    struct Source {
        Kind kind;
        QString caption;
        QString sql;     // name, unit, what is left of its purchases
        QString orphans; // name, quantity copied, quantity applied per purchase that is gone
    };
    // Appends a filter to names that have a threshold set; with watchedOnly false it adds nothing.
    const auto watched = [watchedOnly](const QString &column) {
        // column is one of the fixed name columns below, never a value.
        return watchedOnly ? QStringLiteral(" and ") + column + QStringLiteral(" in (select kcName from kcyjb where kcyz is not null)")
                           : QString();
    };
    // The orphan queries group by the vanished purchase ID, so a quantity copied from one purchase
    // counts once. Example: a deleted purchase of 50, applied as 10 and 15, adds 50 − 25 = 25 to
    // its name.
    const Source sources[] = {
        {Kind::FL, QStringLiteral("化肥"),
         QStringLiteral("select min(flName), null, sum(coalesce(flsl, 0) - coalesce((select sum(sfsl) from sfb where sfflid = flID), 0)) "
                        "from flb where trim(flName)<>''%1 group by flName").arg(watched(QStringLiteral("flName"))),
         QStringLiteral("select max(sfflName), max(sfflsl), sum(sfsl) from sfb "
                        "where (sfflid is null or sfflid not in (select flID from flb))%1 group by sfflid")
             .arg(watched(QStringLiteral("sfflName")))},
        {Kind::NY, QStringLiteral("农药"),
         QStringLiteral("select min(nyName), max(nydw), sum(coalesce(nysl, 0) - coalesce((select sum(sysl) from syb where synyid = nyID), 0)) "
                        "from nyb where trim(nyName)<>''%1 group by nyName").arg(watched(QStringLiteral("nyName"))),
         QStringLiteral("select max(synyName), max(synysl), sum(sysl), max((select nydw from nyb where nyName = synyName limit 1)) "
                        "from syb where (synyid is null or synyid not in (select nyID from nyb))%1 group by synyid")
             .arg(watched(QStringLiteral("synyName")))},
    };
    QMap<QString, Material> byName; // by name in lower case
    for (const Source &source : sources) {
        const auto found = Module1::ExecuteSQL(source.sql);
        const auto orphans = Module1::ExecuteSQL(source.orphans);
        if (!found || !orphans)
            return std::nullopt;
        for (int r = 0; r < found->RecordCount(); ++r) {
            // Names match case-insensitively, so two spellings differing only in case sum into one
            // row; the first spelling read is the one shown.
            const QString key = found->text(r, 0).toLower();
            if (!byName.contains(key))
                byName.insert(key, {found->text(r, 0), source.caption,
                                    source.kind == Kind::FL ? Stock::FertilizerUnit : found->text(r, 1), 0, {}, {}});
            byName[key].remaining += found->number(r, 2);
        }
        for (int r = 0; r < orphans->RecordCount(); ++r) {
            const QString name = orphans->text(r, 0).trimmed();
            // Orphan rows whose copied name is blank are dropped rather than making a nameless
            // material.
            if (name.isEmpty())
                continue;
            const QString key = name.toLower();
            if (!byName.contains(key))
                byName.insert(key, {name, source.caption,
                                    source.kind == Kind::FL ? Stock::FertilizerUnit : orphans->text(r, 3), 0, {}, {}});
            byName[key].remaining += orphans->number(r, 1) - orphans->number(r, 2);
        }
    }
    // All thresholds are read even when watchedOnly is set. A name with a threshold but never
    // bought still appears, with nothing left, an empty kind and no unit.
    const auto thresholds = Module1::ExecuteSQL(QStringLiteral("select kcName, kcyz, kcmemo from kcyjb"));
    if (!thresholds)
        return std::nullopt;
    for (int r = 0; r < thresholds->RecordCount(); ++r) {
        const QString key = thresholds->text(r, 0).toLower();
        if (!byName.contains(key))
            byName.insert(key, {thresholds->text(r, 0), QString(), QString(), 0, {}, {}});
        // A row with a note but no threshold value keeps threshold empty, so it stays unwatched.
        if (!thresholds->value(r, 1).isNull())
            byName[key].threshold = thresholds->number(r, 1);
        byName[key].note = thresholds->text(r, 2);
    }
    QList<Material> list = byName.values();
    // Because the sort is stable, rows that NameOrder ranks equal keep byName's order, which is by
    // lower-case name.
    std::stable_sort(list.begin(), list.end(), [](const Material &a, const Material &b) {
        if (a.kind != b.kind)
            return a.kind > b.kind; // 农药 before 化肥; names of neither last
        return NameOrder::before(a.name, b.name);
    });
    return list;
}

} // namespace

std::optional<QList<Material>> materials()
{
    return readMaterials(false);
}

bool saveThresholds(const QList<Material> &changed, const QString &user, const QString &window)
{
    Transaction transaction;
    if (!transaction.isActive() || !Module1::lockForWriting(Schema::StockThresholdTable))
        return false;
    // Names and notes are cut to their column widths, so the row that is read, deleted and
    // rewritten is the one actually stored.
    const int nameWidth = Schema::columnWidth(Schema::StockThresholdTable, 0);
    const int noteWidth = Schema::columnWidth(Schema::StockThresholdTable, 2);
    QList<History::Entry> entries;
    for (const Material &m : changed) {
        const QString name = m.name.trimmed().left(nameWidth);
        // A blank name is skipped without error; the rest of the list is still saved.
        if (name.isEmpty())
            continue;
        const std::optional<QVariantMap> before = thresholdRow(name);
        if (!before || !Module1::ExecuteCommand(QStringLiteral("delete from kcyjb where kcName=?"), {name}))
            return false;
        const QString note = m.note.trimmed().left(noteWidth);
        // With neither a threshold nor a note, the row stays deleted. A missing threshold is bound
        // as a null double, so the column holds NULL.
        if ((m.threshold || !note.isEmpty())
            && !Module1::ExecuteCommand(QStringLiteral("insert into kcyjb (kcName, kcyz, kcmemo) values (?, ?, ?)"),
                                        {name, m.threshold ? QVariant(*m.threshold) : QVariant(QMetaType(QMetaType::Double)),
                                         note}))
            return false;
        const std::optional<QVariantMap> after = thresholdRow(name);
        if (!after)
            return false;
        // A material whose row came out unchanged gets no history entry.
        if (*before == *after)
            continue;
        History::Entry change;
        change.user = user;
        change.window = window;
        change.table = Schema::StockThresholdTable;
        change.record = name;
        change.action = actionOf(*before, *after);
        change.before = *before;
        change.after = *after;
        entries.append(change);
    }
    // Entries are recorded together after every row is written. Any earlier failure returns before
    // commit, leaving the Transaction uncommitted.
    return History::recordAll(entries) && transaction.commit();
}

std::optional<QList<LowStock>> lowStock()
{
    // Most databases watch no material: nothing else is read then.
    const auto watched = Module1::ExecuteSQL(QStringLiteral("select count(*) from kcyjb where kcyz is not null"));
    if (!watched)
        return std::nullopt;
    QList<LowStock> low;
    if (watched->value(0, 0).toInt() == 0)
        return low;
    const std::optional<QList<Material>> all = readMaterials(true);
    if (!all)
        return std::nullopt;
    for (const Material &m : *all)
        if (m.threshold && m.remaining < *m.threshold - 1e-9 * std::max(1.0, std::fabs(*m.threshold)))
            low.append({m.name, m.unit, m.remaining, *m.threshold});
    return low;
}

std::optional<BackupAge> backupAge(const QDateTime &now)
{
    const auto found = Module1::ExecuteSQL(QStringLiteral("select szName, szValue from xtsz where szName in (?, ?)"),
                                           {LastBackupSetting, BackupDaysSetting});
    if (!found)
        return std::nullopt;
    BackupAge age;
    for (int r = 0; r < found->RecordCount(); ++r) {
        const QString value = found->text(r, 1).trimmed();
        // The name is matched case-insensitively. Any other row is taken as backupDays, since the
        // query asks for only these two names.
        if (found->text(r, 0).compare(LastBackupSetting, Qt::CaseInsensitive) == 0) {
            const QDateTime when = QDateTime::fromString(value, Dates::DateTimeFormat);
            if (when.isValid())
                age.last = when;
        } else {
            bool ok = false;
            const int days = value.toInt(&ok);
            // A value that is not a positive whole number keeps DefaultBackupDays.
            if (ok && days > 0)
                age.days = days;
        }
    }
    // Example with days 7: a backup 8 days before now is old, while one 6 days before is not. With
    // no backup on record, the result is always old.
    age.old = !age.last || age.last->addDays(age.days) < now;
    return age;
}

} // namespace Reminders
