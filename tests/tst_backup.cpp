// Backup and restore of the database file: the copies, their names and places, the checks before a
// restore, the replacement itself, and the window that drives them.
#include "data/database.h"
#include "data/history.h"
#include "data/gateway.h"
#include "formtest.h"
#include "maintenance/backup.h"
#include "maintenance/frmbf.h"
#include "maintenancetest.h"
#include "othercomputer.h"
#include "data/schema.h"
#include "data/servercopy.h"
#include "data/servernotices.h"
#include "shell/clock.h"
#include "shell/frmmain.h"
#include "shell/session.h"
#include "testdatabase.h"
#include "testserver.h"

#include <QAction>
#include <QComboBox>
#include <QFileSystemModel>
#include <QStorageInfo>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSqlDriver>
#include <QTreeView>
#include <QSignalSpy>
#include <QtTest>

using namespace MaintenanceTest;

namespace {
// The fixed day that init() gives the Clock; every expected backup name below carries it, so the
// names stay the same whatever day the tests run.
const QDate Today(2024, 5, 1);
// The name Backup::backupName gives a database named Duzudo.db on Today with the manual label, as
// the "today by the clock" row of backupNames checks.
const QString BackupFile = QStringLiteral("2024-05-01备份卡Duzudo.db");
// The name of the automatic copy that a restore makes of the data it replaces on Today; a second
// one on the same day gets " (2)" before the extension, as restoreValidBackup expects.
const QString BeforeRestoreFile = QStringLiteral("2024-05-01恢复前备份卡Duzudo.db");

// Collects the texts of a list widget in row order, so whole lists, order included, can be
// compared with one QCOMPARE.
QStringList itemTexts(QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

// Every test here runs against a database file or, when TestServer::wanted() says so, against a
// database on a server; tests branch on this or skip.
bool onServer()
{
    return TestServer::wanted();
}

// Skips the current test, with the reason appended, when the run is against a server; QSKIP
// returns from the test function, so nothing after the macro runs. The do-while makes the macro a
// single statement, so it can stand inside an if-else branch.
#define FILE_ONLY(why)                                                                                      \
    do {                                                                                                   \
        if (onServer())                                                                                    \
            QSKIP("a database file only: " why);                                                          \
    } while (false)

// A value as both engines give it back: numbers as doubles, texts as texts, nulls alike.
QVariant plain(const QVariant &value)
{
    // A null of any type, text or number, becomes an invalid QVariant, so nulls read from either
    // engine compare equal.
    if (value.isNull())
        return QVariant();
    return value.typeId() == QMetaType::QString ? value : QVariant(value.toDouble());
}

// Every row of every table, each table in the order of its first column, read on a connection.
QList<QList<QVariantList>> everyRow(QSqlDatabase db, bool server)
{
    QList<QList<QVariantList>> tables;
    // Tables come in the order Schema::tablesAt() gives, so two reads can be compared table by
    // table by index.
    for (const Schema::Table &table : Schema::tablesAt()) {
        QSqlQuery query(db);
        // On a server each table is read under Schema::serverName of its name; a file keeps the
        // plain name.
        const QString name = server ? Schema::serverName(table.name) : table.name;
        // Ordering by the first column makes the row order independent of how the engine stores
        // rows. A failed read ends the whole run with qFatal, because comparing partial results
        // would prove nothing.
        if (!query.exec(QStringLiteral("select * from \"%1\" order by 1").arg(name)))
            qFatal("read %s: %s", qPrintable(name), qPrintable(query.lastError().text()));
        QList<QVariantList> rows;
        while (query.next()) {
            QVariantList row;
            // Only as many columns as the schema lists are kept, in the order "select *" returns
            // them.
            for (int c = 0; c < int(table.columns.size()); ++c)
                row << plain(query.value(c));
            rows << row;
        }
        tables << rows;
    }
    return tables;
}

// The same of a database file, on a connection of its own.
QList<QList<QVariantList>> everyRowOfFile(const QString &path)
{
    QList<QList<QVariantList>> tables;
    {
        // The fixed connection name means only one such read is open at a time; it is removed
        // before returning so that the next call can add it again.
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        file.setDatabaseName(path);
        // Opened read-only, so checking a backup cannot change it.
        file.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!file.open())
            qFatal("open %s", qPrintable(path));
        tables = everyRow(file, false);
        file.close();
    }
    // removeDatabase comes after the block, once the QSqlDatabase handle has gone out of scope; Qt
    // warns and keeps the connection if a handle still refers to it.
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return tables;
}

// Values that a copy must keep exactly: tiny and huge numbers, a sum that is not its decimal, quotes,
// backslashes, emoji, text beyond the Basic Multilingual Plane, an empty text and a missing one.
void addAwkwardRows(TestDatabase &db, const QString &table)
{
    // Values follow the schema's columns in order, so the insert fits whichever table is named.
    const QList<Schema::Column> &columns = Schema::table(table).columns;
    // Holds both an empty text and, through the typed null QVariant, a missing one; a copy must
    // keep the two apart.
    const QVariantList texts{QStringLiteral("O'Brien \"大\" 果园"), QStringLiteral("🍎🍐 emoji"), QStringLiteral("back\\slash %_"),
                             QString(QStringLiteral("")), QVariant(QMetaType::fromType<QString>()), QStringLiteral("𠀀 line\nbreak")};
    // 0.1 + 0.2 is not exactly 0.3 in binary floating point, and 5e-324 is the smallest positive
    // double; a copy must keep them bit for bit.
    const QVariantList numbers{1e-8, 1e20, 0.1 + 0.2, -123456.789012345, 5e-324, 0.0};
    // One placeholder per column, for example "?,?,?" for three columns, so every value is bound
    // instead of written into the SQL.
    const QString marks = QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','));
    for (int r = 0; r < 3; ++r) {
        QVariantList values;
        // Each row starts the text and number rotations at its own index, so row 0 gives its first
        // text column texts[0] and row 1 gives it texts[1]; over the three rows each column gets
        // different awkward values.
        int t = r, n = r;
        for (const Schema::Column &column : columns) {
            // The ids are 2099010100000000, 2099010100000001 and 2099010100000002;
            // serverRestoreFailingHalfWay finds these rows by the '2099%' prefix, and
            // serverRoundTrip updates the first one.
            if (column.type == Schema::ColumnType::Id)
                values << QStringLiteral("209901010000000%1").arg(r);
            else if (column.type == Schema::ColumnType::Number)
                values << numbers[n++ % numbers.size()];
            else
                values << texts[t++ % texts.size()];
        }
        // On a server the table is addressed by its server name, as everyRow does.
        const QString name = onServer() ? Schema::serverName(table) : table;
        db.exec(QStringLiteral("insert into \"%1\" values (%2)").arg(name, marks), values);
    }
}

// Overwrites part of the file's second page (the first table's rows) with noise.
void damage(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The size check ensures that the 2000 bytes written from offset 4112 (4096 + 16) end at 6111,
    // inside the file, so the write overwrites data and does not extend the file. A failing
    // QVERIFY marks the test as failed and returns from this helper only.
    QVERIFY(file.size() > 8192);
    file.seek(4096 + 16);
    // No explicit flush: QFile's destructor closes the file and writes the bytes when the function
    // returns.
    file.write(QByteArray(2000, '\x5a'));
}
} // namespace

// QTest runs each private slot as a test case and calls init() before each one, which sets the
// clock, the backup folder and an administrator account; the _data slots feed their rows to the
// slot of the same name.
class TestBackup : public FormTest {
    Q_OBJECT
private:

    // Where the backups go: beside the database file; for a database on a server, the user's data folder,
    // which init() puts into the test's temporary folder.
    QString folder() const { return onServer() ? Backup::automaticFolder(db->path()) : db->folder(); }
    // Joins a name to folder(), which on a server is the data folder and not the database's
    // folder.
    QString inFolder(const QString &name) const { return QDir(folder()).filePath(name); }
    // Reads every row through the connection the program itself uses, with server table names when
    // on a server, so the tests compare what the program sees.
    QList<QList<QVariantList>> serverRows() { return everyRow(Database::connection(), onServer()); }
    // Three plots, two purchases of each kind, one record of each other kind.
    void addExampleData()
    {
        // Later checks build on these counts: ydb holds 3 rows, so adding 2 gives the 5 that the
        // restore question shows; srb holds 1, which compareCountsRows deletes.
        addRows(*db, QStringLiteral("ydb"), 3);
        for (const char *table : {"flb", "nyb"})
            addRows(*db, QString::fromLatin1(table), 2);
        for (const char *table : {"sfb", "syb", "qtb", "srb"})
            addRows(*db, QString::fromLatin1(table), 1);
    }
    // Backs up the database in use into folder() and returns the copy's path; a failure ends the
    // whole run with qFatal, because every caller needs the copy.
    QString backupNow()
    {
        const Backup::Outcome outcome = Backup::backup(db->path(), folder());
        if (!outcome.ok())
            qFatal("backup: %s", qPrintable(outcome.error));
        return outcome.path;
    }
    // The window, switched to restore with backupName chosen in the list of backups.
    std::unique_ptr<frmBF> restoreWindow(const QString &backupName)
    {
        auto window = std::make_unique<frmBF>();
        // Option2 switches the window to restore, so Command1_Click restores the current item of
        // ListView1 instead of making a backup.
        child<QRadioButton>(window.get(), QStringLiteral("Option2"))->setChecked(true);
        auto *list = child<QListWidget>(window.get(), QStringLiteral("ListView1"));
        const auto found = list->findItems(backupName, Qt::MatchExactly);
        // Exactly one match is required: none means the backup is not listed, and two would make
        // the choice ambiguous.
        if (found.size() != 1)
            qFatal("no backup %s in the list", qPrintable(backupName));
        list->setCurrentItem(found.first());
        return window;
    }

private slots:
    void init()
    {
        // FormTest's own set-up runs first, because the lines below use the database path and
        // folder it prepares.
        FormTest::init();
        // QStandardPaths takes the data location from XDG_DATA_HOME on Unix-like systems; qputenv
        // changes it for the whole process, and it is set again before every test.
        if (onServer())
            qputenv("XDG_DATA_HOME", QFile::encodeName(db->folder()));
        // Every Clock reading gives the same moment on Today, so no name made during a test can
        // cross midnight; sameDayBackupReplaces moves the clock forward itself.
        Clock::setSource([] { return QDateTime(Today, QTime(10, 30)); });
        // A backup is only restored with an administrator in it.
        db->addUser(QStringLiteral("admin"), QStringLiteral("pw"), QStringLiteral("系统管理员"), QString());
    }

    // Each row gives a database path, a label, a date and the name expected; only the file name of
    // the path appears in the name, after the date and the label.
    void backupNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("name");
        QTest::newRow("manual") << "/data/Duzudo.db" << Backup::ManualLabel << QDate(2024, 5, 1)
                                << "2024-05-01备份卡Duzudo.db";
        QTest::newRow("before restore") << "Duzudo.db" << Backup::BeforeRestoreLabel << QDate(2023, 12, 31)
                                        << "2023-12-31恢复前备份卡Duzudo.db";
        QTest::newRow("before initialisation") << "/a b/果园.db" << Backup::BeforeInitialiseLabel
                                               << QDate(2024, 2, 9) << "2024-02-09初始化前备份卡果园.db";
        // An invalid QDate stands for today by the Clock, which init() fixes to Today, so the name
        // equals BackupFile.
        QTest::newRow("today by the clock") << "x/Duzudo.db" << Backup::ManualLabel << QDate() << BackupFile;
    }
    void backupNames()
    {
        QFETCH(QString, file);
        QFETCH(QString, label);
        QFETCH(QDate, date);
        QFETCH(QString, name);
        QCOMPARE(Backup::backupName(file, label, date), name);
    }

    // A backup taken while the database is open with its latest commits only in the -wal, and another
    // connection is in the middle of writing, has every committed row and none of the uncommitted ones.
    void backupWhileWriting()
    {
        FILE_ONLY("its write-ahead log");
        addExampleData();
        // After addExampleData the -wal file is not empty, so the newest commits are only in the
        // log, and the backup has to take them from there.
        QVERIFY(QFileInfo(Database::walPath(db->path())).size() > 0);
        // A connection separate from the program's own, acting as the other writer.
        RawConnection writer(db->path(), SQLITE_OPEN_READWRITE);
        // busy_timeout is in milliseconds: the writer waits up to five seconds for a lock held by
        // the backup instead of failing at once.
        writer.exec("PRAGMA busy_timeout=5000");
        // BEGIN IMMEDIATE takes the write lock at once, so the delete and the insert below stay
        // uncommitted while the backup runs.
        writer.exec("BEGIN IMMEDIATE");
        writer.exec("delete from ydb");
        writer.exec("insert into flb (flID, flName) values ('9999999999999999', 'uncommitted')");

        const QString copy = backupNow();
        // The commit comes only after the copy is made; its changes then reach the database, as
        // the last check of this test confirms.
        writer.exec("COMMIT");

        // The copy lands in folder() under the manual name for Today.
        QCOMPARE(copy, inFolder(BackupFile));
        RawConnection read(copy);
        QCOMPARE(read.integrity(), QStringLiteral("ok"));
        // 3 and 2 are the committed counts from addExampleData: the uncommitted delete from ydb
        // and the insert into flb are both absent.
        QCOMPARE(read.count(QStringLiteral("ydb")), 3);
        QCOMPARE(read.count(QStringLiteral("flb")), 2);
        QCOMPARE(read.count(QStringLiteral("srb")), 1);
        // A standalone file: rollback journal, nothing beside it.
        QCOMPARE(read.scalar(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
        QVERIFY(!QFileInfo::exists(Database::walPath(copy)));
        // Database::verify returns an empty text when the check passes.
        QCOMPARE(Database::verify(copy, Database::Check::Integrity), QString());
        QCOMPARE(db->count(QStringLiteral("ydb")), 0); // the writer's commit reached the database itself
    }

    // The backup lands in the folder asked for, not in the working directory; nothing else is left there.
    void backupNameAndPlace()
    {
        // Kept to show that the backup neither writes into the working directory nor changes it.
        const QString working = QDir::currentPath();
        QTemporaryDir other;
        const Backup::Outcome outcome = Backup::backup(db->path(), other.path());
        QVERIFY2(outcome.ok(), qPrintable(outcome.error));
        QCOMPARE(outcome.path, QDir(other.path()).filePath(BackupFile));
        // The folder holds only the backup, with no temporary or journal file left beside it.
        QCOMPARE(allFiles(other.path()), QStringList{BackupFile});
        QVERIFY(!QFileInfo::exists(QDir(working).filePath(BackupFile)));
        QCOMPARE(QDir::currentPath(), working);
    }

    // Two backups on one day leave one file holding the later data, 1 + 2 = 3 rows of ydb; a
    // backup on the next day adds a second file and keeps the first.
    void sameDayBackupReplaces()
    {
        addRows(*db, QStringLiteral("ydb"), 1);
        backupNow();
        addRows(*db, QStringLiteral("ydb"), 2);
        const QString second = backupNow();
        QCOMPARE(rawCount(second, QStringLiteral("ydb")), 3);
        // The filter keeps only names that contain the label, so the database file and anything
        // else in the folder are ignored.
        QCOMPARE(allFiles(folder()).filter(QStringLiteral("备份卡")), QStringList{BackupFile});

        // Moving the Clock to the next day changes the name, so the earlier backup stays.
        Clock::setSource([] { return QDateTime(Today.addDays(1), QTime(8, 0)); });
        backupNow();
        QCOMPARE(allFiles(folder()).filter(QStringLiteral("备份卡")),
                 (QStringList{BackupFile, QStringLiteral("2024-05-02备份卡Duzudo.db")}));
    }

    // Restoring over the database in use: the data is back, the connection works, the data replaced is
    // kept in a backup that can itself be restored, and restoring that keeps the first one too.
    void restoreValidBackup()
    {
        addExampleData();
        const QString saved = backupNow();
        db->exec(QStringLiteral("delete from flb"));
        // The data in use now holds 3 + 4 = 7 rows of ydb and no flb rows; these are the counts
        // expected in the before-restore backup.
        addRows(*db, QStringLiteral("ydb"), 4, QStringLiteral("later"));
        // The hash of the chosen backup, to show that restoring reads it without changing it.
        const QByteArray before = fileHash(saved);

        const Backup::Outcome restored = Backup::restore(saved, db->path());
        QVERIFY2(restored.ok(), qPrintable(restored.error));
        // The program's connection is open again on the same path after the file under it was
        // replaced.
        QVERIFY(Database::isOpen());
        QCOMPARE(Database::path(), db->path());
        QCOMPARE(db->count(QStringLiteral("ydb")), 3);
        QCOMPARE(db->count(QStringLiteral("flb")), 2);
        // A query through Module1's gateway checks that the program's usual way to the data also
        // sees the restored rows.
        const auto viaGateway = Module1::ExecuteSQL(QStringLiteral("select count(*) from ydb"));
        QVERIFY(viaGateway);
        QCOMPARE(viaGateway->number(0, 0), 3.0);
        QCOMPARE(fileHash(saved), before);

        // restored.path is the automatic backup of the data that was replaced, placed in folder()
        // under the before-restore label.
        QCOMPARE(restored.path, inFolder(BeforeRestoreFile));
        QCOMPARE(rawCount(restored.path, QStringLiteral("ydb")), 7);
        QCOMPARE(rawCount(restored.path, QStringLiteral("flb")), 0);

        const QByteArray firstSafety = fileHash(restored.path);
        // Restoring the automatic backup undoes the first restore. BeforeRestoreFile already
        // exists today, so the new safety copy is numbered " (2)" instead of overwriting it; the
        // unchanged hash of the first one confirms this.
        const Backup::Outcome undone = Backup::restore(restored.path, db->path());
        QVERIFY2(undone.ok(), qPrintable(undone.error));
        QCOMPARE(db->count(QStringLiteral("ydb")), 7);
        QCOMPARE(db->count(QStringLiteral("flb")), 0);
        QCOMPARE(undone.path, inFolder(QStringLiteral("2024-05-01恢复前备份卡Duzudo (2).db")));
        QCOMPARE(fileHash(restored.path), firstSafety);
        // Backup::restore reports only through its Outcome; no message reaches the user.
        QCOMPARE(ui->messages.size(), 0);
    }

    // A file that is not a sound database of this program is refused before anything is touched.
    void restoreRefused_data()
    {
        // kind selects how the bad file is made; cause is a part of the error text expected for
        // that kind.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");
        QTest::newRow("corrupt") << "corrupt" << "损坏";
        QTest::newRow("cut short") << "truncated" << "已损坏";
        QTest::newRow("another program's database") << "foreign" << "缺少表";
        QTest::newRow("not a database") << "text" << "不是本程序的数据库";
        QTest::newRow("the database itself") << "self" << "另一个备份卡";
        QTest::newRow("vanished") << "missing" << "不存在";
    }
    void restoreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        // 300 long rows make the file larger than the 8192 bytes damage() needs, and large enough
        // that cutting it in half removes data.
        addRows(*db, QStringLiteral("ydb"), 300, QStringLiteral("a long enough plot name to fill pages "));
        // For "missing" nothing is ever written to this path, so the file does not exist.
        QString bad = inFolder(QStringLiteral("bad.db"));
        if (kind == QLatin1String("corrupt") || kind == QLatin1String("truncated")) {
            QVERIFY(QFile::copy(backupNow(), bad));
            if (kind == QLatin1String("corrupt"))
                damage(bad);
            else
                QVERIFY(QFile::resize(bad, QFileInfo(bad).size() / 2 + 100));
        } else if (kind == QLatin1String("foreign")) {
            // A valid SQLite file whose only table is notes: it opens, but none of this program's
            // tables are in it.
            RawConnection other(bad, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            other.exec("create table notes (id integer primary key, body text); insert into notes values (1, 'x')");
        } else if (kind == QLatin1String("text")) {
            QFile text(bad);
            QVERIFY(text.open(QIODevice::WriteOnly));
            // A text file that exists and is not empty, but is no SQLite database.
            text.write("plot,area\nnorth,3\n");
        } else if (kind == QLatin1String("self")) {
            FILE_ONLY("a server database is no file to choose");
            // Restoring the database onto itself must be refused too.
            bad = db->path();
        }
        // The target's hash and the folder listing are taken before the call: a refused restore
        // changes neither, so no automatic backup is made either.
        const QByteArray target = fileHash(db->path());
        const QStringList filesBefore = allFiles(folder());

        const Backup::Outcome outcome = Backup::restore(bad, db->path());
        QVERIFY(!outcome.ok());
        QVERIFY2(outcome.error.contains(cause), qPrintable(outcome.error));
        // Every refusal names the chosen file, so the user can see which file was rejected.
        QVERIFY2(outcome.error.contains(QFileInfo(bad).fileName()), qPrintable(outcome.error));
        QCOMPARE(fileHash(db->path()), target);
        QCOMPARE(allFiles(folder()), filesBefore);
        QVERIFY(Database::isOpen());
        QCOMPARE(db->count(QStringLiteral("ydb")), 300);
    }

    // A backup that changed after it was looked at is looked at again.
    void restoreChecksAChangedBackupAgain()
    {
        addRows(*db, QStringLiteral("ydb"), 2);
        const QString saved = backupNow();
        // The plan holds the result of checking the backup; restore(plan) acts on it later.
        const Backup::RestorePlan plan = Backup::prepareRestore(saved, db->path());
        QVERIFY(plan.ok());
        // The backup is overwritten between the check and the restore, so the restore must check
        // it again and not rely on the earlier result.
        QFile replaced(saved);
        QVERIFY(replaced.open(QIODevice::WriteOnly | QIODevice::Truncate));
        replaced.write("not a database any more");
        replaced.close();
        const QStringList before = allFiles(folder());

        const Backup::Outcome outcome = Backup::restore(plan);
        QVERIFY(!outcome.ok());
        // No before-restore backup appears, so the second check comes before the target is copied.
        QCOMPARE(allFiles(folder()), before);
        QCOMPARE(db->count(QStringLiteral("ydb")), 2);
    }

    // Another program still holds changes for the target in its -wal: replacing the file now would mix that
    // log into the restored data, so the restore is refused and the target left as it is.
    void restoreRefusedWhileAnotherHasChanges()
    {
        FILE_ONLY("another program's write-ahead log");
        addRows(*db, QStringLiteral("ydb"), 2);
        const QString saved = backupNow();
        // A separate target file, so another connection can hold it open in WAL mode without
        // touching the program's own database.
        const QString target = inFolder(QStringLiteral("other.db"));
        // copyDatabase returns an empty text on success.
        QCOMPARE(Database::copyDatabase(db->path(), target), QString());
        RawConnection other(target, SQLITE_OPEN_READWRITE);
        // WAL mode with automatic checkpoints off keeps the delete in the -wal of other.db and
        // leaves the main file as it was, while this connection keeps the log open.
        other.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; delete from ydb");
        const QByteArray before = fileHash(target);

        const Backup::Outcome outcome = Backup::restore(saved, target);
        QVERIFY(!outcome.ok());
        QVERIFY2(outcome.error.contains(QStringLiteral("正被其他程序使用")), qPrintable(outcome.error));
        QCOMPARE(fileHash(target), before);
        // The other connection still sees its delete, so neither its file nor its log was
        // disturbed.
        QCOMPARE(other.count(QStringLiteral("ydb")), 0);
    }

    // A copy that cannot be made leaves nothing behind: no backup, no temporary file.
    void failingCopy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("source vanished") << "source";
        QTest::newRow("folder vanished") << "folder";
        QTest::newRow("name taken by a folder") << "occupied";
        QTest::newRow("name too long") << "long";
        QTest::newRow("folder is a file") << "file";
    }
    void failingCopy()
    {
        QFETCH(QString, kind);
        // Each case writes into a temporary folder of its own, so any leftover file would show up
        // in allFiles.
        QTemporaryDir target;
        QString source = db->path();
        QString folder = target.path();
        if (kind == QLatin1String("source"))
            source = inFolder(QStringLiteral("gone.db"));
        else if (kind == QLatin1String("folder"))
            folder = target.filePath(QStringLiteral("removed"));
        else if (kind == QLatin1String("occupied"))
            QVERIFY(QDir(folder).mkdir(BackupFile));
        else if (kind == QLatin1String("file")) {
            folder = target.filePath(QStringLiteral("plain.txt"));
            QFile plain(folder);
            // Opening for writing creates an empty regular file, whose path is then passed as the
            // folder.
            QVERIFY(plain.open(QIODevice::WriteOnly));
        } else {
            FILE_ONLY("a server's backup is named after Duzudo.db");
            // A source named with 230 letters plus ".db"; the backup name puts the date and the
            // label in front of it. The source is a real copy of the database, so only the name
            // can make the backup fail.
            source = inFolder(QString(230, QLatin1Char('n')) + QStringLiteral(".db"));
            QVERIFY(QFile::copy(db->path(), source));
        }
        const QStringList before = allFiles(target.path());
        const Backup::Outcome outcome = Backup::backup(source, folder);
        QVERIFY(!outcome.ok());
        // A failed backup returns no path, and each failure text contains the same phrase of the
        // copy error.
        QVERIFY(outcome.path.isEmpty());
        QVERIFY2(outcome.error.contains(QStringLiteral("无法把")), qPrintable(outcome.error));
        QCOMPARE(allFiles(target.path()), before);
    }

    void compareCountsRows()
    {
        addExampleData();
        const QString saved = backupNow();
        addRows(*db, QStringLiteral("ydb"), 2);
        db->exec(QStringLiteral("delete from srb"));
        // prepareRestore checks the backup and counts, for each table, the rows now in use and the
        // rows in the backup.
        const Backup::RestorePlan plan = Backup::prepareRestore(saved, db->path());
        QVERIFY(plan.ok());
        const QList<Backup::TableRows> &rows = plan.rows;
        // One entry per table, 15 in all, in schema order. ydb has 3 + 2 = 5 rows now and 3 in the
        // backup; srb, at index 6, has 0 rows after the delete and 1 in the backup.
        QCOMPARE(rows.size(), 15);
        QCOMPARE(rows[0].table, QStringLiteral("ydb"));
        QCOMPARE(rows[0].caption, QStringLiteral("园地基本信息表"));
        QCOMPARE(rows[0].now, 5);
        QCOMPARE(rows[0].inBackup, 3);
        QCOMPARE(rows[6].table, QStringLiteral("srb"));
        QCOMPARE(rows[6].now, 0);
        QCOMPARE(rows[6].inBackup, 1);
        QCOMPARE(rows[7].caption, QStringLiteral("采收信息表"));
        QCOMPARE(rows[8].caption, QStringLiteral("合格证开具记录表"));
        QCOMPARE(rows[9].caption, QStringLiteral("农事计划表"));
        QCOMPARE(rows[10].caption, QStringLiteral("工人信息表"));
        QCOMPARE(rows[13].caption, QStringLiteral("结清记录表"));
        QCOMPARE(rows[14].caption, QStringLiteral("用户表"));
    }

    // --- a database on a server ---

    // The server's backup is the program's own file: checked as any backup is, restorable into a fresh file
    // that the program opens, and from there back into the server, every value exact on every way.
    void serverRoundTrip()
    {
        SERVER_ONLY();
        addExampleData();
        addRows(*db, QStringLiteral("ydb"), 1200, QStringLiteral("many ")); // several statements' worth
        addAwkwardRows(*db, QStringLiteral("ydb"));
        addAwkwardRows(*db, QStringLiteral("srb"));
        // Awkward values also go into Schema::SafetyTable, so that table is checked on every way
        // as well.
        addAwkwardRows(*db, Schema::SafetyTable);
        db->addUser(QStringLiteral("张三"), QStringLiteral("abc"), AdministratorRight, QStringLiteral("2024-01-01 08:00:00"));
        // Read before the first backup: the settings table later gains a note of that backup,
        // which is why the comparisons below clear that table.
        const QList<QList<QVariantList>> original = serverRows();

        const QString saved = backupNow();
        QCOMPARE(saved, inFolder(BackupFile));
        QCOMPARE(Database::verify(saved, Database::Check::Integrity), QString());
        QCOMPARE(Database::schemaVersion(saved), Schema::CurrentVersion);
        QCOMPARE(everyRowOfFile(saved), original);
        QCOMPARE(allFiles(folder()), QStringList{BackupFile}); // no temporary file left

        // Into a fresh file, which the program then uses as its database.
        const QString fresh = QDir(db->folder()).filePath(QStringLiteral("fresh.db"));
        const Backup::Outcome intoFile = Backup::restore(saved, fresh);
        QVERIFY2(intoFile.ok(), qPrintable(intoFile.error));
        QCOMPARE(everyRowOfFile(fresh), original);
        // The server's path, kept so the server can be opened again later.
        const QString server = Database::path();
        QVERIFY(Database::open(fresh).ok);
        QVERIFY(Module1::ExecuteCommand(QStringLiteral("delete from srb")));
        // The id of the first awkward row; its new name holds a quote and an emoji, so the way
        // back checks those values too.
        QVERIFY(Module1::ExecuteCommand(QStringLiteral("update ydb set ydName = ? where ydID = ?"),
                                        {QStringLiteral("改过 '🍑'"), QStringLiteral("2099010100000000")}));
        // Read as plain file tables; apart from history and settings, this is what the server must
        // hold after the restore.
        const QList<QList<QVariantList>> changed = everyRow(Database::connection(), false);
        // Index 6 is srb, emptied just above.
        QCOMPARE(changed[6].size(), 0);
        const QString fileBackup = Backup::backup(fresh, db->folder()).path;
        QVERIFY(!fileBackup.isEmpty());

        // And back into the server, replacing what is there.
        QVERIFY(Database::open(server).ok);
        const Backup::RestorePlan plan = Backup::prepareRestore(fileBackup, server);
        QVERIFY2(plan.ok(), qPrintable(plan.error));
        // The server holds 3 example rows + 1200 + 3 awkward rows = 1206 in ydb; srb holds 1 + 3 =
        // 4 rows now and none in the backup, because srb was emptied in the fresh file.
        QCOMPARE(plan.rows[0].now, 1200 + 3 + 3);
        QCOMPARE(plan.rows[6].now, 1 + 3);
        QCOMPARE(plan.rows[6].inBackup, 0);
        const Backup::Outcome intoServer = Backup::restore(plan);
        QVERIFY2(intoServer.ok(), qPrintable(intoServer.error));
        // The backup's rows, and the restore's one history entry after them.
        QList<QList<QVariantList>> restored = serverRows();
        qsizetype history = 0;
        // Finds the history table's index in schema order; the loop relies on that table being in
        // the schema.
        while (Schema::tablesAt()[history].name != Schema::HistoryTable)
            ++history;
        // The restore adds exactly one history entry; it is taken off the end so that the
        // remaining rows can be compared with changed.
        QCOMPARE(restored[history].size(), changed[history].size() + 1);
        const QVariantList restoreEntry = restored[history].takeLast();
        // Column 3 holds the action, and column 9 a text that names the restored file.
        QCOMPARE(restoreEntry[3].toString(), History::Action::Restore);
        QVERIFY(restoreEntry[9].toString().contains(QFileInfo(fileBackup).fileName()));
        // The data in use notes the backup made just before the restore as its latest.
        qsizetype settings = 0;
        while (Schema::tablesAt()[settings].name != Schema::SettingsTable)
            ++settings;
        QCOMPARE(restored[settings].size(), 1);
        // The single settings row carries the key lastBackup; clearing it leaves the rest to match
        // changed exactly.
        QCOMPARE(restored[settings][0][0].toString(), QStringLiteral("lastBackup"));
        restored[settings].clear();
        QCOMPARE(restored, changed);
        // The data replaced is in the automatic backup, in the data folder.
        QCOMPARE(intoServer.path, inFolder(BeforeRestoreFile));
        // With the note of the first backup, made after the rows were read.
        QList<QList<QVariantList>> replaced = everyRowOfFile(intoServer.path);
        QCOMPARE(replaced[settings].size(), 1);
        // Without its settings row, the copy of what the server held before the restore equals the
        // rows read at the start.
        replaced[settings].clear();
        QCOMPARE(replaced, original);
        QCOMPARE(ui->messages.size(), 0);
    }

    // A backup of an older version fills the tables it has, by column name; the others end up empty.
    void serverRestoreOfAnOlderVersion()
    {
        SERVER_ONLY();
        addExampleData();
        addAwkwardRows(*db, Schema::SafetyTable);
        const QString saved = backupNow();
        const QString older = inFolder(QStringLiteral("older.db"));
        QVERIFY(QFile::copy(saved, older));
        {
            RawConnection raw(older, SQLITE_OPEN_READWRITE);
            // The SQL from backToVersion(1) is run on the copy, which then serves as the backup of
            // an older version.
            raw.exec(backToVersion(1));
        }
        // The rows of the untouched backup, to compare against.
        const QList<QList<QVariantList>> before = everyRowOfFile(saved);
        const Backup::Outcome outcome = Backup::restore(older, db->path());
        QVERIFY2(outcome.ok(), qPrintable(outcome.error));
        const QList<QList<QVariantList>> after = serverRows();
        // The first eight tables in schema order must match the backup exactly; of the rest, only
        // table 8 is checked, and it must be empty.
        QCOMPARE(after.mid(0, 8), before.mid(0, 8));
        QCOMPARE(after[8].size(), 0);
    }

    // A restore that fails part of the way (the server refuses one row of a later table) leaves every
    // table on the server as it was, and says so.
    void serverRestoreFailingHalfWay()
    {
        SERVER_ONLY();
        addExampleData();
        // The awkward qtb rows, with ids starting 2099, go into the backup.
        addAwkwardRows(*db, QStringLiteral("qtb"));
        const QString saved = backupNow();
        db->exec(QStringLiteral("delete from ydb"));
        addRows(*db, QStringLiteral("ydb"), 5, QStringLiteral("now "));
        // Taking those rows off the server lets the constraint below be added, since existing rows
        // must satisfy it; the backup still holds them, so the restore will break the rule.
        db->exec(QStringLiteral("delete from qtb where qtid like '2099%'"));
        // Something on the server that the backup's rows run into: here a rule one of its rows breaks.
        db->exec(QStringLiteral("alter table qtb add constraint no_awkward check (qtid not like '2099%')"));
        const QList<QList<QVariantList>> before = serverRows();

        const Backup::Outcome outcome = Backup::restore(saved, db->path());
        QVERIFY(!outcome.ok());
        // The error must contain the expected phrase, and the server's rows must be exactly those
        // read before the call.
        QVERIFY2(outcome.error.contains(QStringLiteral("没有改动")), qPrintable(outcome.error));
        QCOMPARE(serverRows(), before);
        QVERIFY(Database::isOpen());
        // The program can still run queries after the failed restore.
        QVERIFY(Module1::ExecuteSQL(QStringLiteral("select count(*) from ydb")));
        QCOMPARE(outcome.path, inFolder(BeforeRestoreFile)); // the automatic backup was made first
        // The automatic backup holds what the server held before the attempt.
        QCOMPARE(everyRowOfFile(outcome.path), before);
    }

    // Another computer writing while the backup is read: the file holds one moment, before its commit,
    // and the other computer is not held up by the backup.
    void serverBackupWhileAnotherComputerWrites()
    {
        SERVER_ONLY();
        addExampleData();
        const QList<QList<QVariantList>> before = serverRows();
        OtherComputer other;
        // The other connection waits up to five seconds for a lock instead of failing at once, so
        // a backup that held it up would show as a failed exec rather than a hang.
        QVERIFY(other.exec(QStringLiteral("set lock_timeout = '5s'")));
        QVERIFY(other.exec(QStringLiteral("begin")));
        // This insert stays uncommitted while the backup starts.
        QVERIFY(other.exec(QStringLiteral("insert into flb (flid, flname) values ('9999999999999999', 'uncommitted')")));
        // Set only when the commit and both later statements all succeed; the && chain stops at
        // the first that fails.
        bool wrote = false;
        const QString target = inFolder(BackupFile);
        // backupTo calls this function with table names; the check makes it act only the first
        // time ydb is given.
        const QString error = ServerCopy::backupTo(target, [&](const QString &table) {
            if (table != QLatin1String("ydb") || wrote)
                return;
            // Read ydb already; the others not yet.
            wrote = other.exec(QStringLiteral("commit")) && other.exec(QStringLiteral("delete from srb"))
                && other.exec(QStringLiteral("insert into ydb (ydid, ydname) values ('8888888888888888', 'later')"));
        });
        QCOMPARE(error, QString());
        QVERIFY(wrote);
        // The file matches the rows read before any of this: the insert committed during the
        // backup, the srb delete and the later ydb row are all absent.
        QCOMPARE(everyRowOfFile(target), before);
        QCOMPARE(db->count(QStringLiteral("srb")), 0);
        // After the commit flb holds 2 + 1 = 3 rows, and srb is empty.
        QCOMPARE(db->count(QStringLiteral("flb")), 3);
    }

    // What a restore or an initialisation replaces is in its automatic backup: another computer's save
    // waits from the start of the backup until the change is committed.
    void serverSavesWaitForBackupAndChange()
    {
        SERVER_ONLY();
        addExampleData();
        const QList<QList<QVariantList>> before = serverRows();
        OtherComputer other;
        // A short lock wait of 300 milliseconds, so a blocked insert fails quickly with a lock
        // error instead of waiting for the change to finish.
        QVERIFY(other.exec(QStringLiteral("set lock_timeout = '300ms'")));
        const QString insert = QStringLiteral("insert into ydb (ydid, ydname) values ('7777777777777777', 'other')");
        QString refused;
        const QString target = inFolder(BackupFile);
        // The change function returns an empty text on success and a description otherwise; the
        // test expects an empty error overall.
        const QString error = ServerCopy::backupThen(target, [&] {
            // The other computer's insert must fail here; if it went through, the function returns
            // a text and the test fails.
            if (other.exec(insert, {}, &refused))
                return QStringLiteral("the other computer wrote during the change");
            return Module1::ExecuteCommand(QStringLiteral("delete from ydb")) ? QString() : QStringLiteral("delete");
        });
        QCOMPARE(error, QString());
        // refused holds the other connection's error, which must mention a lock.
        QVERIFY2(refused.contains(QStringLiteral("lock")), qPrintable(refused));
        QCOMPARE(everyRowOfFile(target), before);
        QCOMPARE(db->count(QStringLiteral("ydb")), 0);
        // Once backupThen has returned, the same insert goes through and ydb holds 1 row.
        QVERIFY(other.exec(insert));
        QCOMPARE(db->count(QStringLiteral("ydb")), 1);
    }

    // After a restore on the server the other computers hear that every kind of record was replaced.
    void serverRestoreIsAnnouncedToOtherComputers()
    {
        SERVER_ONLY();
        addExampleData();
        backupNow();
        OtherComputer other;
        // The other computer's own driver subscribes to the channel, and every payload it hears is
        // collected.
        QSqlDriver *driver = other.db().driver();
        QVERIFY(driver->subscribeToNotification(ServerNotices::Channel));
        QStringList heard;
        connect(driver, &QSqlDriver::notification, this,
                [&](const QString &, QSqlDriver::NotificationSource, const QVariant &payload) { heard << payload.toString(); });
        auto window = restoreWindow(BackupFile);
        // Yes answers the question the restore asks before it replaces any data.
        ui->answers.enqueue(QMessageBox::Yes);
        window->Command1_Click();
        QCOMPARE(ui->lastMessage().text, QStringLiteral("数据已恢复完毕！"));
        QStringList every;
        // The payloads expected are the codes of every kind of record.
        for (Kind kind : AllKinds)
            every << kindCode(kind);
        // QTRY_COMPARE keeps processing events until the sets match or its timeout runs out,
        // because notifications arrive through the event loop; sets ignore order and duplicates.
        QTRY_COMPARE(QSet<QString>(heard.begin(), heard.end()), QSet<QString>(every.begin(), every.end()));
    }

    // A damaged file is refused before the server is touched or anything is backed up.
    void serverRestoreRefusesDamagedFile()
    {
        SERVER_ONLY();
        // 300 long rows make the file large enough for damage().
        addRows(*db, QStringLiteral("ydb"), 300, QStringLiteral("a long enough plot name to fill pages "));
        const QString bad = inFolder(QStringLiteral("bad.db"));
        QVERIFY(QFile::copy(backupNow(), bad));
        damage(bad);
        const QStringList files = allFiles(folder());
        const Backup::Outcome outcome = Backup::restore(bad, db->path());
        QVERIFY(!outcome.ok());
        QVERIFY2(outcome.error.contains(QStringLiteral("损坏")), qPrintable(outcome.error));
        // The folder is unchanged, so no automatic backup was made before the refusal.
        QCOMPARE(allFiles(folder()), files);
        QCOMPARE(db->count(QStringLiteral("ydb")), 300);
    }

    // --- the window ---

    void windowOpensOnTheDatabaseInUse()
    {
        // One backup beside the database, so both lists have an entry to show.
        backupNow();
        // A file that is not a database; none of the list contents expected below include it.
        QFile other(inFolder(QStringLiteral("notes.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        frmBF window;
        QCOMPARE(window.windowTitle(), QStringLiteral("数据备份与恢复"));
        QVERIFY(child<QRadioButton>(&window, QStringLiteral("Option1"))->isChecked());
        // canonicalFilePath resolves links and relative parts, matching the form in which
        // window.folder() is expected.
        QCOMPARE(window.folder(), QFileInfo(folder()).canonicalFilePath());
        auto *line = child<QLabel>(&window, QStringLiteral("lblDatabase"));
        QCOMPARE(line->toolTip(), QStringLiteral("数据库：") + Database::displayName());
        // The database line lies inside the window and does not overlap Label1.
        QVERIFY(line->geometry().bottom() < window.height());
        QVERIFY(!line->geometry().intersects(child<QLabel>(&window, QStringLiteral("Label1"))->geometry()));
        auto *files = child<QListWidget>(&window, QStringLiteral("File1"));
        auto *backups = child<QListWidget>(&window, QStringLiteral("ListView1"));
        QVERIFY(!backups->item(0)->icon().isNull());
        if (onServer()) {
            // The server database is what is backed up: the files show the folder only.
            QVERIFY(line->toolTip().contains(QStringLiteral("服务器")));
            // On a server File1 lists only the backup and is disabled.
            QCOMPARE(itemTexts(files), QStringList{BackupFile});
            QVERIFY(!files->isEnabled());
            QCOMPARE(child<QLabel>(&window, QStringLiteral("Label1"))->text(),
                     QDir::toNativeSeparators(window.folder() + QLatin1Char('/')));
            return;
        }
        QCOMPARE(line->toolTip(), QStringLiteral("数据库：") + QDir::toNativeSeparators(db->path()));
        // On a file, File1 lists the backup and the database with the database chosen, and
        // ListView1 shows the same names.
        QCOMPARE(itemTexts(files), (QStringList{BackupFile, QStringLiteral("Duzudo.db")}));
        QCOMPARE(files->currentItem()->text(), QStringLiteral("Duzudo.db"));
        QCOMPARE(itemTexts(backups), itemTexts(files));
        QCOMPARE(child<QLabel>(&window, QStringLiteral("Label1"))->text(),
                 QDir::toNativeSeparators(QDir(window.folder()).filePath(QStringLiteral("Duzudo.db"))));
        auto *drives = child<QComboBox>(&window, QStringLiteral("Drive1"));
        // Drive1 keeps each volume's root path as item data; the current item is the volume that
        // holds the database folder.
        QCOMPARE(drives->currentData().toString(), QStorageInfo(db->folder()).rootPath());
        auto *tree = child<QTreeView>(&window, QStringLiteral("Dir1"));
        // The folder tree's current index points at the same folder.
        QCOMPARE(static_cast<QFileSystemModel *>(tree->model())->filePath(tree->currentIndex()), window.folder());
        // Widgets the window must have, looked up by object name.
        for (const char *name : {"Frame1", "Frame2", "Frame3", "Command1", "Command2", "Option2"})
            QVERIFY2(window.findChild<QWidget *>(QString::fromLatin1(name)), name);
    }

    void windowFollowsFolderAndFile()
    {
        FILE_ONLY("on a server the window works on the server's database, not on a chosen file");
        frmBF window;
        QTemporaryDir empty;
        // An empty folder empties both lists, and with no file chosen Label1 shows just the folder
        // with a trailing separator.
        window.setFolder(empty.path());
        QVERIFY(child<QListWidget>(&window, QStringLiteral("File1"))->count() == 0);
        QVERIFY(child<QListWidget>(&window, QStringLiteral("ListView1"))->count() == 0);
        auto *label = child<QLabel>(&window, QStringLiteral("Label1"));
        QCOMPARE(label->text(), QDir::toNativeSeparators(window.folder() + QLatin1Char('/')));

        // After the backup the database folder holds two files.
        backupNow();
        window.setFolder(db->folder());
        auto *files = child<QListWidget>(&window, QStringLiteral("File1"));
        QCOMPARE(files->count(), 2);
        // Row 0 is the backup, which the list places before Duzudo.db; File1_Click then puts the
        // chosen file's path into Label1.
        files->setCurrentRow(0);
        window.File1_Click();
        QCOMPARE(label->text(), QDir::toNativeSeparators(QDir(window.folder()).filePath(BackupFile)));
    }

    // A volume that cannot be used is reported; the lists stay on their folder.
    void windowUnusableDrive()
    {
        frmBF window;
        auto *drives = child<QComboBox>(&window, QStringLiteral("Drive1"));
        const QString folder = window.folder();
        const int before = drives->currentIndex();
        // An entry for a volume that does not exist, made the current one.
        drives->addItem(QStringLiteral("gone"), QStringLiteral("/no-such-volume"));
        drives->setCurrentIndex(drives->count() - 1);
        // The handler reports a critical message that names the path, and puts back both the
        // combo's index and the folder.
        window.Drive1_Change();
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Critical);
        QVERIFY(ui->lastMessage().text.contains(QStringLiteral("no-such-volume")));
        QCOMPARE(window.folder(), folder);
        QCOMPARE(drives->currentIndex(), before);
    }

    void windowBackup()
    {
        // Option1 is checked by default, so Command1 makes a backup.
        frmBF window;
        auto *backups = child<QListWidget>(&window, QStringLiteral("ListView1"));
        const QStringList before = itemTexts(backups);
        window.Command1_Click();
        // Exactly one message, the completion text, shown with no icon.
        QCOMPARE(ui->messageTexts(), QStringList{QStringLiteral("数据已备份完毕！")});
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::None);
        QCOMPARE(backups->count(), before.size() + 1);
        QVERIFY(itemTexts(backups).contains(BackupFile));
        // The new backup becomes the list's current item.
        QCOMPARE(backups->currentItem()->text(), BackupFile);
        QVERIFY(QFileInfo::exists(inFolder(BackupFile)));

        // The same day again: the backup is replaced, the list does not grow.
        window.Command1_Click();
        QCOMPARE(backups->count(), before.size() + 1);
        // On a file, File1 keeps the database chosen after the lists are refreshed.
        if (!onServer())
            QCOMPARE(child<QListWidget>(&window, QStringLiteral("File1"))->currentItem()->text(),
                     QStringLiteral("Duzudo.db"));
    }

    void windowBackupFails()
    {
        // A folder that has the backup's name makes the copy fail.
        QVERIFY(QDir(folder()).mkdir(BackupFile));
        frmBF window;
        auto *backups = child<QListWidget>(&window, QStringLiteral("ListView1"));
        const QStringList before = itemTexts(backups);
        window.Command1_Click();
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Critical);
        QVERIFY(!ui->messageTexts().contains(QStringLiteral("数据已备份完毕！")));
        QCOMPARE(itemTexts(backups), before);
    }

    void windowRestoreShowsChangesAndAsks_data()
    {
        // The answer is queued as the user's reply to the restore's question.
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("yes") << QMessageBox::Yes;
        QTest::newRow("no") << QMessageBox::No;
    }
    void windowRestoreShowsChangesAndAsks()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        addExampleData();
        backupNow();
        // ydb now holds 3 + 2 = 5 rows against 3 in the backup; the question must show both
        // numbers.
        addRows(*db, QStringLiteral("ydb"), 2);
        // Closed, the file on disk holds everything; reading it again changes nothing.
        QByteArray before;
        // On a server there is no file to hash.
        if (!onServer()) {
            Database::close();
            before = fileHash(db->path());
            QVERIFY(Database::open(db->path()).ok);
        }
        auto window = restoreWindow(BackupFile);
        ui->answers.enqueue(answer);
        window->Command1_Click();

        // The question is the first message shown.
        const FakeUi::Message question = ui->messages.value(0);
        QCOMPARE(question.icon, Ui::Icon::Question);
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
        // Each table's line gives its rows now and its rows after the restore, here 5 and 3 for
        // the first table and 1 and 1 for a table the changes left alone.
        QVERIFY2(question.text.contains(QStringLiteral("园地基本信息表：现有 5 条，恢复后 3 条")), qPrintable(question.text));
        QVERIFY(question.text.contains(QStringLiteral("收入信息表：现有 1 条，恢复后 1 条")));
        QVERIFY(question.text.contains(QStringLiteral("用户表：")));
        auto *backups = child<QListWidget>(window.get(), QStringLiteral("ListView1"));
        // A No leaves only the question, keeps the 5 rows and makes no automatic backup; the
        // file's hash after closing matches the earlier one, so preparing the restore only read
        // it.
        if (answer == QMessageBox::No) {
            QCOMPARE(ui->messages.size(), 1);
            QCOMPARE(db->count(QStringLiteral("ydb")), 5);
            QVERIFY(!QFileInfo::exists(inFolder(BeforeRestoreFile)));
            if (!onServer()) {
                Database::close();
                QCOMPARE(fileHash(db->path()), before);
            }
            return;
        }
        // On Yes the last message is the completion text, ydb holds the backup's 3 rows and the
        // before-restore backup appears in the list.
        QCOMPARE(ui->lastMessage().text, QStringLiteral("数据已恢复完毕！"));
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::None);
        QCOMPARE(db->count(QStringLiteral("ydb")), 3);
        QVERIFY(itemTexts(backups).contains(BeforeRestoreFile));
        if (!onServer())
            QCOMPARE(child<QListWidget>(window.get(), QStringLiteral("File1"))->currentItem()->text(),
                     QStringLiteral("Duzudo.db"));
    }

    // An open list shows the restored records at once; the lists that were closed stay closed.
    void openListsShowTheRestoredData()
    {
        addExampleData();
        backupNow();
        addRows(*db, QStringLiteral("ydb"), 2);
        // Opens the list of kind YD, which shows 5 rows before the restore.
        OpenLists lists{Kind::YD};
        QCOMPARE(OpenLists::rows(Kind::YD), 5);
        auto window = restoreWindow(BackupFile);
        ui->answers.enqueue(QMessageBox::Yes);
        window->Command1_Click();
        QCOMPARE(ui->lastMessage().text, QStringLiteral("数据已恢复完毕！"));
        // The open list shows 3 rows at once, and OpenLists::open() shows that the restore opened
        // no other list.
        QCOMPARE(OpenLists::rows(Kind::YD), 3);
        QCOMPARE(OpenLists::open(), QList<Kind>{Kind::YD});
    }

    // The accounts come back with the data: when the logged-in account is gone from them, or has another
    // right there, the user is told and the session ends for a new login; an unchanged account carries on.
    void restoreEndsASessionTheDataNoLongerGives_data()
    {
        // user becomes the logged-in account and right its session right; says is part of the
        // message expected, empty when the session carries on.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("says");
        QTest::newRow("account as it was") << "admin" << "系统管理员" << "";
        QTest::newRow("account gone") << "boss" << "系统管理员" << "没有用户“boss”";
        QTest::newRow("right changed") << "clerk" << "系统管理员" << "权限是“普通用户”";
    }
    void restoreEndsASessionTheDataNoLongerGives()
    {
        QFETCH(QString, user);
        QFETCH(QString, right);
        QFETCH(QString, says);
        // clerk is in the backup with the ordinary right.
        db->addUser(QStringLiteral("clerk"), QStringLiteral("pw"), QStringLiteral("普通用户"), QString());
        backupNow();
        // For clerk, the live data gives the administrator right the session claims, while the
        // backup keeps the ordinary right. For boss, the account exists only after the backup, so
        // the restore removes it.
        if (user == QLatin1String("clerk"))
            db->exec(QStringLiteral("update \"User\" set User_Right = '系统管理员' where User_ID = 'clerk'"));
        else if (user == QLatin1String("boss"))
            db->addUser(QStringLiteral("boss"), QStringLiteral("pw"), QStringLiteral("系统管理员"), QString());
        session().CurrentUserID = user;
        session().CurrentUserRight = right;
        // Counts the loginRequired signals sent during the restore.
        QSignalSpy loginRequired(&SessionNotices::instance(), &SessionNotices::loginRequired);
        auto window = restoreWindow(BackupFile);
        ui->answers.enqueue(QMessageBox::Yes);
        window->Command1_Click();
        // The completion message comes in every case; a message about the session follows it only
        // when the account no longer fits.
        QVERIFY(ui->messageTexts().contains(QStringLiteral("数据已恢复完毕！")));
        if (says.isEmpty()) {
            QCOMPARE(ui->lastMessage().text, QStringLiteral("数据已恢复完毕！"));
            QCOMPARE(loginRequired.size(), 0);
            QCOMPARE(session().CurrentUserID, user);
            return;
        }
        QVERIFY2(ui->lastMessage().text.contains(says), qPrintable(ui->lastMessage().text));
        // One login request, and the session's user id is emptied.
        QCOMPARE(loginRequired.size(), 1);
        QVERIFY(session().CurrentUserID.isEmpty());
    }

    void windowRestoreRefusesBadFile()
    {
        addRows(*db, QStringLiteral("ydb"), 2);
        // A temporary RawConnection creates foreign.db beside the database, with one table this
        // program does not know, so the window lists the file.
        RawConnection(inFolder(QStringLiteral("foreign.db")), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
            .exec("create table t (x)");
        // No answer is queued: the refusal comes before any question, and the only message is the
        // critical one that names the file.
        auto window = restoreWindow(QStringLiteral("foreign.db"));
        window->Command1_Click();
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Critical);
        QVERIFY(ui->lastMessage().text.contains(QStringLiteral("foreign.db")));
        QCOMPARE(db->count(QStringLiteral("ydb")), 2);
    }

    void windowNothingToRestore_data()
    {
        QTest::addColumn<bool>("emptyFolder");
        QTest::newRow("empty folder") << true;
        QTest::newRow("no backup chosen") << false;
    }
    void windowNothingToRestore()
    {
        QFETCH(bool, emptyFolder);
        backupNow();
        frmBF window;
        QTemporaryDir empty;
        // With an empty folder there is nothing to choose; otherwise the backup is listed, but no
        // item is made current after switching to restore.
        if (emptyFolder)
            window.setFolder(empty.path());
        child<QRadioButton>(&window, QStringLiteral("Option2"))->setChecked(true);
        const QStringList before = allFiles(folder());
        window.Command1_Click();
        // Only the prompt to choose data is shown, with no icon, and no file is added.
        QCOMPARE(ui->messageTexts(), QStringList{QStringLiteral("请选择要恢复的数据！")});
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::None);
        QCOMPARE(allFiles(folder()), before);
    }

    void menuOpensTheWindows_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("window");
        QTest::newRow("bf") << "bf" << "frmBF";
        QTest::newRow("DataCancel") << "DataCancel" << "frmDataCancel";
    }
    void menuOpensTheWindows()
    {
        QFETCH(QString, entry);
        QFETCH(QString, window);
        // An administrator session; runMenuEntry runs the menu entry with the given name and
        // reports which windows opened.
        session().CurrentUserID = QStringLiteral("root");
        session().CurrentUserRight = AdministratorRight;
        const MenuRun run = runMenuEntry(entry);
        QCOMPARE(run.windows, QStringList{window});
        // The window must open over the main window.
        QVERIFY(run.overMainWindow);
    }
};

// QTEST_MAIN gives the program a main() that creates the application object and runs every test
// slot of TestBackup; the generated .moc is included because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
