#pragma once

#include "data/kind.h"

#include <QObject>

// Notices about records, passed between subsystems so that the window that changes records and the windows
// that show them need not know each other. The entry forms send them; the browse forms (and whatever else
// lists records) follow them. Delivery is immediate: every listener has run when the sending call returns.
class RecordNotices : public QObject {
    Q_OBJECT
public:
    enum class Change { Added, Modified, Deleted };
    Q_ENUM(Change)

    // The one instance of the process.
    static RecordNotices &instance();

signals:
    // Records of this kind were added, modified or deleted. origin: the window that made the change; after
    // an add it is still open and a listener may show a window over it.
    void recordsChanged(Kind kind, RecordNotices::Change change, QObject *origin);
    // The record that session().requestModify named is to be opened in its kind's entry form, over opener.
    void modifyRequested(Kind kind, QObject *opener);
};
