/*
 * Answers whether a stored record of a kind already holds a row's values, by a one-row select
 * through the gateway. uniqueTaken walks the table's unique indexes, skips any where the row has
 * an empty value, and asks exists for each; a failed read ends the walk with no result.
 */
#include "data/duplicatecheck.h"

#include "data/gateway.h"
#include "data/kinds.h"

#include <QStringList>

namespace DuplicateCheck {

std::optional<bool> exists(Kind kind, const QVariantList &row, const QList<Schema::ColumnRef> &columns)
{
    // With no columns there is nothing to compare, so no record counts as a duplicate.
    if (columns.isEmpty())
        return false;
    const Kinds::KindInfo &info = Kinds::info(kind);
    QStringList conditions;
    QVariantList values;
    for (const Schema::ColumnRef &column : columns) {
        conditions << column.name + QStringLiteral("=?");
        values << row.at(column.position);
    }
    // Two columns a and b give "where a=? and b=?", bound with the row's values at those columns'
    // positions; limit 1 because one match is enough.
    const QString sql = QStringLiteral("select %1 from %2 where %3 limit 1")
                            .arg(info.idColumn, info.table, conditions.join(QStringLiteral(" and ")));
    const std::optional<RecordSet> found = Module1::ExecuteSQL(sql, values);
    if (!found)
        return std::nullopt;
    return found->RecordCount() > 0;
}

std::optional<QString> uniqueTaken(Kind kind, const QVariantList &row)
{
    const Kinds::KindInfo &info = Kinds::info(kind);
    const Schema::Table table = Schema::table(info.table);
    for (const QStringList &index : table.unique) {
        const QList<Schema::ColumnRef> columns = Schema::columns(info.table, index);
        QStringList shown;
        bool empty = false;
        for (const Schema::ColumnRef &column : columns) {
            const QVariant value = row.value(column.position);
            shown << value.toString();
            // An empty value (NULL) may be shared by any number of rows.
            empty = empty || value.isNull() || value.toString().isEmpty();
        }
        if (empty)
            continue;
        const std::optional<bool> taken = exists(kind, row, columns);
        if (!taken)
            return std::nullopt;
        if (*taken)
            return shown.join(QStringLiteral("、"));
    }
    return QString();
}

} // namespace DuplicateCheck
