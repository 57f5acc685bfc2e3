/*
 * Loads and saves a period's labour entries. load reads, for a Period, the entries, the workers to
 * show and the settled spans, and fails as a whole if any query fails. save applies Add, Modify
 * and Remove changes in one transaction under a write lock on the labour table. It copies worker
 * and plot details into each row, refuses work that falls in a settled span for anyone but an
 * administrator, rewrites changed rows under their own IDs and records history for each. plots,
 * lotsOf and works fill the entry form's choices.
 */
#include "labour/attendance.h"

#include "data/batches.h"
#include "data/dates.h"
#include "data/gateway.h"
#include "data/history.h"
#include "data/kinds.h"
#include "data/nameorder.h"
#include "data/schema.h"
#include "entry/values.h"
#include "data/settlement.h"
#include "shell/clock.h"
#include "shell/session.h"

#include <QSet>
#include <algorithm>

namespace Attendance {

// Only the quantity for the mode changes; the amount is recomputed from it through computedAmount.
void Entry::setQuantity(Mode mode, double value)
{
    (mode == Mode::Days ? days : pieces) = value;
    amount = computedAmount();
}

Period periodOf(PeriodKind kind, const QDate &date)
{
    if (kind == PeriodKind::Week) {
        // dayOfWeek gives Monday as 1, so a Wednesday (3) goes back 2 days to its Monday, and the
        // week ends on the Sunday 6 days on.
        const QDate monday = date.addDays(1 - date.dayOfWeek());
        return {monday, monday.addDays(6)};
    }
    // Half months: day 20 of a 30-day month falls in the 16th to the 30th.
    if (date.day() <= 15)
        return {QDate(date.year(), date.month(), 1), QDate(date.year(), date.month(), 15)};
    return {QDate(date.year(), date.month(), 16), QDate(date.year(), date.month(), date.daysInMonth())};
}

Period previous(PeriodKind kind, const Period &period)
{
    // The day before the first lies in the period before, so stepping back from the 1st to the
    // 15th of a month gives the 16th to the end of the month before.
    return periodOf(kind, period.first.addDays(-1));
}

Period next(PeriodKind kind, const Period &period)
{
    return periodOf(kind, period.last.addDays(1));
}

bool Sheet::isSettled(const QString &workerId, const QDate &date) const
{
    // A span includes both its first and its last day.
    return std::any_of(settled.cbegin(), settled.cend(), [&](const SettledSpan &s) {
        return s.workerId == workerId && date >= s.first && date <= s.last;
    });
}

namespace {

const QString Active = QStringLiteral("在职");

// Whole labour rows by ID, column name → value as History::rowOf gives them.
std::optional<QHash<QString, QVariantMap>> labourRows(const QStringList &ids)
{
    const Kinds::KindInfo &info = Kinds::info(Kind::YG);
    // %1 takes the IDs; each row is cut to the kind's own columns and keyed by its first column,
    // the entry ID.
    const auto rows = Batches::rowsWhereIn(QStringLiteral("select * from ygb where ygID in (%1)"), ids);
    if (!rows)
        return std::nullopt;
    QHash<QString, QVariantMap> byId;
    for (const QVariantList &row : *rows)
        byId.insert(row.value(0).toString(), History::rowFrom(Kind::YG, row.mid(0, info.columns.size())));
    return byId;
}

QStringList unique(QStringList list)
{
    list.removeDuplicates();
    // Empty IDs are dropped along with repeats, so the IN lists never carry a blank.
    list.removeAll(QString());
    return list;
}

QString who(const QString &name, const QDate &date)
{
    return QStringLiteral("工人“%1”%2：").arg(name, Dates::toText(date));
}

QVariant text(int column, const QString &value)
{
    return ::Entry::columnValue(Schema::LabourTable, column, value);
}

} // namespace

std::optional<Sheet> load(const Period &period)
{
    // Dates go to the database as text, and the range queries compare them as text.
    const QVariantList range{Dates::toText(period.first), Dates::toText(period.last)};
    Sheet sheet;
    sheet.period = period;

    const auto entries = Module1::ExecuteSQL(
        QStringLiteral("select ygID, yggrid, yggrName, yggrdh, ygydid, ygydName, ygname, ygdate, ygts, ygrgz, ygjs, "
                       "ygjjdj, ygje, ygcode from ygb where ygdate>=? and ygdate<=? order by yggrid, ygdate, ygID"),
        range);
    if (!entries)
        return std::nullopt;
    QHash<QString, std::pair<QString, QString>> copiedWorkers; // ID → name and phone as the entries copied them
    sheet.entries.reserve(entries->RecordCount());
    for (int r = 0; r < entries->RecordCount(); ++r) {
        Entry e;
        e.id = entries->text(r, 0);
        e.workerId = entries->text(r, 1);
        e.plotId = entries->text(r, 4);
        e.plotName = entries->text(r, 5).trimmed();
        e.work = entries->text(r, 6).trimmed();
        e.date = Dates::parse(entries->text(r, 7));
        e.days = entries->number(r, 8);
        e.dayRate = entries->number(r, 9);
        e.pieces = entries->number(r, 10);
        e.pieceRate = entries->number(r, 11);
        e.amount = entries->number(r, 12);
        e.lot = entries->text(r, 13).trimmed();
        // Entries come ordered by date within each worker, so insert leaves the name and phone
        // copied by that worker's last entry.
        copiedWorkers.insert(e.workerId, {entries->text(r, 2).trimmed(), entries->text(r, 3).trimmed()});
        sheet.entries << e;
    }

    // The active workers, and whoever else worked in the period (made inactive since).
    const auto workers = Module1::ExecuteSQL(
        QStringLiteral("select grID, grName, grdh, grbz, grjjdw, grrgz, grjjdj, grzt from grb where grzt=? or grID in "
                       "(select yggrid from ygb where ygdate>=? and ygdate<=?) order by grbz, grName, grdh, grID"),
        QVariantList{Active} + range);
    if (!workers)
        return std::nullopt;
    QSet<QString> listed;
    for (int r = 0; r < workers->RecordCount(); ++r) {
        Worker w;
        w.id = workers->text(r, 0);
        w.name = workers->text(r, 1).trimmed();
        w.phone = workers->text(r, 2).trimmed();
        w.crew = workers->text(r, 3).trimmed();
        w.unit = workers->text(r, 4).trimmed();
        w.dayRate = workers->number(r, 5);
        w.pieceRate = workers->number(r, 6);
        w.active = workers->text(r, 7).trimmed() == Active;
        listed.insert(w.id);
        sheet.workers << w;
    }
    // Entries of a worker whose record is gone still show, under the name they copied.
    QStringList orphans;
    for (auto it = copiedWorkers.cbegin(); it != copiedWorkers.cend(); ++it)
        if (!listed.contains(it.key()))
            orphans << it.key();
    // Workers whose record is gone follow the listed ones, sorted by ID, marked missing and
    // inactive.
    std::sort(orphans.begin(), orphans.end());
    for (const QString &id : std::as_const(orphans)) {
        Worker w;
        w.id = id;
        w.name = copiedWorkers.value(id).first;
        w.phone = copiedWorkers.value(id).second;
        w.active = false;
        w.missing = true;
        sheet.workers << w;
    }

    // A span overlaps the period when it starts on or before the period's last day and ends on or
    // after its first; range[1] is the last day and range[0] the first.
    const auto settled = Module1::ExecuteSQL(
        QStringLiteral("select jqgrid, jqstart, jqend from jqb where jqstart<=? and jqend>=?"),
        {range[1], range[0]});
    if (!settled)
        return std::nullopt;
    for (int r = 0; r < settled->RecordCount(); ++r)
        sheet.settled << SettledSpan{settled->text(r, 0), Dates::parse(settled->text(r, 1)),
                                     Dates::parse(settled->text(r, 2))};
    return sheet;
}


SaveResult save(const QList<Change> &changes, const QString &window)
{
    SaveResult result;
    // Nothing to save succeeds without opening a transaction or taking the lock.
    if (changes.isEmpty()) {
        result.ok = true;
        return result;
    }
    const Kinds::KindInfo &info = Kinds::info(Kind::YG);
    const auto position = [&info](const char *column) {
        return int(info.columns.indexOf(QString::fromLatin1(column)));
    };
    // These statics are looked up once, on the first call, and are -1 for a column the kind lacks.
    static const int AtWorker = position("yggrid"), AtWorkerName = position("yggrName"), AtWorkerPhone = position("yggrdh"),
                     AtPlotId = position("ygydid"), AtPlotName = position("ygydName"), AtPlotArea = position("ygydmz"),
                     AtPlotVariety = position("ygydpz"), AtPlotTrees = position("ygydsl"), AtWork = position("ygname"),
                     AtDate = position("ygdate"), AtDays = position("ygts"), AtDayRate = position("ygrgz"),
                     AtPieces = position("ygjs"), AtPieceRate = position("ygjjdj"), AtAmount = position("ygje"),
                     AtLot = position("ygcode"), AtMemo = position("ygmemo");

    Transaction transaction;
    // Here and at every other early return without a refusal, ok stays false and the transaction
    // is never committed.
    if (!transaction.isActive() || !Module1::lockForWriting(Schema::LabourTable))
        return result;

    // What the changes need, read at once: the entries as stored now, the workers and plots copied.
    QStringList storedIds, workerIds, plotIds;
    // An Add has no stored row, so its worker comes from the entry; the others are read back by
    // ID, and a Remove needs no plot.
    for (const Change &c : changes) {
        if (c.type == Change::Type::Add)
            workerIds << c.entry.workerId;
        else
            storedIds << c.entry.id;
        if (c.type != Change::Type::Remove)
            plotIds << c.entry.plotId;
    }
    const auto before = labourRows(unique(storedIds));
    if (!before)
        return result;
    // The worker of a stored entry is taken from its stored row, not from the change, because that
    // row is what the settlement check and the history describe.
    for (const Change &c : changes)
        if (c.type != Change::Type::Add) {
            const QVariantMap row = before->value(c.entry.id);
            if (!row.isEmpty())
                workerIds << row.value(info.columns[AtWorker]).toString();
            else if (c.type == Change::Type::Modify) {
                result.refusal = who(c.entry.workerName, c.entry.date)
                                 + QStringLiteral("这条用工记录已在别处被删除，这次的修改没有保存。请关闭后重新打开用工记录表。");
                return result;
            }
        }
    const auto workers = Batches::rowsWhereIn(QStringLiteral("select grID, grName, grdh, grrgz, grjjdj from grb where grID in (%1)"),
                                   unique(workerIds));
    const auto plots = Batches::rowsWhereIn(QStringLiteral("select ydID, ydName, ydmz, ydpz, ydsl from ydb where ydID in (%1)"),
                                 unique(plotIds));
    if (!workers || !plots)
        return result;
    QHash<QString, QVariantList> workerById, plotById;
    for (const QVariantList &w : *workers)
        workerById.insert(w.value(0).toString(), w);
    for (const QVariantList &p : *plots)
        plotById.insert(p.value(0).toString(), p);

    // Settled periods: checked here, under the lock, against the entries as stored and as they become.
    if (!session().isAdministrator()) {
        const auto spans = Batches::rowsWhereIn(QStringLiteral("select jqgrid, jqstart, jqend from jqb where jqgrid in (%1)"),
                                     unique(workerIds));
        if (!spans)
            return result;
        const auto settled = [&spans](const QString &worker, const QDate &date) {
            return std::any_of(spans->cbegin(), spans->cend(), [&](const QVariantList &s) {
                return s.value(0).toString() == worker && date >= Dates::parse(s.value(1).toString())
                       && date <= Dates::parse(s.value(2).toString());
            });
        };
        for (const Change &c : changes) {
            QString worker = c.entry.workerId, name;
            QDate date = c.entry.date;
            // A Modify never writes the worker or the date, so the stored worker and date are also
            // the ones the row keeps.
            if (c.type != Change::Type::Add) {
                const QVariantMap row = before->value(c.entry.id);
                if (row.isEmpty())
                    continue;
                worker = row.value(info.columns[AtWorker]).toString();
                name = row.value(info.columns[AtWorkerName]).toString();
                date = Dates::parse(row.value(info.columns[AtDate]).toString());
            } else {
                name = workerById.value(worker).value(1).toString();
            }
            if (settled(worker, date)) {
                result.refusal = who(name.trimmed(), date) + Settlement::lockedMessage();
                return result;
            }
        }
    }

    int adds = 0;
    for (const Change &c : changes)
        adds += c.type == Change::Type::Add ? 1 : 0;
    // One new ID is taken for each Add, in the order the Adds come, by takeFirst below.
    std::optional<QStringList> ids = Batches::newIds(Schema::LabourTable, QStringLiteral("ygID"), adds, Clock::now());
    if (!ids)
        return result;

    // The rows are written many to a statement: the entries removed or changed go, the changed ones come back
    // under their own IDs with the new ones.
    QList<History::Entry> history;
    QStringList gone;
    QList<QVariantList> rows;
    QStringList written; // the IDs added or modified, read back for their history entries
    for (const Change &c : changes) {
        History::Entry change;
        change.user = session().CurrentUserID;
        change.window = window;
        change.table = Schema::LabourTable;
        const Entry &e = c.entry;
        if (c.type == Change::Type::Remove) {
            const QVariantMap row = before->value(e.id);
            // The row was already deleted elsewhere, so there is nothing to delete and no history
            // to record.
            if (row.isEmpty())
                continue; // gone already
            gone << e.id;
            change.action = History::Action::Delete;
            change.record = row.value(info.idColumn).toString();
            change.before = row;
            history << change;
            ++result.removed;
            continue;
        }
        const auto plot = plotById.constFind(e.plotId);
        QVariantList values;
        if (c.type == Change::Type::Add) {
            const auto worker = workerById.constFind(e.workerId);
            if (worker == workerById.cend()) {
                result.refusal = QStringLiteral("工人的信息已不存在（可能已在别处删除），用工记录没有保存。");
                return result;
            }
            if (plot == plotById.cend()) {
                result.refusal = QStringLiteral("园地“%1”已不存在（可能已在别处删除），用工记录没有保存。").arg(e.plotName);
                return result;
            }
            // An Add starts from empty columns, and its rates are copied from the worker's current
            // record.
            values.resize(info.columns.size());
            values[0] = ids->takeFirst();
            values[AtWorker] = e.workerId;
            values[AtWorkerName] = text(AtWorkerName, worker->value(1).toString());
            values[AtWorkerPhone] = text(AtWorkerPhone, worker->value(2).toString());
            values[AtDayRate] = worker->value(3).toDouble();
            values[AtPieceRate] = worker->value(4).toDouble();
            values[AtDate] = Dates::toText(e.date);
            values[AtLot] = text(AtLot, e.lot);
            values[AtMemo] = QString();
        } else {
            const QVariantMap row = before->value(e.id);
            // A Modify starts from the stored row, so the columns the change does not touch keep
            // their stored values.
            values = History::valuesOf(Kind::YG, row);
            if (e.plotId != row.value(info.columns[AtPlotId]).toString() && plot == plotById.cend()) {
                result.refusal = QStringLiteral("园地“%1”已不存在（可能已在别处删除），用工记录没有保存。").arg(e.plotName);
                return result;
            }
        }
        // Plot details are copied only for a new row or a new plot; an unchanged plot keeps the
        // details copied when it was chosen.
        if (c.type == Change::Type::Add || e.plotId != values[AtPlotId].toString()) {
            values[AtPlotId] = e.plotId;
            values[AtPlotName] = text(AtPlotName, plot->value(1).toString());
            values[AtPlotArea] = plot->value(2).toDouble();
            values[AtPlotVariety] = text(AtPlotVariety, plot->value(3).toString());
            values[AtPlotTrees] = plot->value(4).toDouble();
        }
        if (c.type == Change::Type::Add || e.work != values[AtWork].toString().trimmed())
            values[AtWork] = text(AtWork, e.work);
        // The amount follows the quantities at the entry's own rates; an entry whose quantities stay keeps the
        // amount it has.
        if (c.type == Change::Type::Add || e.days != values[AtDays].toDouble() || e.pieces != values[AtPieces].toDouble()) {
            values[AtDays] = e.days;
            values[AtPieces] = e.pieces;
            // The rates are those in the row, the worker's for an Add and the stored ones for a
            // Modify, so a worker's later rate change never reprices an old entry.
            values[AtAmount] = Numbers::moneyProducts(e.days, values[AtDayRate].toDouble(), e.pieces,
                                                      values[AtPieceRate].toDouble());
        }
        if (c.type == Change::Type::Add) {
            change.action = History::Action::Add;
            ++result.added;
        } else {
            const QVariantMap row = before->value(e.id);
            // A Modify that ends equal to the stored row writes nothing and records no history.
            if (values == History::valuesOf(Kind::YG, row))
                continue; // as it was: nothing to write
            values[0] = row.value(info.idColumn); // the ID as stored
            // A modified row is deleted and inserted again, so its ID goes into both gone and
            // rows.
            gone << values[0].toString();
            change.action = History::Action::Modify;
            change.before = row;
            ++result.modified;
        }
        change.record = values[0].toString();
        written << change.record;
        rows << values;
        history << change;
    }
    // Deleting first frees the modified rows' IDs before they are inserted again.
    if (!Batches::deleteWhereIn(Schema::LabourTable, info.idColumn, gone))
        return result;
    qsizetype inserted = 0;
    if (!Batches::insertRows(Schema::LabourTable, rows, true, &inserted))
        return result;
    // The IDs were free under the lock: a row not taken is a database refusing rows.
    if (inserted != rows.size()) {
        result.refusal = QStringLiteral("记录没有保存：数据库不接受新的记录。数据库中可能有别的程序加入的设置，"
                                        "请用最近的备份恢复。");
        return result;
    }
    // The history holds the rows as the database keeps them (an empty text may be kept as null).
    const auto after = labourRows(written);
    if (!after)
        return result;
    // Deletions keep no after value; they record only the row as it was before.
    for (History::Entry &change : history)
        if (change.action != History::Action::Delete)
            change.after = after->value(change.record);
    if (!History::recordAll(history))
        return result;
    result.ok = transaction.commit();
    return result;
}

std::optional<QList<Plot>> plots()
{
    const auto rows = Module1::ExecuteSQL(QStringLiteral("select ydID, ydName, ydpz, yddate from ydb order by ydName, yddate, ydID"));
    if (!rows)
        return std::nullopt;
    QHash<QString, int> uses;
    for (int r = 0; r < rows->RecordCount(); ++r)
        ++uses[rows->text(r, 1).trimmed()];
    QList<Plot> list;
    for (int r = 0; r < rows->RecordCount(); ++r) {
        Plot p{rows->text(r, 0), rows->text(r, 1).trimmed(), rows->text(r, 1).trimmed()};
        // As the entry forms' plot chooser tells plots of one name apart.
        if (uses.value(p.name) > 1)
            p.label += QStringLiteral("（%1，%2）").arg(rows->text(r, 2).trimmed(), rows->text(r, 3).trimmed());
        list << p;
    }
    NameOrder::sort(list, [](const Plot &p) { return p.name; });
    return list;
}

std::optional<QStringList> lotsOf(const QString &plotId)
{
    // The plot's codes come newest first; empty codes are left out by the query.
    const auto rows = Module1::ExecuteSQL(
        QStringLiteral("select cscode from csb where csydid=? and cscode<>'' order by csdate desc, cscode desc"), {plotId});
    if (!rows)
        return std::nullopt;
    QStringList codes;
    for (int r = 0; r < rows->RecordCount(); ++r)
        codes << rows->text(r, 0).trimmed();
    return codes;
}

std::optional<QStringList> works()
{
    // These built-in names always come first; stored names follow in the query's order.
    QStringList list{QStringLiteral("修剪"), QStringLiteral("疏花疏果"), QStringLiteral("套袋"), QStringLiteral("采收"),
                     QStringLiteral("施肥"), QStringLiteral("打药"), QStringLiteral("除草")};
    const auto rows = Module1::ExecuteSQL(QStringLiteral("select distinct ygname from ygb order by ygname"));
    if (!rows)
        return std::nullopt;
    for (int r = 0; r < rows->RecordCount(); ++r) {
        const QString work = rows->text(r, 0).trimmed();
        // A stored name that only differs in case or surrounding spaces from one already listed is
        // left out.
        if (!work.isEmpty() && !list.contains(work, Qt::CaseInsensitive))
            list << work;
    }
    return list;
}

} // namespace Attendance
