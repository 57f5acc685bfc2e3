/*
 * Reads and writes the season plan's tasks in table jhb. add, skip, restore and remove each open a
 * Transaction, lock the plan table, change the rows, re-read them, write one history entry per
 * task holding the rows as stored, and commit only as the last step. If any step fails they return
 * without committing, so ok is never set. copySeason reads one year's tasks, moves each to the
 * target year and hands the copies to add. The remaining functions are reads: planned IDs of given
 * series, a year's task count, and the plots and purchases offered as choices.
 */
#include "plan/planstore.h"

#include "data/batches.h"
#include "data/dates.h"
#include "data/gateway.h"
#include "data/history.h"
#include "data/kinds.h"
#include "data/nameorder.h"
#include "data/schema.h"
#include "plan/recurrence.h"
#include "shell/clock.h"

#include <QHash>
#include <QSet>

using PlanTasks::Task;

namespace PlanStore {

namespace {

// Whole task rows by ID, column → value as the history keeps them.
std::optional<QHash<QString, QVariantMap>> rowsOf(const QStringList &ids)
{
    // IDs with no row are simply missing from the hash, and the key is each row's first column. A
    // failed query gives nullopt, which callers treat as failure, not as "no rows".
    const auto found = Batches::rowsWhereIn(QStringLiteral("select * from jhb where jhID in (%1)"), ids);
    if (!found)
        return std::nullopt;
    QHash<QString, QVariantMap> rows;
    for (const QVariantList &values : *found)
        rows.insert(values.value(0).toString(), History::rowFrom(Kind::JH, values));
    return rows;
}

} // namespace

// Each second gives at most sixty of its ninety IDs, leaving room for other saves in the same second.

namespace {

// Trims the text, then cuts it to the column's schema width when that width is positive. With
// width 4, "  abcdef " becomes "abcd". With a width of zero or less, the trimmed text is kept
// whole.
QString cut(const QString &text, const char *column)
{
    const int width = Schema::columnWidth(Schema::PlanTable, Schema::position(Schema::PlanTable, QLatin1String(column)));
    const QString t = text.trimmed();
    return width > 0 ? t.left(width) : t;
}

// Fills only the fields common to every entry; the caller adds the before and/or after row.
History::Entry entryFor(const QString &action, const QString &id, const QString &user, const QString &window)
{
    History::Entry e;
    e.user = user;
    e.window = window;
    e.table = Schema::PlanTable;
    e.record = id;
    e.action = action;
    return e;
}

// Sets state and reason of the tasks now in state from; one history entry each.
Outcome changeState(const QStringList &ids, const QString &from, const QString &to, const QString &reason,
                    const QString &user, const QString &window)
{
    Outcome outcome;
    Transaction transaction;
    // The lock is taken before the rows are read, so the states checked below are the ones that
    // get updated.
    if (!transaction.isActive() || !Module1::lockForWriting(Schema::PlanTable))
        return outcome;
    const auto before = rowsOf(ids);
    if (!before)
        return outcome;
    // Only tasks still in state from are changed. Unknown IDs and tasks in another state are left
    // alone and are not counted. Skipping three IDs when one is already skipped changes two and
    // reports a count of two.
    QStringList changing;
    for (auto it = before->cbegin(); it != before->cend(); ++it)
        if (it->value(QStringLiteral("jhzt")).toString() == from)
            changing << it.key();
    for (const QString &id : std::as_const(changing))
        if (!Module1::ExecuteCommand(QStringLiteral("update jhb set jhzt=?, jhyy=? where jhID=?"),
                                     {to, cut(reason, "jhyy"), id}))
            return outcome;
    // The rows are re-read after the update so the history's after row shows what the database now
    // holds.
    const auto after = rowsOf(changing);
    if (!after)
        return outcome;
    QList<History::Entry> history;
    for (const QString &id : std::as_const(changing)) {
        History::Entry e = entryFor(History::Action::Modify, id, user, window);
        e.before = before->value(id);
        e.after = after->value(id);
        history << e;
    }
    if (!History::recordAll(history))
        return outcome;
    outcome.ok = transaction.commit();
    // The count stays zero unless the commit succeeded.
    outcome.count = outcome.ok ? int(changing.size()) : 0;
    return outcome;
}

} // namespace

Outcome add(QList<Task> tasks, const QString &user, const QString &window)
{
    Outcome outcome;
    // An empty list or one over the limit is refused with a message before any transaction or lock
    // is taken.
    if (tasks.isEmpty()) {
        outcome.refusal = QStringLiteral("没有要生成的任务。");
        return outcome;
    }
    if (tasks.size() > MaxTasksAtOnce) {
        outcome.refusal = QStringLiteral("一次将生成 %1 项任务，超过了 %2 项的上限。请减少园地或缩短计划的时间。")
                              .arg(tasks.size())
                              .arg(MaxTasksAtOnce);
        return outcome;
    }
    Transaction transaction;
    if (!transaction.isActive() || !Module1::lockForWriting(Schema::PlanTable))
        return outcome;
    // One new ID per task, used in list order: the i-th ID goes to the i-th task.
    const auto ids = Batches::newIds(Schema::PlanTable, QStringLiteral("jhID"), int(tasks.size()), Clock::now());
    if (!ids)
        return outcome;
    QHash<QString, QString> seriesOf; // the caller's series text → the new series
    QList<QVariantList> rows;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        Task &t = tasks[i];
        t.id = ids->at(i);
        // A task without series text starts its own series, named by its own new ID. Equal series
        // texts from the caller all map to the new ID of the first task that carried that text.
        // With series "a", "a", "" and new IDs X, Y, Z, the series become X, X, Z.
        if (t.series.isEmpty())
            t.series = t.id;
        else {
            auto known = seriesOf.constFind(t.series);
            if (known == seriesOf.cend())
                known = seriesOf.insert(t.series, t.id);
            t.series = *known;
        }
        // Whatever state, reason or record the caller passed in, new tasks always start as planned
        // and unrecorded.
        t.state = PlanTasks::Planned;
        t.reason.clear();
        t.recordId.clear();
        // Text columns are cut to their stored widths so the insert cannot overflow them.
        t.plotName = cut(t.plotName, "jhydName");
        t.name = cut(t.name, "jhname");
        t.materialName = cut(t.materialName, "jhnzName");
        t.rule = cut(t.rule, "jhgz");
        rows << PlanTasks::toRow(t);
    }
    if (!Batches::insertRows(Schema::PlanTable, rows))
        return outcome;
    // The history holds the rows as the database keeps them.
    const auto after = rowsOf(*ids);
    if (!after)
        return outcome;
    QList<History::Entry> history;
    history.reserve(ids->size());
    for (const QString &id : *ids) {
        History::Entry e = entryFor(History::Action::Add, id, user, window);
        e.after = after->value(id);
        history << e;
    }
    if (!History::recordAll(history))
        return outcome;
    outcome.ok = transaction.commit();
    if (outcome.ok) {
        // IDs and count are reported only after a successful commit.
        outcome.count = int(ids->size());
        outcome.ids = *ids;
    }
    return outcome;
}

Outcome skip(const QStringList &ids, const QString &reason, const QString &user, const QString &window)
{
    return changeState(ids, PlanTasks::Planned, PlanTasks::Skipped, reason, user, window);
}

Outcome restore(const QStringList &ids, const QString &user, const QString &window)
{
    return changeState(ids, PlanTasks::Skipped, PlanTasks::Planned, QString(), user, window);
}

Outcome remove(const QStringList &ids, const QString &user, const QString &window)
{
    Outcome outcome;
    Transaction transaction;
    if (!transaction.isActive() || !Module1::lockForWriting(Schema::PlanTable))
        return outcome;
    const auto before = rowsOf(ids);
    if (!before)
        return outcome;
    // Only IDs that were found are deleted and logged, so the count leaves out unknown IDs.
    const QStringList gone = before->keys();
    if (!Batches::deleteWhereIn(Schema::PlanTable, QStringLiteral("jhID"), gone))
        return outcome;
    QList<History::Entry> history;
    for (const QString &id : gone) {
        History::Entry e = entryFor(History::Action::Delete, id, user, window);
        e.before = before->value(id);
        history << e;
    }
    if (!History::recordAll(history))
        return outcome;
    outcome.ok = transaction.commit();
    outcome.count = outcome.ok ? int(gone.size()) : 0;
    return outcome;
}

std::optional<QStringList> plannedOfSeries(const QStringList &series)
{
    // Only tasks still planned are returned, ordered by date. A query failure gives nullopt rather
    // than an empty list.
    const auto found = Batches::rowsWhereIn(
        QStringLiteral("select jhID from jhb where jhzt=? and jhxl in (%1) order by jhdate"), series, {PlanTasks::Planned});
    if (!found)
        return std::nullopt;
    QStringList ids;
    for (const QVariantList &row : *found)
        ids << row.value(0).toString();
    return ids;
}

std::optional<int> countInYear(int year)
{
    const auto found = Module1::ExecuteSQL(QStringLiteral("select count(*) from jhb where jhdate>=? and jhdate<=?"),
                                           {Dates::toText(QDate(year, 1, 1)), Dates::toText(QDate(year, 12, 31))});
    if (!found)
        return std::nullopt;
    // When the query yields no row, the count is 0.
    return found->RecordCount() > 0 ? int(found->number(0, 0)) : 0;
}

std::optional<QList<Task>> tasksOfYear(int year)
{
    return PlanTasks::between(QDate(year, 1, 1), QDate(year, 12, 31));
}

Task movedToYear(const Task &task, int year)
{
    Task t = task;
    const int from = task.date.year();
    // The date keeps its month and day. Recurrence::onYear decides the actual day in the target
    // year.
    t.date = Recurrence::onYear(year, task.date.month(), task.date.day());
    // Every occurrence of the source year's number in the rule text is replaced, including where
    // it appears inside a longer number.
    t.rule.replace(QString::number(from), QString::number(year));
    // Copies always start planned, whatever the source task's state, reason or record was.
    t.state = PlanTasks::Planned;
    t.reason.clear();
    t.recordId.clear();
    return t;
}

Outcome copySeason(int fromYear, int toYear, const QString &user, const QString &window)
{
    const auto tasks = tasksOfYear(fromYear);
    // A failed read returns a default Outcome with no refusal text, unlike the refusal given for
    // an empty year.
    if (!tasks)
        return {};
    if (tasks->isEmpty()) {
        Outcome none;
        none.refusal = QStringLiteral("%1年没有农事计划，无可复制。").arg(fromYear);
        return none;
    }
    QList<Task> copies;
    copies.reserve(tasks->size());
    for (const Task &t : *tasks)
        copies << movedToYear(t, toYear); // the old series names the new one: one to one
    return add(copies, user, window);
}

std::optional<QList<Choice>> plots()
{
    const auto rows = Module1::ExecuteSQL(QStringLiteral("select ydID, ydName from ydb order by ydName, ydID"));
    if (!rows)
        return std::nullopt;
    QList<Choice> list;
    for (int r = 0; r < rows->RecordCount(); ++r)
        list << Choice{rows->text(r, 0), rows->text(r, 1).trimmed(), {}};
    // The SQL ordering only settles ties between equal names. NameOrder::sort then sets the final
    // order of the list.
    NameOrder::sort(list, [](const Choice &c) { return c.name; });
    return list;
}

std::optional<QList<Choice>> purchases(Kind materialKind)
{
    const Kinds::KindInfo &info = Kinds::info(materialKind);
    // The newest purchases come first, and purchases on the same date are ordered by name.
    const auto rows = Module1::ExecuteSQL(QStringLiteral("select %1, %2, %3 from %4 order by %3 desc, %2")
                                              .arg(info.idColumn, info.nameColumn, info.dateColumn, info.table));
    if (!rows)
        return std::nullopt;
    QList<Choice> list;
    for (int r = 0; r < rows->RecordCount(); ++r) {
        const QVariant date = rows->value(r, 2);
        // The date column may come back as a date, a datetime or text. Text is cut to its first
        // ten characters rather than parsed.
        const QString day = date.typeId() == QMetaType::QDateTime || date.typeId() == QMetaType::QDate
                                ? Dates::toText(date.toDate())
                                : date.toString().left(10);
        list << Choice{rows->text(r, 0), rows->text(r, 1).trimmed(), day};
    }
    return list;
}

} // namespace PlanStore
