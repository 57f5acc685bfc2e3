// Spray safety: upgrading an older database file, refusing a newer one, the banned-pesticide, harvest and
// season questions asked by the entry forms, the settings window and the spraying record.
#include "data/database.h"
#include "data/dates.h"
#include "data/gateway.h"
#include "data/schema.h"
#include "data/spraysafety.h"
#include "entry/entryform.h"
#include "entry/frmnyaq.h"
#include "entry/safetychecks.h"
#include "entrytest.h"
#include "fakeui.h"
#include "reports/frmsyaqjl.h"
#include "shell/session.h"
#include "testdatabase.h"
#include "othercomputer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDateEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlQuery>
#include <QTableWidget>
#include <QSemaphore>
#include <QtTest>
#include <thread>

using EntryTest::insertRow;
using EntryTest::put;

namespace {

// Fixed ids shared by the seeding helpers, so that every spraying the tests insert points at the
// one seeded plot and the one seeded pesticide purchase.
const QString PlotId = QStringLiteral("2024010108000011");
const QString PesticideId = QStringLiteral("2024010108000033");

// Gives the SHA-256 of the whole file, or an empty array when the file cannot be opened. Tests use
// it to prove that a refused file was not written to.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// Statements run on a file through a connection of their own; the rows of the last one.
QList<QVariantList> onFile(const QString &path, const QStringList &statements)
{
    // Only the last statement's rows come back, because the list is cleared before each
    // statement's results are read.
    QList<QVariantList> rows;
    {
        // A connection of its own under the name "direct", apart from the program's connection.
        // The enclosing block lets this handle and its queries be destroyed before removeDatabase,
        // which Qt requires to drop the connection cleanly.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("direct"));
        db.setDatabaseName(path);
        if (db.open()) {
            for (const QString &sql : statements) {
                QSqlQuery q(db);
                // A failing statement is only warned about. The remaining statements still run,
                // and the caller gets whatever rows the last one gave.
                if (!q.exec(sql))
                    qWarning() << sql << q.lastError().text();
                rows.clear();
                while (q.next()) {
                    QVariantList row;
                    // Each row becomes one QVariant per result column, in column order, so whole
                    // tables can be compared with QCOMPARE.
                    for (int c = 0; c < q.record().count(); ++c)
                        row << q.value(c);
                    rows << row;
                }
            }
        }
    }
    // Removing the connection after each call lets the next call reuse the name "direct" without
    // Qt complaining of a duplicate.
    QSqlDatabase::removeDatabase(QStringLiteral("direct"));
    return rows;
}

// A database file as the program wrote it before versions were counted past 1: the first version's tables,
// marked as the program marks them, with a plot and a spraying in it.
void makeVersionOne(const QString &path)
{
    QStringList statements{QStringLiteral("PRAGMA application_id=1515147844"), QStringLiteral("PRAGMA user_version=1")};
    // The rows are inserted positionally into the version-one tables. The spraying row carries the
    // same values the spray helper uses, with PlotId and PesticideId filled in.
    statements << Schema::createStatements(1)
               << QStringLiteral("insert into ydb values ('%1','东园',2.5,'沙壤土','红富士',120,3.5,420,800,'2024-03-01','')").arg(PlotId)
               << QStringLiteral("insert into syb values ('2024060100000001','%1','东园',2.5,'红富士',120,'%2','吡虫啉',10,2.5,25,300,7.5,'2024-06-01','治蚜')")
                      .arg(PlotId, PesticideId);
    onFile(path, statements);
}

QStringList columnsOf(const QString &path, const QString &table)
{
    QStringList names;
    for (const QVariantList &row : onFile(path, {QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)}))
        names << row.at(1).toString();
    return names;
}

// The pesticide name can be passed in so a test can give the purchase a different letter case from
// the setting and the spraying.
void seedPlotAndPesticide(TestDatabase &db, const QString &pesticide = QStringLiteral("吡虫啉"))
{
    insertRow(db, Kind::YD, {PlotId, "东园", 2.5, "沙壤土", "红富士", 120.0, 3.5, 420.0, 800.0, "2024-03-01", ""});
    insertRow(db, Kind::NY, {PesticideId, pesticide, "杀虫剂", "江苏", "瓶", 10.0, 2.5, 25.0, "店", "2024-05-03", ""});
}

// Every spraying uses PesticideId and differs only by id, name, date and quantity. The default
// quantity of 300 is what the safety record shows as "300ml/g".
void spray(TestDatabase &db, const QString &id, const QString &pesticide, const QString &date, double quantity = 300)
{
    insertRow(db, Kind::SY, {id, PlotId, "东园", 2.5, "红富士", 120.0, PesticideId, pesticide, 10.0, 2.5, 25.0, quantity,
                             7.5, date, ""});
}

// The values go in as bound parameters, so an invalid QVariant stores NULL, meaning that setting
// is left unset.
void setSafety(TestDatabase &db, const QString &pesticide, const QVariant &days, const QVariant &allowed)
{
    db.exec(QStringLiteral("insert into nyaqb (aqName, aqts, aqcs, aqmemo) values (?,?,?,'')"), {pesticide, days, allowed});
}

} // namespace

// Each private slot is one test. A _data slot feeds its rows to the slot of the same name without
// the suffix.
class TestSpraySafety : public QObject {
    Q_OBJECT
private slots:
    void upgradesAVersionOneFileOnce()
    {
        QTemporaryDir dir;
        FakeUi ui;
        const QString path = dir.filePath(QStringLiteral("Duzudo.db"));
        makeVersionOne(path);
        // Snapshot of the columns of every table Schema::tables() lists, taken before the upgrade,
        // to prove the upgrade neither drops nor reorders them.
        QList<QStringList> columnsBefore;
        for (const Schema::Table &t : Schema::tables())
            columnsBefore << columnsOf(path, t.name);
        const auto sprayingsBefore = onFile(path, {QStringLiteral("select * from syb")});
        QCOMPARE(Database::schemaVersion(path), 1);

        // Opening an older file upgrades it in place. The result lists the steps taken and the
        // path of the backup written first.
        const Database::OpenResult opened = Database::open(path);
        QVERIFY2(opened.ok, qPrintable(opened.error));
        QVERIFY(!opened.upgrades.isEmpty());
        // Only the fixed prefix and the file name are checked, not how the date appears in the
        // name.
        const QString backupName = Database::upgradeBackupName(path, QDate::currentDate());
        QVERIFY2(backupName.contains(QStringLiteral("升级前备份卡Duzudo.db")), qPrintable(backupName));
        // The backup is written next to the database, and its path is reported as absolute.
        QCOMPARE(opened.backupPath, QFileInfo(dir.filePath(backupName)).absoluteFilePath());
        // The database is closed before the file is read again through the separate connection.
        Database::close();

        // The tables kept their columns in order and their rows; the new table is there; the version moved.
        for (qsizetype i = 0; i < Schema::tables().size(); ++i)
            QCOMPARE(columnsOf(path, Schema::tables()[i].name), columnsBefore[i]);
        QCOMPARE(onFile(path, {QStringLiteral("select * from syb")}), sprayingsBefore);
        QCOMPARE(columnsOf(path, Schema::SafetyTable), Schema::columnNames(Schema::SafetyTable));
        QCOMPARE(Database::schemaVersion(path), Schema::CurrentVersion);
        // An empty list from verify means the upgraded file matches the current schema.
        QVERIFY(Database::verify(path).isEmpty());
        // The backup is the file as it was.
        QCOMPARE(Database::schemaVersion(opened.backupPath), 1);
        QCOMPARE(onFile(opened.backupPath, {QStringLiteral("select * from syb")}), sprayingsBefore);
        // The backup has no safety table, so it was copied before the upgrade added it.
        QVERIFY(columnsOf(opened.backupPath, Schema::SafetyTable).isEmpty());

        // A second start finds nothing to do and makes no second backup.
        const QStringList files = QDir(dir.path()).entryList({QStringLiteral("*.db")}, QDir::Files);
        const Database::OpenResult again = Database::open(path);
        QVERIFY2(again.ok, qPrintable(again.error));
        QVERIFY(again.upgrades.isEmpty());
        QVERIFY(again.backupPath.isEmpty());
        Database::close();
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.db")}, QDir::Files), files);
        // Neither open showed a message, so the upgrade runs without asking.
        QVERIFY(ui.messages.isEmpty());
    }

    void newFileStartsAtTheNewestVersion()
    {
        TestDatabase db;
        // A server database has no version number of its own: it is compared table by table when opened.
        if (Database::engine() == Database::Engine::SQLite)
            QCOMPARE(db.rows(QStringLiteral("PRAGMA user_version")).value(0).value(0).toInt(), Schema::CurrentVersion);
        // A fresh database already has the safety table, and it is empty.
        QCOMPARE(db.count(Schema::SafetyTable), 0);
    }

    void refusesANewerFileUntouched()
    {
        QTemporaryDir dir;
        FakeUi ui;
        const QString path = dir.filePath(QStringLiteral("Duzudo.db"));
        // Opening a new path creates a file at the current version.
        QVERIFY(Database::open(path).ok);
        Database::close();
        // The version is raised past the newest one through the side connection, as a newer
        // program would have left it.
        onFile(path, {QStringLiteral("PRAGMA user_version=%1").arg(Schema::CurrentVersion + 1)});
        const QByteArray before = fileHash(path);
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);

        const Database::OpenResult opened = Database::open(path);
        // Refusal leaves no connection open, the file's hash unchanged and no new file, so no
        // backup or upgrade was attempted.
        QVERIFY(!opened.ok);
        QVERIFY(!Database::isOpen());
        QVERIFY2(opened.error.contains(QStringLiteral("更新版本")), qPrintable(opened.error));
        QCOMPARE(fileHash(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), files);
    }

    void bannedNames_data()
    {
        QTest::addColumn<QString>("product");
        // Rows cover an exact match, a banned name inside a trade name, an alias reported under
        // another name, Latin letters in a different case, and names that share characters with a
        // banned one without matching.
        QTest::addColumn<QString>("named"); // the banned pesticide the question names; empty: no question
        QTest::newRow("exact") << "甲胺磷" << "甲胺磷";
        QTest::newRow("inside a longer trade name") << "40%氧乐果乳油" << "氧乐果";
        QTest::newRow("alias") << "3%呋喃丹颗粒剂" << "克百威";
        QTest::newRow("letter case") << "ddt粉剂" << "滴滴涕";
        QTest::newRow("looks alike but is another") << "甲胺基阿维菌素" << "";
        QTest::newRow("allowed") << "10%吡虫啉可湿性粉剂" << "";
    }
    void bannedNames()
    {
        QFETCH(QString, product);
        QFETCH(QString, named);
        // An empty string means no question is asked. What the year argument changes is not
        // exercised here.
        const QString question = Entry::bannedQuestion(product, 2025);
        QCOMPARE(question.isEmpty(), named.isEmpty());
        if (!named.isEmpty()) {
            // The question quotes the banned name in Chinese quotation marks and also repeats the
            // product as entered.
            QVERIFY2(question.contains(QStringLiteral("“%1”").arg(named)), qPrintable(question));
            QVERIFY2(question.contains(product), qPrintable(question));
        }
    }

    // A banned pesticide asks first with the warning icon; No stores nothing, Yes stores the record.
    void bannedPurchaseAsksFirst_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("no") << QMessageBox::No;
        QTest::newRow("yes") << QMessageBox::Yes;
    }
    void bannedPurchaseAsksFirst()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        TestDatabase db;
        FakeUi ui;
        // FakeUi hands out queued answers in order, so this one answers the first question.
        ui.answers.enqueue(answer);
        // The entry mode for this kind is set before the form is built.
        session().entryMode(Kind::NY) = 1;
        Entry::EntryForm form(Kind::NY);
        for (const auto &[field, text] : {std::pair{"txtName", "40%氧乐果乳油"}, {"ComZL", "杀虫剂"}, {"txtSL", "2"},
                                          {"txtDJ", "10"}, {"ComDate", "2025-05-01"}})
            put(form, QString::fromLatin1(field), QString::fromUtf8(text));
        // On Yes the record is stored and a second message follows; on No nothing is stored and
        // only the question was shown.
        form.save();
        QCOMPARE(ui.messages.first().icon, Ui::Icon::Exclamation);
        QCOMPARE(ui.messages.first().buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(ui.messages.first().text.contains(QStringLiteral("氧乐果")));
        QCOMPARE(db.count(QStringLiteral("nyb")), answer == QMessageBox::Yes ? 1 : 0);
        QCOMPARE(ui.messages.size(), answer == QMessageBox::Yes ? 2 : 1);
    }

    // Sprayed on 2024-05-01 with a 14-day interval: 05-14 is the last unsafe day, 05-15 the first safe one.
    void harvestInsideTheInterval_data()
    {
        // With a 14-day interval from 2024-05-01, the first safe day is 05-01 plus 14, which is
        // 05-15. A harvest before the spraying is not warned about, and the spraying day itself
        // is.
        QTest::addColumn<QString>("harvest");
        QTest::addColumn<bool>("warned");
        QTest::newRow("the day before the spraying") << "2024-04-30" << false;
        QTest::newRow("the spraying day") << "2024-05-01" << true;
        QTest::newRow("the last unsafe day") << "2024-05-14" << true;
        QTest::newRow("the first safe day") << "2024-05-15" << false;
    }
    void harvestInsideTheInterval()
    {
        QFETCH(QString, harvest);
        QFETCH(bool, warned);
        TestDatabase db;
        FakeUi ui;
        seedPlotAndPesticide(db);
        spray(db, QStringLiteral("2024050100000001"), QStringLiteral("吡虫啉"), QStringLiteral("2024-05-01"));
        // Only the interval is set; the allowed count stays NULL, so only the harvest check
        // applies.
        setSafety(db, QStringLiteral("吡虫啉"), 14, QVariant());
        // Answering No to the warning is what keeps the sale out of srb in the warned rows.
        ui.answers.enqueue(QMessageBox::No);
        session().entryMode(Kind::SR) = 1;
        Entry::EntryForm form(Kind::SR);
        for (const auto &[field, text] : {std::pair{"txtName", "卖果"}, {"txtJE", "1500"}, {"ComDate", ""}})
            put(form, QString::fromLatin1(field), QString::fromUtf8(text));
        put(form, QStringLiteral("ComDate"), harvest);
        form.save();
        // The warning names the pesticide, the spraying date and the first safe day (2024-05-15).
        if (warned) {
            const QString text = ui.messages.first().text;
            QCOMPARE(ui.messages.first().icon, Ui::Icon::Exclamation);
            for (const QString &part : {QStringLiteral("吡虫啉"), QStringLiteral("2024-05-01"), QStringLiteral("2024-05-15")})
                QVERIFY2(text.contains(part), qPrintable(text));
            QCOMPARE(db.count(QStringLiteral("srb")), 0);
        } else {
            // Without a warning the only message is the success message, and the sale is stored.
            QCOMPARE(ui.messageTexts(), QStringList{QStringLiteral("保存成功！")});
            QCOMPARE(db.count(QStringLiteral("srb")), 1);
        }
    }

    // Two sprayings allowed a season, the season being the calendar year.
    void seasonLimitAcrossTheYearEnd_data()
    {
        // Seeded sprayings of 吡虫啉 are on 2024-12-20, 2024-12-30 and 2025-01-01. A new one on
        // 2024-12-31 would be the third of 2024, over the limit of 2. On 2025-01-02 or 2025-01-10
        // it would be the second of 2025, since the 其他药 spraying does not count, so no question is
        // asked.
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("over"); // the count the question names; 0: no question
        QTest::newRow("third in December") << "2024-12-31" << 3;
        QTest::newRow("first of the new year") << "2025-01-02" << 0;
        QTest::newRow("second of the new year") << "2025-01-10" << 0;
    }
    void seasonLimitAcrossTheYearEnd()
    {
        QFETCH(QString, date);
        QFETCH(int, over);
        TestDatabase db;
        FakeUi ui;
        seedPlotAndPesticide(db);
        setSafety(db, QStringLiteral("吡虫啉"), QVariant(), 2);
        spray(db, QStringLiteral("2024122000000001"), QStringLiteral("吡虫啉"), QStringLiteral("2024-12-20"));
        spray(db, QStringLiteral("2024123000000001"), QStringLiteral("吡虫啉"), QStringLiteral("2024-12-30"));
        spray(db, QStringLiteral("2025010100000001"), QStringLiteral("吡虫啉"), QStringLiteral("2025-01-01"));
        // The letter case of a name does not make it another pesticide.
        spray(db, QStringLiteral("2025010100000002"), QStringLiteral("其他药"), QStringLiteral("2025-01-01"));
        // The flag starts true so the test shows the call clears it on success.
        bool failed = true;
        // The empty id means a new spraying, so no existing record is left out of the count.
        const QString question = Entry::seasonQuestion(QStringLiteral("东园"), QStringLiteral("吡虫啉"), Dates::parse(date),
                                                       {}, &failed);
        QVERIFY(!failed);
        QCOMPARE(question.isEmpty(), over == 0);
        if (over)
            QVERIFY2(question.contains(QStringLiteral("第%1次").arg(over)), qPrintable(question));
        // Modifying one of the December sprayings does not count it twice.
        QVERIFY(Entry::seasonQuestion(QStringLiteral("东园"), QStringLiteral("吡虫啉"), QDate(2024, 12, 30),
                                      QStringLiteral("2024123000000001"), &failed)
                    .isEmpty());
    }

    void settingsMatchNamesWithoutLetterCase()
    {
        TestDatabase db;
        FakeUi ui;
        // The purchase, the setting and the spraying name the same pesticide in three different
        // letter cases.
        seedPlotAndPesticide(db, QStringLiteral("Abamectin乳油"));
        setSafety(db, QStringLiteral("ABAMECTIN乳油"), 7, 3);
        const auto settings = SpraySafety::settings();
        QVERIFY(settings);
        QCOMPARE(settings->size(), 1);
        QCOMPARE(settings->first().intervalDays, std::optional<int>(7));
        spray(db, QStringLiteral("2024050100000001"), QStringLiteral("abamectin乳油"), QStringLiteral("2024-05-01"));
        // The spraying on 05-01 plus 7 days gives a first safe day of 05-08, so a harvest on 05-07
        // is inside the interval.
        const auto unsafe = SpraySafety::unsafeForHarvest(QStringLiteral("东园"), QDate(2024, 5, 7));
        QVERIFY(unsafe);
        QCOMPARE(unsafe->size(), 1);
        QCOMPARE(unsafe->first().firstSafe, QDate(2024, 5, 8));
    }

    void settingsWindowSavesInPlaceOrNothing_data()
    {
        // An interval must be a whole number of 0 or more. An allowed count, when given, must be
        // at least 1. An empty allowed cell stores NULL.
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("allowed");
        QTest::addColumn<bool>("stored");
        QTest::newRow("both set") << "21" << "2" << true;
        QTest::newRow("interval only") << "0" << "" << true;
        QTest::newRow("not a number") << "十天" << "2" << false;
        QTest::newRow("negative") << "-1" << "" << false;
        QTest::newRow("no sprayings allowed") << "7" << "0" << false;
        QTest::newRow("fraction") << "7.5" << "" << false;
    }
    void settingsWindowSavesInPlaceOrNothing()
    {
        QFETCH(QString, interval);
        QFETCH(QString, allowed);
        QFETCH(bool, stored);
        TestDatabase db;
        FakeUi ui;
        seedPlotAndPesticide(db);
        // A second purchase whose pesticide already has a setting, so the window shows one new row
        // and one existing row.
        insertRow(db, Kind::NY, {"2024010108000034", "多菌灵", "杀菌剂", "江苏", "袋", 1.0, 2.0, 2.0, "店", "2024-05-03", ""});
        setSafety(db, QStringLiteral("多菌灵"), 10, 4);
        frmnyaq window;
        QTableWidget *grid = window.grid();
        // One grid row per pesticide purchased: 吡虫啉 has no setting yet, and 多菌灵 shows its stored
        // interval.
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->item(0, frmnyaq::NameColumn)->text(), QStringLiteral("吡虫啉"));
        QVERIFY(!(grid->item(0, frmnyaq::NameColumn)->flags() & Qt::ItemIsEditable));
        QCOMPARE(grid->item(1, frmnyaq::IntervalColumn)->text(), QStringLiteral("10"));
        grid->item(0, frmnyaq::IntervalColumn)->setText(interval);
        grid->item(0, frmnyaq::AllowedColumn)->setText(allowed);
        grid->item(0, frmnyaq::NoteColumn)->setText(QStringLiteral("采前严禁"));
        grid->item(1, frmnyaq::IntervalColumn)->setText(QString()); // the other row changes too
        // Save returns whether it stored anything. A bad cell in one row stops the change to the
        // other row too.
        QCOMPARE(window.save(), stored);
        const auto rows = db.rows(QStringLiteral("select aqName, aqts, aqcs, aqmemo from nyaqb order by aqName"));
        if (stored) {
            QCOMPARE(rows.size(), 2);
            // 吡虫啉 had no setting, so its row was added. The cleared interval of 多菌灵 is stored as
            // NULL.
            QCOMPARE(rows[0].at(1).toInt(), interval.toInt());
            QCOMPARE(rows[0].at(2).isNull(), allowed.isEmpty());
            QCOMPARE(rows[0].at(3).toString(), QStringLiteral("采前严禁"));
            QVERIFY(rows[1].at(1).isNull());
            // Both changes are in the history, in the same transaction: the new setting and the changed one.
            const auto entries = db.rows(QStringLiteral("select hRecord, hAction, hWindow from xgjl order by hRecord"));
            QCOMPARE(entries, (QList<QVariantList>{{"吡虫啉", "添加", "frmnyaq"}, {"多菌灵", "修改", "frmnyaq"}}));
        } else {
            // On refusal one message is shown, the current row moves to the bad row, and the table
            // and history are unchanged.
            QCOMPARE(ui.messages.size(), 1);
            QCOMPARE(grid->currentRow(), 0);
            QCOMPARE(rows.size(), 1); // as it was
            QCOMPARE(rows[0].at(1).toInt(), 10);
            QCOMPARE(db.count(Schema::HistoryTable), 0);
        }
    }

    // Two computers change the settings at once, each a different pesticide: neither change is lost. The
    // other computer's save is either committed while this window was open, or under way (its lock held,
    // its rows written but not committed) when this one saves, which then waits for it.
    void settingsSavedAtOnceKeepBothChanges_data()
    {
        QTest::addColumn<bool>("racing");
        QTest::newRow("saved meanwhile") << false;
        QTest::newRow("saving at the same moment") << true;
    }
    void settingsSavedAtOnceKeepBothChanges()
    {
        // The other computer's lock statement uses PostgreSQL syntax, so this test only runs
        // against a server.
        SERVER_ONLY();
        QFETCH(bool, racing);
        TestDatabase db;
        FakeUi ui;
        seedPlotAndPesticide(db);
        insertRow(db, Kind::NY, {"2024010108000034", "多菌灵", "杀菌剂", "江苏", "袋", 1.0, 2.0, 2.0, "店", "2024-05-03", ""});
        setSafety(db, QStringLiteral("吡虫啉"), 7, 2);
        setSafety(db, QStringLiteral("多菌灵"), 10, 4);
        frmnyaq window;
        QTableWidget *grid = window.grid();
        QCOMPARE(grid->item(0, frmnyaq::NameColumn)->text(), QStringLiteral("吡虫啉"));
        // This window changes only 吡虫啉, and does not save yet.
        grid->item(0, frmnyaq::IntervalColumn)->setText(QStringLiteral("21"));
        // The other computer's save: the same lock, its whole list written again with 多菌灵 changed.
        const QStringList otherSave{QStringLiteral("BEGIN"), QStringLiteral("LOCK TABLE nyaqb IN SHARE ROW EXCLUSIVE MODE"),
                                    QStringLiteral("delete from nyaqb"),
                                    QStringLiteral("insert into nyaqb (aqName, aqts, aqcs, aqmemo) values ('吡虫啉', 7, 2, ''), ('多菌灵', 30, 1, '')")};
        // Released once the other computer holds the lock with its rows written but not committed.
        // This thread then saves while that transaction is still open.
        QSemaphore holding;
        std::thread other([&] {
            OtherComputer computer(QStringLiteral("racer"));
            for (const QString &sql : otherSave)
                computer.exec(sql);
            if (racing) {
                holding.release();
                // Keeps the other transaction open long enough for this window's save to run into
                // its lock.
                QThread::msleep(300);
            }
            computer.exec(QStringLiteral("COMMIT"));
        });
        if (racing)
            holding.acquire();
        else
            other.join();
        QVERIFY(window.save());
        if (racing)
            other.join();
        // The result holds 吡虫啉 at 21 from this window and 多菌灵 at 30/1 from the other computer, not
        // the 10/4 this window loaded. Ordering by aqts puts 21 before 30, and numeric columns
        // read back as doubles.
        QCOMPARE(db.rows(QStringLiteral("select aqName, aqts, aqcs from nyaqb order by aqts")),
                 (QList<QVariantList>{{"吡虫啉", 21.0, 2.0}, {"多菌灵", 30.0, 1.0}}));
        QVERIFY(ui.messages.isEmpty());
    }

    void safetyRecordRowsAndDates()
    {
        TestDatabase db;
        FakeUi ui;
        seedPlotAndPesticide(db);
        setSafety(db, QStringLiteral("吡虫啉"), 14, QVariant());
        spray(db, QStringLiteral("2024060100000001"), QStringLiteral("吡虫啉"), QStringLiteral("2024-06-01"), 300);
        spray(db, QStringLiteral("2024042000000001"), QStringLiteral("石硫合剂"), QStringLiteral("2024-04-20"), 5);
        spray(db, QStringLiteral("2024122800000001"), QStringLiteral("吡虫啉"), QStringLiteral("2024-12-28"), 200);
        // The 2023 spraying falls outside the requested range, leaving three rows.
        spray(db, QStringLiteral("2023120100000001"), QStringLiteral("吡虫啉"), QStringLiteral("2023-12-01"), 100);
        const auto record = Reports::safetyRecord(QStringLiteral("东园"), QDate(2024, 1, 1), QDate(2024, 12, 31));
        QVERIFY(record);
        QCOMPARE(record->RecordCount(), 3);
        const int date = int(record->columnNames().indexOf(QStringLiteral("sydate")));
        const int safe = int(record->columnNames().indexOf(QStringLiteral("safeDate")));
        const int kind = int(record->columnNames().indexOf(QStringLiteral("nyzl")));
        // Rows come in date order: 04-20, then 06-01, then 12-28. 石硫合剂 has no setting, so its safe
        // date is replaced by text.
        QCOMPARE(record->text(0, date), QStringLiteral("2024-04-20"));
        QCOMPARE(record->text(0, safe), QStringLiteral("未设定安全间隔期"));
        QCOMPARE(record->text(1, date), QStringLiteral("2024-06-01"));
        // 2024-06-01 plus 14 days is 2024-06-15. The kind comes from the seeded purchase.
        QCOMPARE(record->text(1, safe), QStringLiteral("2024-06-15"));
        QCOMPARE(record->text(1, kind), QStringLiteral("杀虫剂"));
        // What was sprayed, not what the purchase it came from held (10 瓶).
        const int quantity = int(record->columnNames().indexOf(QStringLiteral("sysl")));
        QCOMPARE(record->text(1, quantity), QStringLiteral("300ml/g"));
        // 2024-12-28 plus 14 days is 2025-01-11.
        QCOMPARE(record->text(2, safe), QStringLiteral("2025-01-11")); // past the year's end

        // The window lists the same rows.
        session().CurrentUserRight = QStringLiteral("管理员");
        frmsyaqjl window;
        window.firstDate()->setDate(QDate(2024, 1, 1));
        window.lastDate()->setDate(QDate(2024, 12, 31));
        window.query();
        QCOMPARE(window.grid()->rowCount(), 3);
        // Column 6 of the window's grid holds the safe date, matching the record's second row.
        QCOMPARE(window.grid()->item(1, 6)->text(), QStringLiteral("2024-06-15"));
        // A range the wrong way round is refused.
        window.firstDate()->setDate(QDate(2025, 1, 1));
        // Earlier messages are cleared so that only the refusal is counted.
        ui.clear();
        window.query();
        QCOMPARE(ui.messages.size(), 1);
    }
};

// QTEST_MAIN builds the application and runs every private slot in turn. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestSpraySafety)
#include "tst_spraysafety.moc"
