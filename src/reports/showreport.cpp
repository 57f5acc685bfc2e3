#include "reports/showreport.h"

#include "reports/dataenvironment.h"
#include "reports/reportdefinition.h"
#include "reports/reportpreview.h"
#include "shell/uiservices.h"

namespace Reports {

bool showReport(const QString &reportName, QWidget *parent)
{
    const ReportDefinition *report = definition(reportName);
    if (!report)
        return false;
    DataEnvironment1 &environment = DataEnvironment1::instance();
    const DataEnvironment1::Command *command = environment.command(report->command);
    if (!command)
        return false;
    const bool opened = command->forStatistics && environment.isOpen(command->name);
    if (!opened && !environment.open(command->name))
        return false;
    ReportPreview preview(*report, *environment.recordSet(command->name), parent);
    Ui::services().execDialog(&preview);
    if (command->forStatistics)
        environment.close(command->name);
    return true;
}

} // namespace Reports
