#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class FileLock;
class QDir;
class QSqlDatabase;

// A SQLite database file as a file: checked, created, copied, counted. These read and write files through
// SQLite only, so that the database the program has open keeps its locks (see databasefile.cpp).
namespace Database {

struct OpenResult;

// Marks a file as this program's database (SQLite's application_id); also the server's schema lock key.
constexpr int ApplicationId = 0x5A4F5244; // "ZORD"

// The schema version a database file declares (1 for files from before versions were counted); -1 when
// it cannot be read.
int schemaVersion(const QString &path);

// The automatic backup made before an upgrade: "2024-05-01升级前备份卡Duzudo.db" beside the file. Returns
// the copy's path, or empty and the reason.
inline const QString UpgradeBackupLabel = QStringLiteral("升级前备份卡");
QString upgradeBackupName(const QString &databaseFile, const QDate &date);
QString backupBeforeUpgrade(const QString &databaseFile, QString *error);

// Flushes a file the program wrote itself (a workbook), or a folder after a rename in it, to the disk; the
// failure's description, or empty. Never a database file: a descriptor of ours on the database in use, once
// closed, would drop the locks SQLite holds on it (its copies are flushed through SQLite).
QString syncToDisk(const QString &path);

// name for n = 1, "name (n)" (the number before the extension) from 2 on.
QString numberedName(const QString &name, int n);
// The first of name, "name (2)", "name (3)" … not taken in folder.
QString freeName(const QDir &folder, const QString &name);

// What a copy says when the disk has no room left.
inline const QString DiskFull = QStringLiteral("磁盘空间已满");

// How a finished copy takes its name: over an existing file of that name (whole or not at all), or never
// over another file: the name or, when it is taken, the first free "name (2)", "name (3)" … (automatic
// backups never replace one another, even when two programs make one at the same moment).
enum class Placing { Replace, Beside };

// How closely verify() looks at a file: the file in use has its tables and columns, and no trigger or view
// (an index of the user's own may stay); a file about to replace the data (a backup) holds exactly this
// program's tables, columns and indexes, and every page of it is sound (slower).
enum class Check { Schema, Integrity };

// Checks an existing file by reading it only (nothing is written to it); returns an empty text when it is a
// database of this program, otherwise the reason it is not. The schema is looked at before any row is read,
// so nothing a hostile file defines (a view on a recursive query) runs.
// version, when given, receives the schema version the file declares (-1 when it could not be read).
QString verify(const QString &path, Check check = Check::Schema, int *version = nullptr);

// The number of rows of each table named (by default the tables of the first schema version, in order),
// read without writing anything; 0 for a table the file does not have yet, -1 for one that cannot be read.
QList<qint64> rowCounts(const QString &path, const QStringList &tables = {});

// Makes a consistent copy of the database file source at target, with SQLite's online backup: correct even
// while this program or another has the source open and is writing to it. The copy is written beside
// target, flushed to disk and then renamed over target, so an existing target is replaced whole or not at
// all. The copy stands alone (rollback journal, no -wal file to go with it). Returns an empty text on
// success, otherwise the reason, naming the file; written receives the path the copy took (Placing::Beside
// may number it). beforeReplace runs once the copy is complete and flushed, just before it takes its name
// (the program closes the database it replaces there); its error ends the copy, nothing replaced.
QString copyDatabase(const QString &source, const QString &target, Placing placing = Placing::Replace,
                     QString *written = nullptr, const std::function<QString()> &beforeReplace = {});

// Writes a new database file of this program at target: made as a new database is (schema, version,
// application id), filled by fill inside its one transaction, flushed and renamed over target when
// complete. fill returns an empty text or why it failed; then nothing is left behind. Returns an empty text
// on success, otherwise the reason (without the target's name).
using FileFiller = std::function<QString(QSqlDatabase &file)>;
QString writeDatabase(const QString &target, const FileFiller &fill, Placing placing = Placing::Replace,
                      QString *written = nullptr);

// Lets read look at a database file on a connection of its own that cannot write; returns read's result,
// or why the file could not be opened.
using FileReader = std::function<QString(QSqlDatabase &file)>;
QString readDatabase(const QString &path, const FileReader &read);

// The files SQLite keeps beside a database in WAL mode.
QString walPath(const QString &path);
QString shmPath(const QString &path);

// Opens the SQLite file at path as the program's connection (Database::ConnectionName): checked, created
// when missing, upgraded after a backup when older. After an unclean end (the program killed, the machine
// stopped) every page is checked quickly as well. lock is taken on the file first: a file another program
// holds is refused, and what killed copies of this file left is removed then.
OpenResult openFile(const QString &path, FileLock &lock);

// Removes what killed copies, restores, upgrades and first starts of this database file left in its folder:
// hidden partial files named after it (".Duzudo.db.Ab12Cd", ".2024-05-01备份卡Duzudo.db.Ab12Cd") and their
// journals. Only while holding the file's lock. Returns the paths removed.
QStringList removeLeftovers(const QString &path);

// The newest backup of the database file in its folder (any "…备份卡<name>"), or empty.
QString newestBackup(const QString &path);

// Whether two database files hold the same rows in every table of the schema (read only).
bool sameContent(const QString &a, const QString &b);

// Runs statements in turn on db until one fails; error receives its reason.
bool runAll(QSqlDatabase &db, const QStringList &statements, QString *error);

} // namespace Database
