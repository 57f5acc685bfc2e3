#include "plan/planwindows.h"

// Placeholders until the day's panel is built.
void Plan::showTodayPanel(frmMain &) {}
void Plan::installTodayPanel(frmMain &) {}
