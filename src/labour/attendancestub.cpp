#include "labour/labourwindows.h"

// Replaced by the attendance sheet.
void Labour::openAttendance(QWidget *) {}
