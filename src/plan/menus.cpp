#include "plan/planwindows.h"
#include "shell/frmmain.h"
#include "shell/menuwiring.h"

// The season plan's entries of the menus: the plan window and the day's panel, both for everyone.
void wirePlanMenus(frmMain &main)
{
    main.setCommand(QStringLiteral("nsjh"), [&main] { Plan::openPlanWindow(&main); });
    main.setCommand(QStringLiteral("jrgz"), [&main] { Plan::showTodayPanel(main); });
}
