// How the entry forms take keys, dates, amounts and look-ups, how they validate, and how the menus open them.
#include "data/kinds.h"
#include "entry/chooser.h"
#include "entry/entryform.h"
#include "entry/numericfilter.h"
#include "entry/values.h"
#include "entrytest.h"
#include "fakeui.h"
#include "shell/frmmain.h"
#include "shell/session.h"
#include "testdatabase.h"
#include "testserver.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using Entry::EntryForm;
using Entry::Filter;

// Needed so Kind, Filter and Ui::Icon can serve as test data columns and appear in QCOMPARE.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Entry::Filter)
Q_DECLARE_METATYPE(Ui::Icon)

using EntryTest::insertRow;
using EntryTest::put;
using EntryTest::putAll;

namespace {

// Values follow the plot table's columns in order, with a fixed soil text and a planting date of
// 2024-03-01.
void addPlot(TestDatabase &db, const QString &id, const QString &name, double area, const QString &variety, double trees)
{
    insertRow(db, Kind::YD, {id, name, area, "壤土", variety, trees, 0.0, 0.0, 0.0, "2024-03-01", ""});
}

// The stored amount is quantity × price; for example, price 2.5 and quantity 100 give 250.
void addFertilizer(TestDatabase &db, const QString &id, const QString &name, double price, double quantity)
{
    insertRow(db, Kind::FL, {id, name, "无机肥料", "", quantity, price, quantity * price, "", "2025-04-02", ""});
}

void addPesticide(TestDatabase &db, const QString &id, const QString &name, double price, double quantity)
{
    // Like addFertilizer, but with a unit and the pesticide's own column order.
    insertRow(db, Kind::NY, {id, name, "杀虫剂", "", "瓶", quantity, price, quantity * price, "", "2025-05-03", ""});
}

QLineEdit *line(EntryForm &form, const QString &name)
{
    // Null when the field is missing or is not a line edit.
    return qobject_cast<QLineEdit *>(form.field(name));
}

QComboBox *combo(EntryForm &form, const QString &name)
{
    return qobject_cast<QComboBox *>(form.field(name));
}

QPushButton *button(EntryForm &form, const char *name)
{
    return form.findChild<QPushButton *>(QString::fromLatin1(name));
}

QStringList items(QComboBox *box)
{
    // Item texts in list order, so the tests can check the chooser order.
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Validation walk of a kind: before each save the field gets the bad text; the save must stop with the
// message, icon and focus of that step; then the field gets the good text.
struct Step {
    // Object name of the field this step checks.
    const char *field;
    // Text that makes the save stop at this step.
    const char *bad;
    // Text that passes this step, so the next save reaches the following one.
    const char *good;
};

} // namespace

// Needed for the QList<Step> data column.
Q_DECLARE_METATYPE(Step)

class TestEntryForms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SKIP_WITHOUT_TEST_ENGINE(); }

    // The columns a description names are checked when it is first read; these are the mistakes caught.
    void columnProblems_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("mistake");
        QTest::addColumn<QString>("problem");
        // Every kind as described must report no problem; each mistake row must report exactly the
        // one text given.
        for (Kind kind : AllKinds)
            QTest::addRow("%s as described", qPrintable(kindCode(kind))) << kind << "" << "";
        QTest::newRow("source left out") << Kind::FL << "drop last" << "flmemo has no source";
        QTest::newRow("source twice") << Kind::SF << "repeat first" << "sfydid has 2 sources";
        QTest::newRow("sources out of order") << Kind::YD << "swap first two" << "ydName is out of table order";
        QTest::newRow("the ID as a source") << Kind::QT << "write the ID" << "qtid is not a column after the ID";
    }
    void columnProblems()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, mistake);
        QFETCH(QString, problem);
        Entry::EntryDescription d = Entry::description(kind);
        // Each mistake alters a copy of the description; for example, dropping FL's last column
        // leaves flmemo with no source.
        if (mistake == "drop last")
            d.columns.removeLast();
        else if (mistake == "repeat first")
            d.columns.append(d.columns.first());
        else if (mistake == "swap first two")
            d.columns.swapItemsAt(0, 1);
        else if (mistake == "write the ID")
            d.columns.prepend({Schema::column(Kinds::info(kind).table, Kinds::info(kind).idColumn), "txtID"});
        const QStringList problems = Entry::columnProblems(d);
        // An empty problem text means no problem is expected.
        QCOMPARE(problems, problem.isEmpty() ? QStringList() : QStringList{problem});
    }

    void keyFilters_data()
    {
        QTest::addColumn<Filter>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("pasted"); // a paste goes in whole or not at all
        // Typed keys pass the filter one at a time, so refused characters simply vanish, as
        // "1.2.3" shows as "1.23". A paste is taken whole or not at all, so pasting the same
        // "1.2.3" leaves the field empty. A point typed into an empty field is refused, so ".5"
        // shows as "5".
        QTest::newRow("decimal digits and one point") << Filter::Decimal << "12.5" << "12.5" << "12.5";
        QTest::newRow("decimal point into an empty field") << Filter::Decimal << ".5" << "5" << "";
        QTest::newRow("decimal second point") << Filter::Decimal << "1.2.3" << "1.23" << "";
        QTest::newRow("decimal letters, signs, blanks, commas") << Filter::Decimal << "a1-b 2,c+3e" << "123" << "";
        QTest::newRow("integer digits") << Filter::Integer << "120" << "120" << "120";
        QTest::newRow("integer refuses the point") << Filter::Integer << "3.5" << "35" << "";
        QTest::newRow("integer refuses letters") << Filter::Integer << "3kx" << "3" << "";
    }
    void keyFilters()
    {
        QFETCH(Filter, filter);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, pasted);
        QLineEdit typedInto;
        // The filter is a child of the line edit, so it is freed with it.
        new Entry::NumericFilter(filter, &typedInto);
        QTest::keyClicks(&typedInto, typed);
        QCOMPARE(typedInto.text(), shown);
        QVERIFY(!typedInto.isReadOnly()); // a refused key leaves the field writable
        // Backspace still works after refused keys; for example, "12.5" becomes "12.".
        QTest::keyClick(&typedInto, Qt::Key_Backspace);
        QCOMPARE(typedInto.text(), shown.chopped(1));

        // Pasted text goes in only when every character passes the same rule: never altered on the way.
        QLineEdit pastedInto;
        new Entry::NumericFilter(filter, &pastedInto);
        QGuiApplication::clipboard()->setText(typed);
        pastedInto.paste();
        QCOMPARE(pastedInto.text(), pasted);
    }

    void pasteInTheMiddleKeepsThePointRule_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("after");
        // The cursor sits after "1" in "12.5". Pasting "34" gives "1342.5"; pasting "3.4" would
        // give a second point, so the whole paste is refused.
        QTest::newRow("digits go in") << "34" << "1342.5";
        QTest::newRow("a second point refuses the whole paste") << "3.4" << "12.5";
    }
    void pasteInTheMiddleKeepsThePointRule()
    {
        QFETCH(QString, clipboard);
        QFETCH(QString, after);
        QLineEdit field;
        new Entry::NumericFilter(Filter::Decimal, &field);
        QTest::keyClicks(&field, "12.5");
        field.setCursorPosition(1);
        QGuiApplication::clipboard()->setText(clipboard);
        field.paste();
        QCOMPARE(field.text(), after);
    }

    void asANumber_data()
    {
        // The number is read from the start of the text, and a unit after the digits is ignored.
        // Text with no number, or an empty text, gives 0. Commas are skipped only when
        // ignoreGroups is set; otherwise reading stops at the comma, so "1,234.50" gives 1.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ignoreGroups");
        QTest::addColumn<double>("number");
        QTest::newRow("plain") << "12.5" << false << 12.5;
        QTest::newRow("area with unit") << "2.5亩" << false << 2.5;
        QTest::newRow("trees with unit") << "30棵" << false << 30.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("no number") << "abc" << false << 0.0;
        QTest::newRow("point first") << ".5" << false << 0.5;
        QTest::newRow("grouped, groups ignored") << "1,234.50" << true << 1234.5;
        QTest::newRow("grouped, groups not ignored") << "1,234.50" << false << 1.0;
        QTest::newRow("zero grouped") << ".00" << true << 0.0;
    }
    void asANumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, ignoreGroups);
        QFETCH(double, number);
        TestDatabase db;
        // Reads the text as it would be stored in column 12 of sfb.
        QCOMPARE(Entry::columnValue("sfb", 12, text, ignoreGroups).toDouble(), number);
    }

    void amounts_data()
    {
        // The amount is quantity × price, written with no group separators and no exponent. The
        // exact 9999999999 squared ends in …0001; the expected text has zeros past the fifteenth
        // significant digit.
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("amount");
        QTest::newRow("fertilizer 12.5 × 4") << Kind::FL << "12.5" << "4" << "50";
        QTest::newRow("pesticide 0.1 × 3") << Kind::NY << "0.1" << "3" << "0.3";
        QTest::newRow("plot trees × price") << Kind::YD << "120" << "2.5" << "300";
        QTest::newRow("large product, 15 digits, no groups") << Kind::FL << "9999999999" << "9999999999" << "99999999980000000000";
        QTest::newRow("tiny product, no exponent") << Kind::FL << "1" << "0.00000001" << "0.00000001";
        QTest::newRow("nothing typed is 0") << Kind::FL << "" << "4" << "0";
    }
    void amounts()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, amount);
        TestDatabase db;
        FakeUi ui;
        EntryForm form(kind);
        // Price is typed before quantity; the amount is worked out again after each change.
        QTest::keyClicks(line(form, "txtDJ"), price);
        QTest::keyClicks(line(form, "txtSL"), quantity);
        QCOMPARE(form.fieldText("txtJE"), amount);
        // A typed amount stands until quantity or price change again; a refused key is no change.
        line(form, "txtJE")->clear();
        QTest::keyClicks(line(form, "txtJE"), "77");
        QTest::keyClicks(line(form, "txtSL"), "x");
        QCOMPARE(form.fieldText("txtJE"), QStringLiteral("77"));
        QTest::keyClick(line(form, "txtDJ"), Qt::Key_Backspace);
        QVERIFY(form.fieldText("txtJE") != QStringLiteral("77"));
    }

    void fertilizingValueFollowsQuantityOnly()
    {
        TestDatabase db;
        FakeUi ui;
        addPlot(db, "2025010100000011", "东园", 2.5, "红富士", 120);
        addFertilizer(db, "2025010100000021", "尿素", 2.5, 100);
        addFertilizer(db, "2025010100000022", "硝酸钾", 8, 50);
        EntryForm form(Kind::SF);
        // The first fertilizer in the list is preselected, so its price of 2.5 and a quantity of
        // 10 give 25.
        QCOMPARE(form.fieldText("Combo2_1"), QStringLiteral("尿素"));
        QTest::keyClicks(line(form, "txtSL"), "10");
        QCOMPARE(form.fieldText("txtJE"), QStringLiteral("25"));
        QComboBox *material = combo(form, "Combo2_1");
        // activated() is emitted by hand because setCurrentIndex() does not emit it.
        material->setCurrentIndex(material->findText("硝酸钾"));
        emit material->activated(material->currentIndex());
        QCOMPARE(form.fieldText("Combo2_2"), QStringLiteral("8"));
        // The new price of 8 is shown, but the amount stays 25 until the quantity changes. Typing
        // "0" makes the quantity 100, and 100 × 8 gives 800.
        QCOMPARE(form.fieldText("txtJE"), QStringLiteral("25"));
        QTest::keyClicks(line(form, "txtSL"), "0");
        QCOMPARE(form.fieldText("txtJE"), QStringLiteral("800"));
    }

    void sprayingValueIsTyped()
    {
        TestDatabase db;
        FakeUi ui;
        addPlot(db, "2025010100000011", "东园", 2.5, "红富士", 120);
        addPesticide(db, "2025010100000031", "吡虫啉", 2.5, 10);
        EntryForm form(Kind::SY);
        QTest::keyClicks(line(form, "txtSL"), "10");
        // On the spraying form the amount is not worked out from quantity.
        QCOMPARE(form.fieldText("txtJE"), QString());
        QCOMPARE(items(combo(form, "Combo2_3")), QStringList{"10"}); // no unit words on spraying
        QCOMPARE(form.findChild<QLabel *>("lblUnittxtSL")->text(), QStringLiteral("(ml/g)"));
    }

    // Plots that share a name are told apart by variety and planting date; each entry carries its record's
    // ID, and the record copies the plot chosen, whether picked from the list or typed.
    void plotLookUp_data()
    {
        // Plots that share a name are listed with their variety and planting date in parentheses;
        // a unique name is listed bare. Typing a shared name bare is ambiguous, so the save is
        // refused even after an earlier pick, because the typed text replaces it.
        QTest::addColumn<int>("picked");   // index picked from the list, or -1
        QTest::addColumn<QString>("typed"); // text typed into the name box afterwards (null: none)
        QTest::addColumn<QString>("chosenId"); // empty: the save is refused
        QTest::newRow("first entry at start") << -1 << QString() << "2025010100000011";
        QTest::newRow("second plot of a shared name") << 1 << QString() << "2025010100000012";
        QTest::newRow("a unique name") << 2 << QString() << "2025010100000013";
        QTest::newRow("a unique name typed") << -1 << "南园" << "2025010100000013";
        QTest::newRow("an entry typed as listed") << -1 << "东园（嘎啦，2023-04-05）" << "2025010100000012";
        QTest::newRow("a shared name typed") << 2 << "东园" << "";
        QTest::newRow("a name nobody has") << -1 << "西园" << "";
    }
    void plotLookUp()
    {
        QFETCH(int, picked);
        QFETCH(QString, typed);
        QFETCH(QString, chosenId);
        TestDatabase db;
        FakeUi ui;
        insertRow(db, Kind::YD, {"2025010100000011", "东园", 2.5, "壤土", "红富士", 120.0, 0.0, 0.0, 0.0, "2022-03-01", ""});
        insertRow(db, Kind::YD, {"2025010100000012", "东园", 4.0, "壤土", "嘎啦", 60.0, 0.0, 0.0, 0.0, "2023-04-05", ""});
        insertRow(db, Kind::YD, {"2025010100000013", "南园", 1.0, "壤土", "国光", 30.0, 0.0, 0.0, 0.0, "2022-01-01", ""});
        EntryForm form(Kind::QT);
        QComboBox *names = combo(form, "Combo1_1");
        QCOMPARE(items(names), (QStringList{"东园（红富士，2022-03-01）", "东园（嘎啦，2023-04-05）", "南园"}));
        // The item data holds the plot's record ID.
        QCOMPARE(names->itemData(1).toString(), QStringLiteral("2025010100000012"));
        // The detail boxes are filled from the chosen plot and cannot be edited; Combo1_0 is
        // hidden.
        for (const char *detail : {"Combo1_0", "Combo1_2", "Combo1_3", "Combo1_4"})
            QVERIFY(!combo(form, detail)->isEnabled());
        QVERIFY(combo(form, "Combo1_0")->isHidden());
        if (picked >= 0) {
            names->setCurrentIndex(picked);
            emit names->activated(picked);
        }
        if (!typed.isNull()) {
            // The focus and editingFinished() make the form resolve the typed text as a user's
            // typing would.
            names->setFocus();
            names->setEditText(typed);
            emit names->lineEdit()->editingFinished();
        }
        // Fills the remaining fields as name/value pairs, so only the plot choice can fail.
        putAll(form, {"txtName", "修剪", "txtNY", "冬季修剪", "ComStartDate", "2025-01-02", "txtTS", "2",
                      "ComEndDate", "2025-01-03"});
        form.save();
        if (chosenId.isEmpty()) {
            QCOMPARE(ui.messageTexts(), QStringList{"请选择园地！"});
            QCOMPARE(form.focusWidget(), names);
            QCOMPARE(names->currentText(), typed); // the typed text stays for the user to mend
            QCOMPARE(db.count("qtb"), 0);
            return;
        }
        QCOMPARE(ui.messageTexts(), QStringList{"保存成功！"});
        // The copied plot columns in the saved record must equal those of the chosen plot.
        const auto stored = db.rows("select qtydid, qtydName, qtydpz, qtydmz, qtydsl from qtb");
        const auto plot = db.rows("select ydid, ydName, ydpz, ydmz, ydsl from ydb where ydid = ?", {chosenId});
        QCOMPARE(stored, plot);
    }

    // The choosers list names by pinyin, as a Chinese reader looks them up (code points would put 东 first
    // and 白 last); "2号" comes before "10号".
    void choosersListNamesByPinyin_data()
    {
        QTest::addColumn<Kind>("form");
        QTest::addColumn<QString>("chooser");
        QTest::addColumn<Kind>("listed");
        QTest::newRow("plots") << Kind::QT << "Combo1_1" << Kind::YD;
        QTest::newRow("fertilizers") << Kind::SF << "Combo2_1" << Kind::FL;
        QTest::newRow("pesticides") << Kind::SY << "Combo2_1" << Kind::NY;
        QTest::newRow("workers") << Kind::GZ << "Combo1_1" << Kind::GR;
    }
    void choosersListNamesByPinyin()
    {
        QFETCH(Kind, form);
        QFETCH(QString, chooser);
        QFETCH(Kind, listed);
        TestDatabase db;
        FakeUi ui;
        const QStringList stored{"东园", "张园", "10号园", "安园", "李园", "白园", "2号园"};
        // The other forms need a plot to open. It gets ID …99, apart from the IDs …10 to …16 used
        // for the listed names.
        if (listed != Kind::YD)
            addPlot(db, "2025010100000099", "东园", 1, "红富士", 10);
        for (int i = 0; i < stored.size(); ++i) {
            const QString id = QStringLiteral("20250101000000%1").arg(i + 10);
            if (listed == Kind::YD)
                addPlot(db, id, stored[i], 1, "红富士", 10);
            else if (listed == Kind::FL)
                addFertilizer(db, id, stored[i], 2, 10);
            else if (listed == Kind::NY)
                addPesticide(db, id, stored[i], 2, 10);
            else
                insertRow(db, Kind::GR, {id, stored[i], "1380000000" + QString::number(i), 150.0, 0.0, "", "",
                                         "在职", "2025-01-01", ""});
        }
        session().entryMode(form) = 1;
        EntryForm entry(form);
        // Numbered names come first in numeric order, then the rest by pinyin: an, bai, dong, li,
        // zhang.
        QCOMPARE(items(combo(entry, chooser)), (QStringList{"2号园", "10号园", "安园", "白园", "东园", "李园", "张园"}));
        QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.messageTexts().join('\n')));
    }

    void materialLookUpTellsPurchasesApart()
    {
        TestDatabase db;
        FakeUi ui;
        addPlot(db, "2025010100000011", "东园", 2.5, "红富士", 120);
        insertRow(db, Kind::FL, {"2025010100000021", "尿素", "无机肥料", "山东", 100.0, 2.5, 250.0, "", "2025-04-02", ""});
        // Two purchases of the same fertilizer are told apart by origin and date in the list.
        insertRow(db, Kind::FL, {"2025010100000022", "尿素", "无机肥料", "河北", 50.0, 3.0, 150.0, "", "2025-05-06", ""});
        EntryForm form(Kind::SF);
        QComboBox *names = combo(form, "Combo2_1");
        QCOMPARE(items(names), (QStringList{"尿素（山东，2025-04-02）", "尿素（河北，2025-05-06）"}));
        names->setCurrentIndex(1);
        emit names->activated(1);
        // Choosing the second purchase takes its price of 3. Ten units make 30, and the saved
        // record carries that purchase's ID.
        QCOMPARE(form.fieldText("Combo2_2"), QStringLiteral("3"));
        putAll(form, {"txtSL", "10", "ComDate", "2025-06-01"});
        form.save();
        QCOMPARE(ui.messageTexts(), QStringList{"保存成功！"});
        QCOMPARE(db.rows("select sfflid, sfflName, sffldj, sfje from sfb"),
                 (QList<QVariantList>{{"2025010100000022", "尿素", 3.0, 30.0}}));
    }

    void missingMasters_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("withPlot");
        QTest::addColumn<QString>("message");
        QTest::newRow("fertilizing, no plot") << Kind::SF << false << "请先进行园地信息登记！";
        QTest::newRow("spraying, no plot") << Kind::SY << false << "请先进行园地信息登记！";
        // The plot is checked first, so a form that also needs a material reports the missing plot
        // when both are missing.
        QTest::newRow("other work, no plot") << Kind::QT << false << "请先进行园地信息登记！";
        QTest::newRow("income, no plot") << Kind::SR << false << "请先进行园地信息登记！";
        QTest::newRow("fertilizing, no fertilizer") << Kind::SF << true << "请先进行肥料信息登记！";
        QTest::newRow("spraying, no pesticide") << Kind::SY << true << "请先进行农药信息登记！";
    }
    void missingMasters()
    {
        QFETCH(Kind, kind);
        QFETCH(bool, withPlot);
        QFETCH(QString, message);
        TestDatabase db;
        FakeUi ui;
        if (withPlot)
            addPlot(db, "2025010100000011", "东园", 2.5, "红富士", 120);
        EntryForm form(kind);
        QCOMPARE(ui.messageTexts(), QStringList{message});
        QCOMPARE(ui.lastMessage().icon, Ui::Icon::Exclamation);
        // With a master missing the form opens, but save and delete are disabled and the title is
        // the bare caption. The plot box shows the first plot when one exists.
        QVERIFY(!button(form, "CmdSave")->isEnabled());
        QVERIFY(!button(form, "CmdDel")->isEnabled());
        QCOMPARE(form.windowTitle(), Kinds::info(kind).baseCaption);
        QCOMPARE(form.fieldText("Combo1_1"), withPlot ? QStringLiteral("东园") : QString());
    }

    void modifyModeFixesPlotAndMaterial()
    {
        TestDatabase db;
        FakeUi ui;
        addPlot(db, "2025010100000011", "东园", 2.5, "红富士", 120);
        addFertilizer(db, "2025010100000021", "尿素", 2.5, 100);
        insertRow(db, Kind::SF, {"2025060100000010", "2025010100000011", "东园", 2.5, "红富士", 120.0, "2025010100000021",
                                 "尿素", 100.0, 2.5, 250.0, 10.0, 25.0, "2025-06-01", ""});
        // The modify request must come before the form is built, because the form loads the record
        // when it is built.
        session().requestModify(Kind::SF, "2025060100000010");
        EntryForm form(Kind::SF);
        QVERIFY(ui.messages.isEmpty()); // no look-up of names in modify mode
        QCOMPARE(items(combo(form, "Combo1_1")), QStringList{"东园"});
        QCOMPARE(form.fieldText("Combo1_3"), QStringLiteral("2.5")); // no unit words
        QCOMPARE(form.fieldText("Combo2_4"), QStringLiteral("250"));
        // The plot and material boxes hold only the stored values and are read-only.
        for (const char *name : {"Combo1_1", "Combo1_2", "Combo1_3", "Combo1_4", "Combo2_1", "Combo2_2", "Combo2_3", "Combo2_4"})
            QVERIFY2(combo(form, name)->lineEdit()->isReadOnly(), name);
        // In modify mode the stored amount is shown with two decimals, "25.00", while add mode
        // shows "25".
        QCOMPARE(form.fieldText("txtJE"), QStringLiteral("25.00"));
    }

    void validationOrder_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QList<Step>>("steps");
        // Steps are listed in the order save checks them. A field may appear twice: first empty,
        // then holding a text that is not valid. Non-date texts such as "x" only fill a date so
        // that it is no longer empty; the next step replaces them.
        QTest::newRow("YD") << Kind::YD
                            << QList<Step>{{"txtName", "", "东园"}, {"txtPZ", "", "红富士"}, {"ComDate", "", "x"},
                                           {"ComDate", "2025-02-30", "2025-02-28"}};
        QTest::newRow("FL") << Kind::FL
                            << QList<Step>{{"txtName", "", "尿素"}, {"ComZL", "复合肥", " 有机肥料 "}, {"ComDate", "", "x"},
                                           {"ComDate", "下周", "2025-02-28"}};
        QTest::newRow("NY") << Kind::NY
                            << QList<Step>{{"txtName", "", " "}, {"ComZL", "", "杀螨剂"}, {"ComDate", "", "x"},
                                           {"ComDate", "2025-13-01", "2025-02-28"}};
        QTest::newRow("SF") << Kind::SF
                            << QList<Step>{{"Combo1_1", "", "东园"}, {"Combo2_1", "", "尿素"}, {"txtSL", "", "3"},
                                           {"ComDate", "", "x"}, {"ComDate", "x", "2025-02-28"}};
        QTest::newRow("SY") << Kind::SY
                            << QList<Step>{{"Combo1_1", "", "东园"}, {"Combo2_1", "", "吡虫啉"}, {"txtSL", "", "3"},
                                           {"ComDate", "", "x"}, {"ComDate", "x", "2025-02-28"}};
        QTest::newRow("QT") << Kind::QT
                            << QList<Step>{{"Combo1_1", "", "东园"}, {"txtName", "", "修剪"}, {"txtNY", "", "剪枝"},
                                           {"ComStartDate", "", "x"}, {"txtTS", "", "2"}, {"ComEndDate", "", "y"},
                                           {"ComStartDate", "x", "2025-03-02"}, {"ComEndDate", "y", "2025-03-01"}};
        QTest::newRow("SR") << Kind::SR
                            << QList<Step>{{"Combo1_1", "", "东园"}, {"txtName", "", "卖果"}, {"txtJE", "", "0"},
                                           {"ComDate", "", "x"}, {"ComDate", "x", "2025-02-28"}};
        QTest::newRow("GR") << Kind::GR
                            << QList<Step>{{"txtName", "", "王五"}, {"ComJJDW", "件", "筐"}, {"ComZT", "离职", "在职"},
                                           {"ComDate", "", "x"}, {"ComDate", "x", "2025-02-28"}};
        QTest::newRow("YG") << Kind::YG
                            << QList<Step>{{"Combo1_1", "", "东园"}, {"Combo2_1", "", "李四"}, {"ComName", "", "修剪"},
                                           {"ComDate", "", "x"}, {"ComDate", "x", "2025-02-28"}, {"txtTS", "", "1.5"},
                                           {"txtTS", "1.5", "1"}, {"ComPC", "东园-20250301-01", ""}};
        QTest::newRow("GZ") << Kind::GZ
                            << QList<Step>{{"Combo1_1", "", "李四"}, {"ComLB", "借款", "预支"}, {"txtJE", "", "0"},
                                           {"txtJE", "0", "100.005"}, {"txtJE", "100.005", "100.01"},
                                           {"ComDate", "", "x"}, {"ComDate", "x", "2025-02-28"}};
        QTest::newRow("JH") << Kind::JH
                            << QList<Step>{{"Combo1_1", "", "东园"}, {"ComLX", "打药", "用药"}, {"ComDate", "", "x"},
                                           {"ComDate", "x", "2025-02-28"}, {"ComZT", "做完", "完成"}};
    }
    void validationOrder()
    {
        QFETCH(Kind, kind);
        QFETCH(QList<Step>, steps);
        TestDatabase db;
        FakeUi ui;
        addPlot(db, "2025010100000011", "东园", 2.5, "红富士", 120);
        addFertilizer(db, "2025010100000021", "尿素", 2.5, 100);
        addPesticide(db, "2025010100000031", "吡虫啉", 2.5, 10);
        insertRow(db, Kind::GR, {"2025010100000041", "李四", "13800000001", 120.0, 3.0, "筐", "", "在职", "2025-01-01", ""});
        EntryForm form(kind);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The expected steps come from the form's own description, so the rows must match it in
        // count, message, icon and field.
        const QList<Entry::ValidationStep> &expected = Entry::description(kind).validation;
        QCOMPARE(steps.size(), expected.size());
        for (int i = 0; i < steps.size(); ++i) {
            // Earlier fields already hold good texts, so this save stops at step i.
            put(form, steps[i].field, QString::fromUtf8(steps[i].bad));
            // Clears the messages so that only this save's messages are counted.
            ui.clear();
            form.save();
            QCOMPARE(ui.messageTexts(), QStringList{expected[i].message});
            QCOMPARE(ui.lastMessage().icon, expected[i].icon);
            QCOMPARE(QString::fromUtf8(steps[i].field), expected[i].field);
            // The focus is put on the field (a date field hands it at once to its neighbour and opens the picker).
            const bool date = QByteArray(steps[i].field).contains("Date");
            if (!date) {
                QCOMPARE(QApplication::focusWidget(), form.field(expected[i].field));
            } else {
                // The picker opens after the date field takes the focus, so QTRY waits for it. It
                // hands back the same bad text, leaving the field unchanged.
                ui.pickedDates.enqueue(QString::fromUtf8(steps[i].bad));
                QTRY_COMPARE(ui.datePicks.size(), 1);
                ui.datePicks.clear();
            }
            put(form, steps[i].field, QString::fromUtf8(steps[i].good));
        }
        ui.clear();
        form.save();
        QCOMPARE(ui.messageTexts(), QStringList{"保存成功！"});
        // These kinds already hold one seeded row, so a successful save makes two.
        const bool seeded = kind == Kind::YD || kind == Kind::FL || kind == Kind::NY || kind == Kind::GR;
        QCOMPARE(db.count(Kinds::info(kind).table), seeded ? 2 : 1);
    }

    void datePickerOpensOnFocus_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("dateField");
        QTest::addColumn<QString>("neighbour");
        QTest::newRow("plot date") << Kind::YD << "ComDate" << "txtMemo";
        QTest::newRow("purchase date") << Kind::FL << "ComDate" << "txtMemo";
        QTest::newRow("work start") << Kind::QT << "ComStartDate" << "txtTS";
        QTest::newRow("work end") << Kind::QT << "ComEndDate" << "txtFY";
    }
    void datePickerOpensOnFocus()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, dateField);
        QFETCH(QString, neighbour);
        TestDatabase db;
        FakeUi ui;
        addPlot(db, "2025010100000011", "东园", 2.5, "红富士", 120);
        EntryForm form(kind);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The picker must receive this text and be placed at pickerPosition().
        put(form, dateField, "2025-01-02");
        ui.pickedDates.enqueue("2025-03-04");
        form.field(dateField)->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(ui.datePicks.size(), 1);
        QCOMPARE(ui.datePicks[0].oriDate, QStringLiteral("2025-01-02"));
        QCOMPARE(ui.datePicks[0].position, form.pickerPosition(form.field(dateField)));
        QCOMPARE(form.fieldText(dateField), QStringLiteral("2025-03-04"));
        // Once the date is chosen, the focus moves on to the neighbour so that the picker does not
        // open again.
        QCOMPARE(QApplication::focusWidget(), form.field(neighbour));
        // Closing the picker without a choice leaves the text as it was.
        form.field(dateField)->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(ui.datePicks.size(), 2);
        QCOMPARE(form.fieldText(dateField), QStringLiteral("2025-03-04"));
    }

    void enterMovesOnAndBreaksMemoLines()
    {
        TestDatabase db;
        FakeUi ui;
        EntryForm form(Kind::FL);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.field("txtCD")->setFocus();
        // Enter moves the focus to the next field, txtCD to txtSL to txtDJ, and keeps the typed
        // text.
        QTest::keyClick(form.field("txtCD"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), form.field("txtSL"));
        QTest::keyClicks(form.field("txtSL"), "5");
        QTest::keyClick(form.field("txtSL"), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), form.field("txtDJ"));
        QCOMPARE(form.fieldText("txtSL"), QStringLiteral("5"));
        auto *memo = qobject_cast<QPlainTextEdit *>(form.field("txtMemo"));
        memo->setFocus();
        QTest::keyClicks(memo, "ab");
        // In the memo, Enter breaks the line and the focus then leaves the memo.
        QTest::keyClick(memo, Qt::Key_Return);
        QCOMPARE(memo->toPlainText(), QStringLiteral("ab\n"));
        QVERIFY(QApplication::focusWidget() != memo);
        // Enter never acts as a button: the entry mode stays 0, and the form stays open with no
        // result.
        QCOMPARE(session().entryMode(Kind::FL), 0); // Enter pressed no button
        QCOMPARE(form.result(), 0);
        QVERIFY(form.isVisible());
    }

    void layoutNamesAndBuddies_data()
    {
        QTest::addColumn<Kind>("kind");
        for (Kind kind : AllKinds)
            QTest::newRow(qPrintable(kindCode(kind))) << kind;
    }
    void layoutNamesAndBuddies()
    {
        QFETCH(Kind, kind);
        TestDatabase db;
        FakeUi ui;
        EntryForm form(kind);
        QCOMPARE(form.objectName(), Kinds::info(kind).entryForm);
        QCOMPARE(button(form, "CmdDel")->text(), QStringLiteral("删除(&D)"));
        QCOMPARE(button(form, "CmdSave")->text(), QStringLiteral("保存(&S)"));
        QCOMPARE(button(form, "CmdCancel")->text(), QStringLiteral("取消(&C)"));
        // No button is default or auto-default, so Enter cannot click one.
        for (auto *b : form.findChildren<QPushButton *>())
            QVERIFY(!b->autoDefault() && !b->isDefault());
        // A hidden field has no label. A visible one has the label "lbl" plus its name as its
        // buddy, with the description's text. A line edit's maximum length comes from the
        // description, or is Qt's default of 32767 when the description gives 0.
        for (const Entry::FieldDescription &f : Entry::description(kind).fields) {
            if (f.hidden) {
                QVERIFY(form.field(f.name) && form.field(f.name)->isHidden());
                QVERIFY(!form.findChild<QLabel *>("lbl" + f.name));
                continue;
            }
            auto *label = form.findChild<QLabel *>("lbl" + f.name);
            QVERIFY2(label && label->buddy() == form.field(f.name), qPrintable(f.name));
            QCOMPARE(label->text(), f.label);
            if (auto *l = qobject_cast<QLineEdit *>(form.field(f.name)))
                QCOMPARE(l->maxLength(), f.maxLength > 0 ? f.maxLength : 32767);
        }
        // Kinds that copy a plot label the four plot detail boxes.
        if (Kinds::copiesPlot(kind))
            for (int i = 1; i < 5; ++i)
                QVERIFY(form.findChild<QLabel *>("lblCombo1_" + QString::number(i))->buddy() == form.field("Combo1_" + QString::number(i)));
        // A kind with a list of kinds fills ComZL with it and preselects the first entry.
        if (!Kinds::info(kind).kindList.isEmpty()) {
            QCOMPARE(items(combo(form, "ComZL")), Kinds::info(kind).kindList);
            QCOMPARE(form.fieldText("ComZL"), Kinds::info(kind).kindList.first());
        }
        auto *memo = qobject_cast<QPlainTextEdit *>(form.field("txtMemo"));
        // The memo keeps at most 500 characters, so 600 set become 500.
        memo->setPlainText(QString(600, QLatin1Char('x')));
        QCOMPARE(memo->toPlainText().size(), 500);
        // Rejecting the form leaves the entry mode at 1.
        form.reject();
        QCOMPARE(session().entryMode(kind), 1);
    }

    void menusOpenTheFormsToAdd_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<Kind>("kind");
        // Each menu action name opens the entry form of its kind.
        QTest::newRow("AddTXL") << "AddTXL" << Kind::YD;
        QTest::newRow("addfl") << "addfl" << Kind::FL;
        QTest::newRow("addny") << "addny" << Kind::NY;
        QTest::newRow("addsf") << "addsf" << Kind::SF;
        QTest::newRow("addsy") << "addsy" << Kind::SY;
        QTest::newRow("addqt") << "addqt" << Kind::QT;
        QTest::newRow("addsr") << "addsr" << Kind::SR;
    }
    void menusOpenTheFormsToAdd()
    {
        QFETCH(QString, entry);
        QFETCH(Kind, kind);
        TestDatabase db;
        FakeUi ui;
        addPlot(db, "2025010100000011", "东园", 2.5, "红富士", 120);
        addFertilizer(db, "2025010100000021", "尿素", 2.5, 100);
        addPesticide(db, "2025010100000031", "吡虫啉", 2.5, 10);
        // An administrator, so the menus are open to this user.
        session().CurrentUserID = "admin";
        session().CurrentUserRight = AdministratorRight;
        session().entryMode(kind) = 2; // left over: the menu opens to add all the same
        frmMain main;
        QString caption;
        bool modal = false;
        // Stands in for running the dialog: it records the title and whether the main window is
        // the parent, then rejects at once.
        ui.onDialog = [&](QDialog *dialog) {
            caption = dialog->windowTitle();
            modal = dialog->parentWidget() == &main;
            return int(QDialog::Rejected);
        };
        main.menuEntry(entry)->trigger();
        // Exactly one dialog runs: the kind's entry form, with "添加" after its caption, parented on
        // the main window. No message appears, because every master record exists.
        QCOMPARE(ui.dialogsRun, QStringList{Kinds::info(kind).entryForm});
        QCOMPARE(caption, Kinds::info(kind).baseCaption + "添加");
        QVERIFY(modal);
        QVERIFY(ui.messages.isEmpty());
    }
};

QTEST_MAIN(TestEntryForms)
#include "tst_entry_forms.moc"
