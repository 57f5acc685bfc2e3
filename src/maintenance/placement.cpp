#include "maintenance/placement.h"

#include "shell/module4.h"
#include "users/userdialogs.h"

#include <QWidget>

namespace Placement {

int pixels(int twips)
{
    return (twips + Module4::TwipsPerPixel / 2) / Module4::TwipsPerPixel;
}

void place(QWidget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(pixels(left), pixels(top), pixels(width), pixels(height));
}

void fixClientSize(QWidget *window, int width, int height)
{
    window->setWindowFlags(UserDialogs::fixedDialogFlags());
    window->setFixedSize(pixels(width), pixels(height));
}

} // namespace Placement
