#pragma once

#include <QStringList>

class QWidget;
class frmMain;

// The windows of the season plan beyond the task's own entry and browse forms.
namespace Plan {

// 农事计划: the plan by month, week or as a list; new tasks and series, templates, skipping.
void openPlanWindow(QWidget *parent);

// 今日工作: the panel of today's, overdue and the coming week's tasks with the reminders below, docked in
// the main window; shown again when it was closed.
void showTodayPanel(frmMain &main);
// Puts the panel into the main window after login, shown or not as the user last left it.
void installTodayPanel(frmMain &main);

// Records planned work: opens the entry form of the tasks' work (施肥, 用药 or 其他工作) filled from them;
// saving writes one record per plot and marks each task done with its record. The tasks are of one work,
// material and day (one task per plot). Returns whether the tasks were recorded.
bool recordTasks(const QStringList &taskIds, QWidget *parent);

} // namespace Plan
