// Writes the program's icon into a hicolor icon theme tree: FOLDER/hicolor/NxN/apps/NAME.png.
#include "shell/logo.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        QTextStream(stderr) << "usage: " << arguments.value(0) << " FOLDER NAME\n";
        return 2;
    }
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        const QString folder = QStringLiteral("%1/hicolor/%2x%2/apps").arg(arguments.at(1)).arg(side);
        if (!QDir().mkpath(folder) || !Logo::image(side).save(folder + QLatin1Char('/') + arguments.at(2) + QStringLiteral(".png"))) {
            QTextStream(stderr) << "cannot write the icon into " << folder << '\n';
            return 1;
        }
    }
    return 0;
}
