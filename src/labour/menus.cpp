#include "labour/labourwindows.h"
#include "shell/frmmain.h"
#include "shell/menuwiring.h"
#include "shell/session.h"

// The labour entries of the menus: the attendance sheet for everyone, the wages for administrators.
void wireLabourMenus(frmMain &main)
{
    main.setCommand(QStringLiteral("ygjl"), [&main] { Labour::openAttendance(&main); });
    main.setCommand(QStringLiteral("gzjs"), [&main] {
        if (session().isAdministrator())
            Labour::openWages(&main);
    });
}
