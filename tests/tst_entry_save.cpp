// Saving, modifying and deleting records through the entry forms, against a real database file.
#include "data/history.h"
#include "data/kinds.h"
#include "data/recordnotices.h"
#include "data/schema.h"
#include "entry/entryform.h"
#include "data/database.h"
#include "entrytest.h"
#include "fakeui.h"
#include "shell/clock.h"
#include "shell/session.h"
#include "testdatabase.h"
#include "testserver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using Entry::EntryForm;

using EntryTest::insertRow;
using EntryTest::put;
using EntryTest::putAll;

namespace {

const QString PlotId = QStringLiteral("2025010108000011");
const QString FertilizerId = QStringLiteral("2025010108000022");
const QString PesticideId = QStringLiteral("2025010108000033");
const QString WorkerId = QStringLiteral("2025010108000044");

// One plot, one fertilizer purchase and one pesticide purchase, for the forms that copy them.
void seedMasters(TestDatabase &db)
{
    // The plot's name, area, variety and tree count (东园, 2.5, 红富士, 120.0) reappear in the stored
    // rows of every form that copies a plot. The fertilizer's price 4.0, the pesticide's price 2.5
    // and the worker's day and piece rates 120.0 and 3.0 feed the derived values expected there.
    insertRow(db, Kind::YD, {PlotId, "东园", 2.5, "沙壤土", "红富士", 120.0, 3.5, 420.0, 800.0, "2024-03-01", ""});
    insertRow(db, Kind::FL, {FertilizerId, "尿素", "无机肥料", "山东", 12.5, 4.0, 50.0, "农资店", "2025-04-02", ""});
    insertRow(db, Kind::NY, {PesticideId, "吡虫啉", "杀虫剂", "江苏", "瓶", 10.0, 2.5, 25.0, "店", "2025-05-03", ""});
    insertRow(db, Kind::GR, {WorkerId, "李四", "13800000001", 120.0, 3.0, "筐", "一组", "在职", "2025-01-01", ""});
}

// Looks a button up by its object name, so the tests reach CmdSave and CmdDel without knowing the
// form's layout.
QPushButton *button(EntryForm &form, const char *name)
{
    return form.findChild<QPushButton *>(QString::fromLatin1(name));
}

// A complete, valid set of field texts per kind and the row each must store (columns 1 onwards).
struct Example {
    // Alternating widget name and text, in the order they are put into the form; the texts may
    // carry blanks that the save is expected to trim.
    QStringList fields;
    // Expected values for columns 1 onwards in table order; the ID column is left out because the
    // save generates it and compareRow only checks its length.
    QVariantList stored;
};

Example example(Kind kind)
{
    switch (kind) {
    case Kind::YD:
        // Derived columns are traced from the typed fields here: 80 trees × 2.5 gives the stored
        // 200.0. Likewise 12.5 × 4 gives 50.0 for the fertilizer and 10 × 2.5 gives 25.0 for the
        // pesticide.
        return {{"txtName", " 西园 ", "txtMZ", "3.5", "txtTR", "黏土", "txtPZ", "嘎啦", "txtSL", "80", "txtDJ", "2.5",
                 "txtFY", "600", "ComDate", "2025-03-01", "txtMemo", "新栽\n第二行"},
                {"西园", 3.5, "黏土", "嘎啦", 80.0, 2.5, 200.0, 600.0, "2025-03-01", "新栽\n第二行"}};
    case Kind::FL:
        return {{"txtName", "复合肥", "ComZL", " 混合肥料 ", "txtCD", "河北", "txtSL", "12.5", "txtDJ", "4", "txtDD",
                 "供销社", "ComDate", "2025-04-02", "txtMemo", "春季"},
                {"复合肥", "混合肥料", "河北", 12.5, 4.0, 50.0, "供销社", "2025-04-02", "春季"}};
    case Kind::NY:
        return {{"txtName", "多菌灵", "ComZL", "杀菌剂", "txtCD", "江苏", "txtDW", "袋", "txtSL", "10", "txtDJ", "2.5",
                 "txtDD", "农资店", "ComDate", "2025-05-03", "txtMemo", ""},
                {"多菌灵", "杀菌剂", "江苏", "袋", 10.0, 2.5, 25.0, "农资店", "2025-05-03", ""}};
    // Only quantity, date and remarks are typed. The plot and fertilizer columns come from the
    // single seeded plot and fertilizer, and the value 40.0 is the typed 10 × the fertilizer's
    // price 4.0.
    case Kind::SF:
        return {{"txtSL", "10", "ComDate", "2025-06-01", "txtMemo", "追肥"},
                {PlotId, "东园", 2.5, "红富士", 120.0, FertilizerId, "尿素", 12.5, 4.0, 50.0, 10.0, 40.0, "2025-06-01",
                 "追肥"}};
    // Here the value 7.5 is typed, not derived, and is stored exactly as entered next to the
    // quantity 300.
    case Kind::SY:
        return {{"txtSL", "300", "txtJE", "7.5", "ComDate", "2025-06-02", "txtMemo", "治蚜"},
                {PlotId, "东园", 2.5, "红富士", 120.0, PesticideId, "吡虫啉", 10.0, 2.5, 25.0, 300.0, 7.5, "2025-06-02",
                 "治蚜"}};
    case Kind::QT:
        // Variety before area in this table.
        return {{"txtName", "修剪", "txtNY", "冬季修剪", "ComStartDate", "2025-01-05", "txtTS", "2.5", "ComEndDate",
                 "2025-01-07", "txtFY", "300", "txtMemo", "三人"},
                {PlotId, "东园", "红富士", 2.5, 120.0, "修剪", "冬季修剪", 2.5, 300.0, "2025-01-05", "2025-01-07", "三人"}};
    case Kind::SR:
        return {{"txtName", "卖果", "txtJE", "1500", "ComDate", "2025-10-01", "txtMemo", "批发"},
                {PlotId, "东园", 2.5, "红富士", 120.0, "卖果", 1500.0, "2025-10-01", "批发"}};
    case Kind::CS:
        // The variety comes from the plot; the lot code is made at save from the plot, the date and a sequence.
        return {{"ComDate", "2025-09-15", "txtSL", "850.5", "ComDJ", "一级", "txtRY", "张三组", "txtMemo", "早熟"},
                {PlotId, "东园", 2.5, "红富士", 120.0, "东园-20250915-01", "2025-09-15", 850.5, "一级", "张三组", "",
                 "早熟"}};
    case Kind::GR:
        // Unit, crew and state are offered as lists; 在职 is shown for a new worker.
        return {{"txtName", " 王五 ", "txtDH", "13900000002", "txtRGZ", "150", "txtJJDJ", "2.5", "ComJJDW", "公斤",
                 "ComBZ", "二组", "ComDate", "2025-02-01", "txtMemo", "熟手"},
                {"王五", "13900000002", 150.0, 2.5, "公斤", "二组", "在职", "2025-02-01", "熟手"}};
    // Traced with the seeded worker: 1 day × 120.0 + 40 pieces × 3.0 = 240.0, which is the stored
    // wage after the copied rates.
    case Kind::YG:
        // The worker's day and piece rates are copied; the wage is days × day rate + pieces × piece rate.
        return {{"ComName", "修剪", "ComDate", "2025-03-10", "txtTS", "1", "txtJS", "40", "txtMemo", "上午"},
                {WorkerId, "李四", "13800000001", PlotId, "东园", 2.5, "红富士", 120.0, "修剪", "2025-03-10", 1.0, 120.0,
                 40.0, 3.0, 240.0, "", "上午"}};
    case Kind::GZ:
        return {{"ComLB", "预支", "txtJE", "100", "ComDate", "2025-03-15", "txtMemo", "现金"},
                {WorkerId, "李四", "13800000001", "预支", 100.0, "2025-03-15", "现金"}};
    case Kind::JH:
        // The purchase's ID, the record done and the series are the program's; a task made here has none.
        return {{"ComLX", "用药", "ComNZ", "吡虫啉", "txtSL", "0.5", "ComDate", "2025-06-02", "ComZT", "计划",
                 "txtMemo", "雨后"},
                {PlotId, "东园", "用药", "", "2025-06-02", "", "吡虫啉", 0.5, "计划", "", "", "", "", "雨后"}};
    }
    // Reached only for a kind the switch does not list; the empty Example then has no fields and
    // no expected row.
    return {};
}

// Stores the kind's example record under a fixed ID, past the forms, and returns the ID.
QString storeExample(TestDatabase &db, Kind kind)
{
    // This ID differs from the four seeded ones, so the queries that exclude the seeded IDs still
    // return this row.
    const QString id = QStringLiteral("2020020202020299");
    QVariantList row = example(kind).stored;
    // The ID goes first because insertRow takes the whole row, ID column included, while `stored`
    // starts at column 1.
    row.prepend(id);
    insertRow(db, kind, row);
    return id;
}

// The database row must be exactly one column longer than the expected list, because the expected
// list has no ID column. Number columns must hold a double, not text that merely prints the same,
// so "2.5" stored as a string fails even though the text comparison would pass.
void compareRow(const QVariantList &actual, const QVariantList &expected, const QString &table)
{
    QCOMPARE(actual.size(), expected.size() + 1);
    QCOMPARE(actual[0].toString().size(), 16);
    for (int c = 1; c < actual.size(); ++c) {
        const QVariant &want = expected[c - 1];
        // The schema column index matches the database row's index c, while the expected value
        // sits at c - 1.
        const bool number = Schema::table(table).columns[c].type == Schema::ColumnType::Number;
        QVERIFY2(!number || actual[c].typeId() == QMetaType::Double,
                 qPrintable(QStringLiteral("column %1 is not a number").arg(c)));
        QVERIFY2(actual[c].toString() == want.toString(),
                 qPrintable(QStringLiteral("%1 column %2: %3 != %4")
                                .arg(table).arg(c).arg(actual[c].toString(), want.toString())));
    }
}

// Adds one data row per kind in AllKinds, named by its kind code, so a failure reports which form
// broke.
void addKindRows()
{
    QTest::addColumn<Kind>("kind");
    for (Kind kind : AllKinds)
        QTest::newRow(qPrintable(kindCode(kind))) << kind;
}

} // namespace

// Registers Kind with the meta-type system; QFETCH, addColumn and the QSignalSpy argument
// conversion all need it.
Q_DECLARE_METATYPE(Kind)

class TestEntrySave : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SKIP_WITHOUT_TEST_ENGINE(); }
    void savesEveryColumnByPosition_data() { addKindRows(); }
    void savesEveryColumnByPosition()
    {
        QFETCH(Kind, kind);
        TestDatabase db;
        FakeUi ui;
        seedMasters(db);
        const Kinds::KindInfo &info = Kinds::info(kind);
        const int before = db.count(info.table);
        // The mode is set before the form is built because the form takes its mode when it is
        // constructed, as keepsItsModeWhileOpen shows.
        session().entryMode(kind) = 1;
        EntryForm form(kind);
        QCOMPARE(form.windowTitle(), info.baseCaption + "添加");
        QVERIFY(!button(form, "CmdDel")->isEnabled());
        const Example ex = example(kind);
        putAll(form, ex.fields);
        form.save();
        // A new harvest lot is told its code with the success.
        QCOMPARE(ui.messageTexts(), QStringList{kind == Kind::CS ? "保存成功！\n\n批次编号：东园-20250915-01" : "保存成功！"});
        // The success message uses the exclamation icon, the same icon as the duplicate warning.
        QCOMPARE(ui.lastMessage().icon, Ui::Icon::Exclamation);
        QCOMPARE(db.count(info.table), before + 1);
        // For master kinds (plot, fertilizer, pesticide, worker) the seeded row lives in the same
        // table. Excluding the four seeded IDs therefore leaves only the row this save wrote.
        const auto rows = db.rows(info.selectAll + " where " + info.idColumn + " not in (?, ?, ?, ?)",
                                  {PlotId, FertilizerId, PesticideId, WorkerId});
        QCOMPARE(rows.size(), 1);
        compareRow(rows[0], ex.stored, info.table);
        // Emptied for the next record; the chosen plot and material stay.
        for (const QString &name : Entry::description(kind).emptyingOrder)
            QVERIFY2(form.fieldText(name).isEmpty(), qPrintable(name));
        // Only forms that copy a plot keep the chosen plot after the emptying.
        if (Kinds::copiesPlot(kind))
            QCOMPARE(form.fieldText("Combo1_1"), QStringLiteral("东园"));
        // Saving again at once stops at the first validation step on an emptied field.
        ui.clear();
        // A second save must fail with a single message. The expected text is that of the first
        // validation step whose field was emptied; steps on fields that keep their value, such as
        // the plot, are passed over.
        form.save();
        QCOMPARE(ui.messages.size(), 1);
        for (const Entry::ValidationStep &step : Entry::description(kind).validation) {
            if (Entry::description(kind).emptyingOrder.contains(step.field)) {
                QCOMPARE(ui.lastMessage().text, step.message);
                break;
            }
        }
    }

    // The typed fields mix quotes, surrounding blanks and a blank-only memo. This checks that text
    // is trimmed, that quotes are stored as typed, and that a zero amount is accepted.
    void textsTrimmedCutAndQuotesKept()
    {
        TestDatabase db;
        FakeUi ui;
        seedMasters(db);
        EntryForm form(Kind::SR);
        // A listed plot name typed with blanks around it chooses that plot.
        putAll(form, {"txtName", "O'Brien's \"best\"", "txtJE", "0", "ComDate", " 2025-10-01 ", "txtMemo", "   "});
        // The plot combo is typed rather than picked, with blanks around the listed name, so the
        // save has to match the trimmed text to the plot.
        put(form, "Combo1_1", QStringLiteral("  东园  "));
        form.save();
        QCOMPARE(ui.messageTexts(), QStringList{"保存成功！"});
        const auto rows = db.rows("select srydName, srname, srje, srdate, srmemo from srb");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toString(), QStringLiteral("东园"));
        QCOMPARE(rows[0][1].toString(), QStringLiteral("O'Brien's \"best\""));
        QCOMPARE(rows[0][2].toDouble(), 0.0);
        QCOMPARE(rows[0][3].toString(), QStringLiteral("2025-10-01"));
        // A memo of only blanks is trimmed to nothing and read back as an empty string.
        QCOMPARE(rows[0][4].toString(), QString());
        // The quoted name is found again by the duplicate check.
        ui.clear();
        // Same name, date and plot as the first save but with amount 5 instead of 0. The memo ""
        // matches the blank memo once trimmed, so this must count as a duplicate; the amount is
        // not compared.
        putAll(form, {"txtName", "O'Brien's \"best\"", "txtJE", "5", "ComDate", "2025-10-01", "txtMemo", ""});
        put(form, "Combo1_1", QStringLiteral("东园"));
        form.save();
        QCOMPARE(ui.messageTexts(), QStringList{"已经存在相同内容的记录！"});
        QCOMPARE(db.count("srb"), 1);
    }

    // Each row changes one field of the example before a second save. A `true` row shows that the
    // field is left out of the duplicate comparison; a `false` row shows that it is compared. An
    // empty field means the example is typed again unchanged.
    void duplicates_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("duplicate");
        QTest::newRow("plot, same again") << Kind::YD << "" << "" << true;
        QTest::newRow("plot, other area") << Kind::YD << "txtMZ" << "9" << true;
        QTest::newRow("plot, other tree count") << Kind::YD << "txtSL" << "7" << true;
        QTest::newRow("plot, other soil") << Kind::YD << "txtTR" << "砂土" << false;
        QTest::newRow("plot, name in other letter case") << Kind::YD << "txtName" << " 西园 " << true;
        QTest::newRow("fertilizer, other price") << Kind::FL << "txtDJ" << "5" << true;
        QTest::newRow("fertilizer, other date") << Kind::FL << "ComDate" << "2025-04-03" << false;
        QTest::newRow("pesticide, other unit") << Kind::NY << "txtDW" << "箱" << false;
        QTest::newRow("fertilizing, other quantity") << Kind::SF << "txtSL" << "11" << true;
        QTest::newRow("fertilizing, other remarks") << Kind::SF << "txtMemo" << "另" << false;
        QTest::newRow("spraying, other value") << Kind::SY << "txtJE" << "9" << true;
        QTest::newRow("other work, other days") << Kind::QT << "txtTS" << "4" << true;
        QTest::newRow("other work, other cost") << Kind::QT << "txtFY" << "1" << true;
        QTest::newRow("other work, other end") << Kind::QT << "ComEndDate" << "2025-01-09" << false;
        QTest::newRow("income, other amount") << Kind::SR << "txtJE" << "1" << true;
        QTest::newRow("income, other name") << Kind::SR << "txtName" << "卖枝" << false;
    }
    void duplicates()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, duplicate);
        TestDatabase db;
        FakeUi ui;
        seedMasters(db);
        const QString table = Kinds::info(kind).table;
        EntryForm form(kind);
        // The form is shown and made active because the duplicate case checks
        // QApplication::focusWidget, which only reports a widget in an active window.
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        putAll(form, example(kind).fields);
        form.save();
        // The count is taken after the first save, so the expectations depend only on what the
        // second save does.
        const int saved = db.count(table);
        putAll(form, example(kind).fields);
        if (!field.isEmpty())
            put(form, field, text);
        ui.clear();
        form.save();
        if (duplicate) {
            QCOMPARE(ui.messageTexts(), QStringList{"已经存在相同内容的记录！"});
            QCOMPARE(ui.lastMessage().icon, Ui::Icon::Exclamation);
            // After a duplicate warning, the focus goes to the kind's configured duplicateFocus
            // widget so the user can correct it.
            QCOMPARE(QApplication::focusWidget(), form.field(Entry::description(kind).duplicateFocus));
            QCOMPARE(db.count(table), saved);
        } else {
            QCOMPARE(ui.messageTexts(), QStringList{"保存成功！"});
            QCOMPARE(db.count(table), saved + 1);
        }
    }

    // Opening a stored record and saving it unchanged stores the same values under its own ID, and records
    // nothing in the history (nothing changed).
    void modifyKeepsEveryColumnAndTheId_data() { addKindRows(); }
    // Runs for every kind. The stored example is reopened through the session and saved without
    // edits; each column must come back the same.
    void modifyKeepsEveryColumnAndTheId()
    {
        QFETCH(Kind, kind);
        TestDatabase db;
        FakeUi ui;
        seedMasters(db);
        const Kinds::KindInfo &info = Kinds::info(kind);
        const QString id = storeExample(db, kind);
        // The ID is padded with blanks; the form still finds the record and shows the bare ID in
        // txtID.
        session().requestModify(kind, " " + id + " ");
        {
            EntryForm form(kind);
            QVERIFY(form.isModifying());
            QCOMPARE(form.windowTitle(), info.baseCaption + "修改");
            QCOMPARE(form.fieldText("txtID"), id);
            QVERIFY(button(form, "CmdDel")->isEnabled());
            // In modify mode the name field, where a kind has one, is read-only.
            if (!Entry::description(kind).nameField.isEmpty())
                QVERIFY(qobject_cast<QLineEdit *>(form.field("txtName"))->isReadOnly());
            // The spy is attached just before the save so that only the notice from this
            // modification is counted.
            QSignalSpy notices(&RecordNotices::instance(), &RecordNotices::recordsChanged);
            form.save();
            QCOMPARE(ui.messageTexts(), QStringList{"修改成功！"});
            // A successful modification accepts the dialog, so the form closes.
            QCOMPARE(form.result(), int(QDialog::Accepted));
            QCOMPARE(notices.size(), 1);
            QCOMPARE(notices[0][0].value<Kind>(), kind);
            QCOMPARE(notices[0][1].value<RecordNotices::Change>(), RecordNotices::Change::Modified);
        }
        QCOMPARE(session().entryMode(kind), 1);
        const auto rows = db.rows(info.selectAll + " where " + info.idColumn + " not in (?, ?, ?, ?)",
                                  {PlotId, FertilizerId, PesticideId, WorkerId});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toString(), id);
        compareRow(rows[0], example(kind).stored, info.table);
        // The history stays empty because storeExample wrote past the forms and the unchanged save
        // records nothing.
        QCOMPARE(db.count(Schema::HistoryTable), 0);
    }

    // The plot's area changes from 2.5 to 4 in its own table. The fertilizing row that copied the
    // plot keeps 2.5, so copied columns are snapshots and are not updated.
    void modifyingAPlotLeavesCopiesAlone()
    {
        TestDatabase db;
        FakeUi ui;
        seedMasters(db);
        insertRow(db, Kind::SF, {"2025060100000010", PlotId, "东园", 2.5, "红富士", 120.0, FertilizerId, "尿素", 12.5, 4.0,
                                 50.0, 10.0, 40.0, "2025-06-01", ""});
        session().requestModify(Kind::YD, PlotId);
        EntryForm form(Kind::YD);
        put(form, "txtMZ", "4");
        form.save();
        const auto plots = db.rows("select ydID, ydmz from ydb");
        QCOMPARE(plots.size(), 1);
        QCOMPARE(plots[0][0].toString(), QString(PlotId));
        QCOMPARE(plots[0][1].toDouble(), 4.0);
        QCOMPARE(db.rows("select sfydid, sfydmz from sfb"), (QList<QVariantList>{{PlotId, 2.5}}));
    }

    // Values in the fertilizing and other-work forms are shown with thousands separators and two
    // decimals, and zero or a fraction below one has no leading zero. Spraying values and income
    // are shown plain. In every case, saving the shown text must store the original number again.
    void groupedValueRoundTrip_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fertilizing value") << Kind::SF << "txtJE" << 1234.5 << "1,234.50";
        QTest::newRow("fertilizing value zero") << Kind::SF << "txtJE" << 0.0 << ".00";
        QTest::newRow("fertilizing value below one") << Kind::SF << "txtJE" << 0.5 << ".50";
        QTest::newRow("other work cost") << Kind::QT << "txtFY" << 1500.0 << "1,500.00";
        QTest::newRow("other work cost in millions") << Kind::QT << "txtFY" << 1234567.25 << "1,234,567.25";
        QTest::newRow("spraying value plain") << Kind::SY << "txtJE" << 1234.5 << "1234.5";
        QTest::newRow("income plain") << Kind::SR << "txtJE" << 1500.0 << "1500";
    }
    void groupedValueRoundTrip()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, field);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        TestDatabase db;
        FakeUi ui;
        seedMasters(db);
        const Kinds::KindInfo &info = Kinds::info(kind);
        QVariantList row = example(kind).stored;
        row.prepend(QStringLiteral("2020020202020299"));
        int column = -1;
        // Finds the column fed by the tested widget. Its position indexes the row with the ID
        // already prepended, so it can overwrite row[column] directly.
        for (const Entry::ColumnSource &s : Entry::description(kind).columns)
            if (s.widget == field)
                column = s.column.position;
        row[column] = stored;
        insertRow(db, kind, row);
        session().requestModify(kind, row[0].toString());
        EntryForm form(kind);
        QCOMPARE(form.fieldText(field), shown);
        form.save();
        QCOMPARE(ui.messageTexts(), QStringList{"修改成功！"});
        // Reads back the single stored row's value column by name, to prove that parsing the
        // grouped text lost nothing.
        QCOMPARE(db.rows("select " + info.columns[column] + " from " + info.table)[0][0].toDouble(), stored);
    }

    // A failed replace shows one message (none for the rollback that follows) and keeps the old row.
    void replaceIsAllOrNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("endsTransaction");
        QTest::newRow("update fails") << "UPDATE" << false;
        // SQLite ends the transaction itself, as on a full disk: the rollback finds none to end.
        QTest::newRow("update ends the transaction") << "UPDATE" << true;
    }
    // A trigger refuses the update of the plot table. With SQLite, RAISE(ABORT) fails only the
    // statement, while RAISE(ROLLBACK) also ends the transaction. Either way the user sees one
    // error message and the row is unchanged.
    void replaceIsAllOrNothing()
    {
        QFETCH(QString, operation);
        QFETCH(bool, endsTransaction);
        const QString reason = QStringLiteral("refused");
        const bool server = TestServer::wanted();
        // Only the SQLite variant can end the transaction from inside the trigger, so the server
        // run skips that row.
        if (server && endsTransaction)
            QSKIP("a PostgreSQL trigger cannot end the transaction");
        TestDatabase db;
        FakeUi ui;
        seedMasters(db);
        if (server) {
            // Named with its schema: the program's session searches pg_catalog first, and would make it there.
            db.exec("CREATE FUNCTION public.refuse() RETURNS trigger LANGUAGE plpgsql AS "
                    "$$BEGIN RAISE EXCEPTION 'refused'; END$$");
            db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON ydb FOR EACH ROW EXECUTE FUNCTION public.refuse()")
                        .arg(operation));
        } else {
            // The operation and the raise kind are filled in from the data row; 'refused' is the
            // text later searched for in the message.
            db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON ydb BEGIN SELECT RAISE(%2, 'refused'); END")
                        .arg(operation, endsTransaction ? "ROLLBACK" : "ABORT"));
        }
        session().requestModify(Kind::YD, PlotId);
        EntryForm form(Kind::YD);
        put(form, "txtMZ", "9");
        form.save();
        QCOMPARE(ui.messages.size(), 1);
        // The error message starts with the query-error prefix and carries the database's own
        // reason text.
        QVERIFY(ui.lastMessage().text.startsWith("查询错误："));
        QVERIFY2(ui.lastMessage().text.contains(reason), qPrintable(ui.lastMessage().text));
        QCOMPARE(db.rows("select ydID, ydmz from ydb"), (QList<QVariantList>{{PlotId, 2.5}}));
        QCOMPARE(form.result(), 0); // the form stays open
        // After the failure the form is still in modify mode, so the user can retry or cancel.
        QVERIFY(form.isModifying());
    }

    // Master kinds name the record in the question, using the stored example's name; the other
    // kinds ask with a fixed sentence for their kind.
    void deleteAsksFirst_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("yes");
        QTest::newRow("plot, yes") << Kind::YD << "是否要删除 西园 这条信息？" << true;
        QTest::newRow("plot, no") << Kind::YD << "是否要删除 西园 这条信息？" << false;
        QTest::newRow("fertilizer, yes") << Kind::FL << "是否要删除 复合肥 这条信息？" << true;
        QTest::newRow("pesticide, no") << Kind::NY << "是否要删除 多菌灵 这条信息？" << false;
        QTest::newRow("fertilizing, yes") << Kind::SF << "是否要删除当前这条施肥信息？" << true;
        QTest::newRow("spraying, no") << Kind::SY << "是否要删除当前这条用药信息？" << false;
        QTest::newRow("other work, yes") << Kind::QT << "是否要删除当前这条工作信息？" << true;
        QTest::newRow("income, yes") << Kind::SR << "是否要删除当前这条收入信息？" << true;
    }
    void deleteAsksFirst()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, question);
        QFETCH(bool, yes);
        TestDatabase db;
        FakeUi ui;
        seedMasters(db);
        const Kinds::KindInfo &info = Kinds::info(kind);
        const QString id = storeExample(db, kind);
        const int before = db.count(info.table);
        session().requestModify(kind, id);
        EntryForm form(kind);
        // The answer is queued before deleteRecord because FakeUi takes it when the question is
        // asked.
        ui.answers.enqueue(yes ? QMessageBox::Yes : QMessageBox::No);
        form.deleteRecord();
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.lastMessage().text, question);
        QCOMPARE(ui.lastMessage().icon, Ui::Icon::Question);
        // The question offers exactly Yes and No.
        QCOMPARE(ui.lastMessage().buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(db.count(info.table), yes ? before - 1 : before);
        QCOMPARE(db.rows(info.selectById, {id}).size(), yes ? 0 : 1);
        // Deleting accepts the dialog; answering No leaves it open with result 0 and the row in
        // place.
        QCOMPARE(form.result(), yes ? int(QDialog::Accepted) : 0);
    }

    void vanishedRecord_data() { addKindRows(); }
    // Opens each form on an ID that no row has. Opening must not show any message.
    void vanishedRecord()
    {
        QFETCH(Kind, kind);
        TestDatabase db;
        FakeUi ui;
        seedMasters(db);
        const Kinds::KindInfo &info = Kinds::info(kind);
        session().requestModify(kind, "2000010100000010");
        EntryForm form(kind);
        QVERIFY(ui.messages.isEmpty());
        const bool master = Entry::description(kind).vanishedDisablesButtons;
        // Master forms disable both buttons and keep the base caption; the others say 修改 and fail at the
        // first validation step.
        QCOMPARE(form.windowTitle(), master ? info.baseCaption : info.baseCaption + "修改");
        // Master forms disable saving and deleting outright; the other forms stay usable and
        // reject the save through validation.
        QCOMPARE(button(form, "CmdSave")->isEnabled(), !master);
        QCOMPARE(button(form, "CmdDel")->isEnabled(), !master);
        for (const Entry::ColumnSource &s : Entry::description(kind).columns)
            if (s.widget != "ComZL")
                QVERIFY2(form.fieldText(s.widget).isEmpty(), qPrintable(s.widget));
        const int before = db.count(info.table);
        // Only non-master forms can save. Their first validation step fails because every field is
        // empty, so nothing is written.
        if (!master) {
            form.save();
            QCOMPARE(ui.messageTexts(), QStringList{Entry::description(kind).validation.first().message});
        }
        QCOMPARE(db.count(info.table), before);
    }

    // The form keeps the mode it opened with, whatever happens to the flag meanwhile.
    void keepsItsModeWhileOpen()
    {
        TestDatabase db;
        FakeUi ui;
        // The flag is 1 when the form is built, then set to 0 while the form is open.
        session().entryMode(Kind::FL) = 1;
        EntryForm form(Kind::FL);
        session().entryMode(Kind::FL) = 0; // the browse form closed meanwhile
        putAll(form, example(Kind::FL).fields);
        form.save();
        putAll(form, example(Kind::FL).fields);
        form.save();
        // The second identical save is still checked as an add with the duplicate rule, not
        // treated as a modification of the first record.
        QCOMPARE(ui.messageTexts(), (QStringList{"保存成功！", "已经存在相同内容的记录！"}));
        QCOMPARE(db.count("flb"), 1);
        form.reject();
        // After reject the session flag reads 1 again, the mode the form opened with, not the 0
        // set meanwhile.
        QCOMPARE(session().entryMode(Kind::FL), 1);
    }

    // IDs made in the same second with the same random digits do not make a save fail.
    void sameSecondSameDigitsDrawsAgain()
    {
        TestDatabase db;
        FakeUi ui;
        // With the clock fixed, an ID is the date and time digits followed by two drawn digits.
        // Traced: 2025-03-05 09:07:03 with draw 42 gives 2025030509070342.
        Clock::setSource([] { return QDateTime(QDate(2025, 3, 5), QTime(9, 7, 3)); });
        QList<int> draws{42, 42, 57};
        // The draws are 42, 42, 57 and then 99 forever. The second save first draws 42, collides
        // with the first ID, and must draw again to reach 57.
        RandomSource::setSource([&draws](int, int) { return draws.isEmpty() ? 99 : draws.takeFirst(); });
        EntryForm form(Kind::FL);
        putAll(form, example(Kind::FL).fields);
        form.save();
        put(form, "ComZL", "有机肥料");
        putAll(form, example(Kind::FL).fields);
        // The different memo keeps the second record from being a duplicate, so only the ID
        // collision is exercised.
        put(form, "txtMemo", "第二次");
        form.save();
        QCOMPARE(ui.messageTexts(), (QStringList{"保存成功！", "保存成功！"}));
        QCOMPARE(db.rows("select flID from flb order by flID"),
                 (QList<QVariantList>{{"2025030509070342"}, {"2025030509070357"}}));
    }
    // Every add, modification and deletion writes its history entry in the same transaction: who, from which
    // window, the whole row before and after. The record keeps its ID through a modification.
    void changesAreKeptInTheHistory()
    {
        TestDatabase db;
        FakeUi ui;
        // The current user ID set here is the one the history entries must record.
        session().CurrentUserID = QStringLiteral("老王");
        EntryForm form(Kind::FL);
        putAll(form, example(Kind::FL).fields);
        form.save();
        const QString id = db.rows("select flID from flb")[0][0].toString();
        QList<History::Entry> entries = History::ofRecord(Kind::FL, id);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].action, History::Action::Add);
        QCOMPARE(entries[0].user, QStringLiteral("老王"));
        // The window recorded for an add through the fertilizer form is frmAddFL.
        QCOMPARE(entries[0].window, QStringLiteral("frmAddFL"));
        QVERIFY(entries[0].before.isEmpty());
        QCOMPARE(entries[0].after.value("flName").toString(), QStringLiteral("复合肥"));

        // Each form lives in its own block so it is destroyed before the session is asked to open
        // the record again.
        session().requestModify(Kind::FL, id);
        {
            EntryForm modify(Kind::FL);
            put(modify, "txtCD", "山东");
            modify.save();
        }
        session().requestModify(Kind::FL, id);
        {
            EntryForm remove(Kind::FL);
            ui.answers.enqueue(QMessageBox::Yes);
            remove.deleteRecord();
        }
        QCOMPARE(db.count("flb"), 0);
        entries = History::ofRecord(Kind::FL, id);
        // History::ofRecord lists the newest entry first: the deletion, then the modification,
        // then the add.
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].action, History::Action::Delete);
        QCOMPARE(entries[0].before.value("flcd").toString(), QStringLiteral("山东"));
        QVERIFY(entries[0].after.isEmpty());
        QCOMPARE(entries[1].action, History::Action::Modify);
        // Only the place column changed, from the example's 河北 to 山东, and the modification keeps
        // the record's ID.
        QCOMPARE(entries[1].changedColumns(), QStringList{"flcd"});
        QCOMPARE(entries[1].before.value("flcd").toString(), QStringLiteral("河北"));
        QCOMPARE(entries[1].after.value("flcd").toString(), QStringLiteral("山东"));
        QCOMPARE(entries[1].after.value("flID").toString(), id);
    }

    // A history entry that cannot be written fails the save: neither the change nor its entry is kept.
    void aFailedHistoryEntryKeepsNothing()
    {
        // A trigger rejects every insert into the history table xgjl, on PostgreSQL through a
        // function and on SQLite through RAISE(ABORT).
        TestDatabase db;
        FakeUi ui;
        if (Database::engine() == Database::Engine::PostgreSQL)
            db.exec(QStringLiteral("create function public.zz_refuse() returns trigger language plpgsql as "
                                   "$$ begin raise exception 'history refused'; end $$; "
                                   "create trigger zz_refuse before insert on xgjl for each row execute function public.zz_refuse()"));
        else
            db.exec(QStringLiteral("create trigger zz_refuse before insert on xgjl begin select raise(abort, 'history refused'); end"));
        EntryForm form(Kind::FL);
        putAll(form, example(Kind::FL).fields);
        form.save();
        // The save must not report success. Neither the fertilizer row nor any history row may
        // remain, because both are written in one transaction.
        QVERIFY(!ui.messageTexts().contains(QStringLiteral("保存成功！")));
        QCOMPARE(db.count("flb"), 0);
        QCOMPARE(db.count(Schema::HistoryTable), 0);
    }

    // A database that takes no row whatever its ID (a trigger another program put in ignores every insert)
    // ends the save with a message instead of drawing IDs for ever; nothing is stored.
    void aDatabaseTakingNoRowEndsTheSave()
    {
        // A trigger silently discards every insert into flb, on PostgreSQL by returning null and
        // on SQLite by RAISE(IGNORE), so no drawn ID ever yields a stored row.
        TestDatabase db;
        FakeUi ui;
        if (Database::engine() == Database::Engine::PostgreSQL)
            db.exec(QStringLiteral("create function public.zz_ignore() returns trigger language plpgsql as "
                                   "$$ begin return null; end $$; "
                                   "create trigger zz_ignore before insert on flb for each row execute function public.zz_ignore()"));
        else
            db.exec(QStringLiteral("create trigger zz_ignore before insert on flb begin select raise(ignore); end"));
        EntryForm form(Kind::FL);
        putAll(form, example(Kind::FL).fields);
        form.save();
        // The save ends with exactly one critical message saying that the record was not saved,
        // and leaves the table empty.
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.lastMessage().icon, Ui::Icon::Critical);
        QVERIFY2(ui.lastMessage().text.contains(QStringLiteral("记录没有保存")), qPrintable(ui.lastMessage().text));
        QCOMPARE(db.count(QStringLiteral("flb")), 0);
    }
};

// Expands to a main() that creates the application and runs the slots. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestEntrySave)
#include "tst_entry_save.moc"
