// Rows of a spreadsheet judged by the entry forms' rules and written as records: the verdicts (numbers, dates,
// lengths, the plot or purchase a row names, the amount rule, duplicates in the database and in the file), the
// import itself (one transaction after an automatic backup, one history entry), its cancel and its undo.
#include "data/database.h"
#include "data/history.h"
#include "entry/entrywrite.h"
#include "maintenance/backup.h"
#include "data/kinds.h"
#include "import/columns.h"
#include "import/importrows.h"
#include "import/importstore.h"
#include "import/recordcheck.h"
#include "import/sheetreader.h"
#include "recordfixture.h"
#include "shell/session.h"
#include "testdatabase.h"
#include "testserver.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QStringConverter>
#include <QtTest>
#include <xlsxwriter.h>

#include <memory>

using namespace Import;
using RecordFixture::insert;

namespace {

// Record IDs of the fixture's two plots and its compound-fertilizer purchase. Tests compare stored
// links such as sfydid and sfflid against these values, so they must equal the IDs that
// fillOrchard passes to insert.
const QString East = QStringLiteral("2026010100000001");
const QString West = QStringLiteral("2026010100000002");
const QString Compound = QStringLiteral("2026030100000022");
const QString Urea = QStringLiteral("2026030100000023");

// Searches the kind's importable fields in order and compares names without regard to case, so
// "sfydName" and "SFYDNAME" find the same field. The index it returns is a position in
// ImportColumns::fields(kind), which is the order a row's texts follow. When nothing matches,
// qFatal ends the whole test program instead of returning -1, so a misspelt column in a test stops
// at once and is never written to a wrong slot.
int fieldOf(Kind kind, const QString &column)
{
    const QList<ImportColumns::Field> &fields = ImportColumns::fields(kind);
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).column.name.compare(column, Qt::CaseInsensitive) == 0)
            return i;
    qFatal("no importable field %s", qPrintable(column));
}

// One row's texts by column name.
QStringList textsOf(Kind kind, const QMap<QString, QString> &byColumn)
{
    // Starts with one empty text per importable field. Columns missing from byColumn stay empty
    // and are judged as blank cells; the "no date" verdict row, for example, leaves sfdate empty
    // and expects "请选择施肥日期".
    QStringList texts(ImportColumns::fields(kind).size());
    for (auto it = byColumn.cbegin(); it != byColumn.cend(); ++it)
        texts[fieldOf(kind, it.key())] = it.value();
    return texts;
}

// The fertilizer name is always 复合肥, which matches the fixture's Compound purchase at price 3. So
// a quantity of 10 with no amount is expected to store 30, and the verdict rows below rely on
// this. Amount and memo default to empty.
QMap<QString, QString> fertilizing(const QString &date, const QString &plot, const QString &quantity,
                                   const QString &amount = {}, const QString &memo = {})
{
    return {{"sfdate", date}, {"sfydName", plot}, {"sfflName", "复合肥"}, {"sfsl", quantity}, {"sfje", amount},
            {"sfmemo", memo}};
}

// Returns null when RecordCheck::prepare gives nothing, so callers should QVERIFY the pointer
// before using it. The prepared check moves into the ImportRows, which owns it from then on.
std::unique_ptr<ImportRows> rowsFor(Kind kind, const Options &options = {})
{
    auto check = RecordCheck::prepare(kind, options);
    if (!check)
        return nullptr;
    return std::make_unique<ImportRows>(std::move(check));
}

QStringList reasons(const ImportRows &rows, int row)
{
    QStringList list;
    for (const Problem &p : rows.problems(row))
        list << (p.field >= 0 ? ImportColumns::fields(rows.kind()).at(p.field).caption : QStringLiteral("整行"))
                    + QLatin1Char(':') + p.reason;
    return list;
}

// The headers of a grower's fertilizing sheet, as typed by hand rather than as the program writes them.
const QStringList FertilizingHeaders{"日期", "园地", "肥料名称", "施肥数量(kg)", "金额", "备注"};

// Writes a workbook with libxlsxwriter. A non-empty title is merged across the header width in the
// first row, which moves the headers to sheet row 2 and the first data row to sheet row 3. Only
// column 3, the quantity, is written as a number, and only when the text parses. Other cells are
// written as strings as typed, and empty cells are left out. So "十二" becomes a text cell and the
// dates stay the texts a grower would type.
void writeFertilizingWorkbook(const QString &path, const QList<QStringList> &rows, const QString &title = {})
{
    lxw_workbook *book = workbook_new(path.toUtf8().constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "施肥");
    int r = 0;
    if (!title.isEmpty())
        worksheet_merge_range(sheet, r++, 0, 0, int(FertilizingHeaders.size()) - 1, title.toUtf8().constData(), nullptr);
    for (int c = 0; c < FertilizingHeaders.size(); ++c)
        worksheet_write_string(sheet, r, c, FertilizingHeaders.at(c).toUtf8().constData(), nullptr);
    ++r;
    for (const QStringList &row : rows) {
        for (int c = 0; c < row.size(); ++c) {
            bool number = false;
            const double value = row.at(c).toDouble(&number);
            if (number && c == 3)
                worksheet_write_number(sheet, r, c, value, nullptr);
            else if (!row.at(c).isEmpty())
                worksheet_write_string(sheet, r, c, row.at(c).toUtf8().constData(), nullptr);
        }
        ++r;
    }
    // QCOMPARE inside a helper records the failure and returns only from this function. The
    // calling test goes on and fails later at its own checks.
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
}

// Reads a file into the preview as the wizard does: the header row matched, data from the row after it.
std::unique_ptr<ImportRows> preview(const QString &path, Kind kind, int headerRow, const Options &options = {})
{
    // Works the way the wizard does. It reads rows until it reaches the one numbered headerRow and
    // takes its texts from column 1 to lastColumn as headers. If no row has that number, the
    // headers stay empty and the proposal matches no column. A reader that cannot open the file,
    // or a first sheet that cannot be selected, gives null, and the open error is printed as a
    // warning.
    QString error;
    std::unique_ptr<SheetReader> reader = SheetReader::open(path, &error);
    if (!reader) {
        qWarning("%s", qPrintable(error));
        return nullptr;
    }
    if (!reader->selectSheet(0))
        return nullptr;
    Row row;
    QStringList headers;
    while (reader->next(row)) {
        if (row.number == headerRow) {
            for (int c = 1; c <= row.lastColumn(); ++c)
                headers << row.text(c);
            break;
        }
    }
    // Matches header texts typed by hand, such as "施肥数量(kg)" or "园地", to fields. The proposal's
    // fieldOf mapping is what readInto uses to place each cell into a row's texts.
    const ImportColumns::Proposal proposal = ImportColumns::propose(kind, headers);
    auto rows = rowsFor(kind, options);
    // The reader has already read the header row with next(), and data is taken from headerRow + 1
    // on. A null ImportRows or a failed read both give null, so a caller's QVERIFY(rows) covers
    // either case.
    if (!rows || !readInto(*reader, headerRow + 1, proposal.fieldOf, *rows))
        return nullptr;
    return rows;
}

} // namespace

// Each test gets a fresh TestDatabase with the fixture's plots and purchase, with an administrator
// signed in. Counts such as ydb = 2 or sfb = 0 at the start of a test hold for this reason.
class TestImportRecords : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

    // Fixture: 东园 (East, 2.5 in area, 红富士) and 西园 (West), plus a 复合肥 purchase (Compound) of 1000
    // at price 3. Tests depend on these numbers. A quantity of 12 gives an amount of 36, and
    // East's area 2.5 is copied into sfydmz.
    void fillOrchard()
    {
        insert(*db, Kind::YD, East, {{"ydName", "东园"}, {"ydmz", 2.5}, {"ydpz", "红富士"}, {"ydsl", 120}, {"yddate", "2020-03-01"}});
        insert(*db, Kind::YD, West, {{"ydName", "西园"}, {"ydmz", 3}, {"ydpz", "嘎啦"}, {"ydsl", 150}, {"yddate", "2021-03-01"}});
        insert(*db, Kind::FL, Compound, {{"flName", "复合肥"}, {"flzl", "混合肥料"}, {"flsl", 1000}, {"fldj", 3},
                                         {"flje", 3000}, {"fldate", "2026-03-01"}});
    }
    // Places test files in the test database's own folder, next to the database file.
    QString file(const QString &name) const { return db->folder() + QLatin1Char('/') + name; }

private slots:
    // A new database for every test keeps one test's imports, backups in the import log and
    // history entries out of the next test's counts. The session user is set before fillOrchard
    // writes anything.
    void init()
    {
        db = std::make_unique<TestDatabase>();
        session().CurrentUserID = QStringLiteral("admin");
        session().CurrentUserRight = AdministratorRight;
        fillOrchard();
    }
    // Releases the test database so that the next init starts from a new one.
    void cleanup()
    {
        db.reset();
    }

    // The thousand-row sheet: three bad rows are named and hold the import back; fixed, every row goes in at
    // once with one history entry after a backup; the undo takes out exactly those rows.
    void thousandRowsWithThreeBad()
    {
        // A record stored before the import, which neither the import nor its undo may touch.
        insert(*db, Kind::SF, QStringLiteral("2025010100000099"),
               {{"sfydid", East}, {"sfydName", "东园"}, {"sfflid", Compound}, {"sfflName", "复合肥"}, {"sfsl", 7},
                {"sfje", 21}, {"sfdate", "2025-01-01"}});
        // 1000 rows whose days cycle through the 366 days of 2024. Odd rows use "yyyy/M/d" and
        // even rows use "yyyy年M月d日". Rows whose index divides by 3 name 西园, and the others name
        // 东园. The quantity is 1 + i % 40. Row 100, for example, is day 100, which is April 10,
        // written "2024年4月10日"; it names 东园 because 100 % 3 = 1, and its quantity is 21 before the
        // test changes it.
        QList<QStringList> data;
        for (int i = 0; i < 1000; ++i) {
            const QDate day = QDate(2024, 1, 1).addDays(i % 366);
            data << QStringList{day.toString(i % 2 ? "yyyy/M/d" : "yyyy年M月d日"), i % 3 ? "东园" : "西园", "复合肥",
                                QString::number(1 + i % 40), QString(), QStringLiteral("第%1次").arg(i)};
        }
        // Data index i sits at sheet row i + 3 because the title fills row 1 and the headers fill
        // row 2. So indexes 100, 500 and 900 are reported as rows 103, 503 and 903.
        data[100][3] = QStringLiteral("十二");     // sheet row 103
        data[500][0] = QStringLiteral("2024-13-01"); // sheet row 503
        data[900][1] = QStringLiteral("北园");       // sheet row 903
        const QString path = file("2024年施肥.xlsx");
        writeFertilizingWorkbook(path, data, QStringLiteral("2024年施肥记录"));

        // The header row is 2 because the merged title takes the first row.
        std::unique_ptr<ImportRows> rows = preview(path, Kind::SF, 2);
        QVERIFY(rows);
        QCOMPARE(rows->size(), 1000);
        // Row 0 is checked first so that a failure prints its reasons. If every row fails, for
        // example through a wrong column proposal, the message shows why, instead of a bare count
        // mismatch.
        QVERIFY2(rows->state(0) == ImportRows::State::Ready, qPrintable(reasons(*rows, 0).join("|")));
        QCOMPARE(rows->count(ImportRows::State::Problem), 3);
        QCOMPARE(rows->count(ImportRows::State::Ready), 997);
        QList<int> bad;
        for (int i = 0; i < rows->size(); ++i)
            if (rows->state(i) == ImportRows::State::Problem)
                bad << i;
        QCOMPARE(bad, (QList<int>{100, 500, 900}));
        QCOMPARE(rows->rowNumber(100), 103);
        QCOMPARE(rows->rowNumber(500), 503);
        QCOMPARE(rows->rowNumber(900), 903);
        QVERIFY2(reasons(*rows, 100).join("|").contains("施肥数量"), qPrintable(reasons(*rows, 100).join("|")));
        QVERIFY2(reasons(*rows, 100).join("|").contains("十二"), qPrintable(reasons(*rows, 100).join("|")));
        QVERIFY2(reasons(*rows, 500).join("|").contains("月份 13 不存在"), qPrintable(reasons(*rows, 500).join("|")));
        QVERIFY2(reasons(*rows, 900).join("|").contains("园地“北园”不存在"), qPrintable(reasons(*rows, 900).join("|")));

        // Refused while rows are unresolved: nothing written, no backup made.
        const ImportStore::Outcome refused = ImportStore::run(*rows, path, "frmsjdr");
        // While rows are unresolved, run refuses and names the count of problem rows. sfb still
        // holds only the record stored before, and drjl has no import entry.
        QVERIFY(!refused.ok());
        QVERIFY(refused.error.contains("3行有问题"));
        QCOMPARE(db->count("sfb"), 1);
        QCOMPARE(db->count("drjl"), 0);

        // setText changes one field's text and judges that row again. After the three fixes, no
        // row is left in the Problem state, so canImport becomes true.
        rows->setText(100, fieldOf(Kind::SF, "sfsl"), "12");
        rows->setText(500, fieldOf(Kind::SF, "sfdate"), "2024-12-01");
        rows->setText(900, fieldOf(Kind::SF, "sfydName"), "西园");
        QVERIFY(rows->canImport());
        const ImportStore::Outcome done = ImportStore::run(*rows, path, "frmsjdr");
        QVERIFY2(done.ok(), qPrintable(done.error));
        QCOMPARE(done.records, 1000);
        // 1001 is the record stored before the import plus the 1000 imported rows.
        QCOMPARE(db->count("sfb"), 1001);
        QVERIFY(QFileInfo(done.backup).fileName().contains(ImportStore::BeforeImportLabel));
        QVERIFY(QFile::exists(done.backup));

        // Each record as the form would store it: the date in its one form, the plot's and purchase's details
        // copied, the amount quantity × price.
        const auto fixedRow = db->rows("select sfdate, sfydid, sfydName, sfydmz, sfydpz, sfflid, sffldj, sfsl, sfje, sfmemo "
                                       "from sfb where sfmemo=?", {"第100次"});
        QCOMPARE(fixedRow.size(), 1);
        QCOMPARE(fixedRow[0][0].toString(), QDate(2024, 1, 1).addDays(100).toString("yyyy-MM-dd"));
        QCOMPARE(fixedRow[0][1].toString(), East);
        QCOMPARE(fixedRow[0][3].toDouble(), 2.5);
        QCOMPARE(fixedRow[0][4].toString(), QString("红富士"));
        QCOMPARE(fixedRow[0][5].toString(), Compound);
        QCOMPARE(fixedRow[0][7].toDouble(), 12.0);
        QCOMPARE(fixedRow[0][8].toDouble(), 36.0);
        // Row 900 already named 西园 in the generated data before 北园 was put in its place. Fixing it
        // back must link it to West.
        QCOMPARE(db->rows("select sfdate from sfb where sfmemo=?", {"第500次"})[0][0].toString(), QString("2024-12-01"));
        QCOMPARE(db->rows("select sfydid from sfb where sfmemo=?", {"第900次"})[0][0].toString(), West);

        // One history entry names the file and the count.
        const QList<History::Entry> entries = History::entriesOf(History::SelectEntries + "where hAction=?",
                                                                 {History::Action::Import});
        QCOMPARE(entries.size(), 1);
        QVERIFY(entries[0].note.contains("2024年施肥.xlsx"));
        QVERIFY(entries[0].note.contains("1000条施肥信息"));
        // xgjl holds a single row after 1000 records were written, so the import counts as one
        // entry and not one per record.
        QCOMPARE(db->count("xgjl"), 1);

        // imports() gives a list that may be null, so it is checked before use. The file is listed
        // by its name alone, without the folder.
        const auto listed = ImportStore::imports();
        QVERIFY(listed && listed->size() == 1);
        QCOMPARE(listed->first().records, 1000);
        QCOMPARE(listed->first().file, QString("2024年施肥.xlsx"));
        QCOMPARE(listed->first().state, ImportStore::Imported);

        // A record the user added after the import stays through the undo.
        insert(*db, Kind::SF, QStringLiteral("2026120100000001"),
               {{"sfydid", West}, {"sfydName", "西园"}, {"sfflid", Compound}, {"sfflName", "复合肥"}, {"sfsl", 3},
                {"sfje", 9}, {"sfdate", "2026-12-01"}});
        // The undo takes out exactly the 1000 imported records. The record stored before the
        // import and the one added after it both remain, listed here in ID order.
        const ImportStore::Outcome undone = ImportStore::undo(done.importId, "frmsjdr");
        QVERIFY2(undone.ok(), qPrintable(undone.error));
        QCOMPARE(undone.records, 1000);
        const auto left = db->rows("select sfID from sfb order by sfID");
        QCOMPARE(left.size(), 2);
        QCOMPARE(left[0][0].toString(), QString("2025010100000099"));
        QCOMPARE(left[1][0].toString(), QString("2026120100000001"));
        // The import's entry in drjl stays and its state changes to Undone. This state is what
        // lets the second undo below be refused.
        QCOMPARE(db->rows("select drzt from drjl")[0][0].toString(), ImportStore::Undone);
        QCOMPARE(History::entriesOf(History::SelectEntries + "where hAction=?", {History::Action::UndoImport}).size(), 1);
        QVERIFY(QFile::exists(undone.backup));
        // A second undo of the same import is refused with a fixed message and removes nothing, so
        // sfb still holds 2.
        const ImportStore::Outcome again = ImportStore::undo(done.importId, "frmsjdr");
        QVERIFY(!again.ok());
        QCOMPARE(again.error, QString("这次导入已经撤销过了。"));
        QCOMPARE(db->count("sfb"), 2);
        // The backups made before the import and before the undo are files on disk, so they are
        // removed by hand.
        QFile::remove(done.backup);
        QFile::remove(undone.backup);
    }

    // A single row judged: what the entry form would store, or why not.
    void verdicts_data()
    {
        // The fertilizer is always 复合肥 at price 3, so every passing row expects amount = quantity
        // × 3 unless the file's amount is kept.
        QTest::addColumn<QStringList>("row"); // date, plot, quantity, amount
        QTest::addColumn<bool>("keepFileAmounts");
        QTest::addColumn<QString>("problem"); // empty: the row passes
        QTest::addColumn<QString>("date");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("note");
        QTest::newRow("slashes") << QStringList{"2024/3/1", "东园", "10", ""} << false << "" << "2024-03-01" << 30.0 << "";
        QTest::newRow("chinese date") << QStringList{"2024年3月1日", "东园", "10", ""} << false << "" << "2024-03-01" << 30.0 << "";
        QTest::newRow("compact date") << QStringList{"20240301", "东园", "10", ""} << false << "" << "2024-03-01" << 30.0 << "";
        // A plain number in the date column is read as the spreadsheet's serial day count and
        // expected as 2024-03-01.
        QTest::newRow("serial") << QStringList{"45352", "东园", "10", ""} << false << "" << "2024-03-01" << 30.0 << "";
        QTest::newRow("impossible day") << QStringList{"2023-02-29", "东园", "10", ""} << false << "2月没有29日" << "" << 0.0 << "";
        QTest::newRow("no date") << QStringList{"", "东园", "10", ""} << false << "请选择施肥日期" << "" << 0.0 << "";
        QTest::newRow("unit after number") << QStringList{"2024-03-01", "东园", "12公斤", ""} << false << "12公斤" << "" << 0.0 << "";
        QTest::newRow("no quantity") << QStringList{"2024-03-01", "东园", "", ""} << false << "施肥数量不能为空" << "" << 0.0 << "";
        QTest::newRow("no plot") << QStringList{"2024-03-01", "", "10", ""} << false << "请选择园地" << "" << 0.0 << "";
        QTest::newRow("tiny quantity") << QStringList{"2024-03-01", "东园", "0.00001", ""} << false << "" << "2024-03-01" << 0.00003 << "";
        QTest::newRow("full-width digits") << QStringList{"2024-03-01", "东园", "１０", ""} << false << "" << "2024-03-01" << 30.0 << "";
        QTest::newRow("too many digits") << QStringList{"2024-03-01", "东园", "123456789", ""} << false << "超过8个字" << "" << 0.0 << "";
        // 30.004 differs from the computed 30 by less than one cent, so the file's amount is
        // stored as written and no note is added.
        QTest::newRow("amount agrees within a cent") << QStringList{"2024-03-01", "东园", "10", "30.004"} << false << "" << "2024-03-01" << 30.004 << "";
        // 100 is far from 10 × 3. Without keepFileAmounts, the computed 30 is stored with a note
        // saying so. With keepFileAmounts set, 100 is stored and the note says the file's amount
        // is kept.
        QTest::newRow("amount differs: computed") << QStringList{"2024-03-01", "东园", "10", "100"} << false << "" << "2024-03-01" << 30.0 << "按30导入";
        QTest::newRow("amount differs: kept") << QStringList{"2024-03-01", "东园", "10", "100"} << true << "" << "2024-03-01" << 100.0 << "保留文件中的金额";
        QTest::newRow("amount not a number") << QStringList{"2024-03-01", "东园", "10", "三十"} << false << "三十" << "" << 0.0 << "";
    }
    void verdicts()
    {
        QFETCH(QStringList, row);
        QFETCH(bool, keepFileAmounts);
        QFETCH(QString, problem);
        QFETCH(QString, date);
        QFETCH(double, amount);
        QFETCH(QString, note);
        // The second member of Options is the keep-file-amounts switch. The first is the one that
        // missingPlotsAndPurchasesMade sets to true so that missing plots and purchases are made.
        auto check = RecordCheck::prepare(Kind::SF, Options{false, keepFileAmounts});
        QVERIFY(check);
        // Only the first problem's reason is compared. For each failing case here, the named
        // problem is expected to be the first one reported.
        const Checked checked = check->check(textsOf(Kind::SF, fertilizing(row[0], row[1], row[2], row[3])));
        const Kinds::KindInfo &info = Kinds::info(Kind::SF);
        if (!problem.isEmpty()) {
            QVERIFY(!checked.ok());
            QVERIFY2(checked.problems.first().reason.contains(problem), qPrintable(checked.problems.first().reason));
            return;
        }
        QVERIFY2(checked.ok(), qPrintable(checked.problems.value(0).reason));
        // Checked values follow the kind's database columns (Kinds::info), not the importable
        // fields order that the texts follow. So each value is found through info.columns.
        QCOMPARE(checked.values.at(info.columns.indexOf("sfdate")).toString(), date);
        QVERIFY(qAbs(checked.values.at(info.columns.indexOf("sfje")).toDouble() - amount) < 1e-12);
        if (note.isEmpty())
            QVERIFY(checked.notes.isEmpty());
        else
            QVERIFY2(checked.notes.join("|").contains(note), qPrintable(checked.notes.join("|")));
    }

    // Plots of one name are told apart as the chooser tells them: a bare name alone is refused, the row's
    // variety or the listed form "名称（品种，日期）" chooses one.
    void repeatedPlotNames()
    {
        // A second plot also named 东园, with variety 嘎啦 and area 4. The name alone now matches two
        // plots, and the refusal is put on the plot name field.
        insert(*db, Kind::YD, "2026010100000005", {{"ydName", "东园"}, {"ydmz", 4}, {"ydpz", "嘎啦"}, {"ydsl", 90}, {"yddate", "2022-04-01"}});
        auto check = RecordCheck::prepare(Kind::SF, {});
        QVERIFY(check);
        const Kinds::KindInfo &info = Kinds::info(Kind::SF);
        Checked bare = check->check(textsOf(Kind::SF, fertilizing("2024-03-01", "东园", "5")));
        QVERIFY(!bare.ok());
        QVERIFY2(bare.problems.first().reason.contains("有2个名为“东园”的园地"), qPrintable(bare.problems.first().reason));
        QCOMPARE(bare.problems.first().field, fieldOf(Kind::SF, "sfydName"));

        QMap<QString, QString> byVariety = fertilizing("2024-03-01", "东园", "5");
        byVariety.insert("sfydpz", "嘎啦");
        const Checked chosen = check->check(textsOf(Kind::SF, byVariety));
        QVERIFY2(chosen.ok(), qPrintable(chosen.problems.value(0).reason));
        QCOMPARE(chosen.values.at(info.columns.indexOf("sfydid")).toString(), QString("2026010100000005"));
        QCOMPARE(chosen.values.at(info.columns.indexOf("sfydmz")).toDouble(), 4.0);

        // The chooser's listed form names the plot by name, variety and date. It picks East, and
        // only the bare name 东园 is stored.
        const Checked listed = check->check(textsOf(Kind::SF, fertilizing("2024-03-01", "东园（红富士，2020-03-01）", "5")));
        QVERIFY2(listed.ok(), qPrintable(listed.problems.value(0).reason));
        QCOMPARE(listed.values.at(info.columns.indexOf("sfydid")).toString(), East);
        QCOMPARE(listed.values.at(info.columns.indexOf("sfydName")).toString(), QString("东园"));

        byVariety.insert("sfydpz", "秦冠");
        QVERIFY(!check->check(textsOf(Kind::SF, byVariety)).ok());
    }

    // Ticked, a plot or purchase the file names and the database lacks is made from the rows, once per name;
    // the undo takes it out again unless a record made since names it.
    void missingPlotsAndPurchasesMade()
    {
        // Rows one and two name the new plot 北园, with area 1.5 and variety 富士, and the new
        // fertilizer 尿素 at 2.5. Row three names another new plot, 南园, with 尿素 again. So three
        // masters are needed: two plots and one fertilizer, counted once even though three rows
        // name it.
        QMap<QString, QString> first = fertilizing("2024-03-01", "北园", "5");
        first.insert("sfydmz", "1.5");
        first.insert("sfydpz", "富士");
        first.insert("sfflName", "尿素");
        first.insert("sffldj", "2.5");
        QMap<QString, QString> second = first;
        second.insert("sfdate", "2024-03-02");
        QMap<QString, QString> third = fertilizing("2024-03-03", "南园", "1");
        third.insert("sfflName", "尿素");
        third.insert("sffldj", "2.5");

        // Without the create option, the same row is a problem because 北园 does not exist.
        auto refusing = rowsFor(Kind::SF);
        refusing->add(2, textsOf(Kind::SF, first));
        QCOMPARE(refusing->state(0), ImportRows::State::Problem);
        QVERIFY(reasons(*refusing, 0).join("|").contains("园地“北园”不存在"));

        auto rows = rowsFor(Kind::SF, Options{true, false});
        rows->add(2, textsOf(Kind::SF, first));
        rows->add(3, textsOf(Kind::SF, second));
        rows->add(4, textsOf(Kind::SF, third));
        QCOMPARE(rows->count(ImportRows::State::Ready), 3);
        QVERIFY(rows->notes(0).join("|").contains("将新建园地“北园”"));
        QVERIFY(rows->notes(0).join("|").contains("将新建肥料“尿素”"));
        QCOMPARE(rows->mastersNeeded().size(), 3); // 北园, 南园, 尿素 once

        const ImportStore::Outcome done = ImportStore::run(*rows, "旧账.csv", "frmsjdr");
        QVERIFY2(done.ok(), qPrintable(done.error));
        QCOMPARE(done.records, 3);
        QCOMPARE(done.masters, 3);
        // 北园 is made from the first row that names it. It takes that row's area, variety and date
        // (2024-03-01). Both 北园 rows link to the single 尿素 purchase, and the first row's amount is
        // 5 × 2.5 = 12.5.
        const auto north = db->rows("select ydID, ydmz, ydpz, yddate from ydb where ydName='北园'");
        QCOMPARE(north.size(), 1);
        QCOMPARE(north[0][1].toDouble(), 1.5);
        QCOMPARE(north[0][2].toString(), QString("富士"));
        QCOMPARE(north[0][3].toString(), QString("2024-03-01"));
        const auto urea = db->rows("select flID, fldj from flb where flName='尿素'");
        QCOMPARE(urea.size(), 1);
        QCOMPARE(urea[0][1].toDouble(), 2.5);
        QCOMPARE(db->rows("select count(*) from sfb where sfydid=? and sfflid=?", {north[0][0], urea[0][0]})[0][0].toInt(), 2);
        QCOMPARE(db->rows("select sfje from sfb where sfdate='2024-03-01'")[0][0].toDouble(), 12.5);

        // 南园 is named by a spraying recorded since: it stays, the other two go.
        insert(*db, Kind::SY, "2026120100000009", {{"syydid", db->rows("select ydID from ydb where ydName='南园'")[0][0]},
                                                   {"syydName", "南园"}, {"sydate", "2026-12-01"}});
        const ImportStore::Outcome undone = ImportStore::undo(done.importId, "frmsjdr");
        QVERIFY2(undone.ok(), qPrintable(undone.error));
        QCOMPARE(undone.records, 3);
        QCOMPARE(undone.masters, 2);
        QCOMPARE(undone.mastersKept, 1);
        QCOMPARE(db->count("sfb"), 0);
        QCOMPARE(db->rows("select count(*) from ydb where ydName in ('北园','南园')")[0][0].toInt(), 1);
        QCOMPARE(db->rows("select count(*) from flb where flName='尿素'")[0][0].toInt(), 0);
        QFile::remove(done.backup);
        QFile::remove(undone.backup);
    }

    // A record the database holds, or one the file repeats, is refused; skipping the first of two repeats lets
    // the second go.
    void duplicates()
    {
        // A stored record on 2025-01-01 for 东园. The file's row 2 gives the same day in another
        // date form and a different quantity, and it is still judged the same record.
        insert(*db, Kind::SF, "2025010100000099", {{"sfydid", East}, {"sfydName", "东园"}, {"sfydpz", "红富士"},
                                                  {"sfflid", Compound}, {"sfflName", "复合肥"}, {"sfsl", 7},
                                                  {"sfje", 21}, {"sfdate", "2025-01-01"}, {"sfmemo", ""}});
        auto rows = rowsFor(Kind::SF);
        // Rows 3 and 4 differ in quantity (1 and 2) and in memo only by letter case, and they are
        // expected to count as the same record. So row 4 is refused, naming row 3.
        rows->add(2, textsOf(Kind::SF, fertilizing("2025/1/1", "东园", "9")));        // stored already
        rows->add(3, textsOf(Kind::SF, fertilizing("2025-01-02", "东园", "1", "", "a")));
        rows->add(4, textsOf(Kind::SF, fertilizing("2025-01-02", "东园", "2", "", "A"))); // the same record, letter case aside
        QVERIFY(reasons(*rows, 0).join("|").contains("已经存在相同内容的记录"));
        QCOMPARE(rows->state(1), ImportRows::State::Ready);
        QCOMPARE(rows->state(2), ImportRows::State::Problem);
        QVERIFY2(reasons(*rows, 2).join("|").contains("与第3行内容相同"), qPrintable(reasons(*rows, 2).join("|")));
        // Once rows 2 and 3 are skipped, row 4 no longer repeats any row that will be imported,
        // and it becomes Ready again.
        rows->setSkipped(0, true);
        rows->setSkipped(1, true);
        QCOMPARE(rows->state(2), ImportRows::State::Ready);
        QVERIFY(rows->canImport());

        // Another computer stores the same record between the preview and the import: nothing goes in and the
        // row is named.
        insert(*db, Kind::SF, "2025010200000001", {{"sfydid", East}, {"sfydName", "东园"}, {"sfydpz", "红富士"},
                                                  {"sfflid", Compound}, {"sfflName", "复合肥"}, {"sfsl", 2},
                                                  {"sfje", 6}, {"sfdate", "2025-01-02"}, {"sfmemo", "A"}});
        const ImportStore::Outcome raced = ImportStore::run(*rows, "x.csv", "frmsjdr");
        QVERIFY(!raced.ok());
        QVERIFY2(raced.error.contains("第4行"), qPrintable(raced.error));
        QCOMPARE(db->count("sfb"), 2);
        QCOMPARE(db->count("drjl"), 0);
        QCOMPARE(db->count("xgjl"), 0);
    }

    // A cancel midway leaves no record, no import, no history and no backup behind.
    void cancelLeavesNothing()
    {
        // 2500 rows on consecutive days from 2020-01-01, so no two rows repeat each other. All of
        // them are Ready.
        auto rows = rowsFor(Kind::SF);
        for (int i = 0; i < 2500; ++i)
            rows->add(i + 2, textsOf(Kind::SF, fertilizing(QDate(2020, 1, 1).addDays(i).toString("yyyy-MM-dd"), "东园", "1")));
        QCOMPARE(rows->count(ImportRows::State::Ready), 2500);
        QList<int> seen;
        // The callback returns false at the 2000 report, and that cancels the import. The seen
        // list {1000, 2000} shows progress reported after every 1000 rows. The backup path is
        // still returned, but its file no longer exists after the cancel.
        const ImportStore::Outcome outcome = ImportStore::run(*rows, "x.xlsx", "frmsjdr", [&](int done, int total) {
            seen << done;
            return total == 2500 && done < 2000;
        });
        QVERIFY(outcome.cancelled);
        QVERIFY(outcome.error.isEmpty());
        QCOMPARE(seen, (QList<int>{1000, 2000}));
        QCOMPARE(db->count("sfb"), 0);
        QCOMPARE(db->count("drjl"), 0);
        QCOMPARE(db->count("drmx"), 0);
        QCOMPARE(db->count("xgjl"), 0);
        QVERIFY(!outcome.backup.isEmpty());
        QVERIFY(!QFile::exists(outcome.backup));
    }

    // The other kinds' own rules: a worker's payment category from its list and a positive amount to the cent, a plot's
    // name within its length, an income, a harvest lot given its code as the form gives it.
    void otherKinds()
    {
        // 李四 with a phone number. The payment rows test a category not in the list (借支), a
        // negative amount with no category, a good row with no category, and an amount of 10.005,
        // which is finer than cents. Rows 0, 1 and 3 are skipped so that only the 300 payment is
        // written.
        insert(*db, Kind::GR, "2026010100000031", {{"grName", "李四"}, {"grdh", "13800000000"}, {"grrgz", 120},
                                                    {"grzt", "在职"}, {"grdate", "2026-01-01"}});
        auto payments = rowsFor(Kind::GZ);
        payments->add(2, textsOf(Kind::GZ, {{"gzgrName", "李四"}, {"gzlb", "借支"}, {"gzje", "100"}, {"gzdate", "2026-05-01"}}));
        payments->add(3, textsOf(Kind::GZ, {{"gzgrName", "李四"}, {"gzje", "-5"}, {"gzdate", "2026-05-02"}}));
        payments->add(4, textsOf(Kind::GZ, {{"gzgrName", "李四"}, {"gzje", "300"}, {"gzdate", "2026-05-03"}}));
        payments->add(5, textsOf(Kind::GZ, {{"gzgrName", "李四"}, {"gzje", "10.005"}, {"gzdate", "2026-05-04"}}));
        QVERIFY(reasons(*payments, 0).join("|").contains("请在列表中选择类别"));
        QVERIFY(reasons(*payments, 1).join("|").contains("金额应大于0"));
        QCOMPARE(payments->state(2), ImportRows::State::Ready);
        QVERIFY2(reasons(*payments, 3).join("|").contains("金额最多精确到分"), qPrintable(reasons(*payments, 3).join("|")));
        payments->setSkipped(0, true);
        payments->setSkipped(1, true);
        payments->setSkipped(3, true);
        const ImportStore::Outcome paid = ImportStore::run(*payments, "付款.csv", "frmsjdr");
        QVERIFY2(paid.ok(), qPrintable(paid.error));
        // The category the form starts with, the worker's phone copied.
        const auto stored = db->rows("select gzlb, gzgrid, gzgrdh, gzje from gzb");
        QCOMPARE(stored.size(), 1);
        // The stored category is 预支 although the row gave none, and the worker's ID and phone are
        // copied from the worker record.
        QCOMPARE(stored[0][0].toString(), QString("预支"));
        QCOMPARE(stored[0][1].toString(), QString("2026010100000031"));
        QCOMPARE(stored[0][2].toString(), QString("13800000000"));
        QFile::remove(paid.backup);

        // A banned pesticide in a spraying is told beside the row, as the form asks about it.
        insert(*db, Kind::NY, "2026030100000044", {{"nyName", "40%氧乐果乳油"}, {"nyzl", "杀虫剂"}, {"nydate", "2020-03-01"}});
        auto sprayings = rowsFor(Kind::SY);
        // The banned pesticide does not block the row. It stays Ready, and a note beside it
        // carries the warning.
        sprayings->add(2, textsOf(Kind::SY, {{"syydName", "东园"}, {"synyName", "40%氧乐果乳油"}, {"sysl", "1"}, {"sydate", "2026-04-01"}}));
        QCOMPARE(sprayings->state(0), ImportRows::State::Ready);
        QVERIFY2(sprayings->notes(0).join("|").contains("禁用农药氧乐果"), qPrintable(sprayings->notes(0).join("|")));

        auto plots = rowsFor(Kind::YD);
        // A name of 21 characters, one more than the 20 allowed.
        plots->add(2, textsOf(Kind::YD, {{"ydName", QString(21, u'园')}, {"ydmz", "1"}, {"yddate", "2020-01-01"}}));
        QVERIFY2(reasons(*plots, 0).join("|").contains("超过20个字"), qPrintable(reasons(*plots, 0).join("|")));

        auto lots = rowsFor(Kind::CS);
        QVERIFY(lots);
        // The second row differs from the first only by its memo, so both are Ready. Each is given
        // a code of its own, non-empty and distinct from the other.
        QMap<QString, QString> lot{{"csydName", "东园"}, {"cspz", "红富士"}, {"csdate", "2026-09-01"}, {"cssl", "500"}};
        lots->add(2, textsOf(Kind::CS, lot));
        lot.insert("csmemo", "第二批");
        lots->add(3, textsOf(Kind::CS, lot));
        QCOMPARE(lots->count(ImportRows::State::Ready), 2);
        const ImportStore::Outcome harvested = ImportStore::run(*lots, "采收.csv", "frmsjdr");
        QVERIFY2(harvested.ok(), qPrintable(harvested.error));
        const auto codes = db->rows("select cscode from csb order by cscode");
        QCOMPARE(codes.size(), 2);
        QVERIFY(!codes[0][0].toString().isEmpty());
        QVERIFY(codes[0][0].toString() != codes[1][0].toString());
        QFile::remove(harvested.backup);
    }

    // A control character in any text is refused, naming its row's field, as no entry form takes one; a remark
    // keeps its tabs and line breaks. Nothing is made of a refused row, not even a plot it names.
    void controlCharacters_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem"); // empty: the row passes
        // Each case puts one control character into one column. The problem text is the code point
        // that must be named. An empty problem means the text passes, as with blanks around a name
        // or tabs and line breaks in a memo.
        QTest::newRow("NUL after a new plot's name") << "sfydName" << QStringLiteral("园地2号") + QChar(0) << "U+0000";
        QTest::newRow("bell in a remark") << "sfmemo" << QStringLiteral("备注") + QChar(7) << "U+0007";
        QTest::newRow("the rows' own separator") << "sfflName" << QStringLiteral("复合") + QChar(0x1e) + QStringLiteral("肥") << "U+001E";
        QTest::newRow("escape in a remark") << "sfmemo" << QStringLiteral("a") + QChar(0x1b) + QStringLiteral("b") << "U+001B";
        QTest::newRow("C1 control") << "sfydName" << QStringLiteral("东") + QChar(0x85) + QStringLiteral("园") << "U+0085";
        QTest::newRow("blanks around are dropped as the form drops them") << "sfydName" << QStringLiteral("\t东园 \n") << "";
        QTest::newRow("DEL") << "sfflName" << QStringLiteral("复合肥") + QChar(0x7f) << "U+007F";
        QTest::newRow("tab in a plot's name") << "sfydName" << QStringLiteral("东\t园") << "U+0009";
        QTest::newRow("tab and line breaks in a remark") << "sfmemo" << QStringLiteral("第一行\t甲\r\n第二行\n") << "";
    }
    void controlCharacters()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, problem);
        auto rows = rowsFor(Kind::SF, Options{true, false});
        QVERIFY(rows);
        QMap<QString, QString> row = fertilizing("2024-03-01", "东园", "5");
        row.insert(column, text);
        rows->add(2, textsOf(Kind::SF, row));
        // The text is kept as the file has it, whatever it holds.
        QCOMPARE(rows->text(0, fieldOf(Kind::SF, column)), text);
        if (problem.isEmpty()) {
            QVERIFY2(rows->state(0) == ImportRows::State::Ready, qPrintable(reasons(*rows, 0).join("|")));
            const ImportStore::Outcome done = ImportStore::run(*rows, "x.csv", "frmsjdr");
            QVERIFY2(done.ok(), qPrintable(done.error));
            // The stored value is the trimmed text. "\t东园 \n" is stored as 东园, which is East's
            // name. A memo keeps its inner tab and CRLF and loses only the line break at its end.
            QCOMPARE(db->rows("select " + column + " from sfb")[0][0].toString(), text.trimmed());
            QFile::remove(done.backup);
            return;
        }
        QCOMPARE(rows->state(0), ImportRows::State::Problem);
        const QList<Problem> problems = rows->problems(0);
        QCOMPARE(problems.first().field, fieldOf(Kind::SF, column));
        QVERIFY2(problems.first().reason.contains(problem), qPrintable(problems.first().reason));
        QVERIFY(rows->mastersNeeded().isEmpty());
        // ydb still holds only the fixture's two plots, so nothing was made for the refused row.
        QCOMPARE(db->count("ydb"), 2);
    }

    // A name longer than its field is refused, naming the limit: never cut, so that a cut name never names
    // another plot nor makes one at each import.
    void longNamesRefused()
    {
        // A stored plot whose name is exactly 20 characters. The file names it with 甲乙 added, 22
        // characters in all. Cutting that name to 20 would match the stored plot, so the test
        // expects a refusal on the plot name field, with and without the create option, and no new
        // master.
        const QString cut = QString(20, u'园');
        insert(*db, Kind::YD, "2026010100000007", {{"ydName", cut}, {"ydmz", 1}, {"yddate", "2020-01-01"}});
        for (const bool createMissing : {false, true}) {
            auto check = RecordCheck::prepare(Kind::SF, Options{createMissing, false});
            QVERIFY(check);
            const Checked checked = check->check(textsOf(Kind::SF, fertilizing("2024-03-01", cut + "甲乙", "5")));
            QVERIFY(!checked.ok());
            QCOMPARE(checked.problems.first().field, fieldOf(Kind::SF, "sfydName"));
            QVERIFY2(checked.problems.first().reason.contains("超过20个字"), qPrintable(checked.problems.first().reason));
            QVERIFY(check->newMasters().isEmpty());
        }
        // A detail of a plot to be made is not cut either.
        auto check = RecordCheck::prepare(Kind::SF, Options{true, false});
        QMap<QString, QString> row = fertilizing("2024-03-01", "北园", "5");
        row.insert("sfydpz", QString(21, u'富'));
        const Checked variety = check->check(textsOf(Kind::SF, row));
        QVERIFY(!variety.ok());
        QCOMPARE(variety.problems.first().field, fieldOf(Kind::SF, "sfydpz"));
        QVERIFY2(variety.problems.first().reason.contains("超过20个字"), qPrintable(variety.problems.first().reason));
        QCOMPARE(db->count("ydb"), 3);
    }

    // Every number is judged as its entry form takes it: a sign is no key of a numeric field.
    void numbersAsTheFormsTakeThem_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem"); // empty: the row passes
        QTest::newRow("fertilizer -5 kg") << int(indexOf(Kind::SF)) << "sfsl" << "-5" << "负数";
        QTest::newRow("fertilizer 5 kg") << int(indexOf(Kind::SF)) << "sfsl" << "5" << "";
        QTest::newRow("fertilizer amount -30") << int(indexOf(Kind::SF)) << "sfje" << "-30" << "负数";
        QTest::newRow("labour -1 day") << int(indexOf(Kind::YG)) << "ygts" << "-1" << "负数";
        QTest::newRow("labour -100 pieces") << int(indexOf(Kind::YG)) << "ygjs" << "-100" << "负数";
        QTest::newRow("labour full-width minus") << int(indexOf(Kind::YG)) << "ygjs" << "－100" << "负数";
        QTest::newRow("labour 1 day") << int(indexOf(Kind::YG)) << "ygts" << "1" << "";
        QTest::newRow("purchase -5 kg") << int(indexOf(Kind::FL)) << "flsl" << "-5" << "负数";
        QTest::newRow("purchase +5 kg") << int(indexOf(Kind::FL)) << "flsl" << "+5" << "";
    }
    void numbersAsTheFormsTakeThem()
    {
        QFETCH(int, kind);
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, problem);
        const Kind k = AllKinds[kind];
        // 李四 with a piece rate is needed by the labour rows. The fertilizing and purchase rows use
        // the fixture's plot and a new 尿素 purchase, each with only the fields their base case
        // needs.
        insert(*db, Kind::GR, "2026010100000031", {{"grName", "李四"}, {"grdh", "13800000000"}, {"grrgz", 120},
                                                    {"grjjdj", 1.2}, {"grzt", "在职"}, {"grdate", "2026-01-01"}});
        QMap<QString, QString> row;
        if (k == Kind::SF)
            row = fertilizing("2024-03-01", "东园", "5");
        else if (k == Kind::YG)
            row = {{"yggrName", "李四"}, {"ygydName", "东园"}, {"ygname", "修剪"}, {"ygdate", "2026-05-01"}};
        else
            row = {{"flName", "尿素"}, {"flzl", "混合肥料"}, {"fldj", "2"}, {"fldate", "2026-05-01"}};
        row.insert(column, text);
        auto check = RecordCheck::prepare(k, {});
        QVERIFY(check);
        const Checked checked = check->check(textsOf(k, row));
        if (problem.isEmpty()) {
            QVERIFY2(checked.ok(), qPrintable(checked.problems.value(0).reason));
            return;
        }
        QVERIFY(!checked.ok());
        QCOMPARE(checked.problems.first().field, fieldOf(k, column));
        QVERIFY2(checked.problems.first().reason.contains(problem), qPrintable(checked.problems.first().reason));
    }

    // A material bought many times: the purchase of that name on or before the record's day, one with stock
    // left first, the latest of them; the choice told beside the row; refused only where none was bought yet.
    void purchaseChosenByTheRecordsDay_data()
    {
        // Three 尿素 purchases of 100 each. The March 2024 one is used up by a fertilizing of 100.
        // On 2024-07-01 the latest purchase on or before the day is June's. On 2024-05-01 the
        // candidates are 2023-03-01, which has stock, and 2024-03-01, which is used up, so the
        // 2023 purchase is chosen. Before 2023-03-01 there is no purchase, and the row is refused.
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("purchase"); // empty: refused
        QTest::newRow("after the last") << "2024-07-01" << "2024060100000003";
        QTest::newRow("the day of one") << "2024-06-01" << "2024060100000003";
        QTest::newRow("before the last: one with stock before one used up") << "2024-05-01" << "2023030100000001";
        QTest::newRow("before any") << "2023-01-01" << "";
        QTest::newRow("written as growers write") << "2024年7月1日" << "2024060100000003";
    }
    void purchaseChosenByTheRecordsDay()
    {
        QFETCH(QString, date);
        QFETCH(QString, purchase);
        const QList<std::pair<QString, QString>> bought{{"2023030100000001", "2023-03-01"},
                                                        {"2024030100000002", "2024-03-01"},
                                                        {"2024060100000003", "2024-06-01"}};
        for (const auto &[id, day] : bought)
            insert(*db, Kind::FL, id, {{"flName", "尿素"}, {"flzl", "氮肥"}, {"flsl", 100}, {"fldj", 2}, {"flje", 200},
                                       {"flcd", "山东"}, {"fldate", day}});
        // The purchase of March 2024 is used up.
        insert(*db, Kind::SF, "2024031000000001", {{"sfydid", East}, {"sfydName", "东园"}, {"sfflid", "2024030100000002"},
                                                   {"sfflName", "尿素"}, {"sfsl", 100}, {"sfje", 200}, {"sfdate", "2024-03-10"}});
        auto rows = rowsFor(Kind::SF);
        QVERIFY(rows);
        QMap<QString, QString> row = fertilizing(date, "东园", "5");
        row.insert("sfflName", "尿素");
        rows->add(2, textsOf(Kind::SF, row));
        const Kinds::KindInfo &info = Kinds::info(Kind::SF);
        if (purchase.isEmpty()) {
            QCOMPARE(rows->state(0), ImportRows::State::Problem);
            QVERIFY2(reasons(*rows, 0).join("|").contains("前没有购买过名为“尿素”的肥料"), qPrintable(reasons(*rows, 0).join("|")));
            return;
        }
        QVERIFY2(rows->state(0) == ImportRows::State::Ready, qPrintable(reasons(*rows, 0).join("|")));
        // judged(0) gives the checked values. The chosen purchase ID is read from the sfflid
        // column.
        QCOMPARE(rows->judged(0).values.at(info.columns.indexOf("sfflid")).toString(), purchase);
        const QString day = db->rows("select fldate from flb where flID=?", {purchase})[0][0].toString();
        // The note names the chosen purchase by its date, which is read back from flb, so each
        // case checks the note against its own purchase.
        QVERIFY2(rows->notes(0).join("|").contains("取" + day + "的购买记录"), qPrintable(rows->notes(0).join("|")));
        const ImportStore::Outcome done = ImportStore::run(*rows, "x.csv", "frmsjdr");
        QVERIFY2(done.ok(), qPrintable(done.error));
        QCOMPARE(db->rows("select sfflid from sfb where sfID<>?", {"2024031000000001"})[0][0].toString(), purchase);
        QFile::remove(done.backup);
    }

    // A lot code from a file names one lot: the program's form, no stored lot's and no other row's; the
    // database itself holds no two lots of one code.
    void lotCodesFromAFile_data()
    {
        // A stored lot holds 东园-20260901-01. A code is refused unless it has the plot name, the
        // record's own date (20260901) and two digits. It is also refused if a stored lot or an
        // earlier row uses it. Every problem reason starts with 批次编号.
        QTest::addColumn<QStringList>("codes"); // one row each
        QTest::addColumn<QStringList>("problems"); // per row; empty: ready
        QTest::newRow("free form") << QStringList{"XX-1"} << QStringList{"不是本程序的编号形式"};
        QTest::newRow("another day's") << QStringList{"东园-20260902-01"} << QStringList{"不是本程序的编号形式"};
        QTest::newRow("one digit") << QStringList{"东园-20260901-7"} << QStringList{"不是本程序的编号形式"};
        QTest::newRow("a stored lot's") << QStringList{"东园-20260901-01"} << QStringList{"已有另一个采收批次使用"};
        QTest::newRow("twice in the file") << QStringList{"东园-20260901-07", "东园-20260901-07"}
                                           << QStringList{"", "批次编号与第2行相同"};
        QTest::newRow("its own and none") << QStringList{"东园-20260901-07", ""} << QStringList{"", ""};
    }
    void lotCodesFromAFile()
    {
        QFETCH(QStringList, codes);
        QFETCH(QStringList, problems);
        insert(*db, Kind::CS, "2026090100000001", {{"csydid", East}, {"csydName", "东园"}, {"cspz", "红富士"},
                                                   {"cscode", "东园-20260901-01"}, {"csdate", "2026-09-01"}, {"cssl", 100}});
        auto rows = rowsFor(Kind::CS);
        QVERIFY(rows);
        for (int i = 0; i < codes.size(); ++i)
            rows->add(i + 2, textsOf(Kind::CS, {{"csydName", "东园"}, {"cspz", "红富士"}, {"csdate", "2026-09-01"},
                                                {"cssl", QString::number(10 + i)}, {"cscode", codes.at(i)}}));
        for (int i = 0; i < codes.size(); ++i) {
            const QString all = reasons(*rows, i).join("|");
            if (problems.at(i).isEmpty())
                QVERIFY2(rows->state(i) == ImportRows::State::Ready, qPrintable(all));
            else
                QVERIFY2(all.contains(problems.at(i)) && all.startsWith("批次编号"), qPrintable(all));
        }
        // Only the "its own and none" case reaches this point. Its first row keeps -07, and the
        // row without a code is expected to get -08, the number after it.
        if (rows->count(ImportRows::State::Problem) == 0) {
            const ImportStore::Outcome done = ImportStore::run(*rows, "采收.csv", "frmsjdr");
            QVERIFY2(done.ok(), qPrintable(done.error));
            QCOMPARE(db->rows("select count(*) from csb where cscode=?", {"东园-20260901-07"})[0][0].toInt(), 1);
            QCOMPARE(db->rows("select count(*) from csb where cscode=?", {"东园-20260901-08"})[0][0].toInt(), 1);
            QFile::remove(done.backup);
        }
        // The database refuses a second lot of a code whoever writes it.
        QSqlQuery raw(Database::connection());
        QVERIFY(!raw.exec("insert into csb (csID, cscode) values ('2026090100000009', '东园-20260901-01')"));
        QCOMPARE(db->rows("select count(*) from csb where cscode=?", {"东园-20260901-01"})[0][0].toInt(), 1);
    }

    // All or nothing: good rows before and after a row that fails as it is written leave the records, the
    // import log and the history as they were; the backup made before the attempt is named.
    void failingRowWritesNothing()
    {
        // Three lots with codes -01, -02 and -03 and quantities 100, 200 and 300, all Ready at
        // preview.
        auto rows = rowsFor(Kind::CS);
        QVERIFY(rows);
        for (int i = 1; i <= 3; ++i)
            rows->add(i + 1, textsOf(Kind::CS, {{"csydName", "东园"}, {"cspz", "红富士"}, {"csdate", "2026-09-01"},
                                                {"cssl", QString::number(100 * i)},
                                                {"cscode", QStringLiteral("东园-20260901-0%1").arg(i)}}));
        QCOMPARE(rows->count(ImportRows::State::Ready), 3);
        // Another computer stores a lot of the second row's code after the preview.
        insert(*db, Kind::CS, "2026090100000001", {{"csydid", East}, {"csydName", "东园"}, {"cspz", "红富士"},
                                                   {"cscode", "东园-20260901-02"}, {"csdate", "2026-09-01"}, {"cssl", 5}});
        const auto before = db->rows("select * from csb");
        const ImportStore::Outcome failed = ImportStore::run(*rows, "采收.xlsx", "frmsjdr");
        QVERIFY(!failed.ok());
        QVERIFY2(failed.error.contains("没有导入任何记录"), qPrintable(failed.error));
        // The message joins several parts. It must not put a full stop before a semicolon, or two
        // full stops in a row.
        QVERIFY2(!failed.error.contains("。；") && !failed.error.contains("。。"), qPrintable(failed.error));
        QCOMPARE(db->rows("select * from csb"), before);
        QCOMPARE(db->count("drmx"), 0);
        QCOMPARE(db->count("xgjl"), 0);
        QCOMPARE(db->count("drjl"), 0);
        // The backup made before stays, named in the message; beside a file the list of imports shows it.
        QVERIFY(QFile::exists(failed.backup));
        QVERIFY2(failed.error.contains(QFileInfo(failed.backup).fileName()), qPrintable(failed.error));
        if (Database::engine() == Database::Engine::SQLite) {
            const auto listed = ImportStore::imports();
            QVERIFY(listed && listed->size() == 1);
            QCOMPARE(listed->first().state, ImportStore::Interrupted);
            QCOMPARE(listed->first().backup, QFileInfo(failed.backup).fileName());
        }
        QFile::remove(failed.backup);
    }

    // An import's backup that no import names (the program was ended while it ran) is listed with it.
    void interruptedImportsBackupListed()
    {
        if (Database::engine() == Database::Engine::PostgreSQL)
            QSKIP("the automatic backups of a server database go to the user's data folder");
        // Makes the name an import's automatic backup would get on 2026-05-01, plus a second copy
        // with " (2)" added before the suffix. A third file carries another label. All three are
        // empty files, and only the first two must be listed, each as Interrupted.
        const QString name = Backup::backupName(Database::path(), ImportStore::BeforeImportLabel, QDate(2026, 5, 1));
        const QString left = QFileInfo(name).completeBaseName() + " (2)." + QFileInfo(name).suffix();
        for (const QString &file : {name, left, QStringLiteral("2026-05-01撤销导入前备份卡Duzudo.db")}) {
            QFile f(db->folder() + "/" + file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const auto listed = ImportStore::imports();
        QVERIFY(listed);
        QStringList backups;
        for (const ImportStore::Record &r : *listed) {
            QCOMPARE(r.state, ImportStore::Interrupted);
            backups << r.backup;
        }
        backups.sort();
        QStringList expected{name, left};
        expected.sort();
        QCOMPARE(backups, expected);
    }

    // The undo takes out only what nobody has built on since: a worker with labour and an advance stays, a
    // record corrected since stays, and both are named; a task done by a record taken out is planned again.
    void undoKeepsWhatWasBuiltOn()
    {
        // Three workers are imported. 王五 then gets a day of labour and an advance through the
        // entry writer, as the forms would write them, and 赵六's phone is changed. Only 钱七 has
        // nothing built on it.
        auto workers = rowsFor(Kind::GR);
        QVERIFY(workers);
        int sheetRow = 2;
        for (const QString &name : {"王五", "赵六", "钱七"})
            workers->add(sheetRow++, textsOf(Kind::GR, {{"grName", name}, {"grdh", "139"}, {"grrgz", "150"},
                                                        {"grdate", "2026-03-01"}}));
        QCOMPARE(workers->count(ImportRows::State::Ready), 3);
        const ImportStore::Outcome hired = ImportStore::run(*workers, "工人.xlsx", "frmsjdr");
        QVERIFY2(hired.ok(), qPrintable(hired.error));
        const auto idOf = [&](const QString &name) {
            return db->rows("select grID from grb where grName=?", {name})[0][0].toString();
        };
        const Entry::Writer writer{"admin", "frmAddYG", true};
        // 王五 works a day and is paid an advance.
        const Kinds::KindInfo &labour = Kinds::info(Kind::YG);
        QVariantList day = History::valuesOf(Kind::YG, {{"yggrid", idOf("王五")}, {"yggrName", "王五"}, {"ygydid", East},
                                                        {"ygydName", "东园"}, {"ygname", "修剪"}, {"ygdate", "2026-03-02"},
                                                        {"ygts", 1.0}, {"ygrgz", 150.0}, {"ygje", 150.0}});
        QCOMPARE(int(Entry::EntryWrite(Kind::YG, writer).add(day).outcome), int(Entry::Outcome::Done));
        QVariantList advance = History::valuesOf(Kind::GZ, {{"gzgrid", idOf("王五")}, {"gzgrName", "王五"}, {"gzlb", "预支"},
                                                            {"gzje", 100.0}, {"gzdate", "2026-03-03"}});
        QCOMPARE(int(Entry::EntryWrite(Kind::GZ, writer).add(advance).outcome), int(Entry::Outcome::Done));
        // 赵六's phone is corrected.
        const auto corrected = History::rowOf(Kind::GR, idOf("赵六"));
        QVERIFY(corrected);
        QVariantMap changed = *corrected;
        changed.insert("grdh", "13912345678");
        QCOMPARE(int(Entry::EntryWrite(Kind::GR, writer).modify(History::valuesOf(Kind::GR, changed), idOf("赵六")).outcome),
                 int(Entry::Outcome::Done));
        Q_UNUSED(labour);

        // The undo removes only 钱七. It keeps 王五, used by other records, and 赵六, changed since,
        // with his corrected phone. It reports each kept group as a count with its reason, in the
        // import log's memo and in the undo's history entry.
        const ImportStore::Outcome undone = ImportStore::undo(hired.importId, "frmdrjl");
        QVERIFY2(undone.ok(), qPrintable(undone.error));
        QCOMPARE(undone.records, 1);
        QCOMPARE(undone.kept, (QStringList{"1条导入后修改过", "1条已被其他记录使用"}));
        QCOMPARE(db->rows("select grName, grdh from grb order by grName"),
                 (QList<QVariantList>{{"王五", "139"}, {"赵六", "13912345678"}}));
        QCOMPARE(db->count("ygb"), 1);
        QCOMPARE(db->count("gzb"), 1);
        const QString note = db->rows("select drmemo from drjl where drID=?", {hired.importId})[0][0].toString();
        QVERIFY2(note.contains("1条导入后修改过") && note.contains("1条已被其他记录使用"), qPrintable(note));
        const auto entries = History::entriesOf(History::SelectEntries + "where hAction=?", {History::Action::UndoImport});
        QCOMPARE(entries.size(), 1);
        QVERIFY2(entries[0].note.contains("导入后修改过"), qPrintable(entries[0].note));
        QFile::remove(hired.backup);
        QFile::remove(undone.backup);

        // A fertilizing record done for a planned task: taken out, the task is planned again, unlinked.
        auto fertilizings = rowsFor(Kind::SF);
        fertilizings->add(2, textsOf(Kind::SF, fertilizing("2026-04-01", "东园", "5")));
        const ImportStore::Outcome done = ImportStore::run(*fertilizings, "施肥.xlsx", "frmsjdr");
        QVERIFY2(done.ok(), qPrintable(done.error));
        const QString record = db->rows("select sfID from sfb")[0][0].toString();
        insert(*db, Kind::JH, "2026032000000001", {{"jhydid", East}, {"jhydName", "东园"}, {"jhlx", "施肥"}, {"jhname", "春肥"},
                                                   {"jhdate", "2026-04-01"}, {"jhzt", "完成"}, {"jhjlid", record}});
        const ImportStore::Outcome taken = ImportStore::undo(done.importId, "frmdrjl");
        QVERIFY2(taken.ok(), qPrintable(taken.error));
        QCOMPARE(taken.records, 1);
        QCOMPARE(db->count("sfb"), 0);
        QCOMPARE(db->rows("select jhzt, jhjlid from jhb"), (QList<QVariantList>{{"计划", ""}}));
        QFile::remove(done.backup);
        QFile::remove(taken.backup);
    }

    // An old .xls workbook and a CSV in GB18030 import as the workbook does.
    void xlsAndGb18030()
    {
        // The GB18030 CSV has CRLF line ends and a quoted memo containing a comma. The headers sit
        // in row 1 with no unit after 施肥数量.
        const QString csv = file("施肥.csv");
        {
            QFile out(csv);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QStringEncoder encoder("GB18030");
            QVERIFY(encoder.isValid());
            out.write(encoder.encode(QStringLiteral("日期,园地,肥料名称,施肥数量,金额,备注\r\n"
                                                    "2024/3/1,东园,复合肥,10,,\"春季,第一次\"\r\n"
                                                    "2024/3/2,西园,复合肥,4,,\r\n")));
        }
        auto rows = preview(csv, Kind::SF, 1);
        QVERIFY(rows);
        QCOMPARE(rows->count(ImportRows::State::Ready), 2);
        ImportStore::Outcome done = ImportStore::run(*rows, csv, "frmsjdr");
        QVERIFY2(done.ok(), qPrintable(done.error));
        // The comma inside quotes stays in the memo, so the field was not split there.
        QCOMPARE(db->rows("select sfmemo from sfb where sfdate='2024-03-01'")[0][0].toString(), QString("春季,第一次"));
        QFile::remove(done.backup);

        // /usr/bin/python3 is preferred when present, and otherwise python3 is looked up on the
        // search path. Without the xlwt module no .xls can be made, and the second half of the
        // test is skipped.
        const QString python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        if (QProcess::execute(python, {"-c", "import xlwt"}) != 0)
            QSKIP("python3-xlwt is not installed: the .xls import is not tested");
        const QString xls = file("旧表.xls");
        const QString script = QStringLiteral(R"(
import sys, datetime, xlwt
book = xlwt.Workbook(encoding='utf-8')
sheet = book.add_sheet('施肥')
day = xlwt.easyxf(num_format_str='YYYY-MM-DD')
for c, h in enumerate(['日期', '园地', '肥料名称', '施肥数量', '金额', '备注']):
    sheet.write(0, c, h)
sheet.write(1, 0, datetime.date(2023, 4, 1), day); sheet.write(1, 1, '东园'); sheet.write(1, 2, '复合肥'); sheet.write(1, 3, 2.5)
sheet.write(2, 0, datetime.date(2023, 4, 2), day); sheet.write(2, 1, '西园'); sheet.write(2, 2, '复合肥'); sheet.write(2, 3, 6)
book.save(sys.argv[1])
)");
        // The script writes the dates as date cells with a date format and the quantities as
        // numbers, as an old spreadsheet program stores them.
        QCOMPARE(QProcess::execute(python, {"-c", script, xls}), 0);
        auto old = preview(xls, Kind::SF, 1);
        QVERIFY(old);
        QCOMPARE(old->count(ImportRows::State::Ready), 2);
        done = ImportStore::run(*old, xls, "frmsjdr");
        QVERIFY2(done.ok(), qPrintable(done.error));
        const auto stored = db->rows("select sfdate, sfsl, sfje from sfb where sfdate like '2023-%' order by sfdate");
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored[0][0].toString(), QString("2023-04-01"));
        // 2.5 × Compound's price 3 = 7.5. The date cell is read as 2023-04-01.
        QCOMPARE(stored[0][2].toDouble(), 7.5);
        QFile::remove(done.backup);
    }
};

// QTEST_MAIN makes a main that runs every private slot of the class as a test. The moc include is
// needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestImportRecords)
#include "tst_import_records.moc"
