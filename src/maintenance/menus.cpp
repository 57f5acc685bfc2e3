#include "maintenance/frmbf.h"
#include "maintenance/frmdatacancel.h"
#include "shell/frmmain.h"
#include "shell/menuwiring.h"

void wireMaintenanceMenus(frmMain &main)
{
    main.setCommand(QStringLiteral("bf"), [&main] { openModal<frmBF>(main); });
    main.setCommand(QStringLiteral("DataCancel"), [&main] { openModal<frmDataCancel>(main); });
}
