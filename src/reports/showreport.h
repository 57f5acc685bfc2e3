#pragma once

#include <QString>

class QWidget;

namespace Reports {

// Shows a report ("DataReportSFB") in its preview window, modally over parent. A catalogue report reads
// its command afresh; a statistics report shows the rows its statistics form opened (its command's own
// query when none are open) and closes them when the window closes. Returns false, showing nothing,
// when the report is unknown or its query failed (the gateway has told the user).
bool showReport(const QString &reportName, QWidget *parent);

} // namespace Reports
