// Lists read a page at a time by key: the pager against a plain read of the whole list (ties, NULLs, names
// differing in letter case, pages crossing them, read forwards, backwards and by jumps), the page keys read
// in the background (every jump after it one page; a change met or a reading again halfway), and the browse
// form over a few thousand records with small pages: its count, a jump to the end, a double-click on a later
// page, a reading again after changes elsewhere, the CSV export of the whole list.
#include "browse/browseform.h"
#include "browse/browserefresh.h"
#include "browse/recordgridmodel.h"
#include "data/browsekinds.h"
#include "data/database.h"
#include "data/gateway.h"
#include "data/keypager.h"
#include "data/kinds.h"
#include "data/recordnotices.h"
#include "data/schema.h"
#include "entry/entryforms.h"
#include "fakeui.h"
#include "recordfixture.h"
#include "shell/csvexport.h"
#include "shell/session.h"
#include "testdatabase.h"
#include "testserver.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

namespace {

QString idOf(int i)
{
    return QStringLiteral("2025%1").arg(i, 12, 10, QLatin1Char('0'));
}

// Inserts rows of a kind in one transaction, each given its own columns; the others as the fixture makes them.
void insertAll(Kind kind, const QList<QVariantMap> &rows, int firstId = 0)
{
    const Kinds::KindInfo &info = Kinds::info(kind);
    Transaction transaction;
    for (int i = 0; i < rows.size(); ++i) {
        QVariantList row;
        for (const Schema::Column &c : Schema::table(info.table).columns) {
            if (rows[i].contains(c.name))
                row << rows[i][c.name];
            else if (c.type == Schema::ColumnType::Id)
                row << idOf(firstId + i);
            else if (c.type == Schema::ColumnType::Number)
                row << 1.0;
            else
                row << QString();
        }
        QVERIFY(Module1::ExecuteCommand(info.insertRow, row));
    }
    QVERIFY(transaction.commit());
}

// The IDs of a plain read of the whole list, in the list's order.
QStringList fullRead(const KeyPager::Source &s)
{
    const QString sql = QStringLiteral("select ") + s.idColumn + QStringLiteral(" from ") + s.table
                        + (s.filter.isEmpty() ? QString() : QStringLiteral(" where ") + s.filter)
                        + QStringLiteral(" order by ") + s.orderColumn + QStringLiteral(", ") + s.idColumn;
    const std::optional<RecordSet> rows = Module1::ExecuteSQL(sql, s.filterValues);
    QStringList ids;
    for (int r = 0; rows && r < rows->RecordCount(); ++r)
        ids << rows->text(r, 0);
    return ids;
}

KeyPager::Source source(Kind kind, const QString &filter = {}, const QVariantList &values = {})
{
    const BrowseKinds::Description &d = BrowseKinds::describe(kind);
    KeyPager::Source s;
    s.table = d.table;
    s.filter = filter;
    s.filterValues = values;
    s.orderColumn = d.orderColumn;
    s.orderPosition = d.orderPosition;
    s.idColumn = d.idColumn;
    return s;
}

// Plots whose names tie, differ only in letter case, are empty or missing; fertilizing records whose dates
// tie in long runs or are missing. The IDs are not in the order of the names or the dates.
void fillPlots(int count)
{
    const QList<QVariant> names{QStringLiteral("apple"), QStringLiteral("Apple"), QVariant(), QStringLiteral("东园"),
                                QStringLiteral("APPLE"), QStringLiteral("banana"), QStringLiteral(""), QStringLiteral("Banana"),
                                QStringLiteral("apple2"), QVariant(QMetaType(QMetaType::QString))};
    QList<QVariantMap> rows;
    for (int i = 0; i < count; ++i)
        rows.append({{QStringLiteral("ydName"), names[(i * 7) % names.size()]},
                     {QStringLiteral("ydID"), idOf((i * 37) % 1000 + 1000 * (i / 1000))}});
    insertAll(Kind::YD, rows);
}

void fillFertilizing(int count, int firstId = 0)
{
    QList<QVariantMap> rows;
    for (int i = 0; i < count; ++i) {
        const int n = firstId + i;
        const QVariant date = n % 11 == 3 ? QVariant(QMetaType(QMetaType::QString))
                                          : QVariant(QStringLiteral("2024-0%1-1%2").arg(1 + n % 4).arg(n % 3));
        rows.append({{QStringLiteral("sfdate"), date},
                     {QStringLiteral("sfydName"), n % 5 == 0 ? QStringLiteral("东山甲号地") : QStringLiteral("西坡乙号地")},
                     {QStringLiteral("sfmemo"), QStringLiteral("备注%1").arg(n)},
                     {QStringLiteral("sfID"), idOf(n)}});
    }
    insertAll(Kind::SF, rows);
}

QStringList pagerIds(KeyPager &pager, const QList<int> &order)
{
    QStringList ids(pager.rowCount());
    for (int row : order)
        ids[row] = pager.value(row, pager.source().idPosition).toString();
    return ids;
}

QList<int> rowsInOrder(int count, const QString &how)
{
    QList<int> rows;
    for (int r = 0; r < count; ++r)
        rows << r;
    if (how == QLatin1String("backwards"))
        std::reverse(rows.begin(), rows.end());
    else if (how == QLatin1String("jumps")) {
        QRandomGenerator random(7);
        std::shuffle(rows.begin(), rows.end(), random);
    } else if (how == QLatin1String("middle out")) {
        rows.clear();
        for (int step = 0; step < count; ++step)
            rows << (count / 2 + (step % 2 ? -(step + 1) / 2 : step / 2));
    }
    return rows;
}

} // namespace

class TestPagedLists : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<FakeUi> ui;
    std::unique_ptr<TestDatabase> db;

private slots:
    void initTestCase()
    {
        SKIP_WITHOUT_TEST_ENGINE();
        Entry::followModifyRequests();
        BrowseRefresh::followRecordChanges();
    }
    void init()
    {
        ui = std::make_unique<FakeUi>();
        db = std::make_unique<TestDatabase>();
        session().CurrentUserRight = AdministratorRight;
    }
    void cleanup()
    {
        for (Kind kind : AllKinds)
            if (BrowseForm *form = BrowseForm::loadedForm(kind))
                form->unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        KeyPager::setListPageSize(KeyPager::DefaultPageSize);
        KeyPager::setFirstSliceKeys(KeyPager::DefaultFirstSlice);
        db.reset();
        ui.reset();
    }

    // ---- the pager ----

    void readsTheFullListInAnyOrder_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QString>("how");
        for (const char *how : {"forwards", "backwards", "jumps", "middle out"})
            for (int size : {1, 3, 7, 200}) {
                QTest::addRow("plots by name, page %d, %s", size, how) << int(Kind::YD) << QString() << size << how;
                QTest::addRow("fertilizing by date, page %d, %s", size, how) << int(Kind::SF) << QString() << size << how;
            }
        for (const char *how : {"forwards", "backwards", "jumps"})
            QTest::addRow("fertilizing, a name contains, %s", how)
                << int(Kind::SF) << QStringLiteral("sfydName like ?") + Module1::LikeEscape << 4 << how;
    }
    void readsTheFullListInAnyOrder()
    {
        QFETCH(int, kind);
        QFETCH(QString, filter);
        QFETCH(int, pageSize);
        QFETCH(QString, how);
        if (Kind(kind) == Kind::YD)
            fillPlots(61);
        else
            fillFertilizing(61);
        const QVariantList values = filter.isEmpty() ? QVariantList() : QVariantList{Module1::likeContains(QStringLiteral("甲号"))};
        const KeyPager::Source s = source(Kind(kind), filter, values);
        const QStringList expected = fullRead(s);
        QVERIFY(expected.size() >= 12);
        QCOMPARE(QSet<QString>(expected.begin(), expected.end()).size(), expected.size());

        KeyPager pager(s, pageSize);
        QVERIFY(pager.count());
        QCOMPARE(pager.rowCount(), expected.size());
        QCOMPARE(pagerIds(pager, rowsInOrder(pager.rowCount(), how)), expected);
        // Any record's place is the count of the rows before it.
        for (int r = 0; r < expected.size(); r += 5)
            QCOMPARE(pager.positionOf(pager.value(r, s.orderPosition), expected[r]), r);
        QVERIFY(ui->messages.isEmpty());
    }

    void fixtureHasTheCasesThatMatter()
    {
        // What the comparisons above rest on: ties that differ in letter case, empty names and NULLs sort
        // together as the engine sorts them.
        fillPlots(61);
        const QStringList ids = fullRead(source(Kind::YD));
        const std::optional<RecordSet> nulls = Module1::ExecuteSQL(QStringLiteral("select count(*) from ydb where ydName is null"));
        QVERIFY(nulls && nulls->value(0, 0).toInt() > 3);
        const std::optional<RecordSet> cased = Module1::ExecuteSQL(
            QStringLiteral("select count(*) from ydb where ydName = ?"), {QStringLiteral("APPLE")});
        QVERIFY(cased && cased->value(0, 0).toInt() >= 15); // apple, Apple and APPLE are one name
        QCOMPARE(ids.size(), 61);
    }

    void aJumpReadsLittle()
    {
        fillFertilizing(1000);
        KeyPager pager(source(Kind::SF), 10);
        QVERIFY(pager.count());
        const int last = pager.rowCount() - 1;
        const QStringList expected = fullRead(pager.source());

        // The end: one page, read backwards, nothing before it.
        QCOMPARE(pager.value(last, 0).toString(), expected.last());
        QCOMPARE(pager.reads().pages, 1);
        QCOMPARE(pager.reads().keyScans, 0);

        // The middle: the keys from the nearer end, then that one page.
        const int middle = pager.rowCount() / 2 + 3;
        QCOMPARE(pager.value(middle, 0).toString(), expected[middle]);
        QCOMPARE(pager.reads().pages, 2);
        QVERIFY(pager.reads().keyScans >= 1);
        QVERIFY(pager.reads().keysRead <= pager.rowCount() / 2 + 10);
        // The pages beside it are reached from the keys known, without reading keys again.
        const int scanned = pager.reads().keyScans;
        QCOMPARE(pager.value(middle + 10, 0).toString(), expected[middle + 10]);
        QCOMPARE(pager.value(middle - 10, 0).toString(), expected[middle - 10]);
        QCOMPARE(pager.reads().keyScans, scanned);
        QCOMPARE(pager.reads().pages, 4);

        // Pages held are few, whatever was read: the first page again is read again.
        for (int r = 0; r < pager.rowCount(); r += 10)
            pager.value(r, 0);
        const int before = pager.reads().pages;
        QCOMPARE(pager.value(0, 0).toString(), expected.first());
        QCOMPARE(pager.reads().pages, before + 1);
    }

    void backgroundPassMakesEveryJumpOnePage_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("firstSlice");
        for (int size : {1, 3, 7}) {
            QTest::addRow("plots by name, page %d", size) << int(Kind::YD) << QString() << size << 5;
            QTest::addRow("fertilizing by date, page %d", size) << int(Kind::SF) << QString() << size << 5;
        }
        QTest::addRow("fertilizing, one slice") << int(Kind::SF) << QString() << 4 << KeyPager::DefaultFirstSlice;
        QTest::addRow("fertilizing, a name contains")
            << int(Kind::SF) << QStringLiteral("sfydName like ?") + Module1::LikeEscape << 2 << 3;
    }
    void backgroundPassMakesEveryJumpOnePage()
    {
        QFETCH(int, kind);
        QFETCH(QString, filter);
        QFETCH(int, pageSize);
        QFETCH(int, firstSlice);
        KeyPager::setFirstSliceKeys(firstSlice);
        if (Kind(kind) == Kind::YD)
            fillPlots(61);
        else
            fillFertilizing(130);
        const QVariantList values = filter.isEmpty() ? QVariantList() : QVariantList{Module1::likeContains(QStringLiteral("甲号"))};
        const KeyPager::Source s = source(Kind(kind), filter, values);
        const QStringList expected = fullRead(s);
        KeyPager pager(s, pageSize);
        QVERIFY(pager.count());
        QCOMPARE(pager.rowCount(), expected.size());
        QVERIFY(!pager.fillingAnchors());
        // The first page shown sets the pass going; the event loop runs it to the end.
        QCOMPARE(pager.value(0, 0).toString(), expected.first());
        QVERIFY(pager.fillingAnchors());
        QTRY_VERIFY(pager.anchorsComplete());
        QVERIFY(!pager.fillingAnchors());
        QVERIFY(pager.reads().anchorSlices >= (firstSlice < expected.size() ? 2 : 1));
        QCOMPARE(pager.reads().anchorKeys, expected.size());
        QCOMPARE(pager.reads().keyScans, 0);

        // Every row, reached by a jump in any order, costs at most its page's one statement and no keys.
        for (int r : rowsInOrder(pager.rowCount(), QStringLiteral("jumps"))) {
            const int before = pager.reads().pages;
            QCOMPARE(pager.value(r, s.idPosition).toString(), expected[r]);
            QVERIFY(pager.reads().pages - before <= 1);
        }
        QCOMPARE(pager.reads().keyScans, 0);
        QCOMPARE(pagerIds(pager, rowsInOrder(pager.rowCount(), QStringLiteral("middle out"))), expected);
        QVERIFY(ui->messages.isEmpty());
    }

    void aJumpAfterTheBackgroundPassReadsOnePage()
    {
        fillFertilizing(1000);
        KeyPager pager(source(Kind::SF), 10);
        QVERIFY(pager.count());
        const QStringList expected = fullRead(pager.source());
        pager.value(0, 0);
        QTRY_VERIFY(pager.anchorsComplete());
        const int pages = pager.reads().pages;
        const int middle = pager.rowCount() / 2 + 3;
        QCOMPARE(pager.value(middle, 0).toString(), expected[middle]);
        QCOMPARE(pager.reads().pages, pages + 1);
        QCOMPARE(pager.reads().keyScans, 0);
        // Kept: the key ending each page, no more.
        QVERIFY(pager.reads().anchorKeys == 1000);
    }

    void aChangeDuringThePassDropsItsKeys_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addRow("a row deleted") << QStringLiteral("delete");
        QTest::addRow("a row added") << QStringLiteral("insert");
    }
    void aChangeDuringThePassDropsItsKeys()
    {
        QFETCH(QString, change);
        KeyPager::setFirstSliceKeys(20);
        fillFertilizing(300);
        KeyPager pager(source(Kind::SF), 5);
        QVERIFY(pager.count());
        const QStringList expected = fullRead(pager.source());
        QCOMPARE(pager.value(0, 0).toString(), expected.first());
        pager.fillAnchorSlice();
        QVERIFY(pager.fillingAnchors());
        // Past where the pass has got to, on either engine: the last dated row, or a row dated after it.
        if (change == QLatin1String("delete"))
            db->exec(QStringLiteral("delete from sfb where sfID = (select sfID from sfb where sfdate is not null order by sfdate desc, sfID desc limit 1)"));
        else
            insertAll(Kind::SF, {{{QStringLiteral("sfdate"), QStringLiteral("2099-01-01")}}}, 5000);
        QTRY_VERIFY(!pager.fillingAnchors());
        QVERIFY(!pager.anchorsComplete());
        // The keys the pass kept are gone: a far jump reads keys again, and the rows shown are the list's.
        const QStringList now = fullRead(pager.source());
        const int scans = pager.reads().keyScans;
        const int middle = 60; // nearer the start, whose keys still hold
        QCOMPARE(pager.value(middle, 0).toString(), now[middle]);
        QVERIFY(pager.reads().keyScans > scans);
    }

    void readingAgainDuringThePassShowsTheNewList_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addRow("rows deleted") << QStringLiteral("delete");
        QTest::addRow("rows added") << QStringLiteral("insert");
    }
    void readingAgainDuringThePassShowsTheNewList()
    {
        QFETCH(QString, change);
        KeyPager::setListPageSize(7);
        KeyPager::setFirstSliceKeys(30);
        fillFertilizing(600);
        BrowseForm *form = BrowseForm::showForm(Kind::SF);
        form->grab();
        KeyPager *old = form->gridModel()->pager();
        QVERIFY(old && old->fillingAnchors());
        old->fillAnchorSlice();
        old->fillAnchorSlice();
        QVERIFY(old->fillingAnchors());

        // Elsewhere, records before and after where the pass has got to.
        QStringList ids = fullRead(source(Kind::SF));
        if (change == QLatin1String("delete")) {
            for (int gone : {2, 40, 333, 598})
                db->exec(QStringLiteral("delete from sfb where sfID = ?"), {ids[gone]});
        } else {
            insertAll(Kind::SF, {{{QStringLiteral("sfdate"), QStringLiteral("2000-01-01")}},
                                 {{QStringLiteral("sfdate"), QStringLiteral("2024-02-11")}},
                                 {{QStringLiteral("sfdate"), QStringLiteral("2099-01-01")}}},
                      5000);
        }
        emit RecordNotices::instance().recordsChanged(Kind::SF, RecordNotices::Change::Remote, nullptr);
        ids = fullRead(source(Kind::SF));
        KeyPager *pager = form->gridModel()->pager();
        QVERIFY(pager != old);
        QCOMPARE(pager->rowCount(), ids.size());
        form->grab();
        QTRY_VERIFY(pager->anchorsComplete());
        for (int r = ids.size() - 1; r >= 0; r -= 3)
            QCOMPARE(form->gridModel()->cellText(r, 0), ids[r]);
        QCOMPARE(pager->reads().keyScans, 0);
        QCOMPARE(pagerIds(*pager, rowsInOrder(pager->rowCount(), QStringLiteral("jumps"))), ids);
        QVERIFY(ui->messages.isEmpty());
    }

    void emptyAndChangedLists()
    {
        KeyPager empty(source(Kind::SF), 5);
        QVERIFY(empty.count());
        QCOMPARE(empty.rowCount(), 0);
        QVERIFY(empty.value(0, 0).isNull());

        // A row deleted after the count: a page read since shows its neighbours, never the row gone.
        fillFertilizing(30);
        KeyPager pager(source(Kind::SF), 5);
        QVERIFY(pager.count());
        const QStringList expected = fullRead(pager.source());
        const int gone = 15; // among the dated rows on either engine
        db->exec(QStringLiteral("delete from sfb where sfID = ?"), {expected[gone]});
        const QString shown = pager.value(gone, 0).toString();
        QVERIFY2(shown == expected[gone - 1] || shown == expected[gone + 1], qPrintable(shown));
        for (int r = 0; r < pager.rowCount(); ++r)
            QVERIFY(pager.value(r, 0).toString() != expected[gone]);
        QVERIFY(ui->messages.isEmpty());
    }

    // ---- the browse form ----

    void browseFormPagesThroughThousands()
    {
        KeyPager::setListPageSize(40);
        fillFertilizing(3000);
        const QStringList expected = fullRead(source(Kind::SF));
        BrowseForm *form = BrowseForm::showForm(Kind::SF);
        QVERIFY(QTest::qWaitForWindowExposed(form));
        KeyPager *pager = form->gridModel()->pager();
        QVERIFY(pager);
        QCOMPARE(form->gridModel()->rowCount(), 3000);
        QCOMPARE(form->msgList->model()->rowCount(), 3000);
        // Shown: the count and the first rows only.
        QVERIFY2(pager->reads().pages <= 2, qPrintable(QString::number(pager->reads().pages)));
        QCOMPARE(pager->reads().keyScans, 0);
        QCOMPARE(form->gridModel()->cellText(0, 0), expected.first());

        // The end: the last page alone.
        const int before = pager->reads().pages;
        form->msgList->scrollToBottom();
        form->grab();
        QCOMPARE(pager->reads().keyScans, 0);
        QVERIFY(pager->reads().pages - before <= 2);
        QCOMPARE(form->gridModel()->cellText(2999, 0), expected.last());

        // A double-click on a row of a later page opens that record.
        QStringList handed;
        ui->onDialog = [&](QDialog *) {
            handed << session().entrySQL(Kind::SF);
            return int(QDialog::Rejected);
        };
        const QModelIndex target = form->msgList->model()->index(2137, 1);
        form->msgList->scrollTo(target);
        const QPoint spot = form->msgList->visualRect(target).center();
        QTest::mouseClick(form->msgList->viewport(), Qt::LeftButton, {}, spot);
        QTest::mouseDClick(form->msgList->viewport(), Qt::LeftButton, {}, spot);
        QCOMPARE(handed, QStringList{expected[2137]});
        QCOMPARE(form->selectedIds(), QStringList{expected[2137]});
        QVERIFY(ui->messages.isEmpty());
    }

    void readingAgainKeepsTheCurrentRecord()
    {
        KeyPager::setListPageSize(25);
        fillFertilizing(2000);
        BrowseForm *form = BrowseForm::showForm(Kind::SF);
        QVERIFY(QTest::qWaitForWindowExposed(form));
        const int row = 1500;
        form->msgList->setCurrentIndex(form->msgList->model()->index(row, 2));
        form->msgList->scrollTo(form->msgList->currentIndex(), QAbstractItemView::PositionAtCenter);
        const QString current = form->gridModel()->cellText(row, 0);
        const int scrolled = form->msgList->verticalScrollBar()->value();

        // Elsewhere: one record added before it in the order, two before it deleted, one after it deleted.
        QStringList ids = fullRead(source(Kind::SF));
        QCOMPARE(ids[row], current);
        insertAll(Kind::SF, {{{QStringLiteral("sfdate"), QStringLiteral("2000-01-01")}}}, 5000);
        for (int gone : {3, 700, 1900})
            db->exec(QStringLiteral("delete from sfb where sfID = ?"), {ids[gone]});
        emit RecordNotices::instance().recordsChanged(Kind::SF, RecordNotices::Change::Remote, nullptr);

        QCOMPARE(BrowseForm::loadedForm(Kind::SF), form);
        ids = fullRead(source(Kind::SF));
        QCOMPARE(form->gridModel()->rowCount(), 1998);
        QCOMPARE(form->gridModel()->cellText(form->msgList->currentIndex().row(), 0), current);
        QCOMPARE(form->msgList->currentIndex().row(), ids.indexOf(current));
        QCOMPARE(form->msgList->currentIndex().column(), 2);
        QCOMPARE(form->msgList->verticalScrollBar()->value(), scrolled);

        // The current record itself deleted: the row that took its place is current.
        db->exec(QStringLiteral("delete from sfb where sfID = ?"), {current});
        const int place = ids.indexOf(current);
        form->readAgain();
        ids.removeAll(current);
        QCOMPARE(form->msgList->currentIndex().row(), place);
        QCOMPARE(form->gridModel()->cellText(place, 0), ids[place]);
        QVERIFY(ui->messages.isEmpty());
    }

    void queryBarPagesThroughWhatItFinds()
    {
        KeyPager::setListPageSize(16);
        fillFertilizing(1000);
        BrowseForm *form = BrowseForm::showForm(Kind::SF);
        QVERIFY(QTest::qWaitForWindowExposed(form));
        form->option(1)->click();
        form->Text1->setText(QStringLiteral("甲号"));
        form->CmdCheck->click();
        const QStringList expected =
            fullRead(source(Kind::SF, QStringLiteral("sfydName like ?") + Module1::LikeEscape,
                            {Module1::likeContains(QStringLiteral("甲号"))}));
        QCOMPARE(expected.size(), 200);
        QCOMPARE(form->gridModel()->rowCount(), 200);
        QStringList shown;
        for (int r = 199; r >= 0; --r)
            shown.prepend(form->gridModel()->cellText(r, 0));
        QCOMPARE(shown, expected);

        // Nothing found: the message, and the list as it was.
        form->Text1->setText(QStringLiteral("没有这块地"));
        form->CmdCheck->click();
        QCOMPARE(ui->messageTexts(), QStringList{QStringLiteral("数据库中没有记录。")});
        QCOMPARE(form->gridModel()->rowCount(), 200);
    }

    void exportWritesTheWholeList()
    {
        KeyPager::setListPageSize(30);
        fillFertilizing(1500);
        BrowseForm *form = BrowseForm::showForm(Kind::SF);
        QVERIFY(QTest::qWaitForWindowExposed(form));
        const QString path = db->folder() + QStringLiteral("/施肥.csv");
        ui->fileNames.enqueue(path);
        QVERIFY(Csv::exportView(*form->msgList, QStringLiteral("浏览施肥信息")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QCOMPARE(written, Csv::contents(*form->msgList));
        QVERIFY(written.startsWith("\xEF\xBB\xBF"));

        // Every record once, in the list's order: the memo (the last column) names each.
        const QStringList lines = QString::fromUtf8(written.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1501);
        QVERIFY(lines.first().endsWith(QStringLiteral("备注")));
        const std::optional<RecordSet> memos = Module1::ExecuteSQL(QStringLiteral("select sfmemo from sfb order by sfdate, sfID"));
        QVERIFY(memos);
        for (int r = 0; r < memos->RecordCount(); ++r)
            QVERIFY2(lines[r + 1].endsWith(QLatin1Char(',') + memos->text(r, 0)), qPrintable(lines[r + 1]));
        // Read page by page: never more pages at once than the pager holds.
        QVERIFY(form->gridModel()->pager()->reads().pages >= 1500 / 30);
        QCOMPARE(form->gridModel()->pager()->reads().keyScans, 0);
    }
};

QTEST_MAIN(TestPagedLists)
#include "tst_pagedlists.moc"
