#include "entry/entrywrite.h"

#include "data/dates.h"
#include "data/duplicatecheck.h"
#include "data/gateway.h"
#include "data/history.h"
#include "data/kinds.h"
#include "data/lots.h"
#include "data/schema.h"
#include "data/settlement.h"
#include "data/tasklinks.h"
#include "entry/entryform_description.h"
#include "shell/module1.h"

#include <utility>

namespace Entry {

EntryWrite::EntryWrite(Kind kind, Writer writer)
    : m_kind(kind)
    , m_writer(std::move(writer))
{
}

WriteResult EntryWrite::add(const QVariantList &row)
{
    // An empty text handed over as a null string would be stored as NULL, which no duplicate check finds
    // equal to anything: it is stored as the empty text the form's fields give.
    const Schema::Table &table = Schema::table(Kinds::info(m_kind).table);
    QVariantList values = row;
    for (int c = 0; c < values.size() && c < table.columns.size(); ++c) {
        const Schema::ColumnType type = table.columns[c].type;
        const bool text = type == Schema::ColumnType::Text || type == Schema::ColumnType::Memo;
        if (text && values[c].typeId() == QMetaType::QString && values[c].toString().isNull())
            values[c] = QStringLiteral("");
    }
    return store(values, std::nullopt);
}

WriteResult EntryWrite::modify(const QVariantList &row, const QString &id)
{
    return store(row, id);
}

WriteResult EntryWrite::store(QVariantList row, const std::optional<QString> &storedId)
{
    const EntryDescription &d = description(m_kind);
    WriteResult result;
    // The check and the write are one transaction, and a save of the same kind on another computer waits
    // for it: two computers cannot both find no duplicate and both write it.
    Transaction transaction;
    if (!transaction.isActive() || !Module1::lockForWriting(Kinds::info(m_kind).table))
        return result;
    if (!storedId) {
        const std::optional<bool> found = isDuplicate(row);
        if (!found)
            return result;
        if (*found) {
            result.outcome = Outcome::Duplicate;
            return result;
        }
    }
    if (Kinds::copiesWorker(m_kind))
        if (const std::optional<Outcome> refused = settledLock(&row, storedId, &result)) {
            result.outcome = *refused;
            return result;
        }
    if (d.lot)
        if (const std::optional<Outcome> refused = lotRules(row, storedId, &result)) {
            result.outcome = *refused;
            return result;
        }
    const Outcome written = replaceRow(row, storedId, &result);
    result.outcome = written == Outcome::Done && !transaction.commit() ? Outcome::Failed : written;
    return result;
}

std::optional<bool> EntryWrite::isDuplicate(const QVariantList &row) const
{
    return DuplicateCheck::exists(m_kind, row, description(m_kind).duplicateColumns);
}

// An entry of a settled period, before or after the change, is changed by an administrator only.
std::optional<Outcome> EntryWrite::settledLock(const QVariantList *row, const std::optional<QString> &storedId,
                                               WriteResult *result) const
{
    if (m_writer.administrator)
        return std::nullopt;
    const Kinds::KindInfo &info = Kinds::info(m_kind);
    QList<QVariantMap> touched;
    if (row) {
        QVariantMap after;
        for (int c = 0; c < info.columns.size(); ++c)
            after.insert(info.columns[c], row->at(c));
        touched << after;
    }
    if (storedId) {
        const std::optional<QVariantMap> before = History::rowOf(m_kind, *storedId);
        if (!before)
            return Outcome::Failed;
        touched << *before;
    }
    for (const QVariantMap &version : std::as_const(touched)) {
        const std::optional<bool> settled = Settlement::coversRow(m_kind, version);
        if (!settled)
            return Outcome::Failed;
        if (*settled) {
            result->message = Settlement::lockedMessage();
            return Outcome::Refused;
        }
    }
    return std::nullopt;
}

// Harvest lots: the code a new lot gets, the weight its certificates hold it to.
std::optional<Outcome> EntryWrite::lotRules(QVariantList &row, const std::optional<QString> &storedId,
                                            WriteResult *result) const
{
    const LotRules &lot = *description(m_kind).lot;
    if (row.at(lot.code.position).toString().trimmed().isEmpty()) {
        const std::optional<QString> code = Lots::nextCode(row.at(lot.plotName.position).toString().trimmed(),
                                                           Dates::parse(row.at(lot.date.position).toString()));
        if (!code)
            return Outcome::Failed;
        row[lot.code.position] = *code;
        result->lotCode = *code;
    }
    if (storedId) {
        const std::optional<double> certified = Lots::certified(*storedId);
        if (!certified)
            return Outcome::Failed;
        if (Lots::grams(row.at(lot.quantity.position).toDouble()) < Lots::grams(*certified)) {
            result->message = Lots::tooLightMessage(*certified);
            return Outcome::Refused;
        }
    }
    return std::nullopt;
}

// Writes the record with its history entry, both or neither. A new record gets a new ID; a modified one
// keeps its own, so that the records that copied it keep pointing at it. A modified record another computer
// deleted meanwhile is stored again under a new ID, as a new record.
Outcome EntryWrite::replaceRow(QVariantList row, const std::optional<QString> &storedId, WriteResult *result) const
{
    const Kinds::KindInfo &info = Kinds::info(m_kind);
    Transaction transaction;
    if (!transaction.isActive())
        return Outcome::Failed;
    History::Entry change;
    change.user = m_writer.user;
    change.window = m_writer.window;
    change.table = info.table;
    if (storedId) {
        const std::optional<QVariantMap> before = History::rowOf(m_kind, *storedId);
        if (!before)
            return Outcome::Failed;
        if (!before->isEmpty()) {
            row[0] = before->value(info.idColumn); // the ID as stored
            QVariantList values = row.mid(1);
            values << row[0];
            if (!Module1::ExecuteCommand(info.updateById, values))
                return Outcome::Failed;
            change.action = History::Action::Modify;
            change.record = row[0].toString();
            change.before = *before;
            const std::optional<QVariantMap> after = History::rowOf(m_kind, change.record);
            if (!after)
                return Outcome::Failed;
            change.after = *after;
            // An unchanged save changes nothing, and nothing is recorded.
            result->changed = change.before != change.after;
            if (result->changed && !History::record(change))
                return Outcome::Failed;
            result->id = change.record;
            return transaction.commit() ? Outcome::Done : Outcome::Failed;
        }
        result->storedAsNew = true;
    }
    // Two IDs made in the same second can be equal: when the new ID is taken the insert writes nothing,
    // and a new ID is drawn rather than failing the save. A database that takes no row whatever the ID (a
    // trigger of another program ignoring inserts) ends the save after a bounded number of tries.
    // The insert gives the row back as stored, for the history entry, without a read of its own.
    constexpr int Tries = 200;
    for (int attempt = 0;; ++attempt) {
        if (attempt == Tries)
            return Outcome::NothingTaken;
        row[0] = Module1::NewRecordID();
        const std::optional<RecordSet> stored = Module1::ExecuteReturning(info.insertNewRowReturning, row);
        if (!stored)
            return Outcome::Failed;
        if (stored->RecordCount() == 1) {
            for (int c = 0; c < info.columns.size(); ++c)
                change.after.insert(info.columns[c], stored->value(0, c));
            break;
        }
    }
    change.action = History::Action::Add;
    change.record = row[0].toString();
    if (!History::record(change))
        return Outcome::Failed;
    result->id = change.record;
    result->changed = true;
    return transaction.commit() ? Outcome::Done : Outcome::Failed;
}

WriteResult EntryWrite::remove(const QString &id)
{
    const EntryDescription &d = description(m_kind);
    const Kinds::KindInfo &info = Kinds::info(m_kind);
    WriteResult result;
    Transaction transaction;
    if (!transaction.isActive() || !Module1::lockForWriting(info.table))
        return result;
    if (Kinds::copiesWorker(m_kind))
        if (const std::optional<Outcome> refused = settledLock(nullptr, id, &result)) {
            result.outcome = *refused;
            return result;
        }
    if (d.keptWhenReferenced) {
        const std::optional<bool> referenced = isReferenced(id);
        if (!referenced)
            return result;
        if (*referenced) {
            result.outcome = Outcome::Referenced;
            return result;
        }
    }
    if (d.lot) {
        const std::optional<double> certified = Lots::certified(id);
        if (!certified)
            return result;
        if (Lots::grams(*certified) > 0) {
            result.outcome = Outcome::Refused;
            result.message = Lots::certifiedDeleteMessage(*certified);
            return result;
        }
    }
    const std::optional<QVariantMap> before = History::rowOf(m_kind, id);
    if (!before)
        return result;
    int deleted = 0;
    if (!Module1::ExecuteCommand(info.deleteById, {id}, &deleted))
        return result;
    if (deleted > 0 && !before->isEmpty()) {
        History::Entry change;
        change.user = m_writer.user;
        change.window = m_writer.window;
        change.action = History::Action::Delete;
        change.table = info.table;
        change.record = before->value(info.idColumn).toString();
        change.before = *before;
        if (!History::record(change))
            return result;
        // The tasks this record did are planned again.
        const std::optional<int> reopened = TaskLinks::unlink(m_kind, change.record, change.user, change.window);
        if (!reopened)
            return result;
        result.reopened = *reopened;
        result.id = change.record;
        result.changed = true;
    }
    if (transaction.commit())
        result.outcome = Outcome::Done;
    return result;
}

std::optional<bool> EntryWrite::isReferenced(const QString &id) const
{
    // The tables and columns come from the form's own description, never from input.
    for (const auto &[table, column] : description(m_kind).keptWhenReferenced->references) {
        const Schema::ColumnRef ref = Schema::column(table, column);
        const auto found = Module1::ExecuteSQL(
            QStringLiteral("select 1 from ") + Schema::table(table).name + QStringLiteral(" where ") + ref.name
                + QStringLiteral("=? limit 1"),
            {id});
        if (!found)
            return std::nullopt;
        if (found->RecordCount() > 0)
            return true;
    }
    return false;
}

} // namespace Entry
