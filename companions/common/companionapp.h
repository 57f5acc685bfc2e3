#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QApplication;
class QWidget;

namespace Companion {

// Fonts and Qt's Chinese translations as in the main program, then this program's own name.
void setUp(QApplication &app, const QString &applicationName, const QString &displayName);

// Reports problems found in the program's own content (missing pages and the like); empty when all is well.
using SelfCheck = std::function<QStringList()>;

// Shows the window and runs the event loop. With --quit-after-show the program prints the window's name
// and title and what selfCheck reports, then exits once the window is shown: 0 when it is visible and
// nothing was reported, 1 otherwise.
int run(QApplication &app, QWidget &window, const SelfCheck &selfCheck = {});

// A reference program: a ReaderWindow over a book of compiled-in pages (see readerwindow.h), checked for
// missing pages by --quit-after-show.
struct Book {
    QString applicationName;
    QString title; // the window title, also the display name
    QString contentsPath;
    QString windowName;
};
int runReader(int &argc, char **argv, const Book &book);

} // namespace Companion
