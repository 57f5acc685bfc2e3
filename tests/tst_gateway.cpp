// The gateway: what counts as a query, how failures are reported, bound values, transactions.
#include "data/database.h"
#include "data/gateway.h"
#include "fakeui.h"
#include "testdatabase.h"
#include "testserver.h"

#include <QtTest>

// Each test starts with a fresh TestDatabase holding two plots in ydb and a FakeUi that collects
// the messages the gateway shows, so counts below start from two rows and no messages.
class TestGateway : public QObject {
    Q_OBJECT
private:
    // Held by pointer so init and cleanup make and drop them for every test; cleanup drops the
    // database before the UI.
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<FakeUi> ui;

    void addPlot(const QString &id, const QString &name)
    {
        db->exec(QStringLiteral("insert into ydb (ydID, ydName, ydmz) values (?, ?, 1)"), {id, name});
    }

    // A table of the test's own ("name (columns)"), made where the program's tables are: the server's
    // sessions look in pg_catalog first, where nothing may be made.
    static QString ownTable(const QString &definition)
    {
        // Only PostgreSQL gets the schema: "gw_again (k text, v text)" becomes "create table
        // public.gw_again (k text, v text)" there and "create table gw_again (k text, v text)" on
        // a file.
        return QStringLiteral("create table ")
               + (Database::engine() == Database::Engine::PostgreSQL ? QStringLiteral("public.") : QString()) + definition;
    }

private slots:
    void initTestCase() { SKIP_WITHOUT_TEST_ENGINE(); }
    void init()
    {
        ui = std::make_unique<FakeUi>();
        db = std::make_unique<TestDatabase>();
        addPlot(QStringLiteral("2008030509070311"), QStringLiteral("东坡"));
        addPlot(QStringLiteral("2008030509070312"), QStringLiteral("西坡"));
    }
    void cleanup()
    {
        db.reset();
        ui.reset();
    }

    // The rows pin the rule: a statement returns rows only when it begins with select, in any
    // case, followed by a space. A leading space, no space or a tab makes it a command; trailing
    // blanks do not matter.
    void queryOrCommand_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("returnsRows");
        QTest::newRow("lower case") << "select * from ydb" << true;
        QTest::newRow("mixed case") << "Select * from ydb" << true;
        QTest::newRow("upper case") << "SELECT * FROM ydb" << true;
        QTest::newRow("trailing blanks") << "select * from ydb   " << true;
        QTest::newRow("leading space runs as a command") << " select * from ydb" << false;
        QTest::newRow("no space after select runs as a command") << "select*from ydb" << false;
        QTest::newRow("tab after select runs as a command") << "select\t* from ydb" << false;
        QTest::newRow("delete") << "delete from ydb where ydID = 'none'" << false;
    }
    void queryOrCommand()
    {
        QFETCH(QString, sql);
        QFETCH(bool, returnsRows);
        const auto result = Module1::ExecuteSQL(sql);
        // A command gives no result yet shows no message, which separates it from a failure;
        // isQuery must agree with ExecuteSQL on every row.
        QCOMPARE(result.has_value(), returnsRows);
        QCOMPARE(Module1::isQuery(sql), returnsRows);
        QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->messageTexts().join('\n')));
        if (returnsRows) {
            QCOMPARE(result->RecordCount(), 2);
            // ydb has eleven columns, so select * gives all of them for both seeded plots.
            QCOMPARE(result->columnCount(), 11);
        }
    }

    // Results are read by row and column position, and a query matching nothing still succeeds
    // with an empty result and a count of zero.
    void rowsByPositionWithTrueCount()
    {
        const auto rows = Module1::ExecuteSQL(QStringLiteral("select ydName, ydmz from ydb order by ydID"));
        QVERIFY(rows);
        QCOMPARE(rows->RecordCount(), 2);
        QCOMPARE(rows->text(0, 0), QStringLiteral("东坡"));
        QCOMPARE(rows->text(1, 0), QStringLiteral("西坡"));
        QCOMPARE(rows->number(1, 1), 1.0);
        const auto none = Module1::ExecuteSQL(QStringLiteral("select * from ydb where ydName = ?"), {"北坡"});
        QVERIFY(none);
        QVERIFY(none->isEmpty());
        QCOMPARE(none->RecordCount(), 0);
    }

    void failureShowsOneMessageAndReturnsNothing_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("empty statement") << "";
        QTest::newRow("unknown table") << "select * from nosuch";
        QTest::newRow("unknown column") << "select nosuch from ydb";
        QTest::newRow("syntax error in a command") << "delete frm ydb";
        QTest::newRow("duplicate key") << "insert into ydb (ydID) values ('2008030509070311')";
    }
    void failureShowsOneMessageAndReturnsNothing()
    {
        QFETCH(QString, sql);
        // Each failure returns nothing and shows exactly one message: the five-character prefix
        // followed by the database's own text, hence a length above five, with no icon, only Ok
        // and a fixed title. The same text through ExecuteCommand fails too and adds a second
        // message.
        QVERIFY(!Module1::ExecuteSQL(sql));
        QCOMPARE(ui->messages.size(), 1);
        const FakeUi::Message &m = ui->lastMessage();
        QVERIFY2(m.text.startsWith(QStringLiteral("查询错误：")), qPrintable(m.text));
        QVERIFY2(m.text.size() > 5, "the database's description follows the prefix");
        QCOMPARE(m.icon, Ui::Icon::None);
        QCOMPARE(m.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(m.title, QStringLiteral("ZemvarOrchard"));
        QVERIFY(!Module1::ExecuteCommand(sql));
        QCOMPARE(ui->messages.size(), 2);
    }

    // The name is bound rather than written into the statement, so single and double quotes are
    // stored as typed and found again by both = and like.
    void quoteIsStoredAndFound()
    {
        const QString name = QStringLiteral("O'Brien's \"坡\"");
        QVERIFY(Module1::ExecuteCommand(QStringLiteral("insert into ydb (ydID, ydName) values (?, ?)"),
                                        {"2009010100000010", name}));
        const auto found = Module1::ExecuteSQL(QStringLiteral("select ydName from ydb where ydName = ?"), {name});
        QVERIFY(found);
        QCOMPARE(found->RecordCount(), 1);
        QCOMPARE(found->text(0, 0), name);
        const auto like = Module1::ExecuteSQL(QStringLiteral("select ydID from ydb where ydName like ?"),
                                              {QStringLiteral("%'Brien%")});
        QVERIFY(like);
        QCOMPARE(like->RecordCount(), 1);
        QVERIFY(ui->messages.isEmpty());
    }

    void commandReportsRowsAffected()
    {
        int affected = -1;
        QVERIFY(Module1::ExecuteCommand(QStringLiteral("delete from ydb where ydName = ?"), {"东坡"}, &affected));
        // The first delete removes the one matching plot; the second still succeeds but reports 0,
        // that row being gone.
        QCOMPARE(affected, 1);
        QVERIFY(Module1::ExecuteCommand(QStringLiteral("delete from ydb where ydName = ?"), {"东坡"}, &affected));
        QCOMPARE(affected, 0);
    }

    void sameStatementAgainWithOtherValues()
    {
        // Prepared statements are reused: the second call must see its own values, not the first call's.
        const QString sql = QStringLiteral("select ydName from ydb where ydID = ?");
        QCOMPARE(Module1::ExecuteSQL(sql, {"2008030509070311"})->text(0, 0), QStringLiteral("东坡"));
        QCOMPARE(Module1::ExecuteSQL(sql, {"2008030509070312"})->text(0, 0), QStringLiteral("西坡"));
        // An ID that matches no row gives an empty result, not a failure.
        QVERIFY(Module1::ExecuteSQL(sql, {"nope"})->isEmpty());
    }

    void closedConnectionIsReportedAndReopens()
    {
        // The path is read before closing so the same database can be opened again.
        const QString path = Database::path();
        Database::close();
        // With the connection closed the query fails and is reported once, with the usual prefix.
        QVERIFY(!Module1::ExecuteSQL(QStringLiteral("select * from ydb")));
        QCOMPARE(ui->messages.size(), 1);
        QVERIFY(ui->lastMessage().text.startsWith(QStringLiteral("查询错误：")));
        QVERIFY(Database::open(path).ok);
        QCOMPARE(Module1::ExecuteSQL(QStringLiteral("select * from ydb"))->RecordCount(), 2);
    }

    // Leaving the first block without commit undoes the delete, so both rows are back; the
    // committed delete of one row stays.
    void transactionRollsBackUnlessCommitted()
    {
        {
            Transaction t;
            QVERIFY(t.isActive());
            QVERIFY(Module1::ExecuteCommand(QStringLiteral("delete from ydb")));
        }
        QCOMPARE(db->count("ydb"), 2);
        {
            Transaction t;
            QVERIFY(Module1::ExecuteCommand(QStringLiteral("delete from ydb where ydName = ?"), {"东坡"}));
            QVERIFY(t.commit());
        }
        QCOMPARE(db->count("ydb"), 1);
    }

    // The delete runs in the outer transaction; the inner one ends uncommitted, after which the
    // outer commit fails and both rows are back, so giving up at any level undoes the whole.
    void innerTransactionThatGivesUpUndoesTheOuter()
    {
        Transaction outer;
        QVERIFY(Module1::ExecuteCommand(QStringLiteral("delete from ydb where ydName = ?"), {"东坡"}));
        {
            Transaction inner;
            QVERIFY(inner.isActive());
        } // not committed
        QVERIFY(!outer.commit());
        QCOMPARE(db->count("ydb"), 2);
    }

    // A statement is compiled once and kept: run again with other values it gives their rows, and costs one
    // request rather than two.
    void keptStatementGivesTheRowsOfOtherValues()
    {
        const QString sql = QStringLiteral("select ydName, ydmz from ydb where ydID = ? and ydmz >= ?");
        const qint64 first = Module1::requestCount();
        QCOMPARE(Module1::ExecuteSQL(sql, {"2008030509070311", 1})->text(0, 0), QStringLiteral("东坡"));
        // The first run compiles the statement and then runs it, two requests; the three later
        // runs cost one request each and add nothing to the cache.
        QCOMPARE(Module1::requestCount() - first, 2); // compiled, then run
        const int kept = Module1::cachedStatementCount();
        const qint64 again = Module1::requestCount();
        // Bound now with 0.5 where the first run bound the integer 1: the kept statement takes the
        // other type, and 1 >= 0.5 still matches.
        const auto west = Module1::ExecuteSQL(sql, {"2008030509070312", 0.5});
        QVERIFY(west);
        QCOMPARE(west->text(0, 0), QStringLiteral("西坡"));
        QCOMPARE(west->number(0, 1), 1.0);
        QVERIFY(Module1::ExecuteSQL(sql, {"2008030509070312", 2})->isEmpty());
        // A bound NULL makes ydmz >= NULL unknown in SQL, so no row matches.
        QCOMPARE(Module1::ExecuteSQL(sql, {"2008030509070311", QVariant()})->RecordCount(), 0); // null matches nothing
        QCOMPARE(Module1::requestCount() - again, 3);
        QCOMPARE(Module1::cachedStatementCount(), kept);
        QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->messageTexts().join('\n')));
    }

    // Values go in as they are and come back as they went: a null text as NULL, an empty one as empty text,
    // numbers as numbers, whatever the statement was kept from before.
    void valuesKeepWhatTheyAre_data()
    {
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QVariant>("area");
        QTest::addColumn<bool>("nameNull");
        QTest::addColumn<QString>("nameText");
        QTest::addColumn<double>("areaNumber");
        QTest::newRow("text and real") << QVariant(QStringLiteral("南坡 'x'")) << QVariant(2.75) << false << "南坡 'x'" << 2.75;
        QTest::newRow("empty text, integer") << QVariant(QStringLiteral("")) << QVariant(3) << false << "" << 3.0;
        // 1 shifted by 40 is 1099511627776, beyond a 32-bit int, so the row checks that a long
        // integer is bound whole.
        QTest::newRow("null text, long integer") << QVariant(QString()) << QVariant(qlonglong(1) << 40) << true << ""
                                                << double(qlonglong(1) << 40);
        // An invalid QVariant binds NULL for both name and area.
        QTest::newRow("null value, null number") << QVariant() << QVariant() << true << "" << 0.0;
        // The first character lies outside the basic plane and takes a surrogate pair in UTF-16.
        QTest::newRow("text past the basic plane") << QVariant(QStringLiteral("𠀀地")) << QVariant(-0.5) << false << "𠀀地" << -0.5;
    }
    void valuesKeepWhatTheyAre()
    {
        QFETCH(QVariant, name);
        QFETCH(QVariant, area);
        QFETCH(bool, nameNull);
        QFETCH(QString, nameText);
        QFETCH(double, areaNumber);
        // Every row inserts the same ID; init gives each row a fresh database, so it never
        // collides.
        QVERIFY(Module1::ExecuteCommand(QStringLiteral("insert into ydb (ydID, ydName, ydmz) values (?, ?, ?)"),
                                        {"2008030509070399", name, area}));
        // The third column lets the database itself tell NULL from empty text, which text()
        // returns alike as "".
        const auto rows = Module1::ExecuteSQL(QStringLiteral("select ydName, ydmz, ydName is null from ydb where ydID = ?"),
                                              {"2008030509070399"});
        QVERIFY(rows);
        QCOMPARE(rows->RecordCount(), 1);
        QCOMPARE(rows->value(0, 0).isNull(), nameNull);
        QCOMPARE(rows->text(0, 0), nameText);
        QCOMPARE(rows->value(0, 1).isNull(), !area.isValid());
        if (area.isValid()) {
            // The area comes back as a double even when it went in as an integer.
            QCOMPARE(rows->value(0, 1).typeId(), QMetaType::Double);
            QCOMPARE(rows->number(0, 1), areaNumber);
        }
        QCOMPARE(rows->value(0, 2).toBool(), nameNull);
        QVERIFY(ui->messages.isEmpty());
    }

    // A statement that failed is not kept broken: once the cause is gone the same text runs.
    void failedStatementIsNotKeptBroken_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("failing");
        QTest::addColumn<QString>("cure");
        QTest::addColumn<QVariantList>("working");
        // The insert fails because gw_later does not exist yet; creating it removes the cause and
        // the same text then succeeds.
        QTest::newRow("table made after the first try")
            << "insert into gw_later (k, v) values (?, ?)" << QVariantList{"a", "一"}
            << "create table gw_later (k text primary key, v text)" << QVariantList{"a", "一"};
        // The first values hit a seeded key and no cure is needed: other values make the same
        // statement succeed, leaving three rows.
        QTest::newRow("key taken, then another key")
            << "insert into ydb (ydID, ydName, ydmz) values (?, ?, ?)" << QVariantList{"2008030509070311", "重复", 1}
            << QString() << QVariantList{"2008030509070313", "北坡", 1};
    }
    void failedStatementIsNotKeptBroken()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, failing);
        QFETCH(QString, cure);
        QFETCH(QVariantList, working);
        QVERIFY(!Module1::ExecuteCommand(sql, failing));
        QCOMPARE(ui->messages.size(), 1);
        if (!cure.isEmpty())
            QVERIFY(Module1::ExecuteCommand(ownTable(cure.mid(13))));
        int affected = 0;
        QVERIFY(Module1::ExecuteCommand(sql, working, &affected));
        QCOMPARE(affected, 1);
        // Success adds no message, so the count stays at the one failure.
        QCOMPARE(ui->messages.size(), 1);
        // Word two of the statement is its table: "insert into gw_later (k, v) ..." gives
        // gw_later.
        const QString table = sql.section(QLatin1Char(' '), 2, 2);
        QCOMPARE(db->rows(QStringLiteral("select count(*) from ") + table)[0][0].toInt(), cure.isEmpty() ? 3 : 1);
    }

    // A table dropped and made again with other columns (as an upgrade does): the kept statement reads the
    // new table rather than failing on its old plan.
    void keptStatementFollowsATableMadeAgain()
    {
        const QString sql = QStringLiteral("select * from gw_again where k = ?");
        QVERIFY(Module1::ExecuteCommand(ownTable(QStringLiteral("gw_again (k text, v text)"))));
        QVERIFY(Module1::ExecuteCommand(QStringLiteral("insert into gw_again values (?, ?)"), {"a", "一"}));
        // The kept select * first sees two columns; after the table is made again with three, the
        // same text returns k, n and w from the new table.
        QCOMPARE(Module1::ExecuteSQL(sql, {"a"})->columnCount(), 2);
        QVERIFY(Module1::ExecuteCommand(QStringLiteral("drop table gw_again")));
        QVERIFY(Module1::ExecuteCommand(ownTable(QStringLiteral("gw_again (k text, n real, w text)"))));
        QVERIFY(Module1::ExecuteCommand(QStringLiteral("insert into gw_again values (?, ?, ?)"), {"a", 2.5, "二"}));
        const auto rows = Module1::ExecuteSQL(sql, {"a"});
        QVERIFY(rows);
        QCOMPARE(rows->columnNames(), (QStringList{"k", "n", "w"}));
        QCOMPARE(rows->number(0, 1), 2.5);
        QCOMPARE(rows->text(0, 2), QStringLiteral("二"));
        QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->messageTexts().join('\n')));
    }

    // A statement first compiled in a transaction that was rolled back runs afterwards as any other.
    void statementOfARolledBackTransactionRunsAfter()
    {
        const QString sql = QStringLiteral("select ydName from ydb where ydID = ? order by ydName");
        {
            Transaction t;
            QCOMPARE(Module1::ExecuteSQL(sql, {"2008030509070311"})->text(0, 0), QStringLiteral("东坡"));
            // The duplicate key fails inside the transaction; the single message it causes is
            // counted after the block.
            QVERIFY(!Module1::ExecuteCommand(QStringLiteral("insert into ydb (ydID, ydName, ydmz) values (?, ?, ?)"),
                                             {"2008030509070312", "重复", 1}));
        }
        QCOMPARE(ui->messages.size(), 1);
        // The statement first compiled inside the rolled-back transaction now runs with new values
        // and shows no further message.
        QCOMPARE(Module1::ExecuteSQL(sql, {"2008030509070312"})->text(0, 0), QStringLiteral("西坡"));
        QCOMPARE(ui->messages.size(), 1);
    }

    // The kept statements go with the connection: a database opened again starts without them, and the
    // same statement runs on it.
    void reopenedDatabaseKeepsNoStatementOfTheOldConnection()
    {
        const QString sql = QStringLiteral("select ydName from ydb where ydID = ?");
        QVERIFY(Module1::ExecuteSQL(sql, {"2008030509070311"}));
        QVERIFY(Module1::cachedStatementCount() > 0);
        const QString path = Database::path();
        Database::close();
        // Closing drops every kept statement; the same text compiles again on the reopened
        // connection.
        QCOMPARE(Module1::cachedStatementCount(), 0);
        QVERIFY(Database::open(path).ok);
        QCOMPARE(Module1::ExecuteSQL(sql, {"2008030509070312"})->text(0, 0), QStringLiteral("西坡"));
        QVERIFY(ui->messages.isEmpty());
    }

    // A transaction's BEGIN costs no request of its own on a server, where it goes with the lock; on a file
    // the lock costs none. Either way a locked change is three requests once its statements are kept.
    void lockedChangeTakesThreeRequests()
    {
        // Opens a transaction, locks ydb, deletes one row by ID and commits; the first call
        // compiles its statements, so only the second is counted.
        const auto change = [](const QString &id) {
            Transaction t;
            return t.isActive() && Module1::lockForWriting(QStringLiteral("ydb"))
                   && Module1::ExecuteCommand(QStringLiteral("delete from ydb where ydID = ?"), {id}) && t.commit();
        };
        QVERIFY(change(QStringLiteral("2008030509070311")));
        const qint64 before = Module1::requestCount();
        QVERIFY(change(QStringLiteral("2008030509070312")));
        QCOMPARE(Module1::requestCount() - before, 3);
        QCOMPARE(db->count("ydb"), 0);
        // Nothing done, nothing sent on a server.
        const qint64 idle = Module1::requestCount();
        {
            Transaction t;
            QVERIFY(t.commit());
        }
        // A transaction with nothing done sends nothing on PostgreSQL and at most two requests on
        // a file.
        QVERIFY(Module1::requestCount() - idle <= (Database::engine() == Database::Engine::PostgreSQL ? 0 : 2));
        QVERIFY(ui->messages.isEmpty());
    }

    // The first statement of a transaction fails: the database's own reason is told, once, after the
    // rollback, and nothing is committed.
    void firstStatementOfATransactionFailing()
    {
        {
            Transaction t;
            QVERIFY(!Module1::ExecuteCommand(QStringLiteral("delete from gw_no_such_table")));
            // Inside the transaction a failure shows nothing yet, and later statements are refused
            // too, even a delete of ydb that runs on its own elsewhere; the commit then fails.
            QVERIFY(ui->messages.isEmpty());
            QVERIFY(!Module1::ExecuteCommand(QStringLiteral("delete from ydb")));
            QVERIFY(!t.commit());
        }
        QCOMPARE(ui->messages.size(), 1);
        // The one message, shown after the rollback, names the missing table: it reports the first
        // failure, not the statements refused after it.
        QVERIFY2(ui->lastMessage().text.contains(QStringLiteral("gw_no_such_table")), qPrintable(ui->lastMessage().text));
        QCOMPARE(db->count("ydb"), 2);
        // The next transaction is not affected.
        Transaction t;
        QVERIFY(Module1::ExecuteCommand(QStringLiteral("delete from ydb where ydID = ?"), {"2008030509070311"}));
        QVERIFY(t.commit());
        QCOMPARE(db->count("ydb"), 1);
    }

    void replaceIsAtomic()
    {
        // The delete goes through, the insert fails: nothing of it stays.
        {
            Transaction t;
            QVERIFY(Module1::ExecuteCommand(QStringLiteral("delete from ydb where ydID = ?"), {"2008030509070311"}));
            QVERIFY(!Module1::ExecuteCommand(QStringLiteral("insert into ydb (ydID, ydName) values (?, ?)"),
                                             {"2008030509070312", "duplicate key"}));
        }
        // The transaction ends without commit after the failed insert, so the deleted row is back.
        QCOMPARE(db->rows(QStringLiteral("select ydName from ydb where ydID = '2008030509070311'")).size(), 1);
    }
};

QTEST_MAIN(TestGateway)
#include "tst_gateway.moc"
