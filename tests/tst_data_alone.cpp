// The data layer on its own, linked without widgets: the durability of the program's connection, and how
// failures reach the handler (once per failed action).
#include "data/database.h"
#include "data/gateway.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class TestDataAlone : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> dir;
    QStringList reported;

    QString path() const { return dir->filePath(QStringLiteral("Duzudo.db")); }

    // A pragma's value read from the program's own connection.
    static QVariant pragma(const QString &name)
    {
        QSqlQuery query(Database::connection());
        if (!query.exec(QStringLiteral("PRAGMA ") + name) || !query.next())
            return {};
        return query.value(0);
    }

    static void execDirect(const QString &sql)
    {
        QSqlQuery query(Database::connection());
        QVERIFY2(query.exec(sql), qPrintable(sql));
    }

    int plots() const
    {
        const auto rows = Module1::ExecuteSQL(QStringLiteral("select count(*) from ydb"));
        return rows ? int(rows->number(0, 0)) : -1;
    }

    static bool insertPlot(const QString &id, const QString &memo = {})
    {
        return Module1::ExecuteCommand(QStringLiteral("insert into ydb (ydID, ydName, ydmemo) values (?, ?, ?)"),
                                       {id, QStringLiteral("东坡"), memo});
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        reported.clear();
        Module1::setFailureHandler([this](const QString &text) { reported << text; });
        QVERIFY(Database::open(path()).ok);
    }
    void cleanup()
    {
        Database::close();
        Module1::setFailureHandler({});
        dir.reset();
    }

    void durableOnNewAndReopenedFile_data()
    {
        QTest::addColumn<bool>("reopen");
        QTest::newRow("created") << false;
        QTest::newRow("opened again") << true;
    }
    void durableOnNewAndReopenedFile()
    {
        QFETCH(bool, reopen);
        if (reopen) {
            Database::close();
            QVERIFY(Database::open(path()).ok);
        }
        QCOMPARE(pragma(QStringLiteral("journal_mode")).toString(), QStringLiteral("wal"));
        QCOMPARE(pragma(QStringLiteral("synchronous")).toInt(), 2); // FULL
    }

    void handlerReceivesTheDriverText()
    {
        QVERIFY(!Module1::ExecuteSQL(QStringLiteral("select * from nosuch")));
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported[0].startsWith(QStringLiteral("查询错误：")), qPrintable(reported[0]));
        QVERIFY2(reported[0].contains(QStringLiteral("nosuch")), qPrintable(reported[0]));
    }

    // Each way a statement can fail inside a transaction: the action reports once, stores nothing, and the
    // connection is usable afterwards.
    void oneMessagePerFailedAction_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected"); // part of the one message
        QTest::addColumn<bool>("tryCommit");
        // SQLite ends the whole transaction itself, as it does on a full disk: the rollback finds none.
        QTest::newRow("statement ends the transaction")
            << "CREATE TRIGGER refuse BEFORE INSERT ON ydb WHEN new.ydmemo = 'bad' BEGIN "
               "SELECT RAISE(ROLLBACK, 'refused'); END"
            << "refused" << false;
        QTest::newRow("statement ends the transaction, commit tried")
            << "CREATE TRIGGER refuse BEFORE INSERT ON ydb WHEN new.ydmemo = 'bad' BEGIN "
               "SELECT RAISE(ROLLBACK, 'refused'); END"
            << "refused" << true;
        QTest::newRow("statement fails, transaction stays")
            << "CREATE TRIGGER refuse BEFORE INSERT ON ydb WHEN new.ydmemo = 'bad' BEGIN "
               "SELECT RAISE(ABORT, 'refused'); END"
            << "refused" << true;
        QTest::newRow("disk full") << "PRAGMA max_page_count = 1" << "full" << true;
    }
    void oneMessagePerFailedAction()
    {
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        QFETCH(bool, tryCommit);
        const QString big(1000000, QLatin1Char('x')); // more than the pages a full disk leaves
        {
            Transaction transaction;
            QVERIFY(transaction.isActive());
            QVERIFY(insertPlot(QStringLiteral("2024010100000010")));
            execDirect(setup);
            const QString memo = expected == QStringLiteral("full") ? big : QStringLiteral("bad");
            QVERIFY(!insertPlot(QStringLiteral("2024010100000011"), memo));
            // Whatever else the action tries fails silently, and nothing of it is kept.
            insertPlot(QStringLiteral("2024010100000012"), memo);
            if (tryCommit)
                QVERIFY(!transaction.commit());
        }
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported[0].contains(expected), qPrintable(reported[0]));
        execDirect(QStringLiteral("PRAGMA max_page_count = 1073741823"));
        execDirect(QStringLiteral("DROP TRIGGER IF EXISTS refuse"));
        QCOMPARE(plots(), 0);

        // The next action is reported again, and a good one goes through.
        QVERIFY(!Module1::ExecuteSQL(QStringLiteral("select * from nosuch")));
        QCOMPARE(reported.size(), 2);
        Transaction next;
        QVERIFY(insertPlot(QStringLiteral("2024010100000013")));
        QVERIFY(next.commit());
        QCOMPARE(plots(), 1);
        QCOMPARE(reported.size(), 2);
    }

    void failedCommitReportsOnce()
    {
        // A deferred constraint fails only at COMMIT.
        execDirect(QStringLiteral("PRAGMA foreign_keys = ON"));
        execDirect(QStringLiteral("CREATE TABLE parent (id TEXT PRIMARY KEY)"));
        execDirect(QStringLiteral(
            "CREATE TABLE child (pid TEXT REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)"));
        {
            Transaction transaction;
            QVERIFY(Module1::ExecuteCommand(QStringLiteral("insert into child values (?)"), {QStringLiteral("none")}));
            QVERIFY(!transaction.commit());
        }
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported[0].contains(QStringLiteral("FOREIGN KEY")), qPrintable(reported[0]));
        const auto rows = Module1::ExecuteSQL(QStringLiteral("select count(*) from child"));
        QVERIFY(rows);
        QCOMPARE(rows->number(0, 0), 0.0);
    }

    void innerTransactionGivingUpRollsBackTheOuter()
    {
        {
            Transaction outer;
            QVERIFY(insertPlot(QStringLiteral("2024010100000010")));
            {
                Transaction inner;
                QVERIFY(inner.isActive());
            } // not committed
            QVERIFY(!outer.commit());
        }
        QCOMPARE(plots(), 0);
        QVERIFY(reported.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDataAlone)
#include "tst_data_alone.moc"
