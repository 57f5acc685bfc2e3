#include "data/database.h"

#include "data/gateway.h"
#include "data/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

namespace Database {
namespace {

QString currentPath;

// Marks a file as this program's database (SQLite's application_id) and records the schema version.
constexpr int ApplicationId = 0x5A4F5244; // "ZORD"
constexpr int SchemaVersion = 1;

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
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
            *error = query.lastError().text();
            return false;
        }
    }
    return true;
}

} // namespace

QString defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/') + FileName;
}

QString verify(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const QString prefix = QStringLiteral("文件“%1”不是本程序的数据库").arg(shown);
    if (!looksLikeSqlite(path))
        return prefix + QStringLiteral("（文件已损坏，或属于别的程序）。");
    QString problem;
    {
        const QString name = QStringLiteral("DuzudoVerify");
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            problem = db.lastError().text();
        else
            problem = compareSchema(db);
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    return problem.isEmpty() ? QString() : prefix + QStringLiteral("：") + problem + QStringLiteral("。");
}

OpenResult open(const QString &path)
{
    OpenResult result;
    close();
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
              << Schema::createStatements() << QStringLiteral("COMMIT");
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
}

bool isOpen()
{
    return QSqlDatabase::contains(ConnectionName) && QSqlDatabase::database(ConnectionName, false).isOpen();
}

QString path()
{
    return currentPath;
}

QSqlDatabase connection()
{
    return QSqlDatabase::database(ConnectionName, false);
}

} // namespace Database
