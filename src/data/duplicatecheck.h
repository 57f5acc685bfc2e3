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

// The row's values that another stored record holds in a column the database keeps unique (a harvest lot's
// code), joined for a message; empty when none is taken. Nothing when the read failed.
std::optional<QString> uniqueTaken(Kind kind, const QVariantList &row);

} // namespace DuplicateCheck
