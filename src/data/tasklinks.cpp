/*
 * Moves plan tasks in jhb between planned and done as records of their work are saved or deleted.
 * markDone sets each listed task to done and links it to a record ID, while unlink sets every task
 * linked to a deleted record back to planned. Both lock jhb, read each task row before and after
 * its update through History::rowOf, and pass all the entries to History::recordAll only once
 * every update has succeeded. Any failure returns at once, before history is recorded.
 */
#include "data/tasklinks.h"

#include "data/gateway.h"
#include "data/history.h"
#include "data/plantasks.h"

namespace TaskLinks {
namespace {

// A Modify entry on jhb for one task, carrying its row before and after the update.
History::Entry change(const QString &taskId, const QVariantMap &before, const QVariantMap &after, const QString &user,
                      const QString &window)
{
    History::Entry entry;
    entry.user = user;
    entry.window = window;
    entry.action = History::Action::Modify;
    entry.table = QStringLiteral("jhb");
    entry.record = taskId;
    entry.before = before;
    entry.after = after;
    return entry;
}

// The first plan work whose records go into this kind, or nothing when no work does.
std::optional<QString> workOf(Kind recordKind)
{
    for (const QString &work : PlanTasks::works())
        if (PlanTasks::recordKind(work) == recordKind)
            return work;
    return std::nullopt;
}

} // namespace

Marked markDone(const QList<std::pair<QString, QString>> &taskAndRecord, const QString &user, const QString &window)
{
    if (!Module1::lockForWriting(QStringLiteral("jhb")))
        return Marked::Failed;
    QList<History::Entry> entries;
    for (const auto &[taskId, recordId] : taskAndRecord) {
        const std::optional<QVariantMap> before = History::rowOf(Kind::JH, taskId);
        if (!before)
            return Marked::Failed;
        // Receives the number of rows the update changed.
        int changed = 0;
        // Only a task still planned: one done or skipped on another computer keeps what it has.
        if (!Module1::ExecuteCommand(QStringLiteral("update jhb set jhzt=?, jhjlid=? where jhID=? and jhzt=?"),
                                     {PlanTasks::Done, recordId, taskId, PlanTasks::Planned}, &changed))
            return Marked::Failed;
        // Zero changed rows means the task was not in the planned state or no longer exists. The
        // loop returns at the first such task, with any earlier updates of this call already run.
        if (changed != 1)
            return Marked::Changed;
        const std::optional<QVariantMap> after = History::rowOf(Kind::JH, taskId);
        if (!after)
            return Marked::Failed;
        entries << change(taskId, *before, *after, user, window);
    }
    // Done only when every task was updated and all the history entries were written.
    return History::recordAll(entries) ? Marked::Done : Marked::Failed;
}

std::optional<int> unlink(Kind recordKind, const QString &recordId, const QString &user, const QString &window)
{
    const std::optional<QString> work = workOf(recordKind);
    // A kind no plan work records into, or a blank ID, sets back no task and takes no lock.
    if (!work || recordId.trimmed().isEmpty())
        return 0;
    const auto linked = Module1::ExecuteSQL(QStringLiteral("select jhID from jhb where jhjlid=? and jhlx=? order by jhID"),
                                            {recordId, *work});
    if (!linked)
        return std::nullopt;
    // The lock is taken only once some task is known to name the record.
    if (linked->RecordCount() == 0)
        return 0;
    if (!Module1::lockForWriting(QStringLiteral("jhb")))
        return std::nullopt;
    QList<History::Entry> entries;
    for (int r = 0; r < linked->RecordCount(); ++r) {
        const QString taskId = linked->text(r, 0);
        const std::optional<QVariantMap> before = History::rowOf(Kind::JH, taskId);
        if (!before)
            return std::nullopt;
        // Unlike markDone, this update has no state condition: each linked task is set back
        // whatever state it is in.
        if (!Module1::ExecuteCommand(QStringLiteral("update jhb set jhzt=?, jhjlid=? where jhID=?"),
                                     {PlanTasks::Planned, QString(), taskId}))
            return std::nullopt;
        const std::optional<QVariantMap> after = History::rowOf(Kind::JH, taskId);
        if (!after)
            return std::nullopt;
        entries << change(taskId, *before, *after, user, window);
    }
    if (!History::recordAll(entries))
        return std::nullopt;
    // The number of tasks set back, one history entry each.
    return int(entries.size());
}

} // namespace TaskLinks
