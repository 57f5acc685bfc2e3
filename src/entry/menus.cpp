#include "shell/frmmain.h"
#include "shell/menuwiring.h"

void wireEntryMenus(frmMain &)
{
}
