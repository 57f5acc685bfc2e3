#pragma once

#include "data/kind.h"

#include <QString>

class QSqlDatabase;

// Record notices between computers sharing a server database: a record this program saves, modifies or
// deletes is announced on the server (NOTIFY, the kind code as payload), and an announcement from another
// connection becomes a local RecordNotices::recordsChanged (Replaced), so the lists open here read their
// records again. Nothing happens on a SQLite file.
namespace ServerNotices {

// The channel this program announces on and listens to.
inline const QString Channel = QStringLiteral("duzudo_records");

// Listens on the freshly opened server connection; the database calls this after every connect and
// reconnect.
void listen(QSqlDatabase &db);

// For a change written inside a transaction on a server: whether its notice can go out with the statement
// that writes its history entry (NOTIFY is held by the server until the commit, and dropped with a
// rollback). The kind is then remembered, so that the recordsStored that follows the commit does not send
// it a second time.
bool announceWithTransaction(Kind kind);

} // namespace ServerNotices
