#pragma once

#include "data/kind.h"
#include "data/schema.h"

#include <QVariantList>
#include <optional>

// Whether a record of the kind with the same values in the given columns (the entry form's duplicate
// columns) is stored already: what a save and a put-back from the recycle bin both refuse.
namespace DuplicateCheck {

// row: the whole record in table order. Nothing when the read failed (the gateway has told why).
std::optional<bool> exists(Kind kind, const QVariantList &row, const QList<Schema::ColumnRef> &columns);

} // namespace DuplicateCheck
