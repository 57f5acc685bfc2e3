#include "data/recyclebin.h"

#include "data/duplicatecheck.h"
#include "data/gateway.h"
#include "data/kinds.h"
#include "data/settlement.h"

namespace RecycleBin {
namespace {

const QString Columns = QStringLiteral("h.hID, h.hTime, h.hUser, h.hAction, h.hTable, h.hRecord, h.hWindow, "
                                       "h.hBefore, h.hAfter, h.hNote");

// Whether the record's newest entry is still the deletion read (nothing newer written meanwhile).
std::optional<bool> stillInBin(const Item &item)
{
    const std::optional<RecordSet> newer = Module1::ExecuteSQL(
        QStringLiteral("select hID from xgjl where hTable = ? and hRecord = ? and hID > ? limit 1"),
        {item.deletion.table, item.deletion.record, item.deletion.id});
    if (!newer)
        return std::nullopt;
    return newer->RecordCount() == 0;
}

std::optional<bool> exists(Kind kind, const QString &id)
{
    if (id.trimmed().isEmpty())
        return true; // nothing was copied
    const std::optional<QVariantMap> row = History::rowOf(kind, id);
    if (!row)
        return std::nullopt;
    return !row->isEmpty();
}

} // namespace

QString Item::name() const
{
    return deletion.before.value(Kinds::info(kind).nameColumn).toString().trimmed();
}

QList<Item> items(const QString &deletedBy)
{
    // The newest entry of each record, found through the (hTable, hRecord, hID) index.
    QString sql = QStringLiteral("select %1 from %2 h where h.hAction = ? and not exists (select 1 from %2 n "
                                 "where n.hTable = h.hTable and n.hRecord = h.hRecord and n.hID > h.hID)")
                      .arg(Columns, Schema::HistoryTable);
    QVariantList parameters{History::Action::Delete};
    if (!deletedBy.isNull()) {
        sql += QStringLiteral(" and h.hUser = ?");
        parameters << deletedBy;
    }
    sql += QStringLiteral(" order by h.hID desc");
    QList<Item> found;
    for (const History::Entry &entry : History::entriesOf(sql, parameters))
        if (const std::optional<Kind> kind = Kinds::fromCode(entry.table))
            found.append({*kind, entry});
    return found;
}

PutBack putBack(const Item &item, const QList<Schema::ColumnRef> &duplicateColumns, const QString &user,
                const QString &window, bool administrator)
{
    PutBack outcome;
    const Kinds::KindInfo &info = Kinds::info(item.kind);
    const QVariantList row = History::valuesOf(item.kind, item.deletion.before);
    Transaction transaction;
    if (!transaction.isActive() || !Module1::lockForWriting(info.table))
        return outcome;
    const std::optional<bool> inBin = stillInBin(item);
    if (!inBin)
        return outcome;
    if (!*inBin) {
        outcome.result = Result::NotInBin;
        return outcome;
    }
    const std::optional<bool> taken = exists(item.kind, item.deletion.record);
    if (!taken)
        return outcome;
    if (*taken) {
        outcome.result = Result::IdTaken;
        return outcome;
    }
    if (!administrator) {
        const std::optional<bool> settled = Settlement::coversRow(item.kind, item.deletion.before);
        if (!settled)
            return outcome;
        if (*settled) {
            outcome.result = Result::Settled;
            return outcome;
        }
    }
    const std::optional<bool> duplicate = DuplicateCheck::exists(item.kind, row, duplicateColumns);
    if (!duplicate)
        return outcome;
    if (*duplicate) {
        outcome.result = Result::Duplicate;
        return outcome;
    }
    const std::optional<QString> held = DuplicateCheck::uniqueTaken(item.kind, row);
    if (!held)
        return outcome;
    if (!held->isEmpty()) {
        outcome.result = Result::ValueTaken;
        outcome.taken = *held;
        return outcome;
    }
    int inserted = 0;
    if (!Module1::ExecuteCommand(info.insertNewRow, row, &inserted))
        return outcome;
    if (inserted != 1) {
        outcome.result = Result::IdTaken;
        return outcome;
    }
    History::Entry change;
    change.user = user;
    change.window = window;
    change.action = History::Action::Undelete;
    change.table = info.table;
    change.record = item.deletion.record;
    const std::optional<QVariantMap> after = History::rowOf(item.kind, change.record);
    if (!after)
        return outcome;
    change.after = *after;
    if (!History::record(change))
        return outcome;

    // What the record copied and is gone now is told, not refused: the record keeps its copied names.
    const QString code = info.code.toLower();
    if (Kinds::copiesPlot(item.kind)) {
        const std::optional<bool> plot =
            exists(Kind::YD, change.after.value(Kinds::plotIdColumn(item.kind)).toString());
        if (!plot)
            return outcome;
        if (!*plot)
            outcome.missing << QStringLiteral("园地");
    }
    if (const std::optional<Kind> material = Kinds::materialKind(item.kind)) {
        const QString column = code + Kinds::info(*material).code.toLower() + QStringLiteral("id");
        const std::optional<bool> purchase = exists(*material, change.after.value(column).toString());
        if (!purchase)
            return outcome;
        if (!*purchase)
            outcome.missing << (*material == Kind::FL ? QStringLiteral("肥料") : QStringLiteral("农药"));
    }
    if (Kinds::copiesWorker(item.kind)) {
        const std::optional<bool> worker = exists(Kind::GR, change.after.value(code + QStringLiteral("grid")).toString());
        if (!worker)
            return outcome;
        if (!*worker)
            outcome.missing << QStringLiteral("工人");
    }
    if (!transaction.commit())
        return outcome;
    outcome.result = Result::Done;
    return outcome;
}

bool purge(const QList<Item> &items, const QString &user, const QString &window)
{
    Transaction transaction;
    if (!transaction.isActive())
        return false;
    // Every table of the selection at once, in the one order every save takes them.
    QStringList tables;
    for (const Item &item : items)
        tables << Kinds::info(item.kind).table;
    if (!Module1::lockForWriting(tables))
        return false;
    for (const Item &item : items) {
        const std::optional<bool> inBin = stillInBin(item);
        if (!inBin)
            return false;
        if (!*inBin)
            continue;
        History::Entry change;
        change.user = user;
        change.window = window;
        change.action = History::Action::Purge;
        change.table = item.deletion.table;
        change.record = item.deletion.record;
        change.before = item.deletion.before;
        if (!History::record(change))
            return false;
    }
    return transaction.commit();
}

} // namespace RecycleBin
