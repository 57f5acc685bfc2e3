#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

// Statements over many rows at once, for the windows that write many records in one save (the attendance
// sheet, the season plan). Only "?" marks and the schema's own names go into a statement's text: the table
// and column names are checked against the schema, and every value is bound.
namespace Batches {

// Values bound to one "in (…)" list, and rows inserted by one statement.
inline constexpr int IdsPerStatement = 200;
inline constexpr int RowsPerStatement = 50;

// The rows of a query whose text has %1 where the "in (…)" list of marks goes, for all the values a chunk at
// a time; leading values are bound before each chunk's. Nothing when a read failed (the gateway has told why).
std::optional<QList<QVariantList>> rowsWhereIn(const QString &sqlWithMarks, const QStringList &values,
                                               const QVariantList &leading = {});

// Deletes the rows of a table whose column holds one of the values; false when a statement failed.
bool deleteWhereIn(const QString &table, const QString &column, const QStringList &values);

// Inserts whole rows, every column in table order. skipTaken: a row whose key is taken is left out rather
// than failing the statement ("on conflict do nothing"). The rows taken are counted into *inserted.
bool insertRows(const QString &table, const QList<QVariantList> &rows, bool skipTaken = false,
                qsizetype *inserted = nullptr);

// count new record IDs for a table, in the form of Module1::NewRecordID (the second and two digits): drawn from
// now (the program's clock) back, skipping IDs in use, each second giving at most 60 of its 90 so that another save
// in the same second still finds a free one at once. Inside the caller's transaction, under the table's write
// lock. Nothing when the read failed.
std::optional<QStringList> newIds(const QString &table, const QString &idColumn, int count, const QDateTime &now);

} // namespace Batches
