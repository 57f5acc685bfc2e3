#include "testdatabase.h"

#include "testserver.h"

#include "data/database.h"
#include "shell/clock.h"
#include "shell/session.h"
#include "users/password.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace {
// PostgreSQL prepares only queries and row changes: a statement without values runs as it is.
bool run(QSqlQuery &query, const QString &sql, const QVariantList &parameters)
{
    if (parameters.isEmpty())
        return query.exec(sql);
    query.prepare(sql);
    for (int i = 0; i < parameters.size(); ++i)
        query.bindValue(i, parameters[i]);
    return query.exec();
}
} // namespace

TestDatabase::TestDatabase()
{
    resetSession();
    Clock::setSource({});
    RandomSource::setSource({});
    if (TestServer::wanted()) {
        if (!TestServer::unavailableReason().isEmpty())
            qFatal("test database: PostgreSQL: %s", qPrintable(TestServer::unavailableReason()));
        Database::close();
        TestServer::resetDatabase();
    }
    const Database::OpenResult result = Database::open(path());
    if (!result.ok)
        qFatal("test database: %s", qPrintable(result.error));
}

TestDatabase::~TestDatabase()
{
    Database::close();
    Clock::setSource({});
    RandomSource::setSource({});
}

QString TestDatabase::path() const
{
    if (TestServer::wanted())
        return TestServer::url();
    return m_dir.filePath(QStringLiteral("Duzudo.db"));
}

void TestDatabase::exec(const QString &sql, const QVariantList &parameters)
{
    QSqlQuery query(Database::connection());
    if (!run(query, sql, parameters))
        qFatal("test database: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
}

QList<QVariantList> TestDatabase::rows(const QString &sql, const QVariantList &parameters)
{
    QSqlQuery query(Database::connection());
    if (!run(query, sql, parameters))
        qFatal("test database: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    QList<QVariantList> out;
    while (query.next()) {
        QVariantList row;
        for (int c = 0; c < query.record().count(); ++c)
            row << query.value(c);
        out << row;
    }
    return out;
}

int TestDatabase::count(const QString &table)
{
    return rows(QStringLiteral("select count(*) from \"%1\"").arg(table)).value(0).value(0).toInt();
}

void TestDatabase::addUser(const QString &name, const QString &password, const QString &right, const QString &time)
{
    exec(QStringLiteral("insert into \"User\" values (?, ?, ?, ?)"),
         {name, password.isNull() ? QVariant() : QVariant(hashOf(password)), right, time});
}

QString TestDatabase::hashOf(const QString &password)
{
    static QHash<QString, QString> hashes;
    auto it = hashes.find(password);
    if (it == hashes.end())
        it = hashes.insert(password, Password::hash(password));
    return it.value();
}
