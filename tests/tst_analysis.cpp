// The economics window (yearly and since-planting tables, the chart's series, saving the chart) and the stock
// window (remainders, over-applied purchases, the "only what is left" filter), on a small fixture whose
// figures are worked out by hand below; and their menu entries.
#include "analysis/analysistable.h"
#include "analysis/frmnzkc.h"
#include "analysis/frmydsz.h"
#include "analysis/plotchart.h"
#include "data/recordnotices.h"
#include "formtest.h"
#include "recordfixture.h"
#include "shell/csvexport.h"
#include "shell/frmmain.h"
#include "shell/session.h"
#include "testdatabase.h"

#include <QBarSet>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedBarSeries>
#include <QTableView>
#include <QtTest>

namespace {

// Plots 东园 (planted 2022, 1200 元), 西园 (planted 2023 with a typed date, 500 元), 空园 (no records) and
// the records of a deleted plot 旧园. Dates straddle the turns of the years.
void fillPlots(TestDatabase &db)
{
    using RecordFixture::insert;
    // 东园's planting cost is ydje plus ydfy, 1000 + 200 = 1200, as the all-years rows expect. Its
    // 2.5 亩 and 100 trees are what the per-亩 and per-棵 columns divide by.
    insert(db, Kind::YD, "1001", {{"ydName", "东园"}, {"ydmz", 2.5}, {"ydsl", 100}, {"ydje", 1000}, {"ydfy", 200},
                                  {"yddate", "2022-03-10"}});
    // The date uses slashes and an unpadded month and day, yet it must still count as 2023: the
    // 2023 rows put 西园's 500 元 planting cost in that year.
    insert(db, Kind::YD, "1002", {{"ydName", "西园"}, {"ydmz", 4}, {"ydsl", 200}, {"ydje", 500}, {"ydfy", 0},
                                  {"yddate", "2023/4/1"}});
    // 空园 has an area and a tree count but no amounts. It adds 1 亩 and 40 trees to the totals (7.5
    // and 340), while every money column of its own row stays 0.00.
    insert(db, Kind::YD, "1003", {{"ydName", "空园"}, {"ydmz", 1}, {"ydsl", 40}, {"yddate", "2024-01-01"}});

    // These are fertilizer costs tied to a plot through sfydid.
    const auto sf = [&db](const char *id, const char *plot, const char *name, double amount, const char *date) {
        insert(db, Kind::SF, id, {{"sfydid", plot}, {"sfydName", name}, {"sfje", amount}, {"sfdate", date}});
    };
    // s1 on 2023-12-31 and s2 on 2024-01-01 sit either side of the year's turn. The 2023 row of 东园
    // holds only the 300 and the 2024 row only the 150.25.
    sf("s1", "1001", "东园", 300, "2023-12-31");
    sf("s2", "1001", "东园", 150.25, "2024-01-01");
    sf("s3", "1002", "西园", 80, "2024-6-15");
    // 9999 is no stored plot. s4, y2 and r3 therefore form the orphan group 旧园（园地已不存在）: 50 施肥 and
    // 100 收入 in 2024, and 30 用药 in 2023.
    sf("s4", "9999", "旧园", 50, "2024-02-02");
    insert(db, Kind::SY, "y1", {{"syydid", "1001"}, {"syydName", "东园"}, {"syje", 120.5}, {"sydate", "2024-03-03"}});
    insert(db, Kind::SY, "y2", {{"syydid", "9999"}, {"syydName", "旧园"}, {"syje", 30}, {"sydate", "2023-05-05"}});
    // q1 falls on the last day of 2024 and q2 on the first of 2025. This gives 其他 cost to both
    // years, and q2 is the only reason 2025 appears among the years.
    insert(db, Kind::QT, "q1", {{"qtydid", "1002"}, {"qtydName", "西园"}, {"qtfy", 200}, {"qtstartdate", "2024-12-31"}});
    insert(db, Kind::QT, "q2", {{"qtydid", "1001"}, {"qtydName", "东园"}, {"qtfy", 100}, {"qtstartdate", "2025-01-01"}});
    const auto sr = [&db](const char *id, const char *plot, const char *name, double amount, const char *date) {
        insert(db, Kind::SR, id, {{"srydid", plot}, {"srydName", name}, {"srje", amount}, {"srdate", date}});
    };
    // r4 brings 东园 500 of income in 2023. By the end of that year it has spent 1500 against 500
    // earned, so its payback only comes in 2024.
    sr("r1", "1001", "东园", 2000, "2024-09-01");
    sr("r2", "1002", "西园", 400, "2024-10-10");
    sr("r3", "9999", "旧园", 100, "2024-11-11");
    sr("r4", "1001", "东园", 500, "2023-08-08");
}

// Fertilizers: 尿素 100 kg at 2.5 (42.5 used), 复合肥 50 kg at 4 (60 used: over-applied), 有机肥 20 kg at 10
// (used up), and 15 kg used of a deleted purchase of 40 kg 钾肥 at 3. Pesticides: 吡虫啉 10 瓶 at 12, 3 used;
// two purchases of 多菌灵, 8 瓶 at 2.8 of which 5 used and 6 瓶 at 4.19 unused, so that applications counted
// against a name rather than their purchase would leave the wrong remainders.
void fillStock(TestDatabase &db)
{
    using RecordFixture::insert;
    // Fertilizer purchases store no unit, yet the expected stock rows show 公斤 for them.
    insert(db, Kind::FL, "2001", {{"flName", "尿素"}, {"flzl", "无机肥料"}, {"flsl", 100}, {"fldj", 2.5},
                                  {"fldate", "2024-03-01"}});
    insert(db, Kind::FL, "2002", {{"flName", "复合肥"}, {"flzl", "混合肥料"}, {"flsl", 50}, {"fldj", 4},
                                  {"fldate", "2024-03-02"}});
    insert(db, Kind::FL, "2003", {{"flName", "有机肥"}, {"flzl", "有机肥料"}, {"flsl", 20}, {"fldj", 10},
                                  {"fldate", "2024-03-03"}});
    // Each application repeats its purchase's name, bought quantity and price. sfflid names the
    // purchase whose remainder it lowers.
    const auto sf = [&db](const char *id, const char *purchase, const char *name, double bought, double price,
                          double used) {
        insert(db, Kind::SF, id, {{"sfflid", purchase}, {"sfflName", name}, {"sfflsl", bought}, {"sffldj", price},
                                  {"sfsl", used}});
    };
    sf("a1", "2001", "尿素", 100, 2.5, 30);
    sf("a2", "2001", "尿素", 100, 2.5, 12.5);
    // 60 applied of 50 bought leaves −10. The row is expected in red, valued at 0.00 rather than a
    // negative amount, and still listed when only what is left is shown.
    sf("a3", "2002", "复合肥", 50, 4, 60);
    sf("a4", "2003", "有机肥", 20, 10, 20);
    // 2999 is no stored purchase. The row 钾肥（购买记录已不存在） is built from the application alone: 40 −
    // 15 = 25 left at 3 = 75.00.
    sf("a5", "2999", "钾肥", 40, 3, 15);
    insert(db, Kind::NY, "3001", {{"nyName", "吡虫啉"}, {"nyzl", "杀虫剂"}, {"nydw", "瓶"}, {"nysl", 10}, {"nydj", 12},
                                  {"nydate", "2024-04-01"}});
    // b1 carries no synysl or synydj. The expected 吡虫啉 row still reads 10 bought at 12.00.
    insert(db, Kind::SY, "b1", {{"synyid", "3001"}, {"synyName", "吡虫啉"}, {"sysl", 3}});
    insert(db, Kind::NY, "3002", {{"nyName", "多菌灵"}, {"nyzl", "杀菌剂"}, {"nydw", "瓶"}, {"nysl", 8}, {"nydj", 2.8},
                                  {"nydate", "2024-05-01"}});
    // This is a second purchase under the same name at another date and price. The stock tests
    // tell the two rows apart by their purchase date.
    insert(db, Kind::NY, "3003", {{"nyName", "多菌灵"}, {"nyzl", "杀菌剂"}, {"nydw", "瓶"}, {"nysl", 6}, {"nydj", 4.19},
                                  {"nydate", "2024-05-02"}});
    insert(db, Kind::SY, "b2", {{"synyid", "3002"}, {"synyName", "多菌灵"}, {"synysl", 8}, {"synydj", 2.8}, {"sysl", 5}});
}

// The row whose first column shows `first` (and, where given, whose third shows `third`: a purchase date).
int rowOf(const QAbstractItemModel *model, const QString &first, const QString &third = {})
{
    // The scan returns the first matching row, or -1 if none matches. An empty `third` matches any
    // date, which is how a deleted purchase, whose date cell is blank, is found by its name alone.
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->index(r, 0).data().toString() == first
            && (third.isEmpty() || model->index(r, 2).data().toString() == third))
            return r;
    return -1;
}

// The row's texts from column 1 on, leaving out the name that found it.
QStringList rowTexts(const QAbstractItemModel *model, const QString &first, const QString &third = {})
{
    const int r = rowOf(model, first, third);
    // A missing row yields a one-item list naming it. A failing QCOMPARE then shows which row was
    // absent rather than an empty list.
    if (r < 0)
        return {QStringLiteral("no row ") + first};
    QStringList texts;
    for (int c = 1; c < model->columnCount(); ++c)
        texts << model->index(r, c).data().toString();
    return texts;
}

// The chart's values as its series hold them: one list per cost bar set, then the income line.
QList<QList<double>> seriesValues(PlotChartView *view, QStringList *names = nullptr)
{
    // The lists follow the order of chart()->series(), and within the stacked series the order of
    // its bar sets. Callers therefore expect 种植成本, 施肥, 用药, 其他工作, 人工 and then 收入.
    QList<QList<double>> values;
    for (QAbstractSeries *series : view->chart()->series()) {
        if (auto *bars = qobject_cast<QStackedBarSeries *>(series)) {
            for (QBarSet *set : bars->barSets()) {
                QList<double> v;
                // Entry i of a bar set is the value of category i, so each list lines up with
                // data().categories.
                for (int i = 0; i < set->count(); ++i)
                    v << set->at(i);
                values << v;
                if (names)
                    *names << set->label();
            }
        } else if (auto *line = qobject_cast<QLineSeries *>(series)) {
            QList<double> v;
            // Only the y values are kept. The x of each point is its category position.
            for (const QPointF &p : line->points())
                v << p.y();
            values << v;
            if (names)
                *names << line->name();
        }
    }
    return values;
}

using Numbers = QList<double>;

} // namespace

// Records go into the db member from FormTest. ui->messages collects the messages the windows
// would have shown, so a test that ends with it empty has passed without any message.
class TestAnalysis : public FormTest {
    Q_OBJECT
private:
private slots:
    // The expected strings are the table's display texts: money with two decimals, area and trees
    // as stored, and 采收 as a bare count.
    void yearlyTable_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("plot");
        // 面积 棵数 种植 施肥 用药 其他 人工 总成本 收入 采收 利润 每亩 每棵 (no lots here: tst_yield counts them)
        QTest::addColumn<QStringList>("expected");
        const auto row = [](const char *texts) { return QString::fromUtf8(texts).split(QLatin1Char(' ')); };
        // For 2024 东园: s2 150.25 + y1 120.50 = 270.75 cost. 2000 − 270.75 = 1729.25 profit, ÷ 2.5
        // 亩 = 691.70, and ÷ 100 trees = 17.2925, shown as 17.29.
        QTest::newRow("2024 东园") << 2024 << "东园"
                                 << row("2.5 100 0.00 150.25 120.50 0.00 0.00 270.75 2000.00 0 1729.25 691.70 17.29");
        QTest::newRow("2024 西园, typed dates") << 2024 << "西园"
                                              << row("4 200 0.00 80.00 0.00 200.00 0.00 280.00 400.00 0 120.00 30.00 0.60");
        QTest::newRow("2024 no records") << 2024 << "空园"
                                         << row("1 40 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0 0.00 0.00 0.00");
        // The orphan row leaves area, trees and both per-unit columns blank, since it has no plot
        // to divide by.
        QTest::newRow("2024 deleted plot") << 2024 << "旧园（园地已不存在）"
                                           << QStringList{"", "", "0.00", "50.00", "0.00", "0.00", "0.00", "50.00",
                                                          "100.00", "0", "50.00", "", ""};
        // In 2024, 施肥 is 150.25 + 80 + 50 = 280.25 and cost is 600.75 against 2500 income, for
        // 1899.25 profit. That gives 1899.25 ÷ 7.5 = 253.23 per 亩 and ÷ 340 = 5.59 per tree. The
        // orphan's money counts, but it adds no area or trees.
        QTest::newRow("2024 total") << 2024 << "合计"
                                    << row("7.5 340 0.00 280.25 120.50 200.00 0.00 600.75 2500.00 0 1899.25 253.23 5.59");
        QTest::newRow("2023 东园") << 2023 << "东园"
                                 << row("2.5 100 0.00 300.00 0.00 0.00 0.00 300.00 500.00 0 200.00 80.00 2.00");
        // 西园 is planted in 2023 and earns nothing that year: −500 ÷ 4 = −125.00 per 亩 and ÷ 200 =
        // −2.50 per tree.
        QTest::newRow("2023 planting of 西园") << 2023 << "西园"
                                             << row("4 200 500.00 0.00 0.00 0.00 0.00 500.00 0.00 0 -500.00 -125.00 -2.50");
        QTest::newRow("2025 new year's day") << 2025 << "东园"
                                           << row("2.5 100 0.00 0.00 0.00 100.00 0.00 100.00 0.00 0 -100.00 -40.00 -1.00");
        // Year 0 selects the all-years entry. 东园 has 1200 planting, 300 + 150.25 施肥, 120.5 用药 and
        // 100 其他, so 1870.75 against 2500. That is 629.25 profit, 251.70 per 亩 and 6.29 per tree.
        QTest::newRow("all years 东园") << 0 << "东园"
                                      << row("2.5 100 1200.00 450.25 120.50 100.00 0.00 1870.75 2500.00 0 629.25 251.70 6.29");
        QTest::newRow("all years 西园") << 0 << "西园"
                                      << row("4 200 500.00 80.00 0.00 200.00 0.00 780.00 400.00 0 -380.00 -95.00 -1.90");
        // Over all years the orphan also carries y2's 30 用药, so its cost is 80 against 100 income.
        QTest::newRow("all years deleted plot") << 0 << "旧园（园地已不存在）"
                                              << QStringList{"", "", "0.00", "50.00", "30.00", "0.00", "0.00", "80.00",
                                                             "100.00", "0", "20.00", "", ""};
        // All-years totals: planting 1200 + 500 = 1700, and 用药 adds the orphan's 30 to 120.5.
        // Profit is 3000 − 2730.75 = 269.25, which gives 35.90 per 亩 and 0.79 per tree.
        QTest::newRow("all years total")
            << 0 << "合计" << row("7.5 340 1700.00 580.25 150.50 300.00 0.00 2730.75 3000.00 0 269.25 35.90 0.79");
    }
    void yearlyTable()
    {
        QFETCH(int, year);
        QFETCH(QString, plot);
        QFETCH(QStringList, expected);
        fillPlots(*db);
        frmYDSZ window;
        QVERIFY(window.reload());
        // Years are found by their item data, and the all-years entry carries 0.
        const int index = window.cboYear->findData(year);
        QVERIFY(index >= 0);
        window.cboYear->setCurrentIndex(index);
        // QComboBox::setCurrentIndex does not emit activated, which follows only a user's choice.
        // The test emits it itself so that the window rebuilds the table for that year.
        emit window.cboYear->activated(index);
        QCOMPARE(rowTexts(window.model, plot), expected);
        QVERIFY(ui->messages.isEmpty());
    }

    void tableRowsAndMarks()
    {
        fillPlots(*db);
        frmYDSZ window;
        QVERIFY(window.reload());
        QStringList years;
        for (int i = 0; i < window.cboYear->count(); ++i)
            years << window.cboYear->itemText(i);
        // The years run newest first after the all-years entry. 2025 is there only because of q2.
        QCOMPARE(years, (QStringList{"全部年份", "2025年", "2024年", "2023年", "2022年"}));
        const QAbstractItemModel *m = window.model;
        QStringList names;
        for (int r = 0; r < m->rowCount(); ++r)
            names << m->index(r, 0).data().toString();
        // Plots by name as the database orders them, the orphan group after them, the total last.
        QCOMPARE(names.size(), 5);
        QCOMPARE(names.mid(3), (QStringList{"旧园（园地已不存在）", "合计"}));
        QVERIFY(names.mid(0, 3).contains("空园"));
        // By the order checked just above, row 3 is the orphan group: italic and with a tooltip.
        // Row 4 is the bold total.
        const QModelIndex orphan = m->index(3, 0);
        QVERIFY(orphan.data(Qt::FontRole).value<QFont>().italic());
        QVERIFY(!orphan.data(Qt::ToolTipRole).toString().isEmpty());
        QVERIFY(m->index(4, 0).data(Qt::FontRole).value<QFont>().bold());
        // A loss is red, a gain is not.
        const int profit = 11;
        const QColor red = m->index(rowOf(m, "西园"), profit).data(Qt::ForegroundRole).value<QBrush>().color();
        QCOMPARE(red, QColor(0xC0, 0, 0));
        // A gain is expected to carry no foreground value at all, not merely a colour other than
        // red.
        QVERIFY(!m->index(rowOf(m, "东园"), profit).data(Qt::ForegroundRole).isValid());
    }

    void sincePlanting_data()
    {
        QTest::addColumn<QString>("plot");
        QTest::addColumn<QStringList>("expected"); // 面积 棵数 种植年份 累计成本 累计收入 累计采收 累计利润 回本年份
        // The expected years fit the first year in which running income passes running cost. 东园
        // has spent 1200 by 2022, 1500 against 500 by 2023, and 1770.75 against 2500 by 2024.
        QTest::newRow("paid back in its third year")
            << "东园" << QStringList{"2.5", "100", "2022", "1870.75", "2500.00", "0", "629.25", "2024"};
        QTest::newRow("not yet") << "西园" << QStringList{"4", "200", "2023", "780.00", "400.00", "0", "-380.00", "未回本"};
        // With nothing spent or earned the running totals never pass each other, so 未回本. The
        // planting year comes from yddate alone.
        QTest::newRow("no records") << "空园" << QStringList{"1", "40", "2024", "0.00", "0.00", "0", "0.00", "未回本"};
        // The orphan spends 30 in 2023 and by 2024 has spent 80 against 100 earned.
        QTest::newRow("deleted plot") << "旧园（园地已不存在）"
                                      << QStringList{"", "", "", "80.00", "100.00", "0", "20.00", "2024"};
        // The orchard as a whole has spent 2030 against 500 by 2023, and 2630.75 against 3000 by
        // 2024.
        QTest::newRow("the orchard") << "合计" << QStringList{"7.5", "340", "", "2730.75", "3000.00", "0", "269.25", "2024"};
    }
    void sincePlanting()
    {
        QFETCH(QString, plot);
        QFETCH(QStringList, expected);
        fillPlots(*db);
        frmYDSZ window;
        QVERIFY(window.reload());
        // Since-planting mode disables the year box. Going back to yearly enables it again and
        // restores the 14 yearly columns.
        window.optSincePlanting->click();
        QVERIFY(!window.cboYear->isEnabled());
        // Column 8 is the last of the nine since-planting columns: name, 面积, 棵数, 种植年份, four sums
        // and 回本年份.
        QCOMPARE(window.model->headerData(8, Qt::Horizontal).toString(), QStringLiteral("回本年份"));
        QCOMPARE(rowTexts(window.model, plot), expected);
        window.optYearly->click();
        QVERIFY(window.cboYear->isEnabled());
        QCOMPARE(window.model->columnCount(), 14);
    }

    void chartSeries_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("plot"); // the row clicked; 合计 for every plot
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QList<Numbers>>("values"); // 种植成本, 施肥, 用药, 其他工作, 人工, 收入
        QStringList months;
        for (int m = 1; m <= 12; ++m)
            months << QStringLiteral("%1月").arg(m);
        // This builds twelve zeros and sets months counted from 1. monthly({{12, 200}}) therefore
        // puts 200 in the last slot.
        const auto monthly = [](std::initializer_list<std::pair<int, double>> amounts) {
            Numbers v(12, 0.0);
            for (const auto &[month, amount] : amounts)
                v[month - 1] = amount;
            return v;
        };
        // For 2024 by month: 施肥 is 150.25 in January from s2, 50 in February from the orphan's s4,
        // and 80 in June. 用药 is y1 in March, 其他 is q1 in December, and income comes in September
        // to November.
        QTest::newRow("2024, every plot")
            << 2024 << "合计" << months
            << QList<Numbers>{Numbers(12, 0.0), monthly({{1, 150.25}, {2, 50}, {6, 80}}), monthly({{3, 120.5}}),
                              monthly({{12, 200}}), Numbers(12, 0.0),
                              monthly({{9, 2000}, {10, 400}, {11, 100}})};
        QTest::newRow("2024, 西园 alone")
            << 2024 << "西园" << months
            << QList<Numbers>{Numbers(12, 0.0), monthly({{6, 80}}), Numbers(12, 0.0), monthly({{12, 200}}),
                              Numbers(12, 0.0), monthly({{10, 400}})};
        // Across all years each category is a year from 2022 to 2025. 用药 30 in 2023 is the
        // orphan's y2, and 其他 200 and 100 are q1 and q2.
        QTest::newRow("all years, every plot")
            << 0 << "合计" << QStringList{"2022", "2023", "2024", "2025"}
            << QList<Numbers>{{1200, 500, 0, 0}, {0, 300, 280.25, 0}, {0, 30, 120.5, 0}, {0, 0, 200, 100},
                              {0, 0, 0, 0}, {0, 500, 2500, 0}};
        // With 东园 alone the orphan's s4 and 西园's s3 leave 2024 施肥, and only 150.25 remains.
        QTest::newRow("all years, 东园 alone")
            << 0 << "东园" << QStringList{"2022", "2023", "2024", "2025"}
            << QList<Numbers>{{1200, 0, 0, 0}, {0, 300, 150.25, 0}, {0, 0, 120.5, 0}, {0, 0, 0, 100},
                              {0, 0, 0, 0}, {0, 500, 2000, 0}};
    }
    void chartSeries()
    {
        QFETCH(int, year);
        QFETCH(QString, plot);
        QFETCH(QStringList, categories);
        QFETCH(QList<Numbers>, values);
        fillPlots(*db);
        frmYDSZ window;
        QVERIFY(window.reload());
        // showYear takes nullopt for all years, so the 0 of the data rows is turned into it here.
        QVERIFY(window.showYear(year ? std::optional<int>(year) : std::nullopt));
        const int row = rowOf(window.model, plot);
        QVERIFY(row >= 0);
        // Making a cell of the row current is what switches the chart to that row.
        window.grdPlots->setCurrentIndex(window.model->index(row, 1));
        QCOMPARE(window.chtPlots->data().categories, categories);
        QStringList names;
        const QList<QList<double>> shown = seriesValues(window.chtPlots, &names);
        QCOMPARE(names, (QStringList{"种植成本", "施肥", "用药", "其他工作", "人工", "收入"}));
        QCOMPARE(shown, values);
        // The title names the plot, or 全部园地 for the total row.
        QVERIFY(window.chtPlots->chart()->title().contains(plot == "合计" ? QStringLiteral("全部园地") : plot));
    }

    // Wages are a cost of their own, beside 其他工作: in the plot's row, the orphan group, the totals, the
    // chart's stacked bars, the since-planting view and the export; a change to a worker alone reads nothing again.
    void labourIsACostOfItsOwn()
    {
        fillPlots(*db);
        const auto yg = [this](const char *id, const char *plot, const char *name, double amount, const char *date) {
            RecordFixture::insert(*db, Kind::YG, id, {{"ygydid", plot}, {"ygydName", name}, {"ygje", amount},
                                                      {"ygdate", date}});
        };
        // g1 and g2 both fall in May 2024 and add up to 480 for 东园. g3 goes to the orphan group in
        // July, and g4 falls in 2023, so it shows only over all years and since planting.
        yg("g1", "1001", "东园", 360, "2024-05-01");
        yg("g2", "1001", "东园", 120, "2024-05-20");
        yg("g3", "9999", "旧园", 60, "2024-07-07");
        yg("g4", "1002", "西园", 100, "2023-12-31");
        frmYDSZ window;
        QVERIFY(window.reload());
        QVERIFY(window.showYear(2024));
        // 人工 is column 7, beside 其他工作 in column 6. 东园's 2024 row becomes 270.75 + 480 = 750.75
        // cost and 2000 − 750.75 = 1249.25 profit, which is 499.70 per 亩 and 12.49 per tree.
        QCOMPARE(window.model->headerData(7, Qt::Horizontal).toString(), QStringLiteral("人工(元)"));
        QCOMPARE(window.model->headerData(6, Qt::Horizontal).toString(), QStringLiteral("其他工作(元)"));
        // 面积 棵数 种植 施肥 用药 其他 人工 总成本 收入 采收 利润 每亩 每棵
        QCOMPARE(rowTexts(window.model, "东园"),
                 QString("2.5 100 0.00 150.25 120.50 0.00 480.00 750.75 2000.00 0 1249.25 499.70 12.49").split(' '));
        // For the orphan, 50 施肥 + 60 人工 = 110 cost against 100 income gives −10.00. mid(2, 9)
        // skips its blank area and trees.
        QCOMPARE(rowTexts(window.model, "旧园（园地已不存在）").mid(2, 9),
                 QString("0.00 50.00 0.00 0.00 60.00 110.00 100.00 0 -10.00").split(' '));
        // The totals' 人工 is 480 + 60 = 540 and their cost is 600.75 + 540 = 1140.75, against 2500
        // income: 1359.25.
        QCOMPARE(rowTexts(window.model, "合计").mid(2, 9),
                 QString("0.00 280.25 120.50 200.00 540.00 1140.75 2500.00 0 1359.25").split(' '));
        Numbers labour(12, 0.0);
        // Index 4 is May (g1 + g2) and index 6 is July (g3).
        labour[4] = 480;
        labour[6] = 60;
        QCOMPARE(window.chtPlots->data().costs[Economics::Labour], labour);
        // Economics::Labour indexes both data().costs and the series list, so the stacked sets
        // must come in that enum's order.
        QCOMPARE(seriesValues(window.chtPlots).value(Economics::Labour), labour);

        const QStringList csv = QString::fromUtf8(Csv::contents(*window.grdPlots)).split("\r\n");
        QCOMPARE(csv.value(0).split(',').value(7), QStringLiteral("人工(元)"));
        QCOMPARE(csv.value(rowOf(window.model, "东园") + 1).split(',').value(7), QStringLiteral("480"));

        QVERIFY(window.showYear(std::nullopt));
        // Over all years 西园's 人工 is g4's 100.
        QCOMPARE(rowTexts(window.model, "西园").value(6), QStringLiteral("100.00"));
        window.optSincePlanting->click();
        // 东园 still pays back in 2024: 2250.75 spent against 2500 earned by its end.
        QCOMPARE(rowTexts(window.model, "东园").mid(3), QString("2350.75 2500.00 0 149.25 2024").split(' '));
        // 西园 since planting: 780 + 100 = 880 against 400 gives −480.00, so it has not paid back.
        QCOMPARE(rowTexts(window.model, "西园").mid(3), QString("880.00 400.00 0 -480.00 未回本").split(' '));

        window.optYearly->click();
        QCOMPARE(rowTexts(window.model, "空园").value(6), QStringLiteral("0.00")); // its page read
        yg("g5", "1003", "空园", 75, "2024-03-03");
        // g5 is already stored, but a worker notice must not make the table read again, so 空园
        // still shows 0.00.
        emit RecordNotices::instance().recordsChanged(Kind::GR, RecordNotices::Change::Modified, nullptr);
        QCOMPARE(rowTexts(window.model, "空园").value(6), QStringLiteral("0.00"));
        // A labour notice makes it read again: 75.00.
        emit RecordNotices::instance().recordsChanged(Kind::YG, RecordNotices::Change::Added, nullptr);
        QCOMPARE(rowTexts(window.model, "空园").value(6), QStringLiteral("75.00"));
        QVERIFY(ui->messages.isEmpty());
    }

    void undatedAmountsHaveTheirOwnCategory()
    {
        // An empty yddate sends the 300 planting cost into 日期不详, the category after the dated
        // years, which is index 1 of costs[Planting].
        RecordFixture::insert(*db, Kind::YD, "1001", {{"ydName", "东园"}, {"ydje", 300}, {"yddate", ""}});
        RecordFixture::insert(*db, Kind::SR, "r1", {{"srydid", "1001"}, {"srydName", "东园"}, {"srje", 400},
                                                    {"srdate", "2024-05-01"}});
        frmYDSZ window;
        QVERIFY(window.reload());
        QCOMPARE(window.chtPlots->data().categories, (QStringList{"2024", "日期不详"}));
        QCOMPARE(window.chtPlots->data().costs[Economics::Planting], (Numbers{0, 300}));
        window.optSincePlanting->click();
        // Since planting the undated 300 still counts: 400 − 300 = 100.00, paid back in 2024.
        QCOMPARE(rowTexts(window.model, "东园").mid(3), (QStringList{"300.00", "400.00", "0", "100.00", "2024"}));
    }

    void saveChart()
    {
        fillPlots(*db);
        frmYDSZ window;
        // The window is shown at a fixed size before saving; the saved image is expected to be
        // over 100 pixels each way.
        window.resize(900, 700);
        window.show();
        QVERIFY(window.reload());
        const QString path = db->folder() + "/图表";
        // The queued name has no extension, and the file is expected at that name plus .png.
        ui->fileNames.enqueue(path);
        window.cmdSaveChart->click();
        QVERIFY(ui->messages.isEmpty());
        QImage image;
        QVERIFY(image.load(path + ".png", "PNG"));
        QVERIFY(image.width() > 100 && image.height() > 100);

        // The folder named here does not exist. The save must show exactly one critical message
        // naming it, and must not create the folder.
        ui->fileNames.enqueue(db->folder() + "/没有这个文件夹/图表.png");
        window.cmdSaveChart->click();
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Critical);
        QVERIFY(ui->lastMessage().text.contains("没有这个文件夹"));
        QVERIFY(!QFileInfo::exists(db->folder() + "/没有这个文件夹"));
    }

    void followsRecordChanges()
    {
        frmYDSZ economics;
        frmNZKC stock;
        QVERIFY(economics.reload() && stock.reload());
        // Both records are stored before any notice is sent, so each window sees them only if it
        // reads again on its own kind's notice.
        RecordFixture::insert(*db, Kind::YD, "1001", {{"ydName", "东园"}, {"ydje", 80}, {"yddate", "2024-01-01"}});
        RecordFixture::insert(*db, Kind::FL, "2001", {{"flName", "尿素"}, {"flsl", 5}});
        emit RecordNotices::instance().recordsChanged(Kind::YD, RecordNotices::Change::Added, nullptr);
        // Index 2 of rowTexts is the 种植 column: 80.00.
        QCOMPARE(rowTexts(economics.model, "东园").value(2), QStringLiteral("80.00"));
        QCOMPARE(stock.modelFor(Kind::FL)->rowCount(), 0); // plots are not its business
        emit RecordNotices::instance().recordsChanged(Kind::FL, RecordNotices::Change::Added, nullptr);
        // Index 4 is 剩余数量: 5 bought and none used.
        QCOMPARE(rowTexts(stock.modelFor(Kind::FL), "尿素").value(4), QStringLiteral("5"));
    }

    void emptyDatabase()
    {
        frmYDSZ window;
        QVERIFY(window.reload());
        // With no plots only the total row remains. Its money columns read 0.00, its 采收 reads 0,
        // and the chart has no categories.
        QCOMPARE(window.model->rowCount(), 1);
        QCOMPARE(rowTexts(window.model, "合计").mid(2, 8),
                 (QStringList{"0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "0"}));
        QVERIFY(window.chtPlots->data().categories.isEmpty());
        frmNZKC stock;
        QVERIFY(stock.reload());
        QCOMPARE(stock.modelFor(Kind::FL)->rowCount(), 0);
        QVERIFY(ui->messages.isEmpty());
    }

    // More plots and purchases than a page of the grid: rows on later pages in their order, the total over
    // all of them, a click on a later row, the export of every row.
    void rowsOnLaterPages()
    {
        constexpr int Count = 450;
        // Names are padded to four digits so that their text order matches their number order.
        const auto number = [](int i) { return QString::number(i).rightJustified(4, QLatin1Char('0')); };
        // The 1350 inserts run in one transaction.
        db->exec("BEGIN");
        // Plots are stored from 450 down to 1, so 园0001 coming first must come from the table's
        // ordering and not from the order of insertion.
        for (int i = Count; i >= 1; --i) {
            const QString n = number(i);
            RecordFixture::insert(*db, Kind::YD, "p" + n, {{"ydName", "园" + n}, {"ydmz", 1}, {"yddate", "2024-01-01"}});
            RecordFixture::insert(*db, Kind::SR, "r" + n, {{"srydid", "p" + n}, {"srydName", "园" + n}, {"srje", i},
                                                          {"srdate", "2024-05-01"}});
            RecordFixture::insert(*db, Kind::FL, "f" + n, {{"flName", "肥" + n}, {"flsl", i}, {"fldj", 2},
                                                          {"fldate", "2024-03-01"}});
        }
        db->exec("COMMIT");

        frmYDSZ window;
        QVERIFY(window.reload());
        const QAbstractItemModel *m = window.model;
        QCOMPARE(m->rowCount(), Count + 1);
        // These are rows either side of 200 and 400, plus the last plot. Row r shows 园(r+1) with
        // income r+1, so row 399 is 园0400 with 400.00.
        for (int row : {0, 199, 200, 399, 400, Count - 1}) {
            QCOMPARE(m->index(row, 0).data().toString(), "园" + number(row + 1));
            QCOMPARE(m->index(row, 9).data().toString(), QString::number(row + 1) + ".00");
        }
        // Total income is 1 + … + 450 = 450 × 451 ÷ 2 = 101475.00. The area is 450 at 1 亩 each,
        // and no trees were stored.
        QCOMPARE(rowTexts(m, "合计").mid(0, 9),
                 (QStringList{"450", "0", "0.00", "0.00", "0.00", "0.00", "0.00", "0.00", "101475.00"}));
        // Row 420 is 园0421, and its one 2024 category holds 421.
        window.grdPlots->setCurrentIndex(m->index(420, 1));
        QCOMPARE(window.chtPlots->data().income, (Numbers{421}));
        // The export holds the header, 450 plot rows and the total: 452 CRLF line ends.
        QCOMPARE(Csv::contents(*window.grdPlots).count("\r\n"), Count + 2);

        window.optSincePlanting->click();
        // 园0421 spends nothing and earns 421.00, so it pays back in its planting year, 2024.
        QCOMPARE(rowTexts(m, "园0421"), (QStringList{"1", "0", "2024", "0.00", "421.00", "0", "421.00", "2024"}));

        frmNZKC stock;
        QVERIFY(stock.reload());
        const QAbstractItemModel *fl = stock.modelFor(Kind::FL);
        QCOMPARE(fl->rowCount(), Count);
        QCOMPARE(fl->index(300, 0).data().toString(), QStringLiteral("肥0301"));
        // 肥0301 bought 301 at 2 and used none, so column 8, the remaining value, is 602.00.
        QCOMPARE(fl->index(300, 8).data().toString(), QStringLiteral("602.00"));
        // The value is the sum of 2 × i for i from 1 to 450: 2 × 101475 = 202950.00.
        QCOMPARE(stock.lblFLValue->text(), QStringLiteral("共 450 笔购买，剩余价值合计：202950.00 元"));
        QVERIFY(ui->messages.isEmpty());
    }

    void stockTable_data()
    {
        QTest::addColumn<int>("material");
        QTest::addColumn<QString>("name");
        // 所属类别 购买日期 购买数量 已用数量 剩余数量 单位 单价 剩余价值
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("red");
        QTest::addColumn<bool>("whenOnlyLeft");
        // Prices and values are money: two decimals.
        QTest::newRow("partly used")
            << int(Kind::FL) << "尿素" << QStringList{"无机肥料", "2024-03-01", "100", "42.5", "57.5", "公斤", "2.50", "143.75"}
            << false << true;
        QTest::newRow("over-applied")
            << int(Kind::FL) << "复合肥" << QStringList{"混合肥料", "2024-03-02", "50", "60", "-10", "公斤", "4.00", "0.00"}
            << true << true;
        // 有机肥 is used up exactly, so it leaves the table when only what is left is shown.
        QTest::newRow("used up") << int(Kind::FL) << "有机肥"
                                 << QStringList{"有机肥料", "2024-03-03", "20", "20", "0", "公斤", "10.00", "0.00"} << false
                                 << false;
        // A deleted purchase has a blank category and date. rowOf then matches by name alone,
        // because expected.value(1) is empty.
        QTest::newRow("deleted purchase")
            << int(Kind::FL) << "钾肥（购买记录已不存在）" << QStringList{"", "", "40", "15", "25", "公斤", "3.00", "75.00"}
            << false << true;
        // 吡虫啉 is shown in the unit stored with it, 瓶: 10 − 3 = 7 × 12.00 = 84.00.
        QTest::newRow("pesticide in its own unit")
            << int(Kind::NY) << "吡虫啉" << QStringList{"杀虫剂", "2024-04-01", "10", "3", "7", "瓶", "12.00", "84.00"} << false
            << true;
        // Of two purchases of one name, the applications count against the one they name.
        QTest::newRow("same name, the purchase used")
            << int(Kind::NY) << "多菌灵" << QStringList{"杀菌剂", "2024-05-01", "8", "5", "3", "瓶", "2.80", "8.40"} << false
            << true;
        // b2 names 3002, so this later purchase keeps all 6 bottles: 6 × 4.19 = 25.14.
        QTest::newRow("same name, the purchase unused")
            << int(Kind::NY) << "多菌灵" << QStringList{"杀菌剂", "2024-05-02", "6", "0", "6", "瓶", "4.19", "25.14"} << false
            << true;
    }
    void stockTable()
    {
        QFETCH(int, material);
        QFETCH(QString, name);
        QFETCH(QStringList, expected);
        QFETCH(bool, red);
        QFETCH(bool, whenOnlyLeft);
        fillStock(*db);
        frmNZKC window;
        QVERIFY(window.reload());
        // Fertilizers are on tab 0 and pesticides on tab 1.
        window.tabKinds->setCurrentIndex(Kind(material) == Kind::NY ? 1 : 0);
        const Analysis::TableModel *m = window.modelFor(Kind(material));
        // The purchase date sits at index 1 of the expected texts. It tells apart the two 多菌灵
        // rows.
        const QString date = expected.value(1);
        QCOMPARE(rowTexts(m, name, date), expected);
        // Column 5 is 剩余数量; red there marks more applied than bought.
        const QModelIndex remaining = m->index(rowOf(m, name, date), 5);
        QCOMPARE(remaining.data(Qt::ForegroundRole).value<QBrush>().color() == QColor(0xC0, 0, 0), red);
        window.chkRemaining->setChecked(true);
        QCOMPARE(rowOf(m, name, date) >= 0, whenOnlyLeft);
        // Clearing the filter brings every row back, the used-up purchase included.
        window.chkRemaining->setChecked(false);
        QVERIFY(rowOf(m, name, date) >= 0);
    }

    void stockTotals()
    {
        fillStock(*db);
        frmNZKC window;
        QVERIFY(window.reload());
        // 143.75 + 0 + 0 + 75 = 218.75 over four rows. The filter drops only 有机肥, which is worth
        // 0, so the sum stays the same.
        QCOMPARE(window.lblFLValue->text(), QStringLiteral("共 4 笔购买，剩余价值合计：218.75 元"));
        window.chkRemaining->setChecked(true);
        QCOMPARE(window.lblFLValue->text(), QStringLiteral("共 3 笔购买，剩余价值合计：218.75 元"));
        // The pesticides are summed when their tab is shown, with the filter then in force.
        QCOMPARE(window.modelFor(Kind::NY)->rowCount(), 0);
        window.tabKinds->setCurrentIndex(1);
        // 84.00 + 8.40 + 25.14 = 117.54 over three purchases. None is used up, so the filter hides
        // none of them.
        QCOMPARE(window.lblNYValue->text(), QStringLiteral("共 3 笔购买，剩余价值合计：117.54 元"));
        QCOMPARE(window.modelFor(Kind::NY)->rowCount(), 3);
        window.chkRemaining->setChecked(false);
        QCOMPARE(window.lblNYValue->text(), QStringLiteral("共 3 笔购买，剩余价值合计：117.54 元"));

        // A purchase stored while the other tab is in front is counted when its own tab comes back.
        RecordFixture::insert(*db, Kind::FL, "2004", {{"flName", "钾肥"}, {"flsl", 10}, {"fldj", 1},
                                                      {"fldate", "2024-03-04"}});
        emit RecordNotices::instance().recordsChanged(Kind::FL, RecordNotices::Change::Added, nullptr);
        window.tabKinds->setCurrentIndex(0);
        // The new purchase adds 10 × 1 = 10: 228.75 over five rows.
        QCOMPARE(window.lblFLValue->text(), QStringLiteral("共 5 笔购买，剩余价值合计：228.75 元"));
        QCOMPARE(window.modelFor(Kind::FL)->rowCount(), 5);
        QVERIFY(ui->messages.isEmpty());
    }

    void menusOpenEachWindowOnce()
    {
        session().CurrentUserRight = AdministratorRight;
        frmMain main;
        const auto open = [](const QString &name) {
            int count = 0;
            // This counts the visible top-level widgets with that object name.
            for (QWidget *w : QApplication::topLevelWidgets())
                count += w->objectName() == name && w->isVisible();
            return count;
        };
        // Each menu entry is triggered twice.
        for (const char *entry : {"ydsz", "nzkc", "ydsz", "nzkc"})
            main.menuEntry(entry)->trigger();
        // A second trigger brings the open window to the front instead of opening another.
        QCOMPARE(open("frmYDSZ"), 1);
        QCOMPARE(open("frmNZKC"), 1);
        // Both windows are closed so they do not stay among the top-level widgets.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "frmYDSZ" || w->objectName() == "frmNZKC")
                w->close();
        // Deletions posted by the closes run here, before the test ends.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_MAIN(TestAnalysis)
#include "tst_analysis.moc"
