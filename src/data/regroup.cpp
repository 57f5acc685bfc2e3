#include "data/regroup.h"

#include "data/gateway.h"
#include "data/history.h"
#include "data/kinds.h"

#include <QRandomGenerator>

namespace Regroup {
namespace {

const QString PlotNote = QStringLiteral("归入园地");
const QString PurchaseNote = QStringLiteral("归入购买记录");
const QString UndoPrefix = QStringLiteral("撤销");

// Where a kind keeps its copies: the copied ID column and the copied name column.
struct Copy {
    Kind kind;
    QString idColumn;
    QString nameColumn;
};

QList<Copy> plotCopies()
{
    QList<Copy> copies;
    for (Kind kind : AllKinds) {
        if (!Kinds::copiesPlot(kind))
            continue;
        copies.append({kind, Kinds::plotIdColumn(kind), Kinds::plotNameColumn(kind)});
    }
    return copies;
}

Copy purchaseCopy(Kind material)
{
    const Kind kind = material == Kind::FL ? Kind::SF : Kind::SY;
    const QStringList &c = Kinds::info(kind).columns;
    return {kind, c[6], c[7]}; // after the plot's copy: the purchase's ID and name
}

// A note no other regroup shares.
QString newNote(const QString &what, const QString &from, const QString &to)
{
    const QString batch = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"))
                          + QString::number(QRandomGenerator::global()->bounded(10000, 100000));
    return QStringLiteral("%1 %2：%3 → %4").arg(what, batch, from, to);
}

std::optional<QList<Target>> targets(const QString &sql, const QVariantList &parameters)
{
    const std::optional<RecordSet> rows = Module1::ExecuteSQL(sql, parameters);
    if (!rows)
        return std::nullopt;
    QList<Target> list;
    for (int r = 0; r < rows->RecordCount(); ++r)
        list.append({rows->text(r, 0), rows->text(r, 1), rows->text(r, 2)});
    return list;
}

// Writes the history entry of a record a regroup (or its undoing) has just changed. False on a failure.
bool written(Kind kind, const QString &id, const QVariantMap &before, const QString &user, const QString &window,
             const QString &note)
{
    const std::optional<QVariantMap> after = History::rowOf(kind, id);
    if (!after || after->isEmpty())
        return false;
    History::Entry change;
    change.user = user;
    change.window = window;
    change.action = History::Action::Regroup;
    change.table = Kinds::info(kind).table;
    change.record = id;
    change.before = before;
    change.after = *after;
    change.note = note;
    return History::record(change);
}

// Rewrites the copy of every listed record of one kind, with its history entry. False on a failure.
bool rewrite(const Copy &copy, const QStringList &ids, const Target &target, const QString &user,
             const QString &window, const QString &note)
{
    const Kinds::KindInfo &info = Kinds::info(copy.kind);
    const QString update = QStringLiteral("update %1 set %2 = ?, %3 = ? where %4 = ?")
                               .arg(info.table, copy.idColumn, copy.nameColumn, info.idColumn);
    for (const QString &id : ids) {
        const std::optional<QVariantMap> before = History::rowOf(copy.kind, id);
        if (!before || before->isEmpty())
            return false;
        int updated = 0;
        if (!Module1::ExecuteCommand(update, {target.id, target.name, id}, &updated) || updated != 1)
            return false;
        if (!written(copy.kind, id, *before, user, window, note))
            return false;
    }
    return true;
}

std::optional<QStringList> idsOf(const QString &sql, const QVariantList &parameters = {})
{
    const std::optional<RecordSet> rows = Module1::ExecuteSQL(sql, parameters);
    if (!rows)
        return std::nullopt;
    QStringList ids;
    for (int r = 0; r < rows->RecordCount(); ++r)
        ids << rows->text(r, 0);
    return ids;
}

// The target as it is now, read inside the transaction; an empty ID when it is gone.
std::optional<Target> current(const QString &sql, const QString &id)
{
    const std::optional<QList<Target>> found = targets(sql, {id});
    if (!found)
        return std::nullopt;
    return found->isEmpty() ? Target{} : found->first();
}

// Locks the tables a regroup writes and reads its target inside the transaction; nothing when a statement
// failed, an empty ID (outcome TargetGone) when the target is gone.
std::optional<Target> lockedTarget(const QStringList &tables, const QString &sql, const QString &id, Result &result)
{
    for (const QString &table : tables)
        if (!Module1::lockForWriting(table))
            return std::nullopt;
    const std::optional<Target> target = current(sql, id);
    if (target && target->id.isEmpty())
        result.outcome = Outcome::TargetGone;
    return target;
}

// Ends a regroup's transaction: nothing was there to change, or the changes are kept.
Result ended(Result result, Transaction &transaction)
{
    if (result.records == 0)
        result.outcome = Outcome::Nothing;
    else if (transaction.commit())
        result.outcome = Outcome::Done;
    return result;
}


} // namespace

std::optional<QList<Target>> plots(const QString &firstName)
{
    return targets(QStringLiteral("select ydID, ydName, ydpz from ydb "
                                  "order by case when ydName = ? then 0 else 1 end, ydName, ydID"),
                   {firstName});
}

std::optional<QList<Target>> purchases(Kind material, const QString &firstName)
{
    const Kinds::KindInfo &info = Kinds::info(material);
    return targets(QStringLiteral("select %1, %2, %3 from %4 order by case when %2 = ? then 0 else 1 end, %3, %2, %1")
                       .arg(info.idColumn, info.nameColumn, info.dateColumn, info.table),
                   {firstName});
}

Result plotGroup(const QString &orphanName, const QString &plotId, const QString &user, const QString &window)
{
    Result result;
    const QList<Copy> copies = plotCopies();
    QStringList tables{QStringLiteral("ydb")};
    for (const Copy &copy : copies)
        tables << Kinds::info(copy.kind).table;
    Transaction transaction;
    if (!transaction.isActive())
        return result;
    const std::optional<Target> target =
        lockedTarget(tables, QStringLiteral("select ydID, ydName, ydpz from ydb where ydID = ?"), plotId, result);
    if (!target || target->id.isEmpty())
        return result;
    result.note = newNote(PlotNote, orphanName, target->name);
    for (const Copy &copy : copies) {
        const Kinds::KindInfo &info = Kinds::info(copy.kind);
        const std::optional<QStringList> ids = idsOf(
            QStringLiteral("select %1 from %2 where coalesce(%4, '') = ? "
                           "and (%3 is null or not exists (select 1 from ydb where ydID = %3)) order by %1")
                .arg(info.idColumn, info.table, copy.idColumn, copy.nameColumn),
            {orphanName});
        if (!ids || !rewrite(copy, *ids, *target, user, window, result.note))
            return result;
        result.records += int(ids->size());
    }
    return ended(result, transaction);
}

Result purchaseGroup(Kind material, const QString &orphanId, const QString &purchaseId, const QString &user,
                     const QString &window)
{
    Result result;
    const Copy copy = purchaseCopy(material);
    const Kinds::KindInfo &info = Kinds::info(copy.kind);
    const Kinds::KindInfo &master = Kinds::info(material);
    Transaction transaction;
    if (!transaction.isActive())
        return result;
    const std::optional<Target> target =
        lockedTarget({master.table, info.table},
                     QStringLiteral("select %1, %2, %3 from %4 where %1 = ?")
                         .arg(master.idColumn, master.nameColumn, master.dateColumn, master.table),
                     purchaseId, result);
    if (!target || target->id.isEmpty())
        return result;
    const QString orphanTest = QStringLiteral("not exists (select 1 from %1 where %2 = %3)")
                                   .arg(master.table, master.idColumn, copy.idColumn);
    const std::optional<QStringList> ids =
        orphanId.isEmpty()
            ? idsOf(QStringLiteral("select %1 from %2 where (%3 is null or %3 = '') and %4 order by %1")
                        .arg(info.idColumn, info.table, copy.idColumn, orphanTest))
            : idsOf(QStringLiteral("select %1 from %2 where %3 = ? and %4 order by %1")
                        .arg(info.idColumn, info.table, copy.idColumn, orphanTest),
                    {orphanId});
    if (!ids)
        return result;
    // The note names the purchase by the name the applications copied.
    QString from = orphanId;
    if (!ids->isEmpty()) {
        const std::optional<QVariantMap> first = History::rowOf(copy.kind, ids->first());
        if (first && !first->isEmpty())
            from = first->value(copy.nameColumn).toString();
    }
    result.note = newNote(PurchaseNote, from, target->name);
    if (!rewrite(copy, *ids, *target, user, window, result.note))
        return result;
    result.records = int(ids->size());
    return ended(result, transaction);
}

std::optional<QList<Batch>> batches(bool plots)
{
    // Regroups are few: every regroup note is read and those undone are left out here.
    const QString prefix = (plots ? PlotNote : PurchaseNote) + QLatin1Char(' ');
    const std::optional<RecordSet> rows = Module1::ExecuteSQL(
        QStringLiteral("select hNote, min(hTime), count(*) from xgjl where hAction = ? group by hNote order by min(hID) desc"),
        {History::Action::Regroup});
    if (!rows)
        return std::nullopt;
    QStringList notes;
    for (int r = 0; r < rows->RecordCount(); ++r)
        notes << rows->text(r, 0);
    QList<Batch> list;
    for (int r = 0; r < rows->RecordCount(); ++r) {
        const QString note = rows->text(r, 0);
        if (!note.startsWith(prefix) || notes.contains(UndoPrefix + note))
            continue;
        list.append({note, QDateTime::fromString(rows->text(r, 1), QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                     int(rows->number(r, 2))});
    }
    return list;
}

Result undo(const QString &note, const QString &user, const QString &window)
{
    Result result;
    result.note = UndoPrefix + note;
    {
        Transaction transaction;
        if (!transaction.isActive())
            return result;
        const QList<History::Entry> entries =
            History::entriesOf(History::SelectEntries + QStringLiteral("where hAction = ? and hNote = ? order by hID desc"),
                               {History::Action::Regroup, note});
        QStringList locked;
        for (const History::Entry &e : entries) {
            if (locked.contains(e.table))
                continue;
            if (!Module1::lockForWriting(e.table))
                return result;
            locked << e.table;
        }
        if (entries.isEmpty()) {
            result.outcome = Outcome::Nothing;
            return result;
        }
        const std::optional<RecordSet> undone = Module1::ExecuteSQL(
            QStringLiteral("select hID from xgjl where hAction = ? and hNote = ?"),
            {History::Action::Regroup, result.note});
        if (!undone)
            return result;
        if (undone->RecordCount() > 0) {
            result.outcome = Outcome::Nothing;
            return result;
        }
        for (const History::Entry &e : entries) {
            const std::optional<Kind> kind = Kinds::fromCode(e.table);
            if (!kind)
                return result;
            const Kinds::KindInfo &info = Kinds::info(*kind);
            const std::optional<QVariantMap> now = History::rowOf(*kind, e.record);
            if (!now)
                return result;
            if (now->isEmpty() || History::valuesOf(*kind, *now) != History::valuesOf(*kind, e.after)) {
                result.outcome = Outcome::ChangedSince;
                return result;
            }
            QVariantList values = History::valuesOf(*kind, e.before).mid(1);
            values << now->value(info.idColumn);
            int updated = 0;
            if (!Module1::ExecuteCommand(info.updateById, values, &updated) || updated != 1)
                return result;
            if (!written(*kind, e.record, *now, user, window, result.note))
                return result;
            ++result.records;
        }
        if (!transaction.commit())
            return result;
    }
    result.outcome = Outcome::Done;
    return result;
}

} // namespace Regroup
