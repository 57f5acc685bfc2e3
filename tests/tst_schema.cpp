// The database file: the tables a new file gets, and the refusal of files that are not this program's.
#include "data/database.h"
#include "data/gateway.h"
#include "data/schema.h"
#include "fakeui.h"
#include "maintenancetest.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <tuple>

using MaintenanceTest::fileHash;

namespace {

// Reads a table's columns from the file through a connection of its own: name and declared type.
QList<QPair<QString, QString>> columnsInFile(const QString &path, const QString &table)
{
    QList<QPair<QString, QString>> columns;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
            while (q.next())
                columns << qMakePair(q.value(1).toString(), q.value(2).toString());
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return columns;
}

void makeSqliteFile(const QString &path, const QStringList &statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        for (const QString &sql : statements) {
            QSqlQuery q(db);
            QVERIFY2(q.exec(sql), qPrintable(sql));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("maker"));
}
} // namespace

class TestSchema : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir;
    QString fresh() const { return dir.filePath(QStringLiteral("Duzudo.db")); }

private slots:
    void cleanup()
    {
        Database::close();
        for (const QString &f : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(f));
    }

    void columnsByName_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("position");
        QTest::newRow("the ID") << "flb" << "flID" << 0;
        QTest::newRow("any letter case") << "FLB" << "FLNAME" << 1;
        QTest::newRow("last column") << "sfb" << "sfmemo" << 14;
        QTest::newRow("another table's column") << "flb" << "nyName" << -1;
        QTest::newRow("no such column") << "ydb" << "ydnosuch" << -1;
    }
    void columnsByName()
    {
        QFETCH(QString, table);
        QFETCH(QString, name);
        QFETCH(int, position);
        QCOMPARE(Schema::position(table, name), position);
        if (position >= 0) {
            const Schema::ColumnRef ref = Schema::column(table, name);
            QCOMPARE(ref.position, position);
            QCOMPARE(ref.name, Schema::columnNames(table).at(position)); // spelled as the schema does
        }
    }

    void newFileHasEveryTableInOrder_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("ydb") << "ydb"
                             << QStringList{"ydID", "ydName", "ydmz", "ydtr", "ydpz", "ydsl", "yddj", "ydje",
                                            "ydfy", "yddate", "ydmemo"};
        QTest::newRow("flb") << "flb"
                             << QStringList{"flID", "flName", "flzl", "flcd", "flsl", "fldj", "flje", "fldd",
                                            "fldate", "flmemo"};
        QTest::newRow("nyb") << "nyb"
                             << QStringList{"nyID", "nyName", "nyzl", "nycd", "nydw", "nysl", "nydj", "nyje",
                                            "nydd", "nydate", "nymemo"};
        QTest::newRow("sfb") << "sfb"
                             << QStringList{"sfID", "sfydid", "sfydName", "sfydmz", "sfydpz", "sfydsl", "sfflid",
                                            "sfflName", "sfflsl", "sffldj", "sfflje", "sfsl", "sfje", "sfdate",
                                            "sfmemo"};
        QTest::newRow("syb") << "syb"
                             << QStringList{"syID", "syydid", "syydName", "syydmz", "syydpz", "syydsl", "synyid",
                                            "synyName", "synysl", "synydj", "synyje", "sysl", "syje", "sydate",
                                            "symemo"};
        QTest::newRow("qtb") << "qtb"
                             << QStringList{"qtid", "qtydid", "qtydName", "qtydpz", "qtydmz", "qtydsl", "qtname",
                                            "qtny", "qtts", "qtfy", "qtstartdate", "qtenddate", "qtmemo"};
        QTest::newRow("srb") << "srb"
                             << QStringList{"srid", "srydid", "srydName", "srydmz", "srydpz", "srydsl", "srname",
                                            "srje", "srdate", "srmemo"};
        QTest::newRow("User") << "User" << QStringList{"User_ID", "User_Password", "User_Right", "User_Time"};
    }
    void newFileHasEveryTableInOrder()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        FakeUi ui;
        const Database::OpenResult result = Database::open(fresh());
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(result.created);
        Database::close();

        const auto found = columnsInFile(fresh(), table);
        QStringList names;
        for (const auto &c : found)
            names << c.first;
        QCOMPARE(names, columns);
        // Numbers are REAL; texts are declared with their widths; the ID is the key.
        for (const auto &c : found) {
            if (QStringList{"ydmz", "flsl", "sfje", "qtts", "srje"}.contains(c.first))
                QCOMPARE(c.second, QStringLiteral("REAL"));
        }
        if (table == QLatin1String("ydb")) {
            QCOMPARE(found[1].second, QStringLiteral("VARCHAR(20)"));
            QCOMPARE(found[3].second, QStringLiteral("VARCHAR(40)"));
            QCOMPARE(found[10].second, QStringLiteral("VARCHAR(500)"));
        }
        QVERIFY(ui.messages.isEmpty());
    }

    void textComparesWithoutLetterCaseAndIdsAreUnique()
    {
        FakeUi ui;
        QVERIFY(Database::open(fresh()).ok);
        QVERIFY(Module1::ExecuteCommand(QStringLiteral("insert into \"User\" values (?, ?, ?, ?)"),
                                        {"Admin", "x", "系统管理员", "2026-01-01 08:00:00"}));
        QCOMPARE(Module1::ExecuteSQL(QStringLiteral("select * from \"User\" where User_ID = ?"), {"ADMIN"})->RecordCount(), 1);
        QVERIFY(Module1::ExecuteCommand(QStringLiteral("insert into ydb (ydID) values (?)"), {"2026010108000010"}));
        QVERIFY(!Module1::ExecuteCommand(QStringLiteral("insert into ydb (ydID) values (?)"), {"2026010108000010"}));
    }

    void browseOrdersUseAnIndex_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("plots by name") << "select * from ydb order by ydName";
        QTest::newRow("fertilizers by date") << "select * from flb order by fldate";
        QTest::newRow("fertilizing by date") << "select * from sfb order by sfdate";
        QTest::newRow("other work by start") << "select * from qtb order by qtstartdate";
        QTest::newRow("income by date") << "select * from srb order by srdate";
        QTest::newRow("users by login") << "select * from \"User\" order by User_Time DESC";
    }
    void browseOrdersUseAnIndex()
    {
        QFETCH(QString, sql);
        FakeUi ui;
        QVERIFY(Database::open(fresh()).ok);
        const auto plan = Module1::ExecuteSQL(QStringLiteral("explain query plan ") + sql);
        // "explain" is not "select": it runs as a command, so read the plan directly.
        Q_UNUSED(plan);
        QSqlQuery q(Database::connection());
        QVERIFY(q.exec(QStringLiteral("explain query plan ") + sql));
        QString detail;
        while (q.next())
            detail += q.value(3).toString() + QLatin1Char('\n');
        QVERIFY2(!detail.contains(QStringLiteral("TEMP B-TREE")), qPrintable(detail));
    }

    void analysisReadsInIndexOrder_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("a page of plots by name") << "select ydID, ydmz from ydb order by ydName, ydID limit 200 offset 400";
        QTest::newRow("a page of purchases by date")
            << "select * from nyb order by nydate, nyName, nyID limit 200 offset 400";
        for (const auto &[table, date, amount] : {std::tuple{"ydb", "yddate", "ydje + ydfy"},
                                                 std::tuple{"sfb", "sfdate", "sfje"}, std::tuple{"syb", "sydate", "syje"},
                                                 std::tuple{"qtb", "qtstartdate", "qtfy"}, std::tuple{"srb", "srdate", "srje"}})
            QTest::newRow(qPrintable(QStringLiteral("sums per year of %1").arg(table)))
                << QStringLiteral("select %1, sum(%2) from %3 group by %1").arg(Schema::yearOf(date), amount, table);
        QTest::newRow("one plot's sums per year")
            << QStringLiteral("select %1, sum(srje) from srb where srydid = '1' group by %1").arg(Schema::yearOf("srdate"));
    }
    void analysisReadsInIndexOrder()
    {
        QFETCH(QString, sql);
        FakeUi ui;
        QVERIFY(Database::open(fresh()).ok);
        QSqlQuery q(Database::connection());
        QVERIFY(q.exec(QStringLiteral("explain query plan ") + sql));
        QString detail;
        while (q.next())
            detail += q.value(3).toString() + QLatin1Char('\n');
        QVERIFY2(detail.contains(QStringLiteral("INDEX")), qPrintable(detail));
        QVERIFY2(!detail.contains(QStringLiteral("TEMP B-TREE")) || sql.contains(QStringLiteral("where")), qPrintable(detail));
    }

    // A file of version 2 gets the indexes of version 3 (after its backup), and keeps its rows.
    void upgradeAddsTheAnalysisIndexes()
    {
        FakeUi ui;
        QStringList statements{QStringLiteral("PRAGMA application_id=1515147844"), QStringLiteral("PRAGMA user_version=2")};
        for (const QString &sql : Schema::createStatements(2))
            if (sql.startsWith(QStringLiteral("CREATE TABLE")))
                statements << sql;
        statements << QStringLiteral("insert into srb (srid, srydid, srje, srdate) values ('r1', '1001', 400, '2024-05-01')");
        makeSqliteFile(fresh(), statements);
        const auto indexes = [] {
            QSqlQuery q(Database::connection());
            q.exec(QStringLiteral("select name from sqlite_master where type = 'index' and name like 'ix_%' order by name"));
            QStringList names;
            while (q.next())
                names << q.value(0).toString();
            return names;
        };
        const Database::OpenResult opened = Database::open(fresh());
        QVERIFY2(opened.ok, qPrintable(opened.error));
        QVERIFY(!opened.backupPath.isEmpty());
        QVERIFY2(opened.upgrades.join(QLatin1Char('\n')).contains(QStringLiteral("索引")), qPrintable(opened.upgrades.join(' ')));
        QCOMPARE(Database::schemaVersion(fresh()), Schema::CurrentVersion);
        const QStringList upgraded = indexes();
        QVERIFY(upgraded.contains(QStringLiteral("ix_srb_substrsrdate14_srje")));
        QCOMPARE(Module1::ExecuteSQL(QStringLiteral("select srje from srb"))->number(0, 0), 400.0);
        Database::close();

        // The same indexes as a new file's.
        const QString other = dir.filePath(QStringLiteral("new.db"));
        QVERIFY(Database::open(other).ok);
        QCOMPARE(upgraded, indexes());
    }

    void existingDatabaseIsKeptAsItIs()
    {
        FakeUi ui;
        QVERIFY(Database::open(fresh()).ok);
        QVERIFY(Module1::ExecuteCommand(QStringLiteral("insert into ydb (ydID, ydName) values (?, ?)"),
                                        {"2026010108000010", "老园"}));
        Database::close();
        const Database::OpenResult again = Database::open(fresh());
        QVERIFY2(again.ok, qPrintable(again.error));
        QVERIFY(!again.created);
        QCOMPARE(Module1::ExecuteSQL(QStringLiteral("select ydName from ydb"))->text(0, 0), QStringLiteral("老园"));
    }

    void refusesFilesThatAreNotItsDatabase_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("corrupt") << "corrupt";
        QTest::newRow("another program's database") << "foreign";
        QTest::newRow("a table missing") << "missing table";
        QTest::newRow("columns in another order") << "reordered";
    }
    void refusesFilesThatAreNotItsDatabase()
    {
        QFETCH(QString, kind);
        FakeUi ui;
        const QString path = fresh();
        if (kind == QLatin1String("corrupt")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QByteArray junk("SQLite format 3");
            junk.append('\0');
            junk.append(QByteArray(4000, '\x5a'));
            f.write(junk);
        } else if (kind == QLatin1String("foreign")) {
            makeSqliteFile(path, {"create table contacts (id integer primary key, name text)",
                                  "insert into contacts values (1, 'a')"});
        } else {
            QVERIFY(Database::open(path).ok);
            Database::close();
            if (kind == QLatin1String("missing table"))
                makeSqliteFile(path, {"drop table srb"});
            else
                makeSqliteFile(path, {"drop table ydb", "create table ydb (ydName text, ydID text)"});
        }
        const QByteArray before = fileHash(path);
        const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);

        const Database::OpenResult result = Database::open(path);
        QVERIFY(!result.ok);
        QVERIFY(!Database::isOpen());
        QVERIFY2(result.error.contains(QFileInfo(path).absoluteFilePath()), qPrintable(result.error));
        QCOMPARE(fileHash(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), filesBefore);
    }

    void createsTheFolderOfANewFile()
    {
        FakeUi ui;
        const QString path = dir.filePath(QStringLiteral("deeper/still/Duzudo.db"));
        const Database::OpenResult result = Database::open(path);
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(QFile::exists(path));
    }
};

QTEST_MAIN(TestSchema)
#include "tst_schema.moc"
