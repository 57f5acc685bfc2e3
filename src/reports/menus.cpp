#include "reports/frmdatareport.h"
#include "shell/frmmain.h"
#include "shell/menuwiring.h"
#include "shell/session.h"
#include "shell/uiservices.h"

// 报表生成器 opens the report catalogue modally over the main window, for administrators only (the main
// window also hides the entry from everyone else).
void wireReportMenus(frmMain &main)
{
    main.setCommand(QStringLiteral("DataReport"), [&main] {
        if (!session().isAdministrator())
            return;
        frmDataReport catalogue(&main);
        Ui::services().execDialog(&catalogue);
    });
}
