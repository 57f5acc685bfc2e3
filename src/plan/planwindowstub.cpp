#include "plan/planwindows.h"

// Placeholder until the plan window is built.
void Plan::openPlanWindow(QWidget *) {}
