// Harvest lots through their entry and browse forms: the lot code, the reason a harvest inside a safety
// interval needs, the variety and grade, the weight certificates hold a lot to, the query bar, and the
// initialisation that alone empties the certificate register.
#include "browse/browseform.h"
#include "browse/recordgridmodel.h"
#include "data/browsekinds.h"
#include "data/kinds.h"
#include "data/lots.h"
#include "data/schema.h"
#include "data/history.h"
#include "data/database.h"
#include "data/gateway.h"
#include "entry/entryform.h"
#include "entry/historydialog.h"
#include "entrytest.h"
#include "fakeui.h"
#include "harvest/harvestwindows.h"
#include "maintenance/initialise.h"
#include "recordfixture.h"
#include "shell/session.h"
#include "testdatabase.h"
#include "testserver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTableView>
#include <QtTest>

using Entry::EntryForm;
using EntryTest::insertRow;
using EntryTest::put;
using EntryTest::putAll;

namespace {

const QString PlotId = QStringLiteral("2026010108000011");
const QString OtherPlotId = QStringLiteral("2026010108000012");
const QString PesticideId = QStringLiteral("2026010108000033");

void seedPlots(TestDatabase &db)
{
    insertRow(db, Kind::YD, {PlotId, "东坡 1-号", 2.5, "沙壤土", "红富士", 120.0, 3.5, 420.0, 800.0, "2020-03-01", ""});
    insertRow(db, Kind::YD, {OtherPlotId, "西园", 4.0, "黏土", "嘎啦", 300.0, 3.0, 900.0, 500.0, "2019-03-01", ""});
    insertRow(db, Kind::NY, {PesticideId, "多菌灵", "杀菌剂", "江苏", "袋", 10.0, 2.5, 25.0, "店", "2026-05-03", ""});
}

// A spraying of 多菌灵 on the first plot; 多菌灵 has a 21-day safety interval.
void sprayFirstPlot(TestDatabase &db, const QString &date)
{
    db.exec(QStringLiteral("insert into nyaqb (aqName, aqts, aqcs, aqmemo) values (?,?,?,'')"), {QStringLiteral("多菌灵"), 21, 3});
    insertRow(db, Kind::SY, {"2026080100000001", PlotId, "东坡 1-号", 2.5, "红富士", 120.0, PesticideId, "多菌灵", 10.0,
                             2.5, 25.0, 300.0, 7.5, date, ""});
}

// Fills the harvest form for the first plot and saves it.
void addLot(EntryForm &form, const QString &date, const QString &kilograms, const QString &grade = QStringLiteral("一级"))
{
    put(form, "Combo1_1", QStringLiteral("东坡 1-号"));
    putAll(form, {"ComDate", date, "txtSL", kilograms, "ComDJ", grade});
    form.save();
}

QVariantList lotRow(TestDatabase &db, const QString &code)
{
    const auto rows = db.rows(QStringLiteral("select * from csb where cscode=?"), {code});
    return rows.isEmpty() ? QVariantList() : rows.first();
}

// 500 kg of the first plot picked on 2026-09-25, saved through the harvest form and certified in part
// (HGZ20260925-001 takes certifiedKilograms); the lot's ID.
QString certifiedLot(TestDatabase &db, double certifiedKilograms)
{
    session().entryMode(Kind::CS) = 1;
    {
        EntryForm form(Kind::CS);
        addLot(form, "2026-09-25", "500");
    }
    const QString id = lotRow(db, "东坡1号-20260925-01").value(0).toString();
    db.exec(QStringLiteral("insert into hgzcs values (?,?,?,?,?)"),
            {"2026092500000001", "HGZ20260925-001", id, "东坡1号-20260925-01", certifiedKilograms});
    return id;
}

// Chooses a plot as the user does, from the chooser's list.
void choosePlot(EntryForm &form, const QString &name)
{
    auto *names = qobject_cast<QComboBox *>(form.field("Combo1_1"));
    QVERIFY(names);
    const int at = names->findText(name, Qt::MatchStartsWith);
    QVERIFY2(at >= 0, qPrintable(name));
    names->setCurrentIndex(at);
    emit names->activated(at);
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestHarvest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        SKIP_WITHOUT_TEST_ENGINE();
        Harvest::addHarvestFormButtons();
    }

    // Lots of one plot and day are numbered in turn; another day starts again; the plot's name loses its
    // blanks and dashes in the code.
    void lotCodesAreMadeAtSave()
    {
        TestDatabase db;
        FakeUi ui;
        seedPlots(db);
        session().entryMode(Kind::CS) = 1;
        EntryForm form(Kind::CS);
        QVERIFY(qobject_cast<QLineEdit *>(form.field("txtCode"))->isReadOnly());
        addLot(form, "2026-09-15", "850.5");
        addLot(form, "2026-09-15", "0.00001");
        addLot(form, "2026-09-16", "300");
        QCOMPARE(ui.messageTexts(),
                 (QStringList{"保存成功！\n\n批次编号：东坡1号-20260915-01", "保存成功！\n\n批次编号：东坡1号-20260915-02",
                              "保存成功！\n\n批次编号：东坡1号-20260916-01"}));
        QCOMPARE(lotRow(db, "东坡1号-20260915-02").at(8).toDouble(), 0.00001);
        // A gap in the sequence (a lot deleted) is never filled again: the next code follows the highest.
        db.exec(QStringLiteral("delete from csb where cscode=?"), {QStringLiteral("东坡1号-20260915-01")});
        addLot(form, "2026-09-15", "10");
        QCOMPARE(ui.messageTexts().last(), QStringLiteral("保存成功！\n\n批次编号：东坡1号-20260915-03"));
        QCOMPARE(*Lots::nextCode(QStringLiteral("东坡 1-号"), QDate(2026, 9, 15)), QStringLiteral("东坡1号-20260915-04"));

        // Deleted through its form, the highest lot keeps its code in the recycle bin: the next lot does not
        // take it.
        {
            session().entryMode(Kind::CS) = 2;
            session().entrySQL(Kind::CS) = lotRow(db, "东坡1号-20260915-03").at(0).toString();
            EntryForm highest(Kind::CS);
            ui.answers.enqueue(QMessageBox::Yes);
            QMetaObject::invokeMethod(highest.findChild<QPushButton *>("CmdDel"), "click");
            QVERIFY(lotRow(db, "东坡1号-20260915-03").isEmpty());
        }
        session().entryMode(Kind::CS) = 1;
        addLot(form, "2026-09-15", "11");
        QCOMPARE(ui.messageTexts().last(), QStringLiteral("保存成功！\n\n批次编号：东坡1号-20260915-04"));

        // A modification keeps the lot's code, even when its date changes.
        const QString id = lotRow(db, "东坡1号-20260916-01").at(0).toString();
        session().entryMode(Kind::CS) = 2;
        session().entrySQL(Kind::CS) = id;
        EntryForm modify(Kind::CS);
        QCOMPARE(modify.fieldText("txtCode"), QStringLiteral("东坡1号-20260916-01"));
        put(modify, "ComDate", QStringLiteral("2026-09-17"));
        modify.save();
        QCOMPARE(ui.messageTexts().last(), QStringLiteral("修改成功！"));
        QCOMPARE(db.rows("select cscode, csdate from csb where csID=?", {id}).first(),
                 (QVariantList{"东坡1号-20260916-01", "2026-09-17"}));
    }

    // A new lot's number follows the highest code of its plot and day, stored or deleted, whatever order the
    // codes are read in: the first lot deleted through its form (its code kept in the history, read after the
    // stored ones) does not bring the next number back to one a live lot has.
    void nextCodeFollowsTheHighest()
    {
        TestDatabase db;
        FakeUi ui;
        seedPlots(db);
        session().entryMode(Kind::CS) = 1;
        {
            EntryForm form(Kind::CS);
            for (const char *kilograms : {"10", "20", "30"})
                addLot(form, "2026-10-01", kilograms);
        }
        QCOMPARE(db.rows("select cscode from csb order by cscode"),
                 (QList<QVariantList>{{"东坡1号-20261001-01"}, {"东坡1号-20261001-02"}, {"东坡1号-20261001-03"}}));
        {
            session().entryMode(Kind::CS) = 2;
            session().entrySQL(Kind::CS) = lotRow(db, "东坡1号-20261001-01").at(0).toString();
            EntryForm first(Kind::CS);
            ui.answers.enqueue(QMessageBox::Yes);
            QMetaObject::invokeMethod(first.findChild<QPushButton *>("CmdDel"), "click");
            QVERIFY(lotRow(db, "东坡1号-20261001-01").isEmpty());
        }
        session().entryMode(Kind::CS) = 1;
        EntryForm form(Kind::CS);
        addLot(form, "2026-10-01", "40");
        QCOMPARE(ui.messageTexts().last(), QStringLiteral("保存成功！\n\n批次编号：东坡1号-20261001-04"));
        QCOMPARE(db.rows("select count(*) from csb where cscode=?", {"东坡1号-20261001-02"})[0][0].toInt(), 1);
    }

    // Lots stored before codes were unique may share a code: the upgrade keeps every lot, leaves the code on
    // the lot a certificate names (else the first saved), gives each other one its code followed by its own ID,
    // and then the database refuses a second lot of a code. On a server the same happens when it is opened.
    void upgradeMakesStoredCodesUnique()
    {
        FakeUi ui;
        const QList<QVariantList> lots{{"2024091500000001", "东园-20240915-01"},
                                       {"2024091500000002", "东园-20240915-01"},
                                       {"2024091500000003", "东园-20240915-01"},
                                       {"2024091500000004", "东园-20240915-02"},
                                       {"2024091500000005", ""},
                                       {"2024091500000006", ""}};
        const auto fill = [&](const std::function<void(const QString &, const QVariantList &)> &run) {
            for (const QVariantList &lot : lots)
                run(QStringLiteral("insert into csb (csID, csydName, cscode, csdate, cssl) values (?, '东园', ?, '2024-09-15', 10)"), lot);
            // A certificate names the second lot by its code.
            run(QStringLiteral("insert into hgzcs (hcID, hchgzid, hccsid, hccode, hcsl) values ('2024092000000001', 'N1', ?, ?, 5)"),
                {"2024091500000002", "东园-20240915-01"});
        };
        std::unique_ptr<TestDatabase> server;
        QTemporaryDir dir;
        if (TestServer::wanted()) {
            server = std::make_unique<TestDatabase>();
            server->exec(QStringLiteral("drop index ux_csb_cscode"));
            fill([&](const QString &sql, const QVariantList &values) { server->exec(sql, values); });
            Database::close();
            const Database::OpenResult opened = Database::open(server->path());
            QVERIFY2(opened.ok, qPrintable(opened.error));
        } else {
            const QString path = dir.filePath(QStringLiteral("Duzudo.db"));
            {
                QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
                file.setDatabaseName(path);
                QVERIFY(file.open());
                QSqlQuery q(file);
                QStringList statements{QStringLiteral("PRAGMA application_id=1515147844"), QStringLiteral("PRAGMA user_version=9")};
                statements << Schema::createStatements(9);
                for (const QString &sql : statements)
                    QVERIFY2(q.exec(sql), qPrintable(sql + q.lastError().text()));
                fill([&](const QString &sql, const QVariantList &values) {
                    QSqlQuery insert(file);
                    QVERIFY(insert.prepare(sql));
                    for (const QVariant &v : values)
                        insert.addBindValue(v);
                    QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
                });
            }
            QSqlDatabase::removeDatabase(QStringLiteral("older"));
            const Database::OpenResult opened = Database::open(path);
            QVERIFY2(opened.ok, qPrintable(opened.error));
            QVERIFY2(opened.upgrades.join("|").contains(QStringLiteral("采收批次编号不再重复")), qPrintable(opened.upgrades.join("|")));
        }
        QList<QVariantList> codes;
        const auto read = Module1::ExecuteSQL(QStringLiteral("select csID, cscode from csb order by csID"));
        QVERIFY(read);
        for (int r = 0; r < read->RecordCount(); ++r)
            codes << QVariantList{read->text(r, 0), read->text(r, 1)};
        QCOMPARE(codes, (QList<QVariantList>{{"2024091500000001", "东园-20240915-01-2024091500000001"},
                                             {"2024091500000002", "东园-20240915-01"},
                                             {"2024091500000003", "东园-20240915-01-2024091500000003"},
                                             {"2024091500000004", "东园-20240915-02"},
                                             {"2024091500000005", ""},
                                             {"2024091500000006", ""}}));
        QSqlQuery raw(Database::connection());
        QVERIFY(!raw.exec(QStringLiteral("insert into csb (csID, cscode) values ('2024091500000009', '东园-20240915-02')")));
        Database::close();
    }

    // The variety comes from the plot chosen and may be changed (a grafted plot); the grades offered are the
    // usual ones and those stored; nothing of no weight is stored.
    void varietyGradeAndWeight()
    {
        TestDatabase db;
        FakeUi ui;
        seedPlots(db);
        RecordFixture::insert(db, Kind::CS, "2026090100000001", {{"csdj", "精品果"}, {"cscode", "x-1"}, {"cssl", 5.0}});
        session().entryMode(Kind::CS) = 1;
        EntryForm form(Kind::CS);
        choosePlot(form, QStringLiteral("西园"));
        QCOMPARE(form.fieldText("txtPZ"), QStringLiteral("嘎啦"));
        auto *grades = qobject_cast<QComboBox *>(form.field("ComDJ"));
        QStringList offered;
        for (int i = 0; i < grades->count(); ++i)
            offered << grades->itemText(i);
        QCOMPARE(offered, (QStringList{"特级", "一级", "二级", "等外", "精品果"}));

        for (const QString &weight : {QStringLiteral("0"), QStringLiteral("0.0")}) {
            ui.clear();
            putAll(form, {"txtPZ", "红将军", "ComDate", "2026-09-20", "txtSL", weight});
            form.save();
            QCOMPARE(ui.messageTexts(), QStringList{"采收数量应大于0！"});
            QCOMPARE(db.count("csb"), 1);
        }
        ui.clear();
        putAll(form, {"txtPZ", "红将军", "txtSL", "1200", "ComDJ", "特级", "txtRY", "李四班组"});
        form.save();
        const QVariantList row = lotRow(db, "西园-20260920-01");
        QVERIFY(!row.isEmpty());
        QCOMPARE(row.mid(1, 6), (QVariantList{OtherPlotId, "西园", 4.0, "红将军", 300.0, "西园-20260920-01"}));
        QCOMPARE(row.mid(8, 3), (QVariantList{1200.0, "特级", "李四班组"}));
    }

    // Inside a spraying's safety interval a lot is stored only with a reason, which the row keeps; cancelling or
    // typing nothing stores nothing. Once the interval has run out nothing is asked.
    void harvestInsideASafetyIntervalNeedsAReason()
    {
        TestDatabase db;
        FakeUi ui;
        seedPlots(db);
        sprayFirstPlot(db, "2026-09-01"); // safe from 2026-09-22
        session().entryMode(Kind::CS) = 1;
        EntryForm form(Kind::CS);

        ui.typedTexts.enqueue(std::nullopt);
        addLot(form, "2026-09-15", "100");
        QCOMPARE(ui.textQuestions.size(), 1);
        const QString question = ui.textQuestions.first().first;
        QVERIFY2(question.contains(QStringLiteral("多菌灵")) && question.contains(QStringLiteral("2026-09-01"))
                     && question.contains(QStringLiteral("2026-09-22")),
                 qPrintable(question));
        QCOMPARE(db.count("csb"), 0);

        ui.clear();
        ui.typedTexts.enqueue(QStringLiteral("   "));
        addLot(form, "2026-09-15", "100");
        QCOMPARE(ui.messageTexts(), QStringList{"没有填写原因，记录没有保存。"});
        QCOMPARE(db.count("csb"), 0);

        ui.clear();
        ui.typedTexts.enqueue(QStringLiteral("  客户急需，已自检合格  "));
        addLot(form, "2026-09-15", "100");
        QCOMPARE(lotRow(db, "东坡1号-20260915-01").at(11).toString(), QStringLiteral("客户急需，已自检合格"));

        ui.clear();
        addLot(form, "2026-09-22", "100");
        QCOMPARE(ui.textQuestions.size(), 0);
        QCOMPARE(lotRow(db, "东坡1号-20260922-01").at(11).toString(), QString());

        // Modifying the lot asks again, offering the reason it has.
        const QString id = lotRow(db, "东坡1号-20260915-01").at(0).toString();
        session().entryMode(Kind::CS) = 2;
        session().entrySQL(Kind::CS) = id;
        EntryForm modify(Kind::CS);
        QCOMPARE(modify.fieldText("txtReason"), QStringLiteral("客户急需，已自检合格"));
        ui.clear();
        ui.typedTexts.enqueue(QStringLiteral("客户急需"));
        put(modify, "txtSL", QStringLiteral("90"));
        modify.save();
        QCOMPARE(ui.textQuestions.first().second, QStringLiteral("客户急需，已自检合格"));
        QCOMPARE(lotRow(db, "东坡1号-20260915-01").mid(8, 4), (QVariantList{90.0, "一级", "", "客户急需"}));
    }

    // A lot that certificates took weight from keeps at least that weight and cannot be deleted.
    void certifiedWeightHoldsTheLot()
    {
        TestDatabase db;
        FakeUi ui;
        seedPlots(db);
        const QString id = certifiedLot(db, 300.0);
        QCOMPARE(*Lots::certified(id), 300.0);

        session().entryMode(Kind::CS) = 2;
        session().entrySQL(Kind::CS) = id;
        EntryForm modify(Kind::CS);
        QVERIFY(modify.findChild<QPushButton *>("CmdCertificate")->isEnabled());
        QVERIFY(modify.findChild<QPushButton *>("CmdTrace")->isEnabled());
        ui.clear();
        put(modify, "txtSL", QStringLiteral("299.5"));
        modify.save();
        QCOMPARE(ui.messageTexts(), QStringList{"这个批次已开具合格证 300 公斤，采收数量不能少于此数。"});
        QCOMPARE(lotRow(db, "东坡1号-20260925-01").at(8).toDouble(), 500.0);
        ui.clear();
        put(modify, "txtSL", QStringLiteral("300"));
        modify.save();
        QCOMPARE(ui.messageTexts(), QStringList{"修改成功！"});

        // Heavier again, and a second certificate takes 150 kg: the 300 kg version is not put back from the
        // history, the first one (500 kg) is.
        ui.clear();
        put(modify, "txtSL", QStringLiteral("600"));
        modify.save();
        QCOMPARE(ui.messageTexts(), QStringList{"修改成功！"});
        db.exec(QStringLiteral("insert into hgzcs values (?,?,?,?,?)"),
                {"2026092500000002", "HGZ20260925-002", id, "东坡1号-20260925-01", 150.0});
        const QList<History::Entry> versions = History::ofRecord(Kind::CS, id);
        QCOMPARE(versions.size(), 3);
        QString refusal;
        QCOMPARE(Entry::restoreVersion(Kind::CS, id, versions[1], "admin", "frmAddCS", &refusal),
                 Entry::Restored::Refused);
        QCOMPARE(refusal, QStringLiteral("这个批次已开具合格证 450 公斤，采收数量不能少于此数。"));
        QCOMPARE(lotRow(db, "东坡1号-20260925-01").at(8).toDouble(), 600.0);
        QCOMPARE(Entry::restoreVersion(Kind::CS, id, versions[2], "admin", "frmAddCS"), Entry::Restored::Done);
        QCOMPARE(lotRow(db, "东坡1号-20260925-01").at(8).toDouble(), 500.0);

        session().entryMode(Kind::CS) = 2;
        EntryForm again(Kind::CS);
        ui.clear();
        ui.answers.enqueue(QMessageBox::Yes);
        QMetaObject::invokeMethod(again.findChild<QPushButton *>("CmdDel"), "click");
        QCOMPARE(ui.messageTexts().last(), QStringLiteral("这个批次已开具合格证 450 公斤，不能删除。"));
        QCOMPARE(db.count("csb"), 1);
        QCOMPARE(db.count("xgjl"), 4); // the add, two modifications, the version put back
    }

    // A certified lot is refused at once, saying why, without asking first whether to delete it; once its
    // certificate is withdrawn it is asked and deleted as any lot.
    void aCertifiedLotIsRefusedWithoutAsking()
    {
        TestDatabase db;
        FakeUi ui;
        seedPlots(db);
        const QString id = certifiedLot(db, 100.1);
        db.exec(QStringLiteral("insert into hgzb (hgzID, hgzdate, hgzsl, hgzzf) values ('HGZ20260925-001', '2026-09-25', 100.1, 0)"));
        session().entryMode(Kind::CS) = 2;
        session().entrySQL(Kind::CS) = id;
        {
            EntryForm form(Kind::CS);
            ui.clear();
            QMetaObject::invokeMethod(form.findChild<QPushButton *>("CmdDel"), "click");
            QCOMPARE(ui.messageTexts(), QStringList{"这个批次已开具合格证 100.1 公斤，不能删除。"});
            QCOMPARE(ui.lastMessage().icon, Ui::Icon::Exclamation);
            QCOMPARE(db.count("csb"), 1);
        }
        db.exec(QStringLiteral("update hgzb set hgzzf = 1 where hgzID = 'HGZ20260925-001'"));
        session().entryMode(Kind::CS) = 2;
        EntryForm form(Kind::CS);
        ui.clear();
        ui.answers.enqueue(QMessageBox::Yes);
        QMetaObject::invokeMethod(form.findChild<QPushButton *>("CmdDel"), "click");
        QCOMPARE(ui.messageTexts(), QStringList{"是否要删除当前这条采收信息？"});
        QCOMPARE(db.count("csb"), 0);
    }

    // The query bar finds lots by code and by a date range; a range works on the other kinds too.
    void queryByCodeAndDateRange_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("found");
        QTest::newRow("code") << Kind::CS << 4 << "20260915" << 2;
        QTest::newRow("range") << Kind::CS << 3 << "2026-09-15~2026-09-20" << 3;
        QTest::newRow("range reversed, 至") << Kind::CS << 3 << "2026-09-20 至 2026-09-15" << 3;
        QTest::newRow("one day") << Kind::CS << 3 << "2026-09-15" << 2;
        QTest::newRow("range on income") << Kind::SR << 3 << "2026-09-01到2026-09-16" << 2;
    }
    void queryByCodeAndDateRange()
    {
        QFETCH(Kind, kind);
        QFETCH(int, option);
        QFETCH(QString, content);
        QFETCH(int, found);
        TestDatabase db;
        FakeUi ui;
        const QStringList dates{"2026-09-15", "2026-09-15", "2026-09-20", "2026-10-01"};
        for (int i = 0; i < dates.size(); ++i)
            RecordFixture::insert(db, kind, QStringLiteral("20260901000000%1").arg(i + 10),
                                  kind == Kind::CS ? QVariantMap{{"csdate", dates[i]},
                                                                 {"cscode", QStringLiteral("东坡1号-%1-0%2")
                                                                                .arg(QString(dates[i]).remove('-'))
                                                                                .arg(i)}}
                                                   : QVariantMap{{"srdate", dates[i]}, {"srname", "卖果"}});
        BrowseForm *form = BrowseForm::showForm(kind);
        form->option(option)->setChecked(true);
        form->Text1->setText(content);
        form->CmdCheck_Click();
        QCOMPARE(ui.messages.size(), 0);
        QCOMPARE(form->gridModel()->rowCount(), found);
        form->unload();
        QTRY_VERIFY(!BrowseForm::loadedForm(kind));
    }

    // The initialisation empties the register (with each certificate's lines) only when it is chosen.
    void initialisationAloneEmptiesTheRegister()
    {
        TestDatabase db;
        FakeUi ui;
        session().CurrentUserID = QStringLiteral("admin");
        RecordFixture::insert(db, Kind::CS, "2026090100000001", {{"cscode", "a-01"}, {"cssl", 5.0}});
        db.exec(QStringLiteral("insert into hgzb (hgzID, hgzdate, hgzsl) values (?,?,?)"),
                {"HGZ20260901-001", "2026-09-01", 5.0});
        db.exec(QStringLiteral("insert into hgzcs values (?,?,?,?,?)"),
                {"2026090100000009", "HGZ20260901-001", "2026090100000001", "a-01", 5.0});
        QVERIFY(DataInitialisation::emptyTables({QStringLiteral("csb")}, QStringLiteral("frmDataCancel")).ok());
        QCOMPARE(db.count("csb"), 0);
        QCOMPARE(db.count("hgzb"), 1);
        QCOMPARE(db.count("hgzcs"), 1);
        QVERIFY(DataInitialisation::emptyTables({QStringLiteral("hgzb")}, QStringLiteral("frmDataCancel")).ok());
        QCOMPARE(db.count("hgzb"), 0);
        QCOMPARE(db.count("hgzcs"), 0);
    }
};

QTEST_MAIN(TestHarvest)
#include "tst_harvest.moc"
