#include "import/frmsjdr.h"
#include "maintenance/frmbf.h"
#include "maintenance/frmdatacancel.h"
#include "maintenance/frmxgjl.h"
#include "shell/session.h"
#include "shell/frmmain.h"
#include "shell/menuwiring.h"

void wireMaintenanceMenus(frmMain &main)
{
    main.setCommand(QStringLiteral("bf"), [&main] { openModal<frmBF>(main); });
    main.setCommand(QStringLiteral("DataCancel"), [&main] { openModal<frmDataCancel>(main); });
    // The history of every account's changes: administrators only (the entry is hidden for others).
    main.setCommand(QStringLiteral("xgjl"), [&main] {
        if (session().isAdministrator())
            openModal<frmXGJL>(main);
    });
    // Imports write many records at once: administrators only, like the history.
    main.setCommand(QStringLiteral("sjdr"), [&main] {
        if (session().isAdministrator())
            openModal<frmSJDR>(main);
    });
}
