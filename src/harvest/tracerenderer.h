#pragma once

#include "harvest/tracesheet.h"

#include <QDateTime>
#include <QString>

class QPagedPaintDevice;

// One rendering of a trace sheet for the screen and for paper: the sections as rich text (a title, each
// section's fields in pairs, its table ruled, a harvest inside a safety interval boxed in red at the top).
namespace Trace {

// The sheet as rich text, stamped with the time it was made.
QString html(const Sheet &sheet, const QDateTime &madeAt);

// Lays the sheet out on the device's pages (the page the device holds: A4 unless the user chose another),
// every page numbered at its foot ("第 1 页，共 2 页"). Returns the pages drawn; 0 when the device cannot be
// painted on (a file that cannot be written).
int print(const Sheet &sheet, QPagedPaintDevice &device, const QDateTime &madeAt);

} // namespace Trace
