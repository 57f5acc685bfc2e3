#include "maintenance/frmbf.h"
#include "maintenance/frmdatacancel.h"
#include "shell/frmmain.h"
#include "shell/menuwiring.h"
#include "shell/uiservices.h"

namespace {
// Each opening builds the window afresh and runs it modally over the main window.
template <typename Window>
void openModal(frmMain &main)
{
    Window window(&main);
    Ui::services().execDialog(&window);
}
} // namespace

void wireMaintenanceMenus(frmMain &main)
{
    main.setCommand(QStringLiteral("bf"), [&main] { openModal<frmBF>(main); });
    main.setCommand(QStringLiteral("DataCancel"), [&main] { openModal<frmDataCancel>(main); });
}
