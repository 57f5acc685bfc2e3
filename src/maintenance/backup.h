#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

// Backup and restore of database files, without any window: the backup window calls these, and so does
// whatever else must keep the data safe before changing it (an automatic backup before a destructive step).
namespace Backup {

// The words between the date and the file name in a backup's name.
inline const QString ManualLabel = QStringLiteral("备份卡");
inline const QString BeforeRestoreLabel = QStringLiteral("恢复前备份卡");
inline const QString BeforeInitialiseLabel = QStringLiteral("初始化前备份卡");

// A backup's file name: the date (yyyy-MM-dd), the label, the copied file's name: "2024-05-01备份卡Duzudo.db".
QString backupName(const QString &databaseFile, const QString &label = ManualLabel, const QDate &date = {});

struct Outcome {
    QString error; // empty when it went through; otherwise why not, for the user
    QString path;  // the backup written (for a restore: the automatic backup made before it)
    bool ok() const { return error.isEmpty(); }
};

// Backs the database file (or the server database in use, named by its URL) up into folder under
// backupName(its name) for today. A backup of the same file
// on the same day replaces the earlier one, whole or not at all.
Outcome backup(const QString &databaseFile, const QString &folder);

// Where the automatic backups of a database go: beside a database file; for a database on a server, which
// has no file, the user's data folder (made if need be). A backup of a server database is named as one of
// the file Database::FileName would be.
QString automaticFolder(const QString &database);

// The automatic backup made before data is replaced or deleted, beside the database file. It never
// replaces an earlier backup: when today's name is taken, " (2)", " (3)" … go before the extension.
Outcome safetyBackup(const QString &databaseFile, const QString &label);

// The automatic backup (as safetyBackup), then change, which returns an empty text or why it failed (the
// outcome's error then). On a server both are one transaction that other computers' saves wait for, so that
// nothing they write between the backup and the change is lost without being in the backup. When the backup
// fails, change is not made and noBackup goes before the reason.
Outcome safetyBackupThen(const QString &database, const QString &label, const QString &noBackup,
                         const std::function<QString(const QString &backupPath)> &change);

// Rows of one table now (in the target) and in the backup; -1 where a count cannot be read.
struct TableRows {
    QString table;
    QString caption;
    qint64 now = -1;
    qint64 inBackup = -1;
};

// A restore looked at before it is done: whether the backup can replace the target and what would change.
struct RestorePlan {
    QString backupFile;
    QString target;
    QString error;         // why the backup cannot replace the target; empty when it can
    QList<TableRows> rows; // the eight tables
    qint64 checkedSize = -1;
    QDateTime checkedModified; // the backup as it was checked: a changed file is checked again
    bool ok() const { return error.isEmpty(); }
};

// Checks the backup (every page sound, a database of this program, another file than the target) and counts
// the rows of both, changing nothing.
RestorePlan prepareRestore(const QString &backupFile, const QString &target);

// Replaces the plan's target with its backup: backs the current target up (BeforeRestoreLabel), closes the
// program's connection when the target is the database in use, puts the backup in place atomically with no
// -wal or -shm of the old file left beside it, and opens the database again. On failure the target is as it
// was, the connection open as before. A server database named by its URL (the one in use) gets the backup's
// rows in one transaction instead, after its automatic backup (safetyBackupThen).
// A restore of the database in use then writes one history entry into the restored data (Restore: the
// account, window, the backup and the automatic backup made), so that its history goes on from there.
Outcome restore(const RestorePlan &plan, const QString &window = {});
// The same, checked first.
Outcome restore(const QString &backupFile, const QString &target, const QString &window = {});

// Whether two paths name the same existing file.
bool sameFile(const QString &a, const QString &b);

} // namespace Backup
