#pragma once

#include "data/kind.h"

class QWidget;

// How a kind's browse form lists every record again after an entry form has saved or deleted one.
namespace BrowseRefresh {

// Has the browse forms follow the record notices (RecordNotices::recordsChanged): an add runs afterAdd
// over the window that added, a modification or a deletion runs afterChange, a replacement runs afterChange
// only when the kind's browse form is open. Called once the main window is built; calling it again changes
// nothing.
void followRecordChanges();

// After an add while the kind's browse form is open: the browse form is loaded anew and shown modally over
// the entry form, which stays open underneath. Does nothing when the browse form is not open.
void afterAdd(Kind kind, QWidget *entryForm);

// After a modification or a deletion (the entry form has closed): the kind's browse form is loaded anew and
// shown without modality, whether or not it was open before.
void afterChange(Kind kind);

} // namespace BrowseRefresh
