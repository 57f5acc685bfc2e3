/*
 * Computes wages over a date period from the labour entries (ygb) and payments (gzb), names the
 * workers from grb, and sets how far the settled periods in jqb cover the period. workerSums gives
 * grouped totals per worker for the list, and slips gives each worker's lines and payments with
 * totals added up in code. settle runs inside one transaction with write locks. It reads the sums
 * again, then for each worker may insert a settling payment of what is owed and always inserts a
 * settlement row, each with a history entry. Any failure returns before commit with ok false, and
 * unsettle deletes the overlapping settlements the same way.
 */
#include "labour/wages.h"

#include "data/dates.h"
#include "data/gateway.h"
#include "data/history.h"
#include "data/kinds.h"
#include "data/numbers.h"
#include "data/schema.h"
#include "harvest/certificates.h"
#include "shell/clock.h"
#include "shell/module1.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace Wages {
namespace {

// The grzt value that marks a worker as active; compared after trimming.
const QString Active = QStringLiteral("在职");

double cents(double value)
{
    // Rounds to whole cents, e.g. 3.456 → 345.6 → 346 → 3.46.
    return std::round(value * 100.0) / 100.0;
}

// Dates are stored as yyyy-MM-dd text, so a period is one bound range of the date column.
QVariantList range(const Period &p)
{
    return {Dates::toText(p.from), Dates::toText(p.to)};
}

// Every text is trimmed as read from grb.
struct Worker {
    QString name, phone, crew, unit;
    bool active = false;
};

std::optional<QHash<QString, Worker>> workers()
{
    // Reads every worker, active or not, keyed by trimmed grID, so entries of former workers still
    // get their current names.
    const auto rows = Module1::ExecuteSQL(QStringLiteral("select grID, grName, grdh, grbz, grjjdw, grzt from grb"));
    if (!rows)
        return std::nullopt;
    QHash<QString, Worker> found;
    for (int r = 0; r < rows->RecordCount(); ++r)
        found.insert(rows->text(r, 0).trimmed(), {rows->text(r, 1).trimmed(), rows->text(r, 2).trimmed(),
                                                  rows->text(r, 3).trimmed(), rows->text(r, 4).trimmed(),
                                                  rows->text(r, 5).trimmed() == Active});
    return found;
}

void describe(WorkerSums &s, const QHash<QString, Worker> &known, const QString &copiedName, const QString &copiedPhone)
{
    const auto w = known.constFind(s.workerId);
    // A worker found in grb always takes name, phone, crew and unit from there. Otherwise the
    // first non-empty name and phone copied onto an entry stay, and crew and unit remain empty.
    if (w == known.cend()) {
        // The worker's record is gone: what the entries copied of it is all there is.
        if (s.name.isEmpty())
            s.name = copiedName.trimmed();
        if (s.phone.isEmpty())
            s.phone = copiedPhone.trimmed();
        return;
    }
    s.name = w->name;
    s.phone = w->phone;
    s.crew = w->crew;
    s.unit = w->unit;
}

// Whether the settled periods cover the whole period, part of it or none of it.
WorkerSums::State coverage(QList<Period> settled, const Period &period)
{
    // Example over a month from the 1st to the 31st: settled 1–15 and 16–31 move next to the 16th,
    // then past the 31st, giving Settled. Settled 1–10 and 20–31 leave next at the 11th, and 20 >
    // 11 ends the loop with Partly. A single settled 5–31 gives Partly too.
    if (settled.isEmpty())
        return WorkerSums::State::Open;
    std::sort(settled.begin(), settled.end(), [](const Period &a, const Period &b) { return a.from < b.from; });
    QDate next = period.from; // the first day not yet known to be settled
    for (const Period &s : std::as_const(settled)) {
        if (s.from > next)
            break;
        if (s.to >= next)
            next = s.to.addDays(1);
    }
    return next > period.to ? WorkerSums::State::Settled : WorkerSums::State::Partly;
}

std::optional<QHash<QString, QList<Period>>> settledPeriods(const Period &period)
{
    // Selects every settled period that overlaps, with start ≤ the period's end and end ≥ its
    // start, for all workers at once, grouped by trimmed worker ID.
    const auto rows = Module1::ExecuteSQL(
        QStringLiteral("select jqgrid, jqstart, jqend from jqb where jqstart<=? and jqend>=?"),
        {Dates::toText(period.to), Dates::toText(period.from)});
    if (!rows)
        return std::nullopt;
    QHash<QString, QList<Period>> found;
    for (int r = 0; r < rows->RecordCount(); ++r)
        found[rows->text(r, 0).trimmed()].append({Dates::parse(rows->text(r, 1)), Dates::parse(rows->text(r, 2))});
    return found;
}

Settlement settlementFrom(const RecordSet &rows, int r)
{
    // Column positions follow the select in settlementsOverlapping.
    return {rows.text(r, 0), rows.text(r, 1).trimmed(), rows.text(r, 2).trimmed(),
            {Dates::parse(rows.text(r, 3)), Dates::parse(rows.text(r, 4))}, rows.number(r, 5),
            rows.text(r, 6).trimmed(), rows.text(r, 7)};
}

std::optional<QVariantMap> settlementRow(const QString &id)
{
    const auto found = Module1::ExecuteSQL(QStringLiteral("select * from jqb where jqID=?"), {id});
    if (!found)
        return std::nullopt;
    QVariantMap row;
    const QStringList columns = Schema::columnNames(Schema::SettlementTable);
    // The row is keyed by the schema's column names by position; a missing row gives an empty map
    // and not nullopt. It serves as the before or after image in history entries.
    for (int c = 0; found->RecordCount() > 0 && c < columns.size() && c < found->columnCount(); ++c)
        row.insert(columns[c], found->value(0, c));
    return row;
}

QString cut(const QString &text, const char *column)
{
    const int width = Schema::columnWidth(Schema::SettlementTable,
                                          Schema::column(Schema::SettlementTable, QString::fromLatin1(column)).position);
    // Cuts a text to the settlement column's width; a width of 0 or less leaves it whole.
    return width > 0 ? text.left(width) : text;
}

QString who(const WorkerSums &s)
{
    return s.phone.isEmpty() ? s.name : QStringLiteral("%1（%2）").arg(s.name, s.phone);
}

// Inserts a row under a new ID, drawing again while the ID is taken (two drawn in one second can be
// equal). The ID, or an empty text when the database failed or took no row.
QString insertWithNewId(const QString &sql, QVariantList values)
{
    constexpr int Tries = 200;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        // values[0] must be the ID's place in the statement; it is overwritten on each try. A row
        // count of 0 means the ID was taken and another is drawn.
        values[0] = Module1::NewRecordID();
        int inserted = 0;
        if (!Module1::ExecuteCommand(sql, values, &inserted))
            return {};
        if (inserted == 1)
            return values[0].toString();
    }
    return {};
}

} // namespace

QString Period::text() const
{
    return QStringLiteral("%1 至 %2").arg(Dates::toText(from), Dates::toText(to));
}

QString stateText(WorkerSums::State state)
{
    switch (state) {
    case WorkerSums::State::Settled: return QStringLiteral("已结清");
    case WorkerSums::State::Partly: return QStringLiteral("部分结清");
    case WorkerSums::State::Open: break;
    }
    return QStringLiteral("未结清");
}

Period monthOf(const QDate &day)
{
    // The first of the next month less one day, so a February of a leap year ends on the 29th.
    const QDate first(day.year(), day.month(), 1);
    return {first, first.addMonths(1).addDays(-1)};
}

Period monthBefore(const QDate &day)
{
    // The day before the first of the month always falls in the previous month; a January day
    // gives December of the year before.
    return monthOf(QDate(day.year(), day.month(), 1).addDays(-1));
}

Period yearOf(const QDate &day)
{
    return {QDate(day.year(), 1, 1), QDate(day.year(), 12, 31)};
}

std::optional<QList<WorkerSums>> workerSums(const Period &period, bool allActive)
{
    // An invalid period gives an empty list, which is success, not nullopt.
    if (!period.isValid())
        return QList<WorkerSums>{};
    // Two grouped reads over the date range (the (ygdate, yggrid, …) and (gzdate) indexes), then the
    // workers and the settled periods, both small.
    const auto labour = Module1::ExecuteSQL(
        QStringLiteral("select yggrid, sum(ygts), sum(ygts*ygrgz), sum(ygjs), sum(ygjs*ygjjdj), sum(ygje), "
                       "min(yggrName), min(yggrdh) from ygb where ygdate>=? and ygdate<=? group by yggrid"),
        range(period));
    if (!labour)
        return std::nullopt;
    // Only the Advance and Settling kinds are summed; their two values are bound ahead of the date
    // range, in the order of the placeholders.
    const auto payments = Module1::ExecuteSQL(
        QStringLiteral("select gzgrid, sum(case when gzlb=? then gzje else 0 end), "
                       "sum(case when gzlb=? then gzje else 0 end), min(gzgrName), min(gzgrdh) "
                       "from gzb where gzdate>=? and gzdate<=? group by gzgrid"),
        QVariantList{Advance, Settling} + range(period));
    if (!payments)
        return std::nullopt;
    const auto known = workers();
    const auto settled = settledPeriods(period);
    if (!known || !settled)
        return std::nullopt;

    QHash<QString, WorkerSums> byId;
    // A worker's sums are made on first use and are shared between the labour loop and the
    // payments loop.
    const auto sumsOf = [&byId](const QString &id) -> WorkerSums & {
        WorkerSums &s = byId[id];
        s.workerId = id;
        return s;
    };
    for (int r = 0; r < labour->RecordCount(); ++r) {
        WorkerSums &s = sumsOf(labour->text(r, 0).trimmed());
        s.days = labour->number(r, 1);
        s.dayWages = labour->number(r, 2);
        s.pieces = labour->number(r, 3);
        s.pieceWages = labour->number(r, 4);
        s.earned = labour->number(r, 5);
        s.hasRecords = true;
        // Labour rows are described before payment rows, so a name copied onto labour entries wins
        // over one copied onto payments for a worker missing from grb.
        describe(s, *known, labour->text(r, 6), labour->text(r, 7));
    }
    for (int r = 0; r < payments->RecordCount(); ++r) {
        WorkerSums &s = sumsOf(payments->text(r, 0).trimmed());
        s.advances = payments->number(r, 1);
        s.settlements = payments->number(r, 2);
        s.hasRecords = true;
        describe(s, *known, payments->text(r, 3), payments->text(r, 4));
    }
    // With allActive, active workers without entries or payments appear with zero sums and
    // hasRecords false.
    if (allActive)
        for (auto w = known->cbegin(); w != known->cend(); ++w)
            if (w->active && !byId.contains(w.key()))
                describe(sumsOf(w.key()), *known, {}, {});

    QList<WorkerSums> rows;
    rows.reserve(byId.size());
    for (WorkerSums &s : byId) {
        // A worker with no settled period overlapping gets an empty list and so Open.
        s.state = coverage(settled->value(s.workerId), period);
        rows << s;
    }
    // Ordered by name, then phone, then ID, so workers who share a name keep a stable order.
    std::sort(rows.begin(), rows.end(), [](const WorkerSums &a, const WorkerSums &b) {
        if (a.name != b.name)
            return a.name < b.name;
        if (a.phone != b.phone)
            return a.phone < b.phone;
        return a.workerId < b.workerId;
    });
    return rows;
}

std::optional<QList<Slip>> slips(const QStringList &workerIds, const Period &period)
{
    const auto known = workers();
    const auto settled = settledPeriods(period);
    const auto producer = Certificates::producer();
    // Any failed read, including the producer's, fails the whole call.
    if (!known || !settled || !producer)
        return std::nullopt;
    QList<Slip> found;
    for (const QString &id : workerIds) {
        Slip slip;
        slip.period = period;
        slip.producer = producer->name;
        slip.sums.workerId = id.trimmed();
        const auto lines = Module1::ExecuteSQL(
            QStringLiteral("select ygdate, ygydName, ygname, ygts, ygrgz, ygjs, ygjjdj, ygje, yggrName, yggrdh from ygb "
                           "where yggrid=? and ygdate>=? and ygdate<=? order by ygdate, ygID"),
            QVariantList{slip.sums.workerId} + range(period));
        const auto paid = Module1::ExecuteSQL(
            QStringLiteral("select gzdate, gzlb, gzje, gzmemo, gzgrName, gzgrdh from gzb "
                           "where gzgrid=? and gzdate>=? and gzdate<=? order by gzdate, gzID"),
            QVariantList{slip.sums.workerId} + range(period));
        if (!lines || !paid)
            return std::nullopt;
        WorkerSums &s = slip.sums;
        // Totals come from the same lines the slip prints, so its table and its totals row always
        // agree.
        for (int r = 0; r < lines->RecordCount(); ++r) {
            Line line{lines->text(r, 0).trimmed(), lines->text(r, 1).trimmed(), lines->text(r, 2).trimmed(),
                      lines->number(r, 3),         lines->number(r, 4),         lines->number(r, 5),
                      lines->number(r, 6),         lines->number(r, 7)};
            s.days += line.days;
            s.dayWages += line.days * line.dayRate;
            s.pieces += line.pieces;
            s.pieceWages += line.pieces * line.pieceRate;
            s.earned += line.amount;
            slip.lines << line;
            describe(s, *known, lines->text(r, 8), lines->text(r, 9));
        }
        for (int r = 0; r < paid->RecordCount(); ++r) {
            Payment payment{paid->text(r, 0).trimmed(), paid->text(r, 1).trimmed(), paid->number(r, 2),
                            paid->text(r, 3).trimmed()};
            (payment.kind == Settling ? s.settlements : s.advances) += payment.amount;
            slip.payments << payment;
            describe(s, *known, paid->text(r, 4), paid->text(r, 5));
        }
        // Run with nothing copied, so a worker with no lines or payments still gets the name from
        // grb when known.
        describe(s, *known, {}, {});
        s.hasRecords = !slip.lines.isEmpty() || !slip.payments.isEmpty();
        s.state = coverage(settled->value(s.workerId), period);
        found << slip;
    }
    return found;
}

std::optional<QList<Settlement>> settlementsOverlapping(const QString &workerId, const Period &period)
{
    const auto rows = Module1::ExecuteSQL(
        QStringLiteral("select jqID, jqgrid, jqgrName, jqstart, jqend, jqje, jquser, jqtime from jqb "
                       "where jqgrid=? and jqstart<=? and jqend>=? order by jqstart"),
        {workerId.trimmed(), Dates::toText(period.to), Dates::toText(period.from)});
    if (!rows)
        return std::nullopt;
    QList<Settlement> found;
    for (int r = 0; r < rows->RecordCount(); ++r)
        found << settlementFrom(*rows, r);
    return found;
}

SettleOutcome settle(const QStringList &workerIds, const Period &period, const QString &user, const QString &window)
{
    SettleOutcome outcome;
    if (!period.isValid())
        return outcome;
    Transaction transaction;
    // Both tables are locked before anything is read, so payments and settlements cannot change
    // between the read of the sums and the writes.
    if (!transaction.isActive() || !Module1::lockForWriting(Schema::PaymentTable)
        || !Module1::lockForWriting(Schema::SettlementTable))
        return outcome;
    // Read again under the locks: what another computer paid meanwhile counts.
    const auto sums = workerSums(period);
    if (!sums)
        return outcome;
    QHash<QString, WorkerSums> byId;
    for (const WorkerSums &s : *sums)
        byId.insert(s.workerId, s);
    const Kinds::KindInfo &payments = Kinds::info(Kind::GZ);
    const QString now = Dates::toText(Clock::now());
    int settled = 0;
    double paidNow = 0;
    for (const QString &rawId : workerIds) {
        const QString id = rawId.trimmed();
        const auto overlapping = settlementsOverlapping(id, period);
        if (!overlapping)
            return outcome;
        // A worker with no entries or payments in the period is missing from the sums and is built
        // from grb. hasRecords then stays false and the worker is refused below.
        WorkerSums s = byId.value(id);
        if (s.workerId.isEmpty()) {
            s.workerId = id;
            const auto known = workers();
            if (!known)
                return outcome;
            describe(s, *known, {}, {});
        }
        // A worker with any settlement overlapping the period is refused with those periods
        // listed. A worker listed twice is refused the second time, because the settlement just
        // inserted is read back within the same transaction.
        if (!overlapping->isEmpty()) {
            QStringList periods;
            for (const Settlement &o : *overlapping)
                periods << o.period.text();
            outcome.refusals << QStringLiteral("%1：%2 已经结清，与 %3 重叠，没有再次结清。")
                                    .arg(who(s), periods.join(QStringLiteral("、")), period.text());
            continue;
        }
        if (!s.hasRecords) {
            outcome.refusals << QStringLiteral("%1：%2 没有用工和付款记录，无需结清。").arg(who(s), period.text());
            continue;
        }
        // Rounded to cents before comparison. An amount owed within a cent either way settles with
        // no payment and no memo.
        const double owed = cents(s.owed());
        QString memo;
        if (owed >= Cent) {
            // The settling payment is dated on the period's last day, so it falls inside the
            // period it settles; the first value is the ID's place.
            const QVariantList row{QString(), id, s.name, s.phone, Settling, owed, Dates::toText(period.to),
                                   QStringLiteral("结清 %1").arg(period.text())};
            const QString paymentId = insertWithNewId(payments.insertNewRow, row);
            if (paymentId.isEmpty())
                return outcome;
            const auto after = History::rowOf(Kind::GZ, paymentId);
            if (!after)
                return outcome;
            History::Entry change;
            change.user = user;
            change.window = window;
            change.table = payments.table;
            change.record = paymentId;
            change.action = History::Action::Add;
            change.after = *after;
            change.note = QStringLiteral("结清");
            if (!History::record(change))
                return outcome;
            paidNow += owed;
            memo = QStringLiteral("结算付款 %1 元").arg(Numbers::toMoneyText(owed));
        } else if (owed <= -Cent) {
            memo = QStringLiteral("多付 %1 元").arg(Numbers::toMoneyText(-owed));
        }
        // The settlement stores what was earned, rounded to cents, with name and user cut to their
        // columns' widths. The memo records the payment made or the overpayment.
        const QString settlementId = insertWithNewId(
            QStringLiteral("insert into jqb (jqID, jqgrid, jqgrName, jqstart, jqend, jqje, jquser, jqtime, jqmemo) "
                           "values (?, ?, ?, ?, ?, ?, ?, ?, ?) on conflict do nothing"),
            {QString(), id, cut(s.name, "jqgrName"), Dates::toText(period.from), Dates::toText(period.to),
             cents(s.earned), cut(user, "jquser"), now, memo});
        if (settlementId.isEmpty())
            return outcome;
        const auto after = settlementRow(settlementId);
        if (!after)
            return outcome;
        History::Entry change;
        change.user = user;
        change.window = window;
        change.table = Schema::SettlementTable;
        change.record = settlementId;
        change.action = History::Action::Add;
        change.after = *after;
        change.note = QStringLiteral("结清 %1").arg(period.text());
        if (!History::record(change))
            return outcome;
        ++settled;
    }
    // Only now is anything kept. Every earlier return leaves ok false, with settled and paidNow
    // unset, and the refusals gathered so far.
    if (!transaction.commit())
        return outcome;
    outcome.ok = true;
    outcome.settled = settled;
    outcome.paidNow = paidNow;
    return outcome;
}

std::optional<int> unsettle(const QString &workerId, const Period &period, const QString &user, const QString &window)
{
    Transaction transaction;
    if (!transaction.isActive() || !Module1::lockForWriting(Schema::SettlementTable))
        return std::nullopt;
    // Every settlement of the worker that overlaps the period is removed, including those reaching
    // outside it.
    const auto overlapping = settlementsOverlapping(workerId, period);
    if (!overlapping)
        return std::nullopt;
    for (const Settlement &s : *overlapping) {
        // The row is read before deletion so that the history entry can hold what was removed.
        const auto before = settlementRow(s.id);
        if (!before || !Module1::ExecuteCommand(QStringLiteral("delete from jqb where jqID=?"), {s.id}))
            return std::nullopt;
        History::Entry change;
        change.user = user;
        change.window = window;
        change.table = Schema::SettlementTable;
        change.record = s.id;
        change.action = History::Action::Delete;
        change.before = *before;
        change.note = QStringLiteral("撤销结清 %1").arg(s.period.text());
        if (!History::record(change))
            return std::nullopt;
    }
    if (!transaction.commit())
        return std::nullopt;
    // The number of settlements removed; 0 when none overlapped, which is still success.
    return int(overlapping->size());
}

} // namespace Wages
