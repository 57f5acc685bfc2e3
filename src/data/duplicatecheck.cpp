#include "data/duplicatecheck.h"

#include "data/gateway.h"
#include "data/kinds.h"

#include <QStringList>

namespace DuplicateCheck {

std::optional<bool> exists(Kind kind, const QVariantList &row, const QList<Schema::ColumnRef> &columns)
{
    if (columns.isEmpty())
        return false;
    const Kinds::KindInfo &info = Kinds::info(kind);
    QStringList conditions;
    QVariantList values;
    for (const Schema::ColumnRef &column : columns) {
        conditions << column.name + QStringLiteral("=?");
        values << row.at(column.position);
    }
    const QString sql = QStringLiteral("select %1 from %2 where %3 limit 1")
                            .arg(info.idColumn, info.table, conditions.join(QStringLiteral(" and ")));
    const std::optional<RecordSet> found = Module1::ExecuteSQL(sql, values);
    if (!found)
        return std::nullopt;
    return found->RecordCount() > 0;
}

} // namespace DuplicateCheck
