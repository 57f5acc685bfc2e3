#include "harvest/harvestwindows.h"

// Placeholders until the trace and yield windows exist.
namespace Harvest {
void showTrace(QWidget *, const QString &) {}
void openTraceSearch(QWidget *) {}
void openYield(QWidget *) {}
} // namespace Harvest
