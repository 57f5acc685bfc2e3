#pragma once

// A second connection to the throwaway server, as another computer would have, for the tests that run on
// PostgreSQL (testserver.h).
#include "data/serverlocation.h"
#include "testserver.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>
#include <QVariantList>

// A second connection to the test database, as another computer would have (or to another database of the
// same server).
class OtherComputer {
public:
    explicit OtherComputer(const QString &name = QStringLiteral("other"), const QString &database = {})
        : m_name(name)
    {
        ServerLocation location;
        QString error;
        if (!ServerLocation::parse(TestServer::url(), &location, &error))
            qFatal("%s", qPrintable(error));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(location.host);
        db.setPort(location.port);
        db.setUserName(location.user);
        db.setDatabaseName(database.isEmpty() ? location.database : database);
        if (!db.open())
            qFatal("other computer: %s", qPrintable(db.lastError().text()));
    }
    ~OtherComputer()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    bool exec(const QString &sql, const QVariantList &values = {}, QString *error = nullptr)
    {
        QSqlQuery query(db());
        bool ok = false;
        if (values.isEmpty()) {
            ok = query.exec(sql);
        } else {
            query.prepare(sql);
            for (int i = 0; i < values.size(); ++i)
                query.bindValue(i, values[i]);
            ok = query.exec();
        }
        if (!ok && error)
            *error = query.lastError().text();
        return ok;
    }
    QStringList column(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery query(db());
        QStringList out;
        query.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values[i]);
        if (query.exec())
            while (query.next())
                out << query.value(0).toString();
        return out;
    }

private:
    QString m_name;
};

#define SERVER_ONLY()                                                                                       \
    do {                                                                                                   \
        if (!TestServer::wanted())                                                                         \
            QSKIP("runs on PostgreSQL only (the *_pg tests)");                                            \
        SKIP_WITHOUT_TEST_ENGINE();                                                                        \
    } while (false)
