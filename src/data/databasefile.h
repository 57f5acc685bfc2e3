#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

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

// The first of name, "name (2)", "name (3)" … (the number before the extension) not taken in folder: an
// automatic backup never replaces an earlier one.
QString freeName(const QDir &folder, const QString &name);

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

// Opens the SQLite file at path as the program's connection (Database::ConnectionName): checked, created
// when missing, upgraded after a backup when older.
OpenResult openFile(const QString &path);

// Runs statements in turn on db until one fails; error receives its reason.
bool runAll(QSqlDatabase &db, const QStringList &statements, QString *error);

} // namespace Database
