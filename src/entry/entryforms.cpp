#include "entry/entryforms.h"

#include "data/recordnotices.h"
#include "entry/entryform.h"
#include "shell/uiservices.h"

void showEntryForm(Kind kind, QWidget *parent)
{
    Entry::EntryForm form(kind, parent);
    form.placeFor(parent);
    Ui::services().execDialog(&form);
}

void Entry::followModifyRequests()
{
    static bool following = false;
    if (following)
        return;
    following = true;
    RecordNotices &notices = RecordNotices::instance();
    QObject::connect(&notices, &RecordNotices::modifyRequested, &notices,
                     [](Kind kind, QObject *opener) { showEntryForm(kind, qobject_cast<QWidget *>(opener)); });
}
