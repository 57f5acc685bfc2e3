// Starting on awkward files: a file or folder that cannot be written, another program's file, a damaged
// copy, an empty file and a first start cut short. A refused file is left exactly as it was, and nothing
// is made beside it.
#include "data/database.h"
#include "fakeui.h"
#include "maintenancetest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using MaintenanceTest::fileHash;

namespace {

// Every file of the folder with its hash: what a refusal must leave unchanged. A -shm file is listed but
// not hashed: it is SQLite's shared index of the log, which every reader updates.
QMap<QString, QByteArray> folderState(const QString &folder)
{
    QMap<QString, QByteArray> state;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        state.insert(name, name.endsWith(QLatin1String("-shm")) ? QByteArray() : fileHash(folder + QLatin1Char('/') + name));
    return state;
}

void runSql(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error);
        sqlite3_free(error);
        QFAIL(qPrintable(message));
    }
}

// Another program's database in WAL mode, its rows still in the log: written by a child process that ends
// without closing the file, as a program that crashed or is still running would leave it.
void makeForeignFileWithFullLog(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const pid_t child = fork();
    if (child == 0) {
        sqlite3 *db = nullptr;
        sqlite3_open(name.constData(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                         "create table contacts (id integer primary key, name text);"
                         "insert into contacts values (1, 'a'); insert into contacts values (2, 'b');",
                     nullptr, nullptr, nullptr);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    QVERIFY(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
}

// Runs the block as an ordinary user: root may write where the permission bits say no one may.
class AsOrdinaryUser {
public:
    AsOrdinaryUser()
    {
        if (geteuid() == 0)
            m_switched = setegid(65534) == 0 && seteuid(65534) == 0;
    }
    ~AsOrdinaryUser()
    {
        if (m_switched) {
            [[maybe_unused]] const int a = seteuid(0);
            [[maybe_unused]] const int b = setegid(0);
        }
    }

private:
    bool m_switched = false;
};

QString programPath()
{
    return qEnvironmentVariable("ZEMVAR_PROGRAM_DIR") + QStringLiteral("/ZemvarOrchard");
}

} // namespace

class TestSafeStart : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Database::close(); }

    void unwritableFileOrFolderIsRefusedUntouched_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<QString>("says");
        QTest::newRow("read-only file") << true << 0444 << 0777 << "是只读的";
        QTest::newRow("read-only folder") << true << 0666 << 0555 << "不能写入";
        QTest::newRow("new file in a read-only folder") << false << 0 << 0555 << "不能写入";
    }
    void unwritableFileOrFolderIsRefusedUntouched()
    {
        QFETCH(bool, fileExists);
        QFETCH(int, fileMode);
        QFETCH(int, folderMode);
        QFETCH(QString, says);
        FakeUi ui;
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/Duzudo.db");
        if (fileExists) {
            QVERIFY(Database::open(path).ok);
            Database::close();
            QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(fileMode)) == 0);
        }
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)) == 0);
        const auto before = folderState(folder);

        Database::OpenResult result;
        {
            AsOrdinaryUser user;
            result = Database::open(path);
        }
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(says), qPrintable(result.error));
        QVERIFY(!Database::isOpen());
        QCOMPARE(folderState(folder), before);
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
    }

    void foreignFilesAreRefusedUntouched_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("WAL file with rows in its log") << "wal" << "不是本程序的数据库";
        QTest::newRow("another program's application id") << "appid" << "属于别的程序";
        QTest::newRow("a text file") << "text" << "不是本程序的数据库";
    }
    void foreignFilesAreRefusedUntouched()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        FakeUi ui;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Duzudo.db"));
        if (kind == QLatin1String("wal")) {
            makeForeignFileWithFullLog(path);
        } else if (kind == QLatin1String("appid")) {
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
            runSql(db, "PRAGMA application_id=1234; create table ydb (ydID text)");
            sqlite3_close(db);
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(200, 'x'));
        }
        const auto before = folderState(dir.path());
        const Database::OpenResult result = Database::open(path);
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(says), qPrintable(result.error));
        QCOMPARE(folderState(dir.path()), before);
    }

    void damagedCopyIsNamedDamaged_data()
    {
        QTest::addColumn<double>("kept"); // share of the file the copy holds
        QTest::newRow("half") << 0.5;
        QTest::newRow("all but the last page") << -1.0;
    }
    void damagedCopyIsNamedDamaged()
    {
        QFETCH(double, kept);
        FakeUi ui;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Duzudo.db"));
        QVERIFY(Database::open(path).ok);
        Database::close();
        {
            // Enough rows for several pages, folded into the file.
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
            runSql(db, "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000) "
                       "insert into ydb (ydID, ydName, ydmemo) select printf('%016d', i), 'plot' || i, "
                       "hex(randomblob(40)) from n");
            runSql(db, "PRAGMA wal_checkpoint(TRUNCATE)");
            sqlite3_close(db);
        }
        const QString copy = dir.filePath(QStringLiteral("copy.db"));
        {
            QFile whole(path);
            QVERIFY(whole.open(QIODevice::ReadOnly));
            const QByteArray bytes = whole.readAll();
            const qsizetype size = kept > 0 ? qsizetype(bytes.size() * kept) : bytes.size() - 4096;
            QFile cut(copy);
            QVERIFY(cut.open(QIODevice::WriteOnly));
            cut.write(bytes.left(size));
        }
        const auto before = folderState(dir.path());
        const Database::OpenResult result = Database::open(copy);
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(QStringLiteral("已损坏")), qPrintable(result.error));
        QVERIFY2(result.error.contains(QStringLiteral("备份")), qPrintable(result.error));
        QCOMPARE(folderState(dir.path()), before);
    }

    void emptyFileBecomesANewDatabase()
    {
        FakeUi ui;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Duzudo.db"));
        QFile empty(path);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        const Database::OpenResult result = Database::open(path);
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(result.created);
        // No half-made copy is left; the program's lock file stays beside the database it holds.
        QCOMPARE(QDir(dir.path()).entryList(QStringList{QStringLiteral(".Duzudo.db.*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral(".Duzudo.db.lock")});
    }

    // The program killed at any moment of its first start leaves either no database or a whole one: killed
    // the moment a first file appears in the folder, the moment the database file appears, or after a delay.
    void interruptedFirstStartLeavesNoHalfMadeFile_data()
    {
        QTest::addColumn<QString>("killWhen");
        QTest::addColumn<int>("delay");
        QTest::newRow("a first file appears") << "any file" << 0;
        QTest::newRow("the database file appears") << "database" << 0;
        for (int delay = 0; delay <= 200; delay += 25)
            QTest::newRow(qPrintable(QStringLiteral("after %1 ms").arg(delay))) << "delay" << delay;
    }
    void interruptedFirstStartLeavesNoHalfMadeFile()
    {
        QFETCH(QString, killWhen);
        QFETCH(int, delay);
        QVERIFY2(QFileInfo::exists(programPath()), qPrintable(programPath()));
        FakeUi ui;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Duzudo.db"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(programPath(), {QStringLiteral("--database"), path});
        QVERIFY(program.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        if (killWhen == QLatin1String("delay")) {
            QThread::msleep(delay);
        } else {
            const auto appeared = [&] {
                return killWhen == QLatin1String("database")
                           ? QFileInfo::exists(path)
                           : !QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty();
            };
            while (!appeared() && waited.elapsed() < 20000)
                QThread::usleep(50);
            QVERIFY(appeared());
        }
        program.kill();
        program.waitForFinished();
        if (!QFileInfo::exists(path))
            return; // nothing made yet: the next start makes it
        const Database::OpenResult result = Database::open(path);
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(!result.created);
    }
};

QTEST_MAIN(TestSafeStart)
#include "tst_safestart.moc"
