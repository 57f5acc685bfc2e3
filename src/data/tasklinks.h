#pragma once

#include "data/kind.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

// The link between a planned task (jhb) and the record that did its work (sfb, syb, qtb). Both writes run
// inside the caller's transaction, beside the record's own write, with a history entry per task changed.
namespace TaskLinks {

enum class Marked {
    Done,
    Failed,  // the gateway has told why
    Changed, // a task is no longer planned (done, skipped or deleted meanwhile): nothing was marked
};

// Marks each task (its ID first) done by the record (second). Locks the task table.
Marked markDone(const QList<std::pair<QString, QString>> &taskAndRecord, const QString &user, const QString &window);

// A record of a planned work deleted: the tasks it did are planned again, without a link. Locks the task table
// only when a task names the record. How many tasks were set back; nothing when a write failed.
std::optional<int> unlink(Kind recordKind, const QString &recordId, const QString &user, const QString &window);

} // namespace TaskLinks
