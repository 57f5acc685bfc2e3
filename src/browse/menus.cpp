#include "browse/browseform.h"
#include "data/browsekinds.h"
#include "shell/frmmain.h"
#include "shell/menuwiring.h"

// The browse menu entries show their forms without modality; an open form comes to the front unchanged.
void wireBrowseMenus(frmMain &main)
{
    for (Kind kind : AllKinds)
        main.setCommand(BrowseKinds::describe(kind).menuName, [kind] { BrowseForm::showForm(kind); });
}
