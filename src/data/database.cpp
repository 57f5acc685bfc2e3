#include "data/database.h"

#include "data/gateway.h"
#include "data/schema.h"
#include "data/serverlocation.h"
#include "data/servernotices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace Database {
namespace {

QString currentPath;
Engine currentEngine = Engine::SQLite;
QString currentDisplay;
PasswordPrompt passwordPrompt;

// Marks a file as this program's database (SQLite's application_id) and records the schema version.
constexpr int ApplicationId = 0x5A4F5244; // "ZORD"
constexpr int SchemaVersion = 1;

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

// Flushes a file (or a folder, after a rename in it) to the disk.
QString syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    const bool synced = ::fsync(fd) == 0;
    const QString error = synced ? QString() : QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return error;
}

bool looksLikeSqlite(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() == 0)
        return true; // SQLite reads an empty file as an empty database
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

// Compares the tables of an open connection with the program's schema; empty text when they match.
QString compareSchema(QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return query.lastError().databaseText();
    for (const Schema::Table &table : Schema::tables()) {
        QSqlQuery info(db);
        if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table.name))))
            return info.lastError().databaseText();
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


void dropConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(ConnectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(ConnectionName);
}

// The tables of the server database's own schema, with their columns and types, compared with the
// program's; empty text when they match.
QString compareServerSchema(QSqlDatabase &db, bool *empty)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select table_name from information_schema.tables "
                                   "where table_schema = current_schema() order by table_name")))
        return query.lastError().text();
    QStringList found;
    while (query.next())
        found << query.value(0).toString();
    *empty = found.isEmpty();
    if (found.isEmpty())
        return {};
    QStringList expected;
    for (const Schema::Table &table : Schema::tables())
        expected << Schema::serverName(table.name);
    for (const QString &name : found)
        if (!expected.contains(name))
            return QStringLiteral("含有别的表 %1").arg(name);
    for (const Schema::Table &table : Schema::tables()) {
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

// Gives an empty server database the program's schema, in one transaction. Two computers starting on the
// same new database at once take turns: the second finds the tables made and checks them instead.
QString createServerSchema(QSqlDatabase &db)
{
    QStringList statements{QStringLiteral("BEGIN"),
                           QStringLiteral("select pg_advisory_xact_lock(%1)").arg(ApplicationId)};
    QString error;
    if (!runAll(db, statements, &error))
        return error;
    bool empty = false;
    error = compareServerSchema(db, &empty);
    if (error.isEmpty() && empty && !runAll(db, Schema::createStatements(Engine::PostgreSQL), &error)) {
        runAll(db, {QStringLiteral("ROLLBACK")}, nullptr);
        return error;
    }
    if (!error.isEmpty()) {
        runAll(db, {QStringLiteral("ROLLBACK")}, nullptr);
        return error;
    }
    return runAll(db, {QStringLiteral("COMMIT")}, &error) ? QString() : error;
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
    bool empty = false;
    QString problem = compareServerSchema(db, &empty);
    if (problem.isEmpty() && empty)
        problem = createServerSchema(db);
    if (!problem.isEmpty()) {
        result.error = QStringLiteral("%1不是本程序的数据库：%2。").arg(shown, problem);
        db = QSqlDatabase();
        dropConnection();
        return result;
    }
    // A save waiting for another computer's gives up after a while, with a message, rather than hanging.
    runAll(db, {QStringLiteral("SET lock_timeout = '15s'")}, nullptr);
    ServerNotices::listen(db);
    currentPath = url;
    currentEngine = Engine::PostgreSQL;
    currentDisplay = shown;
    result.ok = true;
    result.created = empty;
    return result;
}

} // namespace

QString defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/') + FileName;
}

QString verify(const QString &path, Check check)
{
    const QString prefix = QStringLiteral("文件“%1”不是本程序的数据库").arg(shown(path));
    if (!looksLikeSqlite(path))
        return prefix + QStringLiteral("（文件已损坏，或属于别的程序）。");
    QString problem;
    {
        ReadOnlyConnection reader(path);
        problem = reader.error;
        if (problem.isEmpty() && check == Check::Integrity)
            problem = integrityProblem(reader.db);
        if (problem.isEmpty())
            problem = compareSchema(reader.db);
    }
    return problem.isEmpty() ? QString() : prefix + QStringLiteral("：") + problem + QStringLiteral("。");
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
        error = syncFile(partPath);
    if (error.isEmpty() && ::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(target).constData()) != 0)
        error = QString::fromLocal8Bit(std::strerror(errno));
    if (!error.isEmpty()) {
        QFile::remove(partPath + QStringLiteral("-journal"));
        return failed(error); // the temporary file goes with `part`
    }
    part.setAutoRemove(false);
    syncFile(targetInfo.absolutePath()); // the rename itself reaches the disk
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
    const bool exists = info.exists();
    if (exists) {
        result.error = verify(path);
        if (!result.error.isEmpty())
            return result;
    } else if (!QDir().mkpath(info.absolutePath())) {
        result.error = QStringLiteral("无法创建文件夹“%1”。").arg(QDir::toNativeSeparators(info.absolutePath()));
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
    QStringList setup{QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=FULL"),
                      QStringLiteral("PRAGMA busy_timeout=5000")};
    if (!exists) {
        setup << QStringLiteral("PRAGMA application_id=%1").arg(ApplicationId)
              << QStringLiteral("PRAGMA user_version=%1").arg(SchemaVersion) << QStringLiteral("BEGIN")
              << Schema::createStatements(Engine::SQLite) << QStringLiteral("COMMIT");
    }
    QString error;
    if (!runAll(db, setup, &error)) {
        result.error = QStringLiteral("无法准备数据库“%1”：%2").arg(QDir::toNativeSeparators(path), error);
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(ConnectionName);
        if (!exists)
            QFile::remove(path);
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
}

bool isOpen()
{
    return QSqlDatabase::contains(ConnectionName) && QSqlDatabase::database(ConnectionName, false).isOpen();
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
