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
    // Connected once, however often it is called.
    static const auto connection =
        QObject::connect(&RecordNotices::instance(), &RecordNotices::modifyRequested, &RecordNotices::instance(),
                         [](Kind kind, QObject *opener) { showEntryForm(kind, qobject_cast<QWidget *>(opener)); });
    Q_UNUSED(connection)
}
