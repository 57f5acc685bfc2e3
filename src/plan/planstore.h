#pragma once

#include "data/kind.h"
#include "data/plantasks.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Writing the season plan: new tasks, skipping and restoring, deleting, a season copied to another year.
// Each change is one transaction with a history entry per task. A refusal comes back as text, for the caller
// to tell once the transaction has ended.
namespace PlanStore {

// More tasks than this at once are refused: a plan that large is a slip of the dates or the plots.
constexpr int MaxTasksAtOnce = 20000;

struct Outcome {
    bool ok = false;
    QString refusal; // told by the caller; empty when the gateway told the failure already
    int count = 0;   // the tasks written
    QStringList ids; // the tasks added
};

// Adds the tasks in state 计划. Their IDs are made here; tasks with the same series text share a new series,
// the ID of its first task (an empty series text makes each task a series of its own).
Outcome add(QList<PlanTasks::Task> tasks, const QString &user, const QString &window);
// 跳过 with its reason, for the tasks still planned; the others are left as they are.
Outcome skip(const QStringList &ids, const QString &reason, const QString &user, const QString &window);
// Back to 计划, for the skipped tasks among these.
Outcome restore(const QStringList &ids, const QString &user, const QString &window);
Outcome remove(const QStringList &ids, const QString &user, const QString &window);

// The tasks of a series still planned (not done, not skipped).
std::optional<QStringList> plannedOfSeries(const QStringList &series);
std::optional<int> countInYear(int year);
std::optional<QList<PlanTasks::Task>> tasksOfYear(int year);
// Every task of fromYear again in toYear on the same month-day (February 29 on the 28th), planned, with
// new series mapped one to one and the rule's words in the new year.
Outcome copySeason(int fromYear, int toYear, const QString &user, const QString &window);
// A task copied to another year as copySeason makes it (its ID, series and state left for add()).
PlanTasks::Task movedToYear(const PlanTasks::Task &task, int year);

struct Choice {
    QString id;
    QString name;
    QString detail; // a purchase's date
};
// Every plot by name.
std::optional<QList<Choice>> plots();
// The purchases of a material kind (FL, NY), newest first.
std::optional<QList<Choice>> purchases(Kind materialKind);


} // namespace PlanStore
