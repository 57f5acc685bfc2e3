#pragma once

#include <QString>
#include <QStringList>

// A PostgreSQL database named by a URL: postgresql://user@host:port/dbname?sslmode=require. The password is
// never part of it: libpq finds it in ~/.pgpass (or PGPASSFILE), or the program asks for it at start. A
// server on this computer may be reached through its Unix socket: postgresql://user@:port/dbname?host=/folder
// (or the folder percent-encoded in the host's place).
struct ServerLocation {
    QString user;
    QString host; // a name or address, or the folder of a Unix socket (starting with "/")
    int port = -1;
    QString database;
    QStringList options; // libpq connection options, key='value', quoted

    // Whether the text names a server database rather than a file.
    static bool isServerUrl(const QString &text);
    // Reads a URL; on failure returns false with the reason in error (Chinese, for the user).
    static bool parse(const QString &text, ServerLocation *location, QString *error);

    // Whether the server is on this computer (no host, a socket folder, localhost, 127.0.0.1, ::1): only
    // there may the connection go unencrypted without the URL saying so.
    bool isThisComputer() const;
    // How the window names it: "服务器 host:port 上的数据库 dbname".
    QString display() const;
    // The options in the form Qt's PostgreSQL driver passes to libpq.
    QString connectOptions() const;
    // The whole libpq connection string, as the driver makes it from the same parts.
    QByteArray connectionString(const QString &password = {}) const;
};
