#pragma once

class QWidget;

// The maintenance windows place their controls where their design puts them, in twips (15 a pixel).
namespace Placement {

int pixels(int twips);
void place(QWidget *widget, int left, int top, int width, int height);
// A fixed dialog frame (no minimize or maximize button) with a client area of this size.
void fixClientSize(QWidget *window, int width, int height);

} // namespace Placement
