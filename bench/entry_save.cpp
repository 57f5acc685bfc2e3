// Saving records through an entry form's save path (validation, duplicate check, replace in one
// transaction) into a table that already holds 100,000 rows, beside a bare delete-and-insert transaction
// per row through the SQLite C API on a copy of the same database, with the same durability settings
// (WAL, synchronous=FULL). Prints the figures and the duplicate check's query plans.
#include "data/gateway.h"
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

    explicit Bare(const QString &path)
    {
        sqlite3_open(path.toUtf8().constData(), &handle);
        sqlite3_exec(handle, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(handle, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(handle, "delete from flb where flID=?", -1, &del, nullptr);
        sqlite3_prepare_v2(handle, Kinds::info(Kind::FL).insertRow.toUtf8().constData(), -1, &ins, nullptr);
    }
    ~Bare()
    {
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
            sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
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

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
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

    // Turn about, a thousand rows at a time, so that both meet the same disk.
    double bareMs = 0;
    double formMs = 0;
    {
        Bare bare(copy);
        Entry::EntryForm form(Kind::FL);
        for (int first = 0; first < SavedRows; first += 1000) {
            const int last = std::min(first + 1000, SavedRows);
            bareMs += bare.run(first, last);
            formMs += throughTheForm(form, ui, first, last);
        }
    }
    // The whole click, on further records, for comparison.
    constexpr int Clicks = 2000;
    double clickMs = 0;
    {
        Entry::EntryForm form(Kind::FL);
        clickMs = wholeClicks(form, ui, SavedRows, SavedRows + Clicks);
    }
    std::printf("%d saves into a table of %d rows:\n", SavedRows, ExistingRows);
    std::printf("  bare delete+insert transaction (SQLite C API):             %9.1f ms  %7.3f ms/record\n", bareMs,
                bareMs / SavedRows);
    std::printf("  entry form save path (validate, duplicate check, replace): %9.1f ms  %7.3f ms/record\n", formMs,
                formMs / SavedRows);
    std::printf("  ratio: %.2f (target at most 1.5)\n", formMs / bareMs);
    std::printf("  of which CPU time: bare %.3f ms/record, save path %.3f ms/record\n", bareCpu / SavedRows,
                formCpu / SavedRows);
    std::printf("  whole Save click (save path, message, form emptied for the next record): %.3f ms/record\n",
                clickMs / Clicks);
    std::printf("  rows now: %d\n", db.count(QStringLiteral("flb")));
    printPlans(db);
    return 0;
}
