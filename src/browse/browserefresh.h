#pragma once

#include "data/kind.h"

class QWidget;

// How an entry form has a kind's browse form list every record again after a save or a deletion.
namespace BrowseRefresh {

// After an add while the kind's browse form is open: the browse form is loaded anew and shown modally over
// the entry form, which stays open underneath. Does nothing when the browse form is not open.
void afterAdd(Kind kind, QWidget *entryForm);

// After a modification or a deletion (the entry form has closed): the kind's browse form is loaded anew and
// shown without modality, whether or not it was open before.
void afterChange(Kind kind);

} // namespace BrowseRefresh
