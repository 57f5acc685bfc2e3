// 农事计划: recurring rules and their words, the new-plan dialog through its widgets (tasks, series, history),
// the month, week and list views on a given day (overdue red, due today), skipping with a reason and restoring,
// deleting a task or its series (into the recycle bin), shipped and own templates, copying last season.
#include "data/history.h"
#include "data/recyclebin.h"
#include "formtest.h"
#include "plan/frmjhxz.h"
#include "plan/frmnsjh.h"
#include "plan/recurrence.h"
#include "plan/taskcolours.h"
#include "plan/templatedialogs.h"
#include "plan/templates.h"
#include "recordfixture.h"
#include "shell/clock.h"
#include "shell/csvexport.h"
#include "shell/session.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

using PlanTasks::Shown;
using Recurrence::MonthDay;
using Recurrence::Rule;
using Recurrence::Type;

namespace {

// PlotIds and PlotNames are paired by index in fillOrchard, so P3 is C园; the views test filters by
// P3 and expects C园's single task.
const QStringList PlotIds{"P1", "P2", "P3", "P4", "P5"};
const QStringList PlotNames{"A园", "B园", "C园", "D园", "E园"};
// A Tuesday that init fixes as the clock's day, so that in the views test 04-13 is in the past
// (overdue), 04-14 is today and 04-25 is ahead.
const QDate Today(2026, 4, 14);

// Seeds five plots and purchases. NY-old and NY1 share the name 吡虫啉 with different dates, so the
// template test can check that 2026-03-01's NY1 wins over 2025-03-01's. The three pesticide rows
// give the 用药 chooser its count of 4 once the empty entry is added.
void fillOrchard(TestDatabase &db)
{
    for (int i = 0; i < PlotIds.size(); ++i)
        RecordFixture::insert(db, Kind::YD, PlotIds[i], {{"ydName", PlotNames[i]}, {"ydmz", 2.0}});
    RecordFixture::insert(db, Kind::NY, "NY-old", {{"nyName", "吡虫啉"}, {"nydate", "2025-03-01"}});
    RecordFixture::insert(db, Kind::NY, "NY1", {{"nyName", "吡虫啉"}, {"nydate", "2026-03-01"}});
    RecordFixture::insert(db, Kind::NY, "NY2", {{"nyName", "代森锰锌"}, {"nydate", "2026-03-02"}});
    RecordFixture::insert(db, Kind::FL, "FL1", {{"flName", "尿素"}, {"fldate", "2026-02-20"}});
}

// Formats dates as ISO days joined by single spaces, the form of rules_data's dates column. An
// empty list gives an empty string, which that data uses to mean the rule was refused.
QString joined(const QList<QDate> &days)
{
    QStringList texts;
    for (const QDate &d : days)
        texts << d.toString(Qt::ISODate);
    return texts.join(' ');
}

// Sets the state of every item, checking only the names given and unchecking the rest. An empty
// list therefore leaves no plot checked, which the "no plots" refusal relies on.
void checkPlots(QListWidget *list, const QStringList &names)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(names.contains(list->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
}

// The material entry of a dialog's chooser by purchase ID.
void chooseMaterial(QComboBox *box, const QString &purchaseId)
{
    // Index 0 is the chooser's empty entry, so a match must be above 0. On a miss, QVERIFY2
    // records the failure and returns from this helper without changing the selection; the caller
    // goes on.
    const int index = box->findData(purchaseId);
    QVERIFY2(index > 0, qPrintable(purchaseId));
    box->setCurrentIndex(index);
}

} // namespace

// Each slot starts from init's fixed clock, an administrator session and the seeded orchard, and
// checks results through the jhb and xgjl tables as well as the widgets.
class TestPlan : public FormTest {
    Q_OBJECT

    QList<QVariantList> planRows(const QString &condition = "1=1", const QVariantList &values = {})
    {
        // Callers index the columns by position: 0 jhID, 2 jhydName, 3 jhlx, 5 jhdate, 6 jhnzid, 7
        // jhnzName, 8 jhsl, 9 jhzt, 10 jhyy, 11 jhjlid, 12 jhxl, 13 jhgz, 14 jhmemo. The order by
        // date and then plot name puts A园 before B园 on each day, which the expected lists assume.
        return db->rows("select jhID, jhydid, jhydName, jhlx, jhname, jhdate, jhnzid, jhnzName, jhsl, jhzt, jhyy, "
                        "jhjlid, jhxl, jhgz, jhmemo from jhb where " + condition + " order by jhdate, jhydName",
                        values);
    }
    // One column of the first task that matches. When none does (a fault in the recurrence), the case fails
    // there and gets an empty value, rather than the whole test program crashing on a missing row.
    QVariant firstPlanValue(const QString &condition, const QVariantList &values, int column)
    {
        // A column past the row's end is treated like no row, so a wrong index also fails the case
        // instead of reading out of range.
        const QList<QVariantList> rows = planRows(condition, values);
        if (rows.isEmpty() || column >= rows.first().size()) {
            // qFail marks the case failed at this place. The caller keeps running with an invalid
            // QVariant, whose toString() is empty.
            QTest::qFail(qPrintable("no task where " + condition), __FILE__, __LINE__);
            return {};
        }
        return rows.first().at(column);
    }
    int historyCount(const QString &table, const QString &action, const QString &window = {})
    {
        // The window is bound twice, so an empty window matches every hWindow value. For example,
        // historyCount("jhb", Add, "frmJHXZ") counts only adds made from the new-plan dialog. With
        // no result row, the chained value() calls give 0.
        return db->rows("select count(*) from xgjl where hTable=? and hAction=? and (hWindow=? or ?='')",
                        {table, action, window, window})
            .value(0)
            .value(0)
            .toInt();
    }

    // 用药 吡虫啉 0.5 for A园 and B园 every 12 days from 04-01 to 04-30, through the dialog; the messages shown.
    QStringList planSpraying(const QStringList &plots = {"A园", "B园"}, const QString &interval = "12")
    {
        // Clearing first means the returned list holds only this dialog's messages; an empty list
        // means the plan was accepted silently.
        ui->clear();
        frmJHXZ dialog;
        dialog.cboWork->setCurrentText("用药");
        checkPlots(dialog.lstPlots, plots);
        chooseMaterial(dialog.cboMaterial, "NY1");
        dialog.txtQuantity->setText("0.5");
        dialog.optEvery->setChecked(true);
        dialog.dtStart->setDate(QDate(2026, 4, 1));
        // The interval is free text, not a spin box, which is why newPlanRefused can type 1.5 into
        // it.
        dialog.txtInterval->setText(interval);
        dialog.dtEnd->setDate(QDate(2026, 4, 30));
        dialog.txtMemo->setPlainText("雨后补喷");
        // Clicking OK runs the dialog's own checks and messages, unlike planOnce, which calls
        // store() and verifies its result.
        dialog.cmdOK->click();
        return ui->messageTexts();
    }

    // A once task of other work on a day for one plot.
    void planOnce(const QString &plot, const QString &name, const QDate &day)
    {
        // 其他工作 needs a work name, or the dialog refuses it ("other work without name"). A once
        // rule uses only the start date, so no end or interval is set.
        frmJHXZ dialog;
        dialog.cboWork->setCurrentText("其他工作");
        dialog.txtWorkName->setText(name);
        checkPlots(dialog.lstPlots, {plot});
        dialog.optOnce->setChecked(true);
        dialog.dtStart->setDate(day);
        QVERIFY(dialog.store());
    }

private slots:
    // The base init runs first because fillOrchard writes through db. The session and clock are
    // set before any window is built.
    void init()
    {
        FormTest::init();
        session().CurrentUserID = "admin";
        session().CurrentUserRight = AdministratorRight;
        // A fixed 07:30 on Today makes the overdue, due-today and planned states, and the window's
        // anchor, the same on every run.
        Clock::setSource([] { return QDateTime(Today, QTime(7, 30)); });
        fillOrchard(*db);
    }
    void cleanup()
    {
        // Clearing the source undoes both this init's clock and copyLastSeason's move to 2029, so
        // neither leaks into later cases.
        Clock::setSource({});
        FormTest::cleanup();
    }

    void rules_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("monthDays");
        QTest::addColumn<int>("startYear");
        QTest::addColumn<QString>("dates"); // empty: refused
        QTest::addColumn<QString>("words");
        // The data carries the type as int; rules() casts it back to Type.
        const int once = int(Type::Once), every = int(Type::EveryDays), yearly = int(Type::Yearly);
        // Trace: 04-01, +12 gives 04-13, +12 gives 04-25, and the next, 05-07, is past 04-30, so
        // three dates.
        QTest::newRow("every 12 days in April") << every << QDate(2026, 4, 1) << QDate(2026, 4, 30) << 12 << "" << 0
                                                << "2026-04-01 2026-04-13 2026-04-25" << "每12天，2026-04-01至2026-04-30";
        // The end is inclusive: 04-25 is both a task day and the last day, and it is kept.
        QTest::newRow("end on a task day") << every << QDate(2026, 4, 1) << QDate(2026, 4, 25) << 12 << "" << 0
                                           << "2026-04-01 2026-04-13 2026-04-25" << "每12天，2026-04-01至2026-04-25";
        QTest::newRow("one day") << every << QDate(2026, 4, 1) << QDate(2026, 4, 1) << 7 << "" << 0 << "2026-04-01"
                                 << "每7天，2026-04-01至2026-04-01";
        // 12-20, then 12-30, then 2027-01-09; the next, 01-19, is past 01-10.
        QTest::newRow("across a year") << every << QDate(2026, 12, 20) << QDate(2027, 1, 10) << 10 << "" << 0
                                       << "2026-12-20 2026-12-30 2027-01-09" << "每10天，2026-12-20至2027-01-10";
        // A once rule yields just its start; its words are 一次, with no dates.
        QTest::newRow("once") << once << QDate(2026, 5, 1) << QDate() << 0 << "" << 0 << "2026-05-01" << "一次";
        // The days are given out of order but come out sorted within each year, in both the dates
        // and the words. The words give only years when the end is 12-31.
        QTest::newRow("yearly days") << yearly << QDate() << QDate(2028, 12, 31) << 0 << "09-01、03-15" << 2026
                                     << "2026-03-15 2026-09-01 2027-03-15 2027-09-01 2028-03-15 2028-09-01"
                                     << "每年03-15、09-01，2026至2028";
        // 3-15 and 9/1 are accepted forms. 2027-09-01 falls after the 06-30 end and is dropped,
        // and the words then show the full end date instead of a year.
        QTest::newRow("yearly until mid-year") << yearly << QDate() << QDate(2027, 6, 30) << 0 << "3-15 9/1" << 2026
                                               << "2026-03-15 2026-09-01 2027-03-15" << "每年03-15、09-01，2026至2027-06-30";
        // 02-29 lands on 02-28 in the common years 2027 and 2029, and on 02-29 in 2028.
        QTest::newRow("Feb 29 in common years") << yearly << QDate() << QDate(2029, 12, 31) << 0 << "02-29" << 2027
                                                << "2027-02-28 2028-02-29 2029-02-28" << "每年02-29，2027至2029";
        // Refused rows expect no dates and have empty words, which rules() does not compare.
        QTest::newRow("end before start") << every << QDate(2026, 4, 30) << QDate(2026, 4, 1) << 12 << "" << 0 << ""
                                          << "";
        QTest::newRow("yearly end before start year") << yearly << QDate() << QDate(2025, 12, 31) << 0 << "03-15"
                                                      << 2026 << "" << "";
        QTest::newRow("no interval") << every << QDate(2026, 4, 1) << QDate(2026, 4, 30) << 0 << "" << 0 << "" << "";
        QTest::newRow("negative interval") << every << QDate(2026, 4, 1) << QDate(2026, 4, 30) << -3 << "" << 0 << ""
                                           << "";
        // Interval 30 would give only about 167 dates here. The refusal comes from the 5001-day
        // span, not from the count.
        QTest::newRow("longer than 5000 days") << every << QDate(2026, 1, 1) << QDate(2026, 1, 1).addDays(5001) << 30
                                               << "" << 0 << "" << "";
        // 2026-01-01 to 2040-01-01 is 5113 days (14 × 365 plus three leap days), so a yearly rule
        // is held to the same span limit.
        QTest::newRow("yearly longer than 5000 days") << yearly << QDate() << QDate(2040, 1, 1) << 0 << "03-15" << 2026
                                                      << "" << "";
        QTest::newRow("yearly without days") << yearly << QDate() << QDate(2027, 1, 1) << 0 << "" << 2026 << "" << "";
    }
    void rules()
    {
        QFETCH(int, type);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(int, interval);
        QFETCH(QString, monthDays);
        QFETCH(int, startYear);
        QFETCH(QString, dates);
        QFETCH(QString, words);
        Rule rule;
        rule.type = Type(type);
        rule.start = start;
        rule.end = end;
        rule.interval = interval;
        // value() is taken without a check, so every row's text must parse, including the empty
        // text of the non-yearly rows and of "yearly without days".
        rule.monthDays = Recurrence::parseMonthDays(monthDays).value();
        rule.startYear = startYear;
        QCOMPARE(joined(Recurrence::dates(rule)), dates);
        // The test ties refusal to generation: problem() is empty exactly when dates() yields
        // days.
        QCOMPARE(Recurrence::problem(rule).isEmpty(), !dates.isEmpty());
        // Words are compared only for accepted rules; a refused rule's words are not specified.
        if (!dates.isEmpty())
            QCOMPARE(Recurrence::words(rule), words);
    }

    void monthDays_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("parsed"); // "-" when refused
        QTest::newRow("two") << "03-15、09-01" << "03-15 09-01";
        // ASCII and full-width commas both separate, 9-1 is padded to 09-01, and the repeat is
        // kept once after sorting.
        QTest::newRow("sorted, duplicates once") << "09-01,03-15，9-1" << "03-15 09-01";
        QTest::newRow("Chinese") << "3月15日" << "03-15";
        QTest::newRow("Feb 29") << "2-29" << "02-29";
        // Feb 30 is refused though Feb 29 is accepted, so the check goes by the month's length in
        // a leap year.
        QTest::newRow("Feb 30") << "02-30" << "-";
        QTest::newRow("month 13") << "13-01" << "-";
        QTest::newRow("words") << "三月" << "-";
    }
    void monthDays()
    {
        QFETCH(QString, text);
        QFETCH(QString, parsed);
        const auto days = Recurrence::parseMonthDays(text);
        if (parsed == "-") {
            QVERIFY(!days);
            return;
        }
        QVERIFY(days);
        QStringList texts;
        for (const MonthDay &md : *days)
            texts << Recurrence::toText(md);
        QCOMPARE(texts.join(' '), parsed);
    }

    // Two plots × three days: six tasks of one series with the rule's words, state 计划, and one history entry each.
    void newPlanDialog()
    {
        // The list offers all five seeded plots, and the preview label updates from the widgets
        // before OK is pressed.
        frmJHXZ dialog;
        QCOMPARE(dialog.lstPlots->count(), 5);
        dialog.cboWork->setCurrentText("用药");
        // Choosing 用药 fills the chooser with the pesticide purchases only; 尿素 (FL1) is left out.
        QCOMPARE(dialog.cboMaterial->count(), 4); // none, and the three pesticide purchases
        // Entry 1 carries NY2's 2026-03-02, the latest of the three pesticide purchase dates.
        QVERIFY(dialog.cboMaterial->itemText(1).contains("2026-03-02"));
        dialog.cmdAllPlots->click();
        QCOMPARE(dialog.checkedPlots().size(), 5);
        dialog.cmdNoPlots->click();
        QCOMPARE(dialog.checkedPlots().size(), 0);
        checkPlots(dialog.lstPlots, {"A园", "B园"});
        dialog.optEvery->setChecked(true);
        dialog.dtStart->setDate(QDate(2026, 4, 1));
        dialog.txtInterval->setText("12");
        dialog.dtEnd->setDate(QDate(2026, 4, 30));
        // 2 checked plots × 3 rule days (04-01, 04-13, 04-25) gives 6.
        QVERIFY2(dialog.lblPreview->text().startsWith("将生成 6 项任务（2 个园地 × 3 天）"), qPrintable(dialog.lblPreview->text()));

        // This dialog is never submitted. All rows come from planSpraying's own dialog, which must
        // show no message.
        QCOMPARE(planSpraying(), QStringList());
        const auto rows = planRows();
        QCOMPARE(rows.size(), 6);
        QStringList days;
        for (const QVariantList &r : rows) {
            // Date and plot together, in planRows' order, check both the dates and the fan-out
            // over the plots.
            days << r[5].toString() + r[2].toString();
            QCOMPARE(r[3].toString(), QString("用药"));
            QCOMPARE(r[6].toString(), QString("NY1"));
            QCOMPARE(r[7].toString(), QString("吡虫啉"));
            QCOMPARE(r[8].toDouble(), 0.5);
            QCOMPARE(r[9].toString(), QString("计划"));
            QCOMPARE(r[12].toString(), rows[0][12].toString()); // one series
            QCOMPARE(r[13].toString(), QString("每12天，2026-04-01至2026-04-30"));
            QCOMPARE(r[14].toString(), QString("雨后补喷"));
        }
        QCOMPARE(days, QStringList({"2026-04-01A园", "2026-04-01B园", "2026-04-13A园", "2026-04-13B园",
                                    "2026-04-25A园", "2026-04-25B园"}));
        // Each of the six tasks gets its own add entry from window frmJHXZ; ofRecord confirms that
        // one task has exactly one.
        QCOMPARE(historyCount("jhb", History::Action::Add, "frmJHXZ"), 6);
        const auto entries = History::ofRecord(Kind::JH, rows[0][0].toString());
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].after.value("jhydName").toString(), QString("A园"));

        // A second plan is a series of its own.
        QCOMPARE(planSpraying({"C园"}), QStringList());
        // Two distinct jhxl values: the first plan's six tasks share one, and the C园 plan gets
        // another.
        QCOMPARE(db->rows("select count(distinct jhxl) from jhb").value(0).value(0).toInt(), 2);
    }

    void newPlanRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // field picks the one input given the bad value. Every other input gets a valid value in
        // newPlanRefused.
        QTest::newRow("text for quantity") << "quantity" << "半斤" << "不是数字";
        QTest::newRow("negative quantity") << "quantity" << "-1" << "不能小于0";
        QTest::newRow("no plots") << "plots" << "" << "请至少选择一个园地";
        QTest::newRow("zero interval") << "interval" << "0" << "大于0的整数";
        QTest::newRow("fractional interval") << "interval" << "1.5" << "大于0的整数";
        QTest::newRow("end before start") << "end" << "2026-03-01" << "结束日期早于开始日期";
        QTest::newRow("other work without name") << "name" << "" << "请填写工作名称";
        QTest::newRow("too many tasks") << "many" << "" << "超过了一次 20000 项的上限";
    }
    void newPlanRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        frmJHXZ dialog;
        // 施肥 with quantity 20 is valid, so only the chosen field can cause the refusal; the name
        // case switches to 其他工作 and leaves the name empty.
        dialog.cboWork->setCurrentText(field == "name" ? "其他工作" : "施肥");
        checkPlots(dialog.lstPlots, field == "plots" ? QStringList() : QStringList{"A园"});
        dialog.txtQuantity->setText(field == "quantity" ? value : "20");
        dialog.optEvery->setChecked(true);
        dialog.dtStart->setDate(QDate(2026, 4, 1));
        dialog.txtInterval->setText(field == "interval" ? value : "10");
        dialog.dtEnd->setDate(field == "end" ? QDate::fromString(value, Qt::ISODate) : QDate(2026, 4, 30));
        if (field == "many") {
            dialog.cmdAllPlots->click();
            dialog.txtInterval->setText("1");
            // With interval 1, 04-01 to +4500 days gives 4501 dates × 5 plots = 22505 tasks, over
            // the 20000 limit. The 4500-day span stays under the 5000-day rule limit, so the count
            // is what is refused.
            dialog.dtEnd->setDate(QDate(2026, 4, 1).addDays(4500)); // 4501 days × 5 plots
        }
        dialog.cmdOK->click();
        // A refusal shows exactly one message, writes no task and leaves the dialog rejected
        // rather than accepted.
        QCOMPARE(ui->messages.size(), 1);
        QVERIFY2(ui->lastMessage().text.contains(message), qPrintable(ui->lastMessage().text));
        QCOMPARE(db->count("jhb"), 0);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // On 2026-04-14 the 04-13 tasks are overdue (red), 04-14's due today, 04-25's planned; the month groups a
    // series' plots on a line, the week shows each task, the list one row per task.
    void views()
    {
        // Seven tasks: 04-01, 04-13 and 04-25 for A园 and B园, plus 套袋 for C园 on Today.
        planSpraying();
        planOnce("C园", "套袋", Today);
        frmNSJH window;
        QCOMPARE(window.anchor(), Today);
        QCOMPARE(window.view(), frmNSJH::View::Month);
        // The month grid runs from Monday 03-30 to Sunday 05-10, six full weeks (42 days).
        QCOMPARE(window.firstShown(), QDate(2026, 3, 30)); // the Monday before April 1st
        QCOMPARE(window.lastShown(), QDate(2026, 5, 10));
        QCOMPARE(window.tasks().size(), 7);

        QListWidget *overdue = window.dayList(QDate(2026, 4, 13));
        QVERIFY(overdue);
        QCOMPARE(overdue->count(), 1);
        // The month view merges the A园 and B园 tasks of one series on the same day into a single
        // line, "×2园地". IdsRole keeps both IDs and the tooltip names both plots.
        QCOMPARE(overdue->item(0)->text(), QString("用药 吡虫啉 ×2园地"));
        QCOMPARE(overdue->item(0)->data(frmNSJH::ShownRole).toInt(), int(Shown::Overdue));
        // Overdue text is red (c0,00,00) and bold, and the colour matches the shared look from
        // Plan::lookOf.
        QCOMPARE(overdue->item(0)->foreground().color(), QColor(0xc0, 0x00, 0x00));
        QCOMPARE(overdue->item(0)->foreground().color(), Plan::lookOf(Shown::Overdue).text);
        QVERIFY(overdue->item(0)->font().bold());
        QCOMPARE(overdue->item(0)->data(frmNSJH::IdsRole).toStringList().size(), 2);
        QVERIFY(overdue->item(0)->toolTip().contains("A园、B园"));

        QListWidget *today = window.dayList(Today);
        QCOMPARE(today->count(), 1);
        QCOMPARE(today->item(0)->text(), QString("套袋 C园"));
        QCOMPARE(today->item(0)->data(frmNSJH::ShownRole).toInt(), int(Shown::DueToday));
        QCOMPARE(today->item(0)->background().color(), Plan::lookOf(Shown::DueToday).background);
        QCOMPARE(window.dayList(QDate(2026, 4, 25))->item(0)->data(frmNSJH::ShownRole).toInt(), int(Shown::Planned));
        // A day with no tasks still has a list, only empty; a day outside the shown range has none
        // (see the week view).
        QCOMPARE(window.dayList(QDate(2026, 4, 2))->count(), 0);

        // Filters: one plot, one work.
        window.cboPlot->setCurrentIndex(window.cboPlot->findData("P3"));
        QCOMPARE(window.tasks().size(), 1);
        window.cboPlot->setCurrentIndex(0);
        window.cboWork->setCurrentText("用药");
        QCOMPARE(window.tasks().size(), 6);
        // The work filter 用药 hides the 套袋 task due today, leaving that day's list empty.
        QCOMPARE(window.dayList(Today)->count(), 0);
        window.cboWork->setCurrentIndex(0);

        // The week view is the Monday-to-Sunday week holding the anchor, and it lists each task
        // separately, so 04-13 shows A园 and B园 as two items.
        window.setView(frmNSJH::View::Week);
        QCOMPARE(window.firstShown(), QDate(2026, 4, 13));
        QCOMPARE(window.lastShown(), QDate(2026, 4, 19));
        QListWidget *week = window.dayList(QDate(2026, 4, 13));
        QCOMPARE(week->count(), 2);
        QCOMPARE(week->item(0)->text(), QString("A园：用药 吡虫啉 0.5（逾期）"));
        // dayList gives null for a day outside the shown week.
        QVERIFY(!window.dayList(QDate(2026, 4, 25)));
        // next() moves one week; today() returns to the week holding the clock's day.
        window.next();
        QCOMPARE(window.firstShown(), QDate(2026, 4, 20));
        QCOMPARE(window.dayList(QDate(2026, 4, 25))->count(), 2);
        window.today();
        QCOMPARE(window.firstShown(), QDate(2026, 4, 13));

        // The list view covers the anchor's calendar month, April, with one row per task.
        window.setView(frmNSJH::View::List);
        QCOMPARE(window.firstShown(), QDate(2026, 4, 1));
        QCOMPARE(window.lastShown(), QDate(2026, 4, 30));
        QAbstractItemModel *model = window.grdList->model();
        QCOMPARE(model->rowCount(), 7);
        // Rows 0 and 1 are 04-01 A园/B园, rows 2 and 3 are 04-13, and row 4 is C园 on 04-14, hence
        // the 今日 at row 4.
        QCOMPARE(model->index(2, frmNSJH::DateColumn).data().toString(), QString("2026-04-13"));
        QCOMPARE(model->index(2, frmNSJH::StateColumn).data().toString(), QString("逾期"));
        QCOMPARE(model->index(2, frmNSJH::StateColumn).data(Qt::ForegroundRole).value<QColor>(), QColor(0xc0, 0, 0));
        QCOMPARE(model->index(4, frmNSJH::StateColumn).data().toString(), QString("今日"));
        QCOMPARE(model->index(0, frmNSJH::RuleColumn).data().toString(), QString("每12天，2026-04-01至2026-04-30"));
        // Sorted by plot, descending: C园 first.
        window.grdList->sortByColumn(frmNSJH::PlotColumn, Qt::DescendingOrder);
        QCOMPARE(model->index(0, frmNSJH::PlotColumn).data().toString(), QString("C园"));
        const QString csv = QString::fromUtf8(Csv::contents(*window.grdList));
        // The CSV keeps empty fields: 用药 rows have no name, and 其他工作 rows have no material or
        // quantity.
        QVERIFY(csv.contains("日期,园地,工作,名称,农资,数量,状态,原因/记录,规则,备注"));
        QVERIFY2(csv.contains("2026-04-13,A园,用药,,吡虫啉,0.5,逾期,,每12天，2026-04-01至2026-04-30,雨后补喷"), qPrintable(csv));
        QVERIFY(csv.contains("2026-04-14,C园,其他工作,套袋,,,今日,,一次,"));
        // previous() moves the list to March, which has no tasks.
        window.previous();
        QCOMPARE(model->rowCount(), 0);
        QCOMPARE(window.lastShown(), QDate(2026, 3, 31));
    }

    // 标记跳过 asks why (an empty reason is refused), 恢复为计划 takes it back; both with history.
    void skipAndRestore()
    {
        // In the month view, selecting one 04-25 task selects its merged line, so the IDs of both
        // plots are selected.
        planSpraying();
        frmNSJH window;
        QVERIFY(window.selectTask(firstPlanValue("jhdate=?", {"2026-04-25"}, 0).toString()));
        QCOMPARE(window.selectedTaskIds().size(), 2);

        // A nullopt answer stands for a cancelled input: the question is asked, but nothing is
        // shown or changed.
        ui->typedTexts.enqueue(std::nullopt); // cancelled
        window.cmdSkip->click();
        QCOMPARE(ui->textQuestions.size(), 1);
        // A reason of only spaces is refused with a message and skips nothing.
        ui->typedTexts.enqueue(QString("  "));
        window.cmdSkip->click();
        QCOMPARE(ui->messages.size(), 1);
        QVERIFY(ui->lastMessage().text.contains("请填写跳过的原因"));
        QCOMPARE(planRows("jhzt=?", {"跳过"}).size(), 0);

        ui->typedTexts.enqueue(QString("连日下雨"));
        window.cmdSkip->click();
        const auto skipped = planRows("jhzt=?", {"跳过"});
        QCOMPARE(skipped.size(), 2);
        QCOMPARE(skipped[0][5].toString(), QString("2026-04-25"));
        QCOMPARE(skipped[0][10].toString(), QString("连日下雨"));
        // One modify entry per skipped task, from window frmNSJH.
        QCOMPARE(historyCount("jhb", History::Action::Modify, "frmNSJH"), 2);
        QListWidget *day = window.dayList(QDate(2026, 4, 25));
        QCOMPARE(day->count(), 1);
        QCOMPARE(day->item(0)->data(frmNSJH::ShownRole).toInt(), int(Shown::Skipped));
        // Skipped tasks are struck out and keep their reason in the tooltip.
        QVERIFY(day->item(0)->font().strikeOut());
        QVERIFY(day->item(0)->toolTip().contains("跳过原因：连日下雨"));

        // Restoring needs skipped tasks; the selection went with the refresh.
        window.selectTask(firstPlanValue("jhdate=?", {"2026-04-13"}, 0).toString());
        ui->clear();
        // Only the 04-13 planned line is selected, so restoring is refused with a message.
        window.cmdRestore->click();
        QVERIFY(ui->lastMessage().text.contains("请先选择已跳过的任务"));
        window.selectTask(skipped[0][0].toString());
        // The one skipped ID selects the merged line, so both plots are restored and all six are
        // 计划 again. The history count 4 is 2 skips plus 2 restores.
        window.cmdRestore->click();
        QCOMPARE(planRows("jhzt=?", {"计划"}).size(), 6);
        // Restoring clears jhyy.
        QCOMPARE(firstPlanValue("jhdate=?", {"2026-04-25"}, 10).toString(), QString());
        QCOMPARE(historyCount("jhb", History::Action::Modify, "frmNSJH"), 4);
        const auto entries = History::ofRecord(Kind::JH, skipped[0][0].toString());
        QCOMPARE(entries[0].before.value("jhzt").toString(), QString("跳过"));
        QCOMPARE(entries[0].after.value("jhzt").toString(), QString("计划"));
    }

    // 删除: the selected task alone (是), or with the rest of its series still planned (全部是); a done task of the
    // series stays. The deleted tasks are in the recycle bin.
    void deleteTaskOrSeries()
    {
        planSpraying();
        const auto rows = planRows();
        QCOMPARE(rows.size(), 6);
        // Marking a task done directly in the database, before the window opens, gives the series
        // one task that deleting must keep.
        db->exec("update jhb set jhzt=?, jhjlid=? where jhID=?", {"完成", "SY-1", rows[0][0]}); // 04-01 A园 done
        frmNSJH window;
        window.setView(frmNSJH::View::Week);
        // showDay moves the week view to 04-13. There each task is its own item, so only the one
        // selected ID is picked.
        window.showDay(QDate(2026, 4, 13));
        QVERIFY(window.selectTask(rows[2][0].toString()));
        QCOMPARE(window.selectedTaskIds(), QStringList{rows[2][0].toString()});
        // The question counts the selected 04-13 B园 task plus the other planned tasks of the
        // series: 04-01 B园 and the two of 04-25. The done 04-01 A园 is left out, giving 5. Cancel
        // deletes nothing.
        ui->answers.enqueue(QMessageBox::Cancel);
        window.cmdDelete->click();
        QCOMPARE(db->count("jhb"), 6);
        QVERIFY(ui->lastMessage().text.contains("共 5 项")); // itself and the four other planned

        // Yes deletes only the selected task.
        ui->answers.enqueue(QMessageBox::Yes);
        window.selectTask(rows[2][0].toString());
        window.cmdDelete->click();
        QCOMPARE(db->count("jhb"), 5);
        QCOMPARE(planRows("jhID=?", {rows[2][0]}).size(), 0);

        // YesToAll on 04-13 B园 deletes it with the series' remaining planned tasks (04-01 B园,
        // 04-25 A园/B园), 1 + 3 = 4. Together with the earlier single delete that makes 5 deletes,
        // leaving only the done task.
        ui->answers.enqueue(QMessageBox::YesToAll);
        window.selectTask(rows[3][0].toString());
        window.cmdDelete->click();
        const auto left = planRows();
        QCOMPARE(left.size(), 1);
        QCOMPARE(left[0][9].toString(), QString("完成"));
        QCOMPARE(historyCount("jhb", History::Action::Delete, "frmNSJH"), 5);
        int inBin = 0;
        // Every deleted task should be in the recycle bin, so the JH items there number 5.
        for (const RecycleBin::Item &item : RecycleBin::items())
            inBin += item.kind == Kind::JH;
        QCOMPARE(inBin, 5);
        QCOMPARE(window.tasks().size(), 0); // the week of 04-13: nothing left

        // 修改 opens the task's own entry form.
        window.setView(frmNSJH::View::Month);
        // The done task is on 04-01, outside the 04-13 week, so the month view is needed to select
        // it.
        QVERIFY(window.selectTask(left[0][0].toString()));
        ui->clear();
        window.cmdModify->click();
        // Only the recorded dialog name is checked: modifying a task opens frmAddJH.
        QCOMPARE(ui->dialogsRun, QStringList{"frmAddJH"});
    }

    // The shipped apple template for three plots in 2026: every line's days in that year, a series per line,
    // the newest purchase of a material name planned.
    void applyShippedTemplate()
    {
        // The shipped list is checked in order, with apple first, which the dialog below selects
        // by default.
        const auto &shipped = PlanTemplates::shipped();
        QStringList crops;
        for (const PlanTemplates::Template &t : shipped)
            crops << t.crop;
        QCOMPARE(crops, QStringList({"苹果", "梨", "桃", "葡萄"}));

        // The year argument, 2026, is the year the template's month-days are planned into.
        frmApplyTemplate dialog(nullptr, 2026);
        QCOMPARE(dialog.cboTemplate->currentIndex(), 0);
        QCOMPARE(dialog.templates()[0].name, QString("苹果周年管理"));
        QCOMPARE(dialog.grdLines->rowCount(), 11);
        checkPlots(dialog.lstPlots, {"A园", "B园", "C园"});
        // 9 lines once, 代森锰锌 every 12 days 06-10..08-31 (7 days), 有机肥 every 20 days 09-20..10-20 (2 days).
        QVERIFY2(dialog.lblPreview->text().startsWith("将生成 54 项任务（3 个园地 × 18 天）"),
                 qPrintable(dialog.lblPreview->text()));
        // store() is called directly, skipping the OK button's message path.
        QVERIFY(dialog.store());
        QCOMPARE(db->count("jhb"), 54);
        // One series per template line, once lines included, gives 11.
        QCOMPARE(db->rows("select count(distinct jhxl) from jhb").value(0).value(0).toInt(), 11);
        const auto fungicide = planRows("jhnzName=? and jhydName=?", {"代森锰锌", "A园"});
        QStringList days;
        for (const QVariantList &r : fungicide)
            days << r[5].toString().mid(5);
        // 06-10 stepping by 12 days: 06-22, 07-04, 07-16, 07-28, 08-09, 08-21; the next, 09-02, is
        // past 08-31.
        QCOMPARE(days, QStringList({"06-10", "06-22", "07-04", "07-16", "07-28", "08-09", "08-21"}));
        QCOMPARE(fungicide.size(), 7);
        // NY2 is the only 代森锰锌 purchase, so it is the one planned.
        QCOMPARE(fungicide[0][6].toString(), QString("NY2"));
        QCOMPARE(fungicide[0][13].toString(), QString("每12天，2026-06-10至2026-08-31"));
        // Of the two 吡虫啉 purchases, NY1 (2026-03-01) is taken over NY-old (2025-03-01).
        QCOMPARE(firstPlanValue("jhnzName=?", {"吡虫啉"}, 6).toString(), QString("NY1")); // the newest purchase
        QCOMPARE(firstPlanValue("jhnzName=?", {"尿素"}, 6).toString(), QString("FL1"));
        // The task exists, found by its material name, but has no purchase ID since no such
        // purchase was seeded.
        QCOMPARE(firstPlanValue("jhnzName=?", {"石硫合剂"}, 6).toString(), QString()); // never bought
        const auto bagging = planRows("jhname=?", {"套袋"});
        QCOMPARE(bagging.size(), 3);
        QCOMPARE(bagging[0][5].toString(), QString("2026-06-01"));
        QCOMPARE(bagging[0][3].toString(), QString("其他工作"));
        // Template tasks record their adds under window frmJHMBYY.
        QCOMPARE(historyCount("jhb", History::Action::Add, "frmJHMBYY"), 54);
    }

    // 复制上季计划: 2028's tasks into 2029 on the same month-days (02-29 on 02-28), planned whatever they were,
    // new series one for one, the rule's words in 2029; a year that has tasks already is asked about.
    void copyLastSeason()
    {
        frmJHXZ dialog;
        dialog.cboWork->setCurrentText("用药");
        checkPlots(dialog.lstPlots, {"A园", "B园"});
        dialog.optEvery->setChecked(true);
        // 2028 is a leap year, so every 12 days from 02-17 gives 02-29 and then 03-12.
        dialog.dtStart->setDate(QDate(2028, 2, 17));
        dialog.txtInterval->setText("12");
        dialog.dtEnd->setDate(QDate(2028, 3, 12)); // 02-17, 02-29, 03-12
        QVERIFY(dialog.store());
        planOnce("C园", "采收", QDate(2028, 9, 1));
        // One task marked done with a record and one skipped with a reason, so the copy must reset
        // both.
        db->exec("update jhb set jhzt=?, jhjlid=? where jhname=?", {"完成", "QT-1", "采收"});
        db->exec("update jhb set jhzt=?, jhyy=? where jhdate=? and jhydName=?", {"跳过", "下雨", "2028-03-12", "A园"});
        planOnce("D园", "修剪", QDate(2027, 12, 31)); // another year: not copied

        // Moving the clock to 2029-01-05 makes 2028 last season and 2029 this year; cleanup resets
        // it.
        Clock::setSource([] { return QDateTime(QDate(2029, 1, 5), QTime(8, 0)); });
        frmNSJH window;
        // The callback accepts only the copy dialog, and only when it defaults to 2028 into 2029;
        // any other dialog or default is rejected, so no copy happens.
        ui->onDialog = [](QDialog *d) {
            auto *copy = qobject_cast<frmCopySeason *>(d);
            if (!copy)
                return int(QDialog::Rejected);
            if (copy->fromYear() != 2028 || copy->toYear() != 2029)
                return int(QDialog::Rejected); // last season into this year is offered
            return int(QDialog::Accepted);
        };
        window.cmdCopySeason->click();
        QCOMPARE(ui->dialogsRun, QStringList{"frmJHFZ"});
        // 7 tasks: six from the spraying series plus the 采收 task. The 2027 修剪 task is outside
        // 2028.
        QVERIFY2(ui->lastMessage().text.contains("已把2028年的 7 项任务复制到2029年"), qPrintable(ui->lastMessage().text));
        const auto copies = planRows("jhdate>=?", {"2029-01-01"});
        QCOMPARE(copies.size(), 7);
        QStringList days;
        QSet<QString> series, oldSeries;
        for (const QVariantList &r : copies) {
            days << r[5].toString() + r[2].toString();
            QCOMPARE(r[9].toString(), QString("计划"));
            QCOMPARE(r[10].toString(), QString());
            QCOMPARE(r[11].toString(), QString());
            series.insert(r[12].toString());
        }
        for (const QVariantList &r : planRows("jhdate>=? and jhdate<=?", {"2028-01-01", "2028-12-31"}))
            oldSeries.insert(r[12].toString());
        // 2028-02-29 maps to 2029-02-28, since 2029 is a common year; the other month-days keep
        // their day.
        QCOMPARE(days, QStringList({"2029-02-17A园", "2029-02-17B园", "2029-02-28A园", "2029-02-28B园",
                                    "2029-03-12A园", "2029-03-12B园", "2029-09-01C园"}));
        // Two new series, one for the spraying and one for the once 采收, neither reusing a 2028
        // jhxl.
        QCOMPARE(series.size(), 2);
        QVERIFY(!series.intersects(oldSeries));
        // The rule words are rebuilt with the copied 2029 dates.
        QCOMPARE(copies[0][13].toString(), QString("每12天，2029-02-17至2029-03-12"));

        // Again: 2029 has tasks now; No leaves it, Yes adds them once more.
        ui->clear();
        ui->answers.enqueue(QMessageBox::No);
        window.cmdCopySeason->click();
        QVERIFY(ui->messages[0].text.contains("2029年已有 7 项计划任务"));
        QCOMPARE(planRows("jhdate>=?", {"2029-01-01"}).size(), 7);
        ui->answers.enqueue(QMessageBox::Yes);
        window.cmdCopySeason->click();
        // Yes copies the seven again on top of the existing ones, 7 + 7 = 14.
        QCOMPARE(planRows("jhdate>=?", {"2029-01-01"}).size(), 14);
    }

    // A season saved as a template (保存为模板) and applied to the next year gives the same month-days; deleting
    // the template leaves the tasks.
    void ownTemplateRoundTrip()
    {
        // A园's 2026 season: three spraying tasks here, two yearly 施肥 tasks and one 套袋 task below,
        // six in all.
        planSpraying({"A园"}); // every 12 days: 04-01, 04-13, 04-25
        frmJHXZ yearly;
        yearly.cboWork->setCurrentText("施肥");
        chooseMaterial(yearly.cboMaterial, "FL1");
        checkPlots(yearly.lstPlots, {"A园"});
        yearly.optYearly->setChecked(true);
        yearly.txtMonthDays->setText("03-15、09-01");
        // Start year 2026 with end 2026-12-31 gives 03-15 and 09-01 of 2026 only.
        yearly.spnStartYear->setValue(2026);
        yearly.dtEnd->setDate(QDate(2026, 12, 31));
        QVERIFY(yearly.store());
        planOnce("A园", "套袋", QDate(2026, 6, 1));

        // The manager's year, 2026, is the season that 保存为模板 reads its tasks from.
        frmTemplates manager(nullptr, 2026);
        const int shippedCount = manager.lstTemplates->count();
        manager.txtName->setText("我的苹果");
        manager.cboCrop->setCurrentText("苹果");
        manager.cmdSave->click();
        // The message's line count matches the four jhmb rows and the four history adds.
        QVERIFY2(ui->lastMessage().text.contains("已保存模板“我的苹果”，共 4 行"), qPrintable(ui->lastMessage().text));
        QCOMPARE(manager.lstTemplates->count(), shippedCount + 1);
        QCOMPARE(db->count("jhmb"), 4);
        QCOMPARE(historyCount("jhmb", History::Action::Add, "frmJHMB"), 4);

        frmApplyTemplate apply(nullptr, 2027);
        // Own templates are listed as name followed by the crop in full-width brackets.
        const int own = apply.cboTemplate->findText("我的苹果（苹果）");
        QVERIFY(own >= 0);
        apply.cboTemplate->setCurrentIndex(own);
        checkPlots(apply.lstPlots, {"A园"});
        QVERIFY(apply.store());
        // Each row becomes month-day + work + name + material name + quantity, in planRows' order,
        // so equal lists mean 2027 repeats 2026 on the same month-days.
        const auto monthDays = [this](const QString &from, const QString &to) {
            QStringList list;
            for (const QVariantList &r : planRows("jhdate>=? and jhdate<=?", {from, to}))
                list << r[5].toString().mid(5) + r[3].toString() + r[4].toString() + r[7].toString() + r[8].toString();
            return list;
        };
        QCOMPARE(monthDays("2027-01-01", "2027-12-31"), monthDays("2026-01-01", "2026-12-31"));
        // The yearly fertiliser line keeps its FL1 purchase.
        QCOMPARE(firstPlanValue("jhdate=?", {"2027-09-01"}, 6).toString(), QString("FL1"));

        // Saving under the same name asks first; deleting asks too.
        ui->clear();
        // Saving under an existing name asks first; No leaves the four rows as they were.
        ui->answers.enqueue(QMessageBox::No);
        manager.cmdSave->click();
        QVERIFY(ui->lastMessage().text.contains("已有名为“我的苹果”的模板"));
        QCOMPARE(db->count("jhmb"), 4);
        // The own template is the last entry, after the shipped ones, and only it can be deleted.
        manager.lstTemplates->setCurrentRow(manager.lstTemplates->count() - 1);
        QVERIFY(manager.cmdDelete->isEnabled());
        ui->answers.enqueue(QMessageBox::Yes);
        manager.cmdDelete->click();
        // Deleting removes all four jhmb rows, each with a delete history entry.
        QCOMPARE(db->count("jhmb"), 0);
        QCOMPARE(historyCount("jhmb", History::Action::Delete, "frmJHMB"), 4);
        QCOMPARE(manager.lstTemplates->count(), shippedCount);
        manager.lstTemplates->setCurrentRow(0);
        // Row 0 is shipped, and the delete button is disabled for it.
        QVERIFY(!manager.cmdDelete->isEnabled()); // shipped
        // The 6 tasks of 2026 and the 6 applied to 2027 remain after the template is gone.
        QCOMPARE(db->count("jhb"), 12);
    }

    // 日常工作管理 → 农事计划 opens the window over the main window, for ordinary users too.
    void menuEntry()
    {
        // The ordinary right checks that the 农事计划 entry is not limited to administrators.
        session().CurrentUserRight = OrdinaryRight;
        const MenuRun run = runMenuEntry("nsjh");
        QCOMPARE(run.windows, QStringList{"frmNSJH"});
        QVERIFY(run.overMainWindow);
    }
};

// TestPlan is declared in this .cpp with Q_OBJECT, so its moc output must be included here.
QTEST_MAIN(TestPlan)
#include "tst_plan.moc"
