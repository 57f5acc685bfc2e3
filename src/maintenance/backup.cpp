#include "maintenance/backup.h"

#include "data/database.h"
#include "data/filelock.h"
#include "data/dates.h"
#include "data/gateway.h"
#include "data/history.h"
#include "data/schema.h"
#include "data/servercopy.h"
#include "data/serverlocation.h"
#include "maintenance/tables.h"
#include "plan/reminders.h"
#include "shell/clock.h"
#include "shell/session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace Backup {
namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

bool onServer(const QString &database)
{
    return ServerLocation::isServerUrl(database);
}

// The program has one connection: a server database it can copy is the one it has open.
bool isOpenServer(const QString &database)
{
    return onServer(database) && Database::isOpen() && Database::engine() == Database::Engine::PostgreSQL
        && Database::path() == database;
}

QString serverCopyFailed(const QString &target, const QString &why)
{
    return QStringLiteral("无法把%1备份为“%2”：%3").arg(Database::displayName(), shown(target), why);
}

Outcome copyTo(const QString &databaseFile, const QString &target, Database::Placing placing)
{
    Outcome outcome;
    QString written = target;
    if (!onServer(databaseFile))
        outcome.error = Database::copyDatabase(databaseFile, target, placing, &written);
    else if (!isOpenServer(databaseFile))
        outcome.error = QStringLiteral("只能备份本程序正在使用的服务器数据库。");
    else if (const QString error = ServerCopy::backupTo(target); !error.isEmpty())
        outcome.error = serverCopyFailed(target, error);
    if (outcome.ok())
        outcome.path = QFileInfo(written).absoluteFilePath();
    return outcome;
}

// Makes way for a restored file at target: a non-empty -wal beside it holds changes not yet in the file, so
// someone still has it open, and replacing the file then would mix the old log into the new data.
QString clearSidecars(const QString &target)
{
    if (QFileInfo(Database::walPath(target)).size() > 0)
        return QStringLiteral("数据库“%1”正被其他程序使用，请关闭它后再恢复。").arg(shown(target));
    for (const QString &sidecar : {Database::walPath(target), Database::shmPath(target)})
        if (QFileInfo::exists(sidecar) && !QFile::remove(sidecar))
            return QStringLiteral("无法删除“%1”。").arg(shown(sidecar));
    return {};
}

// Puts source in place of target. The copy is complete and on the disk before the database in use (when
// target is that one) is closed, so a full disk or a bad backup ends the restore with the database still
// open; the connection is closed only for the rename.
QString replace(const QString &source, const QString &target, bool inUse)
{
    return Database::copyDatabase(source, target, Database::Placing::Replace, nullptr, [&] {
        if (inUse)
            Database::close(); // the last connection's close folds the -wal into the file and removes it
        return clearSidecars(target);
    });
}

// A backup without any administrator account would leave nobody to manage the data, and the next start
// would offer anyone the first administrator's dialog.
QString administratorProblem(const QString &backupFile)
{
    qint64 administrators = -1;
    const QString error = Database::readDatabase(backupFile, [&](QSqlDatabase &file) {
        QSqlQuery query(file);
        query.prepare(QStringLiteral("select count(*) from \"User\" where trim(User_Right) = ?"));
        query.addBindValue(AdministratorRight);
        if (!query.exec() || !query.next())
            return query.lastError().text();
        administrators = query.value(0).toLongLong();
        return QString();
    });
    if (!error.isEmpty())
        return QStringLiteral("无法读取备份卡“%1”中的用户：%2").arg(shown(backupFile), error);
    if (administrators == 0)
        return QStringLiteral("备份卡“%1”中没有系统管理员，恢复后将无人能管理数据，不能用来恢复。").arg(shown(backupFile));
    return {};
}

// The restore's message when the disk is full: nothing was replaced.
QString diskFull(const QString &target)
{
    return QStringLiteral("磁盘空间已满，无法恢复数据库“%1”：数据库保持恢复前的样子。请腾出磁盘空间后再恢复。")
        .arg(shown(target));
}

} // namespace

namespace {

// The rows of each table of the open server database, in the order given; -1 where not readable.
QList<qint64> serverRowCounts(const QStringList &tables)
{
    QList<qint64> counts;
    for (const QString &table : tables) {
        // A table's name cannot be bound: only the schema's own name of one of its tables is put in.
        const std::optional<RecordSet> count = Module1::ExecuteSQL(
            QStringLiteral("select count(*) from \"") + Schema::serverName(Schema::table(table).name)
            + QLatin1Char('"'));
        counts << (count && count->RecordCount() == 1 ? qint64(count->number(0, 0)) : -1);
    }
    return counts;
}

// Loads the backup into the open server database, after the automatic backup of what it replaces.
Outcome restoreServer(const RestorePlan &plan)
{
    return safetyBackupThen(plan.target, BeforeRestoreLabel, QStringLiteral("恢复前无法备份现有数据，没有恢复。"), [&](const QString &) {
        const QString error = ServerCopy::restoreFrom(plan.backupFile);
        return error.isEmpty() ? error
                               : QStringLiteral("无法用备份卡“%1”恢复%2：%3。")
                                     .arg(shown(plan.backupFile), Database::displayName(), error);
    });
}

// Whether a database named by its file or URL is the one the program has open.
bool inUse(const QString &database)
{
    if (onServer(database))
        return isOpenServer(database);
    return Database::isOpen() && Database::engine() == Database::Engine::SQLite && sameFile(Database::path(), database);
}

// The day's panel tells how old the last backup of the data in use is: it is noted in that data, only once
// the backup is written whole.
void noteBackupOf(const QString &database, const Outcome &outcome, const QDateTime &when)
{
    if (outcome.ok() && !outcome.path.isEmpty() && inUse(database))
        Reminders::noteBackup(when);
}

} // namespace

QString backupName(const QString &databaseFile, const QString &label, const QDate &date)
{
    const QDate day = date.isValid() ? date : Clock::now().date();
    const QString name = onServer(databaseFile) ? Database::FileName : QFileInfo(databaseFile).fileName();
    return Dates::toText(day) + label + name;
}

QString automaticFolder(const QString &database)
{
    if (!onServer(database))
        return QFileInfo(database).absolutePath();
    const QString folder = QFileInfo(Database::defaultPath()).absolutePath();
    QDir().mkpath(folder);
    return folder;
}

bool sameFile(const QString &a, const QString &b)
{
    const QString first = QFileInfo(a).canonicalFilePath();
    return !first.isEmpty() && first == QFileInfo(b).canonicalFilePath();
}

Outcome backup(const QString &databaseFile, const QString &folder)
{
    const QDateTime when = Clock::now();
    const Outcome outcome = copyTo(databaseFile, QDir(folder).filePath(backupName(databaseFile)), Database::Placing::Replace);
    noteBackupOf(databaseFile, outcome, when);
    return outcome;
}

Outcome safetyBackup(const QString &databaseFile, const QString &label)
{
    const QDateTime when = Clock::now();
    const QDir folder(automaticFolder(databaseFile));
    const Outcome outcome = copyTo(databaseFile, folder.filePath(backupName(databaseFile, label)), Database::Placing::Beside);
    noteBackupOf(databaseFile, outcome, when);
    return outcome;
}

Outcome safetyBackupThen(const QString &database, const QString &label, const QString &noBackup,
                         const std::function<QString(const QString &backupPath)> &change)
{
    if (!onServer(database)) {
        Outcome outcome = safetyBackup(database, label);
        outcome.error = outcome.ok() ? change(outcome.path) : noBackup + outcome.error;
        return outcome;
    }
    Outcome outcome;
    if (!isOpenServer(database)) {
        outcome.error = noBackup + QStringLiteral("只能备份本程序正在使用的服务器数据库。");
        return outcome;
    }
    const QDateTime when = Clock::now();
    const QDir folder(automaticFolder(database));
    const QString target = folder.filePath(backupName(database, label));
    bool backedUp = false;
    QString written = target;
    const QString error = ServerCopy::backupThen(target, [&] {
        backedUp = true;
        return change(QFileInfo(written).absoluteFilePath());
    }, &written);
    if (backedUp)
        outcome.path = QFileInfo(written).absoluteFilePath();
    if (!error.isEmpty())
        outcome.error = backedUp ? error : noBackup + serverCopyFailed(target, error);
    // Noted after the transaction the backup was read in; a change that failed left the data as backed up.
    if (backedUp)
        noteBackupOf(database, {QString(), outcome.path}, when);
    return outcome;
}

RestorePlan prepareRestore(const QString &backupFile, const QString &target)
{
    RestorePlan plan;
    plan.backupFile = backupFile;
    plan.target = target;
    const QFileInfo backupInfo(backupFile);
    plan.checkedSize = backupInfo.size();
    plan.checkedModified = backupInfo.lastModified();
    if (!backupInfo.isFile())
        plan.error = QStringLiteral("备份卡“%1”不存在。").arg(shown(backupFile));
    else if (onServer(target) && !isOpenServer(target))
        plan.error = QStringLiteral("只能恢复本程序正在使用的服务器数据库。");
    else if (sameFile(backupFile, target))
        plan.error = QStringLiteral("备份卡“%1”就是要恢复的数据库，请选择另一个备份卡。").arg(shown(backupFile));
    else
        plan.error = Database::verify(backupFile, Database::Check::Integrity);
    if (plan.ok())
        plan.error = administratorProblem(backupFile);
    if (!plan.ok())
        return plan;

    // The tables the user knows by name: the records, the certificates issued, the accounts.
    QStringList names;
    for (const MaintenanceTables::Table &table : MaintenanceTables::all())
        names << table.name;
    const QList<qint64> now = onServer(target)           ? serverRowCounts(names)
                              : QFileInfo::exists(target) ? Database::rowCounts(target, names)
                                                          : QList<qint64>();
    const QList<qint64> inBackup = Database::rowCounts(backupFile, names);
    for (qsizetype i = 0; i < names.size(); ++i)
        plan.rows.append({names[i], MaintenanceTables::caption(names[i]), now.value(i, -1), inBackup.value(i, -1)});
    return plan;
}

Outcome restore(const QString &backupFile, const QString &target, const QString &window)
{
    return restore(prepareRestore(backupFile, target), window);
}

namespace {

// The one history entry of a restore, written into the restored database in use.
void recordRestore(const RestorePlan &plan, const Outcome &outcome, const QString &window)
{
    History::Entry entry;
    entry.user = session().CurrentUserID;
    entry.window = window;
    entry.action = History::Action::Restore;
    entry.note = QStringLiteral("用备份卡“%1”替换了全部数据").arg(QFileInfo(plan.backupFile).fileName());
    if (!outcome.path.isEmpty())
        entry.note += QStringLiteral("；恢复前的数据已备份为“%1”").arg(QFileInfo(outcome.path).fileName());
    Transaction transaction;
    if (transaction.isActive() && History::record(entry))
        transaction.commit();
}

Outcome restoreAny(const RestorePlan &checked);

} // namespace

Outcome restore(const RestorePlan &checked, const QString &window)
{
    const QDateTime started = Clock::now();
    const Outcome outcome = restoreAny(checked);
    const bool inUse = onServer(checked.target)
        || (Database::isOpen() && Database::engine() == Database::Engine::SQLite && sameFile(Database::path(), checked.target));
    if (outcome.ok() && inUse && Database::isOpen()) {
        recordRestore(checked, outcome, window);
        // The restored data carries its own, older note: the backup made just before it is the latest.
        if (!outcome.path.isEmpty())
            Reminders::noteBackup(started);
    }
    return outcome;
}

namespace {

Outcome restoreAny(const RestorePlan &checked)
{
    const QFileInfo backupInfo(checked.backupFile);
    const bool unchanged = backupInfo.size() == checked.checkedSize && backupInfo.lastModified() == checked.checkedModified;
    const RestorePlan plan = unchanged ? checked : prepareRestore(checked.backupFile, checked.target);
    const QString &backupFile = plan.backupFile;
    const QString &target = plan.target;
    Outcome outcome;
    outcome.error = plan.error;
    if (!outcome.ok())
        return outcome;
    if (onServer(target))
        return restoreServer(plan);

    // A file is replaced only while this program holds it: the database in use, or another file locked for
    // the length of the restore. A file another window of the program has open is refused.
    const QString openPath = Database::path();
    const bool inUse = Database::isOpen() && Database::engine() == Database::Engine::SQLite && sameFile(openPath, target);
    FileLock targetLock;
    if (!inUse && !Database::holdsFileLock(target)) {
        QString why;
        switch (targetLock.take(target, &why)) {
        case FileLock::Result::Taken:
            break;
        case FileLock::Result::HeldElsewhere:
            outcome.error = QStringLiteral("数据库“%1”正在本程序的另一个窗口中使用，不能恢复。请先关闭那个窗口。").arg(shown(target));
            return outcome;
        case FileLock::Result::Failed:
            outcome.error = QStringLiteral("无法锁定数据库“%1”：%2。没有恢复。").arg(shown(target), why);
            return outcome;
        }
    }
    if (QFileInfo::exists(target)) {
        const Outcome safety = safetyBackup(target, BeforeRestoreLabel);
        if (!safety.ok()) {
            outcome.error = safety.error.endsWith(Database::DiskFull) ? diskFull(target)
                                                                      : QStringLiteral("恢复前无法备份现有数据，没有恢复。") + safety.error;
            return outcome;
        }
        outcome.path = safety.path;
    }
    if (inUse) {
        // The log is folded into the file while the database is still open: a disk without room for it
        // ends the restore here, with the data and the connection as they were.
        const QString error = Database::checkpoint();
        if (!error.isEmpty()) {
            outcome.error = error == Database::DiskFull ? diskFull(target)
                                                        : QStringLiteral("无法恢复数据库“%1”：%2。数据库保持恢复前的样子。").arg(shown(target), error);
            return outcome;
        }
    }
    outcome.error = replace(backupFile, target, inUse);
    if (outcome.error.endsWith(Database::DiskFull))
        outcome.error = diskFull(target);
    if (inUse && !Database::isOpen()) {
        const Database::OpenResult reopened = Database::open(openPath);
        if (!reopened.ok && outcome.ok()) {
            // The restored file would not open: the data as it was goes back in its place.
            outcome.error = reopened.error;
            if (!outcome.path.isEmpty() && replace(outcome.path, target, false).isEmpty())
                Database::open(openPath);
        }
    }
    return outcome;
}

} // namespace

} // namespace Backup
