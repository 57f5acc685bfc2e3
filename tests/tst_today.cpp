/*
 * Tests the daily work panel and the spraying-safety rules behind it. These cover when a sprayed
 * plot may be entered again, how the re-entry hours are typed and saved, and how plan tasks are
 * grouped into overdue, today and the next seven days. They also cover the low-stock, backup-age
 * and safe-harvest reminders, who may change the stock thresholds, the remembered dock place, and
 * the upgrades that add the re-entry column. Each test builds its own TestDatabase and FakeUi,
 * fills it through the helpers below and fixes the time with setNow. It then either calls the data
 * functions directly or installs the panel on a frmMain and reads its widgets.
 */
#include "data/database.h"
#include "data/recordnotices.h"
#include "data/schema.h"
#include "data/spraysafety.h"
#include "entry/frmnyaq.h"
#include "fakeui.h"
#include "maintenance/backup.h"
#include "maintenancetest.h"
#include "plan/planwindows.h"
#include "plan/stockthresholds.h"
#include "plan/taskcolours.h"
#include "plan/todaypanel.h"
#include "recordfixture.h"
#include "shell/clock.h"
#include "shell/frmmain.h"
#include "shell/session.h"
#include "testdatabase.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace MaintenanceTest;

namespace {

// Record IDs of the three plots and of the one pesticide purchase that every spraying and task
// below points at.
const QString East = QStringLiteral("2026010100000001");
const QString West = QStringLiteral("2026010100000002");
const QString South = QStringLiteral("2026010100000003");
const QString Imidacloprid = QStringLiteral("2026010100000011"); // 吡虫啉, 10 瓶

// Every reader of Clock sees this fixed moment until cleanup gives the source back, so the
// expected dates below never depend on when the test runs.
void setNow(const QDateTime &now)
{
    Clock::setSource([now] { return now; });
}

// Text in any other form than "yyyy-MM-dd HH:mm" gives an invalid QDateTime, so a typo fails a
// comparison instead of throwing.
QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Three plots of 2.0 each, plus one purchase of 10 bottles of 吡虫啉; the stock tests subtract
// sprayings from these 10, for example 10 − 7 = 3.
void addPlots(TestDatabase &db)
{
    for (const auto &[id, name] : {std::pair{East, "东园"}, std::pair{West, "西园"}, std::pair{South, "南园"}})
        RecordFixture::insert(db, Kind::YD, id, {{"ydName", QString::fromUtf8(name)}, {"ydmz", 2.0}});
    RecordFixture::insert(db, Kind::NY, Imidacloprid,
                          {{"nyName", QStringLiteral("吡虫啉")}, {"nydw", QStringLiteral("瓶")}, {"nysl", 10.0},
                           {"nydate", QStringLiteral("2026-03-01")}});
}

// The stock ID is always Imidacloprid's, even when the pesticide name differs; reentryRule's
// expected times show that the hours follow the name given here (多菌灵's 72 h apply).
void spray(TestDatabase &db, const QString &id, const QString &plotId, const QString &plotName, const QString &pesticide,
           const QString &day, double used = 1)
{
    RecordFixture::insert(db, Kind::SY, id,
                          {{"syydid", plotId}, {"syydName", plotName}, {"synyid", Imidacloprid}, {"synyName", pesticide},
                           {"sysl", used}, {"sydate", day}});
}

// Writes a safety row straight into nyaqb: aqts is the interval in days and aqjrsj the re-entry
// hours. An invalid QVariant becomes a typed null Double, so the column holds SQL null rather than
// an untyped value.
void setHours(TestDatabase &db, const QString &pesticide, const QVariant &hours, const QVariant &interval = QVariant())
{
    db.exec(QStringLiteral("insert into nyaqb (aqName, aqts, aqcs, aqmemo, aqjrsj) values (?, ?, null, '', ?)"),
            {pesticide, interval.isValid() ? interval : QVariant(QMetaType(QMetaType::Double)),
             hours.isValid() ? hours : QVariant(QMetaType(QMetaType::Double))});
}

// A planned spraying task of 0.5 of 吡虫啉, in state 计划 and series S1 unless told otherwise.
// panelListsTheDaysTasks gives its three tasks of 04-14 the series S2, and the panel shows them as
// one line.
void task(TestDatabase &db, const QString &id, const QString &plotId, const QString &plotName, const QString &day,
          const QString &state = QStringLiteral("计划"), const QString &series = QStringLiteral("S1"))
{
    RecordFixture::insert(db, Kind::JH, id,
                          {{"jhydid", plotId}, {"jhydName", plotName}, {"jhlx", QStringLiteral("用药")}, {"jhdate", day},
                           {"jhnzid", Imidacloprid}, {"jhnzName", QStringLiteral("吡虫啉")}, {"jhsl", 0.5},
                           {"jhzt", state}, {"jhxl", series}, {"jhgz", QStringLiteral("每12天")}});
}

// Collects every column's text so that a whole panel row can be compared in one QCOMPARE.
QStringList texts(QTreeWidgetItem *item)
{
    QStringList all;
    for (int c = 0; c < item->columnCount(); ++c)
        all << item->text(c);
    return all;
}

} // namespace

class TestToday : public QObject {
    Q_OBJECT
private:
    // Made with the test object and removed with it; initTestCase points XDG_CONFIG_HOME here so
    // that the settings written by the panel stay inside this folder.
    QTemporaryDir m_config;

    // The user ID is always admin; only the right changes, and that right alone decides what the
    // threshold dialog and the backup reminder allow.
    void loginAs(const QString &right)
    {
        session().CurrentUserID = QStringLiteral("admin");
        session().CurrentUserRight = right;
    }

private slots:
    void initTestCase()
    {
        // The panel's place and the dismissed reminders are kept in this computer's settings: a folder of the test's own.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }
    // Removes the panel's settings group before each test, so that a dismissed reminder or a dock
    // place left by an earlier test cannot leak in. dockStateIsRemembered relies on starting from
    // the default right-hand area.
    void init()
    {
        QSettings(QStringLiteral("ZemvarOrchard"), QStringLiteral("ZemvarOrchard")).remove(QStringLiteral("todayPanel"));
    }
    // Drops the fixed time set by setNow so that it does not carry into the next test.
    void cleanup() { Clock::setSource({}); }

    // A spraying has a day only: workers keep out until the end of that day plus the pesticide's hours
    // (24 when none are set); of two sprayings the one that ends later counts.
    void reentryRule_data()
    {
        QTest::addColumn<QVariant>("hours");       // of 吡虫啉; invalid: not set
        QTest::addColumn<QString>("secondDay");    // a spraying of 多菌灵 (72 h) on the same plot; empty: none
        QTest::addColumn<QDateTime>("until");
        // The 04-14 spraying ends at 04-15 00:00. With no hours row, 24 h are added, giving 04-16
        // 00:00; 48 h give 04-17 00:00 and 12.5 h give 04-15 12:30.
        QTest::newRow("unset: 24 hours") << QVariant() << QString() << at("2026-04-16 00:00");
        QTest::newRow("48 hours") << QVariant(48.0) << QString() << at("2026-04-17 00:00");
        QTest::newRow("half a day") << QVariant(12.5) << QString() << at("2026-04-15 12:30");
        // 多菌灵 on 04-13 ends at 04-14 00:00; adding 72 h gives 04-17 00:00. That is later than
        // 吡虫啉's 04-16, so it is the time that counts.
        QTest::newRow("earlier spraying ends later") << QVariant() << QStringLiteral("2026-04-13") << at("2026-04-17 00:00");
        // 吡虫啉 with 96 h runs from 04-15 00:00 to 04-19 00:00. It beats 多菌灵 of 04-12, which runs
        // from 04-13 00:00 plus 72 h to 04-16 00:00.
        QTest::newRow("later spraying ends later") << QVariant(96.0) << QStringLiteral("2026-04-12") << at("2026-04-19 00:00");
    }
    void reentryRule()
    {
        QFETCH(QVariant, hours);
        QFETCH(QString, secondDay);
        QFETCH(QDateTime, until);
        TestDatabase db;
        FakeUi ui;
        addPlots(db);
        // When hours is invalid, no 吡虫啉 row is written at all, so the 24 h default is tested for a
        // missing row rather than for a null column.
        if (hours.isValid())
            setHours(db, QStringLiteral("吡虫啉"), hours);
        // The 多菌灵 row is always present but counts only when secondDay adds a spraying of it.
        setHours(db, QStringLiteral("多菌灵"), 72.0);
        spray(db, QStringLiteral("2026041400000001"), East, QStringLiteral("东园"), QStringLiteral("吡虫啉"), QStringLiteral("2026-04-14"));
        if (!secondDay.isEmpty())
            spray(db, QStringLiteral("2026041400000002"), East, QStringLiteral("东园"), QStringLiteral("多菌灵"), secondDay);

        // The test's own default of 24 mirrors the rule, so closedUntil must give a valid end for
        // every row.
        QCOMPARE(SpraySafety::closedUntil(QDate(2026, 4, 14), hours.isValid() ? hours.toDouble() : 24.0).isValid(), true);
        // The outer optional tells whether the read succeeded and the inner one whether the plot
        // is closed. 09:00 on 04-15 lies inside every row's closure, since the earliest end is
        // 12:30.
        const auto during = SpraySafety::closureOf(East, at("2026-04-15 09:00"));
        QVERIFY(during && *during);
        QCOMPARE((*during)->until, until);
        QCOMPARE((*during)->plotName, QStringLiteral("东园"));
        // Open again from that moment on; another plot was never closed.
        const auto after = SpraySafety::closureOf(East, until);
        QVERIFY(after && !*after);
        const auto other = SpraySafety::closureOf(West, at("2026-04-15 09:00"));
        QVERIFY(other && !*other);
        // Both sprayings of 东园 yield a single entry carrying the later end, so closures gives one
        // entry per closed plot, not one per spraying.
        const auto all = SpraySafety::closures(at("2026-04-15 09:00"));
        QVERIFY(all);
        QCOMPARE(all->size(), 1);
        QCOMPARE(all->first().until, until);
        QVERIFY(ui.messages.isEmpty());
    }

    // 再进入间隔(小时): empty is 24, a number of at least 0 otherwise, kept with the history.
    void settingsWindowSavesReentryHours_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("hours") << "36" << true << QVariant(36.0);
        QTest::newRow("fraction") << "2.5" << true << QVariant(2.5);
        QTest::newRow("zero") << "0" << true << QVariant(0.0);
        // A negative number and text with units are both refused; save returns false.
        QTest::newRow("negative") << "-1" << false << QVariant();
        QTest::newRow("text") << "12小时" << false << QVariant();
    }
    void settingsWindowSavesReentryHours()
    {
        QFETCH(QString, typed);
        QFETCH(bool, stored);
        QFETCH(QVariant, value);
        TestDatabase db;
        FakeUi ui;
        addPlots(db);
        session().CurrentUserID = QStringLiteral("admin");
        // The only pesticide added is 吡虫啉 and it has no safety row yet, so the grid shows one row
        // with an empty re-entry cell.
        frmnyaq window;
        QTableWidget *grid = window.grid();
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->horizontalHeaderItem(frmnyaq::ReentryColumn)->text(), QStringLiteral("再进入间隔(小时)"));
        QCOMPARE(grid->item(0, frmnyaq::ReentryColumn)->text(), QString());
        grid->item(0, frmnyaq::ReentryColumn)->setText(typed);
        QCOMPARE(window.save(), stored);
        const auto rows = db.rows(QStringLiteral("select aqName, aqjrsj from nyaqb"));
        // On refusal: exactly one message naming the field, the current cell moved to the re-entry
        // column, and nothing written, not even history.
        if (!stored) {
            QCOMPARE(ui.messages.size(), 1);
            QVERIFY(ui.lastMessage().text.contains(QStringLiteral("再进入间隔")));
            QCOMPARE(grid->currentColumn(), int(frmnyaq::ReentryColumn));
            QVERIFY(rows.isEmpty());
            QCOMPARE(db.count(Schema::HistoryTable), 0);
            return;
        }
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][1].toDouble(), value.toDouble());
        // Saving writes one history row to xgjl: action 添加 on the safety table, with aqjrsj named
        // in the after-text.
        const auto history = db.rows(QStringLiteral("select hTable, hRecord, hAction, hWindow, hAfter from xgjl"));
        QCOMPARE(history.size(), 1);
        QCOMPARE(history[0][0].toString(), Schema::SafetyTable);
        QCOMPARE(history[0][2].toString(), QStringLiteral("添加"));
        QVERIFY(history[0][4].toString().contains(QStringLiteral("aqjrsj")));
        // Read back as saved, and cleared again: the row goes, the history says so.
        frmnyaq again;
        QCOMPARE(again.grid()->item(0, frmnyaq::ReentryColumn)->text(), typed);
        // Emptying the only value deletes the whole row rather than storing null; the last history
        // row in hID order records 删除.
        again.grid()->item(0, frmnyaq::ReentryColumn)->setText(QString());
        QVERIFY(again.save());
        QCOMPARE(db.count(Schema::SafetyTable), 0);
        QCOMPARE(db.rows(QStringLiteral("select hAction from xgjl order by hID")).last().first().toString(), QStringLiteral("删除"));
    }

    // On 04-14: the 04-13 task is overdue (red), today's task of three plots is one line, the next week's
    // follow, a task beyond it and the done one do not; a plot sprayed today says until when it is closed.
    void panelListsTheDaysTasks()
    {
        TestDatabase db;
        FakeUi ui;
        loginAs(AdministratorRight);
        addPlots(db);
        // A task already marked 完成 is left out, even though its date is long past.
        task(db, QStringLiteral("2026040100000001"), East, QStringLiteral("东园"), QStringLiteral("2026-04-01"), QStringLiteral("完成"));
        task(db, QStringLiteral("2026041300000001"), East, QStringLiteral("东园"), QStringLiteral("2026-04-13"));
        task(db, QStringLiteral("2026041400000001"), East, QStringLiteral("东园"), QStringLiteral("2026-04-14"), QStringLiteral("计划"), QStringLiteral("S2"));
        task(db, QStringLiteral("2026041400000002"), West, QStringLiteral("西园"), QStringLiteral("2026-04-14"), QStringLiteral("计划"), QStringLiteral("S2"));
        task(db, QStringLiteral("2026041400000003"), South, QStringLiteral("南园"), QStringLiteral("2026-04-14"), QStringLiteral("计划"), QStringLiteral("S2"));
        // 04-18 falls within the seven days after 04-14, while 04-25 falls beyond 04-21 and is not
        // listed.
        task(db, QStringLiteral("2026041800000001"), West, QStringLiteral("西园"), QStringLiteral("2026-04-18"));
        task(db, QStringLiteral("2026042500000001"), West, QStringLiteral("西园"), QStringLiteral("2026-04-25"));
        // Sprayed today with no hours set, 东园 is closed until 04-16 00:00; this shows on every 东园
        // line and in the Closed reminder.
        spray(db, QStringLiteral("2026041400000009"), East, QStringLiteral("东园"), QStringLiteral("吡虫啉"), QStringLiteral("2026-04-14"));
        setNow(at("2026-04-14 08:00"));

        frmMain main;
        // The panel is a dock added to the main window and found by its object name dockToday.
        Plan::installTodayPanel(main);
        auto *panel = main.findChild<Plan::TodayPanel *>(QStringLiteral("dockToday"));
        QVERIFY(panel);
        QCOMPARE(panel->windowTitle(), QStringLiteral("今日工作"));
        QTreeWidget *tree = panel->treeTasks;
        QCOMPARE(tree->topLevelItemCount(), 3);
        QTreeWidgetItem *overdue = tree->topLevelItem(0);
        QTreeWidgetItem *today = tree->topLevelItem(1);
        QTreeWidgetItem *coming = tree->topLevelItem(2);
        QCOMPARE(overdue->text(0), QStringLiteral("逾期（1）"));
        QCOMPARE(today->text(0), QStringLiteral("今日（1）"));
        QCOMPARE(coming->text(0), QStringLiteral("未来七天（1）"));

        QCOMPARE(overdue->childCount(), 1);
        QTreeWidgetItem *late = overdue->child(0);
        // Columns in order: date with days late, type, an empty column, pesticide, amount, plot,
        // and the closure of that plot.
        QCOMPARE(texts(late), (QStringList{"04-13 逾期1天", "用药", "", "吡虫啉", "0.5", "东园", "禁止进入至 04-16 00:00"}));
        QCOMPARE(late->foreground(0).color(), Plan::lookOf(PlanTasks::Shown::Overdue).text);
        QCOMPARE(panel->taskIdsOf(late), QStringList{"2026041300000001"});

        QCOMPARE(today->childCount(), 1);
        QTreeWidgetItem *now = today->child(0);
        // Today's three plots are joined on one line: two names, then the total count.
        QCOMPARE(now->text(5), QStringLiteral("东园、南园等3个园地"));
        QCOMPARE(now->text(6), QStringLiteral("禁止进入至 04-16 00:00"));
        QCOMPARE(now->foreground(0).color(), Plan::lookOf(PlanTasks::Shown::DueToday).text);
        // The joined line carries all three task IDs, so acting on it reaches every plot.
        QCOMPARE(panel->taskIdsOf(now).size(), 3);

        QCOMPARE(coming->child(0)->text(0), QStringLiteral("04-18"));
        QCOMPARE(coming->child(0)->text(6), QString()); // 西园 was not sprayed
        // A group heading carries no task IDs.
        QVERIFY(panel->taskIdsOf(coming).isEmpty());

        // The closed plot is a reminder too; a task recorded elsewhere leaves the list at once.
        QVERIFY(!panel->reminder(Plan::Reminder::Closed).box->isHidden());
        QCOMPARE(panel->reminder(Plan::Reminder::Closed).text->text(), QStringLiteral("东园 喷药后禁止进入至 04-16 00:00"));
        // The task is changed directly in the table, and a store notice makes the panel read
        // again. QTRY_COMPARE spins the event loop until the overdue count drops to zero, so the
        // reread may come after emit returns.
        db.exec(QStringLiteral("update jhb set jhzt='完成' where jhID='2026041300000001'"));
        emit RecordNotices::instance().recordsStored(Kind::SY);
        QTRY_COMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("逾期（0）"));
        QVERIFY(ui.messages.isEmpty());
    }

    // Overdue tasks of long ago are counted, not all listed.
    void overdueListIsCapped()
    {
        TestDatabase db;
        FakeUi ui;
        addPlots(db);
        const QDate first(2025, 1, 1);
        // MaxOverdueLines + 30 daily tasks from 2025-01-01, all still planned and all before
        // 2026-04-14; each ID is 20250101 followed by the day index padded to 8 digits.
        for (int d = 0; d < Plan::MaxOverdueLines + 30; ++d)
            task(db, QStringLiteral("20250101%1").arg(d, 8, 10, QLatin1Char('0')), East, QStringLiteral("东园"),
                 first.addDays(d).toString(Qt::ISODate));
        // readToday takes the moment as an argument, so no clock is set in this test.
        const auto content = Plan::readToday(QDateTime(QDate(2026, 4, 14), QTime(8, 0)));
        QVERIFY(content);
        QCOMPARE(content->overdue.size(), Plan::MaxOverdueLines);
        // overdueLeft counts exactly the tasks not listed, which is 30 here.
        QCOMPARE(content->overdueLeft, 30);
        // The most recent first.
        QCOMPARE(content->overdue.first().date, first.addDays(Plan::MaxOverdueLines + 29));
    }

    // A material is low when what is left of its purchases is below its threshold, set in 库存预警设置.
    void lowStockReminder_data()
    {
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("low");
        // The remaining stock is 3, so a threshold of 5 is low. A threshold of 2 is not, and
        // neither is 3, since only a remainder strictly below the threshold counts.
        QTest::newRow("below") << "5" << true << true;
        QTest::newRow("above") << "2" << true << false;
        QTest::newRow("equal") << "3" << true << false;
        // Text and negative thresholds are refused: no row, no history, and one message.
        QTest::newRow("not a number") << "五" << false << false;
        QTest::newRow("negative") << "-1" << false << false;
    }
    void lowStockReminder()
    {
        QFETCH(QString, threshold);
        QFETCH(bool, stored);
        QFETCH(bool, low);
        TestDatabase db;
        FakeUi ui;
        loginAs(AdministratorRight);
        addPlots(db);
        // A spraying of 7 bottles takes from the 10 bought in addPlots, leaving 3.
        spray(db, QStringLiteral("2026041000000001"), East, QStringLiteral("东园"), QStringLiteral("吡虫啉"), QStringLiteral("2026-03-10"), 7);
        setNow(at("2026-04-14 08:00"));
        frmKCYJ dialog;
        QTableWidget *grid = dialog.grid();
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->item(0, frmKCYJ::NameColumn)->text(), QStringLiteral("吡虫啉"));
        QCOMPARE(grid->item(0, frmKCYJ::RemainingColumn)->text(), QStringLiteral("3"));
        grid->item(0, frmKCYJ::ThresholdColumn)->setText(threshold);
        QCOMPARE(dialog.save(), stored);
        QCOMPARE(db.count(Schema::StockThresholdTable), stored ? 1 : 0);
        QCOMPARE(db.count(Schema::HistoryTable), stored ? 1 : 0);
        QCOMPARE(ui.messages.size(), stored ? 0 : 1);

        frmMain main;
        Plan::installTodayPanel(main);
        auto *panel = main.findChild<Plan::TodayPanel *>(QStringLiteral("dockToday"));
        const auto &box = panel->reminder(Plan::Reminder::LowStock);
        // The box shows only when the stock is low; its text gives the remainder with the purchase
        // unit and the threshold.
        QCOMPARE(!box.box->isHidden(), low);
        if (low)
            QCOMPARE(box.text->text(), QStringLiteral("吡虫啉 现有库存 3瓶，低于预警值 5瓶"));
    }

    // The thresholds every computer shares are an administrator's: an ordinary user opens them from the
    // panel to read, can change no cell, has no save button, and a save stores nothing.
    void thresholdsReadOnlyForOthers_data()
    {
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("editable");
        QTest::newRow("administrator") << AdministratorRight << true;
        QTest::newRow("ordinary user") << OrdinaryRight << false;
    }
    void thresholdsReadOnlyForOthers()
    {
        QFETCH(QString, right);
        QFETCH(bool, editable);
        TestDatabase db;
        FakeUi ui;
        loginAs(right);
        addPlots(db);
        spray(db, QStringLiteral("2026041000000001"), East, QStringLiteral("东园"), QStringLiteral("吡虫啉"), QStringLiteral("2026-03-10"), 7);
        setNow(at("2026-04-14 08:00"));
        frmMain main;
        Plan::installTodayPanel(main);
        auto *panel = main.findChild<Plan::TodayPanel *>(QStringLiteral("dockToday"));
        auto *open = panel->findChild<QPushButton *>(QStringLiteral("cmdThresholds"));
        QVERIFY(open && open->isEnabled());
        bool checked = false;
        // Called in place of running any modal dialog; a dialog that is not the threshold one is
        // rejected straight away.
        ui.onDialog = [&](QDialog *dialog) {
            auto *thresholds = qobject_cast<frmKCYJ *>(dialog);
            if (!thresholds)
                return int(QDialog::Rejected);
            QTableWidget *grid = thresholds->grid();
            // The checks sit in a void lambda because QCOMPARE returns on failure, which onDialog,
            // returning int, cannot do.
            [&] {
                QCOMPARE(grid->rowCount(), 1);
                QCOMPARE(grid->item(0, frmKCYJ::NameColumn)->text(), QStringLiteral("吡虫啉"));
                for (int column : {int(frmKCYJ::ThresholdColumn), int(frmKCYJ::NoteColumn)})
                    QCOMPARE(bool(grid->item(0, column)->flags() & Qt::ItemIsEditable), editable);
                QCOMPARE(grid->editTriggers() == QAbstractItemView::NoEditTriggers, !editable);
                QCOMPARE(!thresholds->findChild<QPushButton *>(QStringLiteral("CmdSave"))->isHidden(), editable);
                // A save asked for anyway (a key, a script) stores nothing for an ordinary user.
                grid->item(0, frmKCYJ::ThresholdColumn)->setText(QStringLiteral("5"));
                // Calling save directly still stores nothing for an ordinary user and returns
                // false.
                QCOMPARE(thresholds->save(), editable);
                checked = true;
            }();
            return int(QDialog::Rejected);
        };
        open->click();
        // Proves that the dialog was actually run and the checks inside it reached the end.
        QVERIFY(checked);
        QCOMPARE(ui.dialogsRun, QStringList{"frmKCYJ"});
        // The dialog is always rejected, so the one row an administrator gets comes from save
        // alone.
        QCOMPARE(db.count(Schema::StockThresholdTable), editable ? 1 : 0);
        if (!editable)
            QCOMPARE(ui.messageTexts(), QStringList{QStringLiteral("库存预警值由系统管理员设置。")});
    }

    // The last backup: none told, a backup made silences it, eight days later it is old again; an ordinary
    // user is sent to the administrator. Dismissed for the day it stays away until the next day.
    void backupAgeReminder()
    {
        TestDatabase db;
        FakeUi ui;
        loginAs(AdministratorRight);
        setNow(at("2026-04-14 08:00"));
        frmMain main;
        Plan::installTodayPanel(main);
        auto *panel = main.findChild<Plan::TodayPanel *>(QStringLiteral("dockToday"));
        const auto &backup = panel->reminder(Plan::Reminder::Backup);
        // No lastBackup setting exists yet, so the reminder says no backup was ever made and
        // offers the action to an administrator.
        QVERIFY(!backup.box->isHidden());
        QCOMPARE(backup.text->text(), QStringLiteral("尚未备份过数据"));
        QVERIFY(!backup.action->isHidden());

        QTemporaryDir folder;
        // A backup writes lastBackup from the fixed clock, to the second.
        QVERIFY(Backup::backup(db.path(), folder.path()).ok());
        QCOMPARE(db.rows(QStringLiteral("select szValue from xtsz where szName='lastBackup'")).value(0).value(0).toString(),
                 QStringLiteral("2026-04-14 08:00:00"));
        // refresh returns whether the read succeeded; a fresh backup hides the box.
        QVERIFY(panel->refresh());
        QVERIFY(backup.box->isHidden());

        // 04-22 09:00 is 8 days and 1 hour after 04-14 08:00, past the 7-day default.
        setNow(at("2026-04-22 09:00"));
        QVERIFY(panel->refresh());
        QVERIFY(!backup.box->isHidden());
        QCOMPARE(backup.text->text(), QStringLiteral("上次备份数据在 2026-04-14 08:00，已超过7天"));
        QVERIFY(!backup.action->isHidden());
        QCOMPARE(backup.action->text(), QStringLiteral("立即备份…"));

        // Dismissed today: gone, also when read again; back the next day.
        backup.dismiss->click();
        QVERIFY(backup.box->isHidden());
        QVERIFY(panel->refresh());
        QVERIFY(backup.box->isHidden());
        // At 07:00 on the next day the box is back, earlier in the day than the dismissal was
        // made, so a dismissal lasts for its date only.
        setNow(at("2026-04-23 07:00"));
        QVERIFY(panel->refresh());
        QVERIFY(!backup.box->isHidden());

        // Ten days set by an administrator: not old yet.
        QVERIFY(Reminders::setSetting(Reminders::BackupDaysSetting, QStringLiteral("10"), QStringLiteral("admin"), QStringLiteral("frmTXSZ")));
        QVERIFY(panel->refresh());
        QVERIFY(backup.box->isHidden());

        // An ordinary user is told whom to ask.
        loginAs(OrdinaryRight);
        // 05-01 is 17 days after the backup, beyond 10. The ordinary user's text ends by pointing
        // to the administrator, and the backup action is hidden.
        setNow(at("2026-05-01 07:00"));
        QVERIFY(panel->refresh());
        QVERIFY(!backup.box->isHidden());
        QVERIFY(backup.text->text().endsWith(QStringLiteral("请联系系统管理员备份")));
        QVERIFY(backup.action->isHidden());
        QVERIFY(ui.messages.isEmpty());
    }

    // A plot's first safe harvest day within a week is told.
    void safeHarvestReminder()
    {
        TestDatabase db;
        FakeUi ui;
        loginAs(AdministratorRight);
        addPlots(db);
        // The interval is 7 days and the hours are left null, so only the harvest rule is in play.
        setHours(db, QStringLiteral("吡虫啉"), QVariant(), 7);
        spray(db, QStringLiteral("2026041400000001"), East, QStringLiteral("东园"), QStringLiteral("吡虫啉"), QStringLiteral("2026-04-14"));
        // 西园's spraying of 03-01 was safe from 03-08, long before the week that starts on 04-15,
        // so only 东园 is reported.
        spray(db, QStringLiteral("2026030100000001"), West, QStringLiteral("西园"), QStringLiteral("吡虫啉"), QStringLiteral("2026-03-01"));
        // 04-14 plus 7 days gives 04-21 as the first safe day, 6 days after 04-15, so it lies
        // within the week; the interval itself runs to 04-20.
        const auto soon = Reminders::safeHarvestSoon(QDate(2026, 4, 15));
        QVERIFY(soon);
        QCOMPARE(soon->size(), 1);
        setNow(at("2026-04-15 08:00"));
        frmMain main;
        Plan::installTodayPanel(main);
        auto *panel = main.findChild<Plan::TodayPanel *>(QStringLiteral("dockToday"));
        QCOMPARE(panel->reminder(Plan::Reminder::SafeHarvest).text->text(), QStringLiteral("东园 吡虫啉 安全间隔期至 04-20，04-21起可采收"));
        QVERIFY(!panel->reminder(Plan::Reminder::SafeHarvest).box->isHidden());
        // On 04-21 the plot is harvestable, and the reminder goes away.
        setNow(at("2026-04-21 08:00"));
        QVERIFY(panel->refresh());
        QVERIFY(panel->reminder(Plan::Reminder::SafeHarvest).box->isHidden());
    }

    // Closed by the user, the panel stays closed in the next main window; the menu shows it again.
    void dockStateIsRemembered()
    {
        TestDatabase db;
        FakeUi ui;
        loginAs(AdministratorRight);
        {
            frmMain main;
            Plan::installTodayPanel(main);
            auto *panel = main.findChild<Plan::TodayPanel *>(QStringLiteral("dockToday"));
            QVERIFY(panel->isVisibleTo(&main));
            // With nothing remembered, the panel starts shown in the right-hand area.
            QCOMPARE(main.dockWidgetArea(panel), Qt::RightDockWidgetArea);
            // Moved to the bottom and closed by the user; the next window finds both, so they were
            // stored by the time this window was destroyed.
            main.addDockWidget(Qt::BottomDockWidgetArea, panel);
            panel->close();
        }
        {
            frmMain main;
            Plan::installTodayPanel(main);
            auto *panel = main.findChild<Plan::TodayPanel *>(QStringLiteral("dockToday"));
            QVERIFY(!panel->isVisibleTo(&main));
            QCOMPARE(main.dockWidgetArea(panel), Qt::BottomDockWidgetArea);
            // The menu entry jrgz shows the closed panel again.
            main.menuEntry(QStringLiteral("jrgz"))->trigger();
            QVERIFY(panel->isVisibleTo(&main));
        }
        {
            // Floated beside the main window: floating again next time, where it was left.
            frmMain main;
            Plan::installTodayPanel(main);
            auto *panel = main.findChild<Plan::TodayPanel *>(QStringLiteral("dockToday"));
            // The window must be shown for the floating geometry to be real; QTRY waits for the
            // window system to apply the size.
            main.show();
            QVERIFY(panel->isVisibleTo(&main));
            panel->setFloating(true);
            panel->setGeometry(120, 90, 520, 610);
            QTRY_COMPARE(panel->size(), QSize(520, 610));
        }
        frmMain main;
        Plan::installTodayPanel(main);
        auto *panel = main.findChild<Plan::TodayPanel *>(QStringLiteral("dockToday"));
        main.show();
        QVERIFY(panel->isVisibleTo(&main));
        // The fourth window restores floating and size, and docking it again uses the bottom area
        // remembered from the first block.
        QVERIFY(panel->isFloating());
        QTRY_COMPARE(panel->size(), QSize(520, 610));
        panel->setFloating(false);
        QCOMPARE(main.dockWidgetArea(panel), Qt::BottomDockWidgetArea);
    }

    // A version-6 file keeps its spraying settings and gains the re-entry hours (empty: 24).
    void upgradesAVersionSixFile()
    {
        QTemporaryDir dir;
        FakeUi ui;
        const QString path = dir.filePath(QStringLiteral("Duzudo.db"));
        // Creates a current file, then closes it and releases the lock so that a raw connection
        // can write to it.
        QVERIFY(Database::open(path).ok);
        Database::close();
        Database::releaseFileLock();
        RawConnection(path, SQLITE_OPEN_READWRITE)
            .exec(QByteArray("insert into nyaqb (aqName, aqts, aqcs, aqmemo) values ('吡虫啉', 14, 3, '采前严禁'); ") + backToVersion(6));
        QCOMPARE(Database::schemaVersion(path), 6);
        QCOMPARE(RawConnection(path).scalar("select count(*) from pragma_table_info('nyaqb') where name='aqjrsj'"), QStringLiteral("0"));

        // Opening again runs the upgrade and reports it in the upgrades list by the column's
        // caption.
        const Database::OpenResult opened = Database::open(path);
        QVERIFY2(opened.ok, qPrintable(opened.error));
        QVERIFY(opened.upgrades.join(QLatin1Char(' ')).contains(QStringLiteral("再进入间隔")));
        const auto settings = SpraySafety::settings();
        QVERIFY(settings);
        QCOMPARE(settings->size(), 1);
        QCOMPARE(settings->first().intervalDays, std::optional<int>(14));
        QCOMPARE(settings->first().note, QStringLiteral("采前严禁"));
        // The upgraded row has no re-entry hours, so the 24 h default applies to it.
        QVERIFY(!settings->first().reentryHours);
        Database::close();
        Database::releaseFileLock();
        // After closing, the file stands at the current version and verify finds nothing to
        // report.
        QCOMPARE(Database::schemaVersion(path), Schema::CurrentVersion);
        QVERIFY(Database::verify(path).isEmpty());
        QStringList columns;
        RawConnection upgraded(path);
        // Reads the column names by cid until a cid gives no name. Comparing them with the
        // schema's list checks that the added column sits where a newly made table would have it.
        for (int c = 0;; ++c) {
            const QString name = upgraded.scalar(QStringLiteral("select name from pragma_table_info('nyaqb') where cid = %1").arg(c));
            if (name.isEmpty())
                break;
            columns << name;
        }
        QCOMPARE(columns, Schema::columnNames(Schema::SafetyTable));
    }

    // A server database made before the column gets it at the next start, and the user is told.
    void serverDatabaseGainsTheColumn()
    {
        TestDatabase db;
        // The engine is asked only after TestDatabase exists; on any other engine the test is
        // skipped.
        if (Database::engine() != Database::Engine::PostgreSQL)
            QSKIP("a server database only");
        FakeUi ui;
        db.exec(QStringLiteral("insert into nyaqb (aqName, aqts) values ('吡虫啉', 14)"));
        // Dropping the column turns the table back into one made before it existed.
        db.exec(QStringLiteral("alter table nyaqb drop column aqjrsj"));
        Database::close();
        const Database::OpenResult opened = Database::open(db.path());
        QVERIFY2(opened.ok, qPrintable(opened.error));
        QVERIFY(opened.upgrades.join(QLatin1Char(' ')).contains(QStringLiteral("再进入间隔")));
        // The old row survives the upgrade, with its null re-entry hours read back as unset.
        QCOMPARE(db.rows(QStringLiteral("select aqName, aqts, aqjrsj from nyaqb")).size(), 1);
        const auto settings = SpraySafety::settings();
        QVERIFY(settings && settings->size() == 1 && !settings->first().reentryHours);
    }
};

// Creates the application object and runs the private slots in the order declared; init and
// cleanup wrap each test.
QTEST_MAIN(TestToday)
#include "tst_today.moc"
