#include "plan/planwindows.h"

// Placeholder until planned work can be recorded.
bool Plan::recordTasks(const QStringList &, QWidget *) { return false; }
