#include "shell/frmmain.h"
#include "shell/menuwiring.h"
#include "shell/uiservices.h"
#include "users/frmadduser.h"
#include "users/frmdeluser.h"
#include "users/frmusermod.h"

namespace {
// Each opening builds the dialog afresh and runs it modally over the main window.
template <typename Dialog>
void openModal(frmMain &main)
{
    Dialog dialog(&main);
    Ui::services().execDialog(&dialog);
}
} // namespace

void wireUserMenus(frmMain &main)
{
    main.setCommand(QStringLiteral("AddUser"), [&main] { openModal<frmAdduser>(main); });
    main.setCommand(QStringLiteral("chpwd"), [&main] { openModal<frmUserMod>(main); });
    main.setCommand(QStringLiteral("deluser"), [&main] { openModal<frmDelUser>(main); });
}
