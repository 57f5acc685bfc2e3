// Saving records through an entry form's save path (validation, duplicate check, replace in one
// transaction) into a table that already holds 100,000 rows, beside a bare delete-and-insert transaction
// per row through the SQLite C API on a copy of the same database, with the same durability settings
// (WAL, synchronous=FULL). Prints the figures and the duplicate check's query plans.
// With --postgresql [URL] the same measurements run on that server database too (without a URL, on a
// throwaway cluster; it must hold no records of the program; its tables are emptied again at the end), the
// bare transaction through libpq, and are printed beside the SQLite figures.
#include "benchserver.h"
#include "data/gateway.h"
#include "data/history.h"
#include "data/kinds.h"
#include "entry/entryform.h"
#include "entry/entryform_description.h"
#include "fakeui.h"
#include "shell/clock.h"
#include "testdatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Smaller runs (for a profiler) can be asked for through the environment.
const int ExistingRows = qEnvironmentVariableIntValue("BENCH_EXISTING_ROWS") > 0
    ? qEnvironmentVariableIntValue("BENCH_EXISTING_ROWS") : 100000;
const int SavedRows = qEnvironmentVariableIntValue("BENCH_SAVED_ROWS") > 0
    ? qEnvironmentVariableIntValue("BENCH_SAVED_ROWS") : 10000;
constexpr int Names = 500;
constexpr int Clicks = 2000;

QString id(qint64 n)
{
    return QStringLiteral("20%1").arg(n, 14, 10, QLatin1Char('0'));
}

QString dateOf(int n)
{
    return QDate(2015, 1, 1).addDays(n % 3650).toString(QStringLiteral("yyyy-MM-dd"));
}

// The row a purchase n holds; the saved rows continue the same pattern past the existing ones.
QVariantList purchase(qint64 n, const QString &rowId)
{
    return {rowId, QStringLiteral("肥料%1").arg(n % Names), QStringLiteral("有机肥料"), QStringLiteral("产地"),
            double(n % 50 + 1), 2.5, double(n % 50 + 1) * 2.5, QStringLiteral("农资店"), dateOf(int(n)),
            QStringLiteral("第%1次").arg(n)};
}

void fill(TestDatabase &db)
{
    Transaction t;
    const QString insert = Kinds::info(Kind::FL).insertRow;
    for (int n = 0; n < ExistingRows; ++n)
        db.exec(insert, purchase(n, id(n)));
    t.commit();
    db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// CPU time of this thread, to tell the program's own work from waiting on the disk.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
double bareCpu = 0;
double formCpu = 0;

struct Bare {
    sqlite3 *handle = nullptr;
    sqlite3_stmt *del = nullptr;
    sqlite3_stmt *ins = nullptr;
    sqlite3_stmt *history = nullptr; // set: each transaction also writes the record's history entry
    qint64 entries = 0;

    explicit Bare(const QString &path, bool withHistory = false)
    {
        sqlite3_open(path.toUtf8().constData(), &handle);
        sqlite3_exec(handle, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(handle, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(handle, "delete from flb where flID=?", -1, &del, nullptr);
        sqlite3_prepare_v2(handle, Kinds::info(Kind::FL).insertRow.toUtf8().constData(), -1, &ins, nullptr);
        if (withHistory)
            sqlite3_prepare_v2(handle,
                               "insert into xgjl (hID, hTime, hUser, hAction, hTable, hRecord, hWindow, hBefore, "
                               "hAfter, hNote) values (?, '2030-01-01 00:00:00', 'admin', '添加', 'flb', ?, "
                               "'frmAddFL', '', ?, '')",
                               -1, &history, nullptr);
    }
    ~Bare()
    {
        sqlite3_finalize(history);
        sqlite3_finalize(del);
        sqlite3_finalize(ins);
        sqlite3_close(handle);
    }

    // Saves rows first to last - 1; returns the milliseconds spent in the database.
    double run(int first, int last)
    {
        // The texts are made before the clock starts, so that only the database work is timed.
        QList<QList<QByteArray>> rows;
        for (int i = first; i < last; ++i) {
            QList<QByteArray> row;
            for (const QVariant &v : purchase(ExistingRows + i, id(ExistingRows + i)))
                row << v.toString().toUtf8();
            rows << row;
        }
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = cpuMs();
        for (const QList<QByteArray> &row : rows) {
            sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr);
            sqlite3_bind_text(del, 1, "", 0, SQLITE_STATIC);
            sqlite3_step(del);
            sqlite3_reset(del);
            for (int c = 0; c < row.size(); ++c) {
                if (c == 4 || c == 5 || c == 6)
                    sqlite3_bind_double(ins, c + 1, row[c].toDouble());
                else
                    sqlite3_bind_text(ins, c + 1, row[c].constData(), int(row[c].size()), SQLITE_STATIC);
            }
            if (sqlite3_step(ins) != SQLITE_DONE)
                std::fprintf(stderr, "bare insert failed: %s\n", sqlite3_errmsg(handle));
            sqlite3_reset(ins);
            if (history) {
                // The entry as the program writes it: the whole row as JSON.
                QVariantMap whole;
                for (int c = 0; c < row.size(); ++c)
                    whole.insert(Kinds::info(Kind::FL).columns[c], QString::fromUtf8(row[c]));
                const QByteArray json = History::toJson(whole).toUtf8();
                const QByteArray entry = QByteArray::number(++entries);
                sqlite3_bind_text(history, 1, entry.constData(), int(entry.size()), SQLITE_STATIC);
                sqlite3_bind_text(history, 2, row[0].constData(), int(row[0].size()), SQLITE_STATIC);
                sqlite3_bind_text(history, 3, json.constData(), int(json.size()), SQLITE_STATIC);
                if (sqlite3_step(history) != SQLITE_DONE)
                    std::fprintf(stderr, "bare history failed: %s\n", sqlite3_errmsg(handle));
                sqlite3_reset(history);
            }
            sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
        }
        bareCpu += cpuMs() - cpuStart;
        return timer.nsecsElapsed() / 1e6;
    }
};

// The bare transaction on the server: delete and insert prepared once, each row in its own transaction,
// beside the form's saves in the same table (rows of their own, so that the form finds no duplicate).
struct BareServer {
    BenchServer::Raw raw;

    explicit BareServer(const QString &url)
        : raw(url)
    {
        raw.prepare("del", "delete from flb where flID=$1");
        raw.prepare("ins", BenchServer::numbered(Kinds::info(Kind::FL).insertRow));
    }

    double run(int first, int last)
    {
        std::vector<std::vector<QByteArray>> rows;
        for (int i = first; i < last; ++i) {
            const qint64 n = qint64(ExistingRows) + SavedRows + Clicks + i; // past the form's saves and clicks
            std::vector<QByteArray> row;
            for (const QVariant &v : purchase(n, id(n)))
                row.push_back(v.toString().toUtf8());
            rows.push_back(row);
        }
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = cpuMs();
        for (const std::vector<QByteArray> &row : rows) {
            std::vector<const char *> values;
            for (const QByteArray &v : row)
                values.push_back(v.constData());
            raw.run("BEGIN");
            raw.runPrepared("del", {""});
            raw.runPrepared("ins", values);
            raw.run("COMMIT");
        }
        bareCpu += cpuMs() - cpuStart;
        return timer.nsecsElapsed() / 1e6;
    }
};

void fillForm(Entry::EntryForm &form, const QVariantList &row)
{
    form.setFieldText(QStringLiteral("txtName"), row[1].toString());
    form.setFieldText(QStringLiteral("ComZL"), row[2].toString());
    form.setFieldText(QStringLiteral("txtCD"), row[3].toString());
    form.setFieldText(QStringLiteral("txtSL"), row[4].toString());
    form.setFieldText(QStringLiteral("txtDJ"), row[5].toString());
    form.setFieldText(QStringLiteral("txtDD"), row[7].toString());
    form.setFieldText(QStringLiteral("ComDate"), row[8].toString());
    form.setFieldText(QStringLiteral("txtMemo"), row[9].toString());
}

// The save path: validation, duplicate check and replace (storeRecord), timed per record.
double throughTheForm(Entry::EntryForm &form, FakeUi &ui, int first, int last)
{
    double ms = 0;
    QElapsedTimer timer;
    for (int i = first; i < last; ++i) {
        fillForm(form, purchase(ExistingRows + i, QString()));
        ui.messages.clear();
        timer.start();
        const double cpuStart = cpuMs();
        const bool stored = form.storeRecord();
        formCpu += cpuMs() - cpuStart;
        ms += timer.nsecsElapsed() / 1e6;
        if (!stored)
            std::fprintf(stderr, "save %d: %s\n", i, qPrintable(ui.messageTexts().join(QLatin1Char('|'))));
    }
    return ms;
}

// The whole Save click: the save path, then the message and the emptying of the form for the next record.
double wholeClicks(Entry::EntryForm &form, FakeUi &ui, int first, int last)
{
    double ms = 0;
    QElapsedTimer timer;
    for (int i = first; i < last; ++i) {
        fillForm(form, purchase(ExistingRows + i, QString()));
        ui.messages.clear();
        timer.start();
        form.save();
        ms += timer.nsecsElapsed() / 1e6;
        if (ui.messages.size() != 1 || ui.messages[0].text != QStringLiteral("保存成功！"))
            std::fprintf(stderr, "click %d: %s\n", i, qPrintable(ui.messageTexts().join(QLatin1Char('|'))));
    }
    return ms;
}

void printPlans(TestDatabase &db)
{
    std::printf("\nDuplicate check query plans:\n");
    for (Kind kind : AllKinds) {
        const Kinds::KindInfo &info = Kinds::info(kind);
        QStringList conditions;
        QVariantList values;
        for (const Schema::ColumnRef &column : Entry::description(kind).duplicateColumns) {
            conditions << column.name + QStringLiteral("=?");
            values << QString();
        }
        const QString sql = QStringLiteral("EXPLAIN QUERY PLAN select %1 from %2 where %3 limit 1")
                                .arg(info.idColumn, info.table, conditions.join(QStringLiteral(" and ")));
        for (const QVariantList &row : db.rows(sql, values))
            std::printf("  %s: %s\n", qPrintable(info.table), qPrintable(row.last().toString()));
    }
}

} // namespace

struct Figures {
    double bareMs = 0;
    double formMs = 0;
    double clickMs = 0;
    double bareCpu = 0;
    double formCpu = 0;
};

// Turn about, a thousand rows at a time, so that both meet the same disk; then the whole click, on further
// records, for comparison.
template <typename BareSide>
Figures measure(BareSide &bare, FakeUi &ui)
{
    Figures f;
    bareCpu = formCpu = 0;
    {
        Entry::EntryForm form(Kind::FL);
        for (int first = 0; first < SavedRows; first += 1000) {
            const int last = std::min(first + 1000, SavedRows);
            f.bareMs += bare.run(first, last);
            f.formMs += throughTheForm(form, ui, first, last);
        }
    }
    {
        Entry::EntryForm form(Kind::FL);
        f.clickMs = wholeClicks(form, ui, SavedRows, SavedRows + Clicks);
    }
    f.bareCpu = bareCpu;
    f.formCpu = formCpu;
    return f;
}

void print(const char *engine, const char *bareName, const Figures &f)
{
    std::printf("%s, %d saves into a table of %d rows:\n", engine, SavedRows, ExistingRows);
    const QByteArray bare = QStringLiteral("bare delete+insert transaction (%1):").arg(QLatin1String(bareName)).toUtf8();
    std::printf("  %-59s%9.1f ms  %7.3f ms/record\n", bare.constData(), f.bareMs, f.bareMs / SavedRows);
    std::printf("  %-59s%9.1f ms  %7.3f ms/record\n", "entry form save path (validate, duplicate check, replace):",
                f.formMs, f.formMs / SavedRows);
    std::printf("  ratio: %.2f (target at most 1.5)\n", f.formMs / f.bareMs);
    std::printf("  of which CPU time: bare %.3f ms/record, save path %.3f ms/record\n", f.bareCpu / SavedRows,
                f.formCpu / SavedRows);
    std::printf("  whole Save click (save path, message, form emptied for the next record): %.3f ms/record\n",
                f.clickMs / Clicks);
}

// The same on the server: filled through the gateway in one transaction, then measured as on the file.
void onServer(const QString &url, FakeUi &ui)
{
    Database::close();
    const QString refused = BenchServer::open(url);
    if (!refused.isEmpty()) {
        std::printf("\nPostgreSQL (%s): not measured: %s\n", qPrintable(url), qPrintable(refused));
        return;
    }
    {
        Transaction t;
        const QString insert = Kinds::info(Kind::FL).insertRow;
        for (int n = 0; n < ExistingRows; ++n)
            Module1::ExecuteCommand(insert, purchase(n, id(n)));
        t.commit();
        Module1::ExecuteCommand(QStringLiteral("analyze flb"));
    }
    const auto settings = Module1::ExecuteSQL(
        QStringLiteral("select current_setting('server_version'), current_setting('fsync'), "
                       "current_setting('synchronous_commit')"));
    Figures f;
    {
        BareServer bare(url);
        f = measure(bare, ui);
    }
    std::printf("\n");
    if (settings)
        std::printf("PostgreSQL %s at %s, fsync=%s synchronous_commit=%s\n", qPrintable(settings->text(0, 0)),
                    qPrintable(Database::displayName()), qPrintable(settings->text(0, 1)),
                    qPrintable(settings->text(0, 2)));
    print("PostgreSQL", "libpq", f);
    const auto rows = Module1::ExecuteSQL(QStringLiteral("select count(*) from flb"));
    std::printf("  rows now: %lld (the bare rows in the same table)\n", rows ? rows->value(0, 0).toLongLong() : -1);
    BenchServer::empty({QStringLiteral("flb")});
    Database::close();
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const std::optional<QString> server = BenchServer::urlArgument();
    TestDatabase db;
    FakeUi ui;
    // One second per ID, so that no save has to draw its ID again.
    qint64 tick = 0;
    Clock::setSource([&tick] { return QDateTime(QDate(2030, 1, 1), QTime(0, 0)).addSecs(tick++); });

    fill(db);
    const QString copy = db.folder() + QStringLiteral("/bare.db");
    QFile::copy(db.path(), copy);

    const auto modes = db.rows(QStringLiteral("PRAGMA journal_mode"));
    const auto sync = db.rows(QStringLiteral("PRAGMA synchronous"));
    std::printf("journal_mode=%s synchronous=%s (2 = FULL)\n", qPrintable(modes[0][0].toString()),
                qPrintable(sync[0][0].toString()));

    Figures f;
    {
        Bare bare(copy);
        f = measure(bare, ui);
    }
    print("SQLite", "SQLite C API", f);
    std::printf("  rows now: %d\n", db.count(QStringLiteral("flb")));
    {
        // What the history entry costs a save: the same bare transaction with and without it, in turns.
        const QString plainCopy = db.folder() + QStringLiteral("/plain.db");
        const QString historyCopy = db.folder() + QStringLiteral("/history.db");
        QFile::copy(copy, plainCopy);
        QFile::copy(copy, historyCopy);
        Bare plain(plainCopy);
        Bare withHistory(historyCopy, true);
        double plainMs = 0;
        double historyMs = 0;
        for (int first = SavedRows; first < SavedRows + 4000; first += 500) {
            plainMs += plain.run(first, first + 500);
            historyMs += withHistory.run(first, first + 500);
        }
        std::printf("  4000 bare transactions without / with the history entry: %.3f / %.3f ms/record, "
                    "ratio %.2f (target at most 1.3)\n",
                    plainMs / 4000, historyMs / 4000, historyMs / plainMs);
    }
    printPlans(db);
    if (server)
        onServer(*server, ui);
    return 0;
}
