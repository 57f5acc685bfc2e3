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

#include <QDeadlineTimer>

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace ServerDatabase {
namespace {

using Database::ApplicationId;
using Database::Engine;
using Database::ConnectionName;
using Database::OpenResult;
using Database::runAll;

// SQL text: ", schema" naming the schema citext was installed in, when it is neither public nor pg_catalog
// (an administrator may keep extensions apart); empty otherwise. Its functions and operators make text
// compare without regard to letter case, so they must be found.
const QString CitextSchemaSuffix = QStringLiteral(
    "coalesce((select ', ' || pg_catalog.quote_ident(n.nspname) from pg_catalog.pg_extension e "
    "join pg_catalog.pg_namespace n on n.oid = e.extnamespace "
    "where e.extname = 'citext' and n.nspname not in ('public', 'pg_catalog')), '')");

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
// Columns a later version added to a table that is there are listed in missingColumns, as (table, column).
QString compareServerSchema(QSqlDatabase &db, bool *empty, QList<Schema::Table> *missing,
                            QList<QPair<QString, Schema::Column>> *missingColumns)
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
    missingColumns->clear();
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
        bool same = have.size() <= table.columns.size();
        for (int i = 0; same && i < have.size(); ++i)
            same = have[i].first == Schema::serverName(table.columns[i].name)
                   && have[i].second == Schema::serverTypeName(table.columns[i]);
        // Only columns a later version added may be missing, at the end.
        for (qsizetype i = have.size(); same && i < table.columns.size(); ++i)
            same = table.columns[i].since > table.since;
        if (!same)
            return QStringLiteral("表 %1 的列与本程序不符").arg(table.name);
        for (qsizetype i = have.size(); i < table.columns.size(); ++i)
            missingColumns->append({table.name, table.columns[i]});
    }
    return {};
}

// The indexes of the program's schema, by name.
QString existingIndexes(QSqlDatabase &db, QStringList *names)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select indexname from pg_catalog.pg_indexes where schemaname = 'public'")))
        return query.lastError().text();
    while (query.next())
        *names << query.value(0).toString();
    return {};
}

// What upgrading a server database that lacks tables of later versions does, as the user is told.
QStringList upgradeSummaries(const QList<Schema::Table> &missing, const QList<QPair<QString, Schema::Column>> &missingColumns)
{
    QList<int> versions;
    for (const Schema::Table &table : missing)
        versions << table.since;
    for (const auto &added : missingColumns)
        versions << added.second.since;
    QStringList done;
    for (const Migrations::Step &step : Migrations::steps())
        if (versions.contains(step.version) && !done.contains(step.summary))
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
    // What is made goes into the program's schema, and citext is found wherever it was installed; pg_catalog
    // is searched first without being named (naming it first would make it the schema things are made in).
    if (!runAll(db, {QStringLiteral("BEGIN"), QStringLiteral("SET LOCAL client_min_messages = warning"),
                     QStringLiteral("SELECT pg_catalog.set_config('search_path', 'public' || ") + CitextSchemaSuffix
                         + QStringLiteral(", true)")},
                &error))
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
    QList<QPair<QString, Schema::Column>> missingColumns;
    error = compareServerSchema(db, &empty, &missing, &missingColumns);
    QStringList work;
    if (error.isEmpty() && empty)
        work = Schema::createStatements(Schema::CurrentVersion, Engine::PostgreSQL);
    else if (error.isEmpty()) {
        for (const Schema::Table &table : missing)
            work << Schema::createStatements(table, Engine::PostgreSQL);
        for (const auto &[table, column] : missingColumns)
            work << Schema::addColumnStatement(table, column, Engine::PostgreSQL);
        // Indexes a later version added to existing tables. Only those missing are made: CREATE INDEX takes a
        // lock on its table even when the index exists, which would queue this start behind every open save
        // and every other computer's work behind it; and a user without the owner's rights could not.
        QStringList existing;
        error = existingIndexes(db, &existing);
        // Every table of this version, the later ones too (a table made above has its indexes already).
        for (const Schema::Table &table : Schema::tablesAt()) {
            const bool made = std::any_of(missing.begin(), missing.end(),
                                          [&](const Schema::Table &m) { return m.name == table.name; });
            if (made)
                continue;
            for (const Schema::Index &index : Schema::indexStatements(table, Engine::PostgreSQL))
                if (!existing.contains(index.name))
                    work << index.before << index.sql;
        }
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
    *upgrades = upgradeSummaries(missing, missingColumns);
    return {};
}

} // namespace

namespace {

// The settings of each of the program's sessions, made before anything else runs on it. Statements find
// the server's own functions and operators first and then the program's tables: nothing another role
// creates elsewhere (a schema named after the user, say) is picked in their place. A save waiting for
// another computer's gives up after a while, with a message, rather than hanging; a transaction left open
// by a computer that stopped answering is ended by the server a minute later, with its locks.
QString configureSession(QSqlDatabase &db)
{
    QString error;
    runAll(db,
           {QStringLiteral("SELECT pg_catalog.set_config('search_path', 'pg_catalog, public' || ") + CitextSchemaSuffix
                + QStringLiteral(", false)"),
            QStringLiteral("SET lock_timeout = '15s'"), QStringLiteral("SET idle_in_transaction_session_timeout = '60s'")},
           &error);
    return error;
}

// Whether the server refused the connection for want of the right password, asked in a connection of
// libpq's own: the driver keeps neither its connection nor the SQLSTATE after a failed open, and the text of
// its message is in the user's language. Returns false also when the server could not be asked.
bool refusedPassword(const ServerLocation &location, const QString &password)
{
    PGconn *server = PQconnectStart(location.connectionString(password).constData());
    if (!server)
        return false;
    // The server's refusal then names its SQLSTATE, whatever the language of the messages.
    PQsetErrorVerbosity(server, PQERRORS_SQLSTATE);
    int timeout = 10;
    for (const QString &option : location.options)
        if (option.startsWith(QLatin1String("connect_timeout='")))
            timeout = std::max(2, option.mid(17).chopped(1).toInt());
    const QDeadlineTimer deadline{std::chrono::seconds(timeout)};
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (PQstatus(server) != CONNECTION_BAD && state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED
           && !deadline.hasExpired()) {
        pollfd wait{PQsocket(server), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (::poll(&wait, 1, int(std::max<qint64>(1, deadline.remainingTime()))) < 0 && errno != EINTR)
            break;
        state = PQconnectPoll(server);
    }
    // No password given though one is wanted; or one given and refused (28P01, invalid_password).
    const bool refused = PQstatus(server) == CONNECTION_BAD
                         && (PQconnectionNeedsPassword(server)
                             || QString::fromUtf8(PQerrorMessage(server)).contains(QLatin1String("28P01")));
    PQfinish(server);
    return refused;
}

// How often a password is asked for at start before the program gives up.
constexpr int PasswordAttempts = 3;

} // namespace

QString prepareConnection(QSqlDatabase &db)
{
    if (const QString error = configureSession(db); !error.isEmpty())
        return error;
    ServerNotices::listen(db);
    return {};
}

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
    // libpq found no password in ~/.pgpass, or the server refused the one it found or was given: ask again,
    // a few times.
    for (int asked = 0; !opened && passwordPrompt && refusedPassword(location, db.password()); ++asked) {
        const std::optional<QString> password = asked < PasswordAttempts ? passwordPrompt(shown, asked > 0) : std::nullopt;
        if (!password) {
            result.error = asked < PasswordAttempts
                               ? QStringLiteral("没有输入%1的密码，程序不连接。").arg(shown)
                               : QStringLiteral("%2次输入的%1的密码都不对，程序不连接。").arg(shown).arg(PasswordAttempts);
            db = QSqlDatabase();
            dropConnection();
            return result;
        }
        db.setPassword(*password);
        opened = db.open();
    }
    if (!opened) {
        result.error = QStringLiteral("无法连接%1：%2").arg(shown, db.lastError().text());
        db = QSqlDatabase();
        dropConnection();
        return result;
    }
    // The session's settings come first, so that the start waits for no other computer without limit: the
    // schema's check gives up after the lock timeout, or the statement timeout, with a message.
    QString problem = configureSession(db);
    if (problem.isEmpty())
        runAll(db, {QStringLiteral("SET statement_timeout = '30s'")}, &problem);
    bool created = false;
    if (problem.isEmpty())
        problem = prepareServerSchema(db, &created, &result.upgrades);
    if (problem.isEmpty())
        runAll(db, {QStringLiteral("RESET statement_timeout")}, &problem);
    if (!problem.isEmpty()) {
        result.error = QStringLiteral("%1不是本程序的数据库：%2。").arg(shown, problem);
        db = QSqlDatabase();
        dropConnection();
        return result;
    }
    ServerNotices::listen(db);
    *display = shown;
    result.ok = true;
    result.created = created;
    return result;
}

bool connectionBad(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    // The driver names the type as libpq's header spells it inside ("pg_conn*").
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return false;
    const PGconn *server = *static_cast<PGconn *const *>(handle.constData());
    return !server || PQstatus(server) == CONNECTION_BAD;
}

} // namespace ServerDatabase
