#pragma once

#include "data/kind.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

// The history of changes: every add, modification and deletion the program makes is written, in the same
// transaction as the change, with the whole record before and after, who made it, when and from which
// window. A restore or an initialisation is one entry of its own. The recycle bin is the last version of
// each deleted record that has not been put back or purged.
namespace History {

// What an entry records, as the user reads it.
namespace Action {
inline const QString Add = QStringLiteral("添加");
inline const QString Modify = QStringLiteral("修改");
inline const QString Delete = QStringLiteral("删除");
inline const QString Undelete = QStringLiteral("还原");     // out of the recycle bin
inline const QString Purge = QStringLiteral("彻底删除");    // out of the recycle bin, for good
inline const QString Regroup = QStringLiteral("归入");      // copied IDs rewritten to another plot or purchase
inline const QString Restore = QStringLiteral("恢复数据");  // a backup put in place of the data
inline const QString Initialise = QStringLiteral("数据初始化");
inline const QString Import = QStringLiteral("数据导入");      // records written from a spreadsheet
inline const QString UndoImport = QStringLiteral("撤销导入");  // those records taken out again
} // namespace Action

struct Entry {
    QString id;       // orders the entries as they were made (digits: the time, then what makes it unique)
    QDateTime time;
    QString user;
    QString action;
    QString table;    // the record's table ("srb"); empty for a restore or an initialisation
    QString record;   // the record's ID
    QString window;   // the window it was made from ("frmAddSR")
    QVariantMap before; // the whole row, column name → value; empty for an add
    QVariantMap after;  // empty for a deletion
    QString note;     // what a restore or an initialisation did, the automatic backup's name

    // The columns whose values differ between before and after.
    QStringList changedColumns() const;
};

// The whole row of a record, column → value, read through the gateway; empty when there is none, nothing
// when the read failed (the gateway has told why).
std::optional<QVariantMap> rowOf(Kind kind, const QString &id);
// The same for a table that is not a record kind's, its row found by a key column (a setting by its name);
// the first row when several match. Table and column are the schema's own names.
std::optional<QVariantMap> rowWhere(const QString &table, const QString &keyColumn, const QVariant &key);
// A row as the table's statements take it: the values in table order.
QVariantList valuesOf(Kind kind, const QVariantMap &row);
QVariantMap rowFrom(Kind kind, const QVariantList &values);

// Writes an entry through the gateway, inside the caller's transaction, so that the change and its entry
// are both kept or neither. Its ID and time are made as it is written: on a server by the server (its clock),
// on a file from the program's clock, each ID above the newest stored so that the order never goes back
// when a clock is set back. IDs never repeat, across computers too. Returns false when the write failed.
bool record(Entry entry);
// Writes entries in their order as record does, many to a statement: a save of hundreds of rows at once
// does not wait on a statement per entry.
bool recordAll(QList<Entry> entries);

// A record's entries, newest first.
QList<Entry> ofRecord(Kind kind, const QString &recordId);

QString toJson(const QVariantMap &row);
QVariantMap fromJson(const QString &text);

// The entry an ID names, when there is one.
std::optional<Entry> entry(const QString &entryId);

// The start of every query that reads whole entries: their columns in the order entriesOf reads them, from
// the history table (Schema::HistoryTable); conditions and order follow.
inline const QString SelectEntries = QStringLiteral(
    "select hID, hTime, hUser, hAction, hTable, hRecord, hWindow, hBefore, hAfter, hNote from xgjl ");

// Reads the entries of a query that starts with SelectEntries.
QList<Entry> entriesOf(const QString &sql, const QVariantList &parameters = {});

} // namespace History

namespace History {

// An account's change, kept without its password (not even its hash): the account's name and right before
// and after; a password change is told by its note. Written inside the caller's transaction.
bool recordAccount(const QString &action, const QString &account, const QString &rightBefore,
                   const QString &rightAfter, const QString &user, const QString &window, const QString &note = {});

} // namespace History
