// The windowless save and delete of one record (Entry::EntryWrite), against a real database.
#include "data/database.h"
#include "data/gateway.h"
#include "data/history.h"
#include "data/kinds.h"
#include "data/lots.h"
#include "data/schema.h"
#include "data/settlement.h"
#include "entry/entrywrite.h"
#include "shell/clock.h"
#include "testdatabase.h"
#include "testserver.h"

#include <QtTest>

using Entry::EntryWrite;
using Entry::Outcome;
using Entry::WriteResult;

namespace {

const QString PlotId = QStringLiteral("2025010108000011");
const QString FertilizerId = QStringLiteral("2025010108000022");
const QString PesticideId = QStringLiteral("2025010108000033");
const QString WorkerId = QStringLiteral("2025010108000044");

void insertRow(TestDatabase &db, Kind kind, const QVariantList &row)
{
    db.exec(Kinds::info(kind).insertRow, row);
}

void seedMasters(TestDatabase &db)
{
    insertRow(db, Kind::YD, {PlotId, "东园", 2.5, "沙壤土", "红富士", 120.0, 3.5, 420.0, 800.0, "2024-03-01", ""});
    insertRow(db, Kind::FL, {FertilizerId, "尿素", "无机肥料", "山东", 12.5, 4.0, 50.0, "农资店", "2025-04-02", ""});
    insertRow(db, Kind::NY, {PesticideId, "吡虫啉", "杀虫剂", "江苏", "瓶", 10.0, 2.5, 25.0, "店", "2025-05-03", ""});
    insertRow(db, Kind::GR, {WorkerId, "李四", "13800000001", 120.0, 3.0, "筐", "一组", "在职", "2025-01-01", ""});
}

// A record of each kind as the entry form hands it over: every column in table order, the ID left empty,
// the remarks last. A harvest lot without its code gets one at the save.
QVariantList rowOf(Kind kind)
{
    QVariantList values;
    switch (kind) {
    case Kind::YD: values = {"西园", 3.5, "黏土", "嘎啦", 80.0, 2.5, 200.0, 600.0, "2025-03-01", "新栽\n第二行"}; break;
    case Kind::FL: values = {"复合肥", "混合肥料", "河北", 12.5, 4.0, 50.0, "供销社", "2025-04-02", "春季"}; break;
    case Kind::NY: values = {"多菌灵", "杀菌剂", "江苏", "袋", 10.0, 2.5, 25.0, "农资店", "2025-05-03", ""}; break;
    case Kind::SF:
        values = {PlotId, "东园", 2.5, "红富士", 120.0, FertilizerId, "尿素", 12.5, 4.0, 50.0, 10.0, 40.0,
                  "2025-06-01", "追肥"};
        break;
    case Kind::SY:
        values = {PlotId, "东园", 2.5, "红富士", 120.0, PesticideId, "吡虫啉", 10.0, 2.5, 25.0, 300.0, 7.5,
                  "2025-06-02", "治蚜"};
        break;
    case Kind::QT:
        values = {PlotId, "东园", "红富士", 2.5, 120.0, "修剪", "冬季修剪", 2.5, 300.0, "2025-01-05", "2025-01-07", "三人"};
        break;
    case Kind::SR: values = {PlotId, "东园", 2.5, "红富士", 120.0, "卖果", 1500.0, "2025-10-01", "批发"}; break;
    case Kind::CS:
        values = {PlotId, "东园", 2.5, "红富士", 120.0, "", "2025-09-15", 850.5, "一级", "张三组", "", "早熟"};
        break;
    case Kind::GR: values = {"王五", "13900000002", 150.0, 2.5, "公斤", "二组", "在职", "2025-02-01", "熟手"}; break;
    case Kind::YG:
        values = {WorkerId, "李四", "13800000001", PlotId, "东园", 2.5, "红富士", 120.0, "修剪", "2025-03-10", 1.0,
                  120.0, 40.0, 3.0, 240.0, "", "上午"};
        break;
    case Kind::GZ: values = {WorkerId, "李四", "13800000001", "预支", 100.0, "2025-03-15", "现金"}; break;
    case Kind::JH:
        values = {PlotId, "东园", "用药", "", "2025-06-02", "", "吡虫啉", 0.5, "计划", "", "", "", "", "雨后"};
        break;
    }
    values.prepend(QString());
    return values;
}

int column(Kind kind, const QString &name)
{
    return int(Kinds::info(kind).columns.indexOf(name));
}

EntryWrite writerOf(Kind kind, bool administrator = false)
{
    return EntryWrite(kind, {QStringLiteral("小王"), Kinds::info(kind).entryForm, administrator});
}

// The stored record, or an empty list when there is none.
QVariantList stored(TestDatabase &db, Kind kind, const QString &id)
{
    const QList<QVariantList> rows = db.rows(Kinds::info(kind).selectById, {id});
    return rows.isEmpty() ? QVariantList() : rows.first();
}

// Every column after the ID as text (numbers as the numbers they are), for comparing a row with what is stored.
QStringList texts(Kind kind, const QVariantList &row)
{
    QStringList out;
    const QList<Schema::Column> &columns = Schema::table(Kinds::info(kind).table).columns;
    for (int c = 1; c < row.size(); ++c)
        out << (columns[c].type == Schema::ColumnType::Number ? QString::number(row[c].toDouble()) : row[c].toString());
    return out;
}

void addKindRows()
{
    QTest::addColumn<Kind>("kind");
    for (Kind kind : AllKinds)
        QTest::newRow(qPrintable(kindCode(kind))) << kind;
}

// Makes every insert into the table fail, as a database refusing the write would.
void failInserts(TestDatabase &db, const QString &table)
{
    if (Database::engine() == Database::Engine::PostgreSQL)
        db.exec(QStringLiteral("create function public.zz_fail() returns trigger language plpgsql as "
                               "$$ begin raise exception 'zz refused'; end $$; "
                               "create trigger zz_fail before insert on ")
                + table + QStringLiteral(" for each row execute function public.zz_fail()"));
    else
        db.exec(QStringLiteral("create trigger zz_fail before insert on ") + table
                + QStringLiteral(" begin select raise(abort, 'zz refused'); end"));
}

// Collects the failures the gateway tells while it lives.
struct ToldFailures {
    QStringList texts;
    ToldFailures() { Module1::setFailureHandler([this](const QString &text) { texts << text; }); }
    ~ToldFailures() { Module1::setFailureHandler({}); }
};

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestEntryWrite : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SKIP_WITHOUT_TEST_ENGINE(); }

    // A record's life through the windowless write: added, refused as a duplicate, modified, saved unchanged,
    // deleted; each change with its history entry, an unchanged save without one.
    void addModifyDelete_data() { addKindRows(); }
    void addModifyDelete()
    {
        QFETCH(Kind, kind);
        TestDatabase db;
        ToldFailures failures;
        seedMasters(db);
        const Kinds::KindInfo &info = Kinds::info(kind);
        EntryWrite writer = writerOf(kind);
        const int before = db.count(info.table);
        const QVariantList row = rowOf(kind);

        const WriteResult added = writer.add(row);
        QCOMPARE(added.outcome, Outcome::Done);
        QCOMPARE(added.id.size(), 16);
        QVERIFY(added.changed);
        QVERIFY(!added.storedAsNew);
        QCOMPARE(db.count(info.table), before + 1);
        QVariantList expected = row;
        if (kind == Kind::CS) {
            QCOMPARE(added.lotCode, QStringLiteral("东园-20250915-01"));
            expected[column(kind, "cscode")] = added.lotCode;
        } else {
            QVERIFY(added.lotCode.isEmpty());
        }
        QCOMPARE(texts(kind, stored(db, kind, added.id)), texts(kind, expected));
        QList<History::Entry> entries = History::ofRecord(kind, added.id);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].action, History::Action::Add);
        QCOMPARE(entries[0].user, QStringLiteral("小王"));
        QCOMPARE(entries[0].window, info.entryForm);
        QCOMPARE(entries[0].table, info.table);
        QVERIFY(entries[0].before.isEmpty());
        QCOMPARE(entries[0].after.value(info.idColumn).toString(), added.id);

        // The same content again: refused, nothing written.
        QVariantList again = row;
        if (kind == Kind::CS)
            again[column(kind, "cscode")] = QStringLiteral("另一个批次");
        const WriteResult duplicate = writer.add(again);
        QCOMPARE(duplicate.outcome, Outcome::Duplicate);
        QVERIFY(duplicate.id.isEmpty());
        QCOMPARE(db.count(info.table), before + 1);
        QCOMPARE(db.count(Schema::HistoryTable), 1);

        // Modified: the same ID, the new remarks, the versions before and after in the history.
        QVariantList changed = expected;
        const int memo = int(changed.size()) - 1;
        changed[memo] = QStringLiteral("改过的备注");
        const WriteResult modified = writer.modify(changed, added.id);
        QCOMPARE(modified.outcome, Outcome::Done);
        QCOMPARE(modified.id, added.id);
        QVERIFY(modified.changed);
        QVERIFY(modified.lotCode.isEmpty());
        QCOMPARE(db.count(info.table), before + 1);
        QCOMPARE(texts(kind, stored(db, kind, added.id)), texts(kind, changed));
        entries = History::ofRecord(kind, added.id);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].action, History::Action::Modify);
        QCOMPARE(entries[0].changedColumns(), QStringList{info.columns[memo]});
        QCOMPARE(entries[0].before.value(info.columns[memo]).toString(), expected[memo].toString());
        QCOMPARE(entries[0].after.value(info.columns[memo]).toString(), QStringLiteral("改过的备注"));

        // Saved as it is: done, nothing changed and nothing recorded.
        const WriteResult unchanged = writer.modify(changed, added.id);
        QCOMPARE(unchanged.outcome, Outcome::Done);
        QVERIFY(!unchanged.changed);
        QCOMPARE(History::ofRecord(kind, added.id).size(), 2);

        // Deleted, its last version kept in the history.
        const WriteResult removed = writer.remove(added.id);
        QCOMPARE(removed.outcome, Outcome::Done);
        QVERIFY(removed.changed);
        QVERIFY(stored(db, kind, added.id).isEmpty());
        QCOMPARE(db.count(info.table), before);
        entries = History::ofRecord(kind, added.id);
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].action, History::Action::Delete);
        QCOMPARE(entries[0].before.value(info.columns[memo]).toString(), QStringLiteral("改过的备注"));
        QVERIFY(entries[0].after.isEmpty());
        // Deleted again (as by a second computer after the first): nothing left to do, nothing recorded.
        const WriteResult gone = writer.remove(added.id);
        QCOMPARE(gone.outcome, Outcome::Done);
        QVERIFY(!gone.changed);
        QCOMPARE(History::ofRecord(kind, added.id).size(), 3);
        QCOMPARE(failures.texts, QStringList());
    }

    // A record deleted on another computer while this one modified it is stored again, under a new ID.
    void modifyOfADeletedRecordStoresItAsNew_data() { addKindRows(); }
    void modifyOfADeletedRecordStoresItAsNew()
    {
        QFETCH(Kind, kind);
        TestDatabase db;
        // IDs end in two random digits: within one second the new ID may by chance be the one just freed.
        // The draws here differ each time, so that the record stored as new is told apart by its ID.
        int draw = 0;
        RandomSource::setSource([&draw](int low, int high) { return low + draw++ % (high - low + 1); });
        seedMasters(db);
        const Kinds::KindInfo &info = Kinds::info(kind);
        EntryWrite writer = writerOf(kind);
        const WriteResult added = writer.add(rowOf(kind));
        QCOMPARE(added.outcome, Outcome::Done);
        QVariantList row = stored(db, kind, added.id);
        db.exec(info.deleteById, {added.id});
        const int count = db.count(info.table);
        row.last() = QStringLiteral("另一台电脑删除后");
        const WriteResult modified = writer.modify(row, added.id);
        QCOMPARE(modified.outcome, Outcome::Done);
        QVERIFY(modified.storedAsNew);
        QVERIFY(modified.id != added.id);
        QCOMPARE(modified.id.size(), 16);
        QCOMPARE(db.count(info.table), count + 1);
        QCOMPARE(texts(kind, stored(db, kind, modified.id)), texts(kind, row));
        const QList<History::Entry> entries = History::ofRecord(kind, modified.id);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].action, History::Action::Add);
    }

    // Entries and payments of a worker's settled period change only by an administrator, whichever side of
    // the change lies in the period.
    void settledPeriod_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("storedDate"); // the record stored before, if any
        QTest::addColumn<QString>("date");       // the date written
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<bool>("done");
        for (Kind kind : {Kind::YG, Kind::GZ}) {
            const QString k = kindCode(kind) + QLatin1Char(' ');
            QTest::newRow(qPrintable(k + "add inside")) << kind << "add" << "" << "2025-03-10" << false << false;
            QTest::newRow(qPrintable(k + "add inside, administrator")) << kind << "add" << "" << "2025-03-10" << true << true;
            QTest::newRow(qPrintable(k + "add after")) << kind << "add" << "" << "2025-04-01" << false << true;
            QTest::newRow(qPrintable(k + "modify out of it")) << kind << "modify" << "2025-03-31" << "2025-04-02" << false << false;
            QTest::newRow(qPrintable(k + "modify into it")) << kind << "modify" << "2025-04-02" << "2025-03-01" << false << false;
            QTest::newRow(qPrintable(k + "modify outside")) << kind << "modify" << "2025-02-27" << "2025-02-28" << false << true;
            QTest::newRow(qPrintable(k + "modify, administrator")) << kind << "modify" << "2025-03-31" << "2025-04-02" << true << true;
            QTest::newRow(qPrintable(k + "delete inside")) << kind << "delete" << "2025-03-01" << "" << false << false;
            QTest::newRow(qPrintable(k + "delete inside, administrator")) << kind << "delete" << "2025-03-01" << "" << true << true;
            QTest::newRow(qPrintable(k + "delete before")) << kind << "delete" << "2025-02-28" << "" << false << true;
        }
    }
    void settledPeriod()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, action);
        QFETCH(QString, storedDate);
        QFETCH(QString, date);
        QFETCH(bool, administrator);
        QFETCH(bool, done);
        TestDatabase db;
        seedMasters(db);
        db.exec(QStringLiteral("insert into jqb values (?,?,?,?,?,?,?,?,?)"),
                {"2025040100000001", WorkerId, "李四", "2025-03-01", "2025-03-31", 240.0, "admin",
                 "2025-04-01 09:00:00", ""});
        const Kinds::KindInfo &info = Kinds::info(kind);
        const int dateColumn = column(kind, info.dateColumn);
        QString id;
        if (!storedDate.isEmpty()) {
            id = QStringLiteral("2025020200000077");
            QVariantList row = rowOf(kind);
            row[0] = id;
            row[dateColumn] = storedDate;
            insertRow(db, kind, row);
        }
        const int count = db.count(info.table);
        EntryWrite writer = writerOf(kind, administrator);
        QVariantList row = rowOf(kind);
        row[dateColumn] = date;
        const WriteResult result = action == "add"      ? writer.add(row)
                                   : action == "modify" ? writer.modify(row, id)
                                                        : writer.remove(id);
        if (!done) {
            QCOMPARE(result.outcome, Outcome::Refused);
            QCOMPARE(result.message, Settlement::lockedMessage());
            QCOMPARE(db.count(info.table), count);
            QCOMPARE(db.count(Schema::HistoryTable), 0);
            if (!id.isEmpty())
                QCOMPARE(stored(db, kind, id).at(dateColumn).toString(), storedDate);
            return;
        }
        QCOMPARE(result.outcome, Outcome::Done);
        QVERIFY(result.message.isEmpty());
        QCOMPARE(db.count(Schema::HistoryTable), 1);
        if (action == "delete")
            QVERIFY(stored(db, kind, id).isEmpty());
        else
            QCOMPARE(stored(db, kind, result.id).at(dateColumn).toString(), date);
    }

    // Harvest lots: a new lot without a code gets the next of its plot and day, one with a code keeps it; a
    // lot certificates took weight from keeps at least that weight and stays.
    void harvestLots()
    {
        TestDatabase db;
        seedMasters(db);
        EntryWrite writer = writerOf(Kind::CS);
        const int code = column(Kind::CS, "cscode");
        const int quantity = column(Kind::CS, "cssl");
        const WriteResult first = writer.add(rowOf(Kind::CS));
        QCOMPARE(first.lotCode, QStringLiteral("东园-20250915-01"));
        QVariantList second = rowOf(Kind::CS);
        second[quantity] = 300.0;
        const WriteResult next = writer.add(second);
        QCOMPARE(next.outcome, Outcome::Done);
        QCOMPARE(next.lotCode, QStringLiteral("东园-20250915-02"));
        QVariantList own = rowOf(Kind::CS);
        own[quantity] = 12.0;
        own[code] = QStringLiteral("自编-7");
        const WriteResult kept = writer.add(own);
        QCOMPARE(kept.outcome, Outcome::Done);
        QVERIFY(kept.lotCode.isEmpty());
        QCOMPARE(stored(db, Kind::CS, kept.id).at(code).toString(), QStringLiteral("自编-7"));
        // A modification keeps the code it was given.
        QVariantList lighter = stored(db, Kind::CS, first.id);
        lighter[quantity] = 600.0;
        QCOMPARE(writer.modify(lighter, first.id).outcome, Outcome::Done);
        QCOMPARE(stored(db, Kind::CS, first.id).at(code).toString(), QStringLiteral("东园-20250915-01"));

        // 500 kg of the first lot certified.
        db.exec(QStringLiteral("insert into hgzcs values (?,?,?,?,?)"),
                {"2025091600000001", "HG-1", first.id, "东园-20250915-01", 500.0});
        lighter[quantity] = 499.5;
        const WriteResult tooLight = writer.modify(lighter, first.id);
        QCOMPARE(tooLight.outcome, Outcome::Refused);
        QCOMPARE(tooLight.message, Lots::tooLightMessage(500));
        QCOMPARE(stored(db, Kind::CS, first.id).at(quantity).toDouble(), 600.0);
        lighter[quantity] = 500.0;
        QCOMPARE(writer.modify(lighter, first.id).outcome, Outcome::Done);
        const WriteResult removed = writer.remove(first.id);
        QCOMPARE(removed.outcome, Outcome::Refused);
        QCOMPARE(removed.message, Lots::certifiedDeleteMessage(500));
        QVERIFY(!stored(db, Kind::CS, first.id).isEmpty());
        // A lot nobody certified goes.
        QCOMPARE(writer.remove(next.id).outcome, Outcome::Done);
    }

    // A worker others' records copy is not deleted; once nothing copies the worker, it is.
    void referencedWorkerStays()
    {
        TestDatabase db;
        seedMasters(db);
        EntryWrite labour = writerOf(Kind::YG);
        const WriteResult entry = labour.add(rowOf(Kind::YG));
        QCOMPARE(entry.outcome, Outcome::Done);
        EntryWrite workers = writerOf(Kind::GR);
        QCOMPARE(workers.remove(WorkerId).outcome, Outcome::Referenced);
        QVERIFY(!stored(db, Kind::GR, WorkerId).isEmpty());
        QCOMPARE(History::ofRecord(Kind::GR, WorkerId).size(), 0);
        QCOMPARE(labour.remove(entry.id).outcome, Outcome::Done);
        QCOMPARE(workers.remove(WorkerId).outcome, Outcome::Done);
        QVERIFY(stored(db, Kind::GR, WorkerId).isEmpty());
    }

    // A write the database refuses leaves nothing (neither the record nor its history entry), reports
    // Failed, and the failure is told once.
    void failedWriteLeavesNothing_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("failing");
        QTest::newRow("plot, its insert") << Kind::YD << "ydb";
        QTest::newRow("fertilizing, its history") << Kind::SF << Schema::HistoryTable;
        QTest::newRow("payment, its history") << Kind::GZ << Schema::HistoryTable;
    }
    void failedWriteLeavesNothing()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, failing);
        TestDatabase db;
        seedMasters(db);
        const QString table = Kinds::info(kind).table;
        const int count = db.count(table);
        failInserts(db, failing);
        ToldFailures failures;
        EntryWrite writer = writerOf(kind);
        const WriteResult result = writer.add(rowOf(kind));
        QCOMPARE(result.outcome, Outcome::Failed);
        QCOMPARE(db.count(table), count);
        QCOMPARE(db.count(Schema::HistoryTable), 0);
        QCOMPARE(failures.texts.size(), 1);
        QVERIFY2(failures.texts[0].contains(QStringLiteral("zz refused")), qPrintable(failures.texts[0]));
    }

    // An empty text handed over as a null string is stored as an empty text, so that the duplicate check
    // finds the record again (a NULL equals nothing).
    void nullTextStoredEmpty()
    {
        TestDatabase db;
        seedMasters(db);
        EntryWrite writer = writerOf(Kind::YG);
        QVariantList row = rowOf(Kind::YG);
        const int code = column(Kind::YG, "ygcode");
        row[code] = QVariant(QString());
        const WriteResult added = writer.add(row);
        QCOMPARE(added.outcome, Outcome::Done);
        const QList<QVariantList> stored =
            db.rows(QStringLiteral("select ygcode from ygb where ygID=? and ygcode is not null"), {added.id});
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored[0][0].toString(), QString());
        QCOMPARE(writer.add(row).outcome, Outcome::Duplicate);
        QCOMPARE(db.count(QStringLiteral("ygb")), 1);
    }

    // A database that takes no row whatever the ID ends the save rather than drawing IDs for ever.
    void aDatabaseTakingNoRow()
    {
        TestDatabase db;
        if (Database::engine() == Database::Engine::PostgreSQL)
            db.exec(QStringLiteral("create function public.zz_ignore() returns trigger language plpgsql as "
                                   "$$ begin return null; end $$; "
                                   "create trigger zz_ignore before insert on flb for each row execute function public.zz_ignore()"));
        else
            db.exec(QStringLiteral("create trigger zz_ignore before insert on flb begin select raise(ignore); end"));
        EntryWrite writer = writerOf(Kind::FL);
        QCOMPARE(writer.add(rowOf(Kind::FL)).outcome, Outcome::NothingTaken);
        QCOMPARE(db.count(QStringLiteral("flb")), 0);
        QCOMPARE(db.count(Schema::HistoryTable), 0);
    }
};

QTEST_MAIN(TestEntryWrite)
#include "tst_entrywrite.moc"
