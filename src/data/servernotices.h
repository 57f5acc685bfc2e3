#pragma once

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

} // namespace ServerNotices
