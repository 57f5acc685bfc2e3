/*
 * Reads plan tasks by id and keeps those still planned in a group of one work, name, material and
 * day. It then opens the entry form of the work's record kind in adding mode, filled with those
 * tasks. Whatever recordable() left out is told in a message first, and the kind's entry mode is
 * put back once the form is gone.
 */
#include "plan/taskrecord.h"

#include "data/dates.h"
#include "entry/entryform.h"
#include "plan/planwindows.h"
#include "shell/session.h"
#include "shell/uiservices.h"

namespace Plan {

Recordable recordable(const QList<PlanTasks::Task> &tasks)
{
    Recordable r;
    if (tasks.isEmpty()) {
        r.note = QStringLiteral("所选的计划已不存在。");
        return r;
    }
    const PlanTasks::Task &first = tasks.first();
    if (!PlanTasks::recordKind(first.work)) {
        r.note = QStringLiteral("计划的工作“%1”无法记录。").arg(first.work);
        return r;
    }
    for (const PlanTasks::Task &t : tasks)
        if (t.work != first.work || t.name.trimmed() != first.name.trimmed() || t.materialId != first.materialId
            || t.date != first.date) {
            r.note = QStringLiteral("一次只能记录同一天、同一项工作和同一种农资的计划，请分开记录。");
            return r;
        }
    QStringList done;
    QStringList skipped;
    for (const PlanTasks::Task &t : tasks) {
        if (t.state == PlanTasks::Done)
            done << t.plotName.trimmed();
        else if (t.state == PlanTasks::Skipped)
            skipped << t.plotName.trimmed();
        else
            r.tasks << t;
    }
    QStringList lines;
    if (!done.isEmpty())
        lines << QStringLiteral("%1 的这项计划已经完成，不再记录。").arg(done.join(QStringLiteral("、")));
    if (!skipped.isEmpty())
        lines << QStringLiteral("%1 的这项计划已经跳过，不再记录。").arg(skipped.join(QStringLiteral("、")));
    if (r.tasks.isEmpty() && !lines.isEmpty())
        lines << QStringLiteral("没有需要记录的计划。");
    r.note = lines.join(QLatin1Char('\n'));
    return r;
}

bool recordTasks(const QStringList &taskIds, QWidget *parent)
{
    const std::optional<QList<PlanTasks::Task>> read = PlanTasks::byIds(taskIds);
    if (!read)
        return false; // the gateway has told why
    const Recordable r = recordable(*read);
    if (!r.note.isEmpty())
        Ui::message(parent, r.note, r.tasks.isEmpty() ? Ui::Icon::Exclamation : Ui::Icon::Information);
    if (r.tasks.isEmpty())
        return false;
    // The optional holds a value here: recordable() keeps tasks only after recordKind accepted the
    // work that all of them share.
    const Kind kind = *PlanTasks::recordKind(r.tasks.first().work);
    // The form adds; whatever mode the kind's forms were in is theirs again afterwards.
    int &mode = session().entryMode(kind);
    const int before = mode;
    mode = 1;
    bool recorded = false;
    {
        // The form lives in its own block, so it is gone before the mode is restored.
        Entry::EntryForm form(kind, parent);
        form.recordPlannedWork(r.tasks);
        form.placeFor(parent);
        recorded = Ui::services().execDialog(&form) == QDialog::Accepted && form.storedCount() > 0;
    }
    mode = before;
    return recorded;
}

} // namespace Plan
