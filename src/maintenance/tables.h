#pragma once

#include <QList>
#include <QString>

// The tables as the maintenance windows name them to the user: the seven record tables in the order the
// initialisation offers them, then the accounts, which it never offers.
namespace MaintenanceTables {

struct Table {
    QString name;    // "ydb"
    QString caption; // "园地基本信息表"
};

const QList<Table> &all();        // the eight tables
const QList<Table> &recordTables(); // the seven record tables

// The caption of a table (its name when it has none).
QString caption(const QString &name);

} // namespace MaintenanceTables
