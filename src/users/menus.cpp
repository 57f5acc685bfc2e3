#include "shell/frmmain.h"
#include "shell/menuwiring.h"
#include "users/frmadduser.h"
#include "users/frmdeluser.h"
#include "users/frmusermod.h"

void wireUserMenus(frmMain &main)
{
    main.setCommand(QStringLiteral("AddUser"), [&main] { openModal<frmAdduser>(main); });
    main.setCommand(QStringLiteral("chpwd"), [&main] { openModal<frmUserMod>(main); });
    main.setCommand(QStringLiteral("deluser"), [&main] { openModal<frmDelUser>(main); });
}
