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

void announceLocalChanges()
{
    // Connected once, however often the database reconnects.
    static const auto connection = QObject::connect(
        &RecordNotices::instance(), &RecordNotices::recordsChanged, &fromServer(),
        [](Kind kind, RecordNotices::Change, QObject *origin) {
            if (origin == &fromServer() || Database::engine() != Database::Engine::PostgreSQL || !Database::isOpen())
                return;
            Module1::ExecuteSQL(QStringLiteral("select pg_notify(?, ?)"), {Channel, kindCode(kind)});
        });
    Q_UNUSED(connection)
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
    // The driver goes with the connection, and with it this connection.
    QObject::connect(driver, &QSqlDriver::notification, &fromServer(),
                     [](const QString &name, QSqlDriver::NotificationSource source, const QVariant &payload) {
                         if (name != Channel || source == QSqlDriver::SelfSource)
                             return;
                         if (const std::optional<Kind> kind = Kinds::fromCode(payload.toString()))
                             emit RecordNotices::instance().recordsChanged(*kind, RecordNotices::Change::Replaced,
                                                                           &fromServer());
                     });
}

} // namespace ServerNotices
