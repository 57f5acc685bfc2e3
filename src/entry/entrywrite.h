#pragma once

#include "data/kind.h"

#include <QString>
#include <QVariantList>
#include <optional>

// The writing half of a save or a deletion of one record, with no window: the transaction, the kind's save
// lock, the duplicate check, the settled-period and lot rules, the write and its history entry. The entry
// form asks its questions before and tells the outcome after; a program without windows (a load test) calls
// the same code. Nothing here shows a message: a refusal comes back as its text, and a database failure has
// been handed to the gateway's failure handler, which tells it once the transaction has ended.
namespace Entry {

// Who writes, as the history keeps it, and whether settled periods are open to them.
struct Writer {
    QString user;   // the account
    QString window; // the window the change is made from ("frmAddSF")
    bool administrator = false;
};

enum class Outcome {
    Done,         // stored (or deleted) and committed
    Duplicate,    // a record with the same content is stored already: nothing written
    Refused,      // a rule refused it (a settled period, a lot's certificates): see message
    Referenced,   // a deletion refused because other records copy the record
    NothingTaken, // the database took no row, whatever the ID
    Failed,       // the database failed (the gateway has told why)
};

struct WriteResult {
    Outcome outcome = Outcome::Failed;
    QString id;               // Done: the ID the record is stored under; a deletion: the ID deleted
    QString lotCode;          // the code a new harvest lot was given; empty when it kept the one it had
    QString message;          // Refused: why
    bool storedAsNew = false; // Done: a modification of a record deleted meanwhile, stored under a new ID
    bool changed = false;     // Done: something changed (an unchanged modification writes no history)
    int reopened = 0;         // a deletion: the planned tasks the record did, planned again
};

class EntryWrite {
public:
    EntryWrite(Kind kind, Writer writer);

    Kind kind() const { return m_kind; }
    const Writer &writer() const { return m_writer; }

    // Adds a record: row is the whole record in table order, as the form's rowValues() gives it (its ID
    // column is ignored). Refused as a duplicate when a record with the same content is stored; the check
    // and the write are one transaction under the kind's save lock, so that two computers cannot both pass
    // the check with the same content.
    WriteResult add(const QVariantList &row);
    // Stores the row as the record of that ID (which the form read). A record deleted meanwhile is stored
    // again under a new ID, as a new record.
    WriteResult modify(const QVariantList &row, const QString &id);

    // Deletes the record and keeps its last version in the history (the recycle bin), both or neither.
    WriteResult remove(const QString &id);

    // The pieces, for a caller that writes several records in a transaction of its own (planned work) and
    // holds the kind's save lock already.
    //
    // Whether a record with the same content as row is stored; nothing when the read failed.
    std::optional<bool> isDuplicate(const QVariantList &row) const;
    // Refuses a change to a settled period's entry by anyone but an administrator: the row to be written, if
    // any, and the stored row of storedId, if given. Nothing when neither is refused, else Refused (the
    // reason in result->message) or Failed.
    std::optional<Outcome> settledLock(const QVariantList *row, const std::optional<QString> &storedId,
                                       WriteResult *result) const;
    // Writes the record with its history entry: Done (result->id holds its ID), Failed or NothingTaken.
    // storedId: the record modified; nothing to add one.
    Outcome replaceRow(QVariantList row, const std::optional<QString> &storedId, WriteResult *result) const;

private:
    WriteResult store(QVariantList row, const std::optional<QString> &storedId);
    std::optional<Outcome> lotRules(QVariantList &row, const std::optional<QString> &storedId,
                                    WriteResult *result) const;
    std::optional<bool> isReferenced(const QString &id) const;

    Kind m_kind;
    Writer m_writer;
};

} // namespace Entry
