#pragma once

#include "data/gateway.h"
#include "data/statskinds.h"

#include <QString>
#include <functional>

// Writes the rows of a statistics form's date range to an .xlsx workbook: sheet "Sheet1", the merged
// title row, the captions in row 2, one row per record, thin borders on every cell, the column widths.
// Rows are streamed (constant memory), so the size of the export does not matter.
namespace WorkbookExport {

// Called every few hundred rows, at most about twenty times a second, with the number of rows written so
// far, and once at the end.
using Progress = std::function<void(int rowsWritten)>;
// Hands out the rows to write, a chunk at a time: an empty set after the last chunk, nothing when they
// could not be read.
using Rows = std::function<std::optional<RecordSet>()>;

// The title: from-date, "至", to-date and the title word, joined without blanks.
QString title(const StatsKinds::Description &d, const QString &from, const QString &to);

// Writes the workbook under path. The file is written beside it first and renamed over it only when it is
// complete, so a failed export never leaves a half-written file under that name. Returns the failure's
// description, or an empty text when the workbook was written.
QString write(const QString &path, const StatsKinds::Description &d, const QString &title, const Rows &rows,
              const Progress &progress = {});

} // namespace WorkbookExport
