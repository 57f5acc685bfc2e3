// A shared database on a PostgreSQL server: the URL that names it, the schema an empty one gets, the
// refusal of foreign ones. The server cases run in the tst_server_pg variant, on a throwaway cluster.
#include "data/database.h"
#include "data/gateway.h"
#include "data/schema.h"
#include "data/serverlocation.h"
#include "fakeui.h"
#include "testdatabase.h"
#include "testserver.h"
#include "othercomputer.h"

#include "browse/browseform.h"
#include "browse/browserefresh.h"
#include "browse/recordgridmodel.h"
#include "data/kinds.h"
#include "data/recordnotices.h"
#include "data/servernotices.h"
#include "shell/session.h"
#include "entry/entryform.h"
#include "entrytest.h"

#include <QSemaphore>
#include <QSqlDriver>
#include <QTableView>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <thread>

namespace {

// Ends this program's session on the server, as a server restart or a cut network would, and waits until
// the server has let it go.
void endProgramsSession(OtherComputer &other)
{
    const auto pid = Module1::ExecuteSQL(QStringLiteral("select pg_backend_pid()"));
    QVERIFY(pid && pid->RecordCount() == 1);
    QVERIFY(other.exec(QStringLiteral("select pg_terminate_backend(?, 5000)"), {pid->value(0, 0)}));
}

const QString LostText = QStringLiteral("与数据库服务器的连接已断开，刚才的操作没有完成，也没有保存。下一次操作时程序会重新连接。");

void fillFertilizerPurchase(Entry::EntryForm &form, const QString &name)
{
    for (const auto &[field, text] : QList<QPair<QString, QString>>{{"txtName", name},
                                                                    {"ComZL", "混合肥料"},
                                                                    {"txtCD", "河北"},
                                                                    {"txtDD", "供销社"},
                                                                    {"txtSL", "1"},
                                                                    {"txtDJ", "2"},
                                                                    {"ComDate", "2025-04-02"}})
        EntryTest::put(form, field, text);
}

} // namespace

class TestServerDatabase : public QObject {
    Q_OBJECT
private slots:
    void urls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("options");
        QTest::newRow("full") << "postgresql://grower@db.example:5433/orchard" << true << "db.example" << 5433
                              << "orchard" << "connect_timeout='10'";
        QTest::newRow("short scheme, default port") << "postgres://grower@db.example/orchard" << true
                                                    << "db.example" << -1 << "orchard" << "connect_timeout='10'";
        QTest::newRow("sslmode kept") << "postgresql://grower@db.example/orchard?sslmode=verify-full" << true
                                      << "db.example" << -1 << "orchard"
                                      << "sslmode='verify-full';connect_timeout='10'";
        QTest::newRow("own timeout") << "postgresql://g@h/o?connect_timeout=3" << true << "h" << -1 << "o"
                                     << "connect_timeout='3'";
        QTest::newRow("quote in a value stays inside it") << "postgresql://g@h/o?sslrootcert=/a'b%20c" << true << "h"
                                                         << -1 << "o" << "sslrootcert='/a\\'b c';connect_timeout='10'";
        QTest::newRow("password refused") << "postgresql://grower:secret@db.example/orchard" << false << "" << 0 << ""
                                          << "";
        QTest::newRow("unknown option refused") << "postgresql://g@h/o?host=evil" << false << "" << 0 << "" << "";
        QTest::newRow("semicolon refused") << "postgresql://g@h/o?sslmode=require%3Bhost%3Devil" << false << "" << 0
                                           << "" << "";
        QTest::newRow("nested path refused") << "postgresql://g@h/o/p" << false << "" << 0 << "" << "";
        QTest::newRow("a file is not a URL") << "/home/grower/Duzudo.db" << false << "" << 0 << "" << "";
    }
    void urls()
    {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        ServerLocation location;
        QString error;
        QCOMPARE(ServerLocation::parse(url, &location, &error), accepted);
        if (!accepted) {
            QVERIFY(error.startsWith(QStringLiteral("数据库地址无效：")));
            QVERIFY2(!error.contains(QLatin1String("secret")), qPrintable(error));
            return;
        }
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, database);
        QFETCH(QString, options);
        QCOMPARE(location.host, host);
        QCOMPARE(location.port, port);
        QCOMPARE(location.database, database);
        QCOMPARE(location.connectOptions(), options);
    }

    void newDatabaseGetsTheSchemaWithCaseInsensitiveText()
    {
        SERVER_ONLY();
        FakeUi ui;
        TestDatabase db;
        QCOMPARE(Database::engine(), Database::Engine::PostgreSQL);
        for (const Schema::Table &table : Schema::tables())
            QCOMPARE(db.count(table.name), 0);
        db.exec(QStringLiteral("insert into ydb (ydID, ydName, ydmz) values (?, ?, 1)"), {"2008030509070311", "East坡"});
        const auto byName = Module1::ExecuteSQL(QStringLiteral("select ydID from ydb where ydName = ?"), {"EAST坡"});
        QVERIFY(byName);
        QCOMPARE(byName->RecordCount(), 1);
        const auto contains = Module1::ExecuteSQL(QStringLiteral("select ydID from ydb where ydName like ?"), {"%ast%"});
        QVERIFY(contains);
        QCOMPARE(contains->RecordCount(), 1);
        // The key is unique without regard to letter case, as in a SQLite file.
        QVERIFY(!Module1::ExecuteCommand(QStringLiteral("insert into \"User\" values (?, ?, ?, ?)"), {"ADMIN", "", "x", ""})
                || !Module1::ExecuteCommand(QStringLiteral("insert into \"User\" values (?, ?, ?, ?)"),
                                            {"admin", "", "x", ""}));
        QVERIFY(ui.messages.size() == 1);
    }

    void foreignDatabasesAreRefusedUntouched_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("another program's table") << QStringList{"create table invoices (id int)"} << "含有别的表 invoices";
        QTest::newRow("a column missing")
            << QStringList{"alter table ydb drop column ydmemo"} << "表 ydb 的列与本程序不符";
        QTest::newRow("a number kept as text")
            << QStringList{"alter table flb alter column flsl type text"} << "表 flb 的列与本程序不符";
        QTest::newRow("a table missing") << QStringList{"drop table srb"} << "缺少表 srb";
    }
    void foreignDatabasesAreRefusedUntouched()
    {
        SERVER_ONLY();
        QFETCH(QStringList, setup);
        QFETCH(QString, reason);
        FakeUi ui;
        TestDatabase db;
        Database::close();
        QStringList before;
        {
            OtherComputer other;
            for (const QString &sql : setup) {
                QString error;
                QVERIFY2(other.exec(sql, {}, &error), qPrintable(error));
            }
            before = other.column(QStringLiteral("select table_name || ':' || count(*) from information_schema.columns "
                                                 "where table_schema = current_schema() group by table_name order by 1"));
        }
        const Database::OpenResult result = Database::open(db.path());
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(reason), qPrintable(result.error));
        QVERIFY(!Database::isOpen());
        OtherComputer other;
        QCOMPARE(other.column(QStringLiteral("select table_name || ':' || count(*) from information_schema.columns "
                                             "where table_schema = current_schema() group by table_name order by 1")),
                 before);
    }

    // Another computer saves the same fertilizer purchase and has not committed yet when this one saves:
    // this save waits for it, then finds the duplicate instead of writing a second row.
    void duplicateSavedAtTheSameMomentIsFoundOnce()
    {
        SERVER_ONLY();
        FakeUi ui;
        TestDatabase db;
        const QVariantList row{"2025010100000001", "复合肥", "混合肥料", "河北", 12.5, 4.0, 50.0, "供销社", "2025-04-02", ""};
        QSemaphore holding;
        std::thread racer([&] {
            OtherComputer other(QStringLiteral("racer"));
            other.exec(QStringLiteral("BEGIN"));
            other.exec(QStringLiteral("LOCK TABLE flb IN SHARE ROW EXCLUSIVE MODE"));
            other.exec(Kinds::info(Kind::FL).insertRow, row);
            holding.release();
            QThread::msleep(400);
            other.exec(QStringLiteral("COMMIT"));
        });
        holding.acquire();
        Entry::EntryForm form(Kind::FL);
        fillFertilizerPurchase(form, QStringLiteral("复合肥"));
        form.save();
        racer.join();
        QCOMPARE(db.count(QStringLiteral("flb")), 1);
        QCOMPARE(ui.messageTexts(), QStringList{QStringLiteral("已经存在相同内容的记录！")});
    }
    // A fertilizer purchase saved on another computer reaches the list open here without a reload click;
    // this computer's own announcement does not come back to it as a second change.
    void anotherComputersSaveReloadsTheOpenList()
    {
        SERVER_ONLY();
        FakeUi ui;
        TestDatabase db;
        session().CurrentUserRight = AdministratorRight;
        BrowseRefresh::followRecordChanges();
        QList<QPair<Kind, RecordNotices::Change>> heard;
        const auto listening = connect(&RecordNotices::instance(), &RecordNotices::recordsChanged, this,
                                       [&](Kind kind, RecordNotices::Change change) { heard.append({kind, change}); });
        BrowseForm *form = BrowseForm::showForm(Kind::FL);
        const auto listedIds = [](BrowseForm *list) {
            QStringList ids;
            for (int r = 0; list && r < list->gridModel()->rowCount(); ++r)
                ids << list->gridModel()->cellText(r, 0);
            return ids;
        };
        QVERIFY(!listedIds(form).contains(QStringLiteral("2025010100000099")));
        // Two records listed, the second current.
        {
            OtherComputer first;
            for (const char *id : {"2025010100000001", "2025010100000002"})
                QVERIFY(first.exec(Kinds::info(Kind::FL).insertRow,
                                   {id, "复合肥", "混合肥料", "河北", 1.0, 2.0, 2.0, "供销社", "2025-04-0" + QString(id).right(1), ""}));
        }
        form->CmdCheckAll_Click();
        QCOMPARE(form->gridModel()->rowCount(), 2);
        form->msgList->setCurrentIndex(form->shownColumns()->index(1, 1));
        const QString currentId = form->gridModel()->cellText(1, 0);

        OtherComputer other;
        const QVariantList row{"2025010100000099", "尿素", "无机肥料", "山东", 3.0, 2.0, 6.0, "农资店", "2025-05-06", ""};
        QVERIFY(other.exec(Kinds::info(Kind::FL).insertRow, row));
        QVERIFY(other.exec(QStringLiteral("select pg_notify(?, ?)"), {ServerNotices::Channel, QStringLiteral("FL")}));
        QTRY_COMPARE(heard.size(), 1);
        QCOMPARE(heard[0].first, Kind::FL);
        QCOMPARE(heard[0].second, RecordNotices::Change::Remote);
        QVERIFY(listedIds(BrowseForm::loadedForm(Kind::FL)).contains(QStringLiteral("2025010100000099")));
        // Read again where it stands: the same window, the same record current, nothing shown over it.
        QCOMPARE(BrowseForm::loadedForm(Kind::FL), form);
        QCOMPARE(form->gridModel()->cellText(form->msgList->currentIndex().row(), 0), currentId);
        QCOMPARE(form->msgList->currentIndex().column(), 1);

        // Announced by this computer: the other one hears it, this one does not hear it twice.
        QVERIFY(other.db().driver()->subscribeToNotification(ServerNotices::Channel));
        QStringList otherHeard;
        connect(other.db().driver(), &QSqlDriver::notification, this,
                [&](const QString &, QSqlDriver::NotificationSource, const QVariant &payload) {
                    otherHeard << payload.toString();
                });
        heard.clear();
        emit RecordNotices::instance().recordsChanged(Kind::SY, RecordNotices::Change::Replaced, nullptr);
        QTRY_COMPARE(otherHeard, QStringList{QStringLiteral("SY")});
        QTest::qWait(200);
        QCOMPARE(heard.size(), 1);
        QVERIFY(ui.messageTexts().isEmpty());
        disconnect(listening);
        if (BrowseForm *open = BrowseForm::loadedForm(Kind::FL))
            open->unload();
    }

    // A save is announced to the other computers the moment it is committed, not once this computer's user
    // has closed the "保存成功！" message.
    void saveIsAnnouncedBeforeTheUserIsTold()
    {
        SERVER_ONLY();
        FakeUi ui;
        TestDatabase db;
        OtherComputer other;
        QVERIFY(other.db().driver()->subscribeToNotification(ServerNotices::Channel));
        QStringList otherHeard;
        connect(other.db().driver(), &QSqlDriver::notification, this,
                [&](const QString &, QSqlDriver::NotificationSource, const QVariant &payload) {
                    otherHeard << payload.toString();
                });
        QStringList heardWhenTold;
        ui.onMessage = [&](const FakeUi::Message &) {
            (void)QTest::qWaitFor([&] { return !otherHeard.isEmpty(); }, 3000);
            heardWhenTold = otherHeard;
        };
        Entry::EntryForm form(Kind::FL);
        for (const auto &[field, text] : QList<QPair<QString, QString>>{{"txtName", "磷酸二铵"},
                                                                        {"ComZL", "无机肥料"},
                                                                        {"txtCD", "湖北"},
                                                                        {"txtDD", "供销社"},
                                                                        {"txtSL", "2"},
                                                                        {"txtDJ", "3"},
                                                                        {"ComDate", "2025-04-03"}})
            EntryTest::put(form, field, text);
        form.save();
        QCOMPARE(ui.messageTexts(), QStringList{QStringLiteral("保存成功！")});
        QCOMPARE(heardWhenTold, QStringList{QStringLiteral("FL")});
        QTest::qWait(200);
        QCOMPARE(otherHeard, QStringList{QStringLiteral("FL")}); // once, not again with the local notice
    }

    // The connection is lost between two saves. Found by the save: told once, nothing stored, and the next
    // save reconnects (the statements prepared on the lost connection forgotten) and is stored. Noticed
    // while the program was idle: the save reconnects first and nobody is bothered. Either way the record
    // notices of other computers arrive again.
    void lostConnectionIsToldOnceAndTheNextSaveReconnects_data()
    {
        QTest::addColumn<bool>("idleFirst");
        QTest::newRow("found by the save") << false;
        QTest::newRow("noticed while idle") << true;
    }
    void lostConnectionIsToldOnceAndTheNextSaveReconnects()
    {
        SERVER_ONLY();
        QFETCH(bool, idleFirst);
        FakeUi ui;
        TestDatabase db;
        OtherComputer other;
        const auto stored = [&] { return other.column(QStringLiteral("select flName from flb order by flName")); };
        Entry::EntryForm form(Kind::FL);
        fillFertilizerPurchase(form, QStringLiteral("尿素"));
        form.save();
        QCOMPARE(ui.messageTexts(), QStringList{QStringLiteral("保存成功！")});
        ui.clear();

        endProgramsSession(other);
        if (idleFirst)
            QTRY_VERIFY(Database::connectionLost());
        fillFertilizerPurchase(form, QStringLiteral("复合肥"));
        form.save();
        if (!idleFirst) {
            QCOMPARE(ui.messageTexts(), QStringList{LostText});
            QCOMPARE(stored(), QStringList{QStringLiteral("尿素")});
            QCoreApplication::processEvents(); // the user's next action
            ui.clear();
            form.save();
        }
        QCOMPARE(ui.messageTexts(), QStringList{QStringLiteral("保存成功！")});
        QCOMPARE(stored(), (QStringList{QStringLiteral("复合肥"), QStringLiteral("尿素")}));

        QList<Kind> heard;
        const auto listening = connect(&RecordNotices::instance(), &RecordNotices::recordsChanged, this,
                                       [&](Kind kind) { heard.append(kind); });
        QVERIFY(other.exec(QStringLiteral("select pg_notify(?, ?)"), {ServerNotices::Channel, QStringLiteral("SR")}));
        QTRY_COMPARE(heard, QList<Kind>{Kind::SR});
        QTest::qWait(100);
        QCOMPARE(heard, QList<Kind>{Kind::SR}); // heard once, not once per connection made
        disconnect(listening);
    }

    // While the server cannot be reached, each action tells of it once, however many statements it tries,
    // and the work of a transaction cut off is not committed.
    void unreachableServerIsToldOncePerAction()
    {
        SERVER_ONLY();
        FakeUi ui;
        TestDatabase db;
        OtherComputer other;
        // A database cannot refuse the connection that changes it.
        OtherComputer administrator(QStringLiteral("administrator"), QStringLiteral("postgres"));
        const QString name = other.column(QStringLiteral("select current_database()")).value(0);
        const auto allow = [&](bool allowed) {
            QString error;
            QVERIFY2(administrator.exec(QStringLiteral("alter database \"%1\" allow_connections %2")
                                            .arg(name, allowed ? QStringLiteral("true") : QStringLiteral("false")),
                                        {}, &error),
                     qPrintable(error));
        };
        const auto reopen = qScopeGuard([&] { allow(true); });
        allow(false);
        {
            Transaction transaction;
            QVERIFY(Module1::ExecuteCommand(QStringLiteral("insert into ydb (ydID, ydName, ydmz) values (?, ?, 1)"),
                                            {"2025010100000001", "东坡"}));
            endProgramsSession(other);
            QVERIFY(!Module1::ExecuteCommand(QStringLiteral("insert into ydb (ydID, ydName, ydmz) values (?, ?, 1)"),
                                             {"2025010100000002", "西山"}));
            QVERIFY(!Module1::ExecuteSQL(QStringLiteral("select count(*) from ydb")));
            QVERIFY(!transaction.commit());
        }
        QVERIFY(!Module1::ExecuteSQL(QStringLiteral("select count(*) from ydb"))); // the same action
        QCOMPARE(ui.messageTexts(), QStringList{LostText});
        QCOMPARE(other.column(QStringLiteral("select count(*) from ydb")), QStringList{"0"});

        // The next action tries to reconnect, once.
        QCoreApplication::processEvents();
        ui.clear();
        QVERIFY(!Module1::ExecuteSQL(QStringLiteral("select count(*) from ydb")));
        QVERIFY(!Module1::ExecuteCommand(QStringLiteral("delete from ydb")));
        QCOMPARE(ui.messages.size(), 1);
        QVERIFY2(ui.lastMessage().text.startsWith(QStringLiteral("无法重新连接服务器 127.0.0.1:")), qPrintable(ui.lastMessage().text));
        QVERIFY2(ui.lastMessage().text.contains(QLatin1String("not currently accepting connections")),
                 qPrintable(ui.lastMessage().text));

        allow(true);
        QCoreApplication::processEvents();
        ui.clear();
        const auto count = Module1::ExecuteSQL(QStringLiteral("select count(*) from ydb"));
        QVERIFY(count);
        QCOMPARE(count->value(0, 0).toInt(), 0);
        QVERIFY(ui.messages.isEmpty());
    }
};

QTEST_MAIN(TestServerDatabase)
#include "tst_server.moc"
