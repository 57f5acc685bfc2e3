// The recycle bin and the change log: a deleted record waits in the bin (the history's last version of it)
// until it is put back under its own ID or purged; administrators see every deletion, other users their
// own; the 修改记录 window lists the history by date, kind, account and action; a restore and an
// initialisation are one entry each.
#include "data/changelog.h"
#include "data/database.h"
#include "data/gateway.h"
#include "data/history.h"
#include "data/kinds.h"
#include "data/recordnotices.h"
#include "data/recyclebin.h"
#include "data/settlement.h"
#include "entry/entryform.h"
#include "entry/frmhsz.h"
#include "entry/historydialog.h"
#include "formtest.h"
#include "maintenance/backup.h"
#include "maintenance/frmxgjl.h"
#include "maintenance/initialise.h"
#include "recordfixture.h"
#include "shell/clock.h"
#include "shell/session.h"
#include "testserver.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

// Registering Ui::Icon lets it serve as a data column and be read with QFETCH.
Q_DECLARE_METATYPE(Ui::Icon)

namespace {

// Admin is also compared with user to choose the administrator right in eachUserSeesTheirOwn.
// Ordinary is the same text as the right that signIn gives non-administrators.
const QString Admin = QStringLiteral("管理员");
const QString Ordinary = QStringLiteral("普通用户");

QVariantMap income(const QString &name, const QString &plotId)
{
    // name goes into srname, which is what the bin shows in column 2 and what a Purge entry keeps.
    // The plot name is 东园 whatever plotId is given.
    return {{"srydid", plotId}, {"srydName", QStringLiteral("东园")}, {"srydmz", 3.5}, {"srydpz", QStringLiteral("红富士")},
            {"srydsl", 120.0}, {"srname", name}, {"srje", 1234.5}, {"srdate", QStringLiteral("2024-09-01")},
            {"srmemo", QStringLiteral("头茬")}};
}

void signIn(const QString &user, bool administrator)
{
    // Only the session fields change; no password or account check runs.
    session().CurrentUserID = user;
    session().CurrentUserRight = administrator ? AdministratorRight : QStringLiteral("普通用户");
}

// Deletes a record through its entry form, as the user signed in.
void deleteThroughForm(FakeUi &ui, Kind kind, const QString &id)
{
    // Opens the entry form on the record. The queued Yes answers the delete confirmation, and the
    // form is destroyed when the function returns.
    session().requestModify(kind, id);
    Entry::EntryForm form(kind);
    ui.answers.enqueue(QMessageBox::Yes);
    form.deleteRecord();
}

QStringList column(const QTableView *view, int column)
{
    QStringList texts;
    // Reads the display text of one column from every row of the view's model.
    for (int r = 0; r < view->model()->rowCount(); ++r)
        texts << view->model()->index(r, column).data().toString();
    return texts;
}

void selectRows(QTableView *view, const QList<int> &rows)
{
    // Whole rows are selected after the old selection is cleared. restoreSelected and
    // purgeSelected act on the selected rows only.
    view->clearSelection();
    for (int r : rows)
        view->selectionModel()->select(view->model()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QStringList actionsOf(Kind kind, const QString &id)
{
    QStringList actions;
    // Collects the actions in the order History::ofRecord returns them. The tests read that order
    // as newest first.
    for (const History::Entry &e : History::ofRecord(kind, id))
        actions << e.action;
    return actions;
}

} // namespace

class TestRecycleBin : public FormTest {
    Q_OBJECT
private:
    QList<QVariantList> incomeRow(const QString &id)
    {
        // select * returns every column, so comparing before and after a restore proves that the
        // ID and every value came back.
        return db->rows(QStringLiteral("select * from srb where srid = ?"), {id});
    }

private slots:
    void init() { FormTest::init(); }
    void cleanup() { FormTest::cleanup(); }

    // A deleted income record is in the bin and comes back with its ID and every value; a plot it copied
    // that is gone meanwhile is said, not refused.
    void deletedRecordComesBack_data()
    {
        QTest::addColumn<bool>("plotKept");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Ui::Icon>("icon");
        // Done is told with the information icon; what the record uses being gone asks for a look.
        QTest::newRow("plot kept") << true << QStringLiteral("还原成功！") << Ui::Icon::Information;
        QTest::newRow("plot gone") << false << QStringLiteral("还原成功！\n这条记录所用的园地已不存在。")
                                   << Ui::Icon::Exclamation;
    }
    void deletedRecordComesBack()
    {
        QFETCH(bool, plotKept);
        QFETCH(QString, message);
        QFETCH(Ui::Icon, icon);
        signIn(Admin, true);
        // When plotKept is false, P1 names no plot. The restore still succeeds, but it warns with
        // the exclamation icon.
        if (plotKept)
            RecordFixture::insert(*db, Kind::YD, QStringLiteral("P1"), {{"ydName", QStringLiteral("东园")}});
        RecordFixture::insert(*db, Kind::SR, QStringLiteral("R1"), income(QStringLiteral("苹果"), QStringLiteral("P1")));
        const QList<QVariantList> before = incomeRow(QStringLiteral("R1"));
        deleteThroughForm(*ui, Kind::SR, QStringLiteral("R1"));
        QCOMPARE(db->count("srb"), 0);

        frmHSZ bin;
        // Constructing the bin lists the deletions. Column 0 shows the kind's caption, 1 the
        // record ID, 2 the srname and 4 the deleting user.
        QCOMPARE(bin.items().size(), 1);
        QCOMPARE(column(bin.grdBin, 0), QStringList{QStringLiteral("收入信息")});
        QCOMPARE(column(bin.grdBin, 1), QStringList{QStringLiteral("R1")});
        QCOMPARE(column(bin.grdBin, 2), QStringList{QStringLiteral("苹果")});
        QCOMPARE(column(bin.grdBin, 4), QStringList{Admin});

        // The restore must announce one change: an Added for the SR kind.
        QSignalSpy changes(&RecordNotices::instance(), &RecordNotices::recordsChanged);
        // Cleared so that messageTexts holds only what the restore says.
        ui->clear();
        selectRows(bin.grdBin, {0});
        bin.restoreSelected();
        QCOMPARE(ui->messageTexts(), QStringList{message});
        QCOMPARE(ui->lastMessage().icon, icon);
        QCOMPARE(incomeRow(QStringLiteral("R1")), before);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0][0].value<Kind>(), Kind::SR);
        QCOMPARE(changes[0][1].value<RecordNotices::Change>(), RecordNotices::Change::Added);
        QCOMPARE(actionsOf(Kind::SR, "R1"), (QStringList{History::Action::Undelete, History::Action::Delete}));
        // first() is the newest entry, the Undelete. It was made from frmHSZ, and its after holds
        // the restored values.
        const History::Entry undelete = History::ofRecord(Kind::SR, "R1").first();
        QCOMPARE(undelete.window, QStringLiteral("frmHSZ"));
        QCOMPARE(undelete.after.value("srname").toString(), QStringLiteral("苹果"));
        // A restored record leaves both the open bin's list and RecycleBin::items.
        QVERIFY(bin.items().isEmpty());
        QCOMPARE(bin.grdBin->model()->rowCount(), 0);
        QVERIFY(RecycleBin::items().isEmpty());

        // Deleted again, it is in the bin again, with its last version.
        deleteThroughForm(*ui, Kind::SR, QStringLiteral("R1"));
        QCOMPARE(RecycleBin::items().size(), 1);
    }

    // Two computers whose clocks differ by twenty minutes: a record deleted on the one ahead and put back on the
    // one behind is out of the bin, its history has the 还原 newest, and emptying the bin as it was listed before
    // leaves it alone. On a file the entries carry the program's clock; on a server the server's.
    void clocksThatDiffer()
    {
        signIn(Admin, true);
        // ahead is 20 minutes later than behind.
        const QDateTime ahead(QDate(2030, 1, 1), QTime(10, 10)), behind(QDate(2030, 1, 1), QTime(9, 50));
        // On PostgreSQL the entry times come from the server clock, not from Clock. The test
        // therefore brackets them between two server readings.
        const bool server = Database::engine() == Database::Engine::PostgreSQL;
        const auto serverTime = [] {
            const auto now = Module1::ExecuteSQL(QStringLiteral("select to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS')"));
            return now ? now->text(0, 0) : QString();
        };
        const QString first = server ? serverTime() : QString();
        RecordFixture::insert(*db, Kind::YD, QStringLiteral("P1"), {{"ydName", QStringLiteral("东园")}});
        RecordFixture::insert(*db, Kind::SR, QStringLiteral("R1"), income(QStringLiteral("苹果"), QStringLiteral("P1")));
        // The deletion is stamped 10:10 on a file.
        Clock::setSource([ahead] { return ahead; });
        deleteThroughForm(*ui, Kind::SR, QStringLiteral("R1"));
        // listed is kept so that a purge can later be run with the bin as it was before the
        // restore.
        const QList<RecycleBin::Item> listed = RecycleBin::items();
        QCOMPARE(listed.size(), 1);

        // The restore happens at 09:50, earlier than the deletion's stamp.
        Clock::setSource([behind] { return behind; });
        {
            frmHSZ bin;
            ui->clear();
            selectRows(bin.grdBin, {0});
            bin.restoreSelected();
            QCOMPARE(ui->messageTexts(), QStringList{QStringLiteral("还原成功！")});
        }
        QCOMPARE(db->count("srb"), 1);
        QVERIFY(RecycleBin::items().isEmpty());
        // On a file the Undelete carries 09:50 and the Delete 10:10, yet the Undelete comes first.
        // So the order does not follow hTime alone.
        QCOMPARE(actionsOf(Kind::SR, "R1"), (QStringList{History::Action::Undelete, History::Action::Delete}));
        // Purging the old listing returns true, but it adds no Purge entry for the restored R1.
        QVERIFY(RecycleBin::purge(listed, Admin, QStringLiteral("frmHSZ")));
        QCOMPARE(actionsOf(Kind::SR, "R1"), (QStringList{History::Action::Undelete, History::Action::Delete}));
        Clock::setSource({});

        const QList<QVariantList> times = db->rows("select hTime from xgjl where hRecord = ? order by hID", {"R1"});
        QCOMPARE(times.size(), 2);
        if (server) {
            const QString last = serverTime();
            for (const QVariantList &time : times)
                QVERIFY2(time.value(0).toString() >= first && time.value(0).toString() <= last,
                         qPrintable(time.value(0).toString() + " " + first + " " + last));
        } else {
            // In hID order the Delete comes first with the time that was ahead, then the Undelete
            // with the time that was behind.
            QCOMPARE(times, (QList<QVariantList>{{"2030-01-01 10:10:00"}, {"2030-01-01 09:50:00"}}));
        }
    }

    // An administrator sees every deletion, another user only their own.
    void eachUserSeesTheirOwn_data()
    {
        QTest::addColumn<QString>("viewer");
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QStringList>("records");
        // Admin deleted R1 and R3 and Ordinary deleted R2. The list shows the newest deletion
        // first.
        QTest::newRow("administrator") << Admin << true << QStringList{"R3", "R2", "R1"};
        QTest::newRow("ordinary, own deletions") << Ordinary << false << QStringList{"R2"};
        QTest::newRow("ordinary, no deletions") << QStringLiteral("老李") << false << QStringList{};
    }
    void eachUserSeesTheirOwn()
    {
        QFETCH(QString, viewer);
        QFETCH(bool, administrator);
        QFETCH(QStringList, records);
        const QList<QPair<QString, QString>> deletions{{"R1", Admin}, {"R2", Ordinary}, {"R3", Admin}};
        for (const auto &[id, user] : deletions) {
            // With no plot ID, srname is the record's own ID, so column 1 can be checked by ID.
            RecordFixture::insert(*db, Kind::SR, id, income(id, QString()));
            signIn(user, user == Admin);
            deleteThroughForm(*ui, Kind::SR, id);
        }
        signIn(viewer, administrator);
        frmHSZ bin;
        QCOMPARE(column(bin.grdBin, 1), records);
        // 清空 is enabled only when the user has something listed.
        QCOMPARE(bin.cmdEmpty->isEnabled(), !records.isEmpty());

        // Emptying the bin purges what the user sees, nothing else.
        if (!records.isEmpty()) {
            ui->answers.enqueue(QMessageBox::Yes);
            bin.emptyBin();
            QCOMPARE(bin.grdBin->model()->rowCount(), 0);
            // Only what was listed is purged: 3 − 3 leaves 0 for the administrator, and 3 − 1
            // leaves 2 for Ordinary.
            QCOMPARE(RecycleBin::items().size(), deletions.size() - records.size());
        }
    }

    // 彻底删除 asks first; only a yes takes the record out of the bin, with a Purge entry holding the row.
    void purgeAsksFirst_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("no") << QMessageBox::No << QStringList{"R2", "R1"};
        QTest::newRow("yes") << QMessageBox::Yes << QStringList{"R2"};
    }
    void purgeAsksFirst()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(QStringList, left);
        signIn(Admin, true);
        for (const QString id : {"R1", "R2"}) {
            RecordFixture::insert(*db, Kind::SR, id, income(id, QString()));
            deleteThroughForm(*ui, Kind::SR, id);
        }
        frmHSZ bin;
        // R2 was deleted last and is listed first, so row 1 is R1.
        QCOMPARE(column(bin.grdBin, 1), (QStringList{"R2", "R1"}));
        ui->clear();
        ui->answers.enqueue(answer);
        selectRows(bin.grdBin, {1});
        bin.purgeSelected();
        // The first message is the Yes/No question, asked before anything is purged.
        QCOMPARE(ui->messages.first().icon, Ui::Icon::Question);
        QCOMPARE(ui->messages.first().buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(column(bin.grdBin, 1), left);
        // Either answer leaves srb empty, because purging never puts a record back.
        QCOMPARE(db->count("srb"), 0);
        const QList<History::Entry> entries = History::ofRecord(Kind::SR, "R1");
        if (answer == QMessageBox::Yes) {
            QCOMPARE(entries.first().action, History::Action::Purge);
            QCOMPARE(ui->lastMessage().icon, Ui::Icon::Information);
            // The Purge entry keeps the row in before (its srname is R1), and after is empty.
            QCOMPARE(entries.first().before.value("srname").toString(), QStringLiteral("R1"));
            QVERIFY(entries.first().after.isEmpty());
        } else {
            QCOMPARE(entries.first().action, History::Action::Delete);
        }
        // A newly opened bin reads the bin again, showing that the outcome lasts beyond the first
        // window.
        frmHSZ reopened;
        QCOMPARE(column(reopened.grdBin, 1), left);
    }

    // A record with the same contents, or the same ID, keeps the deleted one in the bin.
    void restoreRefused_data()
    {
        QTest::addColumn<QString>("otherId");
        QTest::addColumn<QString>("otherName");
        QTest::addColumn<QString>("message");
        // "same contents" stores R9 with every income value equal to the deleted R1's. "same ID"
        // stores a different record under R1.
        QTest::newRow("same contents") << "R9" << "苹果" << "已经存在相同内容的记录！";
        QTest::newRow("same ID") << "R1" << "梨" << "编号为“R1”的记录已经存在，不能还原。";
    }
    void restoreRefused()
    {
        QFETCH(QString, otherId);
        QFETCH(QString, otherName);
        QFETCH(QString, message);
        signIn(Admin, true);
        RecordFixture::insert(*db, Kind::SR, "R1", income(QStringLiteral("苹果"), QString()));
        deleteThroughForm(*ui, Kind::SR, "R1");
        RecordFixture::insert(*db, Kind::SR, otherId, income(otherName, QString()));
        frmHSZ bin;
        ui->clear();
        selectRows(bin.grdBin, {0});
        bin.restoreSelected();
        QCOMPARE(ui->messageTexts(), QStringList{message});
        // Only the other record is in srb. R1 stays in the bin with no Undelete written.
        QCOMPARE(db->count("srb"), 1);
        QCOMPARE(column(bin.grdBin, 1), QStringList{"R1"});
        QCOMPARE(actionsOf(Kind::SR, "R1"), QStringList{History::Action::Delete});
    }

    // A lot's code names one lot: a deleted lot whose code another lot has taken since stays in the bin.
    void restoreRefusedWhenItsCodeIsTaken()
    {
        signIn(Admin, true);
        // L1 and L2 share the cscode. L2 is stored only after L1 was deleted, so the clash appears
        // at restore time.
        RecordFixture::insert(*db, Kind::CS, "L1", {{"csydName", QStringLiteral("东园")}, {"cscode", QStringLiteral("东园-20260915-01")},
                                                    {"csdate", QStringLiteral("2026-09-15")}, {"cssl", 500.0}});
        deleteThroughForm(*ui, Kind::CS, "L1");
        QCOMPARE(db->count("csb"), 0);
        RecordFixture::insert(*db, Kind::CS, "L2", {{"csydName", QStringLiteral("东园")}, {"cscode", QStringLiteral("东园-20260915-01")},
                                                    {"csdate", QStringLiteral("2026-09-15")}, {"cssl", 800.0}});
        frmHSZ bin;
        ui->clear();
        selectRows(bin.grdBin, {0});
        bin.restoreSelected();
        QCOMPARE(ui->messageTexts(), QStringList{QStringLiteral("“东园-20260915-01”已被另一条记录使用，不能还原。")});
        QCOMPARE(db->count("csb"), 1);
        QCOMPARE(column(bin.grdBin, 1), QStringList{"L1"});
        QCOMPARE(actionsOf(Kind::CS, "L1"), QStringList{History::Action::Delete});
    }

    // A payment deleted, or changed, before its period was settled is put back (from the bin, or an earlier
    // version from the history) by an administrator only: the settled figures stay as the worker signed them.
    void settledPeriodPutBackByAdministratorsOnly()
    {
        signIn(Ordinary, false);
        RecordFixture::insert(*db, Kind::GR, "W1", {{"grName", QStringLiteral("李四")}, {"grzt", QStringLiteral("在职")}});
        // Both payments are dated 2026-03-10, inside the period that is settled later.
        const QVariantMap advance{{"gzgrid", "W1"}, {"gzgrName", QStringLiteral("李四")}, {"gzlb", QStringLiteral("预支")},
                                  {"gzje", 100.0}, {"gzdate", QStringLiteral("2026-03-10")}};
        RecordFixture::insert(*db, Kind::GZ, "G1", advance);
        RecordFixture::insert(*db, Kind::GZ, "G2", advance);
        // RecordFixture::insert writes no history, so G2's Add and Modify entries are written here
        // by hand, with amounts 100 before and 150 after.
        History::Entry added;
        added.user = Ordinary;
        added.window = QStringLiteral("frmAddGZ");
        added.action = History::Action::Add;
        added.table = QStringLiteral("gzb");
        added.record = QStringLiteral("G2");
        added.after = *History::rowOf(Kind::GZ, "G2");
        QVERIFY(History::record(added));
        // The amount changes to 150 directly in the table. The Modify entry below records the
        // change from 100 to 150.
        db->exec(QStringLiteral("update gzb set gzje = 150 where gzID = 'G2'"));
        History::Entry changed = added;
        changed.action = History::Action::Modify;
        changed.before = added.after;
        changed.after = *History::rowOf(Kind::GZ, "G2");
        QVERIFY(History::record(changed));
        deleteThroughForm(*ui, Kind::GZ, "G1");
        QCOMPARE(db->count("gzb"), 1);
        // Then the month is settled.
        db->exec(QStringLiteral("insert into jqb (jqID, jqgrid, jqgrName, jqstart, jqend, jqje) values "
                                "('J1', 'W1', '李四', '2026-03-01', '2026-03-31', 480)"));

        frmHSZ bin;
        ui->clear();
        selectRows(bin.grdBin, {0});
        bin.restoreSelected();
        // The ordinary user's restore is refused with Settlement::lockedMessage, and G1 stays out
        // of gzb.
        QCOMPARE(ui->messageTexts(), QStringList{Settlement::lockedMessage()});
        QCOMPARE(db->count("gzb"), 1);
        QString refusal;
        const QList<History::Entry> versions = History::ofRecord(Kind::GZ, "G2");
        // versions.last() is the oldest entry, G2's Add with 100. Putting it back is refused for
        // the ordinary user, so the amount stays 150.
        QCOMPARE(Entry::restoreVersion(Kind::GZ, "G2", versions.last(), Ordinary, "frmAddGZ", &refusal),
                 Entry::Restored::Refused);
        QCOMPARE(refusal, Settlement::lockedMessage());
        QCOMPARE(db->rows("select gzje from gzb where gzID = 'G2'").value(0).value(0).toDouble(), 150.0);

        // The administrator can both take G1 out of the bin and put G2 back to 100 despite the
        // settlement.
        signIn(Admin, true);
        frmHSZ adminBin;
        ui->clear();
        selectRows(adminBin.grdBin, {0});
        adminBin.restoreSelected();
        QCOMPARE(ui->messageTexts(), QStringList{QStringLiteral("还原成功！")});
        QCOMPARE(db->count("gzb"), 2);
        QCOMPARE(Entry::restoreVersion(Kind::GZ, "G2", versions.last(), Admin, "frmAddGZ"), Entry::Restored::Done);
        QCOMPARE(db->rows("select gzje from gzb where gzID = 'G2'").value(0).value(0).toDouble(), 100.0);
    }

    // 修改记录 lists the entries of its date range, newest first, through each filter.
    void changeLogFilters_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("records");
        // S2 is stamped 23:59:59 on d2 and still counts for the one-day range d2..d2, so a range
        // ends at the end of its last day. X1 on 2024-02-29 falls before every range.
        const QDate d1(2024, 3, 1), d2(2024, 3, 10), d3(2024, 3, 20);
        QTest::newRow("everything") << d1 << d3 << "全部" << "全部" << "全部" << QStringList{"Y1", "S2", "S1"};
        QTest::newRow("range leaves out the first day") << d2 << d3 << "全部" << "全部" << "全部" << QStringList{"Y1", "S2"};
        QTest::newRow("one day") << d2 << d2 << "全部" << "全部" << "全部" << QStringList{"S2"};
        QTest::newRow("kind") << d1 << d3 << "收入信息" << "全部" << "全部" << QStringList{"S2", "S1"};
        QTest::newRow("account") << d1 << d3 << "全部" << Ordinary << "全部" << QStringList{"S2"};
        QTest::newRow("action") << d1 << d3 << "全部" << "全部" << "修改" << QStringList{"S1"};
        QTest::newRow("nothing matches") << d1 << d3 << "园地信息" << Ordinary << "全部" << QStringList{};
    }
    void changeLogFilters()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, kind);
        QFETCH(QString, user);
        QFETCH(QString, action);
        QFETCH(QStringList, records);
        struct Made {
            const char *record;
            const char *table;
            QString user;
            QString action;
            const char *time;
        };
        const QList<Made> made{{"S1", "srb", Admin, History::Action::Modify, "2024-03-01 08:00:00"},
                               {"S2", "srb", Ordinary, History::Action::Add, "2024-03-10 23:59:59"},
                               {"Y1", "ydb", Admin, History::Action::Delete, "2024-03-20 00:00:00"},
                               {"X1", "srb", Admin, History::Action::Add, "2024-02-29 23:59:59"}};
        for (const Made &m : made) {
            History::Entry e;
            e.user = m.user;
            e.action = m.action;
            e.table = QString::fromLatin1(m.table);
            e.record = QString::fromLatin1(m.record);
            e.window = QStringLiteral("frmTest");
            const Kind k = *Kinds::fromCode(e.table);
            // Non-Add entries get the old name in before, and non-Delete entries get the new name
            // in after. Column 5 therefore shows 旧名 only for the Delete of Y1.
            e.before = e.action == History::Action::Add ? QVariantMap{} : QVariantMap{{Kinds::info(k).nameColumn, "旧名"}};
            if (e.action != History::Action::Delete)
                e.after = {{Kinds::info(k).nameColumn, "新名"}};
            {
                // Each entry is written inside a committed Transaction, and the commit must
                // succeed.
                Transaction t;
                QVERIFY(History::record(e));
                QVERIFY(t.commit());
            }
            // hTime is overwritten after the commit to set each entry's chosen time. Each entry
            // has its own hRecord, so the update touches one row.
            db->exec(QStringLiteral("update xgjl set hTime = ? where hRecord = ?"), {QString::fromLatin1(m.time), e.record});
        }
        signIn(Admin, true);
        frmXGJL log;
        log.dtpFrom->setDate(from);
        log.dtpTo->setDate(to);
        log.cboKind->setCurrentText(kind);
        log.cboUser->setCurrentText(user);
        log.cboAction->setCurrentText(action);
        // setCurrentText only changes the text when a combo box is not editable and holds the
        // item. These checks show that each filter offers the kind, the account and the action.
        QCOMPARE(log.cboKind->currentText(), kind);
        QCOMPARE(log.cboUser->currentText(), user);
        QCOMPARE(log.cboAction->currentText(), action);
        log.query();
        // Column 4 holds the record IDs, newest entry first.
        QCOMPARE(column(log.grdHistory, 4), records);
        for (int r = 0; r < records.size(); ++r) {
            const QString name = column(log.grdHistory, 5)[r];
            QCOMPARE(name, records[r] == "Y1" ? QStringLiteral("旧名") : QStringLiteral("新名"));
            QCOMPARE(column(log.grdHistory, 6)[r], QStringLiteral("frmTest"));
        }
        if (records.contains("S1"))
            QCOMPARE(column(log.grdHistory, 7)[records.indexOf("S1")], QStringLiteral("srname"));
    }

    // The 窗口 column names the window a change was made from by its caption, whether the entry was written
    // now or long ago; a name the program does not know is shown as stored.
    void changeLogWindowCaptions_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("shown");
        QTest::newRow("recycle bin") << "frmHSZ" << QStringLiteral("回收站");
        QTest::newRow("harvest entry") << "frmAddCS" << QStringLiteral("采收信息");
        QTest::newRow("income browse") << "frmSRResult" << QStringLiteral("浏览收入信息");
        QTest::newRow("attendance") << "frmYGJL" << QStringLiteral("用工记录");
        QTest::newRow("backup") << "frmBF" << QStringLiteral("数据备份与恢复");
        QTest::newRow("plan") << "frmNSJH" << QStringLiteral("农事计划");
        QTest::newRow("unknown") << "frmTest" << QStringLiteral("frmTest");
    }
    void changeLogWindowCaptions()
    {
        QFETCH(QString, window);
        QFETCH(QString, shown);
        History::Entry e;
        e.user = Admin;
        e.action = History::Action::Add;
        e.table = QStringLiteral("srb");
        e.record = QStringLiteral("S1");
        e.window = window;
        e.after = {{Kinds::info(Kind::SR).nameColumn, QStringLiteral("苹果")}};
        {
            Transaction t;
            QVERIFY(History::record(e));
            QVERIFY(t.commit());
        }
        // Stored by object name, as every entry before it was.
        QCOMPARE(db->rows(QStringLiteral("select hWindow from xgjl")), (QList<QVariantList>{{window}}));
        signIn(Admin, true);
        frmXGJL log;
        // Column 6 shows the caption. An unknown name such as frmTest is shown as stored.
        QCOMPARE(column(log.grdHistory, 6), QStringList{shown});
    }

    // The window reads a page at a time: the next page goes on after the last entry shown, none twice.
    void changeLogPages()
    {
        // Seven more entries than a page, so the second page is a partial one.
        const int total = frmXGJL::PageSize + 7;
        {
            Transaction t;
            for (int i = 0; i < total; ++i) {
                History::Entry e;
                e.user = Admin;
                e.action = History::Action::Add;
                e.table = QStringLiteral("srb");
                e.record = QStringLiteral("R%1").arg(i);
                QVERIFY(History::record(e));
            }
            QVERIFY(t.commit());
        }
        signIn(Admin, true);
        frmXGJL log;
        // The first read shows exactly one page, and 更多 stays enabled while more entries remain.
        QCOMPARE(log.grdHistory->model()->rowCount(), frmXGJL::PageSize);
        QVERIFY(log.cmdMore->isEnabled());
        log.more();
        QCOMPARE(log.grdHistory->model()->rowCount(), total);
        QVERIFY(!log.cmdMore->isEnabled());
        const QStringList ids = column(log.grdHistory, 4);
        // All total IDs are distinct, so more() added no entry twice.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), total);
        // R(total−1) was written last and is shown first. R0, the oldest, is shown last.
        QCOMPARE(ids.first(), QStringLiteral("R%1").arg(total - 1));
        QCOMPARE(ids.last(), QStringLiteral("R0"));
    }

    // A restore and an initialisation are one entry each, with what they replaced and the automatic backup.
    void restoreAndInitialisationEntries()
    {
        signIn(Admin, true);
        db->addUser(Admin, QString(), AdministratorRight, QStringLiteral("2024-01-01 08:00:00"));
        RecordFixture::insert(*db, Kind::SR, "R1", income(QStringLiteral("苹果"), QString()));
        deleteThroughForm(*ui, Kind::SR, "R1");
        // The backup is taken after R1's deletion and before R2's. Restoring it therefore brings
        // back a history that holds R1's deletion only.
        const QString folder = db->folder() + QStringLiteral("/saved");
        QDir().mkpath(folder);
        const Backup::Outcome saved = Backup::backup(db->path(), folder);
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        RecordFixture::insert(*db, Kind::SR, "R2", income(QStringLiteral("梨"), QString()));
        deleteThroughForm(*ui, Kind::SR, "R2");

        // restored.path names a second file. The Restore entry's note names both it and the backup
        // it came from.
        const Backup::Outcome restored = Backup::restore(saved.path, db->path(), QStringLiteral("frmBF"));
        QVERIFY2(restored.ok(), qPrintable(restored.error));
        const QList<History::Entry> restores = History::entriesOf(
            QStringLiteral("select hID, hTime, hUser, hAction, hTable, hRecord, hWindow, hBefore, hAfter, hNote from xgjl "
                           "where hAction = ?"),
            {History::Action::Restore});
        QCOMPARE(restores.size(), 1);
        QCOMPARE(restores[0].user, Admin);
        QCOMPARE(restores[0].window, QStringLiteral("frmBF"));
        // A Restore entry belongs to no table and carries no before or after values.
        QVERIFY(restores[0].table.isEmpty() && restores[0].before.isEmpty() && restores[0].after.isEmpty());
        QVERIFY2(restores[0].note.contains(QFileInfo(saved.path).fileName()), qPrintable(restores[0].note));
        QVERIFY2(restores[0].note.contains(QFileInfo(restored.path).fileName()), qPrintable(restores[0].note));
        // The restored history goes on: R1's deletion is there, R2's went with the data replaced.
        QCOMPARE(column(frmHSZ().grdBin, 1), QStringList{"R1"});

        // srb and ydb are emptied from frmDataCancel, which column 6 shows as 数据初始化.
        const Backup::Outcome emptied = DataInitialisation::emptyTables({"srb", "ydb"}, QStringLiteral("frmDataCancel"));
        QVERIFY2(emptied.ok(), qPrintable(emptied.error));
        frmXGJL log;
        log.cboAction->setCurrentText(History::Action::Initialise);
        log.query();
        QCOMPARE(column(log.grdHistory, 2), QStringList{History::Action::Initialise});
        QCOMPARE(column(log.grdHistory, 1), QStringList{Admin});
        QCOMPARE(column(log.grdHistory, 6), QStringList{QStringLiteral("数据初始化")});
        // Column 8 is the note. It names the emptied tables by their captions and names the file
        // that emptyTables reports in emptied.path.
        const QString note = column(log.grdHistory, 8).first();
        QVERIFY2(note.contains(QStringLiteral("园地基本信息表")) && note.contains(QStringLiteral("收入信息表")), qPrintable(note));
        QVERIFY2(note.contains(QFileInfo(emptied.path).fileName()), qPrintable(note));
        // No rows are copied into the history.
        QCOMPARE(db->count("xgjl"), 3); // R1's deletion, the restore, the initialisation
    }
};

QTEST_MAIN(TestRecycleBin)
#include "tst_recyclebin.moc"
