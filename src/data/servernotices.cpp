#include "data/servernotices.h"

#include "data/database.h"
#include "data/gateway.h"
#include "data/kinds.h"
#include "data/recordnotices.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>

namespace ServerNotices {
namespace {

// The origin of the notices that came from the server, so they are not announced back to it.
QObject &fromServer()
{
    static QObject origin;
    return origin;
}

// The kinds whose notices went out with the statements of a transaction, by its number.
struct Announced {
    quint64 transaction = 0;
    QList<Kind> kinds;
};

Announced &announced()
{
    static Announced a;
    return a;
}

void announce(Kind kind)
{
    // Sent already, with the commit that stored the records.
    const Announced &a = announced();
    if (a.transaction == Module1::transactionNumber() && a.transaction == Module1::lastCommittedTransaction()
        && a.kinds.contains(kind))
        return;
    if (Database::engine() == Database::Engine::PostgreSQL && Database::isOpen())
        Module1::ExecuteSQL(QStringLiteral("select pg_notify(?, ?)"), {Channel, kindCode(kind)});
}

void announceLocalChanges()
{
    // Connected once, however often the database reconnects.
    static const auto stored = QObject::connect(&RecordNotices::instance(), &RecordNotices::recordsStored,
                                                &fromServer(), [](Kind kind) { announce(kind); });
    // A save, a modification or a deletion went out with recordsStored when it was committed; what else
    // changes records (a restore, an initialisation) is announced with its notice.
    static const auto replaced = QObject::connect(
        &RecordNotices::instance(), &RecordNotices::recordsChanged, &fromServer(),
        [](Kind kind, RecordNotices::Change change, QObject *origin) {
            if (origin != &fromServer() && change == RecordNotices::Change::Replaced)
                announce(kind);
        });
    Q_UNUSED(stored)
    Q_UNUSED(replaced)
}

} // namespace

void listen(QSqlDatabase &db)
{
    announceLocalChanges();
    QSqlDriver *driver = db.driver();
    if (!driver->subscribeToNotification(Channel)) {
        qWarning("record notices from other computers are not received: %s",
                 qPrintable(driver->lastError().text()));
        return;
    }
    // The driver goes with the connection, and with it this connection; a reconnection keeps the driver,
    // which must not deliver each notice twice.
    QObject::disconnect(driver, &QSqlDriver::notification, &fromServer(), nullptr);
    QObject::connect(driver, &QSqlDriver::notification, &fromServer(),
                     [](const QString &name, QSqlDriver::NotificationSource source, const QVariant &payload) {
                         if (name != Channel || source == QSqlDriver::SelfSource)
                             return;
                         if (const std::optional<Kind> kind = Kinds::fromCode(payload.toString()))
                             emit RecordNotices::instance().recordsChanged(*kind, RecordNotices::Change::Remote,
                                                                           &fromServer());
                     });
}

bool announceWithTransaction(Kind kind)
{
    if (Database::engine() != Database::Engine::PostgreSQL || !Database::isOpen())
        return false;
    Announced &a = announced();
    if (a.transaction != Module1::transactionNumber())
        a = {Module1::transactionNumber(), {}};
    if (!a.kinds.contains(kind))
        a.kinds << kind;
    return true;
}

} // namespace ServerNotices
