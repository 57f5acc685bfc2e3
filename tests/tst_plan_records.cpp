// Planned work becomes its record: a task (or a day's group of tasks, one per plot) opens its work's entry
// form filled in, a save writes one record per plot and marks each task done with its record in the same
// transaction, refusals and No answers change nothing, and deleting the record plans the task again.
#include "data/history.h"
#include "data/kinds.h"
#include "data/plantasks.h"
#include "entry/chooser.h"
#include "entry/entryform.h"
#include "entrytest.h"
#include "formtest.h"
#include "plan/planwindows.h"
#include "plan/taskrecord.h"
#include "recordfixture.h"
#include "shell/clock.h"
#include "shell/session.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <functional>

using Entry::EntryForm;
using EntryTest::put;
using RecordFixture::insert;

namespace {

// The three plot IDs sort as East, West, South, and threePlots relies on that order when it reads
// the sprayings back with "order by syydid".
const QString East = QStringLiteral("2026010100000001");  // 东园
const QString West = QStringLiteral("2026010100000002");  // 西园
const QString South = QStringLiteral("2026010100000003"); // 南园
// Tasks point at these purchase IDs through jhnzid. The entry form looks the material up by this
// ID, which is how purchaseGone can hand it an ID that has no record.
const QString Imidacloprid = QStringLiteral("2026030100000011"); // 吡虫啉, a pesticide purchase
const QString Compound = QStringLiteral("2026030100000022");     // 复合肥, a fertilizer purchase

// The area, variety and tree count go into ydmz, ydpz and ydsl. threePlots expects these same
// values copied into each plot's spraying as syydmz, syydpz and syydsl.
void addPlot(TestDatabase &db, const QString &id, const char *name, double area, const char *variety, double trees)
{
    insert(db, Kind::YD, id, {{"ydName", name}, {"ydmz", area}, {"ydpz", variety}, {"ydsl", trees},
                              {"yddate", "2020-03-01"}});
}

// init runs this before every test. The fertilizer purchase has fldj 3, so fertilizingTask's
// planned 50 becomes an amount of 50 × 3 = 150 in txtJE.
void fillOrchard(TestDatabase &db)
{
    addPlot(db, East, "东园", 2.5, "红富士", 120);
    addPlot(db, West, "西园", 3, "嘎啦", 150);
    addPlot(db, South, "南园", 1.5, "秦冠", 80);
    insert(db, Kind::NY, Imidacloprid, {{"nyName", "吡虫啉"}, {"nyzl", "杀虫剂"}, {"nydw", "瓶"}, {"nysl", 10},
                                        {"nydj", 20}, {"nyje", 200}, {"nydate", "2026-03-01"}});
    insert(db, Kind::FL, Compound, {{"flName", "复合肥"}, {"flzl", "复合肥料"}, {"flsl", 1000}, {"fldj", 3},
                                    {"flje", 3000}, {"fldate", "2026-03-01"}});
}

// The defaults describe a planned spraying of 0.5 吡虫啉 on 2026-04-13, one day before the clock set
// in init. That makes the default task overdue, and a test only names what differs from it. The
// braces fill members in declaration order, so positional overrides such as {"t1", West, "西园",
// PlanTasks::Fertilizing, "2026-04-10", ...} must follow this order.
struct TaskValues {
    QString id;
    QString plotId;
    const char *plotName;
    QString work = PlanTasks::Spraying;
    // date is a const char*, so a caller that builds it from a QString must keep the QByteArray
    // alive until addTask has run (see recordDate).
    const char *date = "2026-04-13";
    QString materialId = Imidacloprid;
    const char *materialName = "吡虫啉";
    double quantity = 0.5;
    const char *name = "";
    QString state = PlanTasks::Planned;
    const char *memo = "";
};

void addTask(TestDatabase &db, const TaskValues &t)
{
    // jhxl and jhgz are the same for every task, so tasks differ only in the TaskValues fields.
    insert(db, Kind::JH, t.id, {{"jhydid", t.plotId}, {"jhydName", t.plotName}, {"jhlx", t.work}, {"jhname", t.name},
                                {"jhdate", t.date}, {"jhnzid", t.materialId}, {"jhnzName", t.materialName},
                                {"jhsl", t.quantity}, {"jhzt", t.state}, {"jhxl", "series-1"},
                                {"jhgz", "每12天，2026-04-01至2026-04-30"}, {"jhmemo", t.memo}});
}

// State and link of a task as stored.
std::pair<QString, QString> stateOf(TestDatabase &db, const QString &taskId)
{
    // If there is not exactly one row, the function returns "(missing)" in place of a state. A
    // vanished or duplicated task then fails the comparison with a readable value instead of
    // indexing an empty list.
    const QList<QVariantList> rows = db.rows("select jhzt, jhjlid from jhb where jhID=?", {taskId});
    if (rows.size() != 1)
        return {QStringLiteral("(missing)"), {}};
    return {rows[0][0].toString(), rows[0][1].toString()};
}

QString text(EntryForm &form, const char *name)
{
    // Reads the field by its object name. As the tests assert it, "Combo1_0" holds the plot ID,
    // "Combo1_1" its name and "Combo2_0" the purchase ID.
    return form.fieldText(QString::fromLatin1(name));
}

QPushButton *button(EntryForm &form, const char *name)
{
    // findChild returns null when no button has that name, and the tests click the result without
    // checking.
    return form.findChild<QPushButton *>(QString::fromLatin1(name));
}

} // namespace

class TestPlanRecords : public FormTest {
    Q_OBJECT

    // Runs recordTasks with the form handed to look (which may type and save), returning what recordTasks
    // returned; the form's result is the dialog's result.
    bool record(const QStringList &taskIds, const std::function<void(EntryForm &)> &look)
    {
        // The handler rejects any dialog that is not an EntryForm without calling look. For an
        // entry form, look runs before recordTasks returns, which lets the tests read values such
        // as savedEnabled right after record. The form's result, set by Save or Cancel, is the
        // value the dialog hands back.
        ui->onDialog = [&](QDialog *dialog) {
            auto *form = qobject_cast<EntryForm *>(dialog);
            if (!form)
                return int(QDialog::Rejected);
            look(*form);
            return form->result();
        };
        return Plan::recordTasks(taskIds, nullptr);
    }

    int historyCount(const char *table, const QString &action, const QString &record)
    {
        // count(*) always yields one row, so [0][0] is the number of matching history entries.
        return db->rows("select count(*) from xgjl where hTable=? and hAction=? and hRecord=?",
                        {QString::fromLatin1(table), action, record})[0][0].toInt();
    }

    QStringList questions() const
    {
        // Only messages that offer a No button are counted as questions, so notices such as 保存成功！
        // are left out. The size of the list is the number of confirmations asked.
        QStringList asked;
        for (const FakeUi::Message &m : ui->messages)
            if (m.buttons & QMessageBox::No)
                asked << m.text;
        return asked;
    }

private slots:
    void init()
    {
        FormTest::init();
        // If the base init left no database, the rest of the setup is skipped.
        if (!db)
            return;
        // The clock is fixed at 2026-04-14 08:00, so the default task date is overdue and
        // recordDate's three rows fall before, on and after today.
        Clock::setSource([] { return QDateTime(QDate(2026, 4, 14), QTime(8, 0)); });
        // sprayingFromTask checks that the task's history entry carries this user ID.
        session().CurrentUserID = QStringLiteral("admin");
        session().CurrentUserRight = AdministratorRight;
        fillOrchard(*db);
    }
    void cleanup()
    {
        // Clears the fixed time set in init.
        Clock::setSource({});
        FormTest::cleanup();
    }

    // The overdue spraying of 东园: 用药信息添加 filled from the task; the save stores the spraying and marks
    // the task done with its ID, each with its history entry; the form closes.
    void sprayingFromTask()
    {
        addTask(*db, {"t1", East, "东园"});
        session().entryMode(Kind::SY) = 2; // whatever the kind's forms were doing is theirs again afterwards
        bool savedEnabled = false;
        const bool recorded = record({"t1"}, [&](EntryForm &form) {
            QCOMPARE(form.objectName(), QStringLiteral("frmAddSY"));
            QCOMPARE(form.windowTitle(), QStringLiteral("用药信息添加"));
            QVERIFY(!form.isModifying());
            // The plot's ID, name and variety (红富士 from fillOrchard) all come from the task's
            // plot. Combo1_1 is disabled so that the plot cannot be changed away from the task's
            // plot.
            QCOMPARE(text(form, "Combo1_0"), East);
            QCOMPARE(text(form, "Combo1_1"), QStringLiteral("东园"));
            QCOMPARE(text(form, "Combo1_2"), QStringLiteral("红富士"));
            QVERIFY(!form.field("Combo1_1")->isEnabled()); // the plot is the task's
            QCOMPARE(text(form, "Combo2_0"), Imidacloprid);
            QCOMPARE(text(form, "Combo2_1"), QStringLiteral("吡虫啉"));
            QCOMPARE(text(form, "txtSL"), QStringLiteral("0.5"));
            QCOMPARE(text(form, "ComDate"), QStringLiteral("2026-04-13"));
            QVERIFY(form.findChild<QLabel *>("lblPlots")->text().contains(QStringLiteral("东园")));
            // This is read before the click, because the save closes the form. Save must be
            // enabled at once, since the task already supplies every required field.
            savedEnabled = button(form, "CmdSave")->isEnabled();
            button(form, "CmdSave")->click();
        });
        QVERIFY(savedEnabled);
        QVERIFY(recorded);
        QCOMPARE(ui->dialogsRun, QStringList{"frmAddSY"});
        QCOMPARE(session().entryMode(Kind::SY), 2);
        QVERIFY(questions().isEmpty()); // one plot: nothing to confirm
        QVERIFY(ui->lastMessage().text.startsWith(QStringLiteral("保存成功！")));

        const QList<QVariantList> sprayings =
            db->rows("select syID, syydid, syydName, synyid, synyName, sysl, sydate from syb");
        QCOMPARE(sprayings.size(), 1);
        const QString sprayingId = sprayings[0][0].toString();
        QCOMPARE(sprayings[0][1].toString(), East);
        QCOMPARE(sprayings[0][2].toString(), QStringLiteral("东园"));
        QCOMPARE(sprayings[0][3].toString(), Imidacloprid);
        QCOMPARE(sprayings[0][4].toString(), QStringLiteral("吡虫啉"));
        QCOMPARE(sprayings[0][5].toDouble(), 0.5);
        QCOMPARE(sprayings[0][6].toString(), QStringLiteral("2026-04-13"));
        // The task's link jhjlid must equal the new spraying's syID, and its state must be Done.
        // The same save writes both.
        QCOMPARE(stateOf(*db, "t1"), std::make_pair(PlanTasks::Done, sprayingId));

        QCOMPARE(historyCount("syb", History::Action::Add, sprayingId), 1);
        // There is exactly one task entry, a Modify made from frmAddSY. Its before and after show
        // the state moving from Planned to Done and the link being set.
        const QList<History::Entry> taskHistory = History::ofRecord(Kind::JH, "t1");
        QCOMPARE(taskHistory.size(), 1);
        QCOMPARE(taskHistory[0].action, History::Action::Modify);
        QCOMPARE(taskHistory[0].window, QStringLiteral("frmAddSY"));
        QCOMPARE(taskHistory[0].user, QStringLiteral("admin"));
        QCOMPARE(taskHistory[0].before.value("jhzt").toString(), PlanTasks::Planned);
        QCOMPARE(taskHistory[0].after.value("jhzt").toString(), PlanTasks::Done);
        QCOMPARE(taskHistory[0].after.value("jhjlid").toString(), sprayingId);
    }

    // The record's date: the planned day when it has come, today when it is later.
    void recordDate_data()
    {
        // With the clock at 2026-04-14, the overdue date 04-01 is kept and today's date 04-14 is
        // kept. A planned 04-25 is recorded as 04-14.
        QTest::addColumn<QString>("planned");
        QTest::addColumn<QString>("recorded");
        QTest::newRow("overdue") << "2026-04-01" << "2026-04-01";
        QTest::newRow("today") << "2026-04-14" << "2026-04-14";
        QTest::newRow("later") << "2026-04-25" << "2026-04-14";
    }
    void recordDate()
    {
        QFETCH(QString, planned);
        QFETCH(QString, recorded);
        // The QByteArray must outlive addTask, because TaskValues keeps only the const char*
        // pointer into it.
        const QByteArray day = planned.toLatin1();
        addTask(*db, {"t1", East, "东园", PlanTasks::Spraying, day.constData()});
        QVERIFY(record({"t1"}, [&](EntryForm &form) {
            QCOMPARE(text(form, "ComDate"), recorded);
            button(form, "CmdSave")->click();
        }));
        QCOMPARE(db->rows("select sydate from syb")[0][0].toString(), recorded);
        QCOMPARE(stateOf(*db, "t1").first, PlanTasks::Done);
    }

    // A cancelled form stores nothing and leaves the task planned.
    void cancelled()
    {
        addTask(*db, {"t1", East, "东园"});
        // Cancel makes the form's result Rejected, so record returns false. No spraying, no task
        // change and no history entry may follow.
        QVERIFY(!record({"t1"}, [](EntryForm &form) { button(form, "CmdCancel")->click(); }));
        QCOMPARE(db->count("syb"), 0);
        QCOMPARE(stateOf(*db, "t1"), std::make_pair(PlanTasks::Planned, QString()));
        QCOMPARE(db->rows("select count(*) from xgjl")[0][0].toInt(), 0);
    }

    // Three plots: the form says so and keeps its plot; No stores nothing; Yes stores a spraying per plot
    // with that plot's copied details and marks each plot's task done with its own spraying.
    void threePlots()
    {
        addTask(*db, {"t-east", East, "东园"});
        addTask(*db, {"t-west", West, "西园"});
        addTask(*db, {"t-south", South, "南园"});
        // One question covers the whole group, and its text counts the plots: 3.
        const QString question = QStringLiteral("将为3个园地各保存一条用药记录，是否继续？");
        QStringList labels;
        const bool recorded = record({"t-east", "t-west", "t-south"}, [&](EntryForm &form) {
            labels << form.findChild<QLabel *>("lblPlots")->text();
            QVERIFY(!form.field("Combo1_1")->isEnabled());
            // The memo is typed once and is stored on all three sprayings (checked as 第一遍 below).
            put(form, "txtMemo", "第一遍");
            // The No is queued before the click so that the confirmation takes it. The form then
            // stays open with result Rejected, and nothing is stored.
            ui->answers.enqueue(QMessageBox::No);
            button(form, "CmdSave")->click();
            QCOMPARE(questions(), QStringList{question});
            QCOMPARE(db->count("syb"), 0);
            QCOMPARE(form.result(), int(QDialog::Rejected));
            // The form still shows the first plot, not the last one copied.
            QCOMPARE(text(form, "Combo1_0"), East);
            labels << text(form, "Combo1_1");
            QVERIFY(!form.field("Combo1_1")->isEnabled());

            // The second click asks again, and this time Yes lets the save go on.
            ui->answers.enqueue(QMessageBox::Yes);
            button(form, "CmdSave")->click();
        });
        QVERIFY(recorded);
        const QStringList names{"东园", "南园", "西园"}; // as the tasks are read: by plot name
        // The label lists the plots in the order the tasks were read, joined with 、, followed by
        // their count.
        QCOMPARE(labels.value(0), QStringLiteral("本次为 %1 共3个园地各保存一条记录").arg(names.join("、")));
        QCOMPARE(labels.value(1), names.first());
        // Each of the two clicks asked the same question once.
        QCOMPARE(questions(), (QStringList{question, question}));
        // The whole group gets one success message, and it names 3 plots.
        QCOMPARE(ui->lastMessage().text.count(QStringLiteral("保存成功！")), 1);
        QVERIFY(ui->lastMessage().text.contains(QStringLiteral("3个园地")));

        const QList<QVariantList> rows = db->rows(
            "select syID, syydid, syydName, syydmz, syydpz, syydsl, synyid, sysl, sydate, symemo from syb order by syydid");
        QCOMPARE(rows.size(), 3);
        // Each row carries its own plot's area, variety and tree count from fillOrchard, not the
        // values of the plot shown in the form.
        const QList<QVariantList> expected{{East, "东园", 2.5, "红富士", 120.0},
                                           {West, "西园", 3.0, "嘎啦", 150.0},
                                           {South, "南园", 1.5, "秦冠", 80.0}};
        const QStringList tasks{"t-east", "t-west", "t-south"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(rows[i][1].toString(), expected[i][0].toString());
            QCOMPARE(rows[i][2].toString(), expected[i][1].toString());
            QCOMPARE(rows[i][3].toDouble(), expected[i][2].toDouble());
            QCOMPARE(rows[i][4].toString(), expected[i][3].toString());
            QCOMPARE(rows[i][5].toDouble(), expected[i][4].toDouble());
            QCOMPARE(rows[i][6].toString(), Imidacloprid);
            QCOMPARE(rows[i][7].toDouble(), 0.5);
            QCOMPARE(rows[i][8].toString(), QStringLiteral("2026-04-13"));
            QCOMPARE(rows[i][9].toString(), QStringLiteral("第一遍"));
            // tasks is in the same East, West, South order as the rows. Each task must therefore
            // be linked to the spraying stored for its own plot.
            QCOMPARE(stateOf(*db, tasks[i]), std::make_pair(PlanTasks::Done, rows[i][0].toString()));
            QCOMPARE(historyCount("syb", History::Action::Add, rows[i][0].toString()), 1);
            QCOMPARE(historyCount("jhb", History::Action::Modify, tasks[i]), 1);
        }
    }

    // A spraying already stored on the second plot refuses the whole save, naming that plot, before any
    // question is asked.
    void duplicateOnOnePlot()
    {
        addTask(*db, {"t-east", East, "东园"});
        addTask(*db, {"t-west", West, "西园"});
        // s-old matches what the West task would store (same plot, material, amount and date),
        // which is what makes the save refuse.
        insert(*db, Kind::SY, "s-old", {{"syydid", West}, {"syydName", "西园"}, {"syydpz", "嘎啦"},
                                        {"synyid", Imidacloprid}, {"synyName", "吡虫啉"}, {"sysl", 0.5},
                                        {"sydate", "2026-04-13"}, {"symemo", ""}});
        const bool recorded = record({"t-east", "t-west"}, [&](EntryForm &form) {
            // The refused save leaves the form open and not accepted. Cancel then closes it, so
            // record returns false.
            button(form, "CmdSave")->click();
            QVERIFY(form.result() != QDialog::Accepted);
            button(form, "CmdCancel")->click();
        });
        QVERIFY(!recorded);
        // No question was asked, so the duplicate check runs before the confirmation.
        QVERIFY(questions().isEmpty());
        QVERIFY2(ui->messageTexts().join("\n").contains(QStringLiteral("园地“西园”已经存在相同内容的记录")),
                 qPrintable(ui->messageTexts().join("\n")));
        // Only s-old remains. Neither task was marked, not even East, which had no duplicate of
        // its own.
        QCOMPARE(db->count("syb"), 1);
        QCOMPARE(stateOf(*db, "t-east").first, PlanTasks::Planned);
        QCOMPARE(stateOf(*db, "t-west").first, PlanTasks::Planned);
        QCOMPARE(db->rows("select count(*) from xgjl where hTable='jhb'")[0][0].toInt(), 0);
    }

    // The season limit is asked about for each plot it concerns; a No on any of them stores nothing.
    void seasonLimitPerPlot()
    {
        // With this nyaqb row for 吡虫啉, a second spraying of it in the year raises a question for
        // each plot that already has one, as the asked texts below show.
        db->exec("insert into nyaqb (aqName, aqts, aqcs, aqmemo) values (?, ?, ?, ?)", {"吡虫啉", 14, 1, ""});
        // East and South already have a 2026-03-20 spraying and West has none. The limit question
        // therefore comes up for East and South only.
        for (const auto &[id, plot, name] : {std::tuple{"s-east", East, "东园"}, std::tuple{"s-south", South, "南园"}})
            insert(*db, Kind::SY, id, {{"syydid", plot}, {"syydName", name}, {"synyid", Imidacloprid},
                                       {"synyName", "吡虫啉"}, {"sysl", 0.5}, {"sydate", "2026-03-20"}});
        addTask(*db, {"t-east", East, "东园"});
        addTask(*db, {"t-west", West, "西园"});
        addTask(*db, {"t-south", South, "南园"});
        QStringList asked;
        const bool recorded = record({"t-east", "t-west", "t-south"}, [&](EntryForm &form) {
            // Go ahead, Yes for 东园, No for 南园.
            for (auto answer : {QMessageBox::Yes, QMessageBox::Yes, QMessageBox::No})
                ui->answers.enqueue(answer);
            button(form, "CmdSave")->click();
            // The count is still the two earlier sprayings. The No for South kept every plot from
            // being stored, including East, which was answered Yes.
            QCOMPARE(db->count("syb"), 2);
            asked = questions();
            ui->messages.clear();
            // Three Yes answers cover the group confirmation and the two limit questions.
            for (int i = 0; i < 3; ++i)
                ui->answers.enqueue(QMessageBox::Yes);
            button(form, "CmdSave")->click();
        });
        QCOMPARE(asked.size(), 3);
        // asked[0] is the group confirmation. The limit questions follow in plot-name order, 东园
        // before 南园.
        QVERIFY2(asked[1].contains(QStringLiteral("园地“东园”在2026年已是第2次喷用“吡虫啉”")), qPrintable(asked[1]));
        QVERIFY2(asked[2].contains(QStringLiteral("园地“南园”")), qPrintable(asked[2]));
        QVERIFY(recorded);
        QCOMPARE(questions().size(), 3);
        // 5 = the 2 earlier sprayings + 1 new spraying for each of the 3 plots.
        QCOMPARE(db->count("syb"), 5);
        for (const char *task : {"t-east", "t-west", "t-south"})
            QCOMPARE(stateOf(*db, task).first, PlanTasks::Done);
    }

    // A task recorded or skipped on another computer while the form was open: nothing is stored.
    void taskChangedMeanwhile()
    {
        addTask(*db, {"t-east", East, "东园"});
        addTask(*db, {"t-west", West, "西园"});
        const bool recorded = record({"t-east", "t-west"}, [&](EntryForm &form) {
            // This changes t-west behind the open form, as another computer would, and sets the
            // reason jhyy as well. The save must read the tasks again to notice it.
            db->exec("update jhb set jhzt=?, jhyy=? where jhID=?", {PlanTasks::Skipped, "下雨", "t-west"});
            // The confirmation is answered Yes, so only the changed task can stop the save.
            ui->answers.enqueue(QMessageBox::Yes);
            button(form, "CmdSave")->click();
            QVERIFY(form.result() != QDialog::Accepted);
            button(form, "CmdCancel")->click();
        });
        QVERIFY(!recorded);
        // The refusal is all or nothing: t-east was still Planned, yet it stays Planned and
        // unlinked.
        QVERIFY(ui->lastMessage().text.contains(QStringLiteral("没有保存任何记录")));
        QCOMPARE(db->count("syb"), 0);
        QCOMPARE(stateOf(*db, "t-east"), std::make_pair(PlanTasks::Planned, QString()));
        QCOMPARE(stateOf(*db, "t-west").first, PlanTasks::Skipped);
        QCOMPARE(db->rows("select count(*) from xgjl")[0][0].toInt(), 0);
    }

    // Fertilizing: 施肥信息添加 with the fertilizer and the amount computed from its price.
    void fertilizingTask()
    {
        // The fields are given positionally: work, date, purchase ID, material name, then the
        // quantity 50.
        addTask(*db, {"t1", West, "西园", PlanTasks::Fertilizing, "2026-04-10", Compound, "复合肥", 50});
        QVERIFY(record({"t1"}, [&](EntryForm &form) {
            QCOMPARE(form.windowTitle(), QStringLiteral("施肥信息添加"));
            QCOMPARE(text(form, "Combo1_1"), QStringLiteral("西园"));
            QCOMPARE(text(form, "Combo2_0"), Compound);
            QCOMPARE(text(form, "txtSL"), QStringLiteral("50"));
            // 150 = 50 × the fertilizer's fldj of 3.
            QCOMPARE(text(form, "txtJE"), QStringLiteral("150"));
            QCOMPARE(text(form, "ComDate"), QStringLiteral("2026-04-10"));
            button(form, "CmdSave")->click();
        }));
        const QList<QVariantList> rows = db->rows("select sfID, sfydid, sfflid, sfsl, sfje, sfdate from sfb");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][1].toString(), West);
        QCOMPARE(rows[0][2].toString(), Compound);
        QCOMPARE(rows[0][3].toDouble(), 50.0);
        QCOMPARE(rows[0][4].toDouble(), 150.0);
        QCOMPARE(rows[0][5].toString(), QStringLiteral("2026-04-10"));
        QCOMPARE(stateOf(*db, "t1"), std::make_pair(PlanTasks::Done, rows[0][0].toString()));
    }

    // Other work: the work's name and both dates filled; what the task lacks (the content, the days) the
    // form asks for, and nothing changes until it is given.
    void otherWorkTask()
    {
        // Other work has no material, so the purchase ID, material name and quantity are left
        // empty or 0. The task supplies the work's name 套袋 and a memo.
        addTask(*db, {"t1", East, "东园", PlanTasks::OtherWork, "2026-04-12", {}, "", 0, "套袋", PlanTasks::Planned,
                      "先套东边"});
        QVERIFY(record({"t1"}, [&](EntryForm &form) {
            QCOMPARE(form.windowTitle(), QStringLiteral("其他工作添加"));
            QCOMPARE(text(form, "Combo1_1"), QStringLiteral("东园"));
            QCOMPARE(text(form, "txtName"), QStringLiteral("套袋"));
            QCOMPARE(text(form, "ComStartDate"), QStringLiteral("2026-04-12"));
            // Both the start and end dates take the task's one planned day.
            QCOMPARE(text(form, "ComEndDate"), QStringLiteral("2026-04-12"));
            QCOMPARE(text(form, "txtMemo"), QStringLiteral("先套东边"));
            button(form, "CmdSave")->click();
            // The first save is refused because txtNY is empty. No qtb row is written and the task
            // stays Planned, so the refusal comes before any write.
            QCOMPARE(ui->lastMessage().text, QStringLiteral("工作内容不能为空！"));
            QCOMPARE(db->count("qtb"), 0);
            QCOMPARE(stateOf(*db, "t1").first, PlanTasks::Planned);
            // putAll takes field names and values in pairs, filling the content and the day count
            // that the task lacks.
            EntryTest::putAll(form, {"txtNY", "果实套袋", "txtTS", "2"});
            button(form, "CmdSave")->click();
        }));
        const QList<QVariantList> rows = db->rows("select qtid, qtydid, qtname, qtny, qtts, qtstartdate, qtenddate from qtb");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][1].toString(), East);
        QCOMPARE(rows[0][2].toString(), QStringLiteral("套袋"));
        QCOMPARE(rows[0][3].toString(), QStringLiteral("果实套袋"));
        QCOMPARE(rows[0][4].toDouble(), 2.0);
        // The dates are compared as QDate, so how the column stores them does not matter.
        QCOMPARE(rows[0][5].toDate(), QDate(2026, 4, 12));
        QCOMPARE(rows[0][6].toDate(), QDate(2026, 4, 12));
        QCOMPARE(stateOf(*db, "t1"), std::make_pair(PlanTasks::Done, rows[0][0].toString()));
    }

    // The purchase planned was deleted since: the form says so, nothing is chosen, Save waits for a choice.
    void purchaseGone()
    {
        // This purchase ID has no NY record, while the task still carries the name 多菌灵.
        addTask(*db, {"t1", East, "东园", PlanTasks::Spraying, "2026-04-13", "2026020200000099", "多菌灵"});
        QVERIFY(record({"t1"}, [&](EntryForm &form) {
            // The notice is already in the messages when look starts, so it was shown before the
            // form ran.
            QVERIFY2(ui->messageTexts().contains(QStringLiteral("计划使用的农药“多菌灵”的购买记录已不存在，请选择农药。")),
                     qPrintable(ui->messageTexts().join("\n")));
            QCOMPARE(text(form, "Combo2_1"), QString());
            QCOMPARE(text(form, "Combo2_0"), QString());
            // Save stays disabled while no material is chosen. chooseRecord selects the purchase
            // by its ID through Combo2 and returns true, and after that Save is enabled.
            QVERIFY(!button(form, "CmdSave")->isEnabled());
            QVERIFY(form.chooseRecord("Combo2", Imidacloprid));
            QVERIFY(button(form, "CmdSave")->isEnabled());
            button(form, "CmdSave")->click();
        }));
        QCOMPARE(db->rows("select synyid from syb")[0][0].toString(), Imidacloprid);
        QCOMPARE(stateOf(*db, "t1").first, PlanTasks::Done);
    }

    // Done and skipped tasks are left out and named; when none is left, no form opens.
    void doneAndSkippedLeftOut()
    {
        addTask(*db, {"t-east", East, "东园"});
        // t-west is Done but has no link, and t-south is Skipped. Only t-east can be recorded.
        addTask(*db, {"t-west", West, "西园", PlanTasks::Spraying, "2026-04-13", Imidacloprid, "吡虫啉", 0.5, "",
                      PlanTasks::Done});
        addTask(*db, {"t-south", South, "南园", PlanTasks::Spraying, "2026-04-13", Imidacloprid, "吡虫啉", 0.5, "",
                      PlanTasks::Skipped});
        QString label;
        // record still returns true because one task was left and saved.
        QVERIFY(record({"t-east", "t-west", "t-south"}, [&](EntryForm &form) {
            label = form.findChild<QLabel *>("lblPlots")->text();
            button(form, "CmdSave")->click();
        }));
        const QString told = ui->messageTexts().join("\n");
        QVERIFY2(told.contains(QStringLiteral("西园 的这项计划已经完成")), qPrintable(told));
        QVERIFY2(told.contains(QStringLiteral("南园 的这项计划已经跳过")), qPrintable(told));
        QVERIFY(!label.contains(QStringLiteral("西园")));
        QCOMPARE(db->count("syb"), 1);
        QCOMPARE(db->rows("select syydid from syb")[0][0].toString(), East);
        // The left-out Done task is untouched: its link stays empty.
        QCOMPARE(stateOf(*db, "t-west"), std::make_pair(PlanTasks::Done, QString()));

        // Nothing left to record.
        ui->clear();
        // t-east is now Done as well, so every task is left out. A form opening would hit the
        // QFAIL.
        QVERIFY(!record({"t-east", "t-west", "t-south"}, [](EntryForm &) { QFAIL("no form should open"); }));
        QVERIFY(ui->dialogsRun.isEmpty());
        QVERIFY(ui->lastMessage().text.contains(QStringLiteral("没有需要记录的计划")));
    }

    // What a group may hold: one work, material and day.
    void mixedGroupRefused_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("material");
        // Each row gives the West task one value that differs from the default East task: the day,
        // the work (with a fertilizer), or the purchase ID.
        QTest::newRow("another day") << PlanTasks::Spraying << "2026-04-14" << Imidacloprid;
        QTest::newRow("another work") << PlanTasks::Fertilizing << "2026-04-13" << Compound;
        QTest::newRow("another material") << PlanTasks::Spraying << "2026-04-13" << QString("2026030100000033");
    }
    void mixedGroupRefused()
    {
        QFETCH(QString, work);
        QFETCH(QString, day);
        QFETCH(QString, material);
        const QByteArray date = day.toLatin1();
        addTask(*db, {"t-east", East, "东园"});
        // The fields are given positionally: work, date, purchase ID. The remaining fields keep
        // the spraying defaults.
        addTask(*db, {"t-west", West, "西园", work, date.constData(), material});
        // The group is refused before any form opens, and no task changes.
        QVERIFY(!record({"t-east", "t-west"}, [](EntryForm &) { QFAIL("no form should open"); }));
        QVERIFY(ui->lastMessage().text.contains(QStringLiteral("一次只能记录同一天")));
        QCOMPARE(stateOf(*db, "t-east").first, PlanTasks::Planned);
    }

    // Deleting the spraying through its form plans the task again, unlinked, with the task's history.
    void deletingTheRecordReopensTask()
    {
        addTask(*db, {"t1", East, "东园"});
        // t-other is a second planned task. The deletion must leave it alone.
        addTask(*db, {"t-other", West, "西园"});
        QVERIFY(record({"t1"}, [](EntryForm &form) { button(form, "CmdSave")->click(); }));
        const QString sprayingId = stateOf(*db, "t1").second;
        QVERIFY(!sprayingId.isEmpty());

        session().entryMode(Kind::SY) = 2;
        // Setting mode 2 and putting the spraying's ID in entrySQL opens the SY form on that
        // record; isModifying confirms it.
        session().entrySQL(Kind::SY) = sprayingId;
        EntryForm form(Kind::SY);
        QVERIFY(form.isModifying());
        // Answers the delete confirmation.
        ui->answers.enqueue(QMessageBox::Yes);
        form.deleteRecord();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(db->count("syb"), 0);
        QCOMPARE(stateOf(*db, "t1"), std::make_pair(PlanTasks::Planned, QString()));
        QCOMPARE(stateOf(*db, "t-other"), std::make_pair(PlanTasks::Planned, QString()));
        const QList<History::Entry> history = History::ofRecord(Kind::JH, "t1");
        // ofRecord lists the newest entries first. history[0] is therefore the one written by the
        // deletion: it was made from frmAddSY and takes the task from linked to Planned and
        // unlinked.
        QCOMPARE(history.size(), 2);
        QCOMPARE(history[0].action, History::Action::Modify);
        QCOMPARE(history[0].window, QStringLiteral("frmAddSY"));
        QCOMPARE(history[0].before.value("jhjlid").toString(), sprayingId);
        QCOMPARE(history[0].after.value("jhzt").toString(), PlanTasks::Planned);
        QCOMPARE(history[0].after.value("jhjlid").toString(), QString());
        // Only the task linked to the deleted spraying is touched; t-other gets no history.
        QCOMPARE(History::ofRecord(Kind::JH, "t-other").size(), 0);
    }

    // The group check on its own: what is left and what is said.
    void recordableGroups()
    {
        // recordable is tested on Task values alone, with no database. a and b share work, date
        // and state and differ only in plot.
        PlanTasks::Task a;
        a.id = "a";
        a.plotName = "东园";
        a.work = PlanTasks::Spraying;
        a.date = QDate(2026, 4, 13);
        a.state = PlanTasks::Planned;
        PlanTasks::Task b = a;
        b.id = "b";
        b.plotName = "西园";
        // Two plots with the same work and day form one group, and no note is needed.
        QCOMPARE(Plan::recordable({a, b}).tasks.size(), 2);
        QVERIFY(Plan::recordable({a, b}).note.isEmpty());
        QVERIFY(Plan::recordable({}).tasks.isEmpty());
        PlanTasks::Task unknown = a;
        // A work outside those the form handles leaves nothing recordable and produces a note.
        unknown.work = "修剪";
        QVERIFY(Plan::recordable({unknown}).tasks.isEmpty());
        QVERIFY(!Plan::recordable({unknown}).note.isEmpty());
        // A differing name is enough to refuse the pair, so a group must share the name as well.
        b.name = "另一项";
        QVERIFY(Plan::recordable({a, b}).tasks.isEmpty());
    }
};

// QTEST_MAIN builds the application and runs every private slot. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestPlanRecords)
#include "tst_plan_records.moc"
