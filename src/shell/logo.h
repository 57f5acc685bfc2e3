#pragma once

#include <QIcon>
#include <QImage>

class QPainter;
class QRectF;

// The program's emblem, drawn rather than stored so that it is sharp at every size: an apple with its leaf
// on a green tile with a row of hills. The About box shows it and the icons of the desktop entry are made
// from it.
namespace Logo {

void paint(QPainter &painter, const QRectF &bounds);
// The emblem on a transparent square image of side pixels.
QImage image(int side);
// The emblem at the usual icon sizes.
QIcon icon();

} // namespace Logo
