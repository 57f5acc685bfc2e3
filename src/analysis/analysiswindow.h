#pragma once

#include "analysis/analysistable.h"

#include <QPointer>
#include <QString>
#include <Qt>

class QPushButton;
class QSplitter;
class QTableView;
class QWidget;

// What the analysis windows share: their grids and buttons, and being open once.
namespace Analysis {

// Sets a grid up over a new model of the columns: rows selected whole, read only, no row numbers, the Song
// face, "导出CSV…" into a file named after exportName.
TableModel *setUpGrid(QTableView *grid, const QList<Column> &columns, const QString &exportName);

// Column widths from the headers and a wide number, the first column for a name of nameChars characters:
// a hundred thousand rows are not measured one by one.
void sizeColumns(QTableView *grid, int nameChars);

QPushButton *button(QWidget *parent, const QString &objectName, const QString &caption);

// The grid above its chart, the grid taking the larger part, neither folded away.
QSplitter *gridAboveChart(QWidget *window, QWidget *grid, QWidget *chart);

// Shows the one window of its class without modality, maximised: an open one comes to the front and
// reads the data again.
template <typename Window>
Window *showOnce()
{
    static QPointer<Window> window;
    if (!window) {
        window = new Window;
        window->setWindowState(Qt::WindowMaximized);
    }
    window->reload();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace Analysis
