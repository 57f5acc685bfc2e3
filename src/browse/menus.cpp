#include "browse/browseform.h"
#include "browse/browserefresh.h"
#include "data/browsekinds.h"
#include "shell/frmmain.h"
#include "shell/menuwiring.h"

// The browse menu entries show their forms without modality; an open form comes to the front unchanged.
void wireBrowseMenus(frmMain &main)
{
    BrowseRefresh::followRecordChanges();
    for (Kind kind : AllKinds)
        main.setCommand(BrowseKinds::describe(kind).menuName, [kind] { BrowseForm::showForm(kind); });
}
