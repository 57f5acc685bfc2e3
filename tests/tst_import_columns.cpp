// A sheet's headers find their columns: the captions of the program's own exports each land on the column
// they were written from, common variants land on the one field they mean, a field is never taken twice,
// and a layout's key and a remembered match survive the small differences of a sheet saved again.
#include "browse/browseform.h"
#include "data/browsekinds.h"
#include "data/kinds.h"
#include "data/statskinds.h"
#include "entry/entryform_description.h"
#include "formtest.h"
#include "import/columns.h"
#include "recordfixture.h"
#include "shell/csvexport.h"

#include <QSet>
#include <QTableView>
#include <QtTest>

// Registers Kind with Qt's meta-type system so it can serve as a data column in the
// addColumn<Kind> and QFETCH(Kind, …) calls below.
Q_DECLARE_METATYPE(Kind)

namespace {

// Turns a proposal's answer for one header into a column name. A negative fieldOf entry means no
// field was chosen and yields an empty string, which the tests compare against "" for headers left
// for the user. at() asserts that the header index is in range.
QString columnOf(Kind kind, const ImportColumns::Proposal &p, int header)
{
    const int field = p.fieldOf.at(header);
    return field < 0 ? QString() : ImportColumns::fields(kind).at(field).column.name;
}

// The headers an export writes and the column each was written from.
struct Written {
    // Parallel to columns: the header at index i was written from the column at the same index.
    QStringList headers;
    QStringList columns;
};

// Keeps only grid columns with a non-zero width and a non-empty header, appending to both lists
// together so they stay index-aligned.
Written browseExport(Kind kind)
{
    Written w;
    for (const BrowseKinds::GridColumn &c : BrowseKinds::describe(kind).columns) {
        if (c.width != 0 && !c.header.isEmpty()) {
            w.headers << c.header;
            w.columns << c.column;
        }
    }
    return w;
}

// Each export column names its source by position, which indexes the kind's column list in
// Kinds::info, so an out-of-range position would trip at().
Written statsExport(Kind kind)
{
    Written w;
    const StatsKinds::Description &d = StatsKinds::describe(kind);
    for (const StatsKinds::ExportColumn &c : d.exportColumns) {
        w.headers << c.caption;
        w.columns << Kinds::info(kind).columns.at(c.position);
    }
    return w;
}

} // namespace

class ImportColumnsTest : public FormTest {
    Q_OBJECT

private slots:
    void browseCsvFindsItsColumns_data();
    void browseCsvFindsItsColumns();
    void normalisesHeaders_data();
    void normalisesHeaders();
    void fieldsLeaveOutTheIds_data();
    void fieldsLeaveOutTheIds();
    void ownExportsMatchTheirColumns_data();
    void ownExportsMatchTheirColumns();
    void entryLabelsMatchTheirColumns_data();
    void entryLabelsMatchTheirColumns();
    void variantsMatch_data();
    void variantsMatch();
    void duplicatesAndUnknownsAreReported();
    void layoutKey_data();
    void layoutKey();
    void mappingRoundTrip();
    void refusesForeignMappings_data();
    void refusesForeignMappings();
};

// One row per kind, named by its kind code.
void ImportColumnsTest::browseCsvFindsItsColumns_data()
{
    QTest::addColumn<Kind>("kind");
    for (Kind kind : AllKinds)
        QTest::newRow(qPrintable(kindCode(kind))) << kind;
}

// A record with a value of its own in every text and number column, exported by the browse grid's
// "导出CSV": every header of the file matches, and the column it matches holds the value under it.
void ImportColumnsTest::browseCsvFindsItsColumns()
{
    QFETCH(Kind, kind);
    const Kinds::KindInfo &info = Kinds::info(kind);
    const QList<Schema::Column> &columns = Schema::table(info.table).columns;
    QVariantMap values;
    // Starts at column 1, so column 0 gets no value. Text and memo columns get "t" plus their
    // index, so column 3 holds "t3". Number columns get the index plus 0.25, so column 3 holds
    // 3.25. Each value differs from every other, so a header matched to the wrong column shows up
    // as a mismatched cell. Other column types get no value here.
    for (int c = 1; c < columns.size(); ++c) {
        if (columns.at(c).type == Schema::ColumnType::Text || columns.at(c).type == Schema::ColumnType::Memo)
            values[columns.at(c).name] = QStringLiteral("t%1").arg(c);
        else if (columns.at(c).type == Schema::ColumnType::Number)
            values[columns.at(c).name] = c + 0.25;
    }
    RecordFixture::insert(*db, kind, QStringLiteral("0000000000000001"), values);

    // Exports through the grid itself, so the headers and cell text are exactly what a user's
    // saved CSV would hold.
    BrowseForm *form = BrowseForm::showForm(kind);
    const QByteArray bytes = Csv::contents(*form->msgList);
    form->unload();
    // Flushes deferred deletions so anything unload schedules with deleteLater is destroyed before
    // the next data row opens another form.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QString text = QString::fromUtf8(bytes);
    // A leading byte-order mark would otherwise stick to the first header and stop it from
    // matching.
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    // SkipEmptyParts drops the empty piece after the final CRLF. The file must then hold exactly
    // the header line and the one inserted record.
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    // A plain comma split is enough because none of the values written above contains a comma or a
    // quote.
    const QStringList headers = lines.at(0).split(u',');
    const QStringList cells = lines.at(1).split(u',');
    QCOMPARE(cells.size(), headers.size());
    QVERIFY(headers.size() >= 3);

    const ImportColumns::Proposal p = ImportColumns::propose(kind, headers);
    QVERIFY(p.duplicates.isEmpty());
    QVERIFY2(p.unmatched.isEmpty(), qPrintable(headers.join(u' ')));
    int checked = 0;
    for (int h = 0; h < headers.size(); ++h) {
        const QString column = columnOf(kind, p, h);
        QVERIFY2(!column.isEmpty(), qPrintable(headers.at(h)));
        // A column absent from values gives an invalid QVariant, whose type is neither string nor
        // double, so it falls through to the date branch.
        const QVariant stored = values.value(column);
        if (stored.typeId() == QMetaType::QString) {
            QCOMPARE(cells.at(h), stored.toString());
            ++checked;
        } else if (stored.typeId() == QMetaType::Double) {
            bool ok = false;
            QCOMPARE(cells.at(h).toDouble(&ok), stored.toDouble());
            QVERIFY(ok);
            ++checked;
        } else {
            QCOMPARE(cells.at(h), QStringLiteral("2023-12-31")); // the one date the record holds
        }
    }
    // Requires at least two text or number checks, so a kind cannot pass on date columns alone.
    QVERIFY(checked >= 2);
}

// Each row shows one normalisation rule. Bracketed units are dropped whether the brackets are
// ASCII, full-width or square. Colons and spaces, including the ideographic space, are removed.
// Full-width letters fold to ASCII and are lower-cased. An all-blank header becomes empty.
void ImportColumnsTest::normalisesHeaders_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("expected");
    QTest::newRow("units in brackets") << "园地面积(亩)" << "园地面积";
    QTest::newRow("full-width brackets") << "金额（元）" << "金额";
    QTest::newRow("label colon and spaces") << " 日 工 资: " << "日工资";
    QTest::newRow("full-width colon, ideographic space") << "园地名称\u3000：" << "园地名称";
    QTest::newRow("full-width letters, case") << "ＤＡＴＥ" << "date";
    QTest::newRow("square brackets") << "数量[kg]" << "数量";
    QTest::newRow("blank") << "   " << "";
}

void ImportColumnsTest::normalisesHeaders()
{
    QFETCH(QString, header);
    QFETCH(QString, expected);
    QCOMPARE(ImportColumns::normalise(header), expected);
}

void ImportColumnsTest::fieldsLeaveOutTheIds_data()
{
    QTest::addColumn<Kind>("kind");
    for (Kind kind : AllKinds)
        QTest::newRow(qPrintable(kindCode(kind))) << kind;
}

// A field list must exclude every column the program fills itself. It must also hold each column
// once in table order, and its captions must not be shared between fields.
void ImportColumnsTest::fieldsLeaveOutTheIds()
{
    QFETCH(Kind, kind);
    const QList<ImportColumns::Field> &fields = ImportColumns::fields(kind);
    QVERIFY(!fields.isEmpty());
    const Entry::EntryDescription &entry = Entry::description(kind);
    QSet<QString> programFilled;
    for (const Entry::ColumnSource &s : entry.columns) {
        // Columns filled from widgets whose name ends in "_0", or from hidden fields, count as
        // program-filled and must never be offered for import.
        if (s.widget.endsWith(QStringLiteral("_0")))
            programFilled << s.column.name;
        for (const Entry::FieldDescription &f : entry.fields) {
            if (f.name == s.widget && f.hidden)
                programFilled << s.column.name;
        }
    }
    // A kind that copies a plot must have at least one program-filled column.
    QVERIFY(!programFilled.isEmpty() || !Kinds::copiesPlot(kind));
    QSet<QString> seen;
    // Starting from 0 with a strict comparison means position 0 is never a field, and each later
    // field sits further along the table than the one before it.
    int lastPosition = 0;
    for (const ImportColumns::Field &f : fields) {
        QVERIFY2(f.column.position > 0, qPrintable(f.column.name));
        QVERIFY2(f.column.position > lastPosition, qPrintable(f.column.name)); // table order, each once
        lastPosition = f.column.position;
        QVERIFY2(!programFilled.contains(f.column.name), qPrintable(f.column.name));
        QCOMPARE(Kinds::info(kind).columns.at(f.column.position), f.column.name);
        QVERIFY(!f.caption.isEmpty());
        // Captions carry no colon or space, the characters that normalisation strips from a
        // header.
        QVERIFY2(!f.caption.contains(u':') && !f.caption.contains(u' '), qPrintable(f.caption));
        QVERIFY(!f.captions.isEmpty());
        // No caption names two fields: a header that equals it would be a guess.
        for (const QString &c : f.captions) {
            QVERIFY2(!seen.contains(c), qPrintable(c));
            seen << c;
        }
    }
    // The first field must not be the kind's ID column.
    QCOMPARE(fields.first().column.name == Kinds::info(kind).idColumn, false);
}

// One row per kind for the browse grid's CSV and one per statistics kind for the workbook, so both
// export paths are checked against the columns they were written from.
void ImportColumnsTest::ownExportsMatchTheirColumns_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QStringList>("columns");
    for (Kind kind : AllKinds) {
        const Written w = browseExport(kind);
        QTest::addRow("browse CSV %s", qPrintable(kindCode(kind))) << kind << w.headers << w.columns;
    }
    for (Kind kind : StatsKinds::kinds()) {
        const Written w = statsExport(kind);
        QTest::addRow("statistics workbook %s", qPrintable(kindCode(kind))) << kind << w.headers << w.columns;
    }
}

void ImportColumnsTest::ownExportsMatchTheirColumns()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, headers);
    QFETCH(QStringList, columns);
    // At least three headers, so a nearly empty export cannot pass trivially.
    QVERIFY(headers.size() >= 3);
    const ImportColumns::Proposal p = ImportColumns::propose(kind, headers);
    QCOMPARE(p.fieldOf.size(), headers.size());
    QVERIFY(p.duplicates.isEmpty());
    QVERIFY(p.unmatched.isEmpty());
    for (int h = 0; h < headers.size(); ++h)
        QCOMPARE(columnOf(kind, p, h), columns.at(h));
    // The same headers in another order, with the units moved to full-width brackets, still match.
    QStringList shuffled;
    QStringList expected;
    for (int h = headers.size() - 1; h >= 0; --h) {
        shuffled << QString(headers.at(h)).replace(u'(', u'（').replace(u')', u'）');
        expected << columns.at(h);
    }
    const ImportColumns::Proposal q = ImportColumns::propose(kind, shuffled);
    for (int h = 0; h < shuffled.size(); ++h)
        QCOMPARE(columnOf(kind, q, h), expected.at(h));
}

void ImportColumnsTest::entryLabelsMatchTheirColumns_data()
{
    QTest::addColumn<Kind>("kind");
    for (Kind kind : AllKinds)
        QTest::newRow(qPrintable(kindCode(kind))) << kind;
}

// A sheet headed with the entry form's labels ("园地名称:") fills the columns the form writes.
void ImportColumnsTest::entryLabelsMatchTheirColumns()
{
    QFETCH(Kind, kind);
    const Entry::EntryDescription &entry = Entry::description(kind);
    QStringList headers, columns;
    for (const Entry::ColumnSource &s : entry.columns) {
        for (const Entry::FieldDescription &f : entry.fields) {
            if (f.name == s.widget && !f.hidden && !f.label.trimmed().isEmpty()) {
                headers << f.label;
                columns << s.column.name;
            }
        }
    }
    QVERIFY(!headers.isEmpty());
    const ImportColumns::Proposal p = ImportColumns::propose(kind, headers);
    QVERIFY(p.unmatched.isEmpty());
    QVERIFY(p.duplicates.isEmpty());
    for (int h = 0; h < headers.size(); ++h)
        QCOMPARE(columnOf(kind, p, h), columns.at(h));
}

void ImportColumnsTest::variantsMatch_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("column"); // empty: left for the user

    // Each row gives one kind, one header and the column it should land on. Captions, short forms,
    // English words in any case and bracketed units must all resolve to a single column.
    QTest::newRow("SF 施肥日期") << Kind::SF << "施肥日期" << "sfdate";
    QTest::newRow("SF 日期") << Kind::SF << "日期" << "sfdate";
    QTest::newRow("SF Date") << Kind::SF << "Date" << "sfdate";
    QTest::newRow("SF 施肥时间") << Kind::SF << "施肥时间" << "sfdate";
    QTest::newRow("SF 金额（元）") << Kind::SF << "金额（元）" << "sfje";
    QTest::newRow("SF 数量(公斤)") << Kind::SF << "数量(公斤)" << "sfsl";
    QTest::newRow("SF 用量") << Kind::SF << "用量" << "sfsl";
    QTest::newRow("SF 名称: the plot") << Kind::SF << "名称" << "sfydName";
    QTest::newRow("SF 说明") << Kind::SF << "说明" << "sfmemo";
    QTest::newRow("FL 金额（元）") << Kind::FL << "金额（元）" << "flje";
    QTest::newRow("FL 费用") << Kind::FL << "费用" << "flje";
    QTest::newRow("FL 数量(公斤)") << Kind::FL << "数量(公斤)" << "flsl";
    QTest::newRow("FL 价格") << Kind::FL << "价格" << "fldj";
    QTest::newRow("FL 品名") << Kind::FL << "品名" << "flName";
    QTest::newRow("FL DATE") << Kind::FL << "DATE" << "fldate";
    QTest::newRow("FL Remarks") << Kind::FL << "Remarks" << "flmemo";
    QTest::newRow("NY 时间") << Kind::NY << "时间" << "nydate";
    QTest::newRow("YD 面积（亩）") << Kind::YD << "园地面积（亩）" << "ydmz";
    QTest::newRow("QT 结束时间") << Kind::QT << "结束时间" << "qtenddate";
    QTest::newRow("QT 日期: the first date") << Kind::QT << "日期" << "qtstartdate";
    QTest::newRow("SR 金额") << Kind::SR << "金额" << "srje";
    QTest::newRow("GZ 付款日期") << Kind::GZ << "日期" << "gzdate";
    // What growers head their own sheets with.
    QTest::newRow("GR 手机号") << Kind::GR << "手机号" << "grdh";
    QTest::newRow("GR 手机") << Kind::GR << "手机" << "grdh";
    QTest::newRow("GR 电话") << Kind::GR << "电话" << "grdh";
    QTest::newRow("GR 联系方式") << Kind::GR << "联系方式" << "grdh";
    QTest::newRow("YG 手机号码") << Kind::YG << "手机号码" << "yggrdh";
    QTest::newRow("SR 收入项目") << Kind::SR << "收入项目" << "srname";
    QTest::newRow("SR 项目") << Kind::SR << "项目" << "srname";
    QTest::newRow("QT 作业项目") << Kind::QT << "作业项目" << "qtname";
    QTest::newRow("QT 项目") << Kind::QT << "项目" << "qtname";
    QTest::newRow("YG 工钱") << Kind::YG << "工钱" << "ygje";
    QTest::newRow("YG 件数") << Kind::YG << "件数" << "ygjs";
    QTest::newRow("YG 员工") << Kind::YG << "员工" << "yggrName";
    QTest::newRow("SF 地块") << Kind::SF << "地块" << "sfydName";
    QTest::newRow("YD 亩数") << Kind::YD << "亩数" << "ydmz";
    QTest::newRow("YD 株数") << Kind::YD << "株数" << "ydsl";
    QTest::newRow("FL 厂家") << Kind::FL << "厂家" << "flcd";
    QTest::newRow("FL 类别") << Kind::FL << "类别" << "flzl";
    QTest::newRow("NY 购买地") << Kind::NY << "购买地" << "nydd";
    QTest::newRow("CS 产量(公斤)") << Kind::CS << "产量(公斤)" << "cssl";
    QTest::newRow("CS 批次号") << Kind::CS << "批次号" << "cscode";
    QTest::newRow("CS 采摘人") << Kind::CS << "采摘人" << "csry";
    QTest::newRow("SY 用药量") << Kind::SY << "用药量" << "sysl";
    QTest::newRow("SY 药名") << Kind::SY << "药名" << "synyName";
    // A date of another thing is no guess at this one's.
    QTest::newRow("SF 采收日期") << Kind::SF << "采收日期" << "";
    QTest::newRow("FL unknown") << Kind::FL << "天气" << "";
    QTest::newRow("FL blank") << Kind::FL << "  " << "";
}

void ImportColumnsTest::variantsMatch()
{
    QFETCH(Kind, kind);
    QFETCH(QString, header);
    QFETCH(QString, column);
    // Proposes for a single header, so the result is not affected by competition from other
    // headers.
    const ImportColumns::Proposal p = ImportColumns::propose(kind, {header});
    QCOMPARE(columnOf(kind, p, 0), column);
    // Index 0 must be reported as unmatched exactly when no column is expected and the header is
    // not blank; a blank header is neither matched nor unknown.
    QCOMPARE(p.unmatched.contains(0), column.isEmpty() && !header.trimmed().isEmpty());
}

void ImportColumnsTest::duplicatesAndUnknownsAreReported()
{
    // "购买日期" at 0 takes fldate, so "日期" at 2 finds it taken. "肥料名称" at 1 takes flName before "品名"
    // at 5. "总价(元)" at 6 takes flje before "金额（元）" at 7. "天气" at 3 matches nothing, and the empty
    // header at 4 is skipped.
    const QStringList headers{"购买日期", "肥料名称", "日期", "天气", "", "品名", "总价(元)", "金额（元）", "备注"};
    const ImportColumns::Proposal p = ImportColumns::propose(Kind::FL, headers);
    QCOMPARE(p.fieldOf.size(), headers.size());
    QCOMPARE(columnOf(Kind::FL, p, 0), QString("fldate"));
    QCOMPARE(columnOf(Kind::FL, p, 1), QString("flName"));
    QCOMPARE(columnOf(Kind::FL, p, 2), QString()); // the date is taken: the first header wins
    QCOMPARE(columnOf(Kind::FL, p, 5), QString());
    QCOMPARE(columnOf(Kind::FL, p, 6), QString("flje"));
    QCOMPARE(columnOf(Kind::FL, p, 7), QString());
    QCOMPARE(columnOf(Kind::FL, p, 8), QString("flmemo"));
    // Duplicates and unmatched headers are reported as header indexes in ascending order.
    QCOMPARE(p.duplicates, (QList<int>{2, 5, 7}));
    QCOMPARE(p.unmatched, (QList<int>{3})); // a blank header is no unknown one
}

// The key follows normalisation: case, character width, brackets, colons and trailing blank
// headers do not change it. Header order and a blank header between others do change it. The last
// row makes sure "ab","c" and "a","bc" get different keys, so the key cannot be a plain join of
// the headers.
void ImportColumnsTest::layoutKey_data()
{
    QTest::addColumn<QStringList>("a");
    QTest::addColumn<QStringList>("b");
    QTest::addColumn<bool>("same");
    const QStringList base{"Date", "肥料名称", "金额(元)"};
    QTest::newRow("itself") << base << base << true;
    QTest::newRow("trailing blanks") << base << (base + QStringList{"", "  "}) << true;
    QTest::newRow("letter case") << base << QStringList{"DATE", "肥料名称", "金额(元)"} << true;
    QTest::newRow("width and brackets") << base << QStringList{"ｄａｔｅ ", "肥料名称：", "金额（元）"} << true;
    QTest::newRow("order") << base << QStringList{"肥料名称", "Date", "金额(元)"} << false;
    QTest::newRow("another header") << base << QStringList{"Date", "农药名称", "金额(元)"} << false;
    QTest::newRow("a blank in between") << base << QStringList{"Date", "", "肥料名称", "金额(元)"} << false;
    QTest::newRow("split differently") << QStringList{"ab", "c"} << QStringList{"a", "bc"} << false;
}

void ImportColumnsTest::layoutKey()
{
    QFETCH(QStringList, a);
    QFETCH(QStringList, b);
    QFETCH(bool, same);
    const QString key = ImportColumns::layoutKey(a);
    QVERIFY(!key.isEmpty());
    QCOMPARE(key == ImportColumns::layoutKey(b), same);
    // Calling again with the same headers must give the same key, so a remembered mapping can be
    // found again.
    QCOMPARE(ImportColumns::layoutKey(a), key); // stable between calls
}

void ImportColumnsTest::mappingRoundTrip()
{
    // "天气" matches no field, so the mapping must carry an empty name in its slot to keep the other
    // names aligned with their headers.
    const QStringList headers{"日期", "天气", "肥料名称", "数量(kg)", "单价"};
    const ImportColumns::Proposal p = ImportColumns::propose(Kind::FL, headers);
    const ImportColumns::Mapping m = ImportColumns::mappingOf(Kind::FL, p);
    QCOMPARE(m.columns, (QStringList{"fldate", "", "flName", "flsl", "fldj"}));
    const QString text = ImportColumns::serialise(m);
    // Passes the header count so the restored mapping can be checked against the sheet it will be
    // applied to.
    const std::optional<ImportColumns::Mapping> back = ImportColumns::deserialise(Kind::FL, text, headers.size());
    QVERIFY(back.has_value());
    QCOMPARE(back->columns, m.columns);
}

void ImportColumnsTest::refusesForeignMappings_data()
{
    // Every row must be refused. The rejected cases are: a column of another kind, the record's
    // own ID, a chooser's ID column, a column named twice, a length different from the header
    // count, text that is not a list, list entries that are not strings, unterminated text, and an
    // entry that is not a column name.
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("headerCount");
    QTest::newRow("another kind's column") << Kind::FL << R"(["nyName",""])" << 2;
    QTest::newRow("the record ID") << Kind::FL << R"(["flID",""])" << 2;
    QTest::newRow("a chooser's ID") << Kind::SF << R"(["sfydid","sfdate"])" << 2;
    QTest::newRow("a column twice") << Kind::FL << R"(["flName","flName"])" << 2;
    QTest::newRow("another header count") << Kind::FL << R"(["flName",""])" << 3;
    QTest::newRow("not a list") << Kind::FL << R"({"a":"flName"})" << 1;
    QTest::newRow("not text") << Kind::FL << R"([1])" << 1;
    QTest::newRow("broken") << Kind::FL << R"(["flName")" << 1;
    QTest::newRow("SQL for a name") << Kind::FL << R"(["flName; drop table flb"])" << 1;
}

void ImportColumnsTest::refusesForeignMappings()
{
    QFETCH(Kind, kind);
    QFETCH(QString, text);
    QFETCH(int, headerCount);
    // Refusal is an empty optional rather than a partly filled mapping.
    QVERIFY(!ImportColumns::deserialise(kind, text, headerCount).has_value());
}

QTEST_MAIN(ImportColumnsTest)
#include "tst_import_columns.moc"
