#include "data/servercopy.h"

#include "data/database.h"
#include "data/gateway.h"
#include "data/schema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace ServerCopy {
namespace {

// Rows of this many values go to the server in one statement: few round trips, far from the server's limit
// on parameters.
constexpr int ValuesPerStatement = 4000;

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// The column list of a table as the engine names it.
QString columnList(const Schema::Table &table, bool server)
{
    QStringList names;
    for (const Schema::Column &column : table.columns)
        names << quoted(server ? Schema::serverName(column.name) : column.name);
    return names.join(QLatin1Char(','));
}

QString placeholders(int columns, int rows)
{
    const QString row = QLatin1Char('(') + QStringList(columns, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    return QStringList(rows, row).join(QLatin1Char(','));
}

QString readFailed(const QString &table)
{
    return QStringLiteral("无法读取服务器上的表 %1").arg(table);
}

// Writes one table's rows, read from the server, into the new file.
QString copyTable(const Schema::Table &table, QSqlDatabase &file)
{
    // The order they were added in, so that lists in that order read the same from the copy.
    const std::optional<RecordSet> rows = Module1::ExecuteSQL(QStringLiteral("select %1 from %2 order by ctid")
                                                                  .arg(columnList(table, true),
                                                                       quoted(Schema::serverName(table.name))));
    if (!rows)
        return readFailed(table.name);
    QSqlQuery insert(file);
    if (!insert.prepare(QStringLiteral("insert into %1 (%2) values %3")
                            .arg(quoted(table.name), columnList(table, false), placeholders(int(table.columns.size()), 1))))
        return insert.lastError().text();
    for (int row = 0; row < rows->RecordCount(); ++row) {
        for (int column = 0; column < rows->columnCount(); ++column)
            insert.bindValue(column, rows->value(row, column));
        if (!insert.exec())
            return insert.lastError().text();
    }
    return {};
}

// Sends one table's rows of the backup file to the server, several rows a statement.
QString loadTable(const Schema::Table &table, QSqlDatabase &file)
{
    QSqlQuery read(file);
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("select ") + columnList(table, false) + QStringLiteral(" from ") + quoted(table.name)
                   + QStringLiteral(" order by rowid")))
        return read.lastError().text();
    const int columns = int(table.columns.size());
    const int rowsPerStatement = std::max(1, ValuesPerStatement / columns);
    const QString into = QStringLiteral("insert into %1 (%2) values ")
                             .arg(quoted(Schema::serverName(table.name)), columnList(table, true));
    QVariantList values;
    const auto send = [&] {
        const int rows = int(values.size()) / columns;
        const bool sent = Module1::ExecuteCommand(into + placeholders(columns, rows), values);
        values.clear();
        return sent;
    };
    while (read.next()) {
        for (int column = 0; column < columns; ++column)
            values << read.value(column);
        if (values.size() == rowsPerStatement * columns && !send())
            return QStringLiteral("服务器没有接受表 %1 的数据").arg(table.name);
    }
    if (read.lastError().isValid())
        return read.lastError().text();
    if (!values.isEmpty() && !send())
        return QStringLiteral("服务器没有接受表 %1 的数据").arg(table.name);
    return {};
}

// Begins the transaction a backup is read in: REPEATABLE READ, so that every table is read as of one
// moment. With lock, other computers' writes wait until it ends (the locks come before the first query, so
// that moment is after them).
bool beginSnapshot(bool lock)
{
    const QString level = lock ? QStringLiteral("REPEATABLE READ") : QStringLiteral("REPEATABLE READ, READ ONLY");
    if (!Module1::ExecuteCommand(QStringLiteral("SET TRANSACTION ISOLATION LEVEL ") + level))
        return false;
    if (!lock)
        return true;
    QStringList tables;
    for (const Schema::Table &table : Schema::tablesAt())
        tables << table.name;
    return Module1::lockForWriting(tables);
}

QString writeSnapshot(const QString &target, const Progress &progress, Database::Placing placing = Database::Placing::Replace,
                      QString *written = nullptr)
{
    return Database::writeDatabase(target, [&](QSqlDatabase &file) {
        for (const Schema::Table &table : Schema::tablesAt()) {
            const QString error = copyTable(table, file);
            if (!error.isEmpty())
                return error;
            if (progress)
                progress(table.name);
        }
        return QString();
    }, placing, written);
}

QString notConnected()
{
    return Database::engine() == Database::Engine::PostgreSQL && Database::isOpen()
        ? QString()
        : QStringLiteral("没有连接服务器上的数据库");
}

// The reason with the server's own words for it, when the server gave any.
QString withCause(const QString &error, const HeldFailures &held)
{
    return held.first().isEmpty() || error.isEmpty() ? error : error + QStringLiteral("（%1）").arg(held.first());
}

} // namespace

QString backupTo(const QString &target, const Progress &progress)
{
    if (const QString error = notConnected(); !error.isEmpty())
        return error;
    // The server's failure goes into the one message the caller shows once the transaction has ended.
    HeldFailures held;
    const QString error = [&] {
        Transaction snapshot;
        if (!snapshot.isActive() || !beginSnapshot(false))
            return QStringLiteral("无法在服务器上开始读取");
        return writeSnapshot(target, progress);
    }();
    return withCause(error, held);
}

QString backupThen(const QString &target, const Change &change, QString *written)
{
    if (const QString error = notConnected(); !error.isEmpty())
        return error;
    // Every table is locked here: the caller tells the failure after the rollback has let them go.
    HeldFailures held;
    const QString error = [&] {
        Transaction transaction;
        if (!transaction.isActive() || !beginSnapshot(true))
            return QStringLiteral("无法在服务器上开始读取");
        if (const QString error = writeSnapshot(target, {}, Database::Placing::Beside, written); !error.isEmpty())
            return error;
        if (const QString error = change(); !error.isEmpty())
            return error;
        return transaction.commit() ? QString() : QStringLiteral("服务器没有接受这些改动，数据没有改动");
    }();
    return withCause(error, held);
}

QString restoreFrom(const QString &backupFile)
{
    if (const QString error = notConnected(); !error.isEmpty())
        return error;
    const int version = Database::schemaVersion(backupFile);
    if (version < 1 || version > Schema::CurrentVersion)
        return QStringLiteral("无法读取备份卡的数据版本");
    const QString notDone = QStringLiteral("恢复没有完成，服务器上的数据没有改动");
    HeldFailures held;
    const QString error = [&] {
        Transaction transaction;
        if (!transaction.isActive())
            return notDone;
        // Every table is emptied, also those the backup's older version lacks.
        for (const Schema::Table &table : Schema::tablesAt())
            if (!Module1::ExecuteCommand(QStringLiteral("delete from ") + quoted(Schema::serverName(table.name))))
                return notDone;
        const QString error = Database::readDatabase(backupFile, [&](QSqlDatabase &file) {
            for (const Schema::Table &table : Schema::tablesAt(version)) {
                const QString failed = loadTable(table, file);
                if (!failed.isEmpty())
                    return failed;
            }
            return QString();
        });
        if (!error.isEmpty())
            return notDone + QStringLiteral("（%1）").arg(error);
        return transaction.commit() ? QString() : notDone;
    }();
    return withCause(error, held);
}

} // namespace ServerCopy
