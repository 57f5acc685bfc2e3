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

// New tables as the current version has them, and the columns this version added to older tables.
QStringList created(int version, std::initializer_list<QString> names)
{
    QStringList statements;
    for (const QString &name : names)
        statements << Schema::createStatements(Schema::tableAt(Schema::table(name), version));
    for (const auto &[table, column] : Schema::columnsAddedIn(version))
        statements << Schema::addColumnStatement(table, column);
    return statements;
}

// The indexes of every table of a version that are not there yet.
QStringList indexesOf(int version)
{
    QStringList statements;
    for (const Schema::Table &table : Schema::tablesAt(version))
        for (const Schema::Index &index : Schema::indexStatements(table))
            statements << index.sql;
    return statements;
}

// A harvest lot's code unique: lots that share one are told apart first (Schema's beforeUnique), then the
// unique index.
QStringList lotCodesUnique()
{
    QStringList statements;
    for (const Schema::Index &index : Schema::indexStatements(Schema::table(Schema::HarvestTable)))
        if (index.name.startsWith(QStringLiteral("ux_")))
            statements << index.before << index.sql;
    return statements;
}

// The columns version 10 added to the certificates' register.
QStringList certificateColumns()
{
    QStringList statements;
    for (const auto &[table, column] : Schema::columnsAddedIn(10))
        if (table == Schema::CertificateTable)
            statements << Schema::addColumnStatement(table, column);
    return statements;
}

} // namespace

const QList<Step> &steps()
{
    static const QList<Step> all{
        {2, QStringLiteral("新增“农药安全设置”表（安全间隔期、每季最多喷药次数）"),
         Schema::createStatements(Schema::tableAt(Schema::table(Schema::SafetyTable), 2))},
        {3, QStringLiteral("为园地收支分析和农资库存增加索引，打开更快"), recordIndexes()},
        {4, QStringLiteral("新增“修改记录”表：每条记录的每次改动（谁、何时、改动前后），以及回收站"),
         Schema::createStatements(Schema::table(Schema::HistoryTable))},
        {5, QStringLiteral("新增采收批次、承诺达标合格证开具记录和生产者信息"), created(5, {Schema::HarvestTable, Schema::CertificateTable,
                                                                          Schema::CertificateLotsTable, Schema::ProducerTable})},
        {6, QStringLiteral("新增工人信息、用工记录、工资支付和结清记录"),
         created(6, {Schema::WorkerTable, Schema::LabourTable, Schema::PaymentTable, Schema::SettlementTable})},
        {7, QStringLiteral("新增农事计划、计划模板、库存预警和系统设置；农药安全设置增加喷药后再进入间隔"),
         created(7, {Schema::PlanTable, Schema::PlanTemplateTable, Schema::StockThresholdTable, Schema::SettingsTable})},
        {8, QStringLiteral("新增数据导入记录，可撤销一次导入"), created(8, {Schema::ImportTable, Schema::ImportRowsTable})},
        {9, QStringLiteral("为各浏览列表增加按日期（或名称）排序的索引，记录很多时打开和翻页更快"), indexesOf(9)},
        {10, QStringLiteral("合格证增加检测报告编号和检测机构、作废（作废人、时间、原因）和多天采收的批次日期；"
                            "采收批次编号不再重复：同一编号有多个批次时，开具过合格证的（否则最早保存的）批次保留原编号，"
                            "其余批次的编号后加上各自的记录编号"),
         certificateColumns() + lotCodesUnique()},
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
