#pragma once

#include "data/history.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The history as the 修改记录 window reads it: the entries of a date range, newest first, a page at a time
// along the (hTime, hID) index, filtered by table, account and action.
namespace ChangeLog {

struct Filter {
    QDate from;     // first day, included
    QDate to;       // last day, included
    QString table;  // "srb"; empty for every table (and the entries of no table)
    QString user;   // empty for every account
    QString action; // one of History::Action; empty for every action
};

// Where a page ends: the next page starts after it.
struct Cursor {
    QString time;
    QString id;
    bool isNull() const { return id.isEmpty(); }
};

struct Page {
    QList<History::Entry> entries;
    Cursor next;      // the last entry's place; null when there is nothing more
};

// Up to pageSize entries of the filter after the cursor (from the newest with a null cursor).
Page page(const Filter &filter, int pageSize, const Cursor &after = {});

// The accounts named in the history and the accounts there are, sorted.
QStringList users();

// Every action an entry can have, in the order the window offers them.
const QStringList &actions();

// The kind caption of a table ("收入信息" for "srb"); empty for no table.
QString kindCaption(const QString &table);

// The record's main name, from the row after or else before.
QString recordName(const History::Entry &entry);

} // namespace ChangeLog
