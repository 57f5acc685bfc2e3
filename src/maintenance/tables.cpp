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
        {QStringLiteral("grb"), QStringLiteral("工人信息表")},
        {QStringLiteral("ygb"), QStringLiteral("用工记录表")},
        {QStringLiteral("gzb"), QStringLiteral("预支付款表")},
        {QStringLiteral("jhb"), QStringLiteral("农事计划表")},
    };
    return tables;
}

const QList<Table> &offered()
{
    // Each frame of the initialisation window in turn: the harvest beside its register and the season plan,
    // the labour kinds beside the settled periods.
    static const QList<Table> tables = recordTables().mid(0, 8)
                                       + QList<Table>{{QStringLiteral("hgzb"), QStringLiteral("合格证开具记录表")}}
                                       + recordTables().mid(11, 1) + recordTables().mid(8, 3)
                                       + QList<Table>{{QStringLiteral("jqb"), QStringLiteral("结清记录表")}};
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
