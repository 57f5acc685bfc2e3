#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// Checks an installation: the companion programs the help menu starts, and the helper programs the program
// starts itself (the .xls reader), must sit, runnable, in the program's own folder.
namespace InstallCheck {

// The companion programs by their file names.
QStringList companionPrograms();
// The helper programs by their file names.
QStringList helperPrograms();

// Writes one line per companion or helper program found in folder, "NAME: PATH", or "NAME: missing" / "NAME: not
// runnable"; true when every one is there and runnable.
bool check(const QString &folder, QTextStream &out);

} // namespace InstallCheck
