#pragma once

#include "data/database.h"

#include <QString>
#include <QStringList>
#include <QList>
#include <QPair>

// The tables of the database, described once: the eight record tables and the tables later versions added. Column order is part of the contract: rows are
// written with every column in table order, and callers read "select *" results by position.
namespace Schema {

enum class ColumnType {
    Id,       // 16-character record ID made by NewRecordID
    Text,     // text cut to its width (width 0: not cut)
    Number,   // double; never empty after an insert
    Date,     // a date, stored as yyyy-MM-dd text
    DateText, // a date kept as text, stored yyyy-MM-dd like the dates
    Memo,     // long text cut to its width
    DateTime, // yyyy-MM-dd HH:mm:ss
};

struct Column {
    QString name;
    ColumnType type;
    int width = 0; // characters kept for Text and Memo; 0 means not cut
    int since = 1; // the schema version that added the column (to a table an earlier version made)
};

struct Table {
    QString name;
    QList<Column> columns;
    QList<QStringList> indexes; // extra indexes, each a list of columns or expressions (yearOf)
    int since = 1;              // the schema version that added the table
};

// The schema version this program writes (SQLite's user_version).
constexpr int CurrentVersion = 10;

// The year of a date kept as text (its first four characters), written as the indexes that group by it
// have it: the database uses such an index only for the very same expression.
QString yearOf(const QString &dateColumn);

// The eight record tables.
const QList<Table> &tables();
// Every table of the given schema version: the record tables and those a later version added, each with
// the columns it had in that version.
QList<Table> tablesAt(int version = CurrentVersion);
// A table with the columns it had in a version.
Table tableAt(const Table &table, int version);
// The columns a version added to tables an earlier version made, as (table, column).
QList<QPair<QString, Column>> columnsAddedIn(int version);
// SQL that adds a column to its existing table, with the type createStatements gives it.
QString addColumnStatement(const QString &tableName, const Column &column, Database::Engine engine = Database::Engine::SQLite);
const Table &table(const QString &name); // case-insensitive; throws nothing, asserts on unknown name

// The pesticide safety settings (version 2): per pesticide name (compared without letter case) the
// safety interval in days before harvest, the most sprayings allowed per season, a note; since version 7
// the hours after a spraying during which workers keep out of the plot (aqjrsj).
inline const QString SafetyTable = QStringLiteral("nyaqb");

// The history of changes (version 4): one row per add, modification or deletion (and per restore or
// initialisation), with the record before and after.
inline const QString HistoryTable = QStringLiteral("xgjl");

// Harvest lots and their certificates (version 5): the lot table is the harvest kind's (csb); the register
// of certificates issued, the weight each takes from each lot, and the producer printed on them.
inline const QString HarvestTable = QStringLiteral("csb");
inline const QString CertificateTable = QStringLiteral("hgzb");
inline const QString CertificateLotsTable = QStringLiteral("hgzcs");
inline const QString ProducerTable = QStringLiteral("sczxx");

// Labour (version 6): the tables of workers (grb), labour entries (ygb) and payments (gzb) are their kinds';
// the settled periods are kept beside them.
inline const QString WorkerTable = QStringLiteral("grb");
inline const QString LabourTable = QStringLiteral("ygb");
inline const QString PaymentTable = QStringLiteral("gzb");
inline const QString SettlementTable = QStringLiteral("jqb");

// The season plan (version 7): the tasks are their kind's table (jhb); beside them the season templates the
// user keeps, the low-stock threshold of each material name, and the settings every computer on the
// database shares (name and value: the days after which the last backup is called old, when it was made).
inline const QString PlanTable = QStringLiteral("jhb");
inline const QString PlanTemplateTable = QStringLiteral("jhmb");
inline const QString StockThresholdTable = QStringLiteral("kcyjb");
inline const QString SettingsTable = QStringLiteral("xtsz");

// Imports (version 8): one row per import of a spreadsheet, and the rows each import wrote.
inline const QString ImportTable = QStringLiteral("drjl");
inline const QString ImportRowsTable = QStringLiteral("drmx");

// SQL that creates the whole schema of a version on an empty database of the engine. On PostgreSQL text
// columns are citext in the "C" collation: they compare and sort without regard to ASCII letter case, as
// SQLite's NOCASE does, "like" included; numbers are double precision.
QStringList createStatements(int version = CurrentVersion, Database::Engine engine = Database::Engine::SQLite);
// SQL that creates one table with its indexes.
QStringList createStatements(const Table &table, Database::Engine engine = Database::Engine::SQLite);
// The extra indexes of a table: each one's name as the engine keeps it, and the SQL that creates it.
struct Index {
    QString name;
    QString sql;
};
QList<Index> indexStatements(const Table &table, Database::Engine engine = Database::Engine::SQLite);

// PostgreSQL folds unquoted names to lower case, and the program's statements name columns unquoted: the
// server's tables and columns carry the lower-case names, except "User", which statements always quote.
QString serverName(const QString &name);
// The server's type name (udt_name) of a column: citext or float8.
QString serverTypeName(const Column &column);

// The column names of a table, in order.
QStringList columnNames(const QString &tableName);

// The width a text column is cut to (0 for other types and for texts that are not cut).
int columnWidth(const QString &tableName, int position);

// The position of a column in its table, names compared without regard to letter case; -1 when the table
// has no column of that name.
int position(const QString &tableName, const QString &columnName);

// A column that a description names, with its position found in the schema once, when the description is
// built. A name the table lacks stops the program at once (every test reads every description), so a
// mistake never reads or writes the wrong column silently.
struct ColumnRef {
    QString name;     // as the schema spells it
    int position = -1;
};
ColumnRef column(const QString &tableName, const QString &columnName);
QList<ColumnRef> columns(const QString &tableName, const QStringList &columnNames);

} // namespace Schema
