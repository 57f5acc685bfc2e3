// Backup, restore and initialisation of a database holding 100,000 fertilizing records and 10,000 plots,
// opened as the program opens it, beside a plain copy of the same file (flushed to disk as well) in the same run.
// Prints each time and the backup's ratio to the plain copy.
// Targets: a backup within 3× of the plain copy; the check with the row counts, and the restore itself
// (automatic backup, replacement, reopening), each under 2 s; the initialisation of every table under 2 s.
//
// --postgresql [URL]: the same on a server database beside the file's figures: the file loaded into the
// server, the server backed up, checked, restored and initialised. Without URL on a throwaway local cluster;
// a URL must name a database without records (it is filled and emptied).
#include "data/database.h"
#include "fakeui.h"
#include "maintenance/backup.h"
#include "maintenance/initialise.h"
#include "maintenance/tables.h"
#include "testserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sqlite3.h>
#include <unistd.h>

namespace {

void fill(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db,
                 "BEGIN;"
                 "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
                 "INSERT INTO sfb SELECT printf('2025%012d', i), '2024010100000011', '东山甲号地' || (i % 500), "
                 "2.5 + i % 7, '红富士', 30 + i % 50, '2024010100000022', '尿素', 500, 2.4, 1200, 12 + i % 9, "
                 "28.8 + i % 9, date('2015-01-01', '+' || (i / 27) || ' days'), '春季追肥，沟施后浇水。' FROM n;"
                 "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9999) "
                 "INSERT INTO ydb SELECT printf('2024%012d', i), '园地' || i, 3.5, '沙壤土', '红富士', 120, 8, 960, "
                 "300, '2015-03-01', '' FROM n;"
                 "COMMIT;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

double seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

void require(bool ok, const QString &what)
{
    if (!ok)
        qFatal("%s", qPrintable(what));
}

// The check of a backup, its restore over the database open at target, and the initialisation of every
// table; closes the database.
void restoreAndEmpty(const QString &backupFile, const QString &target)
{
    Backup::RestorePlan plan;
    const double check = seconds([&] {
        plan = Backup::prepareRestore(backupFile, target);
        require(plan.ok(), plan.error);
    });
    std::printf("restore check and row counts:    %.3f s\n", check);
    const double restore = seconds([&] {
        const Backup::Outcome outcome = Backup::restore(plan);
        require(outcome.ok(), outcome.error);
    });
    std::printf("restore (with automatic backup): %.3f s\n", restore);

    QStringList every;
    for (const MaintenanceTables::Table &table : MaintenanceTables::recordTables())
        every << table.name;
    const double initialise = seconds([&] {
        const Backup::Outcome outcome = DataInitialisation::emptyTables(every);
        require(outcome.ok(), outcome.error);
    });
    std::printf("initialisation of every table:   %.3f s\n", initialise);
    Database::close();
}

// The same work on a server database, from the backup file of the local one.
void onServer(const QString &url, const QString &saved, bool mustBeEmpty)
{
    const Database::OpenResult opened = Database::open(url);
    require(opened.ok, opened.error);
    Backup::RestorePlan plan = Backup::prepareRestore(saved, url);
    require(plan.ok(), plan.error);
    for (const Backup::TableRows &rows : plan.rows)
        require(!mustBeEmpty || rows.now == 0, QStringLiteral("the server database holds records: not used"));
    std::printf("\n%s\n", qPrintable(Database::displayName()));
    const double load = seconds([&] {
        const Backup::Outcome outcome = Backup::restore(plan);
        require(outcome.ok(), outcome.error);
    });
    std::printf("restore into the server:         %.3f s\n", load);
    QString copy;
    const double backup = seconds([&] {
        const Backup::Outcome outcome = Backup::backup(url, QFileInfo(saved).absolutePath() + QStringLiteral("/server"));
        require(outcome.ok(), outcome.error);
        copy = outcome.path;
    });
    std::printf("backup of the server:            %.3f s\n", backup);
    restoreAndEmpty(copy, url);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype serverArg = args.indexOf(QStringLiteral("--postgresql"));
    FakeUi ui;
    QTemporaryDir dir;
    // The automatic backups of a server database go to the data folder: here, the temporary one.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    const QString path = dir.filePath(QStringLiteral("Duzudo.db"));
    require(Database::open(path).ok, QStringLiteral("open"));
    Database::close();
    fill(path);
    require(Database::open(path).ok, QStringLiteral("reopen"));
    std::printf("database: %.1f MB\n", QFileInfo(path).size() / 1e6);

    const QString plain = dir.filePath(QStringLiteral("plain-copy"));
    // The plain copy is flushed to disk too, as the backup is.
    const double copy = seconds([&] {
        require(QFile::copy(path, plain), QStringLiteral("plain copy"));
        const int fd = ::open(QFile::encodeName(plain).constData(), O_RDONLY);
        require(fd >= 0 && ::fsync(fd) == 0, QStringLiteral("flush"));
        ::close(fd);
    });
    QString saved;
    const double backup = seconds([&] {
        const Backup::Outcome outcome = Backup::backup(path, dir.path());
        require(outcome.ok(), outcome.error);
        saved = outcome.path;
    });
    std::printf("plain file copy:                 %.3f s\n", copy);
    std::printf("backup (consistent copy):        %.3f s  (%.2f× the plain copy)\n", backup, backup / copy);

    restoreAndEmpty(saved, path);

    if (serverArg >= 0) {
        QString url = args.value(serverArg + 1);
        const bool throwaway = url.isEmpty();
        if (throwaway) {
            url = TestServer::url();
            require(!url.isEmpty(), TestServer::unavailableReason());
            TestServer::resetDatabase();
        }
        require(QDir(dir.path()).mkdir(QStringLiteral("server")), QStringLiteral("folder"));
        onServer(url, saved, !throwaway);
    }
    return ui.messages.isEmpty() ? 0 : 1;
}
