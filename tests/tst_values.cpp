// Values come back as they went in: numbers without exponents, untouched fields saved exactly, number
// fields that hold no number refused, texts cut on character boundaries, dates in one form, and typed
// query texts matched literally.
#include "data/browsekinds.h"
#include "data/gateway.h"
#include "data/kinds.h"
#include "data/numbers.h"
#include "data/schema.h"
#include "entry/entryform.h"
#include "entry/values.h"
#include "entrytest.h"
#include "fakeui.h"
#include "shell/session.h"
#include "testdatabase.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>
#include <cmath>

using Entry::EntryForm;
using EntryTest::insertRow;
using EntryTest::put;
using EntryTest::putAll;

// Checks that the entry form, number formatting, text cutting and query building keep what was
// saved or shown the same as what went in, using a test database and a fake UI. Each test makes
// its own TestDatabase and FakeUi, fills an EntryForm through the EntryTest helpers, saves, and
// then reads back either the stored row or the messages the fake UI collected. Modify tests insert
// a row and call session().requestModify before building the form, so the form opens on that
// record. The metatype declaration lets Kind be used as a column in data-driven tests.
Q_DECLARE_METATYPE(Kind)

namespace {

// Field texts of a valid plot and fertilizer purchase.
QStringList validFields(Kind kind)
{
    // Field names and texts alternate in the pairs that putAll expects; any kind other than YD
    // gets the second list.
    if (kind == Kind::YD)
        return {"txtName", "西园", "txtPZ", "嘎啦", "txtSL", "80", "txtDJ", "2.5", "ComDate", "2025-03-01"};
    return {"txtName", "复合肥", "ComZL", "混合肥料", "txtSL", "12.5", "txtDJ", "4", "ComDate", "2025-04-02"};
}

// The numbers that rounding, exponents and two-decimal display used to change.
const QList<double> &awkwardNumbers()
{
    // The list is static, so it is built once; awkwardRow cycles through it by index, so number
    // columns after the seventh reuse values from the start.
    static const QList<double> values{1e-8, 0.00001, 3.4995, 1e20, 3.141592653589793, 0.1 + 0.2, 1234567.255};
    return values;
}

// A whole stored record of the kind: every number column holds one of the awkward numbers, every text a
// text of its own, dates and kinds what validation asks for. IDs of copied records are plain IDs.
QVariantList awkwardRow(Kind kind)
{
    const Kinds::KindInfo &info = Kinds::info(kind);
    const QList<Schema::Column> &columns = Schema::table(info.table).columns;
    // Column 0 is the record's own ID and is set here rather than by the Id case, which is why the
    // loop starts at column 1.
    QVariantList row{QStringLiteral("2020020202020299")};
    int number = 0;
    for (int c = 1; c < columns.size(); ++c) {
        const Schema::Column &column = columns[c];
        switch (column.type) {
        case Schema::ColumnType::Number:
            // number counts only number columns, so the first gets 1e-8, the second 0.00001, and
            // the eighth wraps back to 1e-8.
            row << awkwardNumbers()[number++ % awkwardNumbers().size()];
            break;
        case Schema::ColumnType::Date:
        case Schema::ColumnType::DateText:
            // The month and the last digit of the day both come from c % 9 + 1: column 3 gives
            // 2025-04-14 and column 9 gives 2025-01-11.
            row << QStringLiteral("2025-0%1-1%1").arg(c % 9 + 1);
            break;
        case Schema::ColumnType::Id:
            // Column 5 gives 2024010100000015.
            row << QStringLiteral("20240101000000%1").arg(10 + c);
            break;
        default:
            // Other texts carry their column number, so a value landing in the wrong column shows
            // up in the failure message.
            if (column.name.compare(info.kindColumn, Qt::CaseInsensitive) == 0)
                row << info.kindList.last();
            else
                row << QStringLiteral("文字%1").arg(c);
        }
    }
    return row;
}

QVariantList storedRow(TestDatabase &db, Kind kind)
{
    const auto rows = db.rows(Kinds::info(kind).selectAll);
    // Any count other than one gives an empty list, so a missing or duplicated record fails the
    // callers' size checks instead of passing a stray row on.
    return rows.size() == 1 ? rows.first() : QVariantList{};
}

} // namespace

class TestValues : public QObject {
    Q_OBJECT
private slots:
    void numbersShowWithoutExponentAndReadBack_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("tiny") << 1e-8 << "0.00000001";
        QTest::newRow("small") << 0.00001 << "0.00001";
        QTest::newRow("large") << 1.23e19 << "12300000000000000000";
        QTest::newRow("1e20") << 1e20 << "100000000000000000000";
        // Sixteen significant digits are shown as fifteen, which is why the read-back check
        // compares with the text's double and not with the input.
        QTest::newRow("16 digits shown as 15") << 3.141592653589793 << "3.14159265358979";
        QTest::newRow("binary fraction") << 0.1 + 0.2 << "0.3";
        QTest::newRow("negative tiny") << -2.5e-7 << "-0.00000025";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("whole") << 120.0 << "120";
    }
    void numbersShowWithoutExponentAndReadBack()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        const QString shown = Numbers::toText(value);
        QCOMPARE(shown, text);
        // Reading what is shown gives the value shown, to the last digit.
        QCOMPARE(Numbers::leadingNumber(shown), text.toDouble());
        QVERIFY(Numbers::isNumber(shown));
        // An exponent written by some other program is read whole, not stopped at its "e".
        QCOMPARE(Numbers::leadingNumber(QString::number(value, 'g', 17)), value);
    }

    void amountOfATinyPriceIsTheProduct()
    {
        TestDatabase db;
        FakeUi ui;
        EntryForm form(Kind::FL);
        putAll(form, validFields(Kind::FL));
        // These override the quantity and price from validFields, so the amount is 1 × 0.00000001;
        // the form fills txtJE itself, without an exponent.
        putAll(form, {"txtSL", "1", "txtDJ", "0.00000001"});
        QCOMPARE(form.fieldText("txtJE"), QStringLiteral("0.00000001"));
        form.save();
        QCOMPARE(ui.messageTexts(), QStringList{"保存成功！"});
        // The stored amount must equal 1e-8 exactly, not a value rounded for display.
        QCOMPARE(db.rows("select flje from flb").value(0).value(0).toDouble(), 1e-8);
    }

    void unchangedModifyStoresWhatWasStored_data()
    {
        QTest::addColumn<Kind>("kind");
        // One row per kind in AllKinds, named by its code.
        for (Kind kind : AllKinds)
            QTest::newRow(qPrintable(kindCode(kind))) << kind;
    }
    void unchangedModifyStoresWhatWasStored()
    {
        QFETCH(Kind, kind);
        TestDatabase db;
        FakeUi ui;
        const QVariantList before = awkwardRow(kind);
        insertRow(db, kind, before);
        // The request is made before the form is constructed, so the form opens on the inserted
        // record; saving it untouched must report a modification.
        session().requestModify(kind, before[0].toString());
        {
            // The inner block ends the form's life before the row is read back.
            EntryForm form(kind);
            form.save();
            QCOMPARE(ui.messageTexts(), QStringList{"修改成功！"});
        }
        const QVariantList after = storedRow(db, kind);
        QCOMPARE(after.size(), before.size());
        QCOMPARE(after[0], before[0]); // the record keeps its ID
        const QStringList names = Schema::columnNames(Kinds::info(kind).table);
        for (int c = 1; c < before.size(); ++c) {
            // Numbers are compared as doubles, so a value such as 1e20 matches whatever
            // representation it comes back in; everything else is compared as text.
            const bool same = before[c].typeId() == QMetaType::Double
                                  ? after[c].toDouble() == before[c].toDouble()
                                  : after[c].toString() == before[c].toString();
            QVERIFY2(same, qPrintable(QStringLiteral("%1: %2 became %3")
                                          .arg(names[c], before[c].toString(), after[c].toString())));
        }
    }

    void editedFieldIsReadFromItsText()
    {
        // The "#,###.00" fertilizing amount: edited, it is read from its text, group separators skipped.
        TestDatabase db;
        FakeUi ui;
        const QVariantList before = awkwardRow(Kind::SF);
        insertRow(db, Kind::SF, before);
        session().requestModify(Kind::SF, before[0].toString());
        EntryForm form(Kind::SF);
        // Column 12 is shown in txtJE with group separators and two decimals, so this displayed
        // text differs from the awkward number stored there.
        QCOMPARE(form.fieldText("txtJE"), Numbers::toGroupedTwoDecimals(before[12].toDouble()));
        form.setFieldText("txtJE", QStringLiteral("1,234.5"));
        form.save();
        // Only the edited field is parsed again: the text 1,234.5 is stored as 1234.5.
        QCOMPARE(storedRow(db, Kind::SF).value(12).toDouble(), 1234.5);
    }

    // Text set past the key filters (as an assistive tool can) that is not a number is refused at save,
    // naming the field, and nothing is stored.
    void numberFieldsHoldingNoNumberAreRefused_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("letters in an area") << Kind::YD << "txtMZ" << "abc" << "园地面积应输入数字！";
        // 3.5 is a number but not a whole one, so the refusal message asks for an integer instead.
        QTest::newRow("a fraction of trees") << Kind::YD << "txtSL" << "3.5" << "种植数量应输入整数！";
        QTest::newRow("two points in a price") << Kind::FL << "txtDJ" << "1.2.3" << "单价应输入数字！";
        QTest::newRow("a number then letters") << Kind::FL << "txtSL" << "12kg" << "数量应输入数字！";
    }
    void numberFieldsHoldingNoNumberAreRefused()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        TestDatabase db;
        FakeUi ui;
        EntryForm form(kind);
        putAll(form, validFields(kind));
        auto *line = qobject_cast<QLineEdit *>(form.field(field));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(line);
        QVERIFY(accessible && accessible->editableTextInterface());
        // This replaces the whole current text, from position 0 to its length.
        accessible->editableTextInterface()->replaceText(0, int(line->text().size()), text);
        // If the replacement did not take, the text is set directly, so save sees the bad text
        // either way.
        if (line->text() != text)
            line->setText(text); // the same text, set as the program would
        form.save();
        QCOMPARE(ui.messageTexts(), QStringList{message});
        QCOMPARE(ui.lastMessage().icon, Ui::Icon::Exclamation);
        // Focus returns to the refused field, and the table stays empty.
        QCOMPARE(form.focusWidget(), line);
        QCOMPARE(db.count(Kinds::info(kind).table), 0);
    }

    void cutsFallOnCharacterBoundaries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("kept");
        const QString nineteen = QStringLiteral("一二三四五六七八九十一二三四五六七八九");
        // Nineteen characters plus an emoji of two UTF-16 units make 21 units; a cut at 20 would
        // split the emoji, so the whole emoji is dropped.
        QTest::newRow("emoji across the limit") << nineteen + QStringLiteral("🍎") << 20 << nineteen;
        // a, b and the emoji's two units fill exactly 4, so the emoji stays and c is cut.
        QTest::newRow("emoji within the limit") << QStringLiteral("ab🍎c") << 4 << QStringLiteral("ab🍎");
        // The fourth unit is the bare e; cutting after it would strip its combining accent, so the
        // cut falls before the e.
        QTest::newRow("accent kept with its letter") << QStringLiteral("cafe\u0301s") << 4 << QStringLiteral("caf");
        QTest::newRow("short text") << QStringLiteral("短") << 20 << QStringLiteral("短");
    }
    void cutsFallOnCharacterBoundaries()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(QString, kept);
        QCOMPARE(Entry::leftWhole(text, length), kept);
    }

    void fieldsAtTheirLimitKeepWholeCharacters()
    {
        TestDatabase db;
        FakeUi ui;
        EntryForm form(Kind::YD);
        putAll(form, validFields(Kind::YD));
        const QString nineteen = QStringLiteral("一二三四五六七八九十一二三四五六七八九");
        auto *name = qobject_cast<QLineEdit *>(form.field("txtName"));
        name->clear();
        name->insert(nineteen);
        name->insert(QStringLiteral("🍎")); // typed or pasted: the field holds 20 units
        // The emoji would take units 20 and 21, so all of it is refused, not just half.
        QCOMPARE(name->text(), nineteen);
        auto *memo = qobject_cast<QPlainTextEdit *>(form.field("txtMemo"));
        // 499 letters plus a two-unit emoji go past the memo's limit, and the emoji is dropped
        // whole, not split.
        memo->setPlainText(QString(499, QLatin1Char('a')) + QStringLiteral("🍎"));
        QCOMPARE(memo->toPlainText(), QString(499, QLatin1Char('a')));
        form.save();
        QCOMPARE(ui.messageTexts(), QStringList{"保存成功！"});
        const QVariantList row = db.rows("select ydName, ydmemo from ydb").value(0);
        QCOMPARE(row.value(0).toString(), nineteen);
        QCOMPARE(row.value(1).toString(), QString(499, QLatin1Char('a')));
    }

    void datesAreStoredInOneForm_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("column");
        QTest::newRow("planting date") << Kind::YD << "ComDate" << "yddate";
        QTest::newRow("fertilizer purchase") << Kind::FL << "ComDate" << "fldate";
        QTest::newRow("fertilizing") << Kind::SF << "ComDate" << "sfdate";
        QTest::newRow("spraying") << Kind::SY << "ComDate" << "sydate";
    }
    void datesAreStoredInOneForm()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, field);
        QFETCH(QString, column);
        TestDatabase db;
        FakeUi ui;
        // Rows with IDs starting 2024 exist before the form opens; the query below excludes them
        // by that prefix, leaving only the newly saved row.
        insertRow(db, Kind::YD, {"2024010100000011", "东园", 2.5, "壤土", "红富士", 120.0, 0.0, 0.0, 0.0, "2024-03-01", ""});
        insertRow(db, Kind::FL, {"2024010100000021", "尿素", "无机肥料", "", 10.0, 2.0, 20.0, "", "2024-04-02", ""});
        insertRow(db, Kind::NY, {"2024010100000031", "吡虫啉", "杀虫剂", "", "瓶", 10.0, 2.0, 20.0, "", "2024-05-03", ""});
        EntryForm form(kind);
        // The other kinds are given only a quantity and an amount here.
        if (kind == Kind::YD || kind == Kind::FL)
            putAll(form, validFields(kind));
        else
            putAll(form, {"txtSL", "10", "txtJE", "5"});
        // Surrounding spaces and a single-digit month and day must come out as 2025-03-01.
        put(form, field, QStringLiteral(" 2025-3-1 "));
        form.save();
        QCOMPARE(ui.messageTexts(), QStringList{"保存成功！"});
        const Kinds::KindInfo &info = Kinds::info(kind);
        const auto rows = db.rows(QStringLiteral("select %1 from %2 where %3 not like '2024%'")
                                      .arg(column, info.table, info.idColumn));
        QCOMPARE(rows.value(0).value(0).toString(), QStringLiteral("2025-03-01"));
    }

    // A "contains" query finds the typed text itself: %, _ and \ are no wildcards.
    void queriesMatchTypedTextLiterally_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        // As a wildcard, % would match every name; only the name that contains it may come back.
        QTest::newRow("percent") << "%" << QStringList{"100%园"};
        QTest::newRow("underscore") << "_" << QStringList{"a_b"};
        // As a pattern, a_b would also match axb.
        QTest::newRow("underscore between letters") << "a_b" << QStringList{"a_b"};
        // The C++ literal holds a single backslash between a and b.
        QTest::newRow("backslash") << "a\\b" << QStringList{"a\\b"};
        QTest::newRow("plain text still found") << "园" << QStringList{"100%园", "东园"};
    }
    void queriesMatchTypedTextLiterally()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        TestDatabase db;
        FakeUi ui;
        int n = 10;
        // IDs run upward from 2024010100000010; axb is there to be caught if an underscore acted
        // as a wildcard.
        for (const char *name : {"100%园", "a_b", "a\\b", "axb", "东园"})
            insertRow(db, Kind::YD, {QStringLiteral("20240101000000%1").arg(n++), QString::fromUtf8(name), 1.0, "",
                                     "富士", 1.0, 0.0, 0.0, 0.0, "2024-03-01", ""});
        const BrowseKinds::Description &plots = BrowseKinds::describe(Kind::YD);
        // The first browse option of the description is used with the typed text as the search.
        const BrowseKinds::Query query = BrowseKinds::buildQuery(plots, plots.options.first(), typed);
        const auto rows = Module1::ExecuteSQL(query.sql, query.parameters);
        QVERIFY(rows);
        QStringList names;
        for (int r = 0; r < rows->RecordCount(); ++r)
            names << rows->text(r, 1);
        names.sort();
        found.sort();
        QCOMPARE(names, found);
    }
};

// Generates the test runner's main; the moc include supplies the Q_OBJECT code for a class that is
// defined in a .cpp file.
QTEST_MAIN(TestValues)
#include "tst_values.moc"
