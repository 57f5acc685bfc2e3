#include "maintenance/tables.h"

#include "data/kinds.h"
#include "data/recordnotices.h"

namespace MaintenanceTables {

const QList<Table> &recordTables()
{
    static const QList<Table> tables{
        {QStringLiteral("ydb"), QStringLiteral("园地基本信息表")},
        {QStringLiteral("flb"), QStringLiteral("肥料基本信息表")},
        {QStringLiteral("nyb"), QStringLiteral("农药基本信息表")},
        {QStringLiteral("sfb"), QStringLiteral("施肥信息表")},
        {QStringLiteral("syb"), QStringLiteral("用药信息表")},
        {QStringLiteral("qtb"), QStringLiteral("其他工作信息表")},
        {QStringLiteral("srb"), QStringLiteral("收入信息表")},
        {QStringLiteral("csb"), QStringLiteral("采收信息表")},
    };
    return tables;
}

const QList<Table> &offered()
{
    static const QList<Table> tables =
        recordTables() + QList<Table>{{QStringLiteral("hgzb"), QStringLiteral("合格证开具记录表")}};
    return tables;
}

const QList<Table> &all()
{
    static const QList<Table> tables = offered() + QList<Table>{{QStringLiteral("User"), QStringLiteral("用户表")}};
    return tables;
}

QString caption(const QString &name)
{
    for (const Table &table : all())
        if (table.name.compare(name, Qt::CaseInsensitive) == 0)
            return table.caption;
    return name;
}

void announceReplaced(const QStringList &tables, QObject *origin)
{
    for (const QString &table : tables)
        if (const std::optional<Kind> kind = Kinds::fromCode(table))
            emit RecordNotices::instance().recordsChanged(*kind, RecordNotices::Change::Replaced, origin);
}

} // namespace MaintenanceTables
