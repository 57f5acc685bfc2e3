#pragma once

#include "data/kind.h"

#include <QObject>

// Notices about records, passed between subsystems so that the window that changes records and the windows
// that show them need not know each other. The entry forms send them; the browse forms (and whatever else
// lists records) follow them. Delivery is immediate: every listener has run when the sending call returns.
class RecordNotices : public QObject {
    Q_OBJECT
public:
    // Replaced: any record of the kind may have changed at once (a restore, an initialisation); the lists
    // that are open read their records again, and nothing else opens.
    // Remote: records of the kind were changed on another computer sharing the database; the lists that are
    // open read their records again where they stand, without coming to the front or opening anything.
    // Background: records of the kind changed here as a side effect of other work (plan tasks marked done by
    // the record saved for them, tasks made or skipped in the plan window); the lists that are open read
    // their records again as after a Remote change.
    enum class Change { Added, Modified, Deleted, Replaced, Remote, Background };
    Q_ENUM(Change)

    // The one instance of the process.
    static RecordNotices &instance();

signals:
    // Records of this kind were added, modified, deleted or replaced. origin: the window that made the
    // change; after an add it is still open and a listener may show a window over it.
    void recordsChanged(Kind kind, RecordNotices::Change change, QObject *origin);
    // Records of this kind were written and committed here: sent the moment the write is committed, before
    // the user is told (recordsChanged follows the message), so that other computers hear of it at once.
    void recordsStored(Kind kind);
    // The record that session().requestModify named is to be opened in its kind's entry form, over opener.
    void modifyRequested(Kind kind, QObject *opener);
};
