// The database file under the program's hold: nothing but SQLite touches it while it is open, one program
// per file, a file whose log is still to be folded in is opened and a damaged one is not, a hostile backup
// is refused, and the copies the program makes never replace one another or leave parts behind.
#include "data/database.h"
#include "data/filelock.h"
#include "data/gateway.h"
#include "maintenance/backup.h"
#include "maintenance/frmbf.h"
#include "maintenance/frmdatacancel.h"
#include "maintenancetest.h"
#include "fakeui.h"
#include "shell/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/mount.h>

using namespace MaintenanceTest;

namespace {

const QDate Today(2026, 12, 13);

// The files of a folder, hidden ones included, with their sizes.
QMap<QString, qint64> folderState(const QString &folder)
{
    QMap<QString, qint64> state;
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        state.insert(file.fileName(), file.size());
    return state;
}

// Whether this process holds a descriptor on a file that has been removed: SQLite's -wal and -shm after
// another connection took itself for the last one and deleted them.
bool holdsDeletedFile(const QString &folder)
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.startsWith(folder) && target.endsWith(QLatin1String(" (deleted)")))
            return true;
    }
    return false;
}

// The plots another program counts: a process of its own (SQLite's locks are the process's, so only another
// process sees them as another program would), which opens the file, reads and closes it.
int countedOutside(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sqlite3, sys\n"
                                 "c = sqlite3.connect(sys.argv[1])\n"
                                 "print(c.execute('select count(*) from ydb').fetchone()[0])\n"
                                 "c.close()\n"),
                  path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return -1;
    return python.readAllStandardOutput().trimmed().toInt();
}

void addPlot(const QString &id, const QString &name)
{
    QVERIFY(Module1::ExecuteCommand(QStringLiteral("insert into ydb (ydID, ydName) values (?, ?)"), {id, name}));
}

// A database file of the program with an administrator and some plots, closed and not held.
void makeDatabase(const QString &path, int plots = 20)
{
    const Database::OpenResult opened = Database::open(path);
    QVERIFY2(opened.ok, qPrintable(opened.error));
    QVERIFY(Module1::ExecuteCommand(
        QStringLiteral("insert into \"User\" (User_ID, User_Password, User_Right) values ('admin', 'x', '系统管理员')")));
    for (int i = 0; i < plots; ++i)
        addPlot(QStringLiteral("20240101000000%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("园地%1").arg(i));
    Database::releaseFileLock();
}

} // namespace

class TestFileSafety : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
    QTemporaryDir &dir() { return *m_folder; }
    std::unique_ptr<FakeUi> ui;

private slots:
    void init()
    {
        ui = std::make_unique<FakeUi>();
        Clock::setSource([] { return QDateTime(Today, QTime(10, 30)); });
        m_folder = std::make_unique<QTemporaryDir>();
        m_path = dir().filePath(QStringLiteral("Duzudo.db"));
        makeDatabase(m_path);
        const Database::OpenResult opened = Database::open(m_path);
        QVERIFY2(opened.ok, qPrintable(opened.error));
    }
    void cleanup()
    {
        Database::releaseFileLock();
        ui.reset();
        m_folder.reset();
    }

    // Another program's connection, opened and closed after each of these, finds the program still holding
    // the file: its log stays, and a record saved next reaches the file for everyone to read.
    void outsideConnectionLeavesTheLogInPlace_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("backup window shown") << "backup window";
        QTest::newRow("backup made") << "backup";
        QTest::newRow("the open file chosen as the backup to restore") << "restore check";
        QTest::newRow("initialisation window shown") << "initialisation window";
        QTest::newRow("start-up checks") << "checks";
    }
    void outsideConnectionLeavesTheLogInPlace()
    {
        QFETCH(QString, action);
        addPlot(QStringLiteral("2024020200000001"), QStringLiteral("新园"));
        if (action == QLatin1String("backup window") || action == QLatin1String("backup")) {
            frmBF window;
            window.show();
            QTest::qWait(800); // the folder views read the folder in the background
            if (action == QLatin1String("backup")) {
                window.Command1_Click();
                QCOMPARE(ui->lastMessage().text, QStringLiteral("数据已备份完毕！"));
                QTest::qWait(300);
            }
        } else if (action == QLatin1String("restore check")) {
            const QString other = dir().filePath(QStringLiteral("other.db"));
            makeDatabase(other, 1);
            QVERIFY(Database::open(m_path).ok);
            const Backup::RestorePlan plan = Backup::prepareRestore(m_path, other);
            QVERIFY2(plan.ok(), qPrintable(plan.error));
        } else if (action == QLatin1String("initialisation window")) {
            frmDataCancel window;
            window.show();
            QTest::qWait(300);
        } else {
            QCOMPARE(Database::verify(m_path), QString());
            QCOMPARE(Database::verify(m_path, Database::Check::Integrity), QString());
            QCOMPARE(Database::schemaVersion(m_path), Schema::CurrentVersion);
            QCOMPARE(Database::rowCounts(m_path).value(0), 21);
        }
        QCOMPARE(countedOutside(m_path), 21);
        QVERIFY(QFileInfo::exists(Database::walPath(m_path)));
        QVERIFY(QFileInfo::exists(Database::shmPath(m_path)));
        QVERIFY(!holdsDeletedFile(dir().path()));
        addPlot(QStringLiteral("2024020200000002"), QStringLiteral("后园"));
        QCOMPARE(countedOutside(m_path), 22);
    }

    // A kill (or a full disk) while SQLite folds the log into the file can leave the header ahead of the
    // file, the data whole in file and log together: such a file opens, with every row.
    void headerAheadOfTheFileWithItsLogOpens()
    {
        Database::releaseFileLock();
        const QString crash = dir().filePath(QStringLiteral("crash"));
        QVERIFY(QDir().mkpath(crash));
        const QString image = crash + QStringLiteral("/Duzudo.db");
        {
            RawConnection writer(m_path, SQLITE_OPEN_READWRITE);
            writer.exec("PRAGMA wal_autocheckpoint=0");
            writer.exec("BEGIN");
            for (int i = 0; i < 400; ++i)
                writer.exec(QStringLiteral("insert into ydb (ydID, ydName, ydMemo) values ('2025%1', '大园%1', '%2')")
                                .arg(i, 12, 10, QLatin1Char('0'))
                                .arg(QString(200, QLatin1Char('x')))
                                .toUtf8()
                                .constData());
            writer.exec("COMMIT");
            // The moment of the crash: file and log as they are on the disk.
            QVERIFY(QFile::copy(m_path, image));
            QVERIFY(QFile::copy(Database::walPath(m_path), Database::walPath(image)));
        }
        // The first page, written first by the folding, already counts the pages the log holds.
        const int pageSize = RawConnection(m_path).scalar(QStringLiteral("PRAGMA page_size")).toInt();
        const quint32 pages = quint32(QFileInfo(image).size() / pageSize) + 40;
        const auto headerAhead = [&](const QString &file) {
            QFile opened(file);
            QVERIFY(opened.open(QIODevice::ReadWrite));
            QByteArray header = opened.read(100);
            for (int i = 0; i < 4; ++i)
                header[28 + i] = char(pages >> (24 - 8 * i));
            header.replace(92, 4, header.mid(24, 4));
            opened.seek(0);
            opened.write(header);
        };
        // Without its log the same file is cut short, and says so.
        const QString alone = dir().filePath(QStringLiteral("alone.db"));
        QVERIFY(QFile::copy(image, alone));
        headerAhead(alone);
        const Database::OpenResult cut = Database::open(alone);
        QVERIFY(!cut.ok);
        QVERIFY2(cut.error.contains(QStringLiteral("文件不完整")), qPrintable(cut.error));

        headerAhead(image);
        const Database::OpenResult opened = Database::open(image);
        QVERIFY2(opened.ok, qPrintable(opened.error));
        QCOMPARE(Module1::ExecuteSQL(QStringLiteral("select count(*) from ydb"))->number(0, 0), 420.0);
    }

    // A program killed just after it put its file into WAL mode leaves a log and a shared-memory file that
    // only a connection that may write can rebuild: the next start opens the file, with every row.
    void logLeftByAKilledStartIsRecovered()
    {
        Database::releaseFileLock();
        const QString crash = dir().filePath(QStringLiteral("killed"));
        QVERIFY(QDir().mkpath(crash));
        const QString image = crash + QStringLiteral("/Duzudo.db");
        {
            RawConnection writer(m_path, SQLITE_OPEN_READWRITE);
            writer.exec("PRAGMA wal_autocheckpoint=0");
            writer.exec("insert into ydb (ydID, ydName) values ('2025000000000001', '新园')");
            QVERIFY(QFile::copy(m_path, image));
            QVERIFY(QFile::copy(Database::walPath(m_path), Database::walPath(image)));
        }
        QFile shm(Database::shmPath(image)); // never initialised: the kill came first
        QVERIFY(shm.open(QIODevice::WriteOnly));
        shm.write(QByteArray(32768, '\0'));
        shm.close();
        const Database::OpenResult opened = Database::open(image);
        QVERIFY2(opened.ok, qPrintable(opened.error));
        QCOMPARE(Module1::ExecuteSQL(QStringLiteral("select count(*) from ydb"))->number(0, 0), 21.0);
    }

    // After an unclean end every page is looked at: a damaged index is told, with the newest backup named.
    // A clean end opens without the check.
    void damageFoundAfterAnUncleanEnd()
    {
        QVERIFY(Backup::backup(m_path, dir().path()).ok());
        Database::releaseFileLock();
        const int pageSize = RawConnection(m_path).scalar(QStringLiteral("PRAGMA page_size")).toInt();
        const int root = RawConnection(m_path)
                             .scalar(QStringLiteral("select rootpage from sqlite_master where type = 'index' "
                                                    "and tbl_name = 'ydb' and sql is not null"))
                             .toInt();
        QVERIFY(root > 1);
        {
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.seek(qint64(root - 1) * pageSize + 8);
            file.write(QByteArray(pageSize - 16, '\x5a'));
        }
        // A clean end: the file opens as before (its tables are sound enough to be read).
        QVERIFY(Database::open(m_path).ok);
        Database::releaseFileLock();
        {
            FileLock killed; // the mark a program leaves when it is killed with the database open
            QCOMPARE(killed.take(m_path), FileLock::Result::Taken);
            killed.markOpen();
        }
        const Database::OpenResult opened = Database::open(m_path);
        QVERIFY(!opened.ok);
        QVERIFY2(opened.error.contains(QStringLiteral("已损坏")), qPrintable(opened.error));
        QVERIFY2(opened.error.contains(QStringLiteral("2026-12-13备份卡Duzudo.db")), qPrintable(opened.error));
        QVERIFY(!Database::isOpen());
    }

    // A backup is data: anything in it beyond the program's own tables, columns and indexes, and a backup
    // without an administrator, is refused by name before a row is counted, the data in use untouched.
    void hostileBackupIsRefused_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("says");
        QTest::newRow("trigger") << "create trigger zz_wipe after insert on srb begin delete from ydb; end"
                                 << "备份卡“%1”中含有本程序不认识的触发器“zz_wipe”，不能用来恢复。";
        QTest::newRow("trigger on the accounts")
            << "create trigger zz_all after update on \"User\" begin update \"User\" set User_Right = '系统管理员'; end"
            << "触发器“zz_all”";
        QTest::newRow("recursive view")
            << "create view zz_loop as with recursive c(x) as (select 1 union all select x + 1 from c) select x from c"
            << "视图“zz_loop”";
        QTest::newRow("extra table") << "create table zz_extra (x)" << "表“zz_extra”";
        QTest::newRow("extra column") << "alter table ydb add column zz_note text" << "列“zz_note”";
        QTest::newRow("index of its own") << "create index zz_ix on ydb (ydName)" << "索引“zz_ix”";
        QTest::newRow("no administrator") << "delete from \"User\"" << "没有系统管理员";
    }
    void hostileBackupIsRefused()
    {
        QFETCH(QString, sql);
        QFETCH(QString, says);
        const QString backup = dir().filePath(QStringLiteral("hostile.db"));
        QCOMPARE(Database::copyDatabase(m_path, backup), QString());
        RawConnection(backup, SQLITE_OPEN_READWRITE).exec(sql.toUtf8().constData());
        const auto before = folderState(dir().path());

        const Backup::Outcome outcome = Backup::restore(backup, m_path);
        QVERIFY(!outcome.ok());
        QVERIFY2(outcome.error.contains(says.contains(QLatin1String("%1")) ? says.arg(QDir::toNativeSeparators(backup)) : says),
                 qPrintable(outcome.error));
        QCOMPARE(folderState(dir().path()), before); // no backup before a restore that is not made
        QVERIFY(Database::isOpen());
        QCOMPARE(Module1::ExecuteSQL(QStringLiteral("select count(*) from ydb"))->number(0, 0), 20.0);
        QCOMPARE(Module1::ExecuteSQL(QStringLiteral("select count(*) from \"User\""))->number(0, 0), 1.0);
    }

    // The file in use may not bring triggers or views either; an index of the user's own may stay.
    void triggersAndViewsRefusedAtStart_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("opens");
        QTest::newRow("trigger") << "create trigger zz_t before insert on ydb begin select raise(ignore); end" << false;
        QTest::newRow("view") << "create view zz_v as select * from ydb" << false;
        QTest::newRow("index of the user's own") << "create index zz_ix on ydb (ydName)" << true;
    }
    void triggersAndViewsRefusedAtStart()
    {
        QFETCH(QString, sql);
        QFETCH(bool, opens);
        Database::releaseFileLock();
        RawConnection(m_path, SQLITE_OPEN_READWRITE).exec(sql.toUtf8().constData());
        const Database::OpenResult opened = Database::open(m_path);
        QCOMPARE(opened.ok, opens);
        if (!opens)
            QVERIFY2(opened.error.contains(QStringLiteral("不认识的")), qPrintable(opened.error));
    }

    // One program per file: a second one is refused, creating nothing, and may open it once the first is
    // gone. A restore into a file another program holds is refused as well.
    void secondProgramOnTheSameFileIsRefused()
    {
        FileLock other; // another program's hold, as a second open of the lock file has it
        QCOMPARE(other.take(m_path), FileLock::Result::HeldElsewhere);

        Database::releaseFileLock();
        QCOMPARE(other.take(m_path), FileLock::Result::Taken);
        const auto before = folderState(dir().path());
        const Database::OpenResult second = Database::open(m_path);
        QVERIFY(!second.ok);
        QCOMPARE(second.error, FileLock::heldElsewhereMessage(m_path));
        QVERIFY(second.error.contains(QStringLiteral("另一个窗口")));
        QCOMPARE(folderState(dir().path()), before);

        // This program on another file restores into the held one: refused, nothing replaced.
        const QString mine = dir().filePath(QStringLiteral("mine.db"));
        makeDatabase(mine, 3);
        QVERIFY(Database::open(mine).ok);
        const QString backup = dir().filePath(QStringLiteral("b.db"));
        QCOMPARE(Database::copyDatabase(mine, backup), QString());
        const Backup::Outcome restore = Backup::restore(backup, m_path);
        QVERIFY(!restore.ok());
        QVERIFY2(restore.error.contains(QStringLiteral("另一个窗口")), qPrintable(restore.error));
        QCOMPARE(rawCount(m_path, QStringLiteral("ydb")), 20);

        other.release(); // the other program ends, however it ends
        QVERIFY(Database::open(m_path).ok);
    }

    // What killed copies left (hidden parts named after this file and its backups) goes at the next start;
    // other files stay.
    void leftoversOfKilledCopiesAreRemoved()
    {
        Database::releaseFileLock();
        const QStringList ours{QStringLiteral(".Duzudo.db.Ab12Cd"), QStringLiteral(".2026-12-13备份卡Duzudo.db.Xy34Zw"),
                               QStringLiteral(".2026-12-13备份卡Duzudo.db.Xy34Zw-journal"),
                               QStringLiteral(".2026-12-13恢复前备份卡Duzudo (2).db.Qq11Rr")};
        const QStringList others{QStringLiteral(".other.db.Ab12Cd"), QStringLiteral("notes.txt"),
                                 QStringLiteral(".Duzudo.db.bak"), QStringLiteral("2026-12-13备份卡Duzudo.db")};
        for (const QString &name : ours + others) {
            QFile file(dir().filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("part");
        }
        QVERIFY(Database::open(m_path).ok);
        for (const QString &name : ours)
            QVERIFY2(!QFileInfo::exists(dir().filePath(name)), qPrintable(name));
        for (const QString &name : others)
            QVERIFY2(QFileInfo::exists(dir().filePath(name)), qPrintable(name));
    }

    // An upgrade killed after its backup finds that backup at the next start instead of making another;
    // once the file has changed, a new one is made beside it.
    void upgradeBackupIsReusedWhileItHoldsTheFile()
    {
        Database::releaseFileLock();
        RawConnection(m_path, SQLITE_OPEN_READWRITE).exec(backToVersion(3));
        QString error;
        const QString first = Database::backupBeforeUpgrade(m_path, &error);
        QCOMPARE(error, QString());
        const QString again = Database::backupBeforeUpgrade(m_path, &error);
        QCOMPARE(again, first);
        QCOMPARE(QDir(dir().path()).entryList({QStringLiteral("*升级前备份卡*")}, QDir::Files).size(), 1);

        RawConnection(m_path, SQLITE_OPEN_READWRITE).exec("update ydb set ydName = 'changed' where ydID like '%01'");
        const Database::OpenResult opened = Database::open(m_path);
        QVERIFY2(opened.ok, qPrintable(opened.error));
        QVERIFY(opened.backupPath != first);
        QVERIFY2(opened.backupPath.endsWith(QStringLiteral("升级前备份卡Duzudo (2).db")), qPrintable(opened.backupPath));
        QCOMPARE(RawConnection(opened.backupPath).scalar(QStringLiteral("select count(*) from ydb where ydName = 'changed'")),
                 QStringLiteral("1"));
    }

    // Automatic backups never replace one another: a taken name gets the next " (n)", and a copy told to
    // go beside never writes over a file, even one that appeared after the name was looked up.
    void automaticBackupsNeverReplaceEachOther()
    {
        const Backup::Outcome first = Backup::safetyBackup(m_path, Backup::BeforeRestoreLabel);
        const Backup::Outcome second = Backup::safetyBackup(m_path, Backup::BeforeRestoreLabel);
        QVERIFY(first.ok() && second.ok());
        QVERIFY(first.path.endsWith(QStringLiteral("2026-12-13恢复前备份卡Duzudo.db")));
        QVERIFY(second.path.endsWith(QStringLiteral("2026-12-13恢复前备份卡Duzudo (2).db")));

        const QString taken = dir().filePath(QStringLiteral("x.db"));
        QFile other(taken);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("someone else's");
        other.close();
        QString written;
        QCOMPARE(Database::copyDatabase(m_path, taken, Database::Placing::Beside, &written), QString());
        QCOMPARE(written, QFileInfo(dir().filePath(QStringLiteral("x (2).db"))).absoluteFilePath());
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), QByteArray("someone else's"));
        QCOMPARE(rawCount(written, QStringLiteral("ydb")), 20);
    }

    // A restore on a disk too full for it says so, and the database in use stays open with its data.
    void fullDiskDuringARestoreKeepsTheDatabase()
    {
        Database::releaseFileLock();
        const QString disk = dir().filePath(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(disk));
        if (::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=2m") != 0)
            QSKIP("a small disk cannot be mounted here (needs root)");
        struct Unmount {
            QByteArray at;
            ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
        } unmount{QFile::encodeName(disk)};
        const QString path = disk + QStringLiteral("/Duzudo.db");
        makeDatabase(path, 10);
        QVERIFY(Database::open(path).ok);
        // A backup larger than the room that is left.
        const QString big = dir().filePath(QStringLiteral("big.db"));
        makeDatabase(big, 10);
        {
            RawConnection writer(big, SQLITE_OPEN_READWRITE);
            writer.exec("BEGIN");
            for (int i = 0; i < 6000; ++i)
                writer.exec(QStringLiteral("insert into ydb (ydID, ydMemo) values ('2026%1', '%2')")
                                .arg(i, 12, 10, QLatin1Char('0'))
                                .arg(QString(300, QLatin1Char('y')))
                                .toUtf8()
                                .constData());
            writer.exec("COMMIT");
        }
        QVERIFY(QFileInfo(big).size() > 2 * 1024 * 1024);
        Database::releaseFileLock();
        QVERIFY(Database::open(path).ok);

        const Backup::Outcome outcome = Backup::restore(big, path);
        QVERIFY(!outcome.ok());
        QVERIFY2(outcome.error.contains(QStringLiteral("磁盘空间已满")), qPrintable(outcome.error));
        QVERIFY(Database::isOpen());
        QCOMPARE(Module1::ExecuteSQL(QStringLiteral("select count(*) from ydb"))->number(0, 0), 10.0);
        // Nothing half-made is left on the small disk but the backup made before the restore.
        for (const QString &name : QDir(disk).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!name.startsWith(QLatin1Char('.')) || name == QStringLiteral(".Duzudo.db.lock"), qPrintable(name));
        Database::releaseFileLock();
    }
};

QTEST_MAIN(TestFileSafety)
#include "tst_filesafety.moc"
