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

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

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
    if (!makeNetwork() || !setDelay(delayMs) || !startServer())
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
    return QStringLiteral("postgresql://postgres@%1:%2/%3").arg(m_serverAddress).arg(Port).arg(DatabaseName);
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
