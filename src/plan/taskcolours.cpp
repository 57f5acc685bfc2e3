/*
 * Gives each shown task state its text colour, background and emphasis, and gives today by the
 * program's clock.
 */
#include "plan/taskcolours.h"

#include "shell/clock.h"

namespace Plan {

TaskLook lookOf(PlanTasks::Shown shown)
{
    using PlanTasks::Shown;
    switch (shown) {
    case Shown::Planned: return {QColor(0x1f, 0x3a, 0x68), QColor(0xe8, 0xf0, 0xfb)};
    case Shown::DueToday: return {QColor(0x7a, 0x4a, 0x00), QColor(0xff, 0xe8, 0xb0), true};
    case Shown::Overdue: return {QColor(0xc0, 0x00, 0x00), QColor(0xfd, 0xe2, 0xe2), true};
    case Shown::Done: return {QColor(0x2e, 0x6b, 0x2e), QColor(0xe3, 0xf4, 0xe3)};
    case Shown::Skipped: return {QColor(0x80, 0x80, 0x80), QColor(0xf0, 0xf0, 0xf0), false, true};
    }
    // Only a value outside the five listed states gets here; it gets invalid colours and no
    // emphasis.
    return {};
}

QDate today()
{
    return Clock::now().date();
}

} // namespace Plan
