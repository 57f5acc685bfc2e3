#include "data/serverlocation.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace {

// The libpq options a URL may carry: transport security, the time to wait for the server and the checks
// that find a vanished peer. Anything else (a host list, a service file, a command) is refused rather than
// passed on unread; host only names a socket folder (below).
const QStringList AllowedOptions{QStringLiteral("sslmode"),          QStringLiteral("sslrootcert"),
                                 QStringLiteral("sslcert"),          QStringLiteral("sslkey"),
                                 QStringLiteral("sslcrl"),           QStringLiteral("channel_binding"),
                                 QStringLiteral("connect_timeout"),  QStringLiteral("application_name"),
                                 QStringLiteral("keepalives"),       QStringLiteral("keepalives_idle"),
                                 QStringLiteral("keepalives_interval"), QStringLiteral("keepalives_count")};

// What the program sets when the URL does not: a start that gives up on an unreachable server within
// seconds, and a computer gone from the network that the server notices within about two minutes (its
// session, and any locks it held, then end).
const QList<QPair<QString, QString>> Defaults{{QStringLiteral("connect_timeout"), QStringLiteral("10")},
                                              {QStringLiteral("keepalives"), QStringLiteral("1")},
                                              {QStringLiteral("keepalives_idle"), QStringLiteral("60")},
                                              {QStringLiteral("keepalives_interval"), QStringLiteral("10")},
                                              {QStringLiteral("keepalives_count"), QStringLiteral("6")}};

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
    const auto refuse = [error](const QString &why) {
        *error = QStringLiteral("数据库地址无效：") + why;
        return false;
    };
    // libpq also takes a socket folder percent-encoded in the host's place ("postgresql://u@%2Frun%2Fpg/db"),
    // which a URL's host cannot hold: it is read here and the URL parsed without it.
    static const QRegularExpression encodedFolder(QStringLiteral("^([a-z]+://(?:[^@/?]*@)?)(%2F[^:/?]*)"),
                                                  QRegularExpression::CaseInsensitiveOption);
    QString socketFolder;
    QString plain = text;
    if (const QRegularExpressionMatch m = encodedFolder.match(text); m.hasMatch()) {
        socketFolder = QUrl::fromPercentEncoding(m.captured(2).toUtf8());
        plain = m.captured(1) + text.mid(m.capturedEnd(2));
    }
    const QUrl url(plain, QUrl::StrictMode);
    if (!isServerUrl(text) || !url.isValid())
        return refuse(QStringLiteral("应为 postgresql://用户@主机:端口/数据库。"));
    // A password on the command line or in a settings file would be readable by others.
    if (!url.password().isEmpty())
        return refuse(QStringLiteral("地址中不能含有密码；请把密码写在 ~/.pgpass 中，或在启动时输入。"));
    ServerLocation l;
    l.user = url.userName();
    l.host = socketFolder.isEmpty() ? url.host() : socketFolder;
    l.port = url.port(-1);
    l.database = url.path().mid(1);
    if (l.database.contains(QLatin1Char('/')))
        return refuse(QStringLiteral("数据库名称中不能有“/”。"));
    QStringList given;
    const QUrlQuery query(url);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        // host= names the folder of a server's Unix socket on this computer, and nothing else.
        if (key == QLatin1String("host") && value.startsWith(QLatin1Char('/')) && l.host.isEmpty()) {
            l.host = value;
            continue;
        }
        if (!AllowedOptions.contains(key))
            return refuse(QStringLiteral("不支持的连接参数“%1”。").arg(key));
        // The driver separates options with ';', so a value must not hold one.
        if (value.contains(QLatin1Char(';')))
            return refuse(QStringLiteral("连接参数“%1”的值中不能有“;”。").arg(key));
        l.options << quotedOption(key, value);
        given << key;
    }
    for (const auto &[key, value] : Defaults)
        if (!given.contains(key))
            l.options << quotedOption(key, value);
    // libpq's own default (prefer) lets anyone between here and the server turn encryption off: a server on
    // another computer is reached encrypted or not at all.
    if (!l.isThisComputer() && !given.contains(QStringLiteral("sslmode")))
        l.options << quotedOption(QStringLiteral("sslmode"), QStringLiteral("require"));
    *location = l;
    return true;
}

bool ServerLocation::isThisComputer() const
{
    // No host: libpq's default Unix socket.
    return host.isEmpty() || host.startsWith(QLatin1Char('/')) || host == QLatin1String("localhost")
           || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1");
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

QByteArray ServerLocation::connectionString(const QString &password) const
{
    QStringList parts;
    const QList<QPair<QString, QString>> named{{QStringLiteral("host"), host},
                                               {QStringLiteral("port"), port > 0 ? QString::number(port) : QString()},
                                               {QStringLiteral("dbname"), database},
                                               {QStringLiteral("user"), user},
                                               {QStringLiteral("password"), password}};
    for (const auto &[key, value] : named)
        if (!value.isEmpty())
            parts << quotedOption(key, value);
    return (parts + options).join(QLatin1Char(' ')).toUtf8();
}
