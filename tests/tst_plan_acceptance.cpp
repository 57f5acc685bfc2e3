// The season plan from end to end, as a grower meets it: a rule planned through the dialog, the overdue task
// in the calendar and on the day's panel, recorded from the panel through the entry form, the spraying that
// then closes the plot, and the panel's reminders of low stock and an old backup.
#include "browse/browseform.h"
#include "data/plantasks.h"
#include "entry/entryform.h"
#include "formtest.h"
#include "maintenance/backup.h"
#include "plan/frmjhxz.h"
#include "plan/frmnsjh.h"
#include "plan/planwindows.h"
#include "plan/taskcolours.h"
#include "plan/todaypanel.h"
#include "recordfixture.h"
#include "shell/clock.h"
#include "shell/frmmain.h"
#include "shell/session.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using Entry::EntryForm;
using PlanTasks::Shown;

namespace {

const QString East = QStringLiteral("2026010100000001");
const QString Imidacloprid = QStringLiteral("2026010100000011");
const QString Compound = QStringLiteral("2026010100000021");

void setNow(const QDate &day, const QTime &time = QTime(8, 0))
{
    const QDateTime now(day, time);
    Clock::setSource([now] { return now; });
}

} // namespace

class TestPlanAcceptance : public FormTest {
    Q_OBJECT
    QTemporaryDir m_config;

    QList<QVariantList> tasks()
    {
        return db->rows(QStringLiteral("select jhID, jhdate, jhzt, jhjlid from jhb order by jhdate"));
    }

private slots:
    void initTestCase()
    {
        // The panel keeps its place and the dismissed reminders in this computer's settings: a folder of its own.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }
    void init()
    {
        FormTest::init();
        if (!db)
            return;
        session().CurrentUserID = QStringLiteral("admin");
        session().CurrentUserRight = AdministratorRight;
        RecordFixture::insert(*db, Kind::YD, East, {{"ydName", "东园"}, {"ydmz", 2.5}, {"ydpz", "红富士"}, {"ydsl", 120}});
        RecordFixture::insert(*db, Kind::NY, Imidacloprid,
                              {{"nyName", "吡虫啉"}, {"nyzl", "杀虫剂"}, {"nydw", "瓶"}, {"nysl", 10}, {"nydj", 20},
                               {"nyje", 200}, {"nydate", "2026-03-01"}});
        RecordFixture::insert(*db, Kind::FL, Compound,
                              {{"flName", "复合肥"}, {"flzl", "混合肥料"}, {"flsl", 40}, {"fldj", 3}, {"flje", 120},
                               {"fldate", "2026-03-01"}});
        db->exec(QStringLiteral("insert into kcyjb (kcName, kcyz, kcmemo) values ('复合肥', 50, '')"));
    }
    void cleanup()
    {
        Clock::setSource({});
        FormTest::cleanup();
    }

    void planToRecord()
    {
        // Planned at the end of March: 吡虫啉 0.5 on 东园 from 04-01 every 12 days until 04-30.
        setNow(QDate(2026, 3, 30));
        {
            frmJHXZ dialog;
            dialog.cboWork->setCurrentText(PlanTasks::Spraying);
            for (int i = 0; i < dialog.lstPlots->count(); ++i)
                dialog.lstPlots->item(i)->setCheckState(dialog.lstPlots->item(i)->text() == QStringLiteral("东园")
                                                            ? Qt::Checked
                                                            : Qt::Unchecked);
            const int material = dialog.cboMaterial->findData(Imidacloprid);
            QVERIFY(material > 0);
            dialog.cboMaterial->setCurrentIndex(material);
            dialog.txtQuantity->setText(QStringLiteral("0.5"));
            dialog.optEvery->setChecked(true);
            dialog.dtStart->setDate(QDate(2026, 4, 1));
            dialog.txtInterval->setText(QStringLiteral("12"));
            dialog.dtEnd->setDate(QDate(2026, 4, 30));
            dialog.cmdOK->click();
        }
        QList<QVariantList> planned = tasks();
        QCOMPARE(planned.size(), 3);
        QCOMPARE(planned[0][1].toString(), QStringLiteral("2026-04-01"));
        QCOMPARE(planned[1][1].toString(), QStringLiteral("2026-04-13"));
        QCOMPARE(planned[2][1].toString(), QStringLiteral("2026-04-25"));
        const QString due = planned[1][0].toString();
        // The first was done in time (recorded some other way).
        db->exec(QStringLiteral("update jhb set jhzt='完成' where jhdate='2026-04-01'"));

        // The last backup was on 04-05.
        setNow(QDate(2026, 4, 5));
        QTemporaryDir backups;
        QVERIFY(Backup::backup(db->path(), backups.path()).ok());

        // On 04-14 the 04-13 task is overdue, in red, in the calendar and on the panel.
        setNow(QDate(2026, 4, 14));
        {
            frmNSJH window;
            window.showDay(QDate(2026, 4, 14));
            QListWidget *day = window.dayList(QDate(2026, 4, 13));
            QVERIFY(day);
            QCOMPARE(day->count(), 1);
            QCOMPARE(day->item(0)->foreground().color(), Plan::lookOf(Shown::Overdue).text);
            QCOMPARE(Plan::lookOf(Shown::Overdue).text, QColor(0xc0, 0x00, 0x00));
        }
        frmMain main;
        Plan::installTodayPanel(main);
        auto *panel = main.findChild<Plan::TodayPanel *>(QStringLiteral("dockToday"));
        QVERIFY(panel);
        QTreeWidgetItem *overdue = panel->treeTasks->topLevelItem(0);
        QCOMPARE(overdue->text(0), QStringLiteral("逾期（1）"));
        QTreeWidgetItem *line = overdue->child(0);
        QCOMPARE(panel->taskIdsOf(line), QStringList{due});
        QCOMPARE(line->foreground(0).color(), Plan::lookOf(Shown::Overdue).text);
        QCOMPARE(line->text(6), QString()); // not sprayed yet: open to workers

        // Stock below its threshold and a backup nine days old are told.
        const auto &lowStock = panel->reminder(Plan::Reminder::LowStock);
        QVERIFY(!lowStock.box->isHidden());
        QVERIFY2(lowStock.text->text().contains(QStringLiteral("复合肥")), qPrintable(lowStock.text->text()));
        const auto &backup = panel->reminder(Plan::Reminder::Backup);
        QVERIFY(!backup.box->isHidden());
        QVERIFY2(backup.text->text().contains(QStringLiteral("2026-04-05")), qPrintable(backup.text->text()));
        QCOMPARE(backup.action->text(), QStringLiteral("立即备份…"));
        QVERIFY(panel->reminder(Plan::Reminder::Closed).box->isHidden());

        // A double click opens 用药信息添加 filled in; saving stores the spraying and marks the task done.
        QString form;
        ui->onDialog = [&](QDialog *dialog) {
            auto *entry = qobject_cast<EntryForm *>(dialog);
            if (!entry)
                return int(QDialog::Rejected);
            form = entry->windowTitle();
            if (entry->fieldText(QStringLiteral("Combo1_1")) != QStringLiteral("东园")
                || entry->fieldText(QStringLiteral("Combo2_0")) != Imidacloprid
                || entry->fieldText(QStringLiteral("txtSL")) != QStringLiteral("0.5")
                || entry->fieldText(QStringLiteral("ComDate")) != QStringLiteral("2026-04-13"))
                return int(QDialog::Rejected);
            entry->findChild<QPushButton *>(QStringLiteral("CmdSave"))->click();
            return entry->result();
        };
        panel->recordLine(line);
        QCOMPARE(form, QStringLiteral("用药信息添加"));
        const QList<QVariantList> sprayings = db->rows(QStringLiteral("select syID, syydName, synyName, sysl, sydate from syb"));
        QCOMPARE(sprayings.size(), 1);
        QCOMPARE(sprayings[0].mid(1), (QVariantList{"东园", "吡虫啉", 0.5, "2026-04-13"}));
        // The task list is not pushed in front of the grower: the plan and the panel show the change.
        QVERIFY(!BrowseForm::loadedForm(Kind::JH));
        planned = tasks();
        QCOMPARE(planned.size(), 3);
        QCOMPARE(planned[1][2].toString(), PlanTasks::Done);
        QCOMPARE(planned[1][3].toString(), sprayings[0][0].toString());

        // The spraying closes 东园 to workers for 24 hours from the end of its day; the panel says until when.
        QTRY_VERIFY(!panel->reminder(Plan::Reminder::Closed).box->isHidden());
        QCOMPARE(panel->reminder(Plan::Reminder::Closed).text->text(), QStringLiteral("东园 喷药后禁止进入至 04-15 00:00"));
        QCOMPARE(panel->treeTasks->topLevelItem(0)->text(0), QStringLiteral("逾期（0）"));
    }
};

QTEST_MAIN(TestPlanAcceptance)
#include "tst_plan_acceptance.moc"
