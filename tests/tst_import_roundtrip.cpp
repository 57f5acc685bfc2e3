// The program's own exports import back unchanged: records of every kind (with the plots, purchases and
// workers they copy) exported as a browse grid's CSV and, for the kinds with a statistics form, as the
// statistics workbook; the file imported into an empty database, making the masters from the rows; exported
// again the same way and compared with the first file. The same file imported into the database it came from
// is refused row by row as holding records already stored.
#include "browse/browseform.h"
#include "data/kinds.h"
#include "data/statskinds.h"
#include "entry/entryform_description.h"
#include "fakeui.h"
#include "import/columns.h"
#include "import/importrows.h"
#include "import/importstore.h"
#include "import/recordcheck.h"
#include "import/sheetreader.h"
#include "recordfixture.h"
#include "shell/clock.h"
#include "stats/statsform.h"
#include "testdatabase.h"
#include "testserver.h"

#include <QAction>
#include <QDateEdit>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(Kind)

using namespace Import;

namespace {

enum class Format { GridCsv, StatsWorkbook };

// Masters, with the odd values a grower types: Chinese text, a comma, quotes and a line break in a memo, an
// empty memo, a text a spreadsheet would take for a formula, tiny and large numbers the forms accept.
const QList<QVariantMap> Plots{
    {{"ydID", "2024000000000001"}, {"ydName", "东园"}, {"ydmz", 2.5}, {"ydtr", "沙壤土"}, {"ydpz", "红富士"},
     {"ydsl", 120}, {"yddj", 12.5}, {"ydje", 1500}, {"ydfy", 300}, {"yddate", "2024-03-01"},
     {"ydmemo", "含,逗号和\"引号\"\n第二行"}},
    {{"ydID", "2024000000000002"}, {"ydName", "西坡3号"}, {"ydmz", 0.00001}, {"ydtr", ""}, {"ydpz", "嘎啦"},
     {"ydsl", 0}, {"yddj", 0}, {"ydje", 0}, {"ydfy", 99999999.5}, {"yddate", "2023-11-30"}, {"ydmemo", ""}},
    {{"ydID", "2024000000000003"}, {"ydName", "=南园"}, {"ydmz", 1234567.5}, {"ydtr", "黏土"}, {"ydpz", "富士"},
     {"ydsl", 3}, {"yddj", 0.333}, {"ydje", 0.999}, {"ydfy", 0}, {"yddate", "2024-02-29"},
     {"ydmemo", "-3天后复查"}},
};
const QList<QVariantMap> Fertilizers{
    {{"flID", "2024000000000011"}, {"flName", "复合肥"}, {"flzl", "无机肥料"}, {"flcd", "山东,寿光"}, {"flsl", 50},
     {"fldj", 2.35}, {"flje", 117.5}, {"fldd", "镇上农资店"}, {"fldate", "2024-03-02"}, {"flmemo", "春季\"追肥\""}},
    {{"flID", "2024000000000012"}, {"flName", "尿素"}, {"flzl", "有机肥料"}, {"flcd", ""}, {"flsl", 0.00001},
     {"fldj", 100000}, {"flje", 1}, {"fldd", ""}, {"fldate", "2024-04-01"}, {"flmemo", ""}},
    {{"flID", "2024000000000013"}, {"flName", "鸡粪"}, {"flzl", "有机肥料"}, {"flcd", "本村"}, {"flsl", 9999999.5},
     {"fldj", 0}, {"flje", 0}, {"fldd", "本村"}, {"fldate", "2024-04-01"}, {"flmemo", "第一行\r\n第二行"}},
};
const QList<QVariantMap> Pesticides{
    {{"nyID", "2024000000000021"}, {"nyName", "吡虫啉"}, {"nyzl", "杀虫剂"}, {"nycd", "江苏"}, {"nydw", "瓶"},
     {"nysl", 10}, {"nydj", 15.5}, {"nyje", 155}, {"nydd", "县城"}, {"nydate", "2024-03-05"}, {"nymemo", "低毒,慎用"}},
    {{"nyID", "2024000000000022"}, {"nyName", "多菌灵"}, {"nyzl", "杀菌剂"}, {"nycd", ""}, {"nydw", "袋"},
     {"nysl", 0.5}, {"nydj", 3}, {"nyje", 1.5}, {"nydd", ""}, {"nydate", "2024-05-01"}, {"nymemo", ""}},
};
const QList<QVariantMap> Workers{
    {{"grID", "2024000000000031"}, {"grName", "张三"}, {"grdh", "13800000000"}, {"grrgz", 150}, {"grjjdj", 2.5},
     {"grjjdw", "筐"}, {"grbz", "一组"}, {"grzt", "在职"}, {"grdate", "2024-01-01"}, {"grmemo", "老员工,\n肯干"}},
    {{"grID", "2024000000000032"}, {"grName", "李四"}, {"grdh", ""}, {"grrgz", 0}, {"grjjdj", 3},
     {"grjjdw", "公斤"}, {"grbz", ""}, {"grzt", "停用"}, {"grdate", "2023-06-30"}, {"grmemo", ""}},
};

// A record's copy of a master: its columns under the record's prefix ("sf" + "ydName").
QVariantMap copied(const QString &prefix, const QVariantMap &master, const QStringList &columns)
{
    QVariantMap values;
    const QString masterCode = master.firstKey().left(2).toLower();
    for (const QString &column : columns)
        values[prefix + masterCode + column] = master.value(masterCode + column);
    return values;
}
QVariantMap plotCopy(const QString &prefix, int plot)
{
    QVariantMap v = copied(prefix, Plots.at(plot), {"ID", "Name", "mz", "pz", "sl"});
    v[prefix + "ydid"] = v.take(prefix + "ydID");
    return v;
}
QVariantMap with(QVariantMap a, const QVariantMap &b)
{
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        a[it.key()] = it.value();
    return a;
}
QString id(int n)
{
    return QStringLiteral("2024100000%1").arg(n, 6, 10, QLatin1Char('0'));
}

// The records of a kind, each with the copies of the masters it names. Two records of one day test that the
// list keeps their order.
QList<QVariantMap> recordsOf(Kind kind)
{
    const auto material = [](const QString &prefix, const QVariantMap &m) {
        const QString code = m.firstKey().left(2).toLower(); // "fl", "ny"
        QVariantMap v;
        v[prefix + code + "id"] = m.value(code + "ID");
        v[prefix + code + "Name"] = m.value(code + "Name");
        v[prefix + code + "sl"] = m.value(code + "sl");
        v[prefix + code + "dj"] = m.value(code + "dj");
        v[prefix + code + "je"] = m.value(code + "je");
        return v;
    };
    const auto worker = [](const QString &prefix, int w) {
        return QVariantMap{{prefix + "grid", Workers[w]["grID"]}, {prefix + "grName", Workers[w]["grName"]},
                           {prefix + "grdh", Workers[w]["grdh"]}};
    };
    switch (kind) {
    case Kind::YD: return Plots;
    case Kind::FL: return Fertilizers;
    case Kind::NY: return Pesticides;
    case Kind::GR: return Workers;
    case Kind::SF:
        return {with(with(plotCopy("sf", 0), material("sf", Fertilizers[0])),
                     {{"sfID", id(1)}, {"sfsl", 20}, {"sfje", 47}, {"sfdate", "2024-03-10"}, {"sfmemo", "沟施,浇水\n\"足量\""}}),
                with(with(plotCopy("sf", 1), material("sf", Fertilizers[1])),
                     {{"sfID", id(2)}, {"sfsl", 0.00001}, {"sfje", 1}, {"sfdate", "2024-04-02"}, {"sfmemo", ""}}),
                with(with(plotCopy("sf", 2), material("sf", Fertilizers[0])),
                     {{"sfID", id(3)}, {"sfsl", 1000000}, {"sfje", 2350000}, {"sfdate", "2024-03-10"}, {"sfmemo", "=A1"}})};
    case Kind::SY:
        return {with(with(plotCopy("sy", 0), material("sy", Pesticides[0])),
                     {{"syID", id(1)}, {"sysl", 0.5}, {"syje", 7.75}, {"sydate", "2024-03-06"}, {"symemo", "傍晚喷,\"无风\""}}),
                with(with(plotCopy("sy", 2), material("sy", Pesticides[1])),
                     {{"syID", id(2)}, {"sysl", 0.00001}, {"syje", 0}, {"sydate", "2024-03-06"}, {"symemo", ""}})};
    case Kind::QT:
        return {with(plotCopy("qt", 0), {{"qtid", id(1)}, {"qtname", "修剪"}, {"qtny", "冬季修剪,去徒长枝"}, {"qtts", 3},
                                         {"qtfy", 450}, {"qtstartdate", "2024-01-10"}, {"qtenddate", "2024-01-12"},
                                         {"qtmemo", "三人\n两天半"}}),
                with(plotCopy("qt", 1), {{"qtid", id(2)}, {"qtname", "除草"}, {"qtny", "人工除草"}, {"qtts", 0.5},
                                         {"qtfy", 9999999.99}, {"qtstartdate", "2024-06-01"}, {"qtenddate", "2024-06-01"},
                                         {"qtmemo", ""}})};
    case Kind::SR:
        return {with(plotCopy("sr", 0), {{"srid", id(1)}, {"srname", "苹果销售"}, {"srje", 12345678901.5},
                                         {"srdate", "2024-10-01"}, {"srmemo", "客户:王老板,\"现金\""}}),
                with(plotCopy("sr", 2), {{"srid", id(2)}, {"srname", "补贴"}, {"srje", 0.01}, {"srdate", "2024-10-02"},
                                         {"srmemo", ""}}),
                with(plotCopy("sr", 1), {{"srid", id(3)}, {"srname", "+果苗回收"}, {"srje", 0.00001},
                                         {"srdate", "2024-09-30"}, {"srmemo", "第一行\n第二行"}})};
    case Kind::CS: {
        QVariantMap a = plotCopy("cs", 0), b = plotCopy("cs", 2);
        a.remove("cspz"), b.remove("cspz");
        return {with(a, {{"csID", id(1)}, {"cspz", "红富士"}, {"cscode", "东园-20241001-01"}, {"csdate", "2024-10-01"},
                         {"cssl", 500.5}, {"csdj", "一级"}, {"csry", "张三,李四"}, {"csreason", ""}, {"csmemo", "首批\n采收"}}),
                with(b, {{"csID", id(2)}, {"cspz", "富士"}, {"cscode", "=南园-20241001-01"}, {"csdate", "2024-10-01"},
                         {"cssl", 0.00001}, {"csdj", ""}, {"csry", ""}, {"csreason", ""}, {"csmemo", ""}})};
    }
    case Kind::YG:
        return {with(with(plotCopy("yg", 0), worker("yg", 0)),
                     {{"ygID", id(1)}, {"ygname", "修剪"}, {"ygdate", "2024-02-01"}, {"ygts", 1}, {"ygrgz", 150},
                      {"ygjs", 0}, {"ygjjdj", 2.5}, {"ygje", 150}, {"ygcode", ""}, {"ygmemo", "上午,下午"}}),
                with(with(plotCopy("yg", 1), worker("yg", 1)),
                     {{"ygID", id(2)}, {"ygname", "采收"}, {"ygdate", "2024-10-02"}, {"ygts", 0}, {"ygrgz", 0},
                      {"ygjs", 40.5}, {"ygjjdj", 3}, {"ygje", 121.5}, {"ygcode", ""}, {"ygmemo", ""}})};
    case Kind::GZ:
        return {with(worker("gz", 0), {{"gzID", id(1)}, {"gzlb", "预支"}, {"gzje", 500}, {"gzdate", "2024-03-01"},
                                       {"gzmemo", "预支,\"现金\""}}),
                with(worker("gz", 1), {{"gzID", id(2)}, {"gzlb", "结算"}, {"gzje", 0.01}, {"gzdate", "2024-12-31"},
                                       {"gzmemo", ""}})};
    case Kind::JH:
        return {with(plotCopy("jh", 0), {{"jhID", id(1)}, {"jhlx", "施肥"}, {"jhname", "春季追肥"}, {"jhdate", "2024-03-15"},
                                         {"jhnzid", Fertilizers[0]["flID"]}, {"jhnzName", "复合肥"}, {"jhsl", 25},
                                         {"jhzt", "计划"}, {"jhyy", ""}, {"jhgz", ""}, {"jhmemo", "按计划,\n先东后西"}}),
                with(plotCopy("jh", 1), {{"jhID", id(2)}, {"jhlx", "其他工作"}, {"jhname", "除草"}, {"jhdate", "2024-06-01"},
                                         {"jhnzid", ""}, {"jhnzName", ""}, {"jhsl", 0}, {"jhzt", "跳过"}, {"jhyy", "下雨"},
                                         {"jhgz", ""}, {"jhmemo", ""}})};
    }
    return {};
}

// Stores the kind's records and every master they name.
int fill(TestDatabase &db, Kind kind)
{
    const auto store = [&](Kind k, const QList<QVariantMap> &rows) {
        const QString idColumn = Schema::table(Kinds::info(k).table).columns.first().name;
        for (const QVariantMap &r : rows)
            RecordFixture::insert(db, k, r.value(idColumn).toString(), r);
    };
    if (kind != Kind::YD)
        store(Kind::YD, Plots);
    if (kind != Kind::FL)
        store(Kind::FL, Fertilizers);
    if (kind != Kind::NY)
        store(Kind::NY, Pesticides);
    if (kind != Kind::GR)
        store(Kind::GR, Workers);
    const QList<QVariantMap> records = recordsOf(kind);
    store(kind, records);
    return int(records.size());
}

// The columns of the kind's duplicate check that its statistics workbook does not write and the record
// fills: a row of the workbook cannot show them.
QStringList unwrittenKeyParts(Kind kind, const QVariantMap &record)
{
    QStringList parts;
    const StatsKinds::Description &d = StatsKinds::describe(kind);
    for (const Schema::ColumnRef &c : Entry::description(kind).duplicateColumns) {
        const bool written = std::any_of(d.exportColumns.cbegin(), d.exportColumns.cend(),
                                         [&](const StatsKinds::ExportColumn &e) { return e.position == c.position; });
        if (!written && !record.value(c.name).toString().isEmpty())
            parts << c.name;
    }
    return parts;
}

struct Cells {
    QStringList sheets;
    QList<QList<MergedRange>> merged;
    QList<QList<Row>> rows; // per sheet
    QString error;
};

// Every cell of every sheet, as the program reads it.
Cells readCells(const QString &path)
{
    Cells out;
    auto reader = SheetReader::open(path, &out.error);
    if (!reader)
        return out;
    out.sheets = reader->sheets();
    for (int s = 0; s < out.sheets.size(); ++s) {
        if (!reader->selectSheet(s)) {
            out.error = reader->error();
            return out;
        }
        out.merged << reader->mergedRanges();
        QList<Row> rows;
        if (!reader->forEachRow([&](const Row &row) {
                rows << row;
                return true;
            }))
            out.error = reader->error();
        out.rows << rows;
    }
    return out;
}

QString describeRow(const Row &row)
{
    QStringList parts;
    for (const Cell &c : row.cells)
        parts << QStringLiteral("%1:%2[%3]").arg(c.column).arg(c.text).arg(int(c.type));
    return QStringLiteral("row %1 {%2}").arg(row.number).arg(parts.join(QStringLiteral(", ")));
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a preview made of a file: the rows judged, with the header row found.
struct Preview {
    QString error;
    int headerRow = 0;
    QStringList headers;
    std::unique_ptr<ImportRows> rows;
};

// Reads the first sheet as the import does: the header is the first row whose cells name at least two of the
// kind's fields (a title row above it is passed over); each column goes to the field its header names.
Preview preview(const QString &path, Kind kind, const Options &options)
{
    Preview p;
    auto reader = SheetReader::open(path, &p.error);
    if (!reader)
        return p;
    if (!reader->selectSheet(0)) {
        p.error = reader->error();
        return p;
    }
    QList<int> fieldOfColumn;
    reader->forEachRow([&](const Row &row) {
        QStringList headers(row.lastColumn());
        for (const Cell &c : row.cells)
            headers[c.column - 1] = c.text;
        const ImportColumns::Proposal proposal = ImportColumns::propose(kind, headers);
        if (std::count_if(proposal.fieldOf.cbegin(), proposal.fieldOf.cend(), [](int f) { return f >= 0; }) < 2)
            return true;
        p.headerRow = row.number;
        p.headers = headers;
        fieldOfColumn = proposal.fieldOf;
        return false;
    });
    if (p.headerRow == 0) {
        p.error = QStringLiteral("no header row");
        return p;
    }
    auto check = RecordCheck::prepare(kind, options);
    if (!check) {
        p.error = QStringLiteral("the check could not read the database");
        return p;
    }
    p.rows = std::make_unique<ImportRows>(std::move(check));
    if (!reader->selectSheet(0) || !readInto(*reader, p.headerRow + 1, fieldOfColumn, *p.rows))
        p.error = reader->error();
    return p;
}

QString problemsOf(const ImportRows &rows)
{
    QStringList lines;
    for (int r = 0; r < rows.size(); ++r)
        for (const Problem &problem : rows.problems(r))
            lines << QStringLiteral("row %1 field %2: %3").arg(rows.rowNumber(r)).arg(problem.field).arg(problem.reason);
    return lines.join(QLatin1Char('\n'));
}

QAction *exportAction(QTableView *view)
{
    for (QAction *a : view->actions())
        if (a->objectName() == QStringLiteral("actExportCsv"))
            return a;
    return nullptr;
}

} // namespace

class TestImportRoundtrip : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeUi> ui;
    std::unique_ptr<TestDatabase> db;
    QTemporaryDir files;

    void freshDatabase()
    {
        db.reset();
        db = std::make_unique<TestDatabase>();
        Clock::setSource([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 30)); });
    }

    // The kind's records as the program exports them, into path.
    void exportTo(Kind kind, Format format, const QString &path)
    {
        ui->fileNames.enqueue(path);
        if (format == Format::GridCsv) {
            BrowseForm *form = BrowseForm::showForm(kind);
            QAction *action = exportAction(form->msgList);
            QVERIFY(action);
            action->trigger();
            form->unload();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            StatsForm form(kind);
            form.option(kind == Kind::QT ? 3 : 4)->click(); // by the (start) date
            form.DTPicker1->setDate(QDate(2020, 1, 1));
            form.DTPicker2->setDate(QDate(2026, 12, 13));
            form.cmdPath->click();
            ui->answers.enqueue(QMessageBox::No); // not opened in a spreadsheet program
            form.cmdOK->click();
        }
        QVERIFY2(QFile::exists(path), qPrintable(ui->messageTexts().join('\n')));
    }

private slots:
    void init()
    {
        SKIP_WITHOUT_TEST_ENGINE();
        ui = std::make_unique<FakeUi>();
        freshDatabase();
    }
    void cleanup()
    {
        db.reset();
        ui.reset();
    }

    void roundTrip_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Format>("format");
        QTest::addColumn<bool>("keepFileAmounts");
        // The fertilizing grid hides the purchase's unit price that its amount is computed from: a purchase
        // made from such a row has none, so the file's amounts are kept rather than computed as 0.
        for (Kind kind : AllKinds)
            QTest::addRow("%s grid csv", qPrintable(kindCode(kind))) << kind << Format::GridCsv
                                                                     << (kind == Kind::SF);
        for (Kind kind : StatsKinds::kinds())
            QTest::addRow("%s statistics workbook", qPrintable(kindCode(kind))) << kind << Format::StatsWorkbook << false;
    }
    void roundTrip()
    {
        QFETCH(Kind, kind);
        QFETCH(Format, format);
        QFETCH(bool, keepFileAmounts);
        const QString suffix = format == Format::GridCsv ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
        const QString first = files.filePath(kindCode(kind) + QStringLiteral("-第一次") + suffix);
        const QString second = files.filePath(kindCode(kind) + QStringLiteral("-第二次") + suffix);
        const int stored = fill(*db, kind);
        exportTo(kind, format, first);
        if (QTest::currentTestFailed())
            return;

        // Into the database it came from: every row is a record stored already. The statistics workbooks of
        // other work and income leave the memo out, which the duplicate check compares: a record with a memo
        // cannot be recognised from such a row, and its row would be imported as a record of its own.
        {
            const Preview again = preview(first, kind, Options{true, keepFileAmounts});
            QVERIFY2(again.error.isEmpty(), qPrintable(again.error));
            QCOMPARE(again.headerRow, format == Format::GridCsv ? 1 : 2);
            QCOMPARE(again.rows->size(), stored);
            int recognisable = stored;
            if (format == Format::StatsWorkbook) {
                const QList<QVariantMap> records = recordsOf(kind);
                recognisable = int(std::count_if(records.cbegin(), records.cend(), [&](const QVariantMap &r) {
                    return unwrittenKeyParts(kind, r).isEmpty();
                }));
                if (kind == Kind::QT || kind == Kind::SR)
                    QVERIFY(recognisable < stored); // the fixture has records of each sort
            }
            int refused = 0;
            for (int r = 0; r < again.rows->size(); ++r) {
                const QList<Problem> problems = again.rows->problems(r);
                if (again.rows->state(r) == ImportRows::State::Ready)
                    continue;
                QVERIFY2(problems.size() == 1 && problems.first().reason == QStringLiteral("已经存在相同内容的记录"),
                         qPrintable(problemsOf(*again.rows)));
                ++refused;
            }
            QCOMPARE(refused, recognisable);
            if (refused == stored) {
                QVERIFY(again.rows->mastersNeeded().isEmpty());
                const ImportStore::Outcome outcome = ImportStore::run(*again.rows, first, QStringLiteral("frmImport"));
                QVERIFY(!outcome.ok());
                QCOMPARE(db->count(Kinds::info(kind).table), stored);
            }
        }

        // Into an empty database, the plots, purchases and workers made from the rows.
        freshDatabase();
        ImportStore::Outcome imported;
        {
            const Preview p = preview(first, kind, Options{true, keepFileAmounts});
            QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
            QCOMPARE(p.rows->size(), stored);
            QVERIFY2(p.rows->canImport() && p.rows->count(ImportRows::State::Ready) == stored,
                     qPrintable(problemsOf(*p.rows)));
            const ImportStore::Outcome outcome = ImportStore::run(*p.rows, first, QStringLiteral("frmImport"));
            QVERIFY2(outcome.ok(), qPrintable(outcome.error));
            QCOMPARE(outcome.records, stored);
            QCOMPARE(db->count(Kinds::info(kind).table), stored);
            imported = outcome;
        }
        exportTo(kind, format, second);
        if (QTest::currentTestFailed())
            return;

        // The import lists every record and master it wrote: its undo takes out all of them, and only them.
        const QList<Kind> masterKinds{Kind::YD, Kind::FL, Kind::NY, Kind::GR};
        int masters = 0;
        for (Kind m : masterKinds)
            masters += m == kind ? 0 : db->count(Kinds::info(m).table);
        QCOMPARE(imported.masters, masters);
        QCOMPARE(db->count(Schema::ImportRowsTable), stored + masters);
        const ImportStore::Outcome undone = ImportStore::undo(imported.importId, QStringLiteral("frmImport"));
        QVERIFY2(undone.ok(), qPrintable(undone.error));
        QCOMPARE(undone.records, stored);
        QCOMPARE(undone.masters, masters);
        QCOMPARE(db->count(Kinds::info(kind).table), 0);
        for (Kind m : masterKinds)
            QCOMPARE(db->count(Kinds::info(m).table), 0);

        if (format == Format::GridCsv) {
            const QByteArray a = fileBytes(first), b = fileBytes(second);
            QVERIFY(!a.isEmpty());
            if (a != b)
                QCOMPARE(QString::fromUtf8(b), QString::fromUtf8(a)); // shows where they part
            QCOMPARE(b, a);
            return;
        }
        const Cells a = readCells(first), b = readCells(second);
        QVERIFY2(a.error.isEmpty(), qPrintable(a.error));
        QVERIFY2(b.error.isEmpty(), qPrintable(b.error));
        QCOMPARE(b.sheets, a.sheets);
        QCOMPARE(b.merged, a.merged);
        QCOMPARE(b.rows.size(), a.rows.size());
        // The workbook lists newest first, the record ID breaking ties, and the import gives rising IDs in the
        // file's order: the records of one day come back in the opposite order. Every other cell is the same.
        const StatsKinds::Description &d = StatsKinds::describe(kind);
        const std::optional<QString> dateColumn = StatsKinds::exportDateColumn(d, kind == Kind::QT ? 3 : 4);
        QVERIFY(dateColumn);
        int dateAt = -1;
        for (int c = 0; c < d.exportColumns.size(); ++c)
            if (d.exportColumns[c].position == Schema::column(d.table, *dateColumn).position)
                dateAt = c + 1;
        QVERIFY(dateAt > 0);
        bool sameDays = false;
        for (int s = 0; s < a.rows.size(); ++s) {
            QCOMPARE(b.rows[s].size(), a.rows[s].size());
            QCOMPARE(a.rows[s].size(), stored + 2); // the title, the captions, the records
            QList<Row> expected = a.rows[s];
            for (int r = 2; r < expected.size();) {
                int end = r + 1;
                while (end < expected.size() && expected[end].text(dateAt) == expected[r].text(dateAt))
                    ++end;
                sameDays = sameDays || end - r > 1;
                std::reverse(expected.begin() + r, expected.begin() + end);
                for (int i = r; i < end; ++i)
                    expected[i].number = a.rows[s][i].number;
                r = end;
            }
            for (int r = 0; r < a.rows[s].size(); ++r) {
                const Row &x = expected[r], &y = b.rows[s][r];
                bool same = x.number == y.number && x.cells.size() == y.cells.size();
                for (int c = 0; same && c < x.cells.size(); ++c)
                    same = x.cells[c].column == y.cells[c].column && x.cells[c].type == y.cells[c].type
                           && x.cells[c].text == y.cells[c].text;
                QVERIFY2(same, qPrintable(describeRow(y) + QStringLiteral(" != ") + describeRow(x)));
            }
        }
        if (kind == Kind::FL)
            QVERIFY(sameDays); // the fixture has records of one day
    }
};

QTEST_MAIN(TestImportRoundtrip)
#include "tst_import_roundtrip.moc"
