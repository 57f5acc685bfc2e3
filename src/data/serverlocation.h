#pragma once

#include <QString>
#include <QStringList>

// A PostgreSQL database named by a URL: postgresql://user@host:port/dbname?sslmode=require. The password is
// never part of it: libpq finds it in ~/.pgpass (or PGPASSFILE), or the program asks for it at start.
struct ServerLocation {
    QString user;
    QString host;
    int port = -1;
    QString database;
    QStringList options; // libpq connection options, key='value', quoted

    // Whether the text names a server database rather than a file.
    static bool isServerUrl(const QString &text);
    // Reads a URL; on failure returns false with the reason in error (Chinese, for the user).
    static bool parse(const QString &text, ServerLocation *location, QString *error);

    // How the window names it: "服务器 host:port 上的数据库 dbname".
    QString display() const;
    // The options in the form Qt's PostgreSQL driver passes to libpq.
    QString connectOptions() const;
};
