#pragma once

#include "data/plantasks.h"

#include <QList>
#include <QString>

// Recording planned work (Plan::recordTasks, plan/planwindows.h): which tasks of a group are still to be
// recorded.
namespace Plan {

struct Recordable {
    QList<PlanTasks::Task> tasks; // the planned ones, in the order given
    QString note;                 // why tasks were left out, or why nothing can be recorded; empty when all can
};

// The planned tasks of a group of one work, material and day; those done or skipped are left out (the note
// names them). A group mixing works, materials or days, or a work no record kind takes, gives nothing.
Recordable recordable(const QList<PlanTasks::Task> &tasks);

} // namespace Plan
