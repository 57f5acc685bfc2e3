#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDir;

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
// Asked for the server password when the server wants one and libpq found none (~/.pgpass, PGPASSFILE).
// Receives the database's display name; returns nothing when the user cancels. The password is kept in
// memory for reconnecting and never written anywhere.
using PasswordPrompt = std::function<std::optional<QString>(const QString &where)>;
void setPasswordPrompt(PasswordPrompt prompt);

// Flushes a file (or a folder, after a rename in it) to the disk; the failure's description, or empty.
QString syncToDisk(const QString &path);

// Closes the connection (the file is then free to be copied or replaced).
void close();

bool isOpen();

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

// The schema version a database file declares (1 for files from before versions were counted); -1 when
// it cannot be read.
int schemaVersion(const QString &path);

// The automatic backup made before an upgrade: "2024-05-01升级前备份卡Duzudo.db" beside the file. Returns
// the copy's path, or empty and the reason.
inline const QString UpgradeBackupLabel = QStringLiteral("升级前备份卡");
QString upgradeBackupName(const QString &databaseFile, const QDate &date);
QString backupBeforeUpgrade(const QString &databaseFile, QString *error);

// The first of name, "name (2)", "name (3)" … (the number before the extension) not taken in folder: an
// automatic backup never replaces an earlier one.
QString freeName(const QDir &folder, const QString &name);

// The open connection, for the gateway.
QSqlDatabase connection();

// How closely verify() looks at a file: its tables and columns only, or also every page of it (slower,
// for a file about to replace the data).
enum class Check { Schema, Integrity };

// Checks an existing file by reading it only (nothing is written to it); returns an empty text when it is a
// database of this program, otherwise the reason it is not.
QString verify(const QString &path, Check check = Check::Schema);

// The number of rows of each table of the schema, in the schema's order, read without writing anything;
// -1 for a table that cannot be read.
QList<qint64> rowCounts(const QString &path);

// Makes a consistent copy of the database file source at target, with SQLite's online backup: correct even
// while this program or another has the source open and is writing to it. The copy is written beside
// target, flushed to disk and then renamed over target, so an existing target is replaced whole or not at
// all. The copy stands alone (rollback journal, no -wal file to go with it). Returns an empty text on
// success, otherwise the reason, naming the file.
QString copyDatabase(const QString &source, const QString &target);

// Writes a new database file of this program at target: made as a new database is (schema, version,
// application id), filled by fill inside its one transaction, flushed and renamed over target when
// complete. fill returns an empty text or why it failed; then nothing is left behind. Returns an empty text
// on success, otherwise the reason (without the target's name).
using FileFiller = std::function<QString(QSqlDatabase &file)>;
QString writeDatabase(const QString &target, const FileFiller &fill);

// Lets read look at a database file on a connection of its own that cannot write; returns read's result,
// or why the file could not be opened.
using FileReader = std::function<QString(QSqlDatabase &file)>;
QString readDatabase(const QString &path, const FileReader &read);

// The files SQLite keeps beside a database in WAL mode.
QString walPath(const QString &path);
QString shmPath(const QString &path);

} // namespace Database
