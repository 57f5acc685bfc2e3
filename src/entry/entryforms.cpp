#include "entry/entryforms.h"

#include "entry/entryform.h"
#include "shell/uiservices.h"

void showEntryForm(Kind kind, QWidget *parent)
{
    Entry::EntryForm form(kind, parent);
    form.placeFor(parent);
    Ui::services().execDialog(&form);
}
