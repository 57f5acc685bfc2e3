#include "shell/frmmain.h"
#include "shell/menuwiring.h"

void wireUserMenus(frmMain &)
{
}
