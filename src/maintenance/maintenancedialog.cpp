#include "maintenance/maintenancedialog.h"

#include "maintenance/placement.h"

#include <QKeyEvent>
#include <QPushButton>

MaintenanceDialog::MaintenanceDialog(QWidget *parent, int widthTwips, int heightTwips)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setFixedSize(Placement::pixels(widthTwips), Placement::pixels(heightTwips));
}

void MaintenanceDialog::noDefault(std::initializer_list<QPushButton *> buttons)
{
    // An auto-default button would be made the dialog's default when it is shown.
    for (QPushButton *button : buttons)
        button->setAutoDefault(false);
}

void MaintenanceDialog::keyPressEvent(QKeyEvent *event)
{
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & ~Qt::KeypadModifier);
    auto *button = qobject_cast<QPushButton *>(focusWidget());
    if (enter && button && button->isEnabled())
        button->click();
    else
        QDialog::keyPressEvent(event);
}
