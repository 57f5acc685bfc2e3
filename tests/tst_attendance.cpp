// 用工记录: the attendance sheet. Typing into empty, single and split cells stores the rows it should, with
// the worker's rates copied and the amount computed; filling, clearing and pasting; refusals that store
// nothing; settled periods; which workers are listed; the unsaved-changes question; reading again after
// changes made elsewhere; the acceptance example of three day workers and a picker.
#include "data/history.h"
#include "data/recordnotices.h"
#include "formtest.h"
#include "labour/attendance.h"
#include "labour/attendancegrid.h"
#include "labour/attendancemodel.h"
#include "labour/attendancesplit.h"
#include "labour/frmygjl.h"
#include "data/settlement.h"
#include "recordfixture.h"
#include "shell/clock.h"
#include "shell/session.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

using namespace Attendance;
using RecordFixture::insert;

namespace {

const QDate Mar1(2025, 3, 1); // a Saturday; the half month runs to Saturday the 15th
const QDate Mar3(2025, 3, 3); // Monday
// Tuesday.
const QDate Mar4(2025, 3, 4);

// 东园 and 西园; workers 张三 (day 120, 3 元 a 筐), 李四 and 王五 (day 120), 赵六 (停用, nothing in March), 钱七
// (停用, crew 二组), and two of the name 刘一 told apart by their phones. Lots of both plots.
void fillOrchard(TestDatabase &db)
{
    // Area, variety and tree count are copied into each entry stored for the plot, as ygydmz,
    // ygydpz and ygydsl.
    insert(db, Kind::YD, "1001", {{"ydName", "东园"}, {"ydmz", 2.5}, {"ydpz", "红富士"}, {"ydsl", 100}});
    insert(db, Kind::YD, "1002", {{"ydName", "西园"}, {"ydmz", 4}, {"ydpz", "嘎啦"}, {"ydsl", 200}});
    // Every worker is paid by the 筐 in pieces mode, and the crew is 一组 unless given.
    const auto worker = [&db](const char *id, const char *name, const char *phone, double day, double piece,
                              const char *state, const char *crew = "一组") {
        insert(db, Kind::GR, id, {{"grName", name}, {"grdh", phone}, {"grrgz", day}, {"grjjdj", piece},
                                  {"grjjdw", "筐"}, {"grbz", crew}, {"grzt", state}});
    };
    worker("g1", "张三", "13900000001", 120, 3, "在职");
    worker("g2", "李四", "13900000002", 120, 2.5, "在职");
    worker("g3", "王五", "13900000003", 120, 2.5, "在职");
    // 赵六 is inactive and has no March entries, so no test lists him.
    worker("g4", "赵六", "13900000004", 100, 2, "停用");
    worker("g5", "钱七", "13900000005", 110, 2, "停用", "二组");
    // g6 and g7 share a name. The sheet's labels tell them apart by phone, and cell() must be
    // given those labels.
    worker("g6", "刘一", "13900000006", 130, 2, "在职", "二组");
    worker("g7", "刘一", "13900000007", 90, 2, "在职", "二组");
    // 东园 has two lots, the newer on 3 March. 西园's lot must not be offered while 东园 is the sheet's
    // plot.
    const auto lot = [&db](const char *id, const char *plot, const char *name, const char *code, const char *date) {
        insert(db, Kind::CS, id, {{"csydid", plot}, {"csydName", name}, {"cscode", code}, {"csdate", date}});
    };
    lot("c1", "1001", "东园", "东园-20250301-01", "2025-03-01");
    lot("c2", "1001", "东园", "东园-20250303-01", "2025-03-03");
    lot("c3", "1002", "西园", "西园-20250303-01", "2025-03-03");
}

// A labour entry stored past the sheet.
void entry(TestDatabase &db, const char *id, const char *worker, const char *name, const char *plot,
           const char *plotName, const char *work, const char *date, double days, double dayRate, double pieces = 0,
           double pieceRate = 0)
{
    // The amount is computed here as days × day rate + pieces × piece rate, without rounding, and
    // the lot code is empty.
    insert(db, Kind::YG, id, {{"yggrid", worker}, {"yggrName", name}, {"ygydid", plot}, {"ygydName", plotName},
                              {"ygname", work}, {"ygdate", date}, {"ygts", days}, {"ygrgz", dayRate},
                              {"ygjs", pieces}, {"ygjjdj", pieceRate}, {"ygje", days * dayRate + pieces * pieceRate},
                              {"ygcode", ""}});
}

} // namespace

// Each test opens one sheet through open(). window owns it, and cleanup destroys it before
// FormTest::cleanup.
class TestAttendance : public FormTest {
    Q_OBJECT

    std::unique_ptr<frmYGJL> window;

    // The whole run stops if the window never appears. Otherwise the sheet shows the period
    // holding `date`, and the work text is set so that typed cells have a work.
    frmYGJL &open(const QDate &date = Mar1, PeriodKind kind = PeriodKind::HalfMonth)
    {
        window = std::make_unique<frmYGJL>();
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("sheet not shown");
        window->showPeriod(kind, date);
        window->cboWork->setEditText(QStringLiteral("修剪"));
        return *window;
    }

    // A row is found by its displayed label, which for the two 刘一 includes the phone. It aborts
    // rather than return an invalid index, so the return after qFatal is never reached.
    QModelIndex cell(const QString &label, const QDate &date) const
    {
        AttendanceModel *m = window->model;
        for (int r = 0; r < m->workerCount(); ++r)
            if (m->workerLabel(r) == label)
                return m->index(r, m->columnOf(date));
        qFatal("no row %s", qPrintable(label));
        return {};
    }

    QString shown(const QString &label, const QDate &date) const { return cell(label, date).data().toString(); }

    static QComboBox *workOf(AttendanceSplit *dialog, int line)
    {
        return qobject_cast<QComboBox *>(dialog->grdEntries->cellWidget(line, AttendanceSplit::WorkColumn));
    }

    // Types into a cell as a user does: the first key opens the cell, the rest goes into it, then the key
    // that leaves it. Messages the sheet sends afterwards have been shown when this returns.
    void type(const QModelIndex &index, const QString &text, Qt::Key leave = Qt::Key_Return)
    {
        // Editors whose deletion is still pending are deleted first, so findChild below cannot
        // return a stale txtCell.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window->grdSheet->setCurrentIndex(index);
        window->grdSheet->setFocus();
        // The first character alone opens the cell. A refused cell, such as a settled one, opens
        // no editor, and the rest of the text is then skipped.
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, text.left(1));
        QApplication::sendEvent(window->grdSheet, &key);
        auto *editor = window->grdSheet->findChild<QLineEdit *>(QStringLiteral("txtCell"));
        if (editor) {
            editor->insert(text.mid(1));
            // The key that leaves the editor decides where the current index moves: down for
            // Return, sideways or down for the arrows.
            QTest::keyClick(editor, leave);
        }
        // Messages the sheet sends after the edit are handled here, so callers can check
        // ui->messages at once.
        QCoreApplication::processEvents();
    }

    void choosePlot(const QString &name)
    {
        window->cboPlot->setCurrentIndex(window->cboPlot->findText(name));
    }

    bool save() { return window->save(); }

    // Stored entries: worker, plot, work, date, days, day rate, pieces, piece rate, amount, lot.
    QList<QVariantList> stored()
    {
        // Ordering by worker, date and plot keeps rows[0] and rows[1] stable between runs.
        return db->rows(QStringLiteral("select yggrid, ygydid, ygname, ygdate, ygts, ygrgz, ygjs, ygjjdj, ygje, ygcode "
                                       "from ygb order by yggrid, ygdate, ygydid"));
    }

    QList<History::Entry> historyOfSheet()
    {
        // Only entries recorded by this sheet are returned, in the order they were written.
        return History::entriesOf(History::SelectEntries + QStringLiteral("where hWindow=? order by hID"),
                                  {QStringLiteral("frmYGJL")});
    }

private slots:
    void init()
    {
        // FormTest::init runs first; the orchard is then filled into its db.
        FormTest::init();
        fillOrchard(*db);
        session().CurrentUserID = QStringLiteral("tester");
        // An ordinary user cannot change settled periods, which settledCells relies on until it
        // switches to an administrator.
        session().CurrentUserRight = OrdinaryRight;
    }

    void cleanup()
    {
        // The sheet is destroyed before FormTest::cleanup runs.
        window.reset();
        FormTest::cleanup();
    }

    void periods_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QDate>("previousFirst");
        QTest::addColumn<QDate>("nextFirst");
        // Weeks run Monday to Sunday. Wednesday 5 March gives 3/3–3/9; the week before starts 2/24
        // and the next starts 3/10.
        QTest::newRow("week mid") << int(PeriodKind::Week) << QDate(2025, 3, 5) << Mar3 << QDate(2025, 3, 9)
                                  << QDate(2025, 2, 24) << QDate(2025, 3, 10);
        // A Sunday belongs to the week it ends.
        QTest::newRow("week sunday") << int(PeriodKind::Week) << QDate(2025, 3, 2) << QDate(2025, 2, 24)
                                     << QDate(2025, 3, 2) << QDate(2025, 2, 17) << Mar3;
        // A week may cross the year: 1 January 2025 falls in 30 December – 5 January.
        QTest::newRow("week over the year") << int(PeriodKind::Week) << QDate(2025, 1, 1) << QDate(2024, 12, 30)
                                            << QDate(2025, 1, 5) << QDate(2024, 12, 23) << QDate(2025, 1, 6);
        // Half months run 1–15 and 16 to the month's end. The first half of March follows 16–28
        // February.
        QTest::newRow("first half") << int(PeriodKind::HalfMonth) << QDate(2025, 3, 15) << Mar1 << QDate(2025, 3, 15)
                                    << QDate(2025, 2, 16) << QDate(2025, 3, 16);
        // In a leap February the second half ends on the 29th.
        QTest::newRow("second half of a leap february") << int(PeriodKind::HalfMonth) << QDate(2024, 2, 16)
                                                        << QDate(2024, 2, 16) << QDate(2024, 2, 29)
                                                        << QDate(2024, 2, 1) << QDate(2024, 3, 1);
        QTest::newRow("second half of december") << int(PeriodKind::HalfMonth) << QDate(2024, 12, 31)
                                                  << QDate(2024, 12, 16) << QDate(2024, 12, 31)
                                                  << QDate(2024, 12, 1) << QDate(2025, 1, 1);
    }

    void periods()
    {
        QFETCH(int, kind);
        QFETCH(QDate, date);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QDate, previousFirst);
        QFETCH(QDate, nextFirst);
        const auto k = PeriodKind(kind);
        const Period p = periodOf(k, date);
        QCOMPARE(p.first, first);
        QCOMPARE(p.last, last);
        QCOMPARE(previous(k, p).first, previousFirst);
        // The previous period ends the day before this one starts, and the next starts the day
        // after it ends, so periods leave no gaps.
        QCOMPARE(previous(k, p).last, first.addDays(-1));
        QCOMPARE(next(k, p).first, nextFirst);
        QCOMPARE(next(k, p).first, last.addDays(1));
    }

    // Typing a number into an empty cell makes an entry of the sheet's plot and work at the worker's rates;
    // into a cell with one entry changes its quantity only; 0 or an emptied cell removes it, with history.
    void typingIntoCells()
    {
        // 李四 worked 西园 at 100 a day: 0.5 × 100 = 50 stored.
        entry(*db, "y1", "g2", "李四", "1002", "西园", "套袋", "2025-03-03", 0.5, 100); // paid 100 then
        entry(*db, "y2", "g3", "王五", "1001", "东园", "修剪", "2025-03-03", 1, 120);
        entry(*db, "y3", "g3", "王五", "1001", "东园", "修剪", "2025-03-04", 1, 120);
        frmYGJL &w = open();
        choosePlot(QStringLiteral("东园"));
        // A cell shows the worker's entries on every plot, not only on the sheet's plot.
        QCOMPARE(shown(QStringLiteral("李四"), Mar3), QStringLiteral("0.5"));

        const QModelIndex first = cell(QStringLiteral("张三"), Mar3);
        type(first, QStringLiteral("1"));
        // Enter moves down to the next worker, as a day's column is filled in.
        QCOMPARE(w.grdSheet->currentIndex(), w.model->index(first.row() + 1, first.column()));
        type(cell(QStringLiteral("李四"), Mar3), QStringLiteral("1"));
        // Typing 0 removes y2 and Delete empties y3's cell, but both deletions wait for the save.
        type(cell(QStringLiteral("王五"), Mar3), QStringLiteral("0"));
        w.grdSheet->setCurrentIndex(cell(QStringLiteral("王五"), Mar4));
        QTest::keyClick(w.grdSheet, Qt::Key_Delete);
        QVERIFY(ui->messages.isEmpty());
        QVERIFY(w.model->isChanged(first.row(), first.column()));
        // An unsaved cell carries the changed tint.
        QCOMPARE(first.data(Qt::BackgroundRole).value<QBrush>().color(), AttendanceModel::changedTint());
        QCOMPARE(shown(QStringLiteral("王五"), Mar4), QString());
        QCOMPARE(db->count(QStringLiteral("ygb")), 3); // nothing written before 保存

        QVERIFY(save());
        const QList<QVariantList> rows = stored();
        QCOMPARE(rows.size(), 2);
        // 张三: a new entry at his rate; 李四: still 西园 and 套袋 at the rate paid then.
        QCOMPARE(rows[0], (QVariantList{"g1", "1001", "修剪", "2025-03-03", 1.0, 120.0, 0.0, 3.0, 120.0, ""}));
        QCOMPARE(rows[1], (QVariantList{"g2", "1002", "套袋", "2025-03-03", 1.0, 100.0, 0.0, 0.0, 100.0, ""}));
        const auto added = db->rows(QStringLiteral("select yggrName, yggrdh, ygydName, ygydmz, ygydpz, ygydsl, ygID "
                                                   "from ygb where yggrid='g1'"));
        // The worker's phone and the plot's area, variety and tree count are copied into the new
        // entry, and its ID is 16 characters long.
        QCOMPARE(added.first().mid(0, 6), (QVariantList{"张三", "13900000001", "东园", 2.5, "红富士", 100.0}));
        QCOMPARE(added.first().at(6).toString().size(), 16);
        QVERIFY(!w.model->isDirty());
        QVERIFY(!w.cmdSave->isEnabled());

        // One history entry per row: the add, the change and the two deletions.
        const QList<History::Entry> history = historyOfSheet();
        QStringList actions;
        for (const History::Entry &h : history) {
            actions << h.action + QLatin1Char(' ')
                           + (h.action == History::Action::Add ? h.after : h.before).value("yggrName").toString();
            QCOMPARE(h.user, QStringLiteral("tester"));
            QCOMPARE(h.table, QStringLiteral("ygb"));
            if (h.action == History::Action::Modify) {
                QCOMPARE(h.record, QStringLiteral("y1"));
                // Only ygts and ygje change: 0.5 → 1 day at 100 takes the amount from 50 to 100.
                QCOMPARE(h.changedColumns(), (QStringList{"ygje", "ygts"}));
                QCOMPARE(h.before.value("ygje").toDouble(), 50.0);
                QCOMPARE(h.after.value("ygje").toDouble(), 100.0);
            }
            if (h.action == History::Action::Delete)
                QVERIFY(h.after.isEmpty() && (h.record == "y2" || h.record == "y3"));
            if (h.action == History::Action::Add)
                QCOMPARE(h.after.value("ygje").toDouble(), 120.0);
            // What the history says was written is the row as stored.
            if (h.action != History::Action::Delete)
                QCOMPARE(History::toJson(h.after), History::toJson(*History::rowOf(Kind::YG, h.record)));
        }
        actions.sort();
        // The actions are sorted so the check does not depend on the order the sheet writes in.
        QCOMPARE(actions, (QStringList{"修改 李四", "删除 王五", "删除 王五", "添加 张三"}));
    }

    // The arrows leave a cell that was typed into and move; Enter goes down.
    void movingWithKeys()
    {
        frmYGJL &w = open();
        choosePlot(QStringLiteral("东园"));
        // Right leaves the cell and moves to the next day; Down then moves to the next worker.
        type(cell(QStringLiteral("张三"), Mar3), QStringLiteral("1"), Qt::Key_Right);
        QCOMPARE(w.grdSheet->currentIndex(), cell(QStringLiteral("张三"), Mar4));
        type(cell(QStringLiteral("张三"), Mar4), QStringLiteral("0.5"), Qt::Key_Down);
        QCOMPARE(w.grdSheet->currentIndex(), cell(QStringLiteral("李四"), Mar4));
        // Return on a cell that was not typed into also moves down.
        QTest::keyClick(w.grdSheet, Qt::Key_Return);
        QCOMPARE(w.grdSheet->currentIndex(), cell(QStringLiteral("王五"), Mar4));
        QCOMPARE(shown(QStringLiteral("张三"), Mar3), QStringLiteral("1"));
        QCOMPARE(shown(QStringLiteral("张三"), Mar4), QStringLiteral("0.5"));
        // A refused value stays where it was typed.
        type(cell(QStringLiteral("王五"), Mar4), QStringLiteral("x"));
        QCOMPARE(w.grdSheet->currentIndex(), cell(QStringLiteral("王五"), Mar4));
        // The refused value raises exactly one message.
        QCOMPARE(ui->messages.size(), 1);
    }

    // A rate changed afterwards changes no stored entry, nor what the sheet shows for it; new entries take it.
    void rateChangedAfterwards()
    {
        open();
        choosePlot(QStringLiteral("东园"));
        type(cell(QStringLiteral("张三"), Mar3), QStringLiteral("1"));
        QVERIFY(save());
        // The rate is changed behind the sheet and then announced with a worker notice.
        db->exec(QStringLiteral("update grb set grrgz=150 where grID='g1'"));
        emit RecordNotices::instance().recordsChanged(Kind::GR, RecordNotices::Change::Modified, nullptr);
        const int row = cell(QStringLiteral("张三"), Mar3).row();
        const QModelIndex amount = window->model->index(row, window->model->amountColumn());
        // The stored entry keeps its 120.00 after the worker's rate changes.
        QCOMPARE(amount.data().toString(), QStringLiteral("120.00"));
        type(cell(QStringLiteral("张三"), Mar4), QStringLiteral("0.5"));
        // Changing the quantity of the old entry keeps its own rate.
        type(cell(QStringLiteral("张三"), Mar3), QStringLiteral("0.5"));
        QVERIFY(save());
        QCOMPARE(db->rows(QStringLiteral("select ygdate, ygts, ygrgz, ygje from ygb order by ygdate")),
                 (QList<QVariantList>{{"2025-03-03", 0.5, 120.0, 60.0}, {"2025-03-04", 0.5, 150.0, 75.0}}));
        // The row now sums 60 + 75 = 135.00.
        QCOMPARE(window->model->index(row, window->model->amountColumn()).data().toString(), QStringLiteral("135.00"));
    }

    // Each entry's amount is kept to the cent, rounded half up, and the row's and the sheet's amounts are
    // those cents added up: what the pay slip's lines and 合计 will read.
    void amountsToTheCent_data()
    {
        QTest::addColumn<bool>("byPieces");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QStringList>("typed"); // into 张三's cells from 3 March on
        QTest::addColumn<QList<double>>("stored");
        QTest::addColumn<QString>("amount"); // the row's, the sheet's and the totals line's
        // 0.5 × 33.33 = 16.665 is stored as 16.67, and the row reads 33.33 + 16.67 = 50.00.
        QTest::newRow("1.5 days at 33.33") << false << 33.33 << QStringList{"1", "0.5"}
                                           << QList<double>{33.33, 16.67} << "50.00";
        QTest::newRow("137 crates at 0.35") << true << 0.35 << QStringList{"137"} << QList<double>{47.95} << "47.95";
        // 176.36 × 0.35 = 61.726 becomes 61.73 each time. Three make 185.19, where 3 × 61.726 =
        // 185.178 would have given 185.18.
        QTest::newRow("61.73 three times") << true << 0.35 << QStringList{"176.36", "176.36", "176.36"}
                                           << QList<double>{61.73, 61.73, 61.73} << "185.19";
    }
    void amountsToTheCent()
    {
        QFETCH(bool, byPieces);
        QFETCH(double, rate);
        QFETCH(QStringList, typed);
        QFETCH(QList<double>, stored);
        QFETCH(QString, amount);
        // Both rates are set to the same value, so one row of data serves days and pieces alike.
        db->exec(QStringLiteral("update grb set grrgz=?, grjjdj=? where grID='g1'"), {rate, rate});
        frmYGJL &w = open();
        choosePlot(QStringLiteral("东园"));
        if (byPieces)
            w.optPieces->click();
        for (int i = 0; i < typed.size(); ++i)
            type(cell(QStringLiteral("张三"), Mar3.addDays(i)), typed[i]);
        const int row = cell(QStringLiteral("张三"), Mar3).row();
        const auto check = [&] {
            QCOMPARE(w.model->index(row, w.model->amountColumn()).data().toString(), amount);
            QCOMPARE(w.model->index(w.model->totalRow(), w.model->amountColumn()).data().toString(), amount);
            QVERIFY2(w.lblTotals->text().contains(QStringLiteral("共 %1 元").arg(amount)), qPrintable(w.lblTotals->text()));
        };
        check(); // before the save, at the worker's rates
        QVERIFY(save());
        check();
        const QList<QVariantList> rows = db->rows(QStringLiteral("select ygje from ygb order by ygdate"));
        QCOMPARE(rows.size(), stored.size());
        for (int i = 0; i < rows.size(); ++i)
            QVERIFY2(rows[i][0].toDouble() == stored[i], qPrintable(QString::number(rows[i][0].toDouble(), 'g', 17)));
    }

    void fillColumnAndSelection()
    {
        // 钱七 is inactive but has an entry in this period, so he is listed and filled too.
        entry(*db, "y1", "g5", "钱七", "1001", "东园", "修剪", "2025-03-03", 1, 110);
        frmYGJL &w = open();
        choosePlot(QStringLiteral("西园"));
        const int column = w.model->columnOf(Mar4);
        // A click on the day's header selects the day; the total row below is left alone.
        QTest::mouseClick(w.grdSheet->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(w.grdSheet->columnViewportPosition(column) + 5, 5));
        ui->typedTexts << QStringLiteral("1");
        w.cmdFill->click();
        QCOMPARE(ui->textQuestions.size(), 1);
        // The fill question names how many cells it will fill.
        QVERIFY(ui->textQuestions.first().first.contains(QString::number(w.model->workerCount())));
        QVERIFY(ui->messages.isEmpty());
        for (int r = 0; r < w.model->workerCount(); ++r)
            QCOMPARE(w.model->index(r, column).data().toString(), QStringLiteral("1"));
        // The total row's cell for the day counts one day per listed worker.
        QCOMPARE(w.model->index(w.model->totalRow(), column).data().toString(), QString::number(w.model->workerCount()));

        // A block of cells: two workers by two days.
        const QModelIndex from = cell(QStringLiteral("张三"), QDate(2025, 3, 5));
        const QModelIndex to = cell(QStringLiteral("李四"), QDate(2025, 3, 6));
        w.grdSheet->selectionModel()->select(QItemSelection(from, to), QItemSelectionModel::ClearAndSelect);
        ui->typedTexts << QStringLiteral("0.5");
        w.fillSelection();
        QVERIFY(save());
        const auto days = db->rows(QStringLiteral("select ygdate, count(*), sum(ygts), sum(ygje) from ygb "
                                                  "where ygydid='1002' group by ygdate order by ygdate"));
        // 3/4: the six workers listed (钱七 too, who worked in the period); 3/5 and 3/6: 张三 and 李四.
        QCOMPARE(days, (QList<QVariantList>{{"2025-03-04", 6, 6.0, 120 + 120 + 120 + 130 + 90 + 110.0},
                                            {"2025-03-05", 2, 1.0, 120.0},
                                            {"2025-03-06", 2, 1.0, 120.0}}));

        // Cancelling the question fills nothing; a wrong value fills nothing either.
        w.grdSheet->selectionModel()->select(QItemSelection(from, to), QItemSelectionModel::ClearAndSelect);
        // nullopt answers the question with cancel; 两天 is then refused.
        ui->typedTexts << std::nullopt << QStringLiteral("两天");
        w.fillSelection();
        w.fillSelection();
        QVERIFY(!w.model->isDirty());
        QCOMPARE(ui->messages.size(), 1);
        QVERIFY(ui->lastMessage().text.contains(QStringLiteral("“两天”不是数字")));
        // Nothing selected but the names: nothing to fill, and no question.
        w.grdSheet->selectionModel()->select(w.model->index(0, AttendanceModel::NameColumn),
                                             QItemSelectionModel::ClearAndSelect);
        w.fillSelection();
        // Four questions have been asked so far: the column, the block, the cancelled one and 两天.
        // The selection of names alone asked none.
        QCOMPARE(ui->textQuestions.size(), 4);
        QVERIFY(ui->lastMessage().text.contains(QStringLiteral("请先选中")));
    }

    void pasteBlock()
    {
        frmYGJL &w = open();
        choosePlot(QStringLiteral("东园"));
        w.grdSheet->setCurrentIndex(cell(QStringLiteral("张三"), Mar3));
        // Fields are separated by tabs and rows by CRLF. The empty field leaves 李四's 3 March
        // empty.
        QGuiApplication::clipboard()->setText(QStringLiteral("1\t0.5\r\n\t1\r\n"));
        QTest::keyClick(w.grdSheet, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(ui->messages.isEmpty());
        QCOMPARE(shown(QStringLiteral("张三"), Mar3), QStringLiteral("1"));
        QCOMPARE(shown(QStringLiteral("张三"), Mar4), QStringLiteral("0.5"));
        QCOMPARE(shown(QStringLiteral("李四"), Mar3), QString());
        QCOMPARE(shown(QStringLiteral("李四"), Mar4), QStringLiteral("1"));

        // A block that does not fit, or holds a wrong value, pastes nothing.
        w.grdSheet->setCurrentIndex(cell(QStringLiteral("张三"), QDate(2025, 3, 14)));
        // Three days from 14 March would reach the 16th, past the period's end on the 15th.
        w.paste(QStringLiteral("1\t1\t1\n"));
        QVERIFY(ui->lastMessage().text.contains(QStringLiteral("放不下")));
        w.grdSheet->setCurrentIndex(cell(QStringLiteral("张三"), QDate(2025, 3, 10)));
        // This is a 2 × 2 block from 张三's 10 March. The −1 at 李四's 11th refuses the whole block,
        // so 张三's 10th stays empty.
        w.paste(QStringLiteral("1\t1\n1\t-1\n"));
        QVERIFY2(ui->lastMessage().text.contains(QStringLiteral("李四 3月11日（二）：不能填负数")),
                 qPrintable(ui->lastMessage().text));
        QCOMPARE(shown(QStringLiteral("张三"), QDate(2025, 3, 10)), QString());
        QVERIFY(save());
        // Only the first paste is saved.
        QCOMPARE(db->rows(QStringLiteral("select yggrid, ygdate, ygts from ygb order by yggrid, ygdate")),
                 (QList<QVariantList>{{"g1", "2025-03-03", 1.0}, {"g1", "2025-03-04", 0.5}, {"g2", "2025-03-04", 1.0}}));
    }

    void badInputRefused_data()
    {
        QTest::addColumn<bool>("pieces");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("why");
        QTest::newRow("text") << false << "abc" << "“abc”不是数字";
        QTest::newRow("comma") << false << "1,5" << "“1,5”不是数字";
        // Exponent notation is refused like any other text.
        QTest::newRow("exponent") << false << "1e20" << "“1e20”不是数字";
        QTest::newRow("negative") << false << "-1" << "不能填负数";
        // A day cell takes at most 1.
        QTest::newRow("two days") << false << "2" << "最多填 1";
        QTest::newRow("a day and a half") << false << "1.5" << "最多填 1";
        QTest::newRow("negative pieces") << true << "-40" << "不能填负数";
        // This many pieces is refused as too large rather than stored.
        QTest::newRow("absurd pieces") << true << "100000000000000000000" << "太大";
        QTest::newRow("pieces as text") << true << "四十" << "“四十”不是数字";
    }

    void badInputRefused()
    {
        QFETCH(bool, pieces);
        QFETCH(QString, text);
        QFETCH(QString, why);
        // The existing entry is 1 day + 40 pieces × 3 = 240.
        entry(*db, "y1", "g1", "张三", "1001", "东园", "修剪", "2025-03-03", 1, 120, 40, 3);
        frmYGJL &w = open();
        choosePlot(QStringLiteral("东园"));
        if (pieces)
            w.optPieces->click();
        QCOMPARE(w.mode(), pieces ? Mode::Pieces : Mode::Days);
        // Typed into an empty cell and into one with an entry; filled over a selection.
        for (const QDate &day : {Mar4, Mar3}) {
            ui->clear();
            type(cell(QStringLiteral("张三"), day), text);
            QCOMPARE(ui->messages.size(), 1);
            // The message names the worker and the day.
            QVERIFY2(ui->lastMessage().text.contains(QStringLiteral("张三 3月%1日").arg(day.day())),
                     qPrintable(ui->lastMessage().text));
            QVERIFY2(ui->lastMessage().text.contains(why), qPrintable(ui->lastMessage().text));
        }
        w.grdSheet->selectionModel()->select(QItemSelection(cell(QStringLiteral("张三"), Mar4),
                                                            cell(QStringLiteral("王五"), Mar4)),
                                             QItemSelectionModel::ClearAndSelect);
        ui->typedTexts << text;
        w.fillSelection();
        QVERIFY(ui->lastMessage().text.contains(why));
        QVERIFY(!w.model->isDirty());
        // The entry stays as it was, showing its quantity in the current mode.
        QCOMPARE(shown(QStringLiteral("张三"), Mar3), pieces ? QStringLiteral("40") : QStringLiteral("1"));
        QVERIFY(save());
        QCOMPARE(stored(), (QList<QVariantList>{{"g1", "1001", "修剪", "2025-03-03", 1.0, 120.0, 40.0, 3.0, 240.0, ""}}));
        // Nothing changed, so the save writes no history.
        QVERIFY(historyOfSheet().isEmpty());
    }

    // A worker's day over two plots: the cell opens the split dialog, whose lines change, go and come.
    void splitCells()
    {
        entry(*db, "y1", "g1", "张三", "1001", "东园", "修剪", "2025-03-03", 0.5, 100);
        entry(*db, "y2", "g1", "张三", "1002", "西园", "套袋", "2025-03-03", 0.5, 100);
        entry(*db, "y3", "g2", "李四", "1001", "东园", "修剪", "2025-03-03", 1, 120);
        frmYGJL &w = open();
        choosePlot(QStringLiteral("东园"));
        const QModelIndex split = cell(QStringLiteral("张三"), Mar3);
        // A split cell shows the day's total, 0.5 + 0.5.
        QCOMPARE(split.data().toString(), QStringLiteral("1"));
        QVERIFY(w.model->isSplit(split.row(), split.column()));
        // The tooltip lists each line with its plot, work and amount.
        QVERIFY(split.data(Qt::ToolTipRole).toString().contains(QStringLiteral("西园 · 套袋 · 0.5 天 × 100.00 = 50.00 元")));
        QCOMPARE(split.data(Qt::BackgroundRole).value<QBrush>().color(), AttendanceModel::splitTint());

        // Filling over a split cell is refused, naming it.
        w.grdSheet->selectionModel()->select(QItemSelection(split, cell(QStringLiteral("李四"), Mar3)),
                                             QItemSelectionModel::ClearAndSelect);
        ui->typedTexts << QStringLiteral("1");
        w.fillSelection();
        QVERIFY(ui->lastMessage().text.contains(QStringLiteral("张三 3月3日（一）：这一天分在几块园地")));
        QVERIFY(!w.model->isDirty());

        // Typing into it opens the dialog: 东园 becomes 0.25 with another work, 西园 goes, a line for 东园 打药 comes.
        int shownLines = -1;
        ui->onDialog = [&](QDialog *d) {
            auto *dialog = qobject_cast<AttendanceSplit *>(d);
            shownLines = dialog->grdEntries->rowCount();
            dialog->grdEntries->item(0, AttendanceSplit::QuantityColumn)->setText(QStringLiteral("0.25"));
            workOf(dialog, 0)->setEditText(QStringLiteral("疏花疏果"));
            dialog->grdEntries->setCurrentCell(1, 0);
            dialog->cmdRemoveRow->click();
            dialog->cmdAddRow->click();
            dialog->grdEntries->item(1, AttendanceSplit::QuantityColumn)->setText(QStringLiteral("0.75"));
            workOf(dialog, 1)->setEditText(QStringLiteral("打药"));
            return int(QDialog::Accepted);
        };
        type(split, QStringLiteral("1"));
        // The split dialog's object name is frmYGFK.
        QCOMPARE(ui->dialogsRun, QStringList{QStringLiteral("frmYGFK")});
        QCOMPARE(shownLines, 2);
        // The cell still reads 1: 0.25 + 0.75.
        QCOMPARE(split.data().toString(), QStringLiteral("1"));
        QVERIFY(save());
        // The kept line keeps y1's rate: 0.25 × 100 = 25. The new line takes the worker's 120:
        // 0.75 × 120 = 90.
        QCOMPARE(db->rows(QStringLiteral("select ygydid, ygname, ygts, ygrgz, ygje from ygb where yggrid='g1' order by ygts")),
                 (QList<QVariantList>{{"1001", "疏花疏果", 0.25, 100.0, 25.0}, {"1001", "打药", 0.75, 120.0, 90.0}}));
        // The changed line keeps the ID y1.
        QCOMPARE(db->rows(QStringLiteral("select ygID from ygb where ygts=0.25")).first().first().toString(),
                 QStringLiteral("y1"));
        // The table holds y1, the new line and 李四's y3; y2 is gone.
        QCOMPARE(db->count(QStringLiteral("ygb")), 3);

        // More than a day in all is refused in the dialog, and nothing changes.
        ui->clear();
        ui->onDialog = [&](QDialog *d) {
            auto *dialog = qobject_cast<AttendanceSplit *>(d);
            for (int line = 0; line < dialog->grdEntries->rowCount(); ++line)
                dialog->grdEntries->item(line, AttendanceSplit::QuantityColumn)->setText(QStringLiteral("1"));
            dialog->cmdOK->click();
            return int(QDialog::Accepted);
        };
        w.openSplit(cell(QStringLiteral("张三"), Mar3));
        QCOMPARE(ui->messages.size(), 2); // said by 确定, and again when the sheet reads the lines
        QVERIFY(ui->lastMessage().text.contains(QStringLiteral("合计 2 天")));
        QVERIFY(!w.model->isDirty());
    }

    void settledCells()
    {
        entry(*db, "y1", "g1", "张三", "1001", "东园", "修剪", "2025-03-03", 1, 120);
        // The settlement covers g1 from 1 to 7 March.
        db->exec(QStringLiteral("insert into jqb (jqID, jqgrid, jqgrName, jqstart, jqend, jqje, jquser, jqtime, jqmemo) "
                                "values ('j1', 'g1', '张三', '2025-03-01', '2025-03-07', 120, 'admin', "
                                "'2025-03-08 10:00:00', '')"));
        frmYGJL &w = open();
        choosePlot(QStringLiteral("东园"));
        const QModelIndex settled = cell(QStringLiteral("张三"), Mar3);
        QCOMPARE(settled.data(Qt::BackgroundRole).value<QBrush>().color(), AttendanceModel::settledTint());
        // A settled cell cannot be edited.
        QVERIFY(!(settled.flags() & Qt::ItemIsEditable));
        type(settled, QStringLiteral("0"));
        QCOMPARE(ui->messages.size(), 1);
        QVERIFY(ui->lastMessage().text.contains(Settlement::lockedMessage()));
        // 4 March is inside the settled week too, so the typing there is refused with a second
        // message.
        type(cell(QStringLiteral("张三"), Mar4), QStringLiteral("1"));
        QCOMPARE(ui->messages.size(), 2);
        w.grdSheet->setCurrentIndex(settled);
        QTest::keyClick(w.grdSheet, Qt::Key_Delete);
        QCOMPARE(ui->messages.size(), 3);
        QCOMPARE(shown(QStringLiteral("张三"), Mar3), QStringLiteral("1"));
        // After the settled week the cells are open.
        type(cell(QStringLiteral("张三"), QDate(2025, 3, 8)), QStringLiteral("1"));
        QCOMPARE(ui->messages.size(), 3);
        QVERIFY(w.model->isDirty());

        // Settled on another computer while the sheet was open: the save is refused as a whole.
        type(cell(QStringLiteral("李四"), QDate(2025, 3, 8)), QStringLiteral("1"));
        // The settlement is widened to 15 March behind the open sheet.
        db->exec(QStringLiteral("update jqb set jqend='2025-03-15' where jqID='j1'"));
        QVERIFY(!save());
        // The message names the worker and the first locked date.
        QVERIFY2(ui->lastMessage().text.contains(QStringLiteral("工人“张三”2025-03-08：") + Settlement::lockedMessage()),
                 qPrintable(ui->lastMessage().text));
        // Nothing is stored, not even 李四's 8 March, and the sheet keeps its changes.
        QCOMPARE(stored(), (QList<QVariantList>{{"g1", "1001", "修剪", "2025-03-03", 1.0, 120.0, 0.0, 0.0, 120.0, ""}}));
        QVERIFY(historyOfSheet().isEmpty());
        QVERIFY(w.model->isDirty());

        // An administrator may change them.
        window.reset();
        // A new sheet is opened as an administrator.
        session().CurrentUserRight = AdministratorRight;
        open();
        choosePlot(QStringLiteral("东园"));
        type(cell(QStringLiteral("张三"), Mar3), QStringLiteral("0.5"));
        type(cell(QStringLiteral("张三"), Mar4), QStringLiteral("1"));
        QVERIFY(save());
        // The administrator's changes are stored: 0.5 × 120 = 60 and 1 × 120 = 120.
        QCOMPARE(db->rows(QStringLiteral("select ygdate, ygts, ygje from ygb order by ygdate")),
                 (QList<QVariantList>{{"2025-03-03", 0.5, 60.0}, {"2025-03-04", 1.0, 120.0}}));
    }

    // The active workers by crew, and an inactive one only when he worked in the period; two of one name
    // with their phones.
    void workersListed()
    {
        entry(*db, "y1", "g5", "钱七", "1001", "东园", "修剪", "2025-03-03", 1, 110);
        frmYGJL &w = open();
        QStringList labels;
        for (int r = 0; r < w.model->workerCount(); ++r)
            labels << w.model->workerLabel(r) + QLatin1Char('/')
                          + w.model->index(r, AttendanceModel::CrewColumn).data().toString();
        // Active workers come by crew, and 钱七 is marked （停用）. 赵六 has no entry in the period and is
        // absent.
        QCOMPARE(labels, (QStringList{"张三/一组", "李四/一组", "王五/一组", "刘一（13900000006）/二组",
                                      "刘一（13900000007）/二组", "钱七（停用）/二组"}));
        // Headers read month/day and the weekday.
        QCOMPARE(w.model->headerData(w.model->columnOf(Mar3), Qt::Horizontal).toString(), QStringLiteral("3/03 一"));
        QCOMPARE(w.model->headerData(w.model->columnOf(QDate(2025, 3, 9)), Qt::Horizontal).toString(),
                 QStringLiteral("3/09 日"));
        // The 15 days of 1–15 March have two columns on each side.
        QCOMPARE(w.model->columnCount(), 2 + 15 + 2);
        // The next period: 钱七 has nothing there.
        w.cmdNext->click();
        QCOMPARE(w.period().first, QDate(2025, 3, 16));
        // The second half of March runs 16–31, 16 days. 钱七 has nothing there, so 5 workers are
        // listed.
        QCOMPARE(w.model->dayCount(), 16);
        QCOMPARE(w.model->workerCount(), 5);
        // Switching to weeks keeps the date 16 March, whose week starts on the 10th.
        w.cboPeriod->setCurrentIndex(w.cboPeriod->findText(QStringLiteral("按周")));
        QCOMPARE(w.period().first, QDate(2025, 3, 10));
        QCOMPARE(w.model->dayCount(), 7);
        w.cmdPrevious->click();
        QCOMPARE(w.period().first, Mar3);
        QCOMPARE(w.model->workerCount(), 6);
        // Wednesday 2 April lies in the week from 31 March.
        w.dtDate->setDate(QDate(2025, 4, 2));
        QCOMPARE(w.period().first, QDate(2025, 3, 31));
    }

    void unsavedChangesAsked()
    {
        frmYGJL &w = open();
        choosePlot(QStringLiteral("东园"));
        type(cell(QStringLiteral("张三"), Mar3), QStringLiteral("1"));
        // 取消 stays where it was, with the change.
        ui->answers << QMessageBox::Cancel;
        w.cmdNext->click();
        // The question offers yes, no and cancel.
        QCOMPARE(ui->lastMessage().buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(w.period().first, Mar1);
        // After cancel the date box is back inside the period that is still shown.
        QVERIFY(w.dtDate->date() >= Mar1 && w.dtDate->date() <= QDate(2025, 3, 15));
        QCOMPARE(shown(QStringLiteral("张三"), Mar3), QStringLiteral("1"));
        ui->answers << QMessageBox::Cancel;
        // Changing the mode asks too. Cancel leaves 按天 checked.
        w.optPieces->click();
        QVERIFY(w.optDays->isChecked());
        QCOMPARE(w.mode(), Mode::Days);
        // 否 drops it.
        ui->answers << QMessageBox::No;
        w.cmdNext->click();
        QCOMPARE(w.period().first, QDate(2025, 3, 16));
        w.cmdPrevious->click();
        QCOMPARE(shown(QStringLiteral("张三"), Mar3), QString());
        QCOMPARE(db->count(QStringLiteral("ygb")), 0);
        // 是 saves it, on closing too.
        type(cell(QStringLiteral("张三"), Mar3), QStringLiteral("1"));
        ui->answers << QMessageBox::Yes;
        // Yes saves before the mode switches.
        w.optPieces->click();
        QCOMPARE(w.mode(), Mode::Pieces);
        QCOMPARE(db->count(QStringLiteral("ygb")), 1);
        // 20 crates × 3 = 60 元.
        type(cell(QStringLiteral("张三"), Mar3), QStringLiteral("20"));
        const int asked = int(ui->messages.size());
        ui->answers << QMessageBox::Cancel;
        // Cancel keeps the window open.
        w.cmdClose->click();
        QVERIFY(w.isVisible());
        ui->answers << QMessageBox::Yes;
        w.cmdClose->click();
        QVERIFY(!w.isVisible());
        // Each of the two closes asked once.
        QCOMPARE(ui->messages.size(), asked + 2);
        QCOMPARE(db->rows(QStringLiteral("select ygts, ygjs, ygje from ygb order by ygjs")),
                 (QList<QVariantList>{{1.0, 0.0, 120.0}, {0.0, 20.0, 60.0}}));
    }

    // Changes saved elsewhere show at once when the sheet has nothing unsaved, and wait for its save otherwise.
    void changesMadeElsewhere()
    {
        frmYGJL &w = open();
        choosePlot(QStringLiteral("东园"));
        entry(*db, "y1", "g1", "张三", "1001", "东园", "修剪", "2025-03-03", 1, 120);
        // With nothing unsaved, a remote notice makes the sheet read again at once.
        emit RecordNotices::instance().recordsChanged(Kind::YG, RecordNotices::Change::Remote, nullptr);
        QCOMPARE(shown(QStringLiteral("张三"), Mar3), QStringLiteral("1"));
        type(cell(QStringLiteral("李四"), Mar3), QStringLiteral("1"));
        // This entry is made while the sheet has an unsaved cell. It must not show until the
        // sheet's own save.
        entry(*db, "y2", "g2", "李四", "1001", "东园", "修剪", "2025-03-04", 1, 120);
        emit RecordNotices::instance().recordsChanged(Kind::YG, RecordNotices::Change::Remote, nullptr);
        QCOMPARE(shown(QStringLiteral("李四"), Mar4), QString());
        QCOMPARE(shown(QStringLiteral("李四"), Mar3), QStringLiteral("1"));
        // The sheet's own save is heard by the other windows, not by the sheet as another's change.
        QList<RecordNotices::Change> heard;
        // The lambda is tied to the window, so it is disconnected when the sheet is destroyed.
        connect(&RecordNotices::instance(), &RecordNotices::recordsChanged, window.get(),
                [&heard](Kind kind, RecordNotices::Change change) {
                    if (kind == Kind::YG)
                        heard << change;
                });
        QSignalSpy storedSpy(&RecordNotices::instance(), &RecordNotices::recordsStored);
        QVERIFY(save());
        QCOMPARE(storedSpy.size(), 1);
        QCOMPARE(heard, QList<RecordNotices::Change>{RecordNotices::Change::Replaced});
        QCOMPARE(shown(QStringLiteral("李四"), Mar4), QStringLiteral("1"));
        // 张三 1 + 李四 1 + 李四 1 = 3 days.
        QCOMPARE(w.model->index(w.model->totalRow(), w.model->totalColumn()).data().toString(), QStringLiteral("3"));
    }

    // Many entries saved in one second all get IDs of their own, in the program's form.
    void manyEntriesAtOnce()
    {
        // The clock is fixed, so every save happens in the same second.
        Clock::setSource([] { return QDateTime(QDate(2025, 3, 20), QTime(18, 0, 0)); });
        // One ID in that second is already taken. Its worker 'x' is in no list.
        db->exec(QStringLiteral("insert into ygb (ygID, yggrid, ygdate) values ('2025032018000010', 'x', '2025-01-01')"));
        frmYGJL &w = open();
        choosePlot(QStringLiteral("东园"));
        w.grdSheet->selectAll();
        ui->typedTexts << QStringLiteral("1");
        w.fillSelection();
        // 5 active workers × 15 days; 钱七 and 赵六 have no entries in the period and are not listed.
        QCOMPARE(int(w.model->changes().size()), 5 * 15);
        QVERIFY(save());
        w.grdSheet->selectAll();
        QTest::keyClick(w.grdSheet, Qt::Key_Delete);
        ui->answers << QMessageBox::Yes;
        w.cmdNext->click(); // asks, and saves the deletions
        // Only the row of worker 'x' is left.
        QCOMPARE(db->count(QStringLiteral("ygb")), 1);
        w.grdSheet->selectAll();
        ui->typedTexts << QStringLiteral("0.5");
        w.fillSelection();
        QVERIFY(save());
        const auto ids = db->rows(QStringLiteral("select ygID from ygb where yggrid<>'x'"));
        // 5 workers × 16 days of the second half.
        QCOMPARE(ids.size(), 5 * 16);
        QSet<QString> distinct;
        for (const QVariantList &id : ids) {
            QCOMPARE(id.first().toString().size(), 16);
            QVERIFY(id.first().toString() <= QStringLiteral("2025032018000099"));
            QVERIFY(id.first().toString() != QStringLiteral("2025032018000010"));
            distinct.insert(id.first().toString());
        }
        QCOMPARE(distinct.size(), ids.size());
        QCOMPARE(db->rows(QStringLiteral("select count(*) from xgjl where hWindow='frmYGJL'")).first().first().toInt(),
                 75 + 75 + 80);
        QVERIFY(ui->messages.size() == 1); // the question
        Clock::setSource({});
    }

    // 三个工人各干一天，日工资 120 元；一个工人采收 40 筐，每筐 3 元，都在东园：共 480 元.
    void acceptanceExample()
    {
        frmYGJL &w = open();
        choosePlot(QStringLiteral("东园"));
        w.cboWork->setEditText(QStringLiteral("疏花疏果"));
        w.grdSheet->clearSelection();
        // Three separate cells are selected and filled with one question.
        for (const char *name : {"张三", "李四", "王五"})
            w.grdSheet->selectionModel()->select(cell(QString::fromUtf8(name), Mar3), QItemSelectionModel::Select);
        ui->typedTexts << QStringLiteral("1");
        w.fillSelection();
        QVERIFY(save());
        w.optPieces->click();
        // The lot box is enabled in pieces mode.
        QVERIFY(w.cboLot->isEnabled());
        QCOMPARE(w.cboLot->count(), 3);
        QCOMPARE(w.cboLot->itemText(1), QStringLiteral("东园-20250303-01")); // newest first, this plot's only
        w.cboLot->setCurrentIndex(1);
        w.cboWork->setEditText(QStringLiteral("采收"));
        // 40 crates × 3 = 120 元.
        type(cell(QStringLiteral("张三"), Mar3), QStringLiteral("40"));
        QCOMPARE(w.model->index(cell(QStringLiteral("张三"), Mar3).row(), w.model->totalColumn()).data().toString(),
                 QStringLiteral("40筐"));
        QVERIFY(save());
        // 3 × 120 + 120 = 480.
        QCOMPARE(db->rows(QStringLiteral("select sum(ygje) from ygb where ygydid='1001'")).first().first().toDouble(), 480.0);
        QCOMPARE(db->rows(QStringLiteral("select ygname, ygjs, ygjjdj, ygje, ygcode from ygb where ygjs>0")),
                 (QList<QVariantList>{{"采收", 40.0, 3.0, 120.0, "东园-20250303-01"}}));
        QVERIFY2(w.lblTotals->text().contains(QStringLiteral("共 480.00 元")), qPrintable(w.lblTotals->text()));
        // The sheet as shown goes to a CSV file.
        const QString path = db->folder() + QStringLiteral("/sheet.csv");
        ui->fileNames << path;
        w.cmdExport->click();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString csv = QString::fromUtf8(file.readAll());
        QVERIFY2(csv.contains(QStringLiteral("工人,班组,3/01 六")), qPrintable(csv));
        // In the export 3/01 and 3/02 are empty and 40 falls on 3/03.
        QVERIFY2(csv.contains(QStringLiteral("张三,一组,,,40,")), qPrintable(csv));
        QVERIFY2(csv.contains(QStringLiteral(",40,120\r\n")), qPrintable(csv));
    }

    // Crates and kilograms are counted apart, never added together.
    void piecesKeptByUnit()
    {
        // g6 is weighed in 公斤, so his pieces are counted apart from the crates.
        db->exec(QStringLiteral("update grb set grjjdw='公斤' where grID='g6'"));
        frmYGJL &w = open();
        choosePlot(QStringLiteral("东园"));
        w.optPieces->click();
        type(cell(QStringLiteral("张三"), Mar3), QStringLiteral("40"));
        type(cell(QStringLiteral("刘一（13900000006）"), Mar3), QStringLiteral("25.5"));
        const int column = w.model->columnOf(Mar3);
        // The total row lists kilograms before crates, one unit per line.
        QCOMPARE(w.model->index(w.model->totalRow(), column).data().toString(), QStringLiteral("25.5公斤\n40筐"));
        QCOMPARE(w.model->index(w.model->totalRow(), w.model->totalColumn()).data().toString(),
                 QStringLiteral("25.5公斤\n40筐"));
        QCOMPARE(w.model->index(cell(QStringLiteral("刘一（13900000006）"), Mar3).row(), w.model->totalColumn()).data().toString(),
                 QStringLiteral("25.5公斤"));
        // 25.5 × 2 = 51 plus 40 × 3 = 120 gives 171.00.
        QCOMPARE(w.model->index(w.model->totalRow(), w.model->amountColumn()).data().toString(), QStringLiteral("171.00"));
        QVERIFY2(w.lblTotals->text().contains(QStringLiteral("计件 25.5公斤 40筐，171.00 元")), qPrintable(w.lblTotals->text()));
    }

    // 逐条添加 opens the entry form in add mode, after the sheet's own changes are settled.
    void addOneByOne()
    {
        frmYGJL &w = open();
        choosePlot(QStringLiteral("东园"));
        type(cell(QStringLiteral("张三"), Mar3), QStringLiteral("1"));
        // Yes saves the typed cell before the form opens.
        ui->answers << QMessageBox::Yes;
        w.cmdAddOne->click();
        QCOMPARE(ui->dialogsRun, QStringList{QStringLiteral("frmAddYG")});
        QCOMPARE(session().entryMode(Kind::YG), 1);
        // The sheet's entry was saved before the form ran.
        QCOMPARE(db->count(QStringLiteral("ygb")), 1);
    }
};

QTEST_MAIN(TestAttendance)
#include "tst_attendance.moc"
