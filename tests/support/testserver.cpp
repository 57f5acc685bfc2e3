#include "testserver.h"

#include <QDir>
#include <QCoreApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QFile>
#include <QUrl>
#include <QTemporaryDir>
#include <QVersionNumber>

#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace TestServer {
namespace {

const QString AdminConnection = QStringLiteral("ZemvarTestAdmin");
const QString DatabaseName = QStringLiteral("zemvar_test");
const QString PasswordGroup = QStringLiteral("zemvar_password");

// The newest server installed the Debian way (/usr/lib/postgresql/N/bin).
QString binaries()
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

// The port only names the socket file in the cluster's own folder: nothing listens on the network.
constexpr int Port = 5432;

class Cluster {
public:
    QString error;

    Cluster()
    {
        m_bin = binaries();
        if (m_bin.isEmpty()) {
            error = QStringLiteral("没有找到服务器程序（/usr/lib/postgresql/*/bin，Debian 的 postgresql 软件包）");
            return;
        }
        if (!m_dir.isValid()) {
            error = QStringLiteral("cannot make a temporary folder");
            return;
        }
        // initdb and the server refuse to run as root: they run as the postgres user, who owns the folder.
        if (geteuid() == 0) {
            const passwd *pg = getpwnam("postgres");
            if (!pg) {
                error = QStringLiteral("running as root and there is no postgres user");
                return;
            }
            if (chown(QFile::encodeName(m_dir.path()).constData(), pg->pw_uid, pg->pw_gid) != 0) {
                error = QStringLiteral("cannot hand the cluster folder to postgres");
                return;
            }
            m_asPostgres = true;
        }
        if (!run(QStringLiteral("initdb"), {QStringLiteral("-D"), dataDir(), QStringLiteral("-U"), QStringLiteral("postgres"),
                                             QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
                                             QStringLiteral("UTF8"), QStringLiteral("--locale=C"), QStringLiteral("-N")}))
            return;
        // Only this user (and root) can reach the socket in the private folder, so trust is safe there; the
        // members of PasswordGroup give a password, as a server's users do.
        QFile hba(dataDir() + QStringLiteral("/pg_hba.conf"));
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || hba.write(QStringLiteral("local all +%1 scram-sha-256\nlocal all all trust\n").arg(PasswordGroup).toUtf8()) < 0) {
            error = QStringLiteral("cannot write pg_hba.conf");
            return;
        }
        hba.close();
        // Durability is not under test here: the cluster is thrown away.
        const QString options = QStringLiteral("-c listen_addresses='' -p %1 -k %2 -c unix_socket_permissions=0700 "
                                               "-c fsync=off -c synchronous_commit=off -c full_page_writes=off")
                                    .arg(Port)
                                    .arg(socketFolder());
        m_running = run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dataDir(), QStringLiteral("-o"), options,
                                                    QStringLiteral("-l"), m_dir.filePath(QStringLiteral("log")),
                                                    QStringLiteral("-w"), QStringLiteral("start")});
        if (!m_running)
            return;
        watchForAbort();
        error.clear();
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), AdminConnection);
        admin.setHostName(socketFolder());
        admin.setPort(Port);
        admin.setUserName(QStringLiteral("postgres"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (!admin.open() || !QSqlQuery(admin).exec(QStringLiteral("CREATE DATABASE ") + DatabaseName)
            || !QSqlQuery(admin).exec(QStringLiteral("CREATE ROLE ") + PasswordGroup)) {
            error = QStringLiteral("cannot create the test database: ") + admin.lastError().text();
            return;
        }
        admin.close();
        admin.setDatabaseName(DatabaseName);
        if (!admin.open())
            error = QStringLiteral("cannot open the test database: ") + admin.lastError().text();
        else
            QSqlQuery(admin).exec(QStringLiteral("SET client_min_messages TO warning"));
    }

    ~Cluster()
    {
        if (QSqlDatabase::contains(AdminConnection)) {
            QSqlDatabase::database(AdminConnection, false).close();
            QSqlDatabase::removeDatabase(AdminConnection);
        }
        if (m_running)
            run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dataDir(), QStringLiteral("-m"), QStringLiteral("immediate"),
                                           QStringLiteral("-w"), QStringLiteral("stop")});
    }

private:
    QTemporaryDir m_dir;
    QString m_bin;
    bool m_asPostgres = false;
    bool m_running = false;

    QString dataDir() const { return m_dir.filePath(QStringLiteral("data")); }

public:
    // The folder of the server's socket: the temporary folder, which only its owner may enter.
    QString socketFolder() const { return m_dir.path(); }

private:

    // A test program that aborts runs no destructor: a watcher outside it stops the server and removes the
    // folder once the program is gone. After a normal end the folder is gone already and it does nothing.
    void watchForAbort()
    {
        const QString script = QStringLiteral(
            "while kill -0 \"$1\" 2>/dev/null; do sleep 1; done; "
            "if [ -d \"$2\" ]; then "
            "if [ \"$5\" = yes ]; then runuser -u postgres -- \"$4\" -D \"$2\" -m immediate -w stop; "
            "else \"$4\" -D \"$2\" -m immediate -w stop; fi; rm -rf \"$3\"; fi");
        QProcess watcher;
        watcher.setProgram(QStringLiteral("/bin/sh"));
        watcher.setArguments({QStringLiteral("-c"), script, QStringLiteral("watch"),
                              QString::number(QCoreApplication::applicationPid()), dataDir(), m_dir.path(),
                              m_bin + QStringLiteral("/pg_ctl"), m_asPostgres ? QStringLiteral("yes") : QStringLiteral("no")});
        watcher.setWorkingDirectory(QStringLiteral("/"));
        // Not holding the test's output open: ctest would wait for the watcher as well.
        watcher.setStandardInputFile(QProcess::nullDevice());
        watcher.setStandardOutputFile(QProcess::nullDevice());
        watcher.setStandardErrorFile(QProcess::nullDevice());
        watcher.startDetached();
    }

    bool run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        const QString path = m_bin + QLatin1Char('/') + program;
        if (m_asPostgres)
            process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                                                 QStringLiteral("--"), path} + arguments);
        else
            process.start(path, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            error = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
            return false;
        }
        return true;
    }
};

Cluster &cluster()
{
    static std::unique_ptr<Cluster> instance = std::make_unique<Cluster>();
    return *instance;
}

} // namespace

bool wanted()
{
    return qEnvironmentVariable("ZEMVAR_TEST_ENGINE") == QLatin1String("postgresql");
}

QString unavailableReason()
{
    return cluster().error;
}

QString url()
{
    if (!cluster().error.isEmpty())
        return {};
    return urlAs(QStringLiteral("postgres"));
}

QString urlAs(const QString &user)
{
    if (!cluster().error.isEmpty())
        return {};
    return QStringLiteral("postgresql://%1@:%2/%3?host=%4")
        .arg(user)
        .arg(Port)
        .arg(DatabaseName, QString::fromLatin1(QUrl::toPercentEncoding(cluster().socketFolder())));
}

void resetDatabase()
{
    QSqlQuery query(QSqlDatabase::database(AdminConnection, false));
    for (const char *sql : {"DROP SCHEMA public CASCADE", "CREATE SCHEMA public"})
        if (!query.exec(QString::fromLatin1(sql)))
            qFatal("test server: %s: %s", sql, qPrintable(query.lastError().text()));
}

} // namespace TestServer
