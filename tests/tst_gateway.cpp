// The gateway: what counts as a query, how failures are reported, bound values, transactions.
#include "data/database.h"
#include "data/gateway.h"
#include "fakeui.h"
#include "testdatabase.h"
#include "testserver.h"

#include <QtTest>

class TestGateway : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<FakeUi> ui;

    void addPlot(const QString &id, const QString &name)
    {
        db->exec(QStringLiteral("insert into ydb (ydID, ydName, ydmz) values (?, ?, 1)"), {id, name});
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
        QCOMPARE(result.has_value(), returnsRows);
        QCOMPARE(Module1::isQuery(sql), returnsRows);
        QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->messageTexts().join('\n')));
        if (returnsRows) {
            QCOMPARE(result->RecordCount(), 2);
            QCOMPARE(result->columnCount(), 11);
        }
    }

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
        QVERIFY(Module1::ExecuteSQL(sql, {"nope"})->isEmpty());
    }

    void closedConnectionIsReportedAndReopens()
    {
        const QString path = Database::path();
        Database::close();
        QVERIFY(!Module1::ExecuteSQL(QStringLiteral("select * from ydb")));
        QCOMPARE(ui->messages.size(), 1);
        QVERIFY(ui->lastMessage().text.startsWith(QStringLiteral("查询错误：")));
        QVERIFY(Database::open(path).ok);
        QCOMPARE(Module1::ExecuteSQL(QStringLiteral("select * from ydb"))->RecordCount(), 2);
    }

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

    void replaceIsAtomic()
    {
        // The delete goes through, the insert fails: nothing of it stays.
        {
            Transaction t;
            QVERIFY(Module1::ExecuteCommand(QStringLiteral("delete from ydb where ydID = ?"), {"2008030509070311"}));
            QVERIFY(!Module1::ExecuteCommand(QStringLiteral("insert into ydb (ydID, ydName) values (?, ?)"),
                                             {"2008030509070312", "duplicate key"}));
        }
        QCOMPARE(db->rows(QStringLiteral("select ydName from ydb where ydID = '2008030509070311'")).size(), 1);
    }
};

QTEST_MAIN(TestGateway)
#include "tst_gateway.moc"
