#include "data/migrations.h"

#include "data/schema.h"

namespace Migrations {

namespace {

// The indexes of the record tables that are not there yet (a file may have some of them already).
QStringList recordIndexes()
{
    QStringList statements;
    for (const Schema::Table &table : Schema::tables())
        statements << Schema::createStatements(table).mid(1);
    return statements;
}

QStringList harvestTables()
{
    QStringList statements;
    for (const QString &name : {Schema::HarvestTable, Schema::CertificateTable, Schema::CertificateLotsTable,
                                Schema::ProducerTable})
        statements << Schema::createStatements(Schema::table(name));
    return statements;
}

} // namespace

const QList<Step> &steps()
{
    static const QList<Step> all{
        {2, QStringLiteral("新增“农药安全设置”表（安全间隔期、每季最多喷药次数）"),
         Schema::createStatements(Schema::table(Schema::SafetyTable))},
        {3, QStringLiteral("为园地收支分析和农资库存增加索引，打开更快"), recordIndexes()},
        {4, QStringLiteral("新增“修改记录”表：每条记录的每次改动（谁、何时、改动前后），以及回收站"),
         Schema::createStatements(Schema::table(Schema::HistoryTable))},
        {5, QStringLiteral("新增采收批次、承诺达标合格证开具记录和生产者信息"), harvestTables()},
    };
    return all;
}

QList<Step> stepsFrom(int version)
{
    QList<Step> result;
    for (const Step &step : steps())
        if (step.version > version)
            result.append(step);
    return result;
}

} // namespace Migrations
