#pragma once

class QApplication;
class QCommandLineParser;
class QFont;
class QString;

namespace AppSetup {
// Names the application, loads Qt's Chinese translations (so standard buttons read 是/否/确定/取消)
// and sets the fonts.
void configureApplication(QApplication &app);

// Adds --database to the parser and, after parsing, gives the database to open: the option's file or
// postgresql:// URL, else the "database" entry of the settings file in the user's config folder
// (~/.config/ZemvarOrchard/ZemvarOrchard.conf), else the file in the user's data folder.
void addDatabaseOption(QCommandLineParser &parser);
QString databaseLocation(const QCommandLineParser &parser);

// Has the database ask for a server password in a masked input box when libpq found none.
void askForServerPasswords();

// "宋体" 9 point: a Song face on this desktop (grids and reports ask for it).
QFont songFont(int pointSize = 9);
} // namespace AppSetup
