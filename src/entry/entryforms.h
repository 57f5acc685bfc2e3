#pragma once

#include "data/kind.h"

class QWidget;

// Opens the kind's entry form (frmAddYD … frmAddSR) modally, in the mode the session holds for the kind
// (session().entryMode(kind): 1 add, 2 modify the record session().entrySQL(kind) selects), and returns
// when it has closed.
void showEntryForm(Kind kind, QWidget *parent);

namespace Entry {
// Has the entry forms open when another window asks for a record to be modified (RecordNotices::
// modifyRequested). Called once the main window is built; calling it again changes nothing.
void followModifyRequests();
} // namespace Entry
