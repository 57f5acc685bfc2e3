// A record's history seen from its entry form (the versions newest first, the fields each changed, a
// version put back), and orphaned records put under a plot or a purchase from the analysis windows, with
// the regroup undone; against a real database file (or the test server) and real widgets.
#include "analysis/analysistable.h"
#include "analysis/frmnzkc.h"
#include "analysis/frmydsz.h"
#include "analysis/plotledger.h"
#include "analysis/regroupui.h"
#include "analysis/stock.h"
#include "data/database.h"
#include "data/gateway.h"
#include "data/history.h"
#include "data/kinds.h"
#include "data/regroup.h"
#include "data/schema.h"
#include "entry/entryform.h"
#include "entry/historydialog.h"
#include "entrytest.h"
#include "fakeui.h"
#include "recordfixture.h"
#include "shell/session.h"
#include "testdatabase.h"

#include <QFont>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

using Entry::EntryForm;
using Entry::HistoryDialog;
using EntryTest::put;
using EntryTest::putAll;
using RecordFixture::insert;

namespace {

const QStringList FertilizerFields{"txtName", "复合肥", "ComZL", "混合肥料", "txtCD", "河北", "txtSL", "12.5",
                                   "txtDJ", "4", "txtDD", "供销社", "ComDate", "2025-04-02", "txtMemo", "春季"};

// Makes a statement on a table fail from now on (a trigger another program left).
void refuse(TestDatabase &db, const QString &table, const QString &event)
{
    const QString name = QStringLiteral("zz_refuse_") + table;
    if (Database::engine() == Database::Engine::PostgreSQL)
        db.exec(QStringLiteral("create function public.%1() returns trigger language plpgsql as "
                               "$$ begin raise exception 'refused'; end $$; "
                               "create trigger %1 before %2 on %3 for each row execute function public.%1()")
                    .arg(name, event, table));
    else
        db.exec(QStringLiteral("create trigger %1 before %2 on %3 begin select raise(abort, 'refused'); end")
                    .arg(name, event, table));
}

// The stored row, its values as the table's statements take them (so that rows read back compare).
QVariantList stored(Kind kind, const QString &id)
{
    const std::optional<QVariantMap> row = History::rowOf(kind, id);
    return row ? History::valuesOf(kind, *row) : QVariantList();
}

// A fertilizer purchase added, then modified twice through the entry form: its ID.
QString fertilizerWithThreeVersions(FakeUi &ui)
{
    session().CurrentUserID = QStringLiteral("老王");
    {
        EntryForm form(Kind::FL);
        putAll(form, FertilizerFields);
        form.save();
    }
    const std::optional<RecordSet> ids = Module1::ExecuteSQL(QStringLiteral("select flID from flb"));
    const QString id = ids->text(0, 0);
    const QList<std::pair<QString, QString>> changes{{"txtCD", "山东"}, {"txtDD", "农资店"}};
    for (const auto &[field, text] : changes) {
        session().requestModify(Kind::FL, id);
        EntryForm form(Kind::FL);
        put(form, field, text);
        form.save();
    }
    ui.clear();
    return id;
}

// The marked fields of the version shown: their column names (the dialog shows captions, in table order).
QStringList markedRows(QTableWidget *fields)
{
    QStringList marked;
    for (int r = 0; r < fields->rowCount(); ++r) {
        const bool mark = fields->item(r, 2)->text() == QStringLiteral("改动");
        const bool bold = fields->item(r, 1)->font().bold();
        if (mark != bold)
            return {QStringLiteral("mark and bold differ on row %1").arg(r)};
        if (mark)
            marked << Kinds::info(Kind::FL).columns.at(r);
    }
    return marked;
}

int rowNamed(const QAbstractItemModel *model, const QString &first)
{
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString() == first)
            return r;
    return -1;
}

// Plots 东园 and 旧园 (a new plot named as the deleted one), and records of the deleted plot 旧园 (9999) of
// every kind that copies a plot, besides one of 东园.
void fillOrphans(TestDatabase &db)
{
    insert(db, Kind::YD, "1001", {{"ydName", "东园"}, {"ydpz", "红富士"}, {"yddate", "2022-03-10"}});
    insert(db, Kind::YD, "1002", {{"ydName", "旧园"}, {"ydpz", "嘎啦"}, {"yddate", "2024-01-01"}});
    insert(db, Kind::SF, "s1", {{"sfydid", "1001"}, {"sfydName", "东园"}, {"sfje", 300}, {"sfdate", "2024-02-02"}});
    insert(db, Kind::SF, "s4", {{"sfydid", "9999"}, {"sfydName", "旧园"}, {"sfydpz", "国光"}, {"sfje", 50},
                                {"sfdate", "2024-02-02"}});
    insert(db, Kind::SY, "y2", {{"syydid", "9999"}, {"syydName", "旧园"}, {"syje", 30}, {"sydate", "2024-05-05"}});
    insert(db, Kind::QT, "q3", {{"qtydid", "9999"}, {"qtydName", "旧园"}, {"qtfy", 20}, {"qtstartdate", "2024-06-06"}});
    insert(db, Kind::SR, "r3", {{"srydid", "9999"}, {"srydName", "旧园"}, {"srje", 100}, {"srdate", "2024-11-11"}});
    // A labour entry copies its worker before its plot.
    insert(db, Kind::YG, "g3", {{"yggrid", "5001"}, {"yggrName", "张三"}, {"ygydid", "9999"}, {"ygydName", "旧园"},
                                {"ygje", 120}, {"ygdate", "2024-06-06"}});
    // Another orphan group, left alone.
    insert(db, Kind::SR, "r9", {{"srydid", "8888"}, {"srydName", "北园"}, {"srje", 7}, {"srdate", "2024-11-11"}});
}

const QList<std::pair<Kind, QString>> OrphanRecords{
    {Kind::SF, "s4"}, {Kind::SY, "y2"}, {Kind::QT, "q3"}, {Kind::SR, "r3"}, {Kind::YG, "g3"}};

// The regroup chooser takes the first target offered; offered receives the IDs of all offered, in order.
void chooseFirst(FakeUi &ui, QStringList &offered)
{
    ui.onDialog = [&offered](QDialog *dialog) {
        auto *chooser = static_cast<Analysis::RegroupChooser *>(dialog);
        for (const Regroup::Target &t : chooser->targets())
            offered << t.id;
        chooser->select(0);
        return int(QDialog::Accepted);
    };
}

Economics::Amounts amountsOf(const QString &plotId)
{
    const std::optional<QList<Economics::PlotSums>> plots = Economics::loadPlots(std::nullopt, 0, 100);
    if (plots)
        for (const Economics::PlotSums &p : *plots)
            if (p.plot.id == plotId)
                return p.amounts;
    return {};
}

} // namespace

class TestHistory : public QObject {
    Q_OBJECT
private slots:
    // The history button is there on every entry form, and usable only for a record being modified.
    void historyButtonOnlyWhenModifying_data()
    {
        QTest::addColumn<int>("kind");
        for (Kind kind : {Kind::YD, Kind::FL, Kind::NY, Kind::SF, Kind::SY, Kind::QT, Kind::SR})
            QTest::newRow(qPrintable(Kinds::info(kind).code)) << int(kind);
    }
    void historyButtonOnlyWhenModifying()
    {
        QFETCH(int, kind);
        TestDatabase db;
        FakeUi ui;
        insert(db, Kind(kind), "2024010100000001", {});
        {
            EntryForm adding{Kind(kind)};
            auto *history = adding.findChild<QPushButton *>(QStringLiteral("CmdHistory"));
            QVERIFY(history);
            QCOMPARE(history->text(), QStringLiteral("历史(&H)"));
            QVERIFY(!history->isEnabled());
        }
        session().requestModify(Kind(kind), "2024010100000001");
        EntryForm modifying{Kind(kind)};
        QVERIFY(modifying.findChild<QPushButton *>(QStringLiteral("CmdHistory"))->isEnabled());
    }

    // Entries written in one go (a plan series of 20,000 tasks, the most allowed, writes one call) or one after
    // another in one transaction: each gets its own ID, and the IDs sort as the entries were written.
    void entriesOfOneActionAreDistinctAndInOrder_data()
    {
        QTest::addColumn<bool>("together");
        QTest::addColumn<int>("count");
        QTest::newRow("20,000 in one call") << true << 20000;
        QTest::newRow("1,500 one at a time") << false << 1500;
    }
    void entriesOfOneActionAreDistinctAndInOrder()
    {
        QFETCH(bool, together);
        QFETCH(int, count);
        TestDatabase db;
        FakeUi ui;
        QList<History::Entry> entries;
        for (int i = 0; i < count; ++i) {
            History::Entry e;
            e.user = QStringLiteral("老王");
            e.action = History::Action::Add;
            e.table = Schema::PlanTable;
            e.record = QStringLiteral("%1").arg(i, 16, 10, QLatin1Char('0'));
            e.window = QStringLiteral("frmPlan");
            e.note = QString::number(i);
            entries << e;
        }
        {
            Transaction transaction;
            QVERIFY(transaction.isActive());
            if (together)
                QVERIFY(History::recordAll(entries));
            else
                for (const History::Entry &e : std::as_const(entries))
                    QVERIFY(History::record(e));
            QVERIFY(transaction.commit());
        }
        QVERIFY(ui.messages.isEmpty());
        const std::optional<RecordSet> rows =
            Module1::ExecuteSQL(QStringLiteral("select hNote, hID from xgjl order by hID"));
        QVERIFY(rows);
        QCOMPARE(rows->RecordCount(), count);
        QSet<QString> ids;
        for (int r = 0; r < count; ++r) {
            QCOMPARE(rows->text(r, 0), QString::number(r));
            ids.insert(rows->text(r, 1));
        }
        QCOMPARE(ids.size(), count);
    }

    // The versions newest first, each with the fields it changed marked; an earlier version put back keeps
    // the record's ID, writes a fourth entry and closes the form.
    void versionsAndRestore()
    {
        TestDatabase db;
        FakeUi ui;
        const QString id = fertilizerWithThreeVersions(ui);
        const QList<History::Entry> entries = History::ofRecord(Kind::FL, id);
        QCOMPARE(entries.size(), 3);

        session().requestModify(Kind::FL, id);
        EntryForm form(Kind::FL);
        bool restored = false;
        ui.answers.enqueue(QMessageBox::Yes);
        ui.onDialog = [&](QDialog *dialog) {
            auto *history = qobject_cast<HistoryDialog *>(dialog);
            if (!history)
                return int(QDialog::Rejected);
            [&] {
                QCOMPARE(history->windowTitle(), QStringLiteral("历史记录"));
                auto *versions = history->findChild<QTableWidget *>(QStringLiteral("lstVersions"));
                auto *fields = history->findChild<QTableWidget *>(QStringLiteral("grdFields"));
                auto *restore = history->findChild<QPushButton *>(QStringLiteral("cmdRestore"));
                QCOMPARE(versions->rowCount(), 3);
                const QStringList actions{History::Action::Modify, History::Action::Modify, History::Action::Add};
                for (int r = 0; r < 3; ++r) {
                    QCOMPARE(versions->item(r, 2)->text(), actions[r]);
                    QCOMPARE(versions->item(r, 1)->text(), QStringLiteral("老王"));
                    QCOMPARE(versions->item(r, 3)->text(), QStringLiteral("frmAddFL"));
                }
                // Which fields each version changed.
                const QList<std::pair<int, QStringList>> cases{
                    {0, {"fldd"}}, {1, {"flcd"}}};
                for (const auto &[version, changed] : cases) {
                    history->selectVersion(version);
                    QCOMPARE(markedRows(fields), changed);
                    QCOMPARE(restore->isEnabled(), version > 0); // the newest is what the record holds
                }
                history->selectVersion(2);
                QCOMPARE(fields->item(Kinds::info(Kind::FL).columns.indexOf("flcd"), 1)->text(), QStringLiteral("河北"));
                restored = history->restoreSelected();
            }();
            return history->result();
        };
        form.showHistory();
        QVERIFY(restored);
        QCOMPARE(ui.dialogsRun, QStringList{"frmHistory"});
        QCOMPARE(ui.messages.size(), 2);
        QCOMPARE(ui.messages[0].icon, Ui::Icon::Question);
        QCOMPARE(ui.messages[1].text, QStringLiteral("已恢复此版本！"));
        QCOMPARE(ui.messages[1].icon, Ui::Icon::Information);
        QCOMPARE(form.result(), int(QDialog::Accepted));

        QCOMPARE(db.count("flb"), 1);
        QCOMPARE(stored(Kind::FL, id), History::valuesOf(Kind::FL, entries[2].after));
        const QList<History::Entry> after = History::ofRecord(Kind::FL, id);
        QCOMPARE(after.size(), 4);
        QCOMPARE(after[0].action, History::Action::Modify);
        QCOMPARE(after[0].record, id);
        QVERIFY2(after[0].note.startsWith(QStringLiteral("恢复到 ")), qPrintable(after[0].note));
        QCOMPARE(after[0].changedColumns(), (QStringList{"flcd", "fldd"}));
    }

    // A restore that cannot be written (the update, or its history entry, refused) keeps the record and its
    // history as they were, and the form open.
    void failedRestoreKeepsBoth_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("event");
        QTest::newRow("update refused") << "flb" << "update";
        QTest::newRow("history refused") << Schema::HistoryTable << "insert";
    }
    void failedRestoreKeepsBoth()
    {
        QFETCH(QString, table);
        QFETCH(QString, event);
        TestDatabase db;
        FakeUi ui;
        const QString id = fertilizerWithThreeVersions(ui);
        const QVariantList before = stored(Kind::FL, id);
        refuse(db, table, event);
        session().requestModify(Kind::FL, id);
        EntryForm form(Kind::FL);
        bool restored = true;
        ui.answers.enqueue(QMessageBox::Yes);
        ui.onDialog = [&](QDialog *dialog) {
            auto *history = static_cast<HistoryDialog *>(dialog);
            history->selectVersion(2);
            restored = history->restoreSelected();
            return history->result();
        };
        form.showHistory();
        QVERIFY(!restored);
        QVERIFY(!ui.messageTexts().contains(QStringLiteral("已恢复此版本！")));
        // The gateway told why, after the rollback.
        QVERIFY2(ui.lastMessage().text.startsWith(QStringLiteral("查询错误")), qPrintable(ui.lastMessage().text));
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QCOMPARE(stored(Kind::FL, id), before);
        QCOMPARE(History::ofRecord(Kind::FL, id).size(), 3);
    }

    // Answering no changes nothing.
    void restoreAsksFirst()
    {
        TestDatabase db;
        FakeUi ui;
        const QString id = fertilizerWithThreeVersions(ui);
        const QVariantList before = stored(Kind::FL, id);
        HistoryDialog history(Kind::FL, id);
        history.selectVersion(2);
        ui.answers.enqueue(QMessageBox::No);
        QVERIFY(!history.restoreSelected());
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.lastMessage().icon, Ui::Icon::Question);
        QCOMPARE(stored(Kind::FL, id), before);
        QCOMPARE(History::ofRecord(Kind::FL, id).size(), 3);
    }

    // An orphan group put under a plot from the economics window: the plots named as the group are offered
    // first, every record of the group counts for the plot, one history entry each; undone, all are back.
    // A plot corrected through its entry form keeps its ID: the work and income that copied it stay in its
    // economics row, and no orphan group appears.
    void modifiedPlotKeepsItsEconomics()
    {
        TestDatabase db;
        FakeUi ui;
        fillOrphans(db);
        session().requestModify(Kind::YD, QStringLiteral("1001"));
        {
            EntryForm form(Kind::YD);
            EntryTest::put(form, "txtMZ", "8.5");
            form.save();
            QCOMPARE(ui.messageTexts(), QStringList{"修改成功！"});
        }
        QCOMPARE(db.rows("select ydID, ydmz from ydb where ydName = '东园'"), (QList<QVariantList>{{"1001", 8.5}}));
        QCOMPARE(amountsOf("1001")[Economics::Fertilizing], 300.0);
        frmYDSZ window;
        QVERIFY(window.reload());
        QCOMPARE(rowNamed(window.model, QStringLiteral("东园（园地已不存在）")), -1);
        QVERIFY(rowNamed(window.model, QStringLiteral("东园")) >= 0);
    }

    void plotOrphansRegroupedAndUndone()
    {
        TestDatabase db;
        FakeUi ui;
        fillOrphans(db);
        QMap<QString, QVariantList> original;
        for (const auto &[kind, id] : OrphanRecords)
            original.insert(id, stored(kind, id));

        frmYDSZ window;
        QVERIFY(window.reload());
        const int orphan = rowNamed(window.model, QStringLiteral("旧园（园地已不存在）"));
        QVERIFY(orphan >= 0);
        const int plot = rowNamed(window.model, QStringLiteral("东园"));
        QVERIFY(!window.regroupRow(plot)); // not an orphan group
        window.grdPlots->setCurrentIndex(window.model->index(plot, 0));
        QVERIFY(!window.cmdRegroup->isEnabled());
        window.grdPlots->setCurrentIndex(window.model->index(orphan, 0));
        QVERIFY(window.cmdRegroup->isEnabled());

        QStringList offered;
        chooseFirst(ui, offered);
        QVERIFY(window.regroupRow(orphan));
        QCOMPARE(ui.dialogsRun, QStringList{"frmRegroup"});
        QCOMPARE(offered, (QStringList{"1002", "1001"})); // the same name first
        QVERIFY2(ui.lastMessage().text.contains(QStringLiteral("已把 5 条记录归入园地“旧园”")),
                 qPrintable(ui.lastMessage().text));

        // The window has read again: the group is gone, the plot's row counts its records.
        QCOMPARE(rowNamed(window.model, QStringLiteral("旧园（园地已不存在）")), -1);
        QVERIFY(rowNamed(window.model, QStringLiteral("北园（园地已不存在）")) >= 0);
        const Economics::Amounts amounts = amountsOf("1002");
        QCOMPARE(amounts[Economics::Fertilizing], 50.0);
        QCOMPARE(amounts[Economics::Spraying], 30.0);
        QCOMPARE(amounts[Economics::OtherWork], 20.0);
        QCOMPARE(amounts[Economics::Labour], 120.0);
        QCOMPARE(amounts[Economics::Income], 100.0);
        QCOMPARE(amountsOf("1001")[Economics::Fertilizing], 300.0);
        // The worker it copied stays.
        QCOMPARE(db.rows("select yggrid, yggrName, ygydid, ygydName from ygb where ygID = 'g3'"),
                 (QList<QVariantList>{{"5001", "张三", "1002", "旧园"}}));

        QString note;
        for (const auto &[kind, id] : OrphanRecords) {
            const QList<History::Entry> entries = History::ofRecord(kind, id);
            QCOMPARE(entries.size(), 1);
            QCOMPARE(entries[0].action, History::Action::Regroup);
            QCOMPARE(entries[0].window, QStringLiteral("frmYDSZ"));
            QCOMPARE(History::valuesOf(kind, entries[0].before), original[id]);
            // The plot chosen has the group's name: only the copied ID changes.
            const QString plotId = Kinds::plotIdColumn(kind);
            QCOMPARE(entries[0].changedColumns(), QStringList{plotId});
            QCOMPARE(entries[0].after.value(plotId).toString(), QStringLiteral("1002"));
            if (note.isEmpty())
                note = entries[0].note;
            QCOMPARE(entries[0].note, note); // one regroup, one note
        }
        // The copied details other than the ID and name stay as they were.
        QCOMPARE(db.rows("select sfydpz from sfb where sfID = 's4'")[0][0].toString(), QStringLiteral("国光"));

        ui.answers.enqueue(QMessageBox::Yes);
        window.cmdUndoRegroup->click();
        for (const auto &[kind, id] : OrphanRecords) {
            QCOMPARE(stored(kind, id), original[id]);
            QCOMPARE(History::ofRecord(kind, id).size(), 2);
        }
        QVERIFY(rowNamed(window.model, QStringLiteral("旧园（园地已不存在）")) >= 0);
        // Undone once: nothing is left to undo.
        ui.clear();
        window.cmdUndoRegroup->click();
        QCOMPARE(ui.messageTexts(), QStringList{"没有可以撤销的归入。"});
    }

    // A regroup that fails part way (one table refuses its update) changes no record and writes no entry;
    // an undo refused because a record changed since leaves the regroup in place.
    void regroupIsWholeOrNothing()
    {
        TestDatabase db;
        FakeUi ui;
        fillOrphans(db);
        refuse(db, "srb", "update");
        const Regroup::Result failed = Regroup::plotGroup(QStringLiteral("旧园"), "1002", "老王", "frmYDSZ");
        QCOMPARE(failed.outcome, Regroup::Outcome::Failed);
        QCOMPARE(db.count(Schema::HistoryTable), 0);
        QCOMPARE(db.rows("select count(*) from sfb where sfydid = '9999'")[0][0].toInt(), 1);

        QCOMPARE(Regroup::plotGroup(QStringLiteral("旧园"), "7777", "老王", "frmYDSZ").outcome,
                 Regroup::Outcome::TargetGone);
        QCOMPARE(Regroup::plotGroup(QStringLiteral("无此园"), "1002", "老王", "frmYDSZ").outcome,
                 Regroup::Outcome::Nothing);
        QCOMPARE(db.count(Schema::HistoryTable), 0);
    }

    void undoRefusedAfterALaterChange()
    {
        TestDatabase db;
        FakeUi ui;
        fillOrphans(db);
        // Put under a plot of another name: the copied name follows the ID.
        const Regroup::Result done = Regroup::plotGroup(QStringLiteral("旧园"), "1001", "老王", "frmYDSZ");
        QCOMPARE(done.outcome, Regroup::Outcome::Done);
        QCOMPARE(done.records, 5);
        QCOMPARE(db.rows("select syydid, syydName from syb where syID = 'y2'"),
                 (QList<QVariantList>{{"1001", "东园"}}));
        QCOMPARE(db.rows("select yggrid, yggrName, ygydid, ygydName from ygb where ygID = 'g3'"),
                 (QList<QVariantList>{{"5001", "张三", "1001", "东园"}}));
        db.exec("update sfb set sfje = 55 where sfID = 's4'");
        const Regroup::Result undone = Regroup::undo(done.note, "老王", "frmYDSZ");
        QCOMPARE(undone.outcome, Regroup::Outcome::ChangedSince);
        QCOMPARE(db.rows("select count(*) from syb where syydid = '1001'")[0][0].toInt(), 1);
        QCOMPARE(db.count(Schema::HistoryTable), 5);
        QCOMPARE(Regroup::batches(true)->size(), 1);
        QCOMPARE(Regroup::batches(false)->size(), 0);
    }

    // Applications of a deleted purchase put under an existing purchase from the stock window.
    void purchaseOrphansRegroupedAndUndone_data()
    {
        QTest::addColumn<int>("material");
        QTest::addColumn<QString>("orphanId"); // empty: the applications carry no purchase ID
        QTest::newRow("fertilizer") << int(Kind::FL) << "2999";
        QTest::newRow("pesticide") << int(Kind::NY) << "3999";
        QTest::newRow("pesticide without an ID") << int(Kind::NY) << "";
    }
    void purchaseOrphansRegroupedAndUndone()
    {
        QFETCH(int, material);
        QFETCH(QString, orphanId);
        TestDatabase db;
        FakeUi ui;
        const bool fertilizer = Kind(material) == Kind::FL;
        const Kind application = fertilizer ? Kind::SF : Kind::SY;
        const QStringList &c = Kinds::info(application).columns; // [6]: the purchase ID, [7]: its name
        const Kinds::KindInfo &master = Kinds::info(Kind(material));
        const QString bought = fertilizer ? QStringLiteral("flsl") : QStringLiteral("nysl");
        insert(db, Kind(material), "4001", {{master.nameColumn, "尿素"}, {bought, 100}});
        insert(db, Kind(material), "4002", {{master.nameColumn, "钾肥"}, {bought, 40}});
        insert(db, application, "a1", {{c[6], "4001"}, {c[7], "尿素"}, {c[11], 10}});
        insert(db, application, "a5", {{c[6], orphanId}, {c[7], "钾肥"}, {c[11], 15}});
        insert(db, application, "a6", {{c[6], orphanId}, {c[7], "钾肥"}, {c[11], 5}});
        const QVariantList original = stored(application, "a5");

        frmNZKC window;
        window.tabKinds->setCurrentIndex(fertilizer ? 0 : 1);
        QVERIFY(window.reload());
        const Analysis::TableModel *model = window.modelFor(Kind(material));
        const int orphan = rowNamed(model, QStringLiteral("钾肥（购买记录已不存在）"));
        QVERIFY(orphan >= 0);
        (fertilizer ? window.grdFL : window.grdNY)->setCurrentIndex(model->index(orphan, 0));
        QVERIFY(window.cmdRegroup->isEnabled());
        QStringList offered;
        chooseFirst(ui, offered);
        window.cmdRegroup->click();
        QCOMPARE(offered, (QStringList{"4002", "4001"}));
        QCOMPARE(rowNamed(window.modelFor(Kind(material)), QStringLiteral("钾肥（购买记录已不存在）")), -1);
        const std::optional<QList<Stock::Purchase>> purchases = Stock::loadPurchases(Kind(material), false, 0, 10);
        QVERIFY(purchases);
        for (const Stock::Purchase &p : *purchases)
            QCOMPARE(p.applied, p.id == "4002" ? 20.0 : 10.0);
        QCOMPARE(History::ofRecord(application, "a5").size(), 1);
        QCOMPARE(History::ofRecord(application, "a6").size(), 1);
        QCOMPARE(History::ofRecord(application, "a1").size(), 0);

        ui.answers.enqueue(QMessageBox::Yes);
        window.cmdUndoRegroup->click();
        QCOMPARE(stored(application, "a5"), original);
        QVERIFY(rowNamed(window.modelFor(Kind(material)), QStringLiteral("钾肥（购买记录已不存在）")) >= 0);
    }
};

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
