// A shared database on a PostgreSQL server: the URL that names it, the schema an empty one gets, the
// refusal of foreign ones. The server cases run in the tst_server_pg variant, on a throwaway cluster.
#include "data/database.h"
#include "data/gateway.h"
#include "data/history.h"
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

#include "entry/frmnyaq.h"
#include "maintenance/backup.h"
#include "maintenance/initialise.h"

#include <QSemaphore>
#include <QTableWidget>
#include <atomic>
#include <memory>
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

// A role that may read and write the rows of the program's tables and nothing more, with the grants the
// README gives.
void addUserRole(const QString &name, const QString &options)
{
    OtherComputer other;
    for (const QString &sql : {QStringLiteral("create role %1 %2").arg(name, options),
                               QStringLiteral("grant usage on schema public to %1").arg(name),
                               QStringLiteral("grant select, insert, update, delete on all tables in schema public to %1")
                                   .arg(name)}) {
        QString error;
        QVERIFY2(other.exec(sql, {}, &error), qPrintable(sql + error));
    }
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
        const QString keepalives = "keepalives='1';keepalives_idle='60';keepalives_interval='10';keepalives_count='6'";
        const QString local = "connect_timeout='10';" + keepalives;
        const QString remote = local + ";sslmode='require'";
        QTest::newRow("full") << "postgresql://grower@db.example:5433/orchard" << true << "db.example" << 5433
                              << "orchard" << remote;
        QTest::newRow("short scheme, default port") << "postgres://grower@db.example/orchard" << true
                                                    << "db.example" << -1 << "orchard" << remote;
        QTest::newRow("sslmode kept") << "postgresql://grower@db.example/orchard?sslmode=verify-full&sslrootcert=/etc/ca.crt"
                                      << true << "db.example" << -1 << "orchard"
                                      << "sslmode='verify-full';sslrootcert='/etc/ca.crt';" + local;
        QTest::newRow("sslmode disable said on purpose")
            << "postgresql://g@10.0.0.5/o?sslmode=disable" << true << "10.0.0.5" << -1 << "o" << "sslmode='disable';" + local;
        QTest::newRow("localhost unencrypted") << "postgresql://g@localhost/o" << true << "localhost" << -1 << "o" << local;
        QTest::newRow("127.0.0.1 unencrypted") << "postgresql://g@127.0.0.1:5432/o" << true << "127.0.0.1" << 5432 << "o"
                                               << local;
        QTest::newRow("::1 unencrypted") << "postgresql://g@[::1]/o" << true << "::1" << -1 << "o" << local;
        QTest::newRow("another address encrypted") << "postgresql://g@127.0.0.2/o" << true << "127.0.0.2" << -1 << "o"
                                                   << remote;
        QTest::newRow("default socket") << "postgresql:///o" << true << "" << -1 << "o" << local;
        QTest::newRow("socket folder") << "postgresql://g@:5433/o?host=/run/postgresql" << true << "/run/postgresql"
                                       << 5433 << "o" << local;
        QTest::newRow("socket folder encoded") << "postgresql://g@%2Fvar%2Frun%2Fpg:5433/o" << true << "/var/run/pg"
                                               << 5433 << "o" << local;
        QTest::newRow("own timeout and keepalives")
            << "postgresql://g@h/o?connect_timeout=3&keepalives_idle=30&keepalives_count=3" << true << "h" << -1 << "o"
            << "connect_timeout='3';keepalives_idle='30';keepalives_count='3';keepalives='1';keepalives_interval='10';"
               "sslmode='require'";
        QTest::newRow("keepalives off") << "postgresql://g@h/o?keepalives=0" << true << "h" << -1 << "o"
                                        << "keepalives='0';connect_timeout='10';keepalives_idle='60';"
                                           "keepalives_interval='10';keepalives_count='6';sslmode='require'";
        QTest::newRow("channel binding") << "postgresql://g@h/o?channel_binding=require" << true << "h" << -1 << "o"
                                         << "channel_binding='require';" + remote;
        QTest::newRow("quote in a value stays inside it") << "postgresql://g@h/o?sslrootcert=/a'b%20c" << true << "h"
                                                         << -1 << "o" << "sslrootcert='/a\\'b c';" + remote;
        QTest::newRow("password refused") << "postgresql://grower:secret@db.example/orchard" << false << "" << 0 << ""
                                          << "";
        QTest::newRow("host that is no folder refused") << "postgresql://g@h/o?host=evil" << false << "" << 0 << "" << "";
        QTest::newRow("second host refused") << "postgresql://g@h/o?host=/tmp" << false << "" << 0 << "" << "";
        QTest::newRow("unknown option refused") << "postgresql://g@h/o?service=evil" << false << "" << 0 << "" << "";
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

    // A server database made by an older version gets the indexes a later version added, on the tables added
    // later as well as on the first ones.
    void startMakesTheMissingIndexesOfEveryTable()
    {
        SERVER_ONLY();
        FakeUi ui;
        TestDatabase db;
        // The last index of the first table of the first version and of the first table added later.
        QString first, later;
        for (const Schema::Table &table : Schema::tablesAt()) {
            const QList<Schema::Index> indexes = Schema::indexStatements(table, Database::Engine::PostgreSQL);
            if (indexes.isEmpty())
                continue;
            QString &slot = table.since > 1 ? later : first;
            if (slot.isEmpty())
                slot = indexes.constLast().name;
        }
        QVERIFY(!first.isEmpty() && !later.isEmpty());
        const QStringList dropped{first, later};
        for (const QString &index : std::as_const(dropped))
            db.exec(QStringLiteral("drop index ") + index);
        Database::close();
        const Database::OpenResult opened = Database::open(db.path());
        QVERIFY2(opened.ok, qPrintable(opened.error));
        for (const QString &index : std::as_const(dropped)) {
            const auto found = Module1::ExecuteSQL(
                QStringLiteral("select indexname from pg_catalog.pg_indexes where indexname = ?"), {index});
            QVERIFY(found);
            QVERIFY2(found->RecordCount() == 1, qPrintable(index));
        }
        QVERIFY(ui.messages.isEmpty());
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
    // Another computer holds the fertilizer table for writing (an import under way, say) longer than a save here
    // waits: the save gives up and says so in the user's words, nothing of it stored, its locks let go.
    void saveGivesUpWhileAnotherComputerIsBusy()
    {
        SERVER_ONLY();
        FakeUi ui;
        TestDatabase db;
        OtherComputer other;
        QVERIFY(other.exec(QStringLiteral("BEGIN")));
        QVERIFY(other.exec(QStringLiteral("LOCK TABLE flb IN SHARE ROW EXCLUSIVE MODE")));
        // The session's wait shortened, so that the test does not sit through it: the other computer holds the
        // lock until the save has ended whatever the wait.
        QVERIFY(Module1::ExecuteCommand(QStringLiteral("SET lock_timeout = '50ms'")));
        Entry::EntryForm form(Kind::FL);
        fillFertilizerPurchase(form, QStringLiteral("复合肥"));
        form.save();
        QVERIFY(Module1::ExecuteCommand(QStringLiteral("SET lock_timeout = '15s'")));
        QVERIFY(other.exec(QStringLiteral("COMMIT")));
        QCOMPARE(ui.messages.size(), 1);
        const QString told = ui.lastMessage().text;
        QVERIFY2(told.contains(QStringLiteral("另一台电脑正在修改")) && told.contains(QStringLiteral("什么也没有保存")),
                 qPrintable(told));
        QVERIFY2(!told.contains(QStringLiteral("查询错误")) && !told.contains(QStringLiteral("lock timeout")), qPrintable(told));
        QCOMPARE(db.count(QStringLiteral("flb")), 0);
        QCOMPARE(db.count(QStringLiteral("xgjl")), 0);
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

    // A save on the server, once its statements are kept: in one transaction the lock, the check for a
    // duplicate, the write giving the stored row back, its history entry with the notice to the other
    // computers, and the commit: five requests, BEGIN going with the lock and the notice with the entry. Each
    // is still done: the record and its entry are stored, the others hear of it once.
    void saveTakesFiveRequests()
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
        Entry::EntryForm form(Kind::FL);
        fillFertilizerPurchase(form, QStringLiteral("尿素"));
        form.save();
        fillFertilizerPurchase(form, QStringLiteral("复合肥"));
        const qint64 before = Module1::requestCount();
        form.save();
        const qint64 used = Module1::requestCount() - before;
        QCOMPARE(ui.messageTexts(), (QStringList{QStringLiteral("保存成功！"), QStringLiteral("保存成功！")}));
        QVERIFY2(used <= 5, qPrintable(QString::number(used)));
        QCOMPARE(other.column(QStringLiteral("select flName from flb order by flName")),
                 (QStringList{QStringLiteral("复合肥"), QStringLiteral("尿素")}));
        QCOMPARE(other.column(QStringLiteral("select hAction from xgjl where hTable = 'flb'")),
                 (QStringList{History::Action::Add, History::Action::Add}));
        QTRY_COMPARE(otherHeard, (QStringList{QStringLiteral("FL"), QStringLiteral("FL")}));
        QTest::qWait(100);
        QCOMPARE(otherHeard.size(), 2);

        // A duplicate found inside the transaction writes nothing and announces nothing.
        otherHeard.clear();
        ui.clear();
        QVERIFY(other.exec(Kinds::info(Kind::FL).insertRow, {"2025010100000077", "磷肥", "混合肥料", "河北", 1.0, 2.0, 2.0,
                                                             "供销社", "2025-04-02", ""}));
        fillFertilizerPurchase(form, QStringLiteral("磷肥"));
        form.save();
        QCOMPARE(ui.messageTexts(), QStringList{QStringLiteral("已经存在相同内容的记录！")});
        QCOMPARE(other.column(QStringLiteral("select count(*) from xgjl where hTable = 'flb'")), QStringList{"2"});
        QTest::qWait(100);
        QVERIFY(otherHeard.isEmpty());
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
        QVERIFY2(ui.lastMessage().text.startsWith(QStringLiteral("无法重新连接") + Database::displayName()),
                 qPrintable(ui.lastMessage().text));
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

    // A statement that fails inside a transaction holding table locks (a save, the spray settings, a restore,
    // an initialisation): whatever the user is told comes after the rollback, when another computer can
    // take the same lock at once, and it names the server's reason.
    void failureIsToldAfterTheLocksAreGone_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("refusingTable");
        QTest::addColumn<QString>("operation");
        QTest::newRow("save") << "save" << "flb" << "insert";
        QTest::newRow("spray settings") << "settings" << "nyaqb" << "insert";
        QTest::newRow("restore") << "restore" << "ydb" << "insert";
        QTest::newRow("initialisation") << "initialise" << "ydb" << "delete";
    }
    void failureIsToldAfterTheLocksAreGone()
    {
        SERVER_ONLY();
        QFETCH(QString, action);
        QFETCH(QString, refusingTable);
        QFETCH(QString, operation);
        auto ui = std::make_unique<FakeUi>();
        auto db = std::make_unique<TestDatabase>();
        qputenv("XDG_DATA_HOME", QFile::encodeName(db->folder()));
        db->exec(QStringLiteral("insert into ydb (ydID, ydName, ydmz) values (?, ?, 1)"), {"2025010100000001", "东坡"});
        db->exec(Kinds::info(Kind::NY).insertRow,
                 {"2025010100000002", "吡虫啉", "杀虫剂", "江苏", "瓶", 10.0, 2.5, 25.0, "店", "2025-05-03", ""});
        db->addUser(QStringLiteral("admin"), QStringLiteral("pw"), QStringLiteral("系统管理员"), QString());
        const Backup::Outcome saved = Backup::backup(db->path(), db->folder());
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        OtherComputer other;
        QString error;
        QVERIFY2(other.exec(QStringLiteral("create function refuse() returns trigger language plpgsql as "
                                           "$$ begin raise exception 'refused on the server'; end $$"),
                            {}, &error),
                 qPrintable(error));
        QVERIFY2(other.exec(QStringLiteral("create trigger refuse before %1 on %2 for each row execute function refuse()")
                                .arg(operation, refusingTable),
                            {}, &error),
                 qPrintable(error));
        const auto pid = Module1::ExecuteSQL(QStringLiteral("select pg_backend_pid()"));
        QVERIFY(pid && pid->RecordCount() == 1);
        const QVariant programs = pid->value(0, 0);
        int told = 0;
        ui->onMessage = [&](const FakeUi::Message &) {
            ++told;
            QCOMPARE(other.column(QStringLiteral("select count(*) from pg_locks where pid = ? and locktype = 'relation'"),
                                  {programs}),
                     QStringList{"0"});
            QString busy;
            QVERIFY2(other.exec(QStringLiteral("BEGIN")), "begin");
            QVERIFY2(other.exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE NOWAIT").arg(refusingTable), {},
                                &busy),
                     qPrintable(busy));
            other.exec(QStringLiteral("ROLLBACK"));
        };
        QString outcome;
        if (action == QLatin1String("save")) {
            Entry::EntryForm form(Kind::FL);
            fillFertilizerPurchase(form, QStringLiteral("复合肥"));
            form.save();
        } else if (action == QLatin1String("settings")) {
            frmnyaq window;
            window.grid()->item(0, frmnyaq::IntervalColumn)->setText(QStringLiteral("14"));
            QVERIFY(!window.save());
        } else if (action == QLatin1String("restore")) {
            outcome = Backup::restore(saved.path, db->path()).error;
        } else {
            outcome = DataInitialisation::emptyTables({QStringLiteral("ydb")}).error;
        }
        const QString reason = QStringLiteral("refused on the server");
        if (outcome.isEmpty()) {
            QCOMPARE(told, 1);
            QVERIFY2(ui->lastMessage().text.contains(reason), qPrintable(ui->lastMessage().text));
        } else {
            // Told by the window in its one message, once the transaction is over.
            QCOMPARE(told, 0);
            QVERIFY2(outcome.contains(reason), qPrintable(outcome));
        }
        QCOMPARE(other.column(QStringLiteral("select count(*) from ydb")), QStringList{"1"});
        QCOMPARE(other.column(QStringLiteral("select count(*) from pg_locks where pid = ? and locktype = 'relation'"),
                              {programs}),
                 QStringList{"0"});
    }

    // Another computer's save is under way (its transaction open, its table locked for writing): this
    // computer's start neither waits for it nor makes anything that would.
    void startDoesNotWaitForAnOpenSave()
    {
        SERVER_ONLY();
        FakeUi ui;
        TestDatabase db;
        Database::close();
        std::atomic<bool> committed = false;
        QSemaphore holding, done;
        std::thread writer([&] {
            OtherComputer other(QStringLiteral("writer"));
            other.exec(QStringLiteral("BEGIN"));
            other.exec(QStringLiteral("LOCK TABLE flb IN SHARE ROW EXCLUSIVE MODE"));
            other.exec(QStringLiteral("insert into ydb (ydID, ydName, ydmz) values ('2025010100000001', '东坡', 1)"));
            holding.release();
            // A guard against a start that waits: the writer ends at the latest after a minute.
            done.tryAcquire(1, 60000);
            committed = true;
            other.exec(QStringLiteral("COMMIT"));
        });
        holding.acquire();
        const Database::OpenResult opened = Database::open(db.path());
        const bool startedFirst = !committed;
        done.release();
        writer.join();
        QVERIFY2(opened.ok, qPrintable(opened.error));
        QVERIFY(startedFirst);
        QVERIFY(ui.messages.isEmpty());
    }

    // The settings each session of the program gets, at start and after a reconnection: names resolve to the
    // server's own functions first, then to the program's tables; waits for locks and transactions left
    // open are limited.
    void sessionSettings_data()
    {
        QTest::addColumn<bool>("reconnected");
        QTest::newRow("at start") << false;
        QTest::newRow("after a reconnection") << true;
    }
    void sessionSettings()
    {
        SERVER_ONLY();
        QFETCH(bool, reconnected);
        FakeUi ui;
        TestDatabase db;
        if (reconnected) {
            OtherComputer other;
            endProgramsSession(other);
            Module1::ExecuteSQL(QStringLiteral("select 1"));
            QCoreApplication::processEvents();
            ui.clear();
        }
        const QList<QPair<QString, QString>> expected{{"search_path", "pg_catalog, public"},
                                                      {"lock_timeout", "15s"},
                                                      {"idle_in_transaction_session_timeout", "1min"},
                                                      {"statement_timeout", "0"}};
        for (const auto &[name, value] : expected) {
            const auto shown = Module1::ExecuteSQL(QStringLiteral("select current_setting(?)"), {name});
            QVERIFY(shown && shown->RecordCount() == 1);
            QCOMPARE(shown->text(0, 0), value);
        }
        QVERIFY(ui.messages.isEmpty());
    }

    // A schema named after the program's user (which a role allowed to create schemas can make) is searched
    // before public by default: its tables and functions would be picked in place of the program's.
    void anotherRolesSchemaIsNotSearched()
    {
        SERVER_ONLY();
        FakeUi ui;
        TestDatabase db;
        db.exec(QStringLiteral("insert into ydb (ydID, ydName, ydmz) values (?, ?, 1)"), {"2025010100000001", "东坡"});
        Database::close();
        {
            OtherComputer other;
            for (const QString &sql : {QStringLiteral("create role intruder"),
                                       QStringLiteral("create schema postgres authorization intruder"),
                                       QStringLiteral("set role intruder"),
                                       QStringLiteral("create table postgres.ydb (ydID text, ydName text, ydmz float8)"),
                                       QStringLiteral("insert into postgres.ydb values ('2025010100000009', '假园', 1)"),
                                       QStringLiteral("create function postgres.lower(text) returns text language sql "
                                                      "as $$ select 'changed' $$"),
                                       QStringLiteral("reset role")}) {
                QString error;
                QVERIFY2(other.exec(sql, {}, &error), qPrintable(sql + error));
            }
        }
        const auto cleanUp = qScopeGuard([] {
            Database::close();
            OtherComputer other;
            other.exec(QStringLiteral("drop schema postgres cascade"));
            other.exec(QStringLiteral("drop role intruder"));
        });
        const Database::OpenResult opened = Database::open(db.path());
        QVERIFY2(opened.ok, qPrintable(opened.error));
        const auto plots = Module1::ExecuteSQL(QStringLiteral("select ydName, lower(?) from ydb"), {"ABC"});
        QVERIFY(plots);
        QCOMPARE(plots->RecordCount(), 1);
        QCOMPARE(plots->text(0, 0), QStringLiteral("东坡"));
        QCOMPARE(plots->text(0, 1), QStringLiteral("abc"));
    }

    // The tables' owner makes them at the first start; every other computer may connect as a role that may
    // only read and write the rows (the grants the README gives), and saves.
    void userWithRowRightsOnlyWorks()
    {
        SERVER_ONLY();
        FakeUi ui;
        TestDatabase db;
        Database::close();
        addUserRole(QStringLiteral("orchard_user"), QStringLiteral("login"));
        const auto cleanUp = qScopeGuard([] {
            Database::close();
            OtherComputer other;
            other.exec(QStringLiteral("drop owned by orchard_user"));
            other.exec(QStringLiteral("drop role orchard_user"));
        });
        const Database::OpenResult opened = Database::open(TestServer::urlAs(QStringLiteral("orchard_user")));
        QVERIFY2(opened.ok, qPrintable(opened.error));
        Entry::EntryForm form(Kind::FL);
        fillFertilizerPurchase(form, QStringLiteral("复合肥"));
        form.save();
        QCOMPARE(ui.messageTexts(), QStringList{QStringLiteral("保存成功！")});
        OtherComputer other;
        QCOMPARE(other.column(QStringLiteral("select flName from flb")), QStringList{"复合肥"});
    }

    // A role that logs in with a password: the program asks when libpq finds none and asks again after a
    // wrong one (saying so), three times at most.
    void passwordIsAskedAgainWhenWrong_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("error");
        QTest::newRow("right at once") << QStringList{"right"} << true << "";
        QTest::newRow("wrong, then right") << QStringList{"wrong", "right"} << true << "";
        QTest::newRow("wrong twice, then right") << QStringList{"wrong", "", "right"} << true << "";
        QTest::newRow("three times wrong") << QStringList{"a", "b", "c", "right"} << false << "3次输入的";
        QTest::newRow("cancelled after a wrong one") << QStringList{"wrong"} << false << "没有输入";
    }
    void passwordIsAskedAgainWhenWrong()
    {
        SERVER_ONLY();
        QFETCH(QStringList, answers);
        QFETCH(bool, opened);
        QFETCH(QString, error);
        FakeUi ui;
        TestDatabase db;
        Database::close();
        addUserRole(QStringLiteral("orchard_pw"), QStringLiteral("login password 'right' in role zemvar_password"));
        const QByteArray passFile = qgetenv("PGPASSFILE");
        qputenv("PGPASSFILE", QFile::encodeName(db.folder() + QStringLiteral("/no-pgpass")));
        QList<bool> asked;
        Database::setPasswordPrompt([&](const QString &, bool again) -> std::optional<QString> {
            asked << again;
            if (answers.isEmpty())
                return std::nullopt;
            return answers.takeFirst();
        });
        const auto cleanUp = qScopeGuard([&] {
            Database::setPasswordPrompt({});
            qputenv("PGPASSFILE", passFile);
            Database::close();
            OtherComputer other;
            other.exec(QStringLiteral("drop owned by orchard_pw"));
            other.exec(QStringLiteral("drop role orchard_pw"));
        });
        const int offered = int(answers.size());
        const Database::OpenResult result = Database::open(TestServer::urlAs(QStringLiteral("orchard_pw")));
        QCOMPARE(result.ok, opened);
        QVERIFY2(result.error.contains(error), qPrintable(result.error));
        QVERIFY(asked.size() <= 3);
        QCOMPARE(asked.size(), opened ? offered : std::min(offered + 1, 3));
        for (int i = 0; i < asked.size(); ++i)
            QCOMPARE(asked[i], i > 0);
        if (opened) {
            const auto who = Module1::ExecuteSQL(QStringLiteral("select current_user"));
            QVERIFY(who);
            QCOMPARE(who->text(0, 0), QStringLiteral("orchard_pw"));
        }
    }
};

QTEST_MAIN(TestServerDatabase)
#include "tst_server.moc"
