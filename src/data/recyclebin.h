#pragma once

#include "data/history.h"
#include "data/kind.h"
#include "data/schema.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The recycle bin: every record whose newest history entry is its deletion. The bin holds no copy of its
// own; the deletion's "before" row is the record as it was. Putting a record back or purging it writes a
// newer history entry, and the record leaves the bin.
namespace RecycleBin {

struct Item {
    Kind kind;
    History::Entry deletion; // the newest entry of the record: its deletion, with the whole row before
    QString name() const;    // the record's main name field
};

// The records in the bin, newest deletion first. With a user, only those that user deleted. A failed read
// is told by the gateway and gives an empty list.
QList<Item> items(const QString &deletedBy = {});

enum class Result {
    Done,
    Duplicate,  // a record with the same contents exists: nothing put back
    IdTaken,    // a record with the same ID exists: nothing put back
    ValueTaken, // another record holds a value that must stay unique (a lot's code): nothing put back
    NotInBin,   // meanwhile put back or purged elsewhere
    Settled,    // an entry of a settled period, which only an administrator puts back
    Failed,     // the gateway has told why
};

struct PutBack {
    Result result = Result::Failed;
    // What the record copied that no longer exists: "园地" for its plot, "肥料" / "农药" for its purchase.
    QStringList missing;
    QString taken; // ValueTaken: the value another record holds
};

// Puts the record back under its own ID with the values it had, after the kind's duplicate check on the
// given columns (the entry form's), in one transaction that holds the kind's write lock, with its history
// entry (Undelete, the row after). user and window name who did it from where; administrator, whether that
// user may change a settled period.
PutBack putBack(const Item &item, const QList<Schema::ColumnRef> &duplicateColumns, const QString &user,
                const QString &window, bool administrator);

// Purges the records for good: a Purge history entry each (the row before), all or none, in one
// transaction. Returns whether it was done; records already out of the bin are passed over.
bool purge(const QList<Item> &items, const QString &user, const QString &window);

} // namespace RecycleBin
