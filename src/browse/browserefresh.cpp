#include "browse/browserefresh.h"

#include "browse/browseform.h"
#include "data/kinds.h"
#include "data/recordnotices.h"
#include "shell/session.h"
#include "shell/uiservices.h"

#include <QPointer>

namespace BrowseRefresh {

void afterAdd(Kind kind, QWidget *entryForm)
{
    if (!session().browseOpen(kind))
        return;
    if (BrowseForm *open = BrowseForm::loadedForm(kind))
        open->unload();
    session().browseSQL(kind) = Kinds::info(kind).selectAll;
    QPointer<BrowseForm> form = new BrowseForm(kind, entryForm);
    form->load();
    form->setWindowState(Qt::WindowMaximized);
    Ui::services().execDialog(form);
    // Closed by the user, or (in a scripted run) never shown: either way it is unloaded now.
    if (form)
        form->unload();
}

void afterChange(Kind kind)
{
    if (BrowseForm *open = BrowseForm::loadedForm(kind))
        open->unload();
    session().browseSQL(kind) = Kinds::info(kind).selectAll;
    BrowseForm::showForm(kind);
}

void followRecordChanges()
{
    // Connected once, however often it is called.
    static const auto connection = QObject::connect(
        &RecordNotices::instance(), &RecordNotices::recordsChanged, &RecordNotices::instance(),
        [](Kind kind, RecordNotices::Change change, QObject *origin) {
            if (change == RecordNotices::Change::Added)
                afterAdd(kind, qobject_cast<QWidget *>(origin));
            else if (change == RecordNotices::Change::Remote || change == RecordNotices::Change::Background) {
                // Another computer's change must not take this one's window or focus from its user.
                if (BrowseForm *open = BrowseForm::loadedForm(kind))
                    open->readAgain();
            } else if (change != RecordNotices::Change::Replaced)
                afterChange(kind);
            else if (BrowseForm::loadedForm(kind))
                afterChange(kind); // an open list reads the records again; a closed one stays closed
        });
    Q_UNUSED(connection)
}

} // namespace BrowseRefresh
