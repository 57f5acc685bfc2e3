#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "data/databasefile.h"

class QSqlDatabase;
class QSqlError;

// The connection to the one database: a SQLite file, or a PostgreSQL database on a server that several
// computers share (a postgresql:// URL). The gateway keeps one connection for the process; it can be
// closed (before a restore replaces the file) and opened again.
namespace Database {

enum class Engine { SQLite, PostgreSQL };

inline const QString FileName = QStringLiteral("Duzudo.db");
inline const QString ConnectionName = QStringLiteral("Duzudo");

// Where the database lives unless --database names another file: the user's data folder.
QString defaultPath();

struct OpenResult {
    bool ok = false;
    bool created = false; // the file did not exist and was made with the full schema
    QString error;        // why the file was refused, naming it
    QStringList upgrades; // what the upgrade of an older file did; empty when there was none
    QString backupPath;   // the copy made before the upgrade
};

// Opens the database file, creating it with the full schema when it does not exist. An existing file that
// is not a database of this program (corrupt, another program's, tables or columns missing) or that a newer
// program made is refused and left untouched. An older one is copied beside itself first (named by
// upgradeBackupName) and then upgraded in one transaction. A postgresql:// URL opens a server database the
// same way: an empty one gets the full schema in one transaction, one holding other tables or this
// program's in another shape is refused.
OpenResult open(const QString &location);
// Asked for the server password when the server wants one and libpq found none (~/.pgpass, PGPASSFILE),
// or the server refused the one given (again is then true). Receives the database's display name; returns
// nothing when the user cancels. The password is kept in memory for reconnecting and never written anywhere.
using PasswordPrompt = std::function<std::optional<QString>(const QString &where, bool again)>;
void setPasswordPrompt(PasswordPrompt prompt);

// Closes the connection (the file is then free to be copied or replaced).
void close();

bool isOpen();

// Folds the write-ahead log of the open file into the file and empties it; an empty text, DiskFull, or the
// reason it could not.
QString checkpoint();

// Whether this program holds the lock of the database file at path: the file it has open, also while the
// connection is closed for a restore. The lock is kept for the program's lifetime, until another file is
// opened or releaseFileLock() (which closes that file first).
bool holdsFileLock(const QString &path);
void releaseFileLock();

// Whether the connection to the server has been lost (the server restarted, the network cut, the session
// ended by an administrator) and wants reconnect(). Never true for a file, nor after close().
bool connectionLost();
// Whether a statement's failure says the server connection is gone (the server shutting down or ending the
// session, a connection failure); the connection then counts as lost until reconnect().
bool lostBy(const QSqlError &error);
// Connects to the server again as the first opening did (the same URL; the password asked then, which only
// the connection keeps, in memory), listens for record notices again and forgets the prepared statements
// of the lost connection. Returns an empty text on success, otherwise the reason.
QString reconnect();
// The file path or the server URL the open database was named by.
QString path();
Engine engine();
// The open database as the user should read it: the file's path, or the server and database name.
QString displayName();
// An order that lists a table's rows as they were added (SQLite's rowid; PostgreSQL's row position,
// which a row that has been updated leaves).
QString insertionOrder();

// The open connection, for the gateway.
QSqlDatabase connection();

} // namespace Database
