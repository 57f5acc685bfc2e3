#pragma once

#include "data/plantasks.h"
#include "plan/planstore.h"

#include <QList>
#include <QString>
#include <optional>

// Season templates: the year's works of a crop as month-days, shipped with the program (resources) or kept
// by the user (jhmb). Applied to a year and plots they become tasks.
namespace PlanTemplates {

struct Line {
    QString work;     // 施肥, 用药, 其他工作
    QString workName; // for 其他工作
    QString material; // a material name; applying plans its newest purchase
    double quantity = 0;
    QString start;    // "MM-dd"
    int interval = 0; // every so many days; 0: once, on start
    QString end;      // "MM-dd"
    QString memo;
};

struct Template {
    QString name;
    QString crop;
    bool shipped = false;
    QList<Line> lines;
};

QStringList crops(); // 苹果, 梨, 桃, 葡萄, …
const QList<Template> &shipped();
// The user's templates by name; nothing when the read failed.
std::optional<QList<Template>> own();

// The template a year's tasks make: one line per series; a series whose days are not evenly spaced gives a
// line per day, so that applying the template gives the same month-days again.
Template fromTasks(const QString &name, const QString &crop, const QList<PlanTasks::Task> &tasks);
// The tasks of a template in a year for the plots: one series per line, the rule's words in that year.
// refusal (when given) receives why a line cannot be planned (an end before its start).
std::optional<QList<PlanTasks::Task>> tasksFor(const Template &t, int year, const QList<PlanStore::Choice> &plots,
                                               QString *refusal = nullptr);

// Keeps a template under its name, replacing one of that name; history of every line.
bool save(const Template &t, const QString &user, const QString &window);
bool remove(const QString &name, const QString &user, const QString &window);

} // namespace PlanTemplates
