#pragma once

#include "reports/reportdefinition.h"

#include <QDateTime>
#include <QString>
#include <functional>

class QPagedPaintDevice;
class QPrinter;
class RecordSet;

namespace Reports {

// Reports print on A4 portrait with margins of 1440 twips unless the user picks another page.
void preparePage(QPagedPaintDevice &device);

// Draws a report onto a printer or PDF writer: the page header at the top of every page, one detail line
// per row in the record set's order, a new page whenever the next line no longer fits, and the report
// footer with its totals once after the last row. The date and time fields show `printedAt`.
// `progress` is told the rows laid out so far after each page. Returns the number of pages drawn, or 0
// when the device cannot be painted on (for example a file that cannot be written).
class Renderer {
public:
    using Progress = std::function<void(int rowsDone, int rowCount)>;

    Renderer(const ReportDefinition &definition, const RecordSet &rows, QDateTime printedAt);
    int render(QPagedPaintDevice &device, const Progress &progress = {}) const;

private:
    const ReportDefinition &m_definition;
    const RecordSet &m_rows;
    QDateTime m_printedAt;
};

// Points a printer at a PDF file, on the report's page.
void preparePdf(QPrinter &printer, const QString &path, const QString &title);

// Writes a PDF file of what draw puts on the device (draw returns the pages drawn, 0 when it failed): into
// a temporary file beside path, renamed over path only when all of it was written. A failure leaves any
// earlier file under that name untouched. Returns the failure's description, or an empty text.
QString savePdf(const QString &path, const QString &title, const std::function<int(QPagedPaintDevice &)> &draw);

// Writes the report as a PDF file in the same way; false when the file cannot be written.
bool writePdf(const ReportDefinition &definition, const RecordSet &rows, const QString &path,
              const QDateTime &printedAt);

} // namespace Reports
