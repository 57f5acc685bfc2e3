#pragma once

#include "data/plantasks.h"

#include <QColor>
#include <QDate>

// How a task's state looks wherever tasks are listed (the plan's calendar and list, the day's panel): one
// set of colours, so that red means overdue everywhere.
namespace Plan {

struct TaskLook {
    QColor text;
    QColor background;
    bool bold = false;
    bool struckOut = false;
};
TaskLook lookOf(PlanTasks::Shown shown);

// Today as the program's clock has it (tests set the clock).
QDate today();

} // namespace Plan
