#include "calcwindow.h"
#include "companionapp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Companion::setUp(app, QStringLiteral("ZemvarCalc"), QStringLiteral("简易计算器"));
    CalcWindow window;
    return Companion::run(app, window);
}
