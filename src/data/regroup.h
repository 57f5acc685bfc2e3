#pragma once

#include "data/kind.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// Putting orphaned records back under a plot or a purchase. A fertilizing, spraying, other work or income
// record carries a copy of its plot's ID and name; a fertilizing or spraying record a copy of its
// purchase's ID and name. When the copied ID names nothing any more (the plot or purchase was deleted, or
// came from another computer under another ID), the records are an orphan group: regrouping rewrites
// their copied ID and name to those of an existing plot or purchase, and keeps the other copied details
// (area, variety, price …) as they were when the work was done. Every record changed gets a history entry,
// all in one transaction, sharing one note, so that the regroup can be undone as a whole.
namespace Regroup {

// A plot or purchase that orphans can be put under.
struct Target {
    QString id;
    QString name;
    QString detail; // the plot's variety, or the purchase's date
};

// The plots, those named firstName first, then by name. Nothing when the read failed (reported).
std::optional<QList<Target>> plots(const QString &firstName);
// The purchases of Kind::FL or Kind::NY, those named firstName first, then by date and name.
std::optional<QList<Target>> purchases(Kind material, const QString &firstName);

enum class Outcome {
    Done,
    Failed,       // the gateway has told why; nothing changed
    TargetGone,   // the chosen plot or purchase no longer exists; nothing changed
    Nothing,      // no record to change (already regrouped elsewhere)
    ChangedSince, // undo: a record was changed after the regroup; nothing changed
};

struct Result {
    Outcome outcome = Outcome::Failed;
    int records = 0; // how many records were changed
    QString note;    // the note shared by the regroup's history entries
};

// The records whose copied plot ID names no plot and whose copied plot name is orphanName (an orphan
// group of the plot economics) are put under the plot plotId.
Result plotGroup(const QString &orphanName, const QString &plotId, const QString &user, const QString &window);
// The applications of the material (sfb for FL, syb for NY) whose copied purchase ID is orphanId (empty:
// none) and names no purchase are put under the purchase purchaseId.
Result purchaseGroup(Kind material, const QString &orphanId, const QString &purchaseId, const QString &user,
                     const QString &window);

// A regroup that can be undone: no record of it changed since and not undone yet.
struct Batch {
    QString note;
    QDateTime time;
    int records = 0;
};
// The regroups of plots (plots true) or of purchases, newest first, that have not been undone.
std::optional<QList<Batch>> batches(bool plots);
// Puts back every record of one regroup as it was before, with a history entry each, in one transaction.
// Refused (ChangedSince) when any of its records has been changed since.
Result undo(const QString &note, const QString &user, const QString &window);

} // namespace Regroup
