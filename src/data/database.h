#pragma once

#include <QString>

class QSqlDatabase;

// The connection to the one database file. The gateway keeps one connection for the process; it can be
// closed (before a restore replaces the file) and opened again.
namespace Database {

inline const QString FileName = QStringLiteral("Duzudo.db");
inline const QString ConnectionName = QStringLiteral("Duzudo");

// Where the database lives unless --database names another file: the user's data folder.
QString defaultPath();

struct OpenResult {
    bool ok = false;
    bool created = false; // the file did not exist and was made with the full schema
    QString error;        // why the file was refused, naming it
};

// Opens the database file, creating it with the full schema when it does not exist. An existing file that
// is not a database of this program (corrupt, another program's, tables or columns missing) is refused
// and left untouched.
OpenResult open(const QString &path);

// Closes the connection (the file is then free to be copied or replaced).
void close();

bool isOpen();
QString path();

// The open connection, for the gateway.
QSqlDatabase connection();

// Checks an existing file by reading it only (nothing is written to it); returns an empty text when it is a database of this
// program, otherwise the reason it is not.
QString verify(const QString &path);

} // namespace Database
