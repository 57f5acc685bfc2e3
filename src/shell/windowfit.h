#pragma once

#include <QRect>
#include <QSize>

class QTableView;
class QWidget;

// Windows fit the screen they open on, title bar included, and their grids show whole columns while the
// grid has room for them.
namespace WindowFit {

// What a window manager adds around a window before it is shown and its frame is known: a title bar
// above, a border on the other sides. Generous, so that a window placed by these never hides its title
// bar under the screen's top edge or its foot under a task bar.
inline constexpr int TitleBarAllowance = 40;
inline constexpr int BorderAllowance = 6;

// The part of the screen windows may use (without task bars or panels): the screen the window is on, or
// its parent's, or the primary one.
QRect usableArea(const QWidget *window);
// The largest size of the window's contents that fits the usable area with its frame.
QSize roomFor(const QWidget *window);

// Gives the window the size it asks for, as far as the usable area allows (with its frame), and places a
// window not yet shown with placeWithin.
void resizeWithin(QWidget *window, const QSize &wanted);
// Centres the window over its parent's window (or on the usable area), kept inside the usable area with
// room for its title bar above.
void placeWithin(QWidget *window);
// Gives the window the whole usable area, less its frame: the windows whose grids and calendars show more
// the more room they have.
void fillUsableArea(QWidget *window);

// Keeps the grid's columns as wide as their header and the rows in view need and with fillWidth gives the
// room left over to the last column; without it a width the program gave stands unless the column needs
// more, so that no column is cut short while the grid has space; done again when the rows change
// or the grid is resized. Columns hidden or kept at width 0 stay so. The grid's rows are never read
// beyond those in view: lists of a million rows stay as fast as before.
void keepColumnsWhole(QTableView *grid, bool fillWidth = true);

} // namespace WindowFit
