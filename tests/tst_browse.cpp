// The seven browse forms: the grid and its columns, the query bar with its checks and messages, the date
// picker of the date options, the double-click hand-over, the open flags and the menu entries.
#include "browse/browseform.h"
#include "browse/browserefresh.h"
#include "browse/recordgridmodel.h"
#include "data/browsekinds.h"
#include "data/database.h"
#include "data/kinds.h"
#include "data/schema.h"
#include "entry/entryform.h"
#include "entry/entryforms.h"
#include "fakeui.h"
#include "recordfixture.h"
#include "shell/frmmain.h"
#include "shell/session.h"
#include "testdatabase.h"
#include "testserver.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

// Drives each browse form kind through Qt Test against a fresh TestDatabase and FakeUi per test.
// Each test inserts records, opens the form and checks its grid, query bar, date picker,
// double-click hand-over, session flags and menu entries. insertRecords writes four records A to D
// into the columns slotsOf names for the kind and maps each letter to the ID that insert returns.
// idsOf and letters then express expected grid orders as letter strings, compared with gridIds.
// Kind is registered as a metatype so data-driven tests can carry it as a column, filled either by
// addEveryKind or by explicit rows.
Q_DECLARE_METATYPE(Kind)

namespace {

// The fixture's columns of each kind: a name, a second text (the variety, or the kind of a purchase), a
// third name (material, work or income), the date and, for other work, the end date.
struct Slots {
    // A nullptr in third or endDate means the kind has no such column and insertRecords skips it;
    // name, second and date are non-null for every kind the switch lists.
    const char *name, *second, *third, *date, *endDate;
};

// For the kinds without a plot and variety pair, the slots simply hold the columns used in the
// same positions, for example grName, grdh and grbz for GR; the tests treat them alike.
Slots slotsOf(Kind kind)
{
    switch (kind) {
    case Kind::YD: return {"ydName", "ydpz", nullptr, "yddate", nullptr};
    case Kind::FL: return {"flName", "flzl", nullptr, "fldate", nullptr};
    case Kind::NY: return {"nyName", "nyzl", nullptr, "nydate", nullptr};
    case Kind::SF: return {"sfydName", "sfydpz", "sfflName", "sfdate", nullptr};
    case Kind::SY: return {"syydName", "syydpz", "synyName", "sydate", nullptr};
    case Kind::QT: return {"qtydName", "qtydpz", "qtname", "qtstartdate", "qtenddate"};
    case Kind::SR: return {"srydName", "srydpz", "srname", "srdate", nullptr};
    case Kind::CS: return {"csydName", "cspz", "cscode", "csdate", nullptr};
    case Kind::GR: return {"grName", "grdh", "grbz", "grdate", nullptr};
    case Kind::YG: return {"yggrName", "ygydName", "ygname", "ygdate", nullptr};
    case Kind::GZ: return {"gzgrName", "gzgrdh", "gzlb", "gzdate", nullptr};
    case Kind::JH: return {"jhydName", "jhlx", "jhname", "jhdate", nullptr};
    }
    // Reached only for a value the switch does not name; every field of the returned Slots is then
    // nullptr.
    return {};
}

// Four records A … D. Listed by plot name (YD): C A D B; by date (the others): B C A D.
struct Record {
    // Each record carries a text for every slot; insertRecords takes fertilizerKind for FL,
    // pesticideKind for NY and variety for every other kind as the second text.
    QString letter, name, variety, fertilizerKind, pesticideKind, third, date, endDate;
};
// Dates are all different, so date order is fixed: B 01-15, C 02-10, A 03-01, D 04-20. A and B
// share "一号地" in their names, A and D share "一号" in their third text, and C carries a single quote
// in its name and third text for the quote queries.
const QList<Record> Records{
    {"A", "东山一号地", "红富士", "无机肥料", "杀虫剂", "尿素一号", "2024-03-01", "2024-03-05"},
    {"B", "西坡一号地", "嘎啦", "混合肥料", "杀菌剂", "复合肥", "2024-01-15", "2024-03-01"},
    {"C", "O'Brien园", "红富士", "混合肥料", "杀菌剂", "O'Brien肥", "2024-02-10", "2024-02-12"},
    {"D", "南园", "国光", "有机肥料", "除草剂", "一号追肥", "2024-04-20", "2024-04-25"},
};

// Expected listing order of the four fixture records as letters: kinds that Kinds::listedByName
// reports give CADB, all others BCAD.
QString letters(Kind kind)
{
    return Kinds::listedByName(kind) ? QStringLiteral("CADB") : QStringLiteral("BCAD");
}

} // namespace

class TestBrowse : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<FakeUi> ui;
    std::unique_ptr<TestDatabase> db;
    // Counter behind newId; init does not reset it, so IDs keep growing across the tests of one
    // run while each test has a fresh database.
    int nextId = 0;
    // Letter A to D to the ID stored for it in the current test; cleared in init, so a letter not
    // inserted in this test maps to an empty text.
    QHash<QString, QString> idOfLetter;

    // Ten fixed digits followed by the counter padded to six, e.g. the third call gives
    // 2024010112000003.
    QString newId() { return QStringLiteral("2024010112%1").arg(++nextId, 6, 10, QLatin1Char('0')); }

    // Inserts a record with the given values; every other column gets an empty text, 0 or a date.
    QString insert(Kind kind, const QVariantMap &values)
    {
        // The generated ID is used unless the caller's values already hold the kind's ID column,
        // in which case that value is returned instead.
        const QString id = newId();
        RecordFixture::insert(*db, kind, id, values);
        return values.value(Kinds::info(kind).idColumn, id).toString();
    }

    void insertRecords(Kind kind)
    {
        // Resolved once per call; the loop below writes the same four records for any kind, only
        // the column names change.
        const Slots s = slotsOf(kind);
        for (const Record &r : Records) {
            QVariantMap values{{s.name, r.name}, {s.date, r.date}};
            // The second text follows the kind: a fertilizer kind for FL, a pesticide kind for NY,
            // the variety otherwise.
            values[s.second] = kind == Kind::FL ? r.fertilizerKind : kind == Kind::NY ? r.pesticideKind : r.variety;
            // Only kinds with a third slot get the third text; the same holds for the end date
            // below.
            if (s.third)
                values[s.third] = r.third;
            if (s.endDate)
                values[s.endDate] = r.endDate;
            // Every QT record gets the same qtny text, so it cannot narrow a query.
            if (kind == Kind::QT)
                values[QStringLiteral("qtny")] = QStringLiteral("剪枝");
            // Kept so expected orders can be written as letters and turned into IDs by idsOf.
            idOfLetter[r.letter] = insert(kind, values);
        }
    }

    // Comma-joined IDs in the order of the letters, e.g. "CA" gives C's ID, a comma, then A's ID.
    QString idsOf(const QString &recordLetters)
    {
        QStringList ids;
        for (QChar c : recordLetters)
            ids << idOfLetter.value(QString(c));
        return ids.join(QLatin1Char(','));
    }

    // Reads column 0 of every model row, the record ID, which the view hides but the model still
    // holds; an empty table yields one empty entry for its placeholder row.
    static QString gridIds(BrowseForm *form)
    {
        QStringList ids;
        for (int r = 0; r < form->gridModel()->rowCount(); ++r)
            ids << form->gridModel()->cellText(r, 0);
        return ids.join(QLatin1Char(','));
    }

    // A form that never becomes active only warns, so the test carries on and fails on its own
    // later checks.
    static BrowseForm *open(Kind kind)
    {
        BrowseForm *form = BrowseForm::showForm(kind);
        if (!QTest::qWaitForWindowActive(form))
            qWarning("browse form not active");
        return form;
    }

    static void addKindColumn()
    {
        QTest::addColumn<Kind>("kind");
    }
    static void addEveryKind()
    {
        // One data row per element of AllKinds, named by its kind code.
        for (Kind kind : AllKinds)
            QTest::newRow(qPrintable(kindCode(kind))) << kind;
    }

private slots:
    void initTestCase()
    {
        // Skips the whole test case, so the notice hookups below are made only when it runs.
        SKIP_WITHOUT_TEST_ENGINE();
        // Browse and entry forms meet through the record notices, as they do once the main window is built.
        Entry::followModifyRequests();
        BrowseRefresh::followRecordChanges();
    }
    // Every test starts from an empty database, a fake UI with no recorded messages or dialogs,
    // administrator rights and no letter mapping.
    void init()
    {
        ui = std::make_unique<FakeUi>();
        db = std::make_unique<TestDatabase>();
        session().CurrentUserRight = AdministratorRight;
        idOfLetter.clear();
    }
    void cleanup()
    {
        // Forms are unloaded and their deferred deletes processed before the database and fake UI
        // are destroyed, so no form from one test reaches the next.
        for (Kind kind : AllKinds)
            if (BrowseForm *form = BrowseForm::loadedForm(kind))
                form->unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        db.reset();
        ui.reset();
    }

    // ---- the grid ----

    void listsEveryRecordInLoadOrder_data()
    {
        addKindColumn();
        addEveryKind();
    }
    void listsEveryRecordInLoadOrder()
    {
        // Runs once per kind from addEveryKind.
        QFETCH(Kind, kind);
        insertRecords(kind);
        BrowseForm *form = open(kind);
        // The description drives the column checks below: one entry per model column, hidden ones
        // included.
        const BrowseKinds::Description &d = BrowseKinds::describe(kind);
        QCOMPARE(form->objectName(), Kinds::info(kind).browseForm);
        QCOMPARE(form->windowTitle(), Kinds::info(kind).browseCaption);
        // The form opens maximized and without minimize or maximize buttons in its frame.
        QVERIFY(form->windowState() & Qt::WindowMaximized);
        QVERIFY(!(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // Four records under the header, in the order of the load query, the first one current.
        QCOMPARE(form->gridModel()->rowCount(), 4);
        // Same rows in the load query's order, e.g. for YD the IDs of C, A, D, B.
        QCOMPARE(gridIds(form), idsOf(letters(kind)));
        QVERIFY(form->msgList->isEnabled());
        QCOMPARE(form->msgList->currentIndex().row(), 0);
        QVERIFY(session().browseOpen(kind));
        // The grid uses a 9-point font and centred headers.
        QCOMPARE(form->msgList->font().pointSize(), 9);
        QCOMPARE(form->msgList->horizontalHeader()->defaultAlignment(), Qt::AlignCenter);
        // Headers; hidden columns are exactly those without a header, and they still hold their values.
        QCOMPARE(form->gridModel()->columnCount(), d.columns.size());
        for (int c = 0; c < d.columns.size(); ++c) {
            const QString header = form->gridModel()->headerData(c, Qt::Horizontal).toString();
            // A negative result means the model column has no view column; the check below ties
            // this to an empty header.
            const int shown = form->shownColumns()->shownColumn(c);
            QCOMPARE(shown < 0, header.isEmpty());
            if (shown < 0)
                continue;
            // The view width in pixels times 15 is compared with the described width, within 15
            // either way.
            const int width = form->msgList->columnWidth(shown) * 15;
            // Date columns may be wider than described but not narrower than 15 under it, and must
            // fit the widest date text in the grid's font.
            if (d.columns[c].isDate) // at least the set width, and room for a whole date
                QVERIFY(width >= d.columns[c].width - 15 && form->msgList->columnWidth(shown)
                            > form->msgList->fontMetrics().horizontalAdvance(QStringLiteral("2024-12-31")));
            else if (d.columns[c].width > 0)
                QVERIFY(qAbs(width - d.columns[c].width) < 15);
        }
        // The first row's hidden ID column holds the first listed record's ID.
        QCOMPARE(form->gridModel()->cellText(0, 0), idOfLetter[letters(kind).left(1)]);
    }

    // The ID and copied figures stay hidden after every reload, also to screen readers: no column with an
    // empty header is announced.
    void hiddenColumnsStayHiddenAndUnannounced_data()
    {
        addKindColumn();
        addEveryKind();
    }
    void hiddenColumnsStayHiddenAndUnannounced()
    {
        QFETCH(Kind, kind);
        insertRecords(kind);
        BrowseForm *form = open(kind);
        // The tester watches the view-facing model during the reload below and reports any broken
        // model contract as a QtTest failure.
        QAbstractItemModelTester tester(form->msgList->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Reloads all records, so the hidden columns are checked after a reload and not only after
        // the first load.
        form->CmdCheckAll->click();
        const BrowseKinds::Description &d = BrowseKinds::describe(kind);
        int shown = 0;
        for (int c = 0; c < d.columns.size(); ++c) {
            // Hidden exactly where the description's header is empty, for every column.
            QCOMPARE(form->shownColumns()->shownColumn(c) < 0, d.columns[c].header.isEmpty());
            shown += d.columns[c].header.isEmpty() ? 0 : 1;
        }
        // The view's header has one section per described column with a header, e.g. ten for YD
        // out of eleven model columns.
        QCOMPARE(form->msgList->horizontalHeader()->count(), shown);
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(form->msgList);
        // The grid must expose a table interface, whose column count must match the visible
        // headers.
        QVERIFY(grid && grid->tableInterface());
        QCOMPARE(grid->tableInterface()->columnCount(), shown);
        for (int c = 0; c < grid->tableInterface()->columnCount(); ++c) {
            QAccessibleInterface *cell = grid->tableInterface()->cellAt(0, c);
            QVERIFY(cell && cell->tableCellInterface());
            const QList<QAccessibleInterface *> headers = cell->tableCellInterface()->columnHeaderCells();
            QVERIFY(!headers.isEmpty());
            // Each visible column must have a named header cell; the failure text is the column
            // index.
            QVERIFY2(!headers.first()->text(QAccessible::Name).isEmpty(), qPrintable(QString::number(c)));
        }
        QCOMPARE(form->gridModel()->cellText(0, 0), idOfLetter[letters(kind).left(1)]); // still read by the code
    }

    void columnTableAndOrderOfColumns_data()
    {
        addKindColumn();
        // count is the model's column count, hidden ones included; headers lists only the visible
        // ones, so e.g. SF has 15 columns but 9 headers.
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("headers"); // the visible headers, left to right
        QTest::newRow("YD") << Kind::YD << 11
                            << QStringList{"园地名称", "园地面积(亩)", "土壤情况", "种植品种", "种植数量(棵)", "购苗单价(元)",
                                           "购苗金额(元)", "种植费用(元)", "种植日期", "备注"};
        QTest::newRow("FL") << Kind::FL << 10
                            << QStringList{"肥料名称", "所属类别", "产地厂商", "数量(kg)", "单价(元)", "总价(元)", "购买地点",
                                           "购买日期", "备注"};
        QTest::newRow("NY") << Kind::NY << 11
                            << QStringList{"农药名称", "所属类别", "产地厂商", "计量单位", "数量", "单价(元)", "总价(元)",
                                           "购买地点", "购买日期", "备注"};
        QTest::newRow("SF") << Kind::SF << 15
                            << QStringList{"园地名称", "种植品种", "园地面积", "种植数量", "肥料名称", "施肥数量", "施肥金额",
                                           "施肥日期", "备注"};
        QTest::newRow("SY") << Kind::SY << 15
                            << QStringList{"园地名称", "种植品种", "园地面积", "种植数量", "农药名称", "用药数量", "用药金额",
                                           "用药日期", "备注"};
        QTest::newRow("QT") << Kind::QT << 13
                            << QStringList{"园地名称", "种植品种", "种植面积", "种植数量", "工作名称", "工作内容", "工作天数",
                                           "所需费用", "开始日期", "结束日期", "备注"};
        QTest::newRow("SR") << Kind::SR << 10
                            << QStringList{"园地名称", "园地面积", "种植品种", "种植数量", "收入名称", "收入金额", "收入日期",
                                           "备注"};
    }
    // Each table column gets a value that identifies it, so the grid cell shows which table column
    // it came from.
    void columnTableAndOrderOfColumns()
    {
        QFETCH(Kind, kind);
        QFETCH(int, count);
        QFETCH(QStringList, headers);
        // Every text column holds its own name; every number column its position plus a half.
        const QList<Schema::Column> columns = Schema::table(Kinds::info(kind).table).columns;
        QVariantMap values;
        // Column 0 is left out, so insert generates the ID; e.g. a number column at position 3
        // gets 3.5, a text column its own name.
        for (int i = 1; i < columns.size(); ++i)
            values[columns[i].name] = columns[i].type == Schema::ColumnType::Number ? QVariant(i + 0.5)
                                                                                    : QVariant(columns[i].name);
        const QString id = insert(kind, values);
        BrowseForm *form = open(kind);
        QCOMPARE(form->gridModel()->columnCount(), count);
        QStringList shown;
        for (int c = 0; c < form->msgList->model()->columnCount(); ++c)
            shown << form->msgList->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(shown, headers);
        // Grid column k shows table column k, except that fertilizing and spraying show the variety (4)
        // before the area (3).
        const bool swapped = kind == Kind::SF || kind == Kind::SY;
        QCOMPARE(form->gridModel()->cellText(0, 0), id);
        for (int c = 1; c < count; ++c) {
            // For SF and SY grid columns 3 and 4 read table positions 4 and 3; every other column
            // reads its own position.
            const int position = swapped && c == 3 ? 4 : swapped && c == 4 ? 3 : c;
            const QString expected = columns[position].type == Schema::ColumnType::Number
                                         ? QString::number(position + 0.5)
                                         : columns[position].name;
            // Only the start is compared, since cells may carry a unit after the number; the
            // failure text shows the column and its cell.
            QVERIFY2(form->gridModel()->cellText(0, c).startsWith(expected),
                     qPrintable(QStringLiteral("column %1: %2").arg(c).arg(form->gridModel()->cellText(0, c))));
        }
    }

    void unitsAndNumberText_data()
    {
        addKindColumn();
        QTest::addColumn<QVariantMap>("values");
        // Each entry is a model column and the text expected there, split at the first equals
        // sign.
        QTest::addColumn<QStringList>("cells"); // "column=text"
        const QVariantMap sf{{"sfydmz", 2.5}, {"sfydsl", 30.0}, {"sfsl", 12.0}, {"sfje", 36.0}, {"sfdate", "2024-05-06"}};
        QTest::newRow("fertilizing") << Kind::SF << sf
                                     << QStringList{"4=2.5亩", "5=30棵", "11=12公斤", "12=36.00元", "13=2024-05-06"};
        const QVariantMap sy{{"syydmz", 2.5}, {"syydsl", 30.0}, {"sysl", 12.0}, {"syje", 36.0}};
        // Spraying differs from fertilizing only in the quantity unit, which has two blanks before
        // it.
        QTest::newRow("spraying") << Kind::SY << sy << QStringList{"4=2.5亩", "5=30棵", "11=12  ml/g", "12=36.00元"};
        const QVariantMap sr{{"srydmz", 2.5}, {"srydsl", 30.0}, {"srje", 36.0}};
        // Income shows area and count units but its money without a unit.
        QTest::newRow("income") << Kind::SR << sr << QStringList{"3=2.5亩", "5=30棵", "7=36.00"};
        // Money shows two decimals, rounded; other numbers their shortest form.
        const QVariantMap qt{{"qtydmz", 2.5}, {"qtydsl", 30.0}, {"qtts", 1.25}, {"qtfy", 1e6 / 3}};
        QTest::newRow("other work, no units") << Kind::QT << qt
                                               << QStringList{"4=2.5", "5=30", "8=1.25", "9=333333.33"};
        const QVariantMap fl{{"flsl", 12.5}, {"fldj", 4.0}, {"flje", 50.0}, {"fldate", "2024-03-09"}};
        // The unit price 4 shows as 4.00 and the total as 50.00, while the quantity 12.5 keeps its
        // shortest form.
        QTest::newRow("fertilizer purchase") << Kind::FL << fl << QStringList{"4=12.5", "5=4.00", "6=50.00", "8=2024-03-09"};
    }
    void unitsAndNumberText()
    {
        QFETCH(Kind, kind);
        QFETCH(QVariantMap, values);
        QFETCH(QStringList, cells);
        insert(kind, values);
        BrowseForm *form = open(kind);
        for (const QString &cell : cells) {
            const int column = cell.section('=', 0, 0).toInt();
            // Read through data() on the model, the same text the view displays.
            QCOMPARE(form->gridModel()->data(form->gridModel()->index(0, column)).toString(), cell.section('=', 1));
        }
    }

    void emptyTable_data()
    {
        addKindColumn();
        addEveryKind();
    }
    void emptyTable()
    {
        QFETCH(Kind, kind);
        BrowseForm *form = open(kind);
        // The header and one empty row, the grid disabled.
        QCOMPARE(form->gridModel()->rowCount(), 1);
        QVERIFY(!form->gridModel()->holdsRecords());
        QVERIFY(!form->msgList->isEnabled());
        // An empty table still sets the open flag.
        QVERIFY(session().browseOpen(kind));
        // A double-click does nothing.
        session().entryMode(kind) = 1;
        // Called directly because the disabled grid takes no clicks; the entry mode and entry SQL
        // must stay as set.
        form->msgList_DblClick(0);
        QCOMPARE(session().entryMode(kind), 1);
        QVERIFY(session().entrySQL(kind).isEmpty());
        // A valid query is refused before it runs: the grid shows no record.
        const BrowseKinds::QueryOption &first = BrowseKinds::describe(kind).options.first();
        form->option(first.number)->click();
        form->Text1->setText(QStringLiteral("园"));
        form->CmdCheck->click();
        // One critical message and no statement kept, so the refusal comes before any query runs.
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Critical);
        QVERIFY(form->SQL().isEmpty());
        // Records that arrive later are listed by 查询所有, but the grid stays disabled.
        insertRecords(kind);
        form->CmdCheckAll->click();
        QCOMPARE(gridIds(form), idsOf(letters(kind)));
        // The enabled state is set at load, not by a later query.
        QVERIFY(!form->msgList->isEnabled());
    }

    void failedLoadIsReportedAndLeavesTheFlag()
    {
        // Without its table the SF load query fails.
        db->exec(QStringLiteral("drop table sfb"));
        BrowseForm *form = open(Kind::SF);
        // Two messages: the error text first, then a critical one.
        QCOMPARE(ui->messages.size(), 2);
        QVERIFY(ui->messages[0].text.startsWith(QStringLiteral("查询错误：")));
        QCOMPARE(ui->messages[1].icon, Ui::Icon::Critical);
        // The open flag stays cleared, yet the form is registered as loaded and shows the
        // placeholder row.
        QVERIFY(!session().browseOpen(Kind::SF));
        QCOMPARE(BrowseForm::loadedForm(Kind::SF), form);
        QCOMPARE(form->gridModel()->rowCount(), 1);
    }

    // ---- layout ----

    void layoutInTwipsAndScaling_data()
    {
        addKindColumn();
        addEveryKind();
    }
    void layoutInTwipsAndScaling()
    {
        QFETCH(Kind, kind);
        const BrowseKinds::Description &d = BrowseKinds::describe(kind);
        // Built and loaded without showing, so the Tag values come from the load step alone.
        BrowseForm form(kind);
        form.load();
        // Reads the "Tag" property as blank-separated integers, parsed with the default locale.
        const auto tag = [](QWidget *w) {
            QList<int> numbers;
            for (const QString &n : w->property("Tag").toString().split(' ', Qt::SkipEmptyParts))
                numbers << QLocale().toInt(n);
            return numbers;
        };
        // True only if the Tag holds exactly four numbers, each within 15 of left, top, width and
        // height; a missing number reads as -99999 and fails.
        const auto near = [&](QWidget *w, const BrowseKinds::Rect &r) {
            const QList<int> t = tag(w);
            const QList<int> want{r.left, r.top, r.width, r.height};
            for (int i = 0; i < 4; ++i)
                if (qAbs(t.value(i, -99999) - want[i]) > 15)
                    return false;
            return t.size() == 4;
        };
        // Within the window's width (the spraying form is narrower than its frames and grid).
        const auto inside = [&d](BrowseKinds::Rect r) {
            r.width = qMin(r.width, d.designWidth - r.left);
            return r;
        };
        QVERIFY(near(form.Frame1, d.frame1));
        QVERIFY(near(form.Frame2, d.frame2));
        QVERIFY(near(form.Frame3, inside(d.frame3)));
        QVERIFY(near(form.Text1, BrowseKinds::Text1Geometry));
        QVERIFY(near(form.CmdCheck, BrowseKinds::CmdCheckGeometry));
        QVERIFY(near(form.CmdCheckAll, BrowseKinds::CmdCheckAllGeometry));
        // A form wider than the original design has a grid as wide as itself.
        QVERIFY(near(form.msgList, inside({0, 0, std::max(BrowseKinds::GridWidth, d.designWidth), BrowseKinds::GridHeight})));
        // Every option sits in Frame1 with its described geometry and caption.
        for (const BrowseKinds::QueryOption &o : d.options) {
            QVERIFY(near(form.option(o.number), o.geometry));
            QCOMPARE(form.option(o.number)->text(), o.caption);
            QCOMPARE(form.option(o.number)->parentWidget(), form.Frame1);
        }
        // The kind box exists only on the two purchase forms, as the check below requires.
        if (form.ComZL)
            QVERIFY(near(form.ComZL, BrowseKinds::ComZLGeometry));
        QCOMPARE(form.Frame1->title(), QStringLiteral("查询条件"));
        QCOMPARE(form.Frame2->title(), QStringLiteral("查询内容"));
        QCOMPARE(form.CmdCheck->text(), QStringLiteral("查询(&C)"));
        QCOMPARE(form.CmdCheckAll->text(), QStringLiteral("查询所有(&A)"));
        QCOMPARE(form.ComZL != nullptr, kind == Kind::FL || kind == Kind::NY);
        // No option is selected at first.
        for (const BrowseKinds::QueryOption &o : d.options)
            QVERIFY(!form.option(o.number)->isChecked());

        // Doubling the window doubles every control.
        form.show();
        const QRect frame = form.Frame1->geometry();
        const QRect option = form.option(1)->geometry();
        // Only Frame1's position and width and option 1's position and height are checked after
        // doubling.
        form.resize(form.size() * 2);
        QVERIFY(qAbs(form.Frame1->x() - 2 * frame.x()) <= 1 && qAbs(form.Frame1->width() - 2 * frame.width()) <= 1);
        QVERIFY(qAbs(form.Frame1->y() - 2 * frame.y()) <= 1);
        QVERIFY(qAbs(form.option(1)->x() - 2 * option.x()) <= 1);
        QVERIFY(qAbs(form.option(1)->height() - 2 * option.height()) <= 1);
        // Unloaded here because the form lives on the stack, not through the registry cleanup
        // walks.
        form.unload();
    }

    // ---- the query bar ----

    void queryFindsExactlyItsRows_data()
    {
        addKindColumn();
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("content");
        // Letters in listing order, e.g. "一号地" finds A and B: "AB" for YD, which lists by name,
        // but "BA" for FL, which lists by date.
        QTest::addColumn<QString>("found"); // record letters in the order listed
        QTest::newRow("YD name") << Kind::YD << 1 << "一号地" << "AB";
        // Leading and trailing blanks are dropped, giving the same result as the row before.
        QTest::newRow("YD name with blanks") << Kind::YD << 1 << "  一号地 " << "AB";
        QTest::newRow("YD name with a quote") << Kind::YD << 1 << "O'Brien" << "C";
        QTest::newRow("YD variety") << Kind::YD << 2 << "富士" << "CA";
        // Blanks only on the variety option list every record; compare the date option, where
        // blanks end the click silently.
        QTest::newRow("YD variety, blanks only") << Kind::YD << 2 << "   " << "CADB";
        QTest::newRow("YD date") << Kind::YD << 3 << "2024-02-10" << "C";
        QTest::newRow("FL name") << Kind::FL << 1 << "一号地" << "BA";
        QTest::newRow("FL name with a quote") << Kind::FL << 1 << "O'Brien" << "C";
        QTest::newRow("FL kind") << Kind::FL << 2 << "混合肥料" << "BC";
        QTest::newRow("FL kind with blanks") << Kind::FL << 2 << " 有机肥料 " << "D";
        QTest::newRow("FL date") << Kind::FL << 3 << "2024-03-01" << "A";
        // One-digit month and day are accepted and match the stored 2024-03-01.
        QTest::newRow("FL date, one-digit parts") << Kind::FL << 3 << "2024-3-1" << "A";
        QTest::newRow("NY name") << Kind::NY << 1 << "西坡" << "B";
        QTest::newRow("NY kind") << Kind::NY << 2 << "杀菌剂" << "BC";
        QTest::newRow("NY date") << Kind::NY << 3 << "2024-04-20" << "D";
        QTest::newRow("SF plot") << Kind::SF << 1 << "一号地" << "BA";
        QTest::newRow("SF variety") << Kind::SF << 2 << "富士" << "CA";
        // "肥" is part of B's, C's and D's third text, so the fertilizer option finds BCD in date
        // order.
        QTest::newRow("SF fertilizer") << Kind::SF << 4 << "肥" << "BCD";
        QTest::newRow("SF fertilizer with a quote") << Kind::SF << 4 << "O'Brien" << "C";
        QTest::newRow("SF date") << Kind::SF << 3 << "2024-01-15" << "B";
        QTest::newRow("SY plot with a quote") << Kind::SY << 1 << "O'B" << "C";
        QTest::newRow("SY variety") << Kind::SY << 2 << "国光" << "D";
        // "一号" is in A's and D's pesticide names, giving AD.
        QTest::newRow("SY pesticide") << Kind::SY << 4 << "一号" << "AD";
        QTest::newRow("SY date") << Kind::SY << 3 << "2024-03-01" << "A";
        QTest::newRow("QT plot") << Kind::QT << 1 << "一号地" << "BA";
        QTest::newRow("QT variety") << Kind::QT << 2 << "红富士" << "CA";
        // Empty content on these QT options lists every record instead of raising a message.
        QTest::newRow("QT variety, empty") << Kind::QT << 2 << "" << "BCAD";
        QTest::newRow("QT work") << Kind::QT << 3 << "一号" << "AD";
        QTest::newRow("QT work, empty") << Kind::QT << 3 << "" << "BCAD";
        QTest::newRow("QT start date") << Kind::QT << 4 << "2024-02-10" << "C";
        QTest::newRow("QT end date") << Kind::QT << 5 << "2024-03-01" << "B";
        QTest::newRow("SR plot") << Kind::SR << 1 << "园" << "CD";
        QTest::newRow("SR variety") << Kind::SR << 2 << "嘎啦" << "B";
        QTest::newRow("SR income") << Kind::SR << 4 << "肥" << "BCD";
        QTest::newRow("SR date") << Kind::SR << 3 << "2024-04-20" << "D";
    }
    void queryFindsExactlyItsRows()
    {
        QFETCH(Kind, kind);
        QFETCH(int, option);
        QFETCH(QString, content);
        QFETCH(QString, found);
        insertRecords(kind);
        BrowseForm *form = open(kind);
        form->option(option)->click();
        // Looks up the clicked option's description to learn which input box it uses.
        const BrowseKinds::QueryOption *chosen = nullptr;
        for (const BrowseKinds::QueryOption &o : form->description().options)
            if (o.number == option)
                chosen = &o;
        QVERIFY(chosen);
        // Equals options use the kind box and hide the text box; every other option uses the text
        // box.
        if (chosen->match == BrowseKinds::Match::Equals) {
            QVERIFY(form->ComZL->isVisible() && !form->Text1->isVisible());
            form->ComZL->setEditText(content);
        } else {
            QVERIFY(form->Text1->isVisible());
            form->Text1->setText(content);
        }
        form->CmdCheck->click();
        // Any message fails the row; the failure text lists the messages.
        QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->messageTexts().join('|')));
        QCOMPARE(gridIds(form), idsOf(found));
        // The first found row becomes current.
        QCOMPARE(form->msgList->currentIndex().row(), 0);
        // The statement holds a placeholder, never the content.
        QVERIFY(form->SQL().contains('?'));
        QVERIFY(!content.trimmed().isEmpty() ? !form->SQL().contains(content.trimmed()) : true);
        // 查询所有 lists every record again.
        form->CmdCheckAll->click();
        // Query-all restores every record and every column.
        QCOMPARE(gridIds(form), idsOf(letters(kind)));
        QCOMPARE(form->gridModel()->columnCount(), BrowseKinds::describe(kind).columns.size());
    }

    void checksAndMessages_data()
    {
        addKindColumn();
        // Option 0 means no option was clicked.
        QTest::addColumn<int>("option"); // 0: none selected
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kindText");
        QTest::addColumn<QString>("message"); // empty: the click ends without a message
        QTest::addColumn<QString>("focus");   // where the focus ends; empty: not moved
        QTest::addColumn<bool>("picker");     // the date picker opened
        const QString enter = QStringLiteral("请输入查询内容!");
        const QString choose = QStringLiteral("请选择查询条件!");
        const QString pickDate = QStringLiteral("请选择要查询的日期!");
        // Kinds where the date option is 3 and an empty box with no option asks for content first;
        // the wrong-date message comes from the description's last option.
        for (Kind kind : {Kind::YD, Kind::SF, Kind::SY, Kind::SR}) {
            const QString code = kindCode(kind);
            const QString dateMessage = BrowseKinds::describe(kind).options.last().dateMessage;
            QTest::newRow(qPrintable(code + " nothing")) << kind << 0 << "" << "" << enter << "Text1" << false;
            QTest::newRow(qPrintable(code + " no option")) << kind << 0 << "园" << "" << choose << "" << false;
            QTest::newRow(qPrintable(code + " name empty")) << kind << 1 << "" << "" << enter << "Text1" << false;
            QTest::newRow(qPrintable(code + " date empty")) << kind << 3 << "" << "" << enter << "CmdCheck" << true;
            // Blanks on the date option end the click with no message, no picker and no focus
            // change.
            QTest::newRow(qPrintable(code + " date blanks")) << kind << 3 << "  " << "" << "" << "" << false;
            QTest::newRow(qPrintable(code + " date wrong")) << kind << 3 << "2024-13-45" << "" << dateMessage
                                                            << "CmdCheck" << true;
        }
        // On the purchase forms a missing option is reported even when the box is empty, before
        // any content check.
        for (Kind kind : {Kind::FL, Kind::NY}) {
            const QString code = kindCode(kind);
            QTest::newRow(qPrintable(code + " no option")) << kind << 0 << "" << "" << choose << "" << false;
            QTest::newRow(qPrintable(code + " name empty")) << kind << 1 << "" << "" << enter << "Text1" << false;
            // A kind typed into the box but not in its list is refused, and the focus goes to the
            // box.
            QTest::newRow(qPrintable(code + " kind not listed"))
                << kind << 2 << "" << "复合肥" << QStringLiteral("请在列表中选择所属类别！") << "ComZL" << false;
            QTest::newRow(qPrintable(code + " date empty")) << kind << 3 << "" << "" << pickDate << "CmdCheck" << true;
            QTest::newRow(qPrintable(code + " date blanks")) << kind << 3 << " " << "" << "" << "" << false;
            QTest::newRow(qPrintable(code + " date wrong")) << kind << 3 << "明天" << ""
                                                            << QStringLiteral("购买日期应输入日期格式!") << "CmdCheck" << true;
        }
        QTest::newRow("QT no option") << Kind::QT << 0 << "园" << "" << choose << "" << false;
        QTest::newRow("QT name empty") << Kind::QT << 1 << "" << "" << enter << "Text1" << false;
        // QT's start-date option is 4 and uses the same pick-a-date message as the purchase forms.
        QTest::newRow("QT start empty") << Kind::QT << 4 << "" << "" << pickDate << "CmdCheck" << true;
        QTest::newRow("QT start blanks") << Kind::QT << 4 << "  " << "" << "" << "" << false;
        QTest::newRow("QT start wrong") << Kind::QT << 4 << "x" << "" << QStringLiteral("开始日期应输入日期格式!")
                                        << "CmdCheck" << true;
        // 2024-02-30 is not a real date, so it is refused like text that is not a date.
        QTest::newRow("QT end wrong") << Kind::QT << 5 << "2024-02-30" << "" << QStringLiteral("结束日期应输入日期格式!")
                                      << "CmdCheck" << true;
    }
    void checksAndMessages()
    {
        QFETCH(Kind, kind);
        QFETCH(int, option);
        QFETCH(QString, text);
        QFETCH(QString, kindText);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(bool, picker);
        insertRecords(kind);
        BrowseForm *form = open(kind);
        if (option)
            form->option(option)->click();
        // The text box is always filled; the kind box only where it exists.
        form->Text1->setText(text);
        if (form->ComZL)
            form->ComZL->setEditText(kindText);
        // The focus starts on query-all, so any move caused by the click can be seen.
        form->CmdCheckAll->setFocus();
        QCOMPARE(QApplication::focusWidget(), form->CmdCheckAll);
        QWidget *focusAtMessage = nullptr;
        // Records the focus at the moment each message is shown.
        ui->onMessage = [&](const FakeUi::Message &) { focusAtMessage = QApplication::focusWidget(); };
        form->CmdCheck->click();

        QCOMPARE(ui->messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty()) {
            QCOMPARE(ui->lastMessage().icon, Ui::Icon::Exclamation);
            // At message time the focus has not moved yet; it moves only after the message.
            QCOMPARE(focusAtMessage, form->CmdCheckAll); // the focus moves after the message
        }
        // An empty focus column means the focus stays on query-all.
        const QString focusName = focus.isEmpty() ? QStringLiteral("CmdCheckAll") : focus;
        QCOMPARE(QApplication::focusWidget()->objectName(), focusName);
        // Rows marked for the picker open it exactly once, others never.
        QCOMPARE(ui->datePicks.size(), picker ? 1 : 0);
        // No query ran; the grid is unchanged.
        QVERIFY(form->SQL().isEmpty());
        QCOMPARE(gridIds(form), idsOf(letters(kind)));
    }

    void nothingFoundKeepsTheGrid_data()
    {
        addKindColumn();
        // Where the focus goes after an empty result: the text box for SF, SY and SR, otherwise it
        // stays on the query button.
        QTest::addColumn<bool>("focusToText1");
        QTest::newRow("YD") << Kind::YD << false;
        QTest::newRow("FL") << Kind::FL << false;
        QTest::newRow("NY") << Kind::NY << false;
        QTest::newRow("SF") << Kind::SF << true;
        QTest::newRow("SY") << Kind::SY << true;
        QTest::newRow("QT") << Kind::QT << false;
        QTest::newRow("SR") << Kind::SR << true;
    }
    void nothingFoundKeepsTheGrid()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, focusToText1);
        insertRecords(kind);
        BrowseForm *form = open(kind);
        // Narrow the list first, so that "unchanged" means the narrowed list.
        form->option(1)->click();
        form->Text1->setText(QStringLiteral("一号地"));
        form->CmdCheck->click();
        const QString narrowed = gridIds(form);
        QCOMPARE(form->gridModel()->rowCount(), 2);

        // Matches no record, so the grid must keep the narrowed two rows.
        form->Text1->setText(QStringLiteral("没有这块地"));
        form->CmdCheck->setFocus();
        form->CmdCheck->click();
        QCOMPARE(ui->messageTexts(), QStringList{QStringLiteral("数据库中没有记录。")});
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Exclamation);
        QCOMPARE(gridIds(form), narrowed);
        // The focus either moves to the text box or stays on the query button where it was set.
        QCOMPARE(QApplication::focusWidget(), focusToText1 ? static_cast<QWidget *>(form->Text1) : form->CmdCheck);
    }

    void nothingFoundOnTheDateOptionReopensThePicker()
    {
        insertRecords(Kind::SR);
        BrowseForm *form = open(Kind::SR);
        // SR's option 3 is its date option; no record has this date.
        form->option(3)->click();
        form->Text1->setText(QStringLiteral("2030-01-01"));
        form->CmdCheck->setFocus();
        form->CmdCheck->click();
        QCOMPARE(ui->messageTexts(), QStringList{QStringLiteral("数据库中没有记录。")});
        // An empty result on a date option opens the picker again, and the focus stays on the
        // query button.
        QCOMPARE(ui->datePicks.size(), 1);
        QCOMPARE(QApplication::focusWidget(), form->CmdCheck);
    }

    void dateOptionTakesItsDateFromThePicker_data()
    {
        addKindColumn();
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("found");
        QTest::newRow("YD planting date") << Kind::YD << 3 << "2024-04-20" << "D";
        QTest::newRow("FL purchase date") << Kind::FL << 3 << "2024-02-10" << "C";
        QTest::newRow("QT end date") << Kind::QT << 5 << "2024-04-25" << "D";
    }
    void dateOptionTakesItsDateFromThePicker()
    {
        QFETCH(Kind, kind);
        QFETCH(int, option);
        QFETCH(QString, date);
        QFETCH(QString, found);
        insertRecords(kind);
        BrowseForm *form = open(kind);
        // Without a date option the box is typed into.
        form->CmdCheck->setFocus();
        form->Text1->setFocus();
        QVERIFY(ui->datePicks.isEmpty());
        QCOMPARE(QApplication::focusWidget(), form->Text1);

        form->option(option)->click();
        form->Text1->setText(QStringLiteral("旧的"));
        form->CmdCheck->setFocus();
        // The date the fake picker returns on its next opening.
        ui->pickedDates.enqueue(date);
        // Entering the text box now opens the picker with the old text, places it at the box's
        // position plus a fixed offset, puts the picked date in the box and moves the focus to the
        // query button.
        form->Text1->setFocus();
        QCOMPARE(ui->datePicks.size(), 1);
        QCOMPARE(ui->datePicks[0].oriDate, QStringLiteral("旧的"));
        QCOMPARE(ui->datePicks[0].position, form->Text1->pos() + QPoint(267, 367));
        QCOMPARE(form->Text1->text(), date);
        QCOMPARE(QApplication::focusWidget(), form->CmdCheck);

        // The picked date then runs as an ordinary query.
        form->CmdCheck->click();
        QVERIFY(ui->messages.isEmpty());
        QCOMPARE(gridIds(form), idsOf(found));
    }

    void kindListOfThePurchaseForms_data()
    {
        addKindColumn();
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("FL") << Kind::FL << QStringList{"有机肥料", "无机肥料", "微生物肥料", "混合肥料"};
        QTest::newRow("NY") << Kind::NY
                            << QStringList{"杀虫剂", "杀螨剂", "杀菌剂", "杀线虫剂", "除草剂", "杀鼠剂", "杀软体动物剂",
                                           "植物生长调节剂"};
    }
    void kindListOfThePurchaseForms()
    {
        QFETCH(Kind, kind);
        QFETCH(QStringList, kinds);
        // Opened without records; the kind list does not depend on the table.
        BrowseForm *form = open(kind);
        QStringList items;
        for (int i = 0; i < form->ComZL->count(); ++i)
            items << form->ComZL->itemText(i);
        QCOMPARE(items, kinds);
        // The first kind is selected and the box is editable, yet hidden until the kind option is
        // chosen.
        QCOMPARE(form->ComZL->currentIndex(), 0);
        QVERIFY(form->ComZL->isEditable());
        QVERIFY(!form->ComZL->isVisible());
        QVERIFY(form->Text1->isVisible());
        // Only option 2, the kind option, shows the box and hides the text box; any other option
        // reverses it.
        form->option(2)->click();
        QVERIFY(form->ComZL->isVisible() && !form->Text1->isVisible());
        form->option(3)->click();
        QVERIFY(!form->ComZL->isVisible() && form->Text1->isVisible());
        form->option(2)->click();
        form->option(1)->click();
        QVERIFY(!form->ComZL->isVisible() && form->Text1->isVisible());
        // Checked without a click (an arrow key within the group, an assistive tool): the same.
        form->option(2)->setChecked(true);
        QVERIFY(form->ComZL->isVisible() && !form->Text1->isVisible());
        form->option(1)->setFocus();
        // Where the arrow moves the check is left open; only the box visibility must follow
        // whichever option ends up checked.
        QTest::keyClick(form->option(1), Qt::Key_Right); // arrows move the check within the group
        QVERIFY(!form->option(1)->isChecked());
        const bool kindChecked = form->option(2)->isChecked();
        QCOMPARE(form->ComZL->isVisible(), kindChecked);
        QCOMPARE(form->Text1->isVisible(), !kindChecked);
        QAccessibleInterface *third = QAccessible::queryAccessibleInterface(form->option(3));
        QVERIFY(third && third->actionInterface());
        // Toggling option 3 through its accessible action checks it and switches back to the text
        // box.
        third->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(form->option(3)->isChecked());
        QVERIFY(!form->ComZL->isVisible() && form->Text1->isVisible());
    }

    void enterInTheContentMovesToTheQueryButton()
    {
        BrowseForm *form = open(Kind::YD);
        // The text box holds the focus when the form opens.
        QCOMPARE(QApplication::focusWidget(), form->Text1);
        // Return in the text box only moves the focus; it runs no query and shows no message.
        QTest::keyClick(form->Text1, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), form->CmdCheck);
        QVERIFY(ui->messages.isEmpty());
        // Enter on the focused button presses it.
        QTest::keyClick(form->CmdCheck, Qt::Key_Return);
        QCOMPARE(ui->messageTexts(), QStringList{QStringLiteral("请输入查询内容!")});
        // Elsewhere Enter presses no button.
        ui->clear();
        form->msgList->setFocus();
        // Return on the grid or an option neither presses a button nor shows a message.
        QTest::keyClick(form->msgList, Qt::Key_Return);
        form->option(1)->setFocus();
        QTest::keyClick(form->option(1), Qt::Key_Return);
        QVERIFY(ui->messages.isEmpty());
    }

    // ---- the double-click ----

    void doubleClickHandsTheRowToTheEntryForm_data()
    {
        addKindColumn();
        addEveryKind();
    }
    void doubleClickHandsTheRowToTheEntryForm()
    {
        QFETCH(Kind, kind);
        insertRecords(kind);
        BrowseForm *form = open(kind);
        // Entry mode 1 is set before the double-click, as it is for an empty table.
        session().entryMode(kind) = 1;
        QStringList dialogNames;
        // Records each dialog's name and cancels it, so the entry form runs without changing data.
        ui->onDialog = [&](QDialog *dialog) {
            dialogNames << dialog->objectName();
            return int(QDialog::Rejected);
        };
        // A real double-click on the third row.
        const QRect cell = form->msgList->visualRect(form->msgList->model()->index(2, 1));
        // A click first to make the row current, then the double-click, both on column 1 of the
        // third row.
        QTest::mouseClick(form->msgList->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(form->msgList->viewport(), Qt::LeftButton, {}, cell.center());
        // The third listed record's ID is handed over, e.g. D's for YD, which lists CADB.
        QCOMPARE(session().entrySQL(kind), idOfLetter[letters(kind).mid(2, 1)]);
        // The entry form ran modally and was cancelled; the browse form is as it was.
        QCOMPARE(dialogNames, QStringList{Kinds::info(kind).entryForm});
        QCOMPARE(BrowseForm::loadedForm(kind), form);
        QCOMPARE(gridIds(form), idsOf(letters(kind)));
    }

    void doubleClickOnTheHundredThousandthRow()
    {
        QSqlQuery query(Database::connection());
        // All rows are inserted in one transaction through one prepared statement.
        QVERIFY(query.exec(QStringLiteral("begin")));
        QVERIFY(query.prepare(Kinds::info(Kind::SF).insertRow));
        QStringList ids;
        for (int i = 0; i < 100000; ++i) {
            // "2024" followed by the counter padded to twelve digits, e.g. 2024000000000042.
            const QString id = QStringLiteral("2024%1").arg(i, 12, 10, QLatin1Char('0'));
            ids << id;
            // Fifteen values bound by position in the order of SF's insert statement, one per SF
            // column.
            const QVariantList row{id, "yd", QStringLiteral("园地%1").arg(i), 1.0, "红富士", 10.0, "fl", "尿素",
                                   1.0, 1.0, 1.0, 2.0, 3.0, QStringLiteral("2024-01-01"), QString()};
            for (int c = 0; c < row.size(); ++c)
                query.bindValue(c, row[c]);
            QVERIFY(query.exec());
        }
        QVERIFY(query.exec(QStringLiteral("commit")));
        BrowseForm *form = open(Kind::SF);
        QCOMPARE(form->gridModel()->rowCount(), 100000);
        QStringList handed;
        ui->onDialog = [&](QDialog *) {
            handed << session().entrySQL(Kind::SF);
            return int(QDialog::Rejected);
        };
        // The last row is scrolled into view so that its rect lies inside the viewport for the
        // clicks.
        const QModelIndex last = form->msgList->model()->index(99999, 1);
        form->msgList->scrollTo(last);
        const QPoint spot = form->msgList->visualRect(last).center();
        QTest::mouseClick(form->msgList->viewport(), Qt::LeftButton, {}, spot);
        QTest::mouseDClick(form->msgList->viewport(), Qt::LeftButton, {}, spot);
        // Read from the model, since the listing order need not match the insert order; it must be
        // one of the inserted IDs.
        const QString lastId = form->gridModel()->cellText(99999, 0);
        QVERIFY(ids.contains(lastId));
        // Exactly that ID reaches the entry form, with no message.
        QCOMPARE(handed, QStringList{lastId});
        QVERIFY(ui->messages.isEmpty());
    }

    // ---- opening and closing ----

    void closingClearsTheFlags_data()
    {
        addKindColumn();
        addEveryKind();
    }
    void closingClearsTheFlags()
    {
        QFETCH(Kind, kind);
        // Guarded pointer so the deferred deletion after closing can be observed.
        QPointer<BrowseForm> form = open(kind);
        QVERIFY(session().browseOpen(kind));
        session().entryMode(kind) = 1;
        // Closing clears the open flag, resets the entry mode to 0 and removes the form from the
        // registry at once; the object itself goes only when deferred deletes run.
        form->close();
        QVERIFY(!session().browseOpen(kind));
        QCOMPARE(session().entryMode(kind), 0);
        QVERIFY(!BrowseForm::loadedForm(kind));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(form.isNull());
        // Other kinds are not touched.
        for (Kind other : AllKinds)
            QVERIFY(!session().browseOpen(other));
    }

    void escapeDoesNotClose()
    {
        BrowseForm *form = open(Kind::NY);
        // Escape neither hides the form nor clears its open flag.
        QTest::keyClick(form, Qt::Key_Escape);
        QVERIFY(form->isVisible());
        QVERIFY(session().browseOpen(Kind::NY));
    }

    void menuEntriesOpenTheFormsWithoutModality_data()
    {
        addKindColumn();
        QTest::addColumn<QString>("menu");
        QTest::newRow("YD") << Kind::YD << "result";
        QTest::newRow("FL") << Kind::FL << "resultfl";
        QTest::newRow("NY") << Kind::NY << "resultny";
        QTest::newRow("SF") << Kind::SF << "resultsf";
        QTest::newRow("SY") << Kind::SY << "resultsy";
        QTest::newRow("QT") << Kind::QT << "resultqt";
        QTest::newRow("SR") << Kind::SR << "resultsr";
        QTest::newRow("CS") << Kind::CS << "resultcs";
        QTest::newRow("GR") << Kind::GR << "resultgr";
        QTest::newRow("YG") << Kind::YG << "resultyg";
        QTest::newRow("GZ") << Kind::GZ << "resultgz";
        QTest::newRow("JH") << Kind::JH << "resultjh";
    }
    void menuEntriesOpenTheFormsWithoutModality()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, menu);
        insertRecords(kind);
        // A main window on the stack supplies the menu entries.
        frmMain main;
        // Triggering opens the form non-modally, without a parent and without any dialog run.
        main.menuEntry(menu)->trigger();
        BrowseForm *form = BrowseForm::loadedForm(kind);
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QVERIFY(!form->isModal());
        QVERIFY(!form->parentWidget());
        QVERIFY(ui->dialogsRun.isEmpty());
        // Narrow the list, then use the menu again: the same form comes to the front unchanged.
        form->option(1)->click();
        form->Text1->setText(QStringLiteral("一号地"));
        form->CmdCheck->click();
        const QString narrowed = gridIds(form);
        // Triggered again, the entry brings up the same form, still narrowed and with option 1
        // checked.
        main.menuEntry(menu)->trigger();
        QCOMPARE(BrowseForm::loadedForm(kind), form);
        QCOMPARE(gridIds(form), narrowed);
        QVERIFY(form->option(1)->isChecked());
    }

    void ordinaryUsersCannotBrowse()
    {
        session().CurrentUserRight = OrdinaryRight;
        frmMain main;
        // Only these seven entries are checked for ordinary users; the other kinds' entries are
        // not.
        for (const char *menu : {"result", "resultfl", "resultny", "resultsf", "resultsy", "resultqt", "resultsr"})
            QVERIFY(!main.menuEntry(menu)->isEnabled());
    }
    // ---- with the entry forms ----

    void modifyingReloadsEveryRecord_data()
    {
        addKindColumn();
        addEveryKind();
    }
    void modifyingReloadsEveryRecord()
    {
        QFETCH(Kind, kind);
        insertRecords(kind);
        QPointer<BrowseForm> before = open(kind);
        // ID of the third listed record, the one handed over below.
        const QString oldId = before->gridModel()->cellText(2, 0);
        QString caption;
        // Other dialogs are cancelled; the entry form gets a memo text and is saved, returning its
        // own result.
        ui->onDialog = [&](QDialog *dialog) {
            auto *entry = qobject_cast<Entry::EntryForm *>(dialog);
            if (!entry)
                return int(QDialog::Rejected);
            caption = entry->windowTitle();
            entry->setFieldText(QStringLiteral("txtMemo"), QStringLiteral("改过"));
            entry->findChild<QPushButton *>(QStringLiteral("CmdSave"))->click();
            return entry->result();
        };
        // Calls the double-click handler directly with row 2, without mouse events.
        before->msgList_DblClick(2);
        // The entry form's caption is the kind's base caption followed by the modify word, and
        // saving shows one success message.
        QCOMPARE(caption, Kinds::info(kind).baseCaption + QStringLiteral("修改"));
        QCOMPARE(ui->messageTexts(), QStringList{QStringLiteral("修改成功！")});

        // The old form is gone; a new one lists every record, the modified one under its own ID.
        BrowseForm *after = BrowseForm::loadedForm(kind);
        QVERIFY(after && after != before.data());
        QVERIFY(before->isUnloaded() && !before->isVisible());
        QVERIFY(after->isVisible() && !after->isModal());
        QVERIFY(session().browseOpen(kind));
        QCOMPARE(after->gridModel()->rowCount(), 4);
        // The memo is the last model column; the row holding the new memo must keep the old ID.
        const int memo = after->gridModel()->columnCount() - 1;
        int modified = -1;
        for (int r = 0; r < 4; ++r)
            if (after->gridModel()->cellText(r, memo) == QStringLiteral("改过"))
                modified = r;
        QVERIFY(modified >= 0);
        QCOMPARE(after->gridModel()->cellText(modified, 0), oldId);
        // The database still has exactly one row with that ID.
        QCOMPARE(db->rows(Kinds::info(kind).selectById, {oldId}).size(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(before.isNull());
    }

    void deletingReloadsWithoutTheRecord_data()
    {
        addKindColumn();
        addEveryKind();
    }
    void deletingReloadsWithoutTheRecord()
    {
        QFETCH(Kind, kind);
        insertRecords(kind);
        QPointer<BrowseForm> before = open(kind);
        // Narrowed first: the new form lists every record anyway.
        before->option(1)->click();
        before->Text1->setText(QStringLiteral("一号地"));
        before->CmdCheck->click();
        // ID of the second narrowed row, the one deleted.
        const QString deleted = before->gridModel()->cellText(1, 0);
        // The entry form's delete button is pressed and the dialog's own result returned.
        ui->onDialog = [&](QDialog *dialog) {
            if (auto *entry = qobject_cast<Entry::EntryForm *>(dialog))
                entry->findChild<QPushButton *>(QStringLiteral("CmdDel"))->click();
            return dialog->result();
        };
        // Answers the delete confirmation, the one question message, with Yes.
        ui->answers.enqueue(QMessageBox::Yes);
        before->msgList_DblClick(1);
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Question);
        BrowseForm *after = BrowseForm::loadedForm(kind);
        QVERIFY(after && after != before.data());
        // The new form lists all records except the deleted one, in load order, not the narrowed
        // list.
        QStringList expected = idsOf(letters(kind)).split(',');
        expected.removeAll(deleted);
        QCOMPARE(gridIds(after), expected.join(','));
        QVERIFY(session().browseOpen(kind));
        // The kept statement is back to the kind's select-all query.
        QCOMPARE(session().browseSQL(kind), Kinds::info(kind).selectAll); // the narrowing query is gone
    }

    void cancellingTheEntryFormLeavesTheList()
    {
        insertRecords(Kind::QT);
        BrowseForm *form = open(Kind::QT);
        // QT's option 3 is the work name; "一号" narrows to A and D.
        form->option(3)->click();
        form->Text1->setText(QStringLiteral("一号"));
        form->CmdCheck->click();
        const QString narrowed = gridIds(form);
        // Presses the entry form's cancel button and returns its result.
        ui->onDialog = [](QDialog *dialog) {
            dialog->findChild<QPushButton *>(QStringLiteral("CmdCancel"))->click();
            return dialog->result();
        };
        form->msgList_DblClick(0);
        // After cancelling, the same form stays with its narrowed list and no message.
        QCOMPARE(BrowseForm::loadedForm(Kind::QT), form);
        QCOMPARE(gridIds(form), narrowed);
        QVERIFY(ui->messages.isEmpty());
    }

    void addingWhileTheFormIsOpenShowsItModally_data()
    {
        addKindColumn();
        QTest::addColumn<QVariantMap>("fields");
        // Field values for the entry form, by widget name, that are enough for a save.
        QTest::newRow("YD") << Kind::YD
                            << QVariantMap{{"txtName", "新园"}, {"txtPZ", "金冠"}, {"ComDate", "2024-06-01"}};
        QTest::newRow("FL") << Kind::FL
                            << QVariantMap{{"txtName", "新肥"}, {"ComZL", "有机肥料"}, {"ComDate", "2024-06-01"}};
    }
    void addingWhileTheFormIsOpenShowsItModally()
    {
        QFETCH(Kind, kind);
        QFETCH(QVariantMap, fields);
        insertRecords(kind);
        QPointer<BrowseForm> nonModal = open(kind);
        QPointer<BrowseForm> modal;
        QString modalParent;
        int listed = 0;
        bool openWhileShown = false;
        bool modalIsTheOpenForm = false;
        // Fills and saves the entry form; for a browse form shown as a dialog, records its parent,
        // identity, row count and the open flag while it is up.
        ui->onDialog = [&](QDialog *dialog) {
            if (auto *form = qobject_cast<Entry::EntryForm *>(dialog)) {
                for (auto it = fields.cbegin(); it != fields.cend(); ++it)
                    form->setFieldText(it.key(), it.value().toString());
                form->findChild<QPushButton *>(QStringLiteral("CmdSave"))->click();
            } else if (auto *browse = qobject_cast<BrowseForm *>(dialog)) {
                modal = browse;
                modalParent = browse->parentWidget() ? browse->parentWidget()->objectName() : QString();
                modalIsTheOpenForm = browse == nonModal.data();
                listed = browse->gridModel()->rowCount();
                openWhileShown = session().browseOpen(kind);
            }
            return int(QDialog::Rejected);
        };
        session().entryMode(kind) = 1;
        // Opens the entry form with no parent while the browse form is open.
        showEntryForm(kind, nullptr);
        QCOMPARE(ui->messageTexts(), QStringList{QStringLiteral("保存成功！")});
        // Two dialogs run in order: the entry form, then the kind's browse form.
        QCOMPARE(ui->dialogsRun, (QStringList{Kinds::info(kind).entryForm, Kinds::info(kind).browseForm}));
        // The open form was replaced by a new one, shown modally over the entry form with the new record.
        QVERIFY(!modalIsTheOpenForm);
        QCOMPARE(modalParent, Kinds::info(kind).entryForm);
        // Five rows: the four fixture records plus the new one.
        QCOMPARE(listed, 5);
        QVERIFY(openWhileShown);
        // The non-modal form opened at the start is deleted or unloaded.
        QVERIFY(nonModal.isNull() || nonModal->isUnloaded());
        // Closed again when the user returned to the entry form.
        QVERIFY(modal.isNull() || modal->isUnloaded());
        QVERIFY(!session().browseOpen(kind));
        QVERIFY(!BrowseForm::loadedForm(kind));
    }

    void addingWithoutAnOpenFormShowsNoList()
    {
        // Saves a new YD record through the entry form and cancels any other dialog.
        ui->onDialog = [&](QDialog *dialog) {
            if (auto *form = qobject_cast<Entry::EntryForm *>(dialog)) {
                form->setFieldText(QStringLiteral("txtName"), QStringLiteral("新园"));
                form->setFieldText(QStringLiteral("txtPZ"), QStringLiteral("金冠"));
                form->setFieldText(QStringLiteral("ComDate"), QStringLiteral("2024-06-01"));
                form->findChild<QPushButton *>(QStringLiteral("CmdSave"))->click();
            }
            return int(QDialog::Rejected);
        };
        session().entryMode(Kind::YD) = 1;
        showEntryForm(Kind::YD, nullptr);
        QCOMPARE(ui->messageTexts(), QStringList{QStringLiteral("保存成功！")});
        // With no browse form open only the entry form runs, and none is registered afterwards.
        QCOMPARE(ui->dialogsRun, QStringList{QStringLiteral("frmAddYD")});
        QVERIFY(!BrowseForm::loadedForm(Kind::YD));
    }

    void modalFormClosedByTheUserIsUnloaded()
    {
        // The real modal loop: the form is shown, the user closes it by its close box.
        insertRecords(Kind::SR);
        // An open SR form is needed for afterAdd to show a list.
        open(Kind::SR);
        ui->onDialog = [](QDialog *dialog) {
            // Closes the dialog from inside its own event loop, just after exec starts.
            QTimer::singleShot(0, dialog, [dialog] { dialog->close(); });
            return dialog->exec();
        };
        QWidget owner;
        // Refreshes after an add with a plain widget as owner.
        BrowseRefresh::afterAdd(Kind::SR, &owner);
        QCOMPARE(ui->dialogsRun, QStringList{QStringLiteral("frmSRResult")});
        QVERIFY(!session().browseOpen(Kind::SR));
        QCOMPARE(session().entryMode(Kind::SR), 0);
        QVERIFY(!BrowseForm::loadedForm(Kind::SR));
        // Closing the modal form clears the flag and entry mode, unregisters it and resets the
        // kept statement to select all of srb.
        QCOMPARE(session().browseSQL(Kind::SR), QStringLiteral("select * from srb"));
    }
};

// Generates main, which builds the application object and runs every test slot of TestBrowse.
QTEST_MAIN(TestBrowse)
#include "tst_browse.moc"
