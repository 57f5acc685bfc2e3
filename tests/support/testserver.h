#pragma once

#include <QString>

// A throwaway PostgreSQL cluster for the tests that run on both engines. ZEMVAR_TEST_ENGINE=postgresql
// (set by ctest for the *_pg variants) makes TestDatabase use it. The cluster is made in a temporary
// folder on first use, listens only on a Unix socket in that folder (which only its owner may enter), and
// is stopped and removed when the test program ends. Roles that are members of zemvar_password must give
// their password (scram-sha-256); every other role is let in without one.
namespace TestServer {

// Whether this test run is on PostgreSQL.
bool wanted();
// Why the server cannot be used (no server binaries, start failed); empty when it can.
QString unavailableReason();
// The URL of the test database, the server started if need be. Empty when unavailable.
QString url();
// The same database as another role.
QString urlAs(const QString &user);
// Empties the test database: every table of the program and the citext extension go.
void resetDatabase();

} // namespace TestServer

// Skips the test function, with the reason, when it is to run on PostgreSQL and no server can be had.
#define SKIP_WITHOUT_TEST_ENGINE()                                                                          \
    do {                                                                                                   \
        if (TestServer::wanted() && !TestServer::unavailableReason().isEmpty())                             \
            QSKIP(qPrintable(QStringLiteral("PostgreSQL: ") + TestServer::unavailableReason()));           \
    } while (false)
