#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QObject;

// The tables as the maintenance windows name them to the user: the record tables and the register of
// certificates issued, in the order the initialisation offers them, then the accounts, which it never offers.
namespace MaintenanceTables {

struct Table {
    QString name;    // "ydb"
    QString caption; // "园地基本信息表"
};

const QList<Table> &all();          // the offered tables and the accounts
const QList<Table> &recordTables(); // the record tables (one per kind)
const QList<Table> &offered();      // what the initialisation offers: the record tables and the register

// The caption of a table (its name when it has none).
QString caption(const QString &name);

// Tells the windows that list records that every record of these tables may have changed (origin: the
// window that changed them), so that the open ones read their records again.
void announceReplaced(const QStringList &tables, QObject *origin);

} // namespace MaintenanceTables
