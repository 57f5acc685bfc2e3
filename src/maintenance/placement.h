#pragma once

#include <QString>

class QWidget;

// The maintenance windows place their controls where their design puts them, in twips (15 a pixel).
namespace Placement {

int pixels(int twips);
void place(QWidget *widget, int left, int top, int width, int height);
// Names a new control and places it; returns it.
template <typename Widget>
Widget *named(Widget *widget, const char *name, int left, int top, int width, int height)
{
    widget->setObjectName(QString::fromLatin1(name));
    place(widget, left, top, width, height);
    return widget;
}

} // namespace Placement
