#pragma once

// The PostgreSQL side of the benchmarks (--postgresql URL): the program's connection to a server database
// that holds none of its records yet, and the raw libpq work the figures are compared with. The benchmark
// fills the database and empties its tables again at the end, so it never runs on a database with records.
#include "data/database.h"
#include "data/gateway.h"
#include "data/schema.h"
#include "rawsqlite.h"
#include "testserver.h"

#include <QCoreApplication>
#include <QStringList>
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace BenchServer {

// The URL after --postgresql, or nothing when the flag is absent. Without a URL after it: the tests'
// throwaway cluster (testserver.h), made for this run.
inline std::optional<QString> urlArgument()
{
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--postgresql"));
    if (at < 0)
        return std::nullopt;
    if (at + 1 < arguments.size() && !arguments[at + 1].startsWith(QLatin1String("--")))
        return arguments[at + 1];
    const QString url = TestServer::url();
    if (url.isEmpty()) {
        std::fprintf(stderr, "no PostgreSQL server: %s\n", qPrintable(TestServer::unavailableReason()));
        std::exit(1);
    }
    TestServer::resetDatabase();
    return url;
}

// Opens the server database as the program does (making the tables in an empty one). Returns an empty text,
// or why the benchmark cannot run there: a database with records of this program is left alone.
inline QString open(const QString &url)
{
    const Database::OpenResult opened = Database::open(url);
    if (!opened.ok)
        return opened.error;
    for (const Schema::Table &table : Schema::tables()) {
        const auto rows = Module1::ExecuteSQL(
            QStringLiteral("select count(*) from \"%1\"").arg(Schema::serverName(table.name)));
        if (!rows || rows->value(0, 0).toLongLong() != 0)
            return QStringLiteral("the database holds records of the program (table %1); the benchmark needs one "
                                  "without any, and empties the tables it fills")
                .arg(table.name);
    }
    return {};
}

// Copies every row of a table of a database file into the server database, in one transaction, many rows
// to a statement.
inline bool copyTable(const QString &file, const QString &table)
{
    sqlite3 *source = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &source, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *rows = nullptr;
    sqlite3_prepare_v2(source, QStringLiteral("select * from %1").arg(table).toUtf8().constData(), -1, &rows, nullptr);
    const int columns = sqlite3_column_count(rows);
    constexpr int PerStatement = 200;
    const QString marks = QLatin1Char('(') + QStringList(columns, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    const auto insert = [&](int count) {
        return QStringLiteral("insert into %1 values ").arg(table) + QStringList(count, marks).join(QLatin1Char(','));
    };
    const QString full = insert(PerStatement);
    Transaction transaction;
    QVariantList values;
    bool ok = transaction.isActive();
    while (ok && sqlite3_step(rows) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(rows, c)) {
            case SQLITE_NULL: values << QVariant(); break;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT: values << sqlite3_column_double(rows, c); break;
            default: values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows, c)));
            }
        }
        if (values.size() == PerStatement * columns) {
            ok = Module1::ExecuteCommand(full, values);
            values.clear();
        }
    }
    if (ok && !values.isEmpty())
        ok = Module1::ExecuteCommand(insert(int(values.size() / columns)), values);
    sqlite3_finalize(rows);
    sqlite3_close(source);
    return ok && transaction.commit() && Module1::ExecuteCommand(QStringLiteral("analyze ") + table);
}

// Empties the tables the benchmark filled.
inline void empty(const QStringList &tables)
{
    for (const QString &table : tables)
        Module1::ExecuteCommand(QStringLiteral("delete from %1").arg(table));
}

// The gateway's "?" marks as libpq's $1, $2 …
inline std::string numbered(const QString &sql)
{
    QString out;
    int n = 0;
    for (QChar c : sql)
        out += c == QLatin1Char('?') ? QStringLiteral("$%1").arg(++n) : QString(c);
    return out.toStdString();
}

// A libpq connection of its own, as a program using the C API directly would have.
class Raw {
public:
    explicit Raw(const QString &url)
        : m_connection(PQconnectdb(url.toUtf8().constData()))
    {
        if (PQstatus(m_connection) != CONNECTION_OK) {
            std::fprintf(stderr, "raw connection: %s", PQerrorMessage(m_connection));
            std::exit(1);
        }
    }
    ~Raw() { PQfinish(m_connection); }
    Raw(const Raw &) = delete;
    Raw &operator=(const Raw &) = delete;

    PGconn *connection() const { return m_connection; }

    // Runs a command, or a statement prepared under name with text values (nullptr for NULL).
    bool run(const char *sql) { return check(PQexec(m_connection, sql)); }
    bool prepare(const char *name, const std::string &sql)
    {
        return check(PQprepare(m_connection, name, sql.c_str(), 0, nullptr));
    }
    bool runPrepared(const char *name, const std::vector<const char *> &values)
    {
        return check(PQexecPrepared(m_connection, name, int(values.size()), values.data(), nullptr, nullptr, 0));
    }

    // Runs a query (with at most one text parameter) and reads every cell of every row into values of its
    // own, numbers as numbers; returns the row count.
    size_t read(const std::string &sql, const char *parameter = nullptr)
    {
        PGresult *result = PQexecParams(m_connection, sql.c_str(), parameter ? 1 : 0, nullptr,
                                        parameter ? &parameter : nullptr, nullptr, nullptr, 0);
        if (PQresultStatus(result) != PGRES_TUPLES_OK) {
            std::fprintf(stderr, "raw read: %s", PQresultErrorMessage(result));
            PQclear(result);
            return 0;
        }
        const int rows = PQntuples(result);
        const int columns = PQnfields(result);
        std::vector<bool> numeric(size_t(columns), false);
        for (int c = 0; c < columns; ++c)
            numeric[size_t(c)] = PQftype(result, c) == 1700 || PQftype(result, c) == 701; // numeric, float8
        std::vector<RawCell> cells;
        for (int r = 0; r < rows; ++r) {
            cells.clear();
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(result, r, c))
                    cells.emplace_back();
                else if (numeric[size_t(c)])
                    cells.emplace_back(std::strtod(PQgetvalue(result, r, c), nullptr));
                else
                    cells.emplace_back(std::string(PQgetvalue(result, r, c), size_t(PQgetlength(result, r, c))));
            }
        }
        PQclear(result);
        return size_t(rows);
    }

private:
    PGconn *m_connection;

    bool check(PGresult *result)
    {
        const ExecStatusType status = PQresultStatus(result);
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok)
            std::fprintf(stderr, "raw statement: %s", PQresultErrorMessage(result));
        PQclear(result);
        return ok;
    }
};

} // namespace BenchServer
