// 产量分析: per plot and per variety, a season beside the one before: kilograms, per mu, per tree, lots and
// income per kilogram, worked out by hand below; the chart's series; the export; the menu entry. And the
// harvest column of 园地收支分析.
#include "analysis/analysistable.h"
#include "analysis/frmydsz.h"
#include "data/recordnotices.h"
#include "formtest.h"
#include "harvest/frmclfx.h"
#include "harvest/yield.h"
#include "recordfixture.h"
#include "shell/clock.h"
#include "shell/csvexport.h"
#include "shell/frmmain.h"
#include "shell/session.h"

#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

namespace {

using RecordFixture::insert;

// 东园 (1001: 2.5 亩, 100 棵), 西园 (1002: 4 亩, 200 棵, grafted with 红富士 on 嘎啦), 北园 (1003: 2 亩, 50 棵), 空园
// (1004, no lots) and the lots of a deleted plot 旧园. 2024: 东园 300 kg. 2025: 东园 1000 + 500 kg, 西园 1600 kg.
// 2026: 东园 1200 kg (copied no area nor trees: the plot's count), 西园 2000 kg 嘎啦 + 400 kg 红富士, 北园 300 kg,
// 旧园 100 kg on 1 亩 and 10 trees. Income: 东园 6000 in 2025 and 9000 + 600 in 2026, 西园 7200 in 2026,
// 空园 500 in 2026.
void fillHarvests(TestDatabase &db)
{
    insert(db, Kind::YD, "1001", {{"ydName", "东园"}, {"ydmz", 2.5}, {"ydsl", 100}, {"ydpz", "红富士"}});
    insert(db, Kind::YD, "1002", {{"ydName", "西园"}, {"ydmz", 4}, {"ydsl", 200}, {"ydpz", "嘎啦"}});
    insert(db, Kind::YD, "1003", {{"ydName", "北园"}, {"ydmz", 2}, {"ydsl", 50}, {"ydpz", "红富士"}});
    insert(db, Kind::YD, "1004", {{"ydName", "空园"}, {"ydmz", 1}, {"ydsl", 30}, {"ydpz", "红富士"}});
    const auto cs = [&db](const char *id, const char *plot, const char *name, const char *variety, double area,
                          double trees, double kg, const char *date) {
        insert(db, Kind::CS, id, {{"csydid", plot}, {"csydName", name}, {"cspz", variety}, {"csydmz", area},
                                  {"csydsl", trees}, {"cssl", kg}, {"csdate", date},
                                  {"cscode", QString::fromUtf8(name) + "-" + QString::fromUtf8(id)}});
    };
    cs("c0", "1001", "东园", "红富士", 2.5, 100, 300, "2024-10-01");
    cs("c1", "1001", "东园", "红富士", 2.5, 100, 1000, "2025-09-10");
    cs("c2", "1001", "东园", "红富士", 2.5, 100, 500, "2025-12-31");
    cs("c3", "1002", "西园", "嘎啦", 4, 200, 1600, "2025-08-20");
    cs("c4", "1001", "东园", "红富士", 0, 0, 1200, "2026-01-01");
    cs("c5", "1002", "西园", "嘎啦", 4, 200, 2000, "2026-08-25");
    cs("c6", "1002", "西园", "红富士", 4, 200, 400, "2026-09-01");
    cs("c7", "1003", "北园", "红富士", 2, 50, 300, "2026-09-10");
    cs("c8", "9999", "旧园", "嘎啦", 1, 10, 100, "2026-09-01");
    const auto sr = [&db](const char *id, const char *plot, const char *name, const char *variety, double amount,
                          const char *date) {
        insert(db, Kind::SR, id, {{"srydid", plot}, {"srydName", name}, {"srydpz", variety}, {"srje", amount},
                                  {"srdate", date}});
    };
    sr("r1", "1001", "东园", "红富士", 6000, "2025-11-01");
    sr("r2", "1001", "东园", "红富士", 9000, "2026-10-10");
    sr("r3", "1001", "东园", "红富士", 600, "2026-12-31");
    sr("r4", "1002", "西园", "嘎啦", 7200, "2026-09-30");
    sr("r5", "1004", "空园", "红富士", 500, "2026-06-01");
}

int rowOf(const QAbstractItemModel *model, const QString &first)
{
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString() == first)
            return r;
    return -1;
}

QStringList rowTexts(const QAbstractItemModel *model, const QString &first)
{
    const int r = rowOf(model, first);
    if (r < 0)
        return {QStringLiteral("no row ") + first};
    QStringList texts;
    for (int c = 1; c < model->columnCount(); ++c)
        texts << model->index(r, c).data().toString();
    return texts;
}

QStringList words(const char *texts)
{
    // "-" stands for an empty cell.
    QStringList list = QString::fromUtf8(texts).split(QLatin1Char(' '));
    for (QString &w : list)
        if (w == QLatin1String("-"))
            w.clear();
    return list;
}

// Each category's values in each bar set of the chart, by category name.
QMap<QString, QList<double>> chartValues(YieldChartView *view, QStringList *sets)
{
    QMap<QString, QList<double>> values;
    const QStringList &categories = view->data().categories;
    for (QAbstractSeries *series : view->chart()->series())
        if (auto *bars = qobject_cast<QBarSeries *>(series))
            for (QBarSet *set : bars->barSets()) {
                *sets << set->label();
                for (int i = 0; i < set->count(); ++i)
                    values[categories.value(i)] << set->at(i);
            }
    return values;
}

} // namespace

class TestYield : public FormTest {
    Q_OBJECT
private slots:
    void init()
    {
        FormTest::init();
        session().CurrentUserRight = AdministratorRight;
    }

    void table_data()
    {
        QTest::addColumn<bool>("byVariety");
        QTest::addColumn<QString>("line");
        // 产量 2025 2026, 亩产 2025 2026, 株产 2025 2026, 批次 2025 2026, 每公斤收入 2025 2026
        QTest::addColumn<QStringList>("expected");
        // 1500 kg on 2.5 亩 and 100 trees, 6000 元; 1200 kg on the plot's own 2.5 亩, (9000 + 600) / 1200.
        QTest::newRow("东园") << false << "东园" << words("1500 1200 600 480 15 12 2 1 4.00 8.00");
        // 2000 + 400 kg on 4 亩 and 200 trees; no income in 2025.
        QTest::newRow("西园, two varieties") << false << "西园" << words("1600 2400 400 600 8 12 1 2 - 3.00");
        QTest::newRow("北园, no 2025 lots, no income") << false << "北园" << words("- 300 - 150 - 6 - 1 - -");
        QTest::newRow("deleted plot") << false << "旧园（园地已不存在）" << words("- 100 - 100 - 10 - 1 - -");
        // 3100 / 6.5 亩, 3100 / 300 棵; 4000 / (2.5 + 4 + 2 + 1) 亩, 4000 / 360 棵; income 16800 over the
        // 3600 kg of the plots with income.
        QTest::newRow("total") << false << "合计" << words("3100 4000 476.92 421.05 10.33 11.11 3 5 4.00 4.67");
        // 1200 (东园) + 400 (西园) + 300 (北园) kg on 2.5 + 4 + 2 亩 and 100 + 200 + 50 trees; income: 东园's 9600
        // and 400 / 2400 of 西园's 7200, over the 1600 kg of those two (北园 recorded none; 空园's harvested nothing).
        QTest::newRow("红富士") << true << "红富士" << words("1500 1900 600 223.53 15 5.43 2 3 4.00 6.75");
        // 2000 (西园) + 100 (旧园) kg on 4 + 1 亩, 200 + 10 trees; 2000 / 2400 of 西园's 7200 over its 2000 kg.
        QTest::newRow("嘎啦") << true << "嘎啦" << words("1600 2100 400 420 8 10 1 2 - 3.00");
        QTest::newRow("total by variety")
            << true << "合计" << words("3100 4000 476.92 421.05 10.33 11.11 3 5 4.00 4.67");
    }
    void table()
    {
        QFETCH(bool, byVariety);
        QFETCH(QString, line);
        QFETCH(QStringList, expected);
        fillHarvests(*db);
        frmCLFX window;
        QVERIFY(window.reload());
        window.cboSeason->setCurrentIndex(window.cboSeason->findData(2026));
        window.spnEarlier->setValue(1);
        (byVariety ? window.optByVariety : window.optByPlot)->click();
        QCOMPARE(window.model->headerData(0, Qt::Horizontal).toString(),
                 byVariety ? QStringLiteral("品种") : QStringLiteral("园地名称"));
        QCOMPARE(window.model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("2025年产量(kg)"));
        QCOMPARE(window.model->headerData(4, Qt::Horizontal).toString(), QStringLiteral("2026年亩产(kg/亩)"));
        QCOMPARE(rowTexts(window.model, line), expected);
        QVERIFY(ui->messages.isEmpty());
    }

    void seasonsAndLines()
    {
        fillHarvests(*db);
        frmCLFX window;
        QVERIFY(window.reload());
        QStringList seasons;
        for (int i = 0; i < window.cboSeason->count(); ++i)
            seasons << window.cboSeason->itemText(i);
        QCOMPARE(seasons, (QStringList{"2026年", "2025年", "2024年"}));
        // The newest season and the two before it, by default.
        QCOMPARE(window.table().seasons, (QList<int>{2024, 2025, 2026}));
        QCOMPARE(window.model->columnCount(), 1 + 5 * 3);
        // Plots with lots in the seasons shown, by name, the deleted plot marked, the total last; 空园 has none.
        const QAbstractItemModel *m = window.model;
        QCOMPARE(m->rowCount(), 5);
        QCOMPARE(m->index(4, 0).data().toString(), QStringLiteral("合计"));
        QVERIFY(rowOf(m, "空园") < 0);
        QVERIFY(m->index(rowOf(m, "旧园（园地已不存在）"), 0).data(Qt::FontRole).value<QFont>().italic());
        QCOMPARE(rowTexts(m, "东园").mid(0, 3), (QStringList{"300", "1500", "1200"}));
        // One season alone; a season before any lot shows empty cells.
        window.spnEarlier->setValue(0);
        window.cboSeason->setCurrentIndex(window.cboSeason->findData(2024));
        emit window.cboSeason->activated(window.cboSeason->currentIndex());
        QCOMPARE(window.table().seasons, (QList<int>{2024}));
        QCOMPARE(rowTexts(m, "东园"), words("300 120 3 1 -"));
        QCOMPARE(m->rowCount(), 2);
    }

    void chartSeries()
    {
        fillHarvests(*db);
        frmCLFX window;
        QVERIFY(window.reload());
        window.spnEarlier->setValue(1);
        QStringList sets;
        QMap<QString, QList<double>> values = chartValues(window.chtYield, &sets);
        QCOMPARE(sets, (QStringList{"2025年", "2026年"}));
        QCOMPARE(values.value("东园"), (QList<double>{600, 480}));
        QCOMPARE(values.value("西园"), (QList<double>{400, 600}));
        QCOMPARE(values.value("北园"), (QList<double>{0, 150}));
        QCOMPARE(values.value("旧园"), (QList<double>{0, 100}));
        QCOMPARE(values.size(), 4);
        QVERIFY(window.chtYield->chart()->title().contains("2025–2026"));

        window.optByVariety->click();
        sets.clear();
        values = chartValues(window.chtYield, &sets);
        QCOMPARE(values.keys(), (QStringList{"嘎啦", "红富士"}));
        QCOMPARE(values.value("嘎啦"), (QList<double>{400, 420}));
        QCOMPARE(values.value("红富士").value(0), 600.0);
        QVERIFY(qAbs(values.value("红富士").value(1) - 1900.0 / 8.5) < 1e-9);
    }

    // More lines than the chart holds: the largest harvests of the last season, the rest left out and said.
    void chartOfManyPlots()
    {
        const int count = Yield::MaxChartLines + 5;
        db->exec("BEGIN");
        for (int i = 1; i <= count; ++i) {
            const QString n = QString::number(i).rightJustified(2, QLatin1Char('0'));
            insert(*db, Kind::YD, "p" + n, {{"ydName", "园" + n}, {"ydmz", 1}});
            insert(*db, Kind::CS, "c" + n, {{"csydid", "p" + n}, {"csydName", "园" + n}, {"cssl", 10 * i},
                                            {"csdate", "2026-09-01"}, {"cscode", "园" + n + "-1"}});
        }
        db->exec("COMMIT");
        frmCLFX window;
        QVERIFY(window.reload());
        const Yield::ChartData &data = window.chtYield->data();
        QCOMPARE(data.linesLeftOut, 5);
        QCOMPARE(data.categories.size(), Yield::MaxChartLines);
        QCOMPARE(data.categories.first(), QStringLiteral("园06"));
        QCOMPARE(data.perMu.last().last(), 10.0 * count);
        QCOMPARE(window.model->rowCount(), count + 1);
    }

    void exportAndChart()
    {
        fillHarvests(*db);
        frmCLFX window;
        window.resize(900, 700);
        window.show();
        QVERIFY(window.reload());
        window.spnEarlier->setValue(1);
        const QString csv = QString::fromUtf8(Csv::contents(*window.grdYield));
        QVERIFY(csv.contains("园地名称,2025年产量(kg),2026年产量(kg),2025年亩产(kg/亩)"));
        QVERIFY(csv.contains("\r\n东园,1500,1200,600,480,15,12,2,1,4,8\r\n"));
        // The per-kilogram income is exported as computed, the per-mu figure as shown.
        QVERIFY(csv.contains(QString("合计,3100,4000,476.92,421.05,10.33,11.11,3,5,4,%1\r\n")
                                 .arg(Csv::fieldText(16800.0 / 3600.0))));

        const QString path = db->folder() + "/产量";
        ui->fileNames.enqueue(path);
        window.cmdExport->click();
        QFile file(path + ".csv");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), csv);

        ui->fileNames.enqueue(db->folder() + "/图表");
        window.cmdSaveChart->click();
        QImage image;
        QVERIFY(image.load(db->folder() + "/图表.png", "PNG"));
        QVERIFY(ui->messages.isEmpty());
    }

    void followsRecordChanges()
    {
        fillHarvests(*db);
        frmCLFX window;
        QVERIFY(window.reload());
        insert(*db, Kind::CS, "c9", {{"csydid", "1003"}, {"csydName", "北园"}, {"cssl", 100}, {"csdate", "2027-07-01"},
                                     {"cscode", "北园-x"}});
        emit RecordNotices::instance().recordsChanged(Kind::CS, RecordNotices::Change::Added, nullptr);
        QCOMPARE(window.cboSeason->itemText(0), QStringLiteral("2027年"));
        // The season chosen stays chosen.
        QCOMPARE(window.cboSeason->currentData().toInt(), 2026);
    }

    void emptyDatabase()
    {
        Clock::setSource([] { return QDateTime(QDate(2026, 5, 1), QTime(8, 0)); });
        frmCLFX window;
        QVERIFY(window.reload());
        QCOMPARE(window.cboSeason->itemText(0), QStringLiteral("2026年"));
        QCOMPARE(window.model->rowCount(), 1);
        QCOMPARE(rowTexts(window.model, "合计").join(""), QString());
        QVERIFY(window.chtYield->data().categories.isEmpty());
        QVERIFY(ui->messages.isEmpty());
        Clock::setSource({});
    }

    void menuEntry()
    {
        frmMain main;
        QVERIFY(main.menuEntry("clfx")->isEnabled());
        main.menuEntry("clfx")->trigger();
        main.menuEntry("clfx")->trigger();
        int open = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmCLFX" && w->isVisible()) {
                ++open;
                w->close();
            }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(open, 1);
        session().CurrentUserRight = OrdinaryRight;
        frmMain ordinary;
        QVERIFY(!ordinary.menuEntry("clfx")->isEnabled());
    }

    // 园地收支分析 counts each plot's kilograms beside its income: per year, in all years, since planting,
    // the deleted plot's lots in its group, in the total and in the export.
    void harvestInThePlotEconomics_data()
    {
        QTest::addColumn<int>("year"); // 0: all years; -1: since planting
        QTest::addColumn<QString>("plot");
        QTest::addColumn<QString>("kg");
        QTest::newRow("2026 东园") << 2026 << "东园" << "1200";
        QTest::newRow("2026 西园") << 2026 << "西园" << "2400";
        QTest::newRow("2026 空园") << 2026 << "空园" << "0";
        QTest::newRow("2026 deleted plot") << 2026 << "旧园（园地已不存在）" << "100";
        QTest::newRow("2026 total") << 2026 << "合计" << "4000";
        QTest::newRow("2025 total") << 2025 << "合计" << "3100";
        QTest::newRow("all years 东园") << 0 << "东园" << "3000";
        QTest::newRow("all years total") << 0 << "合计" << "7400";
        QTest::newRow("since planting 东园") << -1 << "东园" << "3000";
        QTest::newRow("since planting total") << -1 << "合计" << "7400";
    }
    void harvestInThePlotEconomics()
    {
        QFETCH(int, year);
        QFETCH(QString, plot);
        QFETCH(QString, kg);
        fillHarvests(*db);
        frmYDSZ window;
        QVERIFY(window.reload());
        if (year < 0)
            window.optSincePlanting->click();
        else
            QVERIFY(window.showYear(year ? std::optional<int>(year) : std::nullopt));
        const QString header = year < 0 ? QStringLiteral("累计采收(kg)") : QStringLiteral("采收(kg)");
        int column = -1;
        for (int c = 0; c < window.model->columnCount(); ++c)
            if (window.model->headerData(c, Qt::Horizontal).toString() == header)
                column = c;
        QVERIFY(column > 0);
        // Beside the income.
        QVERIFY(window.model->headerData(column - 1, Qt::Horizontal).toString().contains("收入"));
        const int row = rowOf(window.model, plot);
        QVERIFY(row >= 0);
        QCOMPARE(window.model->index(row, column).data().toString(), kg);
        // Kilograms are no money: the profit is the income less the cost alone.
        if (year == 2026 && plot == "东园")
            QCOMPARE(window.model->index(row, column + 1).data().toString(), QStringLiteral("9600.00"));
        const QStringList csv = QString::fromUtf8(Csv::contents(*window.grdPlots)).split("\r\n");
        QVERIFY(csv.value(0).contains(header));
        QCOMPARE(csv.value(row + 1).split(',').value(column), kg);
        QVERIFY(ui->messages.isEmpty());
    }
};

QTEST_MAIN(TestYield)
#include "tst_yield.moc"
