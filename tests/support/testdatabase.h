#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

// A fresh database file in a temporary folder, opened as the program's connection for the life of the
// fixture; on PostgreSQL runs (see testserver.h) the emptied test database of the throwaway server.
// Also resets the session and the clock and random sources.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();

    // The file, or the server database's URL.
    QString path() const;
    QString folder() const { return m_dir.path(); }

    // Runs a statement directly (not through the gateway) and fails the test on error.
    void exec(const QString &sql, const QVariantList &parameters = {});
    // Rows of a query read directly, each row a list of values.
    QList<QVariantList> rows(const QString &sql, const QVariantList &parameters = {});
    int count(const QString &table);

    // Inserts an account with a hashed password (null password when password is a null QString).
    void addUser(const QString &name, const QString &password, const QString &right, const QString &time);
    // The stored hash of a password. Hashing is slow on purpose: each password is hashed once per run.
    static QString hashOf(const QString &password);

private:
    QTemporaryDir m_dir;
};
