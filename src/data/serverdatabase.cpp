#include "data/serverdatabase.h"

#include "data/databasefile.h"
#include "data/migrations.h"
#include "data/schema.h"
#include "data/serverlocation.h"
#include "data/servernotices.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>

namespace ServerDatabase {
namespace {

using Database::ApplicationId;
using Database::Engine;
using Database::ConnectionName;
using Database::OpenResult;
using Database::runAll;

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

} // namespace

void prepareConnection(QSqlDatabase &db)
{
    // A save waiting for another computer's gives up after a while, with a message, rather than hanging.
    runAll(db, {QStringLiteral("SET lock_timeout = '15s'")}, nullptr);
    ServerNotices::listen(db);
}

namespace {

bool needsPassword(const QSqlError &error)
{
    const QString text = error.databaseText() + error.driverText();
    return text.contains(QLatin1String("no password supplied"))
           || text.contains(QLatin1String("password authentication failed"));
}

} // namespace

OpenResult open(const QString &url, const Database::PasswordPrompt &passwordPrompt, QString *display)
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
    prepareConnection(db);
    *display = shown;
    result.ok = true;
    result.created = created;
    return result;
}

bool connectionBad(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "PGconn*") != 0)
        return false;
    const PGconn *server = *static_cast<PGconn *const *>(handle.constData());
    return !server || PQstatus(server) == CONNECTION_BAD;
}

} // namespace ServerDatabase
