#include "benchnetwork.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>
#include <QVersionNumber>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <thread>
#include <vector>

// Passes TCP connections from a loopback port on to the server, each piece of data held back by the delay
// in each direction, in the order it came. One thread serves every connection.
class DelayRelay {
public:
    DelayRelay(const QString &host, int port)
    {
        m_target.sin_family = AF_INET;
        m_target.sin_port = htons(quint16(port));
        inet_pton(AF_INET, host.toLatin1().constData(), &m_target.sin_addr);
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof local;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
            || ::listen(m_listener, 16) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&local), &length) != 0
            || ::pipe2(m_wake, O_CLOEXEC) != 0)
            return;
        m_port = ntohs(local.sin_port);
        m_thread = std::thread([this] { loop(); });
    }
    ~DelayRelay()
    {
        m_stop = true;
        if (m_thread.joinable()) {
            const char byte = 0;
            (void)!::write(m_wake[1], &byte, 1);
            m_thread.join();
        }
        for (int fd : {m_listener, m_wake[0], m_wake[1]})
            if (fd >= 0)
                ::close(fd);
    }
    int port() const { return m_port; }
    void setDelay(double delayMs) { m_delayNs = qint64(delayMs * 1e6); }

private:
    struct Piece {
        qint64 due;
        QByteArray data;
    };
    struct Direction {
        int from;
        int to;
        std::deque<Piece> pieces;
        bool ended = false;
    };
    struct Link {
        Direction up;
        Direction down;
        bool over() const { return (up.ended && up.pieces.empty()) || (down.ended && down.pieces.empty()); }
    };

    sockaddr_in m_target{};
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_delayNs{0};
    std::thread m_thread;

    static qint64 now()
    {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    static void sendAll(int fd, const QByteArray &data)
    {
        qsizetype sent = 0;
        while (sent < data.size()) {
            const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += n;
        }
    }

    void accept(std::vector<std::unique_ptr<Link>> &links)
    {
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr *>(&m_target), sizeof m_target) != 0) {
            ::close(client);
            if (server >= 0)
                ::close(server);
            return;
        }
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto link = std::make_unique<Link>();
        link->up.from = link->down.to = client;
        link->up.to = link->down.from = server;
        links.push_back(std::move(link));
    }

    void loop()
    {
        std::vector<std::unique_ptr<Link>> links;
        while (!m_stop) {
            std::vector<pollfd> waits{{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            qint64 next = -1;
            for (const auto &link : links)
                for (const Direction *d : {&link->up, &link->down}) {
                    if (!d->ended)
                        waits.push_back({d->from, POLLIN, 0});
                    if (!d->pieces.empty() && (next < 0 || d->pieces.front().due < next))
                        next = d->pieces.front().due;
                }
            timespec timeout{};
            if (next >= 0) {
                const qint64 wait = std::max<qint64>(0, next - now());
                timeout = {time_t(wait / 1000000000), long(wait % 1000000000)};
            }
            if (::ppoll(waits.data(), waits.size(), next >= 0 ? &timeout : nullptr, nullptr) < 0 && errno != EINTR)
                break;
            if (waits[0].revents & POLLIN)
                accept(links);
            for (size_t w = 2; w < waits.size(); ++w) {
                if (!waits[w].revents)
                    continue;
                for (const auto &link : links)
                    for (Direction *d : {&link->up, &link->down})
                        if (d->from == waits[w].fd && !d->ended) {
                            char buffer[65536];
                            const ssize_t n = ::recv(d->from, buffer, sizeof buffer, 0);
                            if (n <= 0)
                                d->ended = true;
                            else
                                d->pieces.push_back({now() + m_delayNs, QByteArray(buffer, n)});
                        }
            }
            const qint64 at = now();
            for (const auto &link : links)
                for (Direction *d : {&link->up, &link->down})
                    while (!d->pieces.empty() && d->pieces.front().due <= at) {
                        sendAll(d->to, d->pieces.front().data);
                        d->pieces.pop_front();
                    }
            for (auto it = links.begin(); it != links.end();) {
                if ((*it)->over()) {
                    ::close((*it)->up.from);
                    ::close((*it)->up.to);
                    it = links.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (const auto &link : links) {
            ::close(link->up.from);
            ::close(link->up.to);
        }
    }
};

namespace {

const QString AdminConnection = QStringLiteral("ZemvarBenchNetworkAdmin");
const QString DatabaseName = QStringLiteral("zemvar_bench");
constexpr int Port = 5432;

QString findProgram(const QString &name)
{
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return found;
}

// The newest server installed the Debian way (/usr/lib/postgresql/N/bin).
QString serverBinaries()
{
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QString best;
    QVersionNumber bestVersion;
    for (const QString &entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QVersionNumber version = QVersionNumber::fromString(entry);
        if (QFile::exists(root.filePath(entry + QStringLiteral("/bin/initdb"))) && version > bestVersion) {
            bestVersion = version;
            best = root.filePath(entry + QStringLiteral("/bin"));
        }
    }
    return best;
}

QString delayText(double delayMs)
{
    return QString::number(delayMs * 1000.0, 'f', 0) + QStringLiteral("us");
}

} // namespace

BenchNetwork::BenchNetwork(double delayMs)
{
    if (geteuid() != 0) {
        m_error = QStringLiteral("not root: a network namespace and tc need root");
        return;
    }
    for (const char *program : {"ip", "tc"})
        if (findProgram(QLatin1String(program)).isEmpty()) {
            m_error = QStringLiteral("no `%1` program (Debian package iproute2)").arg(QLatin1String(program));
            return;
        }
    if (!getpwnam("postgres")) {
        m_error = QStringLiteral("no postgres user (Debian package postgresql)");
        return;
    }
    m_bin = serverBinaries();
    if (m_bin.isEmpty()) {
        m_error = QStringLiteral("no PostgreSQL server programs (/usr/lib/postgresql/*/bin, Debian package postgresql)");
        return;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot make a temporary folder");
        return;
    }
    // Names and a /30 of 10.231.0.0/16 of this process's own, so that benchmarks running side by side differ.
    const qint64 pid = QCoreApplication::applicationPid();
    m_namespace = QStringLiteral("zvbench%1").arg(pid);
    m_hostLink = QStringLiteral("zvb%1h").arg(pid);
    m_serverLink = QStringLiteral("zvb%1s").arg(pid);
    const int block = int(pid % 16384);
    const QString prefix = QStringLiteral("10.231.%1.").arg(block / 64);
    m_hostAddress = prefix + QString::number((block % 64) * 4 + 1);
    m_serverAddress = prefix + QString::number((block % 64) * 4 + 2);
    watchForAbort();
    if (!makeNetwork() || !startServer()) {
        tearDown();
        return;
    }
    // Without netem in the kernel the relay holds the data back instead.
    QString netem;
    if (!run(findProgram(QStringLiteral("tc")), {QStringLiteral("qdisc"), QStringLiteral("replace"), QStringLiteral("dev"),
                                                m_hostLink, QStringLiteral("root"), QStringLiteral("netem"),
                                                QStringLiteral("delay"), QStringLiteral("0us")},
             &netem)) {
        m_relay = std::make_unique<DelayRelay>(m_serverAddress, Port);
        if (m_relay->port() == 0) {
            m_error = QStringLiteral("no netem in the kernel (%1), and the relay could not listen").arg(netem);
            tearDown();
            return;
        }
    }
    if (!setDelay(delayMs))
        tearDown();
}

BenchNetwork::~BenchNetwork()
{
    tearDown();
}

QString BenchNetwork::url() const
{
    if (!m_error.isEmpty())
        return {};
    if (m_relay)
        return QStringLiteral("postgresql://postgres@127.0.0.1:%1/%2").arg(m_relay->port()).arg(DatabaseName);
    return QStringLiteral("postgresql://postgres@%1:%2/%3").arg(m_serverAddress).arg(Port).arg(DatabaseName);
}

QString BenchNetwork::delayMethod() const
{
    return m_relay ? QStringLiteral("relay") : QStringLiteral("netem");
}

bool BenchNetwork::run(const QString &program, const QStringList &arguments, QString *output) const
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (output)
            *output = QStringLiteral("%1 %2: %3").arg(program, arguments.join(QLatin1Char(' ')),
                                                      QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return true;
}

bool BenchNetwork::inNamespace(const QStringList &command, QString *output) const
{
    return run(findProgram(QStringLiteral("ip")), QStringList{QStringLiteral("netns"), QStringLiteral("exec"), m_namespace} + command,
               output);
}

bool BenchNetwork::asPostgres(const QStringList &command, bool inside) const
{
    const QStringList asUser = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"),
                                           QStringLiteral("--")} + command;
    QString error;
    const bool ok = inside ? inNamespace(asUser, &error) : run(asUser.first(), asUser.mid(1), &error);
    if (!ok)
        const_cast<BenchNetwork *>(this)->m_error = error;
    return ok;
}

bool BenchNetwork::makeNetwork()
{
    const QString ip = findProgram(QStringLiteral("ip"));
    const QList<QStringList> steps{
        {QStringLiteral("netns"), QStringLiteral("add"), m_namespace},
        {QStringLiteral("link"), QStringLiteral("add"), m_hostLink, QStringLiteral("type"), QStringLiteral("veth"),
         QStringLiteral("peer"), QStringLiteral("name"), m_serverLink},
        {QStringLiteral("link"), QStringLiteral("set"), m_serverLink, QStringLiteral("netns"), m_namespace},
        {QStringLiteral("addr"), QStringLiteral("add"), m_hostAddress + QStringLiteral("/30"), QStringLiteral("dev"), m_hostLink},
        {QStringLiteral("link"), QStringLiteral("set"), m_hostLink, QStringLiteral("up")},
        {QStringLiteral("-n"), m_namespace, QStringLiteral("addr"), QStringLiteral("add"), m_serverAddress + QStringLiteral("/30"),
         QStringLiteral("dev"), m_serverLink},
        {QStringLiteral("-n"), m_namespace, QStringLiteral("link"), QStringLiteral("set"), m_serverLink, QStringLiteral("up")},
        {QStringLiteral("-n"), m_namespace, QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")},
    };
    for (const QStringList &step : steps) {
        if (!run(ip, step, &m_error))
            return false;
        if (step.value(1) == QLatin1String("add") && step.value(0) == QLatin1String("netns"))
            m_namespaceMade = true;
    }
    return true;
}

bool BenchNetwork::setDelay(double delayMs)
{
    if (m_relay) {
        m_relay->setDelay(delayMs);
        m_delay = delayMs;
        return true;
    }
    const QString tc = findProgram(QStringLiteral("tc"));
    for (const bool inside : {false, true}) {
        const QString link = inside ? m_serverLink : m_hostLink;
        QStringList arguments{QStringLiteral("qdisc"), QStringLiteral("replace"), QStringLiteral("dev"), link,
                              QStringLiteral("root"), QStringLiteral("netem"), QStringLiteral("delay"), delayText(delayMs)};
        if (delayMs <= 0)
            arguments = {QStringLiteral("qdisc"), QStringLiteral("replace"), QStringLiteral("dev"), link,
                         QStringLiteral("root"), QStringLiteral("pfifo_fast")};
        const bool ok = inside ? inNamespace(QStringList{tc} + arguments, &m_error) : run(tc, arguments, &m_error);
        if (!ok)
            return false;
    }
    m_delay = delayMs;
    return true;
}

bool BenchNetwork::startServer()
{
    const passwd *pg = getpwnam("postgres");
    if (chown(QFile::encodeName(m_dir.path()).constData(), pg->pw_uid, pg->pw_gid) != 0) {
        m_error = QStringLiteral("cannot hand the cluster folder to postgres");
        return false;
    }
    const QString data = m_dir.filePath(QStringLiteral("data"));
    if (!asPostgres({m_bin + QStringLiteral("/initdb"), QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("postgres"),
                     QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                     QStringLiteral("--locale=C"), QStringLiteral("-N")},
                    false))
        return false;
    // Only the benchmark's end of the link can reach the address, so trust is safe there.
    QFile hba(data + QStringLiteral("/pg_hba.conf"));
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || hba.write(QStringLiteral("local all all trust\nhost all all %1/32 trust\n").arg(m_hostAddress).toUtf8()) < 0) {
        m_error = QStringLiteral("cannot write pg_hba.conf");
        return false;
    }
    hba.close();
    // Durability is not under test: the same settings as the tests' throwaway cluster.
    const QString options = QStringLiteral("-c listen_addresses='%1' -p %2 -k %3 -c unix_socket_permissions=0700 "
                                           "-c fsync=off -c synchronous_commit=off -c full_page_writes=off")
                                .arg(m_serverAddress)
                                .arg(Port)
                                .arg(m_dir.path());
    if (!asPostgres({m_bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), data, QStringLiteral("-o"), options,
                     QStringLiteral("-l"), m_dir.filePath(QStringLiteral("log")), QStringLiteral("-w"), QStringLiteral("start")},
                    true))
        return false;
    m_serverRunning = true;
    QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), AdminConnection);
    admin.setHostName(m_serverAddress);
    admin.setPort(Port);
    admin.setUserName(QStringLiteral("postgres"));
    admin.setDatabaseName(QStringLiteral("postgres"));
    if (!admin.open() || !QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE ") + DatabaseName)) {
        m_error = QStringLiteral("cannot create the benchmark database: ") + admin.lastError().text();
        return false;
    }
    admin.close();
    admin.setDatabaseName(DatabaseName);
    if (!admin.open()) {
        m_error = QStringLiteral("cannot open the benchmark database: ") + admin.lastError().text();
        return false;
    }
    QSqlQuery(admin).exec(QStringLiteral("SET client_min_messages TO warning"));
    return true;
}

bool BenchNetwork::resetDatabase()
{
    QSqlQuery query(QSqlDatabase::database(AdminConnection, false));
    for (const char *sql : {"DROP SCHEMA public CASCADE", "CREATE SCHEMA public"})
        if (!query.exec(QString::fromLatin1(sql)))
            return false;
    return true;
}

// A benchmark that dies runs no destructor: a watcher outside it stops the server, removes the namespace
// (and the link with it) and the folder once the benchmark is gone. After a normal end there is nothing
// left for it to do.
void BenchNetwork::watchForAbort()
{
    const QString script = QStringLiteral(
        "while kill -0 \"$1\" 2>/dev/null; do sleep 1; done; "
        "if [ -f \"$2/postmaster.pid\" ]; then runuser -u postgres -- \"$3\" -D \"$2\" -m immediate -w stop; fi; "
        "if ip netns list | grep -qw \"$4\"; then "
        "for p in $(ip netns pids \"$4\"); do kill -9 \"$p\"; done; ip netns del \"$4\"; fi; "
        "ip link del \"$5\" 2>/dev/null; rm -rf \"$6\"");
    QProcess watcher;
    watcher.setProgram(QStringLiteral("/bin/sh"));
    watcher.setArguments({QStringLiteral("-c"), script, QStringLiteral("watch"),
                          QString::number(QCoreApplication::applicationPid()), m_dir.filePath(QStringLiteral("data")),
                          m_bin + QStringLiteral("/pg_ctl"), m_namespace, m_hostLink, m_dir.path()});
    watcher.setWorkingDirectory(QStringLiteral("/"));
    watcher.setStandardInputFile(QProcess::nullDevice());
    watcher.setStandardOutputFile(QProcess::nullDevice());
    watcher.setStandardErrorFile(QProcess::nullDevice());
    watcher.startDetached();
}

void BenchNetwork::tearDown()
{
    m_relay.reset();
    if (QSqlDatabase::contains(AdminConnection)) {
        QSqlDatabase::database(AdminConnection, false).close();
        QSqlDatabase::removeDatabase(AdminConnection);
    }
    if (m_serverRunning)
        asPostgres({m_bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")),
                    QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
                   false);
    m_serverRunning = false;
    if (m_namespaceMade) {
        // Whatever still runs inside goes with it; removing the namespace removes both ends of the link.
        QString pids;
        if (run(findProgram(QStringLiteral("ip")), {QStringLiteral("netns"), QStringLiteral("pids"), m_namespace}, &pids))
            for (const QString &pid : pids.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                ::kill(pid.trimmed().toInt(), SIGKILL);
        QString ignored;
        run(findProgram(QStringLiteral("ip")), {QStringLiteral("netns"), QStringLiteral("del"), m_namespace}, &ignored);
        m_namespaceMade = false;
    }
    if (!m_hostLink.isEmpty()) {
        QString ignored;
        run(findProgram(QStringLiteral("ip")), {QStringLiteral("link"), QStringLiteral("del"), m_hostLink}, &ignored);
    }
}
