#include "data/databasefile.h"

#include "data/database.h"
#include "data/dates.h"
#include "data/filelock.h"
#include "data/migrations.h"
#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <optional>
#include <variant>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

// Everything that reads or writes a SQLite database file as a file: its checks, its creation, its copies.
// While the program has a database open, nothing but SQLite may open that file: POSIX locks belong to the
// process, and closing any descriptor of the file would drop SQLite's own locks on it.
namespace Database {
namespace {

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
        else // nothing a file's schema defines runs functions of the program's
            QSqlQuery(db).exec(QStringLiteral("PRAGMA trusted_schema=OFF"));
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
    const int primary = (code != SQLITE_OK && code != SQLITE_DONE ? code : db ? sqlite3_errcode(db) : SQLITE_NOMEM) & 0xff;
    if (primary == SQLITE_FULL)
        return DiskFull;
    if (code != SQLITE_OK && code != SQLITE_DONE)
        return QString::fromUtf8(sqlite3_errstr(code));
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("内存不足");
}

QString errnoText()
{
    return errno == ENOSPC ? DiskFull : QString::fromLocal8Bit(std::strerror(errno));
}

// Flushes a folder to the disk after a rename in it.
QString syncFolder(const QString &path)
{
    return syncToDisk(path);
}

// The file under a SQLite connection, as SQLite's own file layer has it open.
sqlite3_file *fileOf(sqlite3 *db)
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return nullptr;
    return file;
}

// Flushes a database file to the disk through the descriptor SQLite holds, not a new one of ours.
QString syncDatabase(sqlite3 *db)
{
    sqlite3_file *file = fileOf(db);
    if (!file)
        return QStringLiteral("无法写入磁盘");
    const int code = file->pMethods->xSync(file, SQLITE_SYNC_FULL);
    return code == SQLITE_OK ? QString() : sqliteError(db, code);
}

// Renames from to to unless to exists (errno EEXIST then). File systems without renameat2's flag get a
// hard link and the removal of the old name, which refuses an existing name as well.
bool renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

// The first 100 bytes of a file and its size, read through SQLite's file layer: a descriptor of ours on the
// database in use, once closed, would drop the locks SQLite holds on it.
QString readHeader(const QString &path, QByteArray *header, qint64 *size)
{
    sqlite3 *db = nullptr;
    QString error;
    // Opening reads nothing yet; the file is only opened.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = sqliteError(db);
    } else if (sqlite3_file *file = fileOf(db)) {
        sqlite3_int64 bytes = 0;
        header->fill('\0', 100);
        if (file->pMethods->xFileSize(file, &bytes) != SQLITE_OK)
            error = sqliteError(db);
        else {
            *size = bytes;
            const int read = file->pMethods->xRead(file, header->data(), int(std::min<sqlite3_int64>(bytes, 100)), 0);
            if (read != SQLITE_OK && read != SQLITE_IOERR_SHORT_READ)
                error = sqliteError(db, read);
            header->truncate(int(std::min<sqlite3_int64>(bytes, 100)));
        }
    } else
        error = QStringLiteral("无法读取");
    sqlite3_close(db);
    return error;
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
    const QString backup = newestBackup(path);
    return QStringLiteral("数据库文件“%1”已损坏，无法使用%2。请用最近的备份恢复：把备份文件复制到这里，替换这个文件。%3")
        .arg(shown(path), detail.isEmpty() ? QString() : QStringLiteral("（%1）").arg(detail),
             backup.isEmpty() ? QString() : QStringLiteral("最近的备份是“%1”。").arg(shown(backup)));
}

QString notOurs(const QString &path, const QString &detail)
{
    return QStringLiteral("文件“%1”不是本程序的数据库%2。").arg(shown(path), detail);
}

// What the file's first 100 bytes tell, read without opening it as a database: empty text when it may
// be a database of this program, otherwise why it is not one.
QString checkHeader(const QString &path)
{
    QByteArray header;
    qint64 size = 0;
    if (const QString error = readHeader(path, &header, &size); !error.isEmpty())
        return QStringLiteral("无法读取文件“%1”：%2。").arg(shown(path), error);
    if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3\0", 16)))
        return notOurs(path, QStringLiteral("（文件已损坏，或属于别的程序）"));
    const quint32 applicationId = bigEndian(header, 68, 4);
    if (applicationId != 0 && applicationId != quint32(ApplicationId))
        return notOurs(path, QStringLiteral("（它属于别的程序）"));
    // A copy cut short: the header names more pages than the file holds. The page count is only to be
    // trusted when the header says it is current, and when no log is beside the file: a log still to be
    // folded in can hold the pages the header already counts (a kill or a full disk during the folding).
    // SQLite then reads file and log together, and its own check judges them.
    if (QFileInfo(walPath(path)).size() > 0)
        return {};
    const quint32 pageSizeField = bigEndian(header, 16, 2);
    const qint64 pageSize = pageSizeField == 1 ? 65536 : pageSizeField;
    const quint32 pageCount = bigEndian(header, 28, 4);
    if (bigEndian(header, 92, 4) == bigEndian(header, 24, 4) && pageSize * pageCount > size)
        return damaged(path, QStringLiteral("文件不完整"));
    return {};
}

// A program killed right after it put its file into WAL mode can leave a log (or none yet) and a -shm that
// only a connection that may write can rebuild; a read-only look then fails ("attempt to write a readonly database"). For a file of this
// program (its application id) SQLite is let rebuild it once, before the checks; another program's file is
// left as it is.
void recoverLog(const QString &path)
{
    // Only a file in WAL mode (its header's read and write versions 2) has a log to rebuild.
    QByteArray header;
    qint64 size = 0;
    if (!readHeader(path, &header, &size).isEmpty() || header.size() < 100 || header[18] != 2
        || bigEndian(header, 68, 4) != quint32(ApplicationId))
        return;
    {
        ReadOnlyConnection probe(path);
        QSqlQuery query(probe.db);
        if (probe.error.isEmpty() && query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            return;
        const QSqlError error = probe.error.isEmpty() ? query.lastError() : probe.db.lastError();
        if ((error.nativeErrorCode().toInt() & 0xff) != SQLITE_READONLY)
            return;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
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

// Makes a new database with the full schema under a temporary name beside path, lets fill add its rows in
// the same transaction, and renames it into place once it is complete, so that an interrupted start or
// backup never leaves a half-made file behind. An empty file at path (nothing in it to lose) is replaced,
// any file when replace is set. Returns empty text, or why not (without naming path).
// How a new database takes its name: only where no file is (a first start), or as copies do.
enum class NewFile { Create };

QString buildDatabase(const QString &path, const FileFiller &fill, std::variant<NewFile, Placing> how,
                      QString *written = nullptr)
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
    // The commit above, in rollback-journal mode with full synchronisation, has flushed the file.
    if (!error.isEmpty())
        return error;
    const QByteArray from = QFile::encodeName(building);
    const QFileInfo existing(path);
    QString placed = path;
    bool renamed = false;
    const auto placing = std::holds_alternative<Placing>(how) ? std::get<Placing>(how) : std::optional<Placing>();
    if (placing == Placing::Replace || (existing.exists() && existing.size() == 0)) {
        renamed = ::rename(from.constData(), QFile::encodeName(path).constData()) == 0;
        if (!renamed)
            return errnoText();
    } else if (placing == Placing::Beside) {
        for (int n = 1; !renamed; ++n) {
            placed = info.absoluteDir().filePath(numberedName(info.fileName(), n));
            renamed = renameNoReplace(from, QFile::encodeName(placed));
            if (!renamed && errno != EEXIST)
                return errnoText();
        }
    } else if (!renameNoReplace(from, QFile::encodeName(path))) { // never over a file made meanwhile
        return errno == EEXIST ? QStringLiteral("文件已经存在") : errnoText();
    }
    if (written)
        *written = QFileInfo(placed).absoluteFilePath();
    temporary.setAutoRemove(false);
    syncFolder(info.absolutePath()); // the new name reaches the disk too
    return {};
}

QString createDatabase(const QString &path)
{
    const QString error = buildDatabase(path, {}, NewFile::Create);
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
// Exact: no column beyond the program's (hidden and generated ones included).
QString compareSchema(QSqlDatabase &db, int version, QSqlError *error, bool exact)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        *error = query.lastError();
        return query.lastError().databaseText();
    }
    // One statement for every table, its name bound, rather than one made for each.
    QSqlQuery info(db);
    info.setForwardOnly(true);
    if (!info.prepare(QStringLiteral("SELECT name FROM pragma_table_xinfo(?) ORDER BY cid"))) {
        *error = info.lastError();
        return info.lastError().databaseText();
    }
    for (const Schema::Table &table : Schema::tablesAt(version)) {
        info.bindValue(0, table.name);
        if (!info.exec()) {
            *error = info.lastError();
            return info.lastError().databaseText();
        }
        QStringList found;
        while (info.next())
            found << info.value(0).toString();
        info.finish();
        if (found.isEmpty())
            return QStringLiteral("缺少表 %1").arg(table.name);
        QStringList expected;
        for (const Schema::Column &column : table.columns)
            expected << column.name;
        bool same = found.size() >= expected.size();
        for (int i = 0; same && i < expected.size(); ++i)
            same = found[i].compare(expected[i], Qt::CaseInsensitive) == 0;
        if (!same)
            return QStringLiteral("表 %1 的列与本程序不符").arg(table.name);
        if (exact && found.size() > expected.size())
            return QStringLiteral("表 %1 中有本程序不认识的列“%2”").arg(table.name, found[expected.size()]);
    }
    return {};
}

// An index's definition as compared: letter case, quotes and spacing aside.
QString normalisedSql(QString sql)
{
    sql = sql.toLower().remove(QLatin1Char('"')).remove(QStringLiteral("if not exists"));
    return sql.remove(QRegularExpression(QStringLiteral("\\s+")));
}

// The indexes a database of this program has (name, table, definition), read off a new one in memory.
const QSet<QString> &ownIndexes()
{
    static const QSet<QString> indexes = [] {
        QSet<QString> found;
        const QString name = QStringLiteral("DuzudoSchemaModel");
        {
            QSqlDatabase model = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            model.setDatabaseName(QStringLiteral(":memory:"));
            if (model.open() && runAll(model, Schema::createStatements(), nullptr)) {
                QSqlQuery query(model);
                query.exec(QStringLiteral("SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'index'"));
                while (query.next())
                    found.insert(query.value(0).toString().toLower() + QLatin1Char('\n')
                                 + query.value(1).toString().toLower() + QLatin1Char('\n')
                                 + normalisedSql(query.value(2).toString()));
            }
            model.close();
        }
        QSqlDatabase::removeDatabase(name);
        return found;
    }();
    return indexes;
}

// The first thing in the file's schema that this program's schema does not have, named as the user reads it
// ("触发器“zz_wipe”"); empty when there is none. The file in use is only refused its triggers and views
// (they would run, or be read, as the program's own); a backup must hold nothing but the program's tables
// and indexes. Read from sqlite_master alone, before any row or view is read.
QString unknownObject(QSqlDatabase &db, int version, Check check, QSqlError *error)
{
    QStringList tables;
    for (const Schema::Table &table : Schema::tablesAt(version))
        tables << table.name.toLower();
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid"))) {
        *error = query.lastError();
        return {};
    }
    const bool exact = check == Check::Integrity;
    while (query.next()) {
        const QString type = query.value(0).toString();
        const QString name = query.value(1).toString();
        const QString table = query.value(2).toString().toLower();
        if (type == QLatin1String("trigger"))
            return QStringLiteral("触发器“%1”").arg(name);
        if (type == QLatin1String("view"))
            return QStringLiteral("视图“%1”").arg(name);
        if (!exact)
            continue;
        if (type == QLatin1String("table")) {
            // SQLite's own tables: statistics of ANALYZE, the counters of AUTOINCREMENT.
            static const QStringList internal{QStringLiteral("sqlite_stat1"), QStringLiteral("sqlite_stat4"),
                                              QStringLiteral("sqlite_sequence")};
            if (!tables.contains(name.toLower()) && !internal.contains(name.toLower()))
                return QStringLiteral("表“%1”").arg(name);
        } else if (type == QLatin1String("index")) {
            const bool automatic = query.value(3).isNull() && name.startsWith(QLatin1String("sqlite_autoindex_"))
                && tables.contains(table);
            const QString key = name.toLower() + QLatin1Char('\n') + table + QLatin1Char('\n')
                + normalisedSql(query.value(3).toString());
            if (!automatic && !ownIndexes().contains(key))
                return QStringLiteral("索引“%1”").arg(name);
        } else {
            return QStringLiteral("“%1”（%2）").arg(name, type);
        }
    }
    return {};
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

} // namespace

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

QString syncToDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errnoText();
    const bool synced = ::fsync(fd) == 0;
    const QString error = synced ? QString() : errnoText();
    ::close(fd);
    return error;
}

QString numberedName(const QString &name, int n)
{
    if (n <= 1)
        return name;
    const QFileInfo info(name);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return QStringLiteral("%1 (%2)%3").arg(info.completeBaseName()).arg(n).arg(suffix);
}

QString freeName(const QDir &folder, const QString &name)
{
    for (int n = 1;; ++n)
        if (const QString candidate = numberedName(name, n); !QFileInfo::exists(folder.filePath(candidate)))
            return candidate;
}

QString upgradeBackupName(const QString &databaseFile, const QDate &date)
{
    return Dates::toText(date) + UpgradeBackupLabel + QFileInfo(databaseFile).fileName();
}

QString backupBeforeUpgrade(const QString &databaseFile, QString *error)
{
    const QDir folder = QFileInfo(databaseFile).absoluteDir();
    // An upgrade cut short after its backup (the program killed before the commit) finds that backup again:
    // when it is whole and holds just what the file holds, it is the backup, and no other copy is made.
    const QString pattern = QStringLiteral("*") + UpgradeBackupLabel + QFileInfo(databaseFile).fileName();
    const QString numbered = QStringLiteral("*") + UpgradeBackupLabel + QFileInfo(databaseFile).completeBaseName()
        + QStringLiteral(" (*)*");
    const QFileInfoList earlier = folder.entryInfoList({pattern, numbered}, QDir::Files, QDir::Time);
    if (!earlier.isEmpty()) {
        const QString newest = earlier.first().absoluteFilePath();
        if (schemaVersion(newest) == schemaVersion(databaseFile) && verify(newest, Check::Integrity).isEmpty()
            && sameContent(newest, databaseFile)) {
            error->clear();
            return newest;
        }
    }
    QString written;
    *error = copyDatabase(databaseFile, folder.filePath(upgradeBackupName(databaseFile, QDate::currentDate())),
                          Placing::Beside, &written);
    return error->isEmpty() ? written : QString();
}

int schemaVersion(const QString &path)
{
    ReadOnlyConnection reader(path);
    QString error;
    return reader.error.isEmpty() ? versionOf(reader.db, &error) : -1;
}

QString verify(const QString &path, Check check, int *declaredVersion)
{
    if (declaredVersion)
        *declaredVersion = -1;
    QString problem = checkHeader(path);
    if (!problem.isEmpty())
        return problem;
    // The tables are compared on a read-only connection: it cannot fold a write-ahead log into the file
    // or delete it, so another program's file is left as it was.
    bool corrupt = false;
    QString unknown;
    {
        ReadOnlyConnection reader(path);
        problem = reader.error;
        corrupt = isCorrupt(reader.db.lastError());
        const int version = problem.isEmpty() ? versionOf(reader.db, &problem) : -1;
        if (declaredVersion)
            *declaredVersion = problem.isEmpty() ? version : -1;
        if (version > Schema::CurrentVersion)
            return QStringLiteral("数据库“%1”是由更新版本的本程序创建的（数据版本 %2，本程序只能打开版本 %3 及以前的数据库）。"
                                  "请使用新版本的程序打开它；文件没有任何改动。")
                .arg(shown(path))
                .arg(version)
                .arg(Schema::CurrentVersion);
        // The tables first (another program's database is told as such), then anything else the schema
        // holds, all before a row is read.
        QSqlError error;
        if (problem.isEmpty()) {
            problem = compareSchema(reader.db, version, &error, check == Check::Integrity);
            corrupt = isCorrupt(error);
        }
        if (problem.isEmpty()) {
            unknown = unknownObject(reader.db, version, check, &error);
            if (error.isValid()) {
                problem = error.databaseText();
                corrupt = isCorrupt(error);
            }
        }
        if (problem.isEmpty() && unknown.isEmpty() && check == Check::Integrity) {
            problem = integrityProblem(reader.db);
            corrupt = !problem.isEmpty();
            if (corrupt) // its own words say it is damaged: only the detail is kept
                problem = problem.section(QStringLiteral("（"), 1).chopped(1);
        }
    }
    if (!unknown.isEmpty())
        return check == Check::Integrity
            ? QStringLiteral("备份卡“%1”中含有本程序不认识的%2，不能用来恢复。").arg(shown(path), unknown)
            : QStringLiteral("数据库文件“%1”中含有本程序不认识的%2，本程序不打开它：它会在保存时自行改动数据。"
                             "请用最近的备份恢复。").arg(shown(path), unknown);
    if (problem.isEmpty())
        return {};
    return corrupt ? damaged(path, problem) : notOurs(path, QStringLiteral("：") + problem);
}

QList<qint64> rowCounts(const QString &path, const QStringList &tables)
{
    QStringList names = tables;
    if (names.isEmpty())
        for (const Schema::Table &table : Schema::tables())
            names << table.name;
    QList<qint64> counts;
    ReadOnlyConnection reader(path);
    const QStringList present = reader.error.isEmpty() ? reader.db.tables() : QStringList();
    for (const QString &asked : names) {
        // A table's name cannot be bound: only the schema's own spelling of one of its tables reaches the
        // statement (an unknown name stops the program at once).
        const QString &name = Schema::table(asked).name;
        // A table a file's older version did not have yet holds no rows (the upgrade makes it empty).
        if (reader.error.isEmpty() && !present.contains(name, Qt::CaseInsensitive)) {
            counts << 0;
            continue;
        }
        QSqlQuery query(reader.db);
        const bool read = reader.error.isEmpty()
            && query.exec(QStringLiteral("SELECT count(*) FROM ") + quoted(name)) && query.next();
        counts << (read ? query.value(0).toLongLong() : -1);
    }
    return counts;
}

QString writeDatabase(const QString &target, const FileFiller &fill, Placing placing, QString *written)
{
    return buildDatabase(target, fill, placing, written);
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

QString copyDatabase(const QString &source, const QString &target, Placing placing, QString *written,
                     const std::function<QString()> &beforeReplace)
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
    // below cannot turn into a copy). Its name ends in six letters or digits, which the start of the program
    // recognises when a killed copy left it behind.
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
                else
                    error = syncDatabase(to);
            }
        }
        sqlite3_close(from);
        if (sqlite3_close(to) != SQLITE_OK && error.isEmpty())
            error = sqliteError(to);
    }
    if (error.isEmpty() && beforeReplace)
        error = beforeReplace();
    QString placed = target;
    if (error.isEmpty()) {
        const QByteArray from = QFile::encodeName(partPath);
        if (placing == Placing::Replace) {
            if (::rename(from.constData(), QFile::encodeName(target).constData()) != 0)
                error = errnoText();
        } else {
            // Never over another file, even one made between looking for a free name and taking it: the
            // name is taken by a rename that refuses an existing one, and the next " (n)" is tried then.
            const QDir folder = targetInfo.absoluteDir();
            for (int n = 1;; ++n) {
                placed = folder.filePath(numberedName(targetInfo.fileName(), n));
                if (renameNoReplace(from, QFile::encodeName(placed)))
                    break;
                if (errno != EEXIST) {
                    error = errnoText();
                    break;
                }
            }
        }
    }
    if (!error.isEmpty()) {
        QFile::remove(partPath + QStringLiteral("-journal"));
        return failed(error); // the temporary file goes with `part`
    }
    part.setAutoRemove(false);
    syncFolder(targetInfo.absolutePath()); // the rename itself reaches the disk
    if (written)
        *written = QFileInfo(placed).absoluteFilePath();
    return {};
}

OpenResult openFile(const QString &path, FileLock &lock)
{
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
    // One program per file: a second one would write the same file, and a restore made in one would replace
    // the file under the other.
    QString lockError;
    switch (lock.take(path, &lockError)) {
    case FileLock::Result::Taken:
        break;
    case FileLock::Result::HeldElsewhere:
        result.error = FileLock::heldElsewhereMessage(path);
        return result;
    case FileLock::Result::Failed:
        result.error = QStringLiteral("无法锁定数据库文件“%1”：%2。").arg(shown(path), lockError);
        return result;
    }
    removeLeftovers(path);
    // A log left beside the file, or the mark of a program that did not close the database, tells of an
    // unclean end: every page is looked at once SQLite has folded the log in.
    const bool uncleanEnd = exists && (lock.uncleanEnd() || QFileInfo(walPath(path)).size() > 0);
    if (exists)
        recoverLog(path);
    int version = Schema::CurrentVersion;
    if (exists) {
        // The version is read on the connection that checks the file rather than on one of its own.
        result.error = verify(path, Check::Schema, &version);
        if (!result.error.isEmpty())
            return result;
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
    const auto refuse = [&](const QString &why) {
        result.error = why;
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(ConnectionName);
        return result;
    };
    if (!db.open())
        return refuse(QStringLiteral("无法打开数据库“%1”：%2").arg(QDir::toNativeSeparators(path), db.lastError().text()));
    // WAL with full sync: a committed save survives a crash of the program and of the machine.
    const QStringList setup{QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("PRAGMA synchronous=FULL"),
                            QStringLiteral("PRAGMA busy_timeout=5000")};
    QString error;
    bool ready = runAll(db, setup, &error);
    if (ready && uncleanEnd) {
        QSqlQuery check(db);
        const bool checked = check.exec(QStringLiteral("PRAGMA quick_check")) && check.next();
        const QString first = checked ? check.value(0).toString() : check.lastError().databaseText();
        if (first != QLatin1String("ok"))
            return refuse(damaged(path, first));
    }
    if (ready && version < Schema::CurrentVersion) {
        ready = upgrade(db, version, &result.upgrades, &error);
        if (!ready)
            error = QStringLiteral("升级失败，数据库保持原样（%1）").arg(error);
    }
    if (!ready)
        return refuse(QStringLiteral("无法准备数据库“%1”：%2").arg(QDir::toNativeSeparators(path), error));
    lock.markOpen();
    result.ok = true;
    result.created = !exists;
    return result;
}

QStringList removeLeftovers(const QString &path)
{
    const QFileInfo info(path);
    const QDir folder = info.absoluteDir();
    // ".<name>.XXXXXX" as the copies and new files are made, the name being the file's own or one of its
    // backups' ("2024-05-01备份卡Duzudo.db", "… (2).db" included); SQLite's journal of such a file too.
    const QFileInfo name(info.fileName());
    const QString base = QRegularExpression::escape(name.completeBaseName());
    const QString suffix = name.suffix().isEmpty() ? QString() : QRegularExpression::escape(QLatin1Char('.') + name.suffix());
    const QRegularExpression ours(QStringLiteral("^\\.(.*%1( \\(\\d+\\))?%2)\\.[A-Za-z0-9]{6}(-journal)?$").arg(base, suffix));
    QStringList removed;
    const QStringList hidden = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &file : hidden) {
        if (!file.startsWith(QLatin1Char('.')) || !ours.match(file).hasMatch())
            continue;
        if (QFile::remove(folder.filePath(file)))
            removed << folder.filePath(file);
    }
    return removed;
}

QString newestBackup(const QString &path)
{
    const QFileInfo info(path);
    const QFileInfoList backups = info.absoluteDir().entryInfoList(
        {QStringLiteral("*备份卡*") + info.completeBaseName() + QStringLiteral("*")}, QDir::Files, QDir::Time);
    for (const QFileInfo &backup : backups)
        if (backup.absoluteFilePath() != info.absoluteFilePath() && backup.size() > 0)
            return backup.absoluteFilePath();
    return {};
}

bool sameContent(const QString &a, const QString &b)
{
    ReadOnlyConnection first(a);
    ReadOnlyConnection second(b);
    if (!first.error.isEmpty() || !second.error.isEmpty())
        return false;
    QString error;
    const int version = versionOf(first.db, &error);
    if (version < 1 || version != versionOf(second.db, &error))
        return false;
    for (const Schema::Table &table : Schema::tablesAt(version)) {
        const QString sql = QStringLiteral("SELECT * FROM ") + quoted(table.name) + QStringLiteral(" ORDER BY rowid");
        QSqlQuery left(first.db);
        QSqlQuery right(second.db);
        left.setForwardOnly(true);
        right.setForwardOnly(true);
        if (!left.exec(sql) || !right.exec(sql))
            return false;
        const int columns = int(table.columns.size());
        for (;;) {
            const bool more = left.next();
            if (more != right.next())
                return false;
            if (!more)
                break;
            for (int c = 0; c < columns; ++c)
                if (left.value(c) != right.value(c))
                    return false;
        }
    }
    return true;
}

} // namespace Database
