#include "data/database.h"

#include "data/dates.h"
#include "data/gateway.h"
#include "data/migrations.h"
#include "data/schema.h"
#include "data/serverlocation.h"
#include "data/servernotices.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QSqlDriver>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Database {
namespace {

QString currentPath;
Engine currentEngine = Engine::SQLite;
QString currentDisplay;
PasswordPrompt passwordPrompt;
bool sessionEnded = false; // the server said it ended the session; libpq may not have noticed yet

// Marks a file as this program's database (SQLite's application_id) and records the schema version.
constexpr int ApplicationId = 0x5A4F5244; // "ZORD"

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// SQLite makes the -wal and -shm files of a WAL database even for a connection that only reads. Those it
// made for this look only (none was there before, the log is empty) are removed again afterwards.
class SidecarCleanup {
public:
    explicit SidecarCleanup(const QString &path)
        : m_path(path)
        , m_hadWal(QFileInfo::exists(walPath(path)))
        , m_hadShm(QFileInfo::exists(shmPath(path)))
    {
    }
    ~SidecarCleanup()
    {
        if (m_hadWal || m_hadShm || QFileInfo(walPath(m_path)).size() > 0)
            return;
        QFile::remove(walPath(m_path));
        QFile::remove(shmPath(m_path));
    }
    SidecarCleanup(const SidecarCleanup &) = delete;
    SidecarCleanup &operator=(const SidecarCleanup &) = delete;

private:
    QString m_path;
    bool m_hadWal;
    bool m_hadShm;
};

// A connection of its own to a file, for reading only; error is set when it could not be opened.
struct ReadOnlyConnection {
    explicit ReadOnlyConnection(const QString &path)
        : cleanup(path)
        , name(QStringLiteral("DuzudoRead%1").arg(++serial))
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            error = db.lastError().text();
    }
    ~ReadOnlyConnection()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    ReadOnlyConnection(const ReadOnlyConnection &) = delete;
    ReadOnlyConnection &operator=(const ReadOnlyConnection &) = delete;

    SidecarCleanup cleanup;
    QString name;
    QSqlDatabase db;
    QString error;
    static inline int serial = 0;
};

// Empty text when every page of the file is sound, otherwise SQLite's first complaint.
QString integrityProblem(QSqlDatabase &db)
{
    QSqlQuery query(db);
    // Every page is read, the indexes against their tables: a larger cache saves reading pages again.
    query.exec(QStringLiteral("PRAGMA cache_size=-65536"));
    if (!query.exec(QStringLiteral("PRAGMA integrity_check")))
        return QStringLiteral("文件已损坏（%1）").arg(query.lastError().databaseText());
    const QString first = query.next() ? query.value(0).toString() : QString();
    return first == QLatin1String("ok") ? QString() : QStringLiteral("文件已损坏（%1）").arg(first);
}

QString sqliteError(sqlite3 *db, int code = SQLITE_OK)
{
    if (code != SQLITE_OK && code != SQLITE_DONE)
        return QString::fromUtf8(sqlite3_errstr(code));
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("内存不足");
}

quint32 bigEndian(const QByteArray &bytes, int offset, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes[offset + i]);
    return value;
}

QString damaged(const QString &path, const QString &detail)
{
    return QStringLiteral("数据库文件“%1”已损坏，无法使用%2。请用最近的备份恢复：把备份文件复制到这里，替换这个文件。")
        .arg(shown(path), detail.isEmpty() ? QString() : QStringLiteral("（%1）").arg(detail));
}

QString notOurs(const QString &path, const QString &detail)
{
    return QStringLiteral("文件“%1”不是本程序的数据库%2。").arg(shown(path), detail);
}

// What the file's first 100 bytes tell, read without opening it as a database: empty text when it may
// be a database of this program, otherwise why it is not one.
QString checkHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取文件“%1”：%2。").arg(shown(path), file.errorString());
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3\0", 16)))
        return notOurs(path, QStringLiteral("（文件已损坏，或属于别的程序）"));
    const quint32 applicationId = bigEndian(header, 68, 4);
    if (applicationId != 0 && applicationId != quint32(ApplicationId))
        return notOurs(path, QStringLiteral("（它属于别的程序）"));
    // A copy cut short: the header names more pages than the file holds. The page count is only to be
    // trusted when the header says it is current.
    const quint32 pageSizeField = bigEndian(header, 16, 2);
    const qint64 pageSize = pageSizeField == 1 ? 65536 : pageSizeField;
    const quint32 pageCount = bigEndian(header, 28, 4);
    if (bigEndian(header, 92, 4) == bigEndian(header, 24, 4) && pageSize * pageCount > file.size())
        return damaged(path, QStringLiteral("文件不完整"));
    return {};
}

// The file and its folder can be written (SQLite keeps its -wal and -shm files beside the database).
QString checkWritable(const QString &path, bool exists)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const auto writable = [](const QString &p) {
        return ::faccessat(AT_FDCWD, QFile::encodeName(p).constData(), W_OK, AT_EACCESS) == 0;
    };
    if (exists && !writable(path))
        return QStringLiteral("数据库文件“%1”是只读的，本程序不能在其中保存数据。请去掉它的只读属性，"
                              "或者用 --database 选用另一个文件。")
            .arg(shown(path));
    if (!writable(folder))
        return QStringLiteral("数据库所在的文件夹“%1”不能写入，本程序无法在其中保存数据。请检查这个文件夹的权限，"
                              "或者用 --database 选用另一个文件夹中的文件。")
            .arg(QDir::toNativeSeparators(folder));
    return {};
}

bool runAll(QSqlDatabase &db, const QStringList &statements, QString *error);

// Makes a new database with the full schema under a temporary name beside path, lets fill add its rows in
// the same transaction, and renames it into place once it is complete, so that an interrupted start or
// backup never leaves a half-made file behind. An empty file at path (nothing in it to lose) is replaced,
// any file when replace is set. Returns empty text, or why not (without naming path).
QString buildDatabase(const QString &path, const FileFiller &fill, bool replace)
{
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        return QStringLiteral("文件夹“%1”不存在").arg(QDir::toNativeSeparators(info.absolutePath()));
    QTemporaryFile temporary(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        return QStringLiteral("无法在文件夹“%1”中写入文件（%2）")
            .arg(QDir::toNativeSeparators(info.absolutePath()), temporary.errorString());
    temporary.close();
    const QString building = temporary.fileName();
    QString error;
    {
        const QString name = QStringLiteral("DuzudoCreate");
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(building);
        if (!db.open())
            error = db.lastError().text();
        else if (runAll(db,
                        QStringList{QStringLiteral("PRAGMA synchronous=FULL"),
                                    QStringLiteral("PRAGMA application_id=%1").arg(ApplicationId),
                                    QStringLiteral("PRAGMA user_version=%1").arg(Schema::CurrentVersion),
                                    QStringLiteral("BEGIN")}
                            + Schema::createStatements(),
                        &error)) {
            if (fill)
                error = fill(db);
            if (error.isEmpty())
                runAll(db, {QStringLiteral("COMMIT")}, &error);
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    if (error.isEmpty())
        error = syncToDisk(building);
    if (!error.isEmpty())
        return error;
    const QByteArray from = QFile::encodeName(building);
    const QByteArray to = QFile::encodeName(path);
    const QFileInfo existing(path);
    const bool overwrite = replace || (existing.exists() && existing.size() == 0);
    const bool renamed = overwrite ? ::rename(from.constData(), to.constData()) == 0
                                   : QFile::rename(building, path); // never over a file made meanwhile
    if (!renamed)
        return overwrite ? QString::fromLocal8Bit(std::strerror(errno))
                         : QStringLiteral("文件已经存在，或者不能改名");
    temporary.setAutoRemove(false);
    syncToDisk(info.absolutePath()); // the new name reaches the disk too
    return {};
}

QString createDatabase(const QString &path)
{
    const QString error = buildDatabase(path, {}, false);
    return error.isEmpty() ? QString() : QStringLiteral("无法创建数据库“%1”：%2。").arg(shown(path), error);
}

bool isCorrupt(const QSqlError &error)
{
    // SQLITE_CORRUPT and SQLITE_NOTADB, with or without their extended codes.
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == 11 || code == 26);
}

// The schema version a file declares; files from before versions were counted read as version 1.
int versionOf(QSqlDatabase &db, QString *error)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        *error = query.lastError().databaseText();
        return -1;
    }
    return std::max(1, query.value(0).toInt());
}

// Compares the tables of an open connection with the program's schema of a version; empty text when they match.
QString compareSchema(QSqlDatabase &db, int version, QSqlError *error)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        *error = query.lastError();
        return query.lastError().databaseText();
    }
    for (const Schema::Table &table : Schema::tablesAt(version)) {
        QSqlQuery info(db);
        if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table.name)))) {
            *error = info.lastError();
            return info.lastError().databaseText();
        }
        QStringList found;
        while (info.next())
            found << info.value(1).toString();
        if (found.isEmpty())
            return QStringLiteral("缺少表 %1").arg(table.name);
        const QStringList expected = Schema::columnNames(table.name);
        bool same = found.size() >= expected.size();
        for (int i = 0; same && i < expected.size(); ++i)
            same = found[i].compare(expected[i], Qt::CaseInsensitive) == 0;
        if (!same)
            return QStringLiteral("表 %1 的列与本程序不符").arg(table.name);
    }
    return {};
}

bool runAll(QSqlDatabase &db, const QStringList &statements, QString *error)
{
    for (const QString &sql : statements) {
        QSqlQuery query(db);
        if (!query.exec(sql)) {
            if (error)
                *error = query.lastError().text();
            return false;
        }
    }
    return true;
}

// Brings an open database of an older version to the current one: every step and the new version number in
// one transaction, so the file is upgraded whole or left as it was.
bool upgrade(QSqlDatabase &db, int from, QStringList *done, QString *error)
{
    QStringList statements{QStringLiteral("BEGIN IMMEDIATE")};
    for (const Migrations::Step &step : Migrations::stepsFrom(from)) {
        statements << step.statements;
        done->append(step.summary);
    }
    statements << QStringLiteral("PRAGMA user_version=%1").arg(Schema::CurrentVersion) << QStringLiteral("COMMIT");
    if (runAll(db, statements, error))
        return true;
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    return false;
}

void dropConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(ConnectionName);
}

// The tables of the server database's own schema, with their columns and types, compared with the
// program's; empty text when they match. Tables a later version added that are not there yet are listed in
// missing (the database is then upgraded); a database with none of the tables is empty.
QString compareServerSchema(QSqlDatabase &db, bool *empty, QList<Schema::Table> *missing)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select table_name from information_schema.tables "
                                   "where table_schema = current_schema() order by table_name")))
        return query.lastError().text();
    QStringList found;
    while (query.next())
        found << query.value(0).toString();
    *empty = found.isEmpty();
    missing->clear();
    if (found.isEmpty())
        return {};
    const QList<Schema::Table> expected = Schema::tablesAt();
    QStringList expectedNames;
    for (const Schema::Table &table : expected)
        expectedNames << Schema::serverName(table.name);
    for (const QString &name : found)
        if (!expectedNames.contains(name))
            return QStringLiteral("含有别的表 %1").arg(name);
    for (const Schema::Table &table : expected) {
        QSqlQuery columns(db);
        columns.prepare(QStringLiteral("select column_name, udt_name from information_schema.columns "
                                       "where table_schema = current_schema() and table_name = ? "
                                       "order by ordinal_position"));
        columns.addBindValue(Schema::serverName(table.name));
        if (!columns.exec())
            return columns.lastError().text();
        QList<QPair<QString, QString>> have;
        while (columns.next())
            have.append({columns.value(0).toString(), columns.value(1).toString()});
        if (have.isEmpty() && table.since > 1) {
            missing->append(table);
            continue;
        }
        if (have.isEmpty())
            return QStringLiteral("缺少表 %1").arg(table.name);
        bool same = have.size() == table.columns.size();
        for (int i = 0; same && i < have.size(); ++i)
            same = have[i].first == Schema::serverName(table.columns[i].name)
                   && have[i].second == Schema::serverTypeName(table.columns[i]);
        if (!same)
            return QStringLiteral("表 %1 的列与本程序不符").arg(table.name);
    }
    return {};
}

// What upgrading a server database that lacks tables of later versions does, as the user is told.
QStringList upgradeSummaries(const QList<Schema::Table> &missing)
{
    QStringList done;
    for (const Schema::Table &table : missing)
        for (const Migrations::Step &step : Migrations::steps())
            if (step.version == table.since && !done.contains(step.summary))
                done << step.summary;
    return done;
}

// Gives an empty server database the program's schema, or an older one the tables and indexes later
// versions added, in one transaction. Two computers starting on the same database at once take turns: the
// second finds the tables made and checks them instead.
QString prepareServerSchema(QSqlDatabase &db, bool *created, QStringList *upgrades)
{
    // The indexes that already exist would each be told as a notice on the program's error output.
    QString error;
    if (!runAll(db, {QStringLiteral("BEGIN"), QStringLiteral("SET LOCAL client_min_messages = warning")}, &error))
        return error;
    QSqlQuery lock(db);
    lock.prepare(QStringLiteral("select pg_advisory_xact_lock(?)"));
    lock.addBindValue(ApplicationId);
    if (!lock.exec()) {
        error = lock.lastError().text();
        runAll(db, {QStringLiteral("ROLLBACK")}, nullptr);
        return error;
    }
    bool empty = false;
    QList<Schema::Table> missing;
    error = compareServerSchema(db, &empty, &missing);
    QStringList work;
    if (error.isEmpty() && empty)
        work = Schema::createStatements(Schema::CurrentVersion, Engine::PostgreSQL);
    else if (error.isEmpty()) {
        for (const Schema::Table &table : missing)
            work << Schema::createStatements(table, Engine::PostgreSQL);
        // Indexes a later version added to existing tables; those that exist are left as they are.
        for (const Schema::Table &table : Schema::tables())
            work << Schema::createStatements(table, Engine::PostgreSQL).mid(1);
    }
    if (error.isEmpty() && !runAll(db, work, &error))
        error = QStringLiteral("升级失败，数据库保持原样（%1）").arg(error);
    if (!error.isEmpty()) {
        runAll(db, {QStringLiteral("ROLLBACK")}, nullptr);
        return error;
    }
    if (!runAll(db, {QStringLiteral("COMMIT")}, &error))
        return error;
    *created = empty;
    *upgrades = upgradeSummaries(missing);
    return {};
}

// What every server connection runs once it is made.
void prepareServerConnection(QSqlDatabase &db)
{
    // A save waiting for another computer's gives up after a while, with a message, rather than hanging.
    runAll(db, {QStringLiteral("SET lock_timeout = '15s'")}, nullptr);
    ServerNotices::listen(db);
}

bool needsPassword(const QSqlError &error)
{
    const QString text = error.databaseText() + error.driverText();
    return text.contains(QLatin1String("no password supplied"))
           || text.contains(QLatin1String("password authentication failed"));
}

OpenResult openServer(const QString &url)
{
    OpenResult result;
    ServerLocation location;
    if (!ServerLocation::parse(url, &location, &result.error))
        return result;
    const QString shown = location.display();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), ConnectionName);
    if (!db.isValid()) {
        result.error = QStringLiteral("无法连接%1：本机没有 PostgreSQL 的 Qt 驱动（libqt6sql6-psql）。").arg(shown);
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(ConnectionName);
        return result;
    }
    db.setHostName(location.host);
    db.setPort(location.port);
    db.setDatabaseName(location.database);
    db.setUserName(location.user);
    db.setConnectOptions(location.connectOptions());
    bool opened = db.open();
    // libpq found no password in ~/.pgpass: ask once.
    if (!opened && needsPassword(db.lastError()) && passwordPrompt) {
        if (const std::optional<QString> password = passwordPrompt(shown)) {
            db.setPassword(*password);
            opened = db.open();
        } else {
            result.error = QStringLiteral("没有输入%1的密码，程序不连接。").arg(shown);
            db = QSqlDatabase();
            dropConnection();
            return result;
        }
    }
    if (!opened) {
        result.error = QStringLiteral("无法连接%1：%2").arg(shown, db.lastError().text());
        db = QSqlDatabase();
        dropConnection();
        return result;
    }
    bool created = false;
    const QString problem = prepareServerSchema(db, &created, &result.upgrades);
    if (!problem.isEmpty()) {
        result.error = QStringLiteral("%1不是本程序的数据库：%2。").arg(shown, problem);
        db = QSqlDatabase();
        dropConnection();
        return result;
    }
    prepareServerConnection(db);
    currentPath = url;
    currentEngine = Engine::PostgreSQL;
    currentDisplay = shown;
    result.ok = true;
    result.created = created;
    return result;
}

} // namespace

QString syncToDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const bool synced = ::fsync(fd) == 0;
    const QString error = synced ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return error;
}

QString freeName(const QDir &folder, const QString &name)
{
    if (!QFileInfo::exists(folder.filePath(name)))
        return name;
    const QFileInfo info(name);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(info.completeBaseName()).arg(n).arg(suffix);
        if (!QFileInfo::exists(folder.filePath(candidate)))
            return candidate;
    }
}

QString upgradeBackupName(const QString &databaseFile, const QDate &date)
{
    return Dates::toText(date) + UpgradeBackupLabel + QFileInfo(databaseFile).fileName();
}

QString backupBeforeUpgrade(const QString &databaseFile, QString *error)
{
    const QDir folder = QFileInfo(databaseFile).absoluteDir();
    const QString target = folder.filePath(freeName(folder, upgradeBackupName(databaseFile, QDate::currentDate())));
    *error = copyDatabase(databaseFile, target);
    return error->isEmpty() ? QFileInfo(target).absoluteFilePath() : QString();
}

int schemaVersion(const QString &path)
{
    ReadOnlyConnection reader(path);
    QString error;
    return reader.error.isEmpty() ? versionOf(reader.db, &error) : -1;
}

QString defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/') + FileName;
}

QString verify(const QString &path, Check check)
{
    QString problem = checkHeader(path);
    if (!problem.isEmpty())
        return problem;
    // The tables are compared on a read-only connection: it cannot fold a write-ahead log into the file
    // or delete it, so another program's file is left as it was.
    bool corrupt = false;
    {
        ReadOnlyConnection reader(path);
        problem = reader.error;
        corrupt = isCorrupt(reader.db.lastError());
        if (problem.isEmpty() && check == Check::Integrity) {
            problem = integrityProblem(reader.db);
            corrupt = !problem.isEmpty();
            if (corrupt) // its own words say it is damaged: only the detail is kept
                problem = problem.section(QStringLiteral("（"), 1).chopped(1);
        }
        const int version = problem.isEmpty() ? versionOf(reader.db, &problem) : -1;
        if (version > Schema::CurrentVersion)
            return QStringLiteral("数据库“%1”是由更新版本的本程序创建的（数据版本 %2，本程序只能打开版本 %3 及以前的数据库）。"
                                  "请使用新版本的程序打开它；文件没有任何改动。")
                .arg(shown(path))
                .arg(version)
                .arg(Schema::CurrentVersion);
        if (problem.isEmpty()) {
            QSqlError error;
            problem = compareSchema(reader.db, version, &error);
            corrupt = isCorrupt(error);
        }
    }
    if (problem.isEmpty())
        return {};
    return corrupt ? damaged(path, problem) : notOurs(path, QStringLiteral("：") + problem);
}

QList<qint64> rowCounts(const QString &path)
{
    QList<qint64> counts;
    ReadOnlyConnection reader(path);
    for (const Schema::Table &table : Schema::tables()) {
        QSqlQuery query(reader.db);
        const bool read = reader.error.isEmpty()
            && query.exec(QStringLiteral("SELECT count(*) FROM %1").arg(quoted(table.name))) && query.next();
        counts << (read ? query.value(0).toLongLong() : -1);
    }
    return counts;
}

QString writeDatabase(const QString &target, const FileFiller &fill)
{
    return buildDatabase(target, fill, true);
}

QString readDatabase(const QString &path, const FileReader &read)
{
    ReadOnlyConnection reader(path);
    if (!reader.error.isEmpty())
        return reader.error;
    return read(reader.db);
}

QString walPath(const QString &path)
{
    return path + QStringLiteral("-wal");
}

QString shmPath(const QString &path)
{
    return path + QStringLiteral("-shm");
}

QString copyDatabase(const QString &source, const QString &target)
{
    const QFileInfo targetInfo(target);
    const auto failed = [&](const QString &why) {
        return QStringLiteral("无法把“%1”复制为“%2”：%3").arg(shown(source), shown(target), why);
    };
    if (!QFileInfo(source).isFile())
        return failed(QStringLiteral("文件不存在"));
    if (!targetInfo.absoluteDir().exists())
        return failed(QStringLiteral("文件夹“%1”不存在").arg(shown(targetInfo.absolutePath())));

    // The copy is made under a hidden name in the target's folder (the same file system, so the rename
    // below cannot turn into a copy).
    QTemporaryFile part(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName()
                        + QStringLiteral(".XXXXXX"));
    if (!part.open())
        return failed(part.errorString());
    part.close();
    const QString partPath = part.fileName();

    QString error;
    {
        SidecarCleanup cleanup(source);
        sqlite3 *from = nullptr;
        sqlite3 *to = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(source).constData(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            error = sqliteError(from);
        else if (sqlite3_open_v2(QFile::encodeName(partPath).constData(), &to, SQLITE_OPEN_READWRITE, nullptr)
                 != SQLITE_OK)
            error = sqliteError(to);
        else {
            sqlite3_busy_timeout(from, 5000);
            // The copy is a new file that is thrown away unless complete, and it is flushed to disk once at
            // the end: it needs no journal and no syncing on the way.
            sqlite3_exec(to, "PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF", nullptr, nullptr, nullptr);
            // One step copies every page under one read transaction: a snapshot of the committed data.
            sqlite3_backup *backup = sqlite3_backup_init(to, "main", from, "main");
            if (!backup)
                error = sqliteError(to);
            else {
                const int stepped = sqlite3_backup_step(backup, -1);
                const int finished = sqlite3_backup_finish(backup);
                if (stepped != SQLITE_DONE)
                    error = sqliteError(stepped == SQLITE_NOTADB || stepped == SQLITE_CORRUPT ? from : to, stepped);
                else if (finished != SQLITE_OK)
                    error = sqliteError(to);
                // A copy in WAL mode would need its -wal beside it; a rollback-journal file stands alone.
                else if (sqlite3_exec(to, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
                    error = sqliteError(to);
            }
        }
        sqlite3_close(from);
        if (sqlite3_close(to) != SQLITE_OK && error.isEmpty())
            error = sqliteError(to);
    }
    if (error.isEmpty())
        error = syncToDisk(partPath);
    if (error.isEmpty() && ::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(target).constData()) != 0)
        error = QString::fromLocal8Bit(std::strerror(errno));
    if (!error.isEmpty()) {
        QFile::remove(partPath + QStringLiteral("-journal"));
        return failed(error); // the temporary file goes with `part`
    }
    part.setAutoRemove(false);
    syncToDisk(targetInfo.absolutePath()); // the rename itself reaches the disk
    return {};
}

void setPasswordPrompt(PasswordPrompt prompt)
{
    passwordPrompt = std::move(prompt);
}

OpenResult open(const QString &path)
{
    close();
    if (ServerLocation::isServerUrl(path))
        return openServer(path);
    OpenResult result;
    const QFileInfo info(path);
    const bool exists = info.exists() && info.size() > 0;
    if (!exists && !info.exists() && !QDir().mkpath(info.absolutePath())) {
        result.error = QStringLiteral("无法创建文件夹“%1”。").arg(QDir::toNativeSeparators(info.absolutePath()));
        return result;
    }
    // Checked before anything is opened, so that a refused file gains no -wal or -shm beside it.
    result.error = checkWritable(path, info.exists());
    if (!result.error.isEmpty())
        return result;
    int version = Schema::CurrentVersion;
    if (exists) {
        result.error = verify(path);
        if (!result.error.isEmpty())
            return result;
        version = schemaVersion(path);
        if (version < Schema::CurrentVersion) {
            // The upgrade changes the file: a copy as it was comes first, and without one nothing is changed.
            QString error;
            result.backupPath = backupBeforeUpgrade(path, &error);
            if (result.backupPath.isEmpty()) {
                result.error = QStringLiteral("数据库需要升级，但升级前的备份没有成功，数据库没有改动。") + error;
                return result;
            }
        }
    } else {
        result.error = createDatabase(path);
        if (!result.error.isEmpty())
            return result;
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ConnectionName);
    db.setDatabaseName(path);
    if (!db.open()) {
        result.error = QStringLiteral("无法打开数据库“%1”：%2").arg(QDir::toNativeSeparators(path), db.lastError().text());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(ConnectionName);
        return result;
    }
    // WAL with full sync: a committed save survives a crash of the program and of the machine.
    const QStringList setup{QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=FULL"),
                            QStringLiteral("PRAGMA busy_timeout=5000")};
    QString error;
    bool ready = runAll(db, setup, &error);
    if (ready && version < Schema::CurrentVersion) {
        ready = upgrade(db, version, &result.upgrades, &error);
        if (!ready)
            error = QStringLiteral("升级失败，数据库保持原样（%1）").arg(error);
    }
    if (!ready) {
        result.error = QStringLiteral("无法准备数据库“%1”：%2").arg(QDir::toNativeSeparators(path), error);
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(ConnectionName);
        return result;
    }
    currentPath = path;
    currentEngine = Engine::SQLite;
    currentDisplay = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    result.ok = true;
    result.created = !exists;
    return result;
}

void close()
{
    Module1::clearStatementCache();
    if (QSqlDatabase::contains(ConnectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(ConnectionName);
    }
    currentPath.clear();
    currentDisplay.clear();
    sessionEnded = false;
}

bool isOpen()
{
    return QSqlDatabase::contains(ConnectionName) && QSqlDatabase::database(ConnectionName, false).isOpen();
}

bool connectionLost()
{
    if (currentEngine != Engine::PostgreSQL || currentPath.isEmpty() || !QSqlDatabase::contains(ConnectionName))
        return false;
    const QSqlDatabase db = connection();
    if (!db.isOpen() || sessionEnded)
        return true; // a reconnection that failed, or a session the server ended
    // libpq marks the connection bad once a statement or a notice check has found it gone.
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "PGconn*") != 0)
        return false;
    const PGconn *server = *static_cast<PGconn *const *>(handle.constData());
    return !server || PQstatus(server) == CONNECTION_BAD;
}

bool lostBy(const QSqlError &error)
{
    if (currentEngine != Engine::PostgreSQL || currentPath.isEmpty())
        return false;
    // Class 08: connection exceptions; 57P01-57P03: the server shutting down or ending the session.
    const QString state = error.nativeErrorCode();
    if (state.startsWith(QLatin1String("08")) || state == QLatin1String("57P01") || state == QLatin1String("57P02")
        || state == QLatin1String("57P03"))
        sessionEnded = true;
    return connectionLost();
}

QString reconnect()
{
    if (!connectionLost())
        return {};
    // The prepared statements belong to the lost connection.
    Module1::clearStatementCache();
    QSqlDatabase db = connection();
    db.close();
    sessionEnded = false;
    if (!db.open())
        return db.lastError().text();
    prepareServerConnection(db);
    return {};
}

QString path()
{
    return currentPath;
}

Engine engine()
{
    return currentEngine;
}

QString displayName()
{
    return currentDisplay;
}

QString insertionOrder()
{
    return currentEngine == Engine::PostgreSQL ? QStringLiteral("ctid") : QStringLiteral("rowid");
}

QSqlDatabase connection()
{
    return QSqlDatabase::database(ConnectionName, false);
}

} // namespace Database
