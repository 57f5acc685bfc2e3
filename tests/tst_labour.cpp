// Workers, labour entries and payments through their entry forms: the wage computed from the rates the
// entry copied (and kept when a rate changes later), a worker with records made inactive rather than deleted,
// settled periods closed to all but an administrator, the refusals of the labour and payment forms, the
// labour cost in the plot economics, and the upgrade of a file made before labour was kept.
#include "analysis/analysistable.h"
#include "analysis/frmydsz.h"
#include "analysis/plotledger.h"
#include "data/database.h"
#include "data/history.h"
#include "data/kinds.h"
#include "data/numbers.h"
#include "data/schema.h"
#include "entry/entryform.h"
#include "entrytest.h"
#include "fakeui.h"
#include "data/settlement.h"
#include "maintenancetest.h"
#include "shell/csvexport.h"
#include "shell/session.h"
#include "testdatabase.h"
#include "testserver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using Entry::EntryForm;
using EntryTest::insertRow;
using EntryTest::put;
using EntryTest::putAll;
using MaintenanceTest::RawConnection;
using MaintenanceTest::backToVersion;

namespace {

const QString PlotA = QStringLiteral("2025010108000011");
const QString PlotB = QStringLiteral("2025010108000012");
const QString ZhangSan = QStringLiteral("2025010108000041");
const QString LiSi = QStringLiteral("2025010108000042");
const QString WangWu = QStringLiteral("2025010108000043");
const QString ZhaoLiu = QStringLiteral("2025010108000044"); // no records
const QString LotCode = QStringLiteral("甲园-20250915-01");

// Plots 甲园 and 乙园; workers at ¥120 a day and ¥3 a crate, 赵六 at ¥100 and ¥2 a kilogram; a lot of 甲园.
void seed(TestDatabase &db)
{
    insertRow(db, Kind::YD, {PlotA, "甲园", 2.0, "沙壤土", "红富士", 100.0, 3.5, 350.0, 800.0, "2020-03-01", ""});
    insertRow(db, Kind::YD, {PlotB, "乙园", 3.0, "黏土", "嘎啦", 150.0, 3.0, 450.0, 500.0, "2021-03-01", ""});
    insertRow(db, Kind::GR, {ZhangSan, "张三", "13800000001", 120.0, 3.0, "筐", "一组", "在职", "2025-01-01", ""});
    insertRow(db, Kind::GR, {LiSi, "李四", "13800000002", 120.0, 3.0, "筐", "一组", "在职", "2025-01-01", ""});
    insertRow(db, Kind::GR, {WangWu, "王五", "13800000003", 120.0, 3.0, "筐", "二组", "在职", "2025-01-01", ""});
    insertRow(db, Kind::GR, {ZhaoLiu, "赵六", "13800000004", 100.0, 2.0, "公斤", "二组", "在职", "2025-01-01", ""});
    insertRow(db, Kind::CS, {"2025091500000001", PlotA, "甲园", 2.0, "红富士", 100.0, LotCode, "2025-09-15", 800.0,
                             "一级", "", "", ""});
}

// Chooses an entry of a chooser's name list as the user does.
void choose(EntryForm &form, const QString &element, const QString &name)
{
    auto *names = qobject_cast<QComboBox *>(form.field(element));
    QVERIFY(names);
    const int at = names->findText(name, Qt::MatchStartsWith);
    QVERIFY2(at >= 0, qPrintable(name));
    names->setCurrentIndex(at);
    emit names->activated(at);
}

// Fills the labour form (add mode) for a worker on a plot; the other fields as name, text pairs.
void fillLabour(EntryForm &form, const QString &worker, const QString &plot, const QStringList &fields)
{
    choose(form, "Combo1_1", plot);
    choose(form, "Combo2_1", worker);
    putAll(form, QStringList{"ComName", "修剪", "ComDate", "2025-03-10"} + fields);
}

// Adds a labour entry through a fresh form; the messages the save showed.
QStringList addLabour(FakeUi &ui, const QString &worker, const QString &plot, const QStringList &fields)
{
    ui.clear();
    session().entryMode(Kind::YG) = 1;
    EntryForm form(Kind::YG);
    fillLabour(form, worker, plot, fields);
    form.save();
    return ui.messageTexts();
}

QStringList addPayment(FakeUi &ui, const QString &worker, const QStringList &fields)
{
    ui.clear();
    session().entryMode(Kind::GZ) = 1;
    EntryForm form(Kind::GZ);
    choose(form, "Combo1_1", worker);
    putAll(form, QStringList{"ComLB", "预支", "ComDate", "2025-03-15"} + fields);
    form.save();
    return ui.messageTexts();
}

// ygts, ygrgz, ygjs, ygjjdj, ygje of the entries of a worker, by date, then pieces.
QList<QVariantList> wagesOf(TestDatabase &db, const QString &worker)
{
    return db.rows("select ygts, ygrgz, ygjs, ygjjdj, ygje from ygb where yggrid=? order by ygdate, ygjs, ygID", {worker});
}

QString entryOf(TestDatabase &db, const QString &worker)
{
    const auto rows = db.rows("select ygID from ygb where yggrid=? order by ygID", {worker});
    return rows.isEmpty() ? QString() : rows.first().value(0).toString();
}

// Stores a labour entry or payment of 张三 past the forms, dated date; its ID.
QString storeEntry(TestDatabase &db, Kind kind, const QString &date)
{
    const QString id = QStringLiteral("2025031000000001");
    if (kind == Kind::YG)
        insertRow(db, kind, {id, ZhangSan, "张三", "13800000001", PlotA, "甲园", 2.0, "红富士", 100.0, "修剪", date, 1.0,
                             120.0, 0.0, 3.0, 120.0, "", ""});
    else
        insertRow(db, kind, {id, ZhangSan, "张三", "13800000001", "预支", 100.0, date, ""});
    return id;
}

// 张三's wages of March 2025 settled.
void settleMarch(TestDatabase &db)
{
    db.exec("insert into jqb values (?,?,?,?,?,?,?,?,?)",
            {"2025040100000001", ZhangSan, "张三", "2025-03-01", "2025-03-31", 240.0, "admin", "2025-04-01 09:00:00", ""});
}

int rowOf(const QAbstractItemModel *model, const QString &first)
{
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString() == first)
            return r;
    return -1;
}

// The 人工 cell of a plot's row in 园地收支分析, as shown and as exported.
std::pair<QString, QString> labourShown(const QString &plot)
{
    frmYDSZ window;
    if (!window.reload())
        return {};
    int column = -1;
    for (int c = 0; c < window.model->columnCount(); ++c)
        if (window.model->headerData(c, Qt::Horizontal).toString() == QStringLiteral("人工(元)"))
            column = c;
    const int row = rowOf(window.model, plot);
    if (column < 0 || row < 0)
        return {};
    const QStringList csv = QString::fromUtf8(Csv::contents(*window.grdPlots)).split(QStringLiteral("\r\n"));
    return {window.model->index(row, column).data().toString(), csv.value(row + 1).split(',').value(column)};
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestLabour : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SKIP_WITHOUT_TEST_ENGINE(); }

    // The wage is days × day rate + pieces × piece rate, with the rates the worker has when the entry is
    // made, each product rounded half up to the cent (the wage is money kept in cents); the field is
    // read-only, and a text set into it anyway is not what is stored.
    void wageFromTheWorkersRates_data()
    {
        QTest::addColumn<double>("dayRate");
        QTest::addColumn<double>("pieceRate");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("pieces");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QVariantList>("stored"); // ygts ygrgz ygjs ygjjdj ygje
        QTest::newRow("a day") << 120.0 << 3.0 << "1" << "" << "120" << QVariantList{1.0, 120.0, 0.0, 3.0, 120.0};
        QTest::newRow("half a day") << 120.0 << 3.0 << "0.5" << "" << "60" << QVariantList{0.5, 120.0, 0.0, 3.0, 60.0};
        QTest::newRow("by the crate") << 120.0 << 3.0 << "" << "40" << "120"
                                      << QVariantList{0.0, 120.0, 40.0, 3.0, 120.0};
        QTest::newRow("both") << 120.0 << 3.0 << "1" << "12.5" << "157.5"
                              << QVariantList{1.0, 120.0, 12.5, 3.0, 157.5};
        QTest::newRow("half a day at 33.33, half a cent up") << 33.33 << 0.35 << "0.5" << "" << "16.67"
                                                             << QVariantList{0.5, 33.33, 0.0, 0.35, 16.67};
        QTest::newRow("137 crates at 0.35") << 33.33 << 0.35 << "" << "137" << "47.95"
                                            << QVariantList{0.0, 33.33, 137.0, 0.35, 47.95};
        QTest::newRow("176.36 kg at 0.35") << 33.33 << 0.35 << "" << "176.36" << "61.73"
                                           << QVariantList{0.0, 33.33, 176.36, 0.35, 61.73};
        // Each part to the cent: 16.67 and 47.95, not 64.615 rounded.
        QTest::newRow("both to the cent") << 33.33 << 0.35 << "0.5" << "137" << "64.62"
                                          << QVariantList{0.5, 33.33, 137.0, 0.35, 64.62};
    }
    void wageFromTheWorkersRates()
    {
        QFETCH(double, dayRate);
        QFETCH(double, pieceRate);
        QFETCH(QString, days);
        QFETCH(QString, pieces);
        QFETCH(QString, shown);
        QFETCH(QVariantList, stored);
        TestDatabase db;
        FakeUi ui;
        seed(db);
        db.exec("update grb set grrgz=?, grjjdj=? where grID=?", {dayRate, pieceRate, LiSi});
        session().entryMode(Kind::YG) = 1;
        EntryForm form(Kind::YG);
        auto *amount = qobject_cast<QLineEdit *>(form.field("txtJE"));
        QVERIFY(amount && amount->isReadOnly());
        fillLabour(form, "李四", "甲园", {"txtTS", days, "txtJS", pieces});
        QCOMPARE(Numbers::leadingNumber(form.fieldText("Combo2_3")), dayRate);
        QCOMPARE(Numbers::leadingNumber(form.fieldText("Combo2_4")), pieceRate);
        QCOMPARE(form.fieldText("txtJE"), shown);
        form.setFieldText("txtJE", "9999");
        form.save();
        QCOMPARE(ui.messageTexts(), QStringList{"保存成功！"});
        const QList<QVariantList> wages = wagesOf(db, LiSi);
        QCOMPARE(wages, QList<QVariantList>{stored});
        // The amount is the very double of the cents, not one a crumb beside it.
        QVERIFY2(wages.value(0).value(4).toDouble() == stored.value(4).toDouble(),
                 qPrintable(QString::number(wages.value(0).value(4).toDouble(), 'g', 17)));
        QCOMPARE(db.rows("select yggrName, yggrdh, ygydid, ygydName from ygb").value(0),
                 (QVariantList{"李四", "13800000002", PlotA, "甲园"}));
    }

    // A stored entry keeps its rates: modified, its wage is figured at them, not at the worker's rate now;
    // an amount typed over the wage is not stored, whether the days changed or not.
    void modifiedEntryKeepsItsRates()
    {
        TestDatabase db;
        FakeUi ui;
        seed(db);
        QCOMPARE(addLabour(ui, "张三", "甲园", {"txtTS", "1", "txtJS", "40"}), QStringList{"保存成功！"});
        const QString id = entryOf(db, ZhangSan);
        db.exec("update grb set grrgz=150, grjjdj=4 where grID=?", {ZhangSan});

        for (const auto &[days, wage] : {std::pair<QString, double>{"1", 240}, {"0.5", 180}}) {
            ui.clear();
            session().requestModify(Kind::YG, id);
            EntryForm form(Kind::YG);
            QCOMPARE(Numbers::leadingNumber(form.fieldText("Combo2_3")), 120.0);
            put(form, "txtTS", days);
            form.setFieldText("txtJE", "9999");
            form.save();
            QCOMPARE(ui.messageTexts(), QStringList{"修改成功！"});
            QCOMPARE(wagesOf(db, ZhangSan), (QList<QVariantList>{{days.toDouble(), 120.0, 40.0, 3.0, wage}}));
        }
        // A new entry takes the rates in force now.
        QCOMPARE(addLabour(ui, "张三", "甲园", {"txtTS", "1", "ComDate", "2025-03-11"}), QStringList{"保存成功！"});
        QCOMPARE(wagesOf(db, ZhangSan).value(1), (QVariantList{1.0, 150.0, 0.0, 4.0, 150.0}));
    }

    // Three workers a day each at ¥120 and 40 crates at ¥3 on 甲园: ¥480 of labour in its economics, shown
    // and exported; an advance changes no cost; a day rate raised afterwards leaves it ¥480.
    void labourInThePlotEconomics()
    {
        TestDatabase db;
        FakeUi ui;
        seed(db);
        session().CurrentUserID = QStringLiteral("老王");
        for (const QString &worker : {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")})
            QCOMPARE(addLabour(ui, worker, "甲园", {"txtTS", "1"}), QStringList{"保存成功！"});
        QCOMPARE(addLabour(ui, "张三", "甲园", {"ComName", "采收", "txtJS", "40", "ComPC", LotCode}),
                 QStringList{"保存成功！"});
        QCOMPARE(addPayment(ui, "张三", {"txtJE", "100"}), QStringList{"保存成功！"});
        QCOMPARE(labourShown("甲园"), (std::pair<QString, QString>{"480.00", "480"}));
        QCOMPARE(labourShown("乙园"), (std::pair<QString, QString>{"0.00", "0"}));
        const std::optional<Economics::Periods> periods = Economics::loadPlotPeriods(2025, PlotA);
        QVERIFY(periods);
        QCOMPARE(Economics::total(*periods)[Economics::Labour], 480.0);
        QCOMPARE(Economics::cost(Economics::total(*periods)), 480.0);

        // The day rate raised through the worker's form.
        ui.clear();
        session().requestModify(Kind::GR, ZhangSan);
        {
            EntryForm form(Kind::GR);
            put(form, "txtRGZ", "150");
            form.save();
        }
        QCOMPARE(ui.messageTexts(), QStringList{"修改成功！"});
        QCOMPARE(db.rows("select grrgz from grb where grID=?", {ZhangSan}).value(0).value(0).toDouble(), 150.0);
        QCOMPARE(wagesOf(db, ZhangSan), (QList<QVariantList>{{1.0, 120.0, 0.0, 3.0, 120.0}, {0.0, 120.0, 40.0, 3.0, 120.0}}));
        QCOMPARE(labourShown("甲园"), (std::pair<QString, QString>{"480.00", "480"}));
    }

    // A worker whom entries, payments or a settled period name is kept: the form offers 停用 instead, saved
    // with its history entry on Yes, nothing on No; one already inactive is only told.
    void workerWithRecordsIsMadeInactive_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("yes");
        QTest::newRow("labour entry, yes") << "ygb" << true;
        QTest::newRow("labour entry, no") << "ygb" << false;
        QTest::newRow("payment, yes") << "gzb" << true;
        QTest::newRow("settled period, yes") << "jqb" << true;
    }
    void workerWithRecordsIsMadeInactive()
    {
        QFETCH(QString, table);
        QFETCH(bool, yes);
        TestDatabase db;
        FakeUi ui;
        seed(db);
        session().CurrentUserID = QStringLiteral("老王");
        if (table == "ygb")
            storeEntry(db, Kind::YG, "2025-03-10");
        else if (table == "gzb")
            storeEntry(db, Kind::GZ, "2025-03-10");
        else
            settleMarch(db);
        session().requestModify(Kind::GR, ZhangSan);
        EntryForm form(Kind::GR);
        ui.answers << QMessageBox::Yes << (yes ? QMessageBox::Yes : QMessageBox::No);
        form.deleteRecord();
        QCOMPARE(ui.messages.size(), yes ? 3 : 2);
        QCOMPARE(ui.messages[0].text, QStringLiteral("是否要删除 张三 这条信息？"));
        QVERIFY2(ui.messages[1].text.contains("不能删除") && ui.messages[1].text.contains("是否改为停用"),
                 qPrintable(ui.messages[1].text));
        QCOMPARE(ui.messages[1].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(db.rows("select grzt from grb where grID=?", {ZhangSan}),
                 (QList<QVariantList>{{yes ? "停用" : "在职"}}));
        const QList<History::Entry> changes = History::ofRecord(Kind::GR, ZhangSan);
        QCOMPARE(changes.size(), yes ? 1 : 0);
        if (yes) {
            QCOMPARE(ui.messages[2].text, QStringLiteral("修改成功！"));
            QCOMPARE(changes[0].action, History::Action::Modify);
            QCOMPARE(changes[0].user, QStringLiteral("老王"));
            QCOMPARE(changes[0].window, QStringLiteral("frmAddGR"));
            QCOMPARE(changes[0].changedColumns(), QStringList{"grzt"});
            QCOMPARE(changes[0].before.value("grzt").toString(), QStringLiteral("在职"));
            QCOMPARE(changes[0].after.value("grzt").toString(), QStringLiteral("停用"));
            QCOMPARE(form.result(), int(QDialog::Accepted));

            // Inactive already: said, not asked again.
            ui.clear();
            session().requestModify(Kind::GR, ZhangSan);
            EntryForm again(Kind::GR);
            ui.answers << QMessageBox::Yes;
            again.deleteRecord();
            QCOMPARE(ui.messages.size(), 2);
            QCOMPARE(ui.messages[1].icon, Ui::Icon::Exclamation);
            QVERIFY(!ui.messages[1].text.contains("是否改为停用"));
            QCOMPARE(History::ofRecord(Kind::GR, ZhangSan).size(), 1);
        }
        QCOMPARE(db.count("grb"), 4);
    }

    void workerWithoutRecordsIsDeleted()
    {
        TestDatabase db;
        FakeUi ui;
        seed(db);
        storeEntry(db, Kind::YG, "2025-03-10"); // 张三's, not 赵六's
        session().requestModify(Kind::GR, ZhaoLiu);
        EntryForm form(Kind::GR);
        ui.answers << QMessageBox::Yes;
        form.deleteRecord();
        QCOMPARE(ui.messageTexts(), QStringList{"是否要删除 赵六 这条信息？"});
        QCOMPARE(db.rows("select count(*) from grb where grID=?", {ZhaoLiu}).value(0).value(0).toInt(), 0);
        const QList<History::Entry> changes = History::ofRecord(Kind::GR, ZhaoLiu);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0].action, History::Action::Delete);
        QCOMPARE(changes[0].before.value("grName").toString(), QStringLiteral("赵六"));
    }

    // 张三's March is settled: an ordinary user can neither add, change, move in nor delete an entry or
    // payment of his dated in it, and is told why; an administrator can; other days and workers stay open.
    void settledPeriodIsForAdministrators_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("action"); // add, modify (the memo), moveIn (date into March), delete
        QTest::addColumn<QString>("date");   // of the record added or stored
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("locked");
        for (Kind kind : {Kind::YG, Kind::GZ}) {
            const QString k = kindCode(kind) + QLatin1Char(' ');
            for (bool admin : {false, true}) {
                const QString who = admin ? QStringLiteral(", administrator") : QString();
                QTest::newRow(qPrintable(k + "add inside" + who)) << kind << "add" << "2025-03-10" << admin << !admin;
                QTest::newRow(qPrintable(k + "modify inside" + who)) << kind << "modify" << "2025-03-31" << admin << !admin;
                QTest::newRow(qPrintable(k + "move in" + who)) << kind << "moveIn" << "2025-04-01" << admin << !admin;
                QTest::newRow(qPrintable(k + "delete inside" + who)) << kind << "delete" << "2025-03-01" << admin << !admin;
            }
            QTest::newRow(qPrintable(k + "add after")) << kind << "add" << "2025-04-01" << false << false;
            QTest::newRow(qPrintable(k + "modify before")) << kind << "modify" << "2025-02-28" << false << false;
            QTest::newRow(qPrintable(k + "delete after")) << kind << "delete" << "2025-04-01" << false << false;
            QTest::newRow(qPrintable(k + "another worker")) << kind << "addOther" << "2025-03-10" << false << false;
        }
    }
    void settledPeriodIsForAdministrators()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, action);
        QFETCH(QString, date);
        QFETCH(bool, administrator);
        QFETCH(bool, locked);
        TestDatabase db;
        FakeUi ui;
        seed(db);
        settleMarch(db);
        session().CurrentUserID = QStringLiteral("小李");
        session().CurrentUserRight = administrator ? AdministratorRight : OrdinaryRight;
        const Kinds::KindInfo &info = Kinds::info(kind);
        const QString memo = kind == Kind::YG ? QStringLiteral("ygmemo") : QStringLiteral("gzmemo");
        QStringList shown;
        if (action.startsWith("add")) {
            const QString worker = action == "add" ? QStringLiteral("张三") : QStringLiteral("李四");
            shown = kind == Kind::YG ? addLabour(ui, worker, "甲园", {"txtTS", "1", "ComDate", date})
                                     : addPayment(ui, worker, {"txtJE", "50", "ComDate", date});
            QCOMPARE(db.count(info.table), locked ? 0 : 1);
        } else {
            const QString id = storeEntry(db, kind, date);
            const QList<QVariantList> before = db.rows(info.selectById, {id});
            session().requestModify(kind, id);
            EntryForm form(kind);
            if (action == "delete") {
                ui.answers << QMessageBox::Yes;
                form.deleteRecord();
                shown = ui.messageTexts().mid(1);
                QCOMPARE(db.count(info.table), locked ? 1 : 0);
            } else {
                put(form, action == "modify" ? "txtMemo" : "ComDate", action == "modify" ? "改过" : "2025-03-20");
                form.save();
                shown = ui.messageTexts();
                QCOMPARE(db.rows(info.selectById, {id}) == before, locked);
            }
            QCOMPARE(History::ofRecord(kind, id).size(), locked ? 0 : 1);
            QCOMPARE(form.result(), locked ? 0 : int(QDialog::Accepted));
            QCOMPARE(db.rows("select count(*) from " + info.table + " where " + memo + " = '改过'").value(0).value(0).toInt(),
                     !locked && action == "modify" ? 1 : 0);
        }
        if (locked) {
            QCOMPARE(shown, QStringList{Settlement::lockedMessage()});
            QCOMPARE(ui.lastMessage().icon, Ui::Icon::Exclamation);
            QCOMPARE(db.count(Schema::HistoryTable), 0);
        } else {
            QVERIFY2(shown.isEmpty() || shown == QStringList{"保存成功！"} || shown == QStringList{"修改成功！"},
                     qPrintable(shown.join(" | ")));
        }
    }

    // The labour form's refusals: nothing is stored, and the field at fault takes the focus.
    void labourRefusals_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("message"); // empty: stored
        QTest::addColumn<QString>("focus");
        QTest::newRow("days and pieces both empty") << QStringList{"txtTS", "", "txtJS", ""}
                                                    << "天数和计件数量不能都为空！" << "txtTS";
        QTest::newRow("unknown lot") << QStringList{"txtJS", "40", "ComPC", "甲园-20250916-01"}
                                     << "没有这个采收批次，请在列表中选择！" << "ComPC";
        QTest::newRow("no work named") << QStringList{"txtTS", "1", "ComName", ""} << "工作内容不能为空！" << "ComName";
        QTest::newRow("not a date") << QStringList{"txtTS", "1", "ComDate", "三月十日"} << "用工日期应输入日期格式!"
                                    << "ComDate";
        QTest::newRow("text in the days") << QStringList{"txtTS", "一天"} << "天数应输入数字！" << "txtTS";
        QTest::newRow("a known lot") << QStringList{"txtJS", "40", "ComPC", LotCode} << "" << "";
        QTest::newRow("no lot") << QStringList{"txtJS", "40", "ComPC", ""} << "" << "";
    }
    void labourRefusals()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TestDatabase db;
        FakeUi ui;
        seed(db);
        session().entryMode(Kind::YG) = 1;
        EntryForm form(Kind::YG);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        fillLabour(form, "张三", "甲园", {});
        // Typed past the key filters, as a paste through the accessibility interface could.
        for (int i = 0; i + 1 < fields.size(); i += 2)
            form.setFieldText(fields[i], fields[i + 1]);
        form.save();
        if (message.isEmpty()) {
            QCOMPARE(ui.messageTexts(), QStringList{"保存成功！"});
            QCOMPARE(db.count("ygb"), 1);
            QCOMPARE(db.rows("select ygcode from ygb").value(0).value(0).toString(), fields.value(3));
            return;
        }
        QCOMPARE(ui.messageTexts(), QStringList{message});
        QCOMPARE(db.count("ygb"), 0);
        QCOMPARE(form.focusWidget() ? form.focusWidget()->objectName() : QString(), focus);
    }

    // The lot field offers the lots of the plot chosen, newest first, and follows another choice of plot.
    void lotFieldOffersThePlotsLots()
    {
        TestDatabase db;
        FakeUi ui;
        seed(db);
        insertRow(db, Kind::CS, {"2025092000000002", PlotA, "甲园", 2.0, "红富士", 100.0, "甲园-20250920-01", "2025-09-20",
                                 500.0, "一级", "", "", ""});
        insertRow(db, Kind::CS, {"2025092000000003", PlotB, "乙园", 3.0, "嘎啦", 150.0, "乙园-20250920-01", "2025-09-20",
                                 600.0, "一级", "", "", ""});
        session().entryMode(Kind::YG) = 1;
        EntryForm form(Kind::YG);
        auto *lots = qobject_cast<QComboBox *>(form.field("ComPC"));
        QVERIFY(lots);
        const auto items = [lots] {
            QStringList texts;
            for (int i = 0; i < lots->count(); ++i)
                texts << lots->itemText(i);
            return texts;
        };
        choose(form, "Combo1_1", "甲园");
        QCOMPARE(items(), (QStringList{"甲园-20250920-01", LotCode}));
        QVERIFY(lots->currentText().isEmpty());
        choose(form, "Combo1_1", "乙园");
        QCOMPARE(items(), QStringList{"乙园-20250920-01"});
        // Chosen from the list, saved with the entry; after the save the list stays the plot's.
        lots->setCurrentIndex(0);
        choose(form, "Combo2_1", "张三");
        putAll(form, {"ComName", "采收", "ComDate", "2025-09-20", "txtJS", "30"});
        form.save();
        QCOMPARE(ui.messageTexts(), QStringList{"保存成功！"});
        QCOMPARE(db.rows("select ygydName, ygcode from ygb").value(0), (QVariantList{"乙园", "乙园-20250920-01"}));
        QCOMPARE(items(), QStringList{"乙园-20250920-01"});
        QVERIFY(lots->currentText().isEmpty());
    }

    // The payment form's refusals: an amount of nothing or 0 or finer than a cent, a 类别 not in its list.
    void paymentRefusals_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("message"); // empty: stored
        QTest::newRow("amount 0") << QStringList{"txtJE", "0"} << "金额应大于0！";
        QTest::newRow("amount 0.00") << QStringList{"txtJE", "0.00"} << "金额应大于0！";
        QTest::newRow("no amount") << QStringList{"txtJE", ""} << "金额不能为空！";
        QTest::newRow("category not listed") << QStringList{"txtJE", "100", "ComLB", "借款"} << "请在列表中选择类别！";
        QTest::newRow("no category") << QStringList{"txtJE", "100", "ComLB", ""} << "请在列表中选择类别！";
        QTest::newRow("settling payment") << QStringList{"txtJE", "380", "ComLB", "结算"} << "";
        QTest::newRow("a cent") << QStringList{"txtJE", "0.01"} << "";
        // Money is kept to the cent: a fraction of one is refused, never cut or rounded without a word.
        QTest::newRow("half a cent") << QStringList{"txtJE", "10.005"} << "金额最多精确到分（两位小数）！";
        QTest::newRow("a tenth of a cent") << QStringList{"txtJE", "0.001"} << "金额最多精确到分（两位小数）！";
        QTest::newRow("trailing zeros") << QStringList{"txtJE", "10.500"} << "";
    }
    void paymentRefusals()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, message);
        TestDatabase db;
        FakeUi ui;
        seed(db);
        const QStringList shown = addPayment(ui, "张三", fields);
        QCOMPARE(shown, QStringList{message.isEmpty() ? QStringLiteral("保存成功！") : message});
        QCOMPARE(db.count("gzb"), message.isEmpty() ? 1 : 0);
        if (message.isEmpty())
            QCOMPARE(db.rows("select gzgrid, gzlb, gzje from gzb").value(0),
                     (QVariantList{ZhangSan, fields.value(3, "预支"), fields.value(1).toDouble()}));
    }

    // A file of the version before labour (its four tables missing) is copied aside, then given them.
    void upgradesAVersionFiveFile()
    {
        QTemporaryDir dir;
        FakeUi ui;
        const QString path = dir.filePath(QStringLiteral("Duzudo.db"));
        QVERIFY(Database::open(path).ok);
        Database::close();
        Database::releaseFileLock();
        RawConnection(path, SQLITE_OPEN_READWRITE)
            .exec(QByteArray("insert into ydb (ydID, ydName, yddate) values ('2024010100000001', '甲园', '2024-01-01'); ")
                  + backToVersion(5));
        QCOMPARE(Database::schemaVersion(path), 5);

        const Database::OpenResult opened = Database::open(path);
        QVERIFY2(opened.ok, qPrintable(opened.error));
        QVERIFY(!opened.upgrades.isEmpty());
        QVERIFY(QFileInfo::exists(opened.backupPath));
        Database::close();
        Database::releaseFileLock();

        QCOMPARE(Database::schemaVersion(path), Schema::CurrentVersion);
        QVERIFY(Database::verify(path).isEmpty());
        RawConnection upgraded(path);
        for (const QString &table : {Schema::WorkerTable, Schema::LabourTable, Schema::PaymentTable, Schema::SettlementTable}) {
            QCOMPARE(upgraded.count(table), 0);
            QStringList columns;
            for (int c = 0;; ++c) {
                const QString name = upgraded.scalar(
                    QStringLiteral("select name from pragma_table_info('%1') where cid = %2").arg(table).arg(c));
                if (name.isEmpty())
                    break;
                columns << name;
            }
            QCOMPARE(columns, Schema::columnNames(table));
        }
        QCOMPARE(upgraded.count("ydb"), 1);
        // The copy is the file as it was.
        QCOMPARE(Database::schemaVersion(opened.backupPath), 5);
        RawConnection backup(opened.backupPath);
        QCOMPARE(backup.scalar("select count(*) from sqlite_master where name = 'ygb'"), QStringLiteral("0"));
        QCOMPARE(backup.count("ydb"), 1);
        QVERIFY(ui.messages.isEmpty());
    }
};

QTEST_MAIN(TestLabour)
#include "tst_labour.moc"
