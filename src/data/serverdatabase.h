#pragma once

#include "data/database.h"

#include <QString>

class QSqlDatabase;

// The connection to a database on a PostgreSQL server and the program's schema in it.
namespace ServerDatabase {

// Connects to the server named by a postgresql:// URL under Database::ConnectionName, asking for the
// password through prompt when libpq finds none or the server refuses it (at most three times), and prepares the schema (an empty database gets it whole,
// an older one the tables later versions added). display receives the database's name as the user reads it.
Database::OpenResult open(const QString &url, const Database::PasswordPrompt &prompt, QString *display);

// What every server connection runs once it is made (and again after a reconnection): the session's
// settings and the listening for other computers' changes. Returns an empty text, or why it failed.
QString prepareConnection(QSqlDatabase &db);

// Whether libpq has marked the connection bad (a statement or a notice check found it gone).
bool connectionBad(const QSqlDatabase &db);

} // namespace ServerDatabase
