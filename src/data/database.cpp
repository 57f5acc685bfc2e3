#include "data/database.h"

#include "data/filelock.h"
#include "data/gateway.h"
#include "data/serverdatabase.h"
#include "data/serverlocation.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

// The one open connection the rest of the program uses, on a file or a server.
namespace Database {
namespace {

QString currentPath;
Engine currentEngine = Engine::SQLite;
QString currentDisplay;
PasswordPrompt passwordPrompt;
bool sessionEnded = false; // the server said it ended the session; libpq may not have noticed yet
FileLock fileLock;         // the hold on the database file in use, kept when it is closed for a restore

} // namespace

QString defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/') + FileName;
}

void setPasswordPrompt(PasswordPrompt prompt)
{
    passwordPrompt = std::move(prompt);
}

OpenResult open(const QString &path)
{
    close();
    if (ServerLocation::isServerUrl(path)) {
        QString display;
        OpenResult result = ServerDatabase::open(path, passwordPrompt, &display);
        if (result.ok) {
            currentPath = path;
            currentEngine = Engine::PostgreSQL;
            currentDisplay = display;
        }
        return result;
    }
    OpenResult result = openFile(path, fileLock);
    if (!result.ok)
        fileLock.releaseRefused();
    if (result.ok) {
        currentPath = path;
        currentEngine = Engine::SQLite;
        currentDisplay = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    }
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
    // The last connection's close folds the log into the file and removes it: a log still there (a full
    // disk) leaves the mark of an unclean end for the next start.
    if (fileLock.held() && !QFileInfo::exists(walPath(fileLock.databasePath())))
        fileLock.markClosed();
    currentPath.clear();
    currentDisplay.clear();
    sessionEnded = false;
}

QString checkpoint()
{
    if (!isOpen() || currentEngine != Engine::SQLite)
        return {};
    QSqlQuery query(connection());
    if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) || !query.next()) {
        const QSqlError error = query.lastError();
        return (error.nativeErrorCode().toInt() & 0xff) == 13 ? DiskFull : error.databaseText(); // SQLITE_FULL
    }
    // busy: another connection reads or writes and the log could not be folded in whole.
    if (query.value(0).toInt() != 0)
        return QStringLiteral("数据库正被其他程序使用，请关闭它后再恢复");
    return {};
}

bool holdsFileLock(const QString &path)
{
    return fileLock.held() && fileLock.databasePath() == QFileInfo(path).absoluteFilePath();
}

void releaseFileLock()
{
    if (isOpen() && currentEngine == Engine::SQLite)
        close();
    fileLock.release();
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
    return ServerDatabase::connectionBad(db);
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
    return ServerDatabase::prepareConnection(db);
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
