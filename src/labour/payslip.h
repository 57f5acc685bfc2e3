#pragma once

#include "labour/wages.h"

#include <QList>
#include <QString>

class QPagedPaintDevice;
class QWidget;

// 工资单: a worker's pay slip for a period, drawn in one place for the preview, the printer and the PDF.
// It names the orchard, the period and the worker, lists the days and pieces with the rates they were paid
// at, the advances and payments with their dates, what was earned, paid and is owed, and leaves a line for
// the worker's signature. Several slips: each starts on a page of its own.
namespace PaySlip {

inline const QString Title = QStringLiteral("工资单");
inline const QString SignatureLine = QStringLiteral("工人签字：________  日期：________");

// Draws the slips on the device's pages (the page the device holds: A4 unless the user chose another), each
// page numbered within its slip at its foot, a table's header repeated on every page it runs onto. Returns
// the pages drawn; 0 when the device cannot be painted on.
int render(QPagedPaintDevice &device, const QList<Wages::Slip> &slips);

// Shows them in the report preview (print, page setup, PDF).
void preview(QWidget *parent, const QList<Wages::Slip> &slips);

} // namespace PaySlip
