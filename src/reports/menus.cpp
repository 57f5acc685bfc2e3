#include "reports/frmdatareport.h"
#include "reports/frmsyaqjl.h"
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
    // 用药安全记录: the sprayings of a plot for a buyer, printed; administrators only, like the spraying list.
    main.setCommand(QStringLiteral("syaqjl"), [&main] {
        if (!session().isAdministrator())
            return;
        frmsyaqjl record(&main);
        Ui::services().execDialog(&record);
    });
}
