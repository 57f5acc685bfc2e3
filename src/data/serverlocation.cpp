#include "data/serverlocation.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

// The libpq options a URL may carry: transport security and the time to wait for the server. Anything
// else (a host list, a service file, a command) is refused rather than passed on unread.
const QStringList AllowedOptions{QStringLiteral("sslmode"),     QStringLiteral("sslrootcert"),
                                 QStringLiteral("sslcert"),     QStringLiteral("sslkey"),
                                 QStringLiteral("sslcrl"),      QStringLiteral("connect_timeout"),
                                 QStringLiteral("application_name")};

QString quotedOption(const QString &key, QString value)
{
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return key + QStringLiteral("='") + value + QLatin1Char('\'');
}

} // namespace

bool ServerLocation::isServerUrl(const QString &text)
{
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
           || text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

bool ServerLocation::parse(const QString &text, ServerLocation *location, QString *error)
{
    const QUrl url(text, QUrl::StrictMode);
    const auto refuse = [error](const QString &why) {
        *error = QStringLiteral("数据库地址无效：") + why;
        return false;
    };
    if (!isServerUrl(text) || !url.isValid())
        return refuse(QStringLiteral("应为 postgresql://用户@主机:端口/数据库。"));
    // A password on the command line or in a settings file would be readable by others.
    if (!url.password().isEmpty())
        return refuse(QStringLiteral("地址中不能含有密码；请把密码写在 ~/.pgpass 中，或在启动时输入。"));
    ServerLocation l;
    l.user = url.userName();
    l.host = url.host();
    l.port = url.port(-1);
    l.database = url.path().mid(1);
    if (l.database.contains(QLatin1Char('/')))
        return refuse(QStringLiteral("数据库名称中不能有“/”。"));
    bool hasTimeout = false;
    const QUrlQuery query(url);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (!AllowedOptions.contains(key))
            return refuse(QStringLiteral("不支持的连接参数“%1”。").arg(key));
        // The driver separates options with ';', so a value must not hold one.
        if (value.contains(QLatin1Char(';')))
            return refuse(QStringLiteral("连接参数“%1”的值中不能有“;”。").arg(key));
        l.options << quotedOption(key, value);
        hasTimeout = hasTimeout || key == QLatin1String("connect_timeout");
    }
    // Without a limit an unreachable server would hold the program at start for minutes.
    if (!hasTimeout)
        l.options << quotedOption(QStringLiteral("connect_timeout"), QStringLiteral("10"));
    *location = l;
    return true;
}

QString ServerLocation::display() const
{
    const QString server = (host.isEmpty() ? QStringLiteral("localhost") : host)
                           + (port > 0 ? QStringLiteral(":%1").arg(port) : QString());
    return QStringLiteral("服务器 %1 上的数据库 %2").arg(server, database.isEmpty() ? user : database);
}

QString ServerLocation::connectOptions() const
{
    return options.join(QLatin1Char(';'));
}
