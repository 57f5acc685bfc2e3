// The trace sheet of a harvest lot: the season of its plot (and nothing of other plots, other years or after
// the harvest), each spraying's first safe day, the reason typed for a harvest inside a safety interval, the
// certificates and what is left of the lot; the same read back from its PDF; finding it from a certificate
// number, a scanned QR text or a lot code; the harvest form's button and the menu entry.
#include "data/recordnotices.h"
#include "entry/entryform.h"
#include "formtest.h"
#include "harvest/frmtrace.h"
#include "harvest/frmtracesearch.h"
#include "harvest/harvestwindows.h"
#include "harvest/tracerenderer.h"
#include "harvest/tracesheet.h"
#include "pdftext.h"
#include "recordfixture.h"
#include "reports/reportpreview.h"
#include "reports/reportrenderer.h"
#include "shell/clock.h"
#include "shell/frmmain.h"
#include "shell/session.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QtTest>

namespace {

using RecordFixture::insert;

const QString Lot = QStringLiteral("c1");
const QString LotCode = QStringLiteral("东园-20260915-01");
const QString Reason = QStringLiteral("果商急需，已送检合格");

// 东园 (1001) and 西园 (1002). The lot c1 of 东园 was picked on 2026-09-15, 1200 kg, with a reason; c2 of 西园
// the same day. Around them, work on 东园 before and after the harvest, in 2025, and on 西园, with dates
// typed in the short forms too. Safety intervals: 吡虫啉 14 days, 多菌灵 21, 石硫合剂 none. Certificates:
// HGZ2026001 takes 500 kg of c1; HGZ2026002 takes 300 kg of c1 and 400 kg of c2.
void fillSeason(TestDatabase &db)
{
    insert(db, Kind::YD, "1001", {{"ydName", "东园"}, {"ydmz", 2.5}, {"ydtr", "沙壤土"}, {"ydpz", "红富士"},
                                  {"ydsl", 100}, {"yddate", "2019-03-01"}, {"ydmemo", "南坡"}});
    insert(db, Kind::YD, "1002", {{"ydName", "西园"}, {"ydmz", 4}, {"ydpz", "嘎啦"}, {"ydsl", 200}});
    insert(db, Kind::CS, Lot, {{"csydid", "1001"}, {"csydName", "东园"}, {"csydmz", 2.5}, {"cspz", "红富士"},
                               {"csydsl", 100}, {"cscode", LotCode}, {"csdate", "2026-09-15"}, {"cssl", 1200},
                               {"csdj", "一级"}, {"csry", "张三、李四"}, {"csreason", Reason}, {"csmemo", "晴，上午采"}});
    insert(db, Kind::CS, "c2", {{"csydid", "1002"}, {"csydName", "西园"}, {"csydmz", 4}, {"cspz", "嘎啦"},
                                {"cscode", "西园-20260915-01"}, {"csdate", "2026-09-15"}, {"cssl", 900}});

    const auto sf = [&db](const char *id, const char *plot, const char *fertilizer, double kg, const char *date) {
        insert(db, Kind::SF, id, {{"sfydid", plot}, {"sfflName", fertilizer}, {"sfsl", kg}, {"sfdate", date},
                                  {"sfmemo", QString::fromUtf8(id)}});
    };
    sf("f1", "1001", "尿素", 50, "2026-03-01");
    sf("f2", "1001", "复合肥", 30, "2026-6-5");      // typed date, inside the season
    sf("f3", "1001", "有机肥", 200, "2026-09-15");   // the harvest day itself
    sf("f4", "1001", "钾肥", 20, "2026-09-20");      // after the harvest
    sf("f5", "1001", "尿素", 40, "2025-05-01");      // the year before
    sf("f6", "1002", "尿素", 60, "2026-04-01");      // another plot
    sf("f7", "1001", "磷肥", 10, "2026/1/1");        // new year's day, typed

    db.exec("insert into nyaqb (aqName, aqts, aqcs, aqmemo) values (?,?,?,'')", {"吡虫啉", 14, QVariant()});
    db.exec("insert into nyaqb (aqName, aqts, aqcs, aqmemo) values (?,?,?,'')", {"多菌灵", 21, 3});
    const auto sy = [&db](const char *id, const char *plot, const char *pesticide, double used, const char *date) {
        insert(db, Kind::SY, id, {{"syydid", plot}, {"synyName", pesticide}, {"synysl", 10}, {"sysl", used},
                                  {"sydate", date}});
    };
    sy("y1", "1001", "吡虫啉", 300, "2026-09-05");   // first safe day 2026-09-19: inside at harvest
    sy("y2", "1001", "多菌灵", 250, "2026-7-1");     // first safe day 2026-07-22: past
    sy("y3", "1001", "石硫合剂", 500, "2026-08-01"); // no interval set
    sy("y4", "1002", "吡虫啉", 300, "2026-09-01");   // another plot
    sy("y5", "1001", "吡虫啉", 300, "2025-09-01");   // the year before
    sy("y6", "1001", "多菌灵", 250, "2026-09-16");   // after the harvest

    const auto qt = [&db](const char *id, const char *plot, const char *work, const char *start, const char *end) {
        insert(db, Kind::QT, id, {{"qtydid", plot}, {"qtname", work}, {"qtny", "全园"}, {"qtts", 2},
                                  {"qtstartdate", start}, {"qtenddate", end}});
    };
    qt("q1", "1001", "修剪", "2026-02-10", "2026-02-11");
    qt("q2", "1001", "套袋", "2026-06-01", "2026-06-02");
    qt("q3", "1001", "清园", "2026-10-01", "2026-10-02"); // after
    qt("q4", "1002", "修剪", "2026-02-12", "2026-02-13"); // another plot

    const auto certificate = [&db](const char *number, const char *date, const char *buyer) {
        db.exec("insert into hgzb (hgzID, hgzdate, hgzproduct, hgzsl, hgzcd, hgzscz, hgzlx, hgzyj, hgzbuyer, hgzlots, hgzuser, hgztime, hgzbd, hgzmemo) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                {number, date, "苹果", 0.0, "山东省烟台市", "东园果园", "13800000000", "自我承诺", buyer, "", "admin",
                 QString::fromUtf8(date) + " 10:00:00", 0.0, ""});
    };
    const auto line = [&db](const char *id, const char *number, const QString &lot, const QString &code, double kg) {
        db.exec("insert into hgzcs values (?,?,?,?,?)", {id, number, lot, code, kg});
    };
    certificate("HGZ2026001", "2026-09-16", "城东超市");
    certificate("HGZ2026002", "2026-09-18", "鲜果公司");
    line("h1", "HGZ2026001", Lot, LotCode, 500);
    line("h2", "HGZ2026002", Lot, LotCode, 300);
    line("h3", "HGZ2026002", "c2", "西园-20260915-01", 400);

    // Pickers: 张三 paid by the crate, 李四 by the kilogram, 王五 by the day; an entry of a worker since
    // deleted; one of the other lot and one naming no lot.
    insert(db, Kind::GR, "w1", {{"grName", "张三"}, {"grjjdw", "筐"}});
    insert(db, Kind::GR, "w2", {{"grName", "李四"}, {"grjjdw", "公斤"}});
    insert(db, Kind::GR, "w3", {{"grName", "王五"}, {"grjjdw", "筐"}});
    const auto yg = [&db](const char *id, const char *worker, const char *name, const QString &code, const char *date,
                          double days, double pieces) {
        insert(db, Kind::YG, id, {{"yggrid", worker}, {"yggrName", name}, {"ygydid", "1001"}, {"ygname", "采收"},
                                  {"ygcode", code}, {"ygdate", date}, {"ygts", days}, {"ygjs", pieces}});
    };
    yg("g1", "w2", "李四", LotCode, "2026-09-15", 0, 300.5);
    yg("g2", "w1", "张三", LotCode, "2026-09-15", 0, 40);
    yg("g3", "w3", "王五", LotCode, "2026-09-15", 1, 0);
    yg("g4", "w9", "赵六", LotCode, "2026-9-14", 0, 12);
    yg("g5", "w1", "张三", LotCode, "2026-09-16", 0.5, 8);
    yg("g6", "w1", "张三", "西园-20260915-01", "2026-09-15", 0, 30);
    yg("g7", "w1", "张三", "", "2026-09-15", 1, 0);
}

QList<QStringList> cellsOf(const Trace::Section *section)
{
    QList<QStringList> rows;
    if (section)
        for (const Trace::Row &r : section->rows)
            rows << r.cells;
    return rows;
}

QString field(const Trace::Section *section, const QString &caption)
{
    if (section)
        for (const auto &[c, value] : section->fields)
            if (c == caption)
                return value;
    return QStringLiteral("no field ") + caption;
}

// What pdftotext gives back: compatibility forms folded, blanks made one.
QString folded(const QString &text)
{
    return text.normalized(QString::NormalizationForm_KC).simplified();
}

} // namespace

class TestTrace : public FormTest {
    Q_OBJECT
private slots:
    void init()
    {
        FormTest::init();
        session().CurrentUserID = QStringLiteral("admin");
        session().CurrentUserRight = AdministratorRight;
        Clock::setSource([] { return QDateTime(QDate(2026, 10, 8), QTime(9, 30)); });
    }
    void cleanup()
    {
        Clock::setSource({});
        FormTest::cleanup();
    }

    void seasonOfThePlot_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QList<QStringList>>("rows");
        // Only 东园's records from the first of January to the harvest day, by date.
        QTest::newRow("fertilizing") << "fertilizing"
                                     << QList<QStringList>{{"2026-01-01", "磷肥", "10", "f7"},
                                                           {"2026-03-01", "尿素", "50", "f1"},
                                                           {"2026-06-05", "复合肥", "30", "f2"},
                                                           {"2026-09-15", "有机肥", "200", "f3"}};
        // 用药日期 农药名称 用药数量 安全间隔期 安全采收日期 采收时
        QTest::newRow("spraying") << "spraying"
                                  << QList<QStringList>{
                                         {"2026-07-01", "多菌灵", "250", "21天", "2026-07-22", "已过间隔期"},
                                         {"2026-08-01", "石硫合剂", "500", "未设定", "未设定安全间隔期", ""},
                                         {"2026-09-05", "吡虫啉", "300", "14天", "2026-09-19", "间隔期内"}};
        QTest::newRow("other work") << "otherWork"
                                    << QList<QStringList>{{"2026-02-10", "2026-02-11", "修剪", "全园", "2", ""},
                                                          {"2026-06-01", "2026-06-02", "套袋", "全园", "2", ""}};
        // 采摘人员 采摘日期 计件数量 天数: by date (a typed one too), then by name as the database orders
        // names; the unit is the worker's, unknown for a worker since deleted.
        QTest::newRow("pickers") << "pickers"
                                 << QList<QStringList>{{"赵六", "2026-09-14", "12", ""},
                                                       {"张三", "2026-09-15", "40 筐", ""},
                                                       {"李四", "2026-09-15", "300.5 公斤", ""},
                                                       {"王五", "2026-09-15", "", "1"},
                                                       {"张三", "2026-09-16", "8 筐", "0.5"}};
        QTest::newRow("certificates") << "certificates"
                                      << QList<QStringList>{{"HGZ2026001", "2026-09-16", "500", "城东超市"},
                                                            {"HGZ2026002", "2026-09-18", "300", "鲜果公司"}};
    }
    void seasonOfThePlot()
    {
        QFETCH(QString, section);
        QFETCH(QList<QStringList>, rows);
        fillSeason(*db);
        const std::optional<Trace::Sheet> sheet = Trace::sheetOf(Lot);
        QVERIFY(sheet);
        QCOMPARE(cellsOf(sheet->section(section)), rows);
        QVERIFY(ui->messages.isEmpty());
    }

    void lotPlotWarningAndBalance()
    {
        fillSeason(*db);
        const std::optional<Trace::Sheet> sheet = Trace::sheetOf(Lot);
        QVERIFY(sheet);
        QCOMPARE(sheet->lotCode, LotCode);
        QStringList order;
        for (const Trace::Section &s : sheet->sections)
            order << s.id;
        // The reason comes right after the lot, before everything else.
        QCOMPARE(order, (QStringList{"lot", "warning", "plot", "fertilizing", "spraying", "otherWork", "pickers",
                                     "certificates", "balance"}));
        // Pieces of different units are totalled apart.
        QCOMPARE(sheet->section("pickers")->notes, QStringList{"合计计件：12，48 筐，300.5 公斤"});
        const Trace::Section *lot = sheet->section("lot");
        QCOMPARE(field(lot, "批次编号"), LotCode);
        QCOMPARE(field(lot, "采收日期"), QStringLiteral("2026-09-15"));
        QCOMPARE(field(lot, "生产季"), QStringLiteral("2026-01-01 至 2026-09-15"));
        QCOMPARE(field(lot, "采收数量"), QStringLiteral("1200 公斤"));
        QCOMPARE(field(lot, "采摘人员"), QStringLiteral("张三、李四"));
        QCOMPARE(field(lot, "备注"), QStringLiteral("晴，上午采"));

        const Trace::Section *warning = sheet->section("warning");
        QVERIFY(warning->prominent);
        QCOMPARE(field(warning, "采收时记录的原因"), Reason);
        QCOMPARE(warning->notes.value(1), QStringLiteral("吡虫啉（2026-09-05喷药，安全间隔期14天，2026-09-19起方可采收）"));
        QCOMPARE(warning->notes.size(), 2);
        // The spraying inside its interval is the one row marked.
        const QList<Trace::Row> &sprayings = sheet->section("spraying")->rows;
        QCOMPARE(sprayings.size(), 3);
        QVERIFY(!sprayings[0].warning && !sprayings[1].warning && sprayings[2].warning);

        const Trace::Section *plot = sheet->section("plot");
        QCOMPARE(field(plot, "土壤类型"), QStringLiteral("沙壤土"));
        QCOMPARE(field(plot, "面积"), QStringLiteral("2.5 亩"));
        QCOMPARE(field(plot, "种植日期"), QStringLiteral("2019-03-01"));
        QVERIFY(plot->notes.isEmpty());

        const Trace::Section *balance = sheet->section("balance");
        QCOMPARE(field(balance, "采收数量"), QStringLiteral("1200 公斤"));
        QCOMPARE(field(balance, "已开合格证"), QStringLiteral("800 公斤"));
        QCOMPARE(field(balance, "剩余数量"), QStringLiteral("400 公斤"));
        QVERIFY(!balance->prominent);
    }

    // The warning stands without a reason when the intervals set now reach the harvest day, and is absent when
    // neither holds; a lot of a deleted plot shows what it copied; a lot certified past its weight says so.
    void warningsAndEdges()
    {
        fillSeason(*db);
        db->exec("update csb set csreason='' where csID=?", {Lot});
        std::optional<Trace::Sheet> sheet = Trace::sheetOf(Lot);
        QVERIFY(sheet && sheet->section("warning"));
        QVERIFY(sheet->section("warning")->fields.isEmpty());
        QVERIFY(sheet->section("warning")->notes.value(0).contains("没有记录原因"));

        db->exec("delete from nyaqb where aqName='吡虫啉'");
        sheet = Trace::sheetOf(Lot);
        QVERIFY(sheet && !sheet->section("warning"));
        QCOMPARE(cellsOf(sheet->section("spraying")).value(2).mid(3),
                 (QStringList{"未设定", "未设定安全间隔期", ""}));

        db->exec("delete from ydb where ydID='1001'");
        db->exec("update hgzcs set hcsl=1000 where hcID='h2'");
        sheet = Trace::sheetOf(Lot);
        QVERIFY(sheet);
        const Trace::Section *plot = sheet->section("plot");
        QCOMPARE(field(plot, "园地名称"), QStringLiteral("东园"));
        QCOMPARE(field(plot, "面积"), QStringLiteral("2.5 亩"));
        QVERIFY(plot->notes.value(0).contains("已不存在"));
        // The work copied the plot's ID: it still belongs to the lot's season.
        QCOMPARE(sheet->section("fertilizing")->rows.size(), 4);
        const Trace::Section *balance = sheet->section("balance");
        QCOMPARE(field(balance, "剩余数量"), QStringLiteral("-300 公斤"));
        QVERIFY(balance->prominent);

        // A lot without certificates or work.
        insert(*db, Kind::CS, "c9", {{"csydid", "1009"}, {"csydName", "新园"}, {"cscode", "新园-20260101-01"},
                                     {"csdate", "2026-01-01"}, {"cssl", 10}});
        sheet = Trace::sheetOf("c9");
        QVERIFY(sheet);
        QVERIFY(sheet->section("certificates")->rows.isEmpty());
        QCOMPARE(field(sheet->section("balance"), "剩余数量"), QStringLiteral("10 公斤"));
        QVERIFY(sheet->section("spraying")->rows.isEmpty());

        // A lot without a plot ID or without a date has no season: nothing of the work without a plot ID.
        insert(*db, Kind::SF, "f9", {{"sfydid", ""}, {"sfflName", "尿素"}, {"sfdate", "2026-03-01"}});
        insert(*db, Kind::CS, "c10", {{"csydid", ""}, {"csydName", "无名"}, {"cscode", "无名-1"}, {"csdate", "2026-09-01"}});
        insert(*db, Kind::CS, "c11", {{"csydid", "1002"}, {"csydName", "西园"}, {"cscode", "西园-x"}, {"csdate", ""}});
        for (const char *id : {"c10", "c11"}) {
            sheet = Trace::sheetOf(id);
            QVERIFY(sheet);
            QVERIFY(!sheet->section("fertilizing") && !sheet->section("spraying") && !sheet->section("otherWork"));
            QCOMPARE(sheet->section("season")->notes.size(), 1);
            QVERIFY(sheet->section("certificates"));
        }
        QVERIFY(Trace::sheetOf("c11")->section("season")->notes.value(0).contains("不是日期"));

        // No such lot: a sheet without sections, and the window says so instead of opening.
        sheet = Trace::sheetOf("nothing");
        QVERIFY(sheet && sheet->sections.isEmpty());
        Harvest::showTrace(nullptr, "nothing");
        QVERIFY(ui->dialogsRun.isEmpty());
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Exclamation);
    }

    // The window shows the sheet; its PDF, read back, holds the season, the safe days, the reason, the
    // pickers, the certificates and the balance.
    void windowAndPdf()
    {
        fillSeason(*db);
        QString shown;
        ui->onDialog = [&](QDialog *dialog) {
            auto *window = qobject_cast<frmTrace *>(dialog);
            if (!window)
                return int(QDialog::Rejected);
            shown = window->txtSheet->toPlainText();
            ui->fileNames.enqueue(db->folder() + "/追溯单");
            window->cmdPdf->click();
            return int(QDialog::Rejected);
        };
        Harvest::showTrace(nullptr, Lot);
        QCOMPARE(ui->dialogsRun, QStringList{"frmTrace"});
        for (const QString &text : {LotCode, Reason, QStringLiteral("2026-09-19"), QStringLiteral("间隔期内")})
            QVERIFY2(shown.contains(text), qPrintable(text));
        QCOMPARE(ui->fileRequests.size(), 1);
        QCOMPARE(QFileInfo(ui->fileRequests[0].path).fileName(),
                 QStringLiteral("追溯单（%1）2026-10-08.pdf").arg(LotCode));
        const QString path = db->folder() + "/追溯单.pdf";
        QCOMPARE(ui->messageTexts(), QStringList{"报表已保存为：" + path});

        const QList<QStringList> pages = PdfText::pages(path);
        QVERIFY(!pages.isEmpty());
        QCOMPARE(pages[0].value(0), QStringLiteral("果品追溯单"));
        const QString text = folded(PdfText::joined(pages));
        for (const QString &expected :
             {LotCode, Reason, QStringLiteral("沙壤土"), QStringLiteral("2026-06-05 复合肥 30"),
              QStringLiteral("2026-09-05 吡虫啉 300 14天 2026-09-19 间隔期内"),
              QStringLiteral("2026-07-01 多菌灵 250 21天 2026-07-22 已过间隔期"), QStringLiteral("2026-02-10 2026-02-11 修剪"),
              QStringLiteral("HGZ2026001 2026-09-16 500 城东超市"), QStringLiteral("HGZ2026002 2026-09-18 300 鲜果公司"),
              QStringLiteral("800 公斤"), QStringLiteral("剩余数量: 400 公斤"), QStringLiteral("第 1 "),
              QStringLiteral("李四 2026-09-15 300.5 公斤"), QStringLiteral("合计计件：12，48 筐，300.5 公斤")})
            QVERIFY2(text.contains(folded(expected)), qPrintable(expected));
        // Nothing of the other plot, the year before or after the harvest.
        for (const QString &absent : {QStringLiteral("钾肥"), QStringLiteral("2025-"), QStringLiteral("清园"),
                                      QStringLiteral("2026-09-16 多菌灵"), QStringLiteral("2026-04-01")})
            QVERIFY2(!text.contains(folded(absent)), qPrintable(absent));
    }

    void previewShowsThePages()
    {
        fillSeason(*db);
        const std::optional<Trace::Sheet> sheet = Trace::sheetOf(Lot);
        QVERIFY(sheet);
        frmTrace window(*sheet);
        int pages = 0;
        ui->onDialog = [&](QDialog *dialog) {
            auto *preview = qobject_cast<ReportPreview *>(dialog);
            if (!preview)
                return int(QDialog::Rejected);
            preview->show();
            pages = preview->findChild<QAction *>("cmdPrint") ? preview->pageCount() : -1;
            return int(QDialog::Rejected);
        };
        window.cmdPreview->click();
        QCOMPARE(ui->dialogsRun, QStringList{"TraceSheet"});
        QVERIFY(pages >= 1);

        // A long season runs over several pages, each numbered.
        for (int i = 0; i < 120; ++i)
            insert(*db, Kind::SF, QStringLiteral("m%1").arg(i, 3, 10, QLatin1Char('0')),
                   {{"sfydid", "1001"}, {"sfflName", "叶面肥"}, {"sfsl", i}, {"sfdate", "2026-05-01"}});
        const std::optional<Trace::Sheet> longer = Trace::sheetOf(Lot);
        QVERIFY(longer);
        const QString path = db->folder() + "/long.pdf";
        QVERIFY(Reports::savePdf(path, "t", [&](QPagedPaintDevice &d) { return Trace::print(*longer, d, Clock::now()); })
                    .isEmpty());
        const QList<QStringList> printed = PdfText::pages(path);
        QVERIFY(printed.size() >= 3);
        // (pdftotext gives 页 back as the radical ⻚, which NFKC leaves as it is.)
        QVERIFY(printed.last().join(' ').contains(QStringLiteral("第 %1 ").arg(printed.size())));
        QVERIFY(printed.last().join(' ').contains(QStringLiteral(",共 %1 ").arg(printed.size())));
        QVERIFY(folded(PdfText::joined(printed)).contains(folded(QStringLiteral("HGZ2026002"))));
    }

    void searchKey_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key");
        QTest::newRow("number") << "HGZ2026001" << "HGZ2026001";
        QTest::newRow("blanks and a line end") << "  HGZ2026001 \r\n" << "HGZ2026001";
        QTest::newRow("QR text") << "食用农产品承诺达标合格证\n产品名称：苹果（红富士）\n数量：500公斤\n合格证编号：HGZ2026001\n产地：山东省烟台市"
                                 << "HGZ2026001";
        QTest::newRow("QR text, plain colon") << "合格证编号:HGZ2026002\r\n开具日期:2026-09-18" << "HGZ2026002";
        QTest::newRow("QR text, blank after colon") << "承诺达标合格证\n合格证编号： HGZ2026002\n" << "HGZ2026002";
        QTest::newRow("lot code") << "东园-20260915-01" << "东园-20260915-01";
        QTest::newRow("empty lines first") << "\n\n  东园-20260915-01\n" << "东园-20260915-01";
        QTest::newRow("nothing") << " \n " << "";
    }
    void searchKey()
    {
        QFETCH(QString, typed);
        QFETCH(QString, key);
        QCOMPARE(Trace::searchKey(typed), key);
    }

    // One lot found opens its sheet; a certificate of two lots lists them; nothing found is said.
    void search_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed"); // lot codes listed to choose from
        QTest::addColumn<QString>("opened");     // the lot whose sheet opened
        QTest::addColumn<QString>("message");
        QTest::newRow("certificate of one lot") << "HGZ2026001" << QStringList{} << Lot << "";
        QTest::newRow("its number in other letter case") << "hgz2026001" << QStringList{} << Lot << "";
        QTest::newRow("its QR text") << "食用农产品承诺达标合格证\n合格证编号：HGZ2026001\n数量：500公斤"
                                     << QStringList{} << Lot << "";
        QTest::newRow("certificate of two lots")
            << "HGZ2026002" << QStringList{"东园-20260915-01", "西园-20260915-01"} << "" << "";
        QTest::newRow("lot code") << "西园-20260915-01" << QStringList{} << "c2" << "";
        QTest::newRow("unknown") << "HGZ1999" << QStringList{} << ""
                                 << "没有找到合格证编号或批次编号为“HGZ1999”的记录。";
        QTest::newRow("empty") << "  " << QStringList{} << "" << "请输入合格证编号或批次编号。";
    }
    void search()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        QFETCH(QString, opened);
        QFETCH(QString, message);
        fillSeason(*db);
        QString sheetOf;
        ui->onDialog = [&](QDialog *dialog) {
            if (auto *window = qobject_cast<frmTrace *>(dialog))
                sheetOf = window->sheet().lotId;
            return int(QDialog::Rejected);
        };
        frmTraceSearch window;
        window.txtCode->setPlainText(typed);
        window.cmdFind->click();
        QCOMPARE(sheetOf, opened);
        QCOMPARE(ui->messageTexts(), message.isEmpty() ? QStringList{} : QStringList{message});
        QStringList codes;
        for (int r = 0; r < window.grdLots->rowCount(); ++r)
            codes << window.grdLots->item(r, 0)->text();
        QCOMPARE(codes, listed);
        QCOMPARE(window.grdLots->isVisibleTo(&window), !listed.isEmpty());
        if (listed.isEmpty())
            return;
        // The lot chosen opens.
        QVERIFY(window.lblFound->text().contains("2 个批次"));
        window.grdLots->selectRow(1);
        QVERIFY(window.cmdShow->isEnabled());
        window.cmdShow->click();
        QCOMPARE(sheetOf, QStringLiteral("c2"));
    }

    // A scanner types the QR text line by line, each with an Enter: the search waits for the last line.
    void scannedQrText()
    {
        fillSeason(*db);
        QString sheetOf;
        ui->onDialog = [&](QDialog *dialog) {
            if (auto *window = qobject_cast<frmTrace *>(dialog))
                sheetOf = window->sheet().lotId;
            return int(QDialog::Rejected);
        };
        frmTraceSearch window;
        showActive(&window);
        for (const char *line : {"食用农产品承诺达标合格证", "产品名称：苹果", "合格证编号：HGZ2026001", "产地：山东"}) {
            // Key by key, each carrying its character, as the scanner's keyboard sends them.
            for (const QChar c : QString::fromUtf8(line))
                QTest::sendKeyEvent(QTest::Click, window.txtCode, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::keyClick(window.txtCode, Qt::Key_Return);
        }
        QVERIFY(ui->messages.isEmpty());
        QVERIFY(sheetOf.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(sheetOf, Lot, 5000);
        QCOMPARE(ui->dialogsRun, QStringList{"frmTrace"});
        // The next scan replaces the text.
        QCOMPARE(window.txtCode->textCursor().selectedText().isEmpty(), false);
    }

    void certificateOfAMissingLot()
    {
        fillSeason(*db);
        db->exec("insert into hgzb (hgzID, hgzdate) values ('HGZ2026009', '2026-09-20')");
        db->exec("insert into hgzcs values ('h9', 'HGZ2026009', 'gone', '旧园-20260920-01', 50)");
        frmTraceSearch window;
        window.txtCode->setPlainText("HGZ2026009");
        QVERIFY(!window.find());
        QVERIFY(ui->dialogsRun.isEmpty());
        QCOMPARE(ui->messageTexts(), QStringList{"合格证“HGZ2026009”所含的批次“旧园-20260920-01”已不存在。"});
    }

    // The harvest form's 追溯 button and the menu entry 追溯查询.
    void formButtonAndMenu()
    {
        fillSeason(*db);
        frmMain main;
        ui->onDialog = [&](QDialog *) { return int(QDialog::Rejected); };
        main.menuEntry("zscx")->trigger();
        QCOMPARE(ui->dialogsRun, QStringList{"frmTraceSearch"});

        ui->clear();
        session().requestModify(Kind::CS, Lot);
        Entry::EntryForm form(Kind::CS, &main);
        QPushButton *trace = child<QPushButton>(&form, "CmdTrace");
        QVERIFY(trace->isEnabled());
        QString sheetOf;
        ui->onDialog = [&](QDialog *dialog) {
            if (auto *window = qobject_cast<frmTrace *>(dialog))
                sheetOf = window->sheet().lotId;
            return int(QDialog::Rejected);
        };
        trace->click();
        QCOMPARE(sheetOf, Lot);

        // An ordinary user, who may issue certificates, looks them up as well.
        session().CurrentUserRight = OrdinaryRight;
        ui->clear();
        ui->onDialog = [&](QDialog *) { return int(QDialog::Rejected); };
        Harvest::openTraceSearch(&main);
        QCOMPARE(ui->dialogsRun, QStringList{"frmTraceSearch"});
    }
};

QTEST_MAIN(TestTrace)
#include "tst_trace.moc"
