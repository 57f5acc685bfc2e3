#include "maintenance/maintenancedialog.h"

#include "data/database.h"
#include "maintenance/placement.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

MaintenanceDialog::MaintenanceDialog(QWidget *parent, int widthTwips, int heightTwips)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , m_widthTwips(widthTwips)
    , m_heightTwips(heightTwips)
{
    setFixedSize(Placement::pixels(widthTwips), Placement::pixels(heightTwips));
}

void MaintenanceDialog::addDatabaseLine()
{
    constexpr int LineTwips = 330;
    const QString database = Database::isOpen() ? Database::displayName() : QStringLiteral("（没有打开）");
    auto *line = Placement::named(new QLabel(this), "lblDatabase", 120, m_heightTwips - 60, m_widthTwips - 240, LineTwips);
    const QString text = QStringLiteral("数据库：") + database;
    // A long path keeps its beginning and its file name; the whole of it is in the tooltip.
    line->setText(line->fontMetrics().elidedText(text, Qt::ElideMiddle, line->width()));
    line->setToolTip(text);
    line->setAccessibleName(text);
    setFixedSize(Placement::pixels(m_widthTwips), Placement::pixels(m_heightTwips + LineTwips));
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
