#include "maintenance/placement.h"

#include "shell/module4.h"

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

} // namespace Placement
