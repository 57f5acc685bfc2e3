#include "help/installcheck.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace InstallCheck {

QStringList companionPrograms()
{
    return {QStringLiteral("Help.exe"), QStringLiteral("calc.exe"), QStringLiteral("果树栽培技术.exe")};
}

QStringList helperPrograms()
{
    return {QStringLiteral("zemvar-xls-reader")};
}

bool check(const QString &folder, QTextStream &out)
{
    bool whole = true;
    out << "folder: " << QDir::cleanPath(folder) << '\n';
    for (const QString &name : companionPrograms() + helperPrograms()) {
        const QFileInfo program(QDir(folder).filePath(name));
        out << name << ": ";
        if (!program.exists())
            out << "missing";
        else if (!program.isFile() || !program.isExecutable())
            out << "not runnable";
        else
            out << program.absoluteFilePath();
        out << '\n';
        whole = whole && program.isFile() && program.isExecutable();
    }
    return whole;
}

} // namespace InstallCheck
