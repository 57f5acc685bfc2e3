// Many computers saving at once on one server database. A throwaway PostgreSQL server is made; the program
// starts N copies of itself (--client), each its own computer with its own connection through the program's
// gateway, which add, modify and delete records of every kind through the windowless save (EntryWrite) for
// the given seconds, with pauses as a user makes. Every so often several of them save the very same record at
// the same moment: one of them may store it, the others must be told it is a duplicate. Each computer logs
// every outcome; afterwards this program reads the logs and the server and checks that nothing reported
// stored is lost or stored twice, that nothing reported failed left a row, that no two records share the
// content the duplicate check compares, that the history holds an entry for every change, and that nobody
// waited past the lock timeout without being told. Prints the save rate and times beside their targets.
//
// Options: --clients N (50), --seconds S (60), --pause MS (mean pause between one computer's operations,
// 500), --stall (one more computer stops answering while it holds a save lock: those waiting on it must be
// told their save failed once the lock timeout has passed). The save times are of the saves nobody stalled.
// Without the PostgreSQL server programs it says so and ends with success (as the server tests skip).
#include "data/database.h"
#include "data/gateway.h"
#include "data/history.h"
#include "data/kinds.h"
#include "data/schema.h"
#include "entry/entryform_description.h"
#include "entry/entrywrite.h"
#include "entry/values.h"
#include "testserver.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>

using Entry::EntryWrite;
using Entry::Outcome;
using Entry::WriteResult;

namespace {

// The master records every computer's records copy, made before the run under IDs of their own.
constexpr int Plots = 8;
constexpr int Purchases = 4;
constexpr int Workers = 8;
// The server check at the end skips every row whose ID begins with this prefix, so the seeded
// masters are never compared with what the computers logged.
const QString SeedPrefix = QStringLiteral("19990101000000");
// The server gives up a wait for another computer's save after this long (the program's session setting).
constexpr qint64 LockTimeoutMs = 15000;
// Every this many milliseconds a group of computers saves the same record at once.
constexpr qint64 RaceEveryMs = 2000;
// Beside the figures.
constexpr double TargetP99Ms = 200;

QString seedId(int n)
{
    return SeedPrefix + QString::number(10 + n);
}

// Wall-clock milliseconds rather than a monotonic timer, because the start moment and the logged
// start times are compared across separate processes.
qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString loadAverage()
{
    // On a system without this file the printed load is just "?". Otherwise the first three
    // space-separated fields are kept: the 1, 5 and 15 minute averages.
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// The column a kind's records carry their own text in: one of the columns the duplicate check compares, so
// that records with different texts are never duplicates and records with the same text (a race) always are.
QString tagColumn(Kind kind)
{
    // Four kinds have a named column. Every other kind uses its lower-cased code followed by
    // "memo", so a kind with code "XX" gets "xxmemo".
    switch (kind) {
    case Kind::YD: return QStringLiteral("ydName");
    case Kind::FL: return QStringLiteral("flName");
    case Kind::NY: return QStringLiteral("nyName");
    case Kind::GR: return QStringLiteral("grName");
    default: break;
    }
    return Kinds::info(kind).code.toLower() + QStringLiteral("memo");
}

int columnOf(Kind kind, const QString &name)
{
    // This is the column's position in the kind's column list, or -1 when the name is absent.
    // Callers index rows with it directly, so they pass only names the kind has.
    return int(Kinds::info(kind).columns.indexOf(name));
}

// A master's value as a record copying it holds it, by the copied column's ending (ydName → "Name").
QString plotValue(int m, const QString &field)
{
    // Any master number wraps onto one of the eight seeded plots. For example, m = 13 gives i = 5:
    // ID seedId(5), name number 6, mz 2 + 5 × 0.5 = 4.5, sl 150, and the pz text chosen for odd i.
    const int i = m % Plots;
    if (field == QLatin1String("id"))
        return seedId(i);
    if (field == QLatin1String("Name"))
        return QStringLiteral("地块%1").arg(i + 1);
    if (field == QLatin1String("mz"))
        return QString::number(2 + i * 0.5);
    if (field == QLatin1String("pz"))
        return i % 2 ? QStringLiteral("红富士") : QStringLiteral("嘎啦");
    if (field == QLatin1String("sl"))
        return QString::number(100 + 10 * i);
    // An empty result tells makeRow that this is not a plot field, so it falls through to its next
    // rule.
    return {};
}

QString purchaseValue(Kind material, int m, const QString &field)
{
    // The two materials share four purchase slots but differ in numbers and ID range. With i = 1,
    // fertilizer has sl 51, dj 3.5, je 178.5 and ID seedId(21). The other material has sl 21, dj
    // 12, je 252 and ID seedId(41).
    const int i = m % Purchases;
    const bool fertilizer = material == Kind::FL;
    const double quantity = (fertilizer ? 50 : 20) + i;
    const double price = fertilizer ? 3.5 : 12;
    if (field == QLatin1String("id"))
        return seedId(fertilizer ? 20 + i : 40 + i);
    if (field == QLatin1String("Name"))
        return (fertilizer ? QStringLiteral("肥料%1") : QStringLiteral("农药%1")).arg(i + 1);
    if (field == QLatin1String("sl"))
        return QString::number(quantity);
    if (field == QLatin1String("dj"))
        return QString::number(price);
    if (field == QLatin1String("je"))
        return QString::number(quantity * price);
    return {};
}

QString workerValue(int m, const QString &field)
{
    // Workers wrap the same way, eight of them, with IDs seedId(60) to seedId(67) and a dh text
    // ending in 1000 + i.
    const int i = m % Workers;
    if (field == QLatin1String("id"))
        return seedId(60 + i);
    if (field == QLatin1String("Name"))
        return QStringLiteral("工人%1").arg(i + 1);
    if (field == QLatin1String("dh"))
        return QStringLiteral("1380000%1").arg(1000 + i);
    return {};
}

// A record of the kind as the entry form hands it over (every column in table order, the ID empty, each
// value converted from its field's text as the form converts it): the masters of number m copied, the
// record's own numbers and date made from n, the tag in the kind's tag column. A harvest lot gets its code
// at the save.
QVariantList makeRow(Kind kind, int n, int m, const QString &tag)
{
    // Only kinds that Kinds::materialKind gives a material copy purchase fields; for the rest the
    // optional is empty and that branch is never taken.
    const Kinds::KindInfo &info = Kinds::info(kind);
    const Schema::Table &table = Schema::table(info.table);
    const std::optional<Kind> material = Kinds::materialKind(kind);
    // These columns get the same text whatever n and m are. The table is static, so it is built
    // once per process.
    static const QHash<QString, QString> fixed{
        {QStringLiteral("cscode"), QString()},   {QStringLiteral("csreason"), QString()},
        {QStringLiteral("ygcode"), QString()},   {QStringLiteral("jhlx"), QStringLiteral("用药")},
        {QStringLiteral("jhzt"), QStringLiteral("计划")}, {QStringLiteral("jhnzid"), QString()},
        {QStringLiteral("jhyy"), QString()},     {QStringLiteral("jhjlid"), QString()},
        {QStringLiteral("jhxl"), QString()},     {QStringLiteral("jhgz"), QString()},
        {QStringLiteral("gzlb"), QStringLiteral("预支")}, {QStringLiteral("grzt"), QStringLiteral("在职")},
        {QStringLiteral("grjjdw"), QStringLiteral("公斤")}, {QStringLiteral("csdj"), QStringLiteral("一级")},
    };
    QVariantList row;
    // The branches are tried in order and the first match wins. "rest" drops a column's first two
    // characters. For a hypothetical column "abydName", rest is "ydName", and rest.mid(2) = "Name"
    // is looked up in plotValue. A lookup that returns empty falls through to the later rules.
    for (int c = 0; c < table.columns.size(); ++c) {
        const Schema::Column &column = table.columns[c];
        const QString rest = column.name.mid(2);
        QString text;
        if (column.type == Schema::ColumnType::Id)
            text.clear();
        else if (column.name == tagColumn(kind))
            text = tag;
        else if (fixed.contains(column.name))
            text = fixed.value(column.name);
        else if (kind != Kind::YD && rest.startsWith(QLatin1String("yd")) && !plotValue(m, rest.mid(2)).isEmpty())
            text = plotValue(m, rest.mid(2));
        else if (material && rest.startsWith(Kinds::info(*material).code.toLower())
                 && !purchaseValue(*material, m, rest.mid(2)).isEmpty())
            text = purchaseValue(*material, m, rest.mid(2));
        else if (kind != Kind::GR && rest.startsWith(QLatin1String("gr")) && !workerValue(m, rest.mid(2)).isEmpty())
            text = workerValue(m, rest.mid(2));
        else if (column.name == info.kindColumn)
            text = info.kindList.value(n % int(info.kindList.size()));
        else if (column.type == Schema::ColumnType::Number)
            text = QString::number(1 + n % 40 + c * 0.25);
        else if (column.type == Schema::ColumnType::Date || column.type == Schema::ColumnType::DateText)
            text = QDate(2025, 1, 1).addDays(n % 330).toString(QStringLiteral("yyyy-MM-dd"));
        else
            text = QStringLiteral("记录");
        // An empty field's text is empty, not null, as a form's field gives it.
        if (text.isNull())
            text = QStringLiteral("");
        // The ID column is an empty string for the save to fill. Every other column goes through
        // Entry::columnValue with the table and position, as the form's text would.
        row << (column.type == Schema::ColumnType::Id ? QVariant(QString()) : Entry::columnValue(info.table, c, text));
    }
    return row;
}

// These strings are what the logs carry; the parent compares against "done", "failed", "nothing"
// and "duplicate". "?" covers a value outside the listed cases.
const char *outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Done: return "done";
    case Outcome::Duplicate: return "duplicate";
    case Outcome::Refused: return "refused";
    case Outcome::Referenced: return "referenced";
    case Outcome::NothingTaken: return "nothing";
    case Outcome::Failed: return "failed";
    }
    return "?";
}

// The stored row is kept in the log so the parent can compare the server's row with the last one
// reported stored.
QJsonArray toJson(const QVariantList &row)
{
    QJsonArray out;
    for (const QVariant &v : row)
        out.append(QJsonValue::fromVariant(v));
    return out;
}

// ---- One computer ----------------------------------------------------------------------------------------

int runClient(int client, const QString &url, const QString &logPath, int seconds, int pauseMs, int clients)
{
    // Each computer is its own process with its own connection. Returning 2 makes the parent count
    // it as ended abnormally, or as ended before starting.
    const Database::OpenResult opened = Database::open(url);
    if (!opened.ok) {
        std::fprintf(stderr, "client %d: %s\n", client, qPrintable(opened.error));
        return 2;
    }
    QFile log(logPath);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 2;
    QString told; // the failure the gateway told during the operation
    // The handler only records the text, and the lambda holds a reference to told for the whole
    // run. Each operation clears told first, so a log line carries only its own operation's
    // failure text.
    Module1::setFailureHandler([&told](const QString &text) { told = text; });

    // Ready: the parent says when everybody starts.
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    // The parent's single line is the shared start time in epoch milliseconds. If stdin closes
    // before a line arrives, the computer ends with 2.
    if (!std::getline(std::cin, line))
        return 2;
    const qint64 start = std::stoll(line);
    const qint64 end = start + qint64(seconds) * 1000;
    // Sleeping in steps of at most 50 ms lets all computers begin within a few milliseconds of
    // each other.
    while (nowMs() < start)
        QThread::msleep(std::min<qint64>(50, std::max<qint64>(1, start - nowMs())));

    // The seed is fixed per computer, so computers get different dice, but each one's sequence
    // repeats from run to run. For example, client 3 gets seed 3 × 7919 + 17 = 23774.
    QRandomGenerator random(quint32(client * 7919 + 17));
    // The computer number is zero-padded to two digits in the user text, so client 7 appears as
    // "07".
    const QString user = QStringLiteral("电脑%1").arg(client, 2, 10, QLatin1Char('0'));
    struct Mine {
        // These are records this computer stored and still holds live. masters keeps m, so a
        // modify copies the same masters. row is the last row stored, with its ID and any lot
        // code.
        Kind kind;
        QString id;
        QVariantList row;
        int masters;
    };
    QList<Mine> mine;
    int sequence = 0;
    // Each race slot belongs to one group, numbered client % raceGroups. With 50 clients there are
    // 6 groups of 8 or 9 computers, and one group races every RaceEveryMs.
    const int raceGroups = std::max(1, clients / 8);

    // A fresh writer is built for each operation, from the user and the kind's entry form.
    const auto writerOf = [&user](Kind kind) { return EntryWrite(kind, {user, Kinds::info(kind).entryForm, false}); };
    const auto logOutcome = [&](const char *op, Kind kind, const QString &tag, const WriteResult &result,
                                qint64 began, qint64 took, const QVariantList &row) {
        // There is one compact JSON line per operation. "start" is wall-clock milliseconds and
        // "us" is the duration in microseconds; the parent orders events by their sum.
        QJsonObject o{{QStringLiteral("c"), client},
                      {QStringLiteral("op"), QString::fromLatin1(op)},
                      {QStringLiteral("kind"), kindCode(kind)},
                      {QStringLiteral("id"), result.id},
                      {QStringLiteral("tag"), tag},
                      {QStringLiteral("out"), QString::fromLatin1(outcomeName(result.outcome))},
                      {QStringLiteral("start"), began},
                      {QStringLiteral("us"), took},
                      {QStringLiteral("asNew"), result.storedAsNew},
                      {QStringLiteral("changed"), result.changed},
                      {QStringLiteral("lot"), result.lotCode},
                      {QStringLiteral("told"), told}};
        // Deletes pass an empty row, and refused or failed saves add nothing here, so "row"
        // appears only where the parent needs a row to compare with.
        if (result.outcome == Outcome::Done && !row.isEmpty())
            o.insert(QStringLiteral("row"), toJson(row));
        log.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
    };
    // Saves a new record; the ones stored are this computer's to modify and delete later.
    const auto add = [&](const char *op, Kind kind, int n, int masters, const QString &tag) {
        QVariantList row = makeRow(kind, n, masters, tag);
        EntryWrite writer = writerOf(kind);
        told.clear();
        const qint64 began = nowMs();
        QElapsedTimer timer;
        timer.start();
        const WriteResult result = writer.add(row);
        // Nanoseconds divided by 1000 give microseconds, the unit the parent divides by 1000 again
        // to get milliseconds.
        const qint64 took = timer.nsecsElapsed() / 1000;
        if (result.outcome == Outcome::Done) {
            // The returned ID, and any lot code the save assigned, are written into the kept copy
            // so it matches what the server should hold.
            row[0] = result.id;
            if (!result.lotCode.isEmpty())
                row[columnOf(kind, QStringLiteral("cscode"))] = result.lotCode;
            mine.append({kind, result.id, row, masters});
        }
        logOutcome(op, kind, tag, result, began, took, row);
    };

    // The first slot is one period after the start, slot 1. Slot 0, at the start itself, is never
    // raced.
    qint64 nextRace = start + RaceEveryMs;
    while (nowMs() < end) {
        // This computer's turn to race: the slot's record, saved at the slot's moment by its whole group.
        while (nextRace < end && (nextRace - start) / RaceEveryMs % raceGroups != client % raceGroups)
            nextRace += RaceEveryMs;
        if (nextRace < end && nowMs() >= nextRace) {
            // Every member of the group derives the same slot, and so the same kind, n, m and tag.
            // Their rows are therefore identical: at most one can be stored, and the rest must
            // come back as duplicates.
            const int slot = int((nextRace - start) / RaceEveryMs);
            const Kind kind = AllKinds[size_t(slot % KindCount)];
            add("race", kind, slot, slot, QStringLiteral("race-%1").arg(slot));
            nextRace += RaceEveryMs;
            // The pause is skipped, so the next turn of the loop goes straight to the next
            // operation or race.
            continue;
        }
        // Below 50 the computer adds, 50 to 79 it modifies, and 80 to 99 it deletes. Until it
        // keeps at least 3 records it always adds.
        const int dice = int(random.bounded(100));
        ++sequence;
        // The client and sequence make the tag unique to this operation. As it sits in a
        // duplicate-check column, no non-race save can match another record.
        const QString tag = QStringLiteral("c%1-%2").arg(client).arg(sequence);
        if (mine.size() < 3 || dice < 50) {
            const Kind kind = AllKinds[size_t(random.bounded(KindCount))];
            add("add", kind, int(random.bounded(100000)), int(random.bounded(1000)), tag);
        } else if (dice < 80) {
            Mine &record = mine[int(random.bounded(qsizetype(mine.size())))];
            // A new n and a new tag give new content, while the same masters stay copied.
            QVariantList row = makeRow(record.kind, int(random.bounded(100000)), record.masters, tag);
            row[0] = record.id;
            if (record.kind == Kind::CS) // the lot keeps the code it was given
                row[columnOf(Kind::CS, QStringLiteral("cscode"))] =
                    record.row[columnOf(Kind::CS, QStringLiteral("cscode"))];
            EntryWrite writer = writerOf(record.kind);
            told.clear();
            const qint64 began = nowMs();
            QElapsedTimer timer;
            timer.start();
            const WriteResult result = writer.modify(row, record.id);
            const qint64 took = timer.nsecsElapsed() / 1000;
            logOutcome("modify", record.kind, tag, result, began, took, row);
            if (result.outcome == Outcome::Done) {
                row[0] = result.id;
                // The parent accepts a done modify with storedAsNew, under a possibly different
                // ID, so the ID returned replaces the kept one.
                record.id = result.id;
                record.row = row;
            }
        } else {
            const int at = int(random.bounded(qsizetype(mine.size())));
            const Mine record = mine.at(at);
            EntryWrite writer = writerOf(record.kind);
            told.clear();
            const qint64 began = nowMs();
            QElapsedTimer timer;
            timer.start();
            WriteResult result = writer.remove(record.id);
            const qint64 took = timer.nsecsElapsed() / 1000;
            // The log gets the deleted record's own ID, and its stored tag below, whatever the
            // removal returned.
            result.id = record.id;
            logOutcome("delete", record.kind, record.row.at(columnOf(record.kind, tagColumn(record.kind))).toString(),
                       result, began, took, {});
            if (result.outcome == Outcome::Done)
                mine.removeAt(at);
        }
        // A user's pause, cut short by this computer's next race.
        const qint64 pause = pauseMs > 0 ? qint64(random.bounded(2 * pauseMs + 1)) : 0;
        // At this point nextRace is this computer's own next slot, or at or past the end, so a
        // pause never sleeps through its race.
        const qint64 until = std::min(nowMs() + pause, nextRace);
        while (nowMs() < until)
            QThread::msleep(std::min<qint64>(20, std::max<qint64>(1, until - nowMs())));
    }
    // The parent reports a log without this closing line as unfinished.
    log.write("{\"op\":\"end\"}\n");
    log.close();
    Database::close();
    return 0;
}

// A computer that stops answering in the middle of a save: it holds the fertilizing records' save lock for
// longer than anybody waits for it, from StallAfterMs after the start. Those saving fertilizing meanwhile
// must be told that their save did not go through, and must not have stored anything.
constexpr qint64 StallAfterMs = 2000;
constexpr qint64 StallForMs = LockTimeoutMs + 3000;
const Kind StalledKind = Kind::SF;

// The stalled computer connects and reports ready like the others. It waits until StallAfterMs
// past the shared start, then takes the write lock of StalledKind's table inside a transaction.
int runStall(const QString &url)
{
    const Database::OpenResult opened = Database::open(url);
    if (!opened.ok) {
        std::fprintf(stderr, "stalled computer: %s\n", qPrintable(opened.error));
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line))
        return 2;
    const qint64 from = std::stoll(line) + StallAfterMs;
    while (nowMs() < from)
        QThread::msleep(10);
    {
        // The transaction lives only in this block. If it is not active or the lock is not
        // granted, the computer ends with 2.
        Transaction transaction;
        if (!transaction.isActive() || !Module1::lockForWriting(Kinds::info(StalledKind).table))
            return 2;
        // The lock is held for StallForMs = 15000 + 3000 = 18000 ms, 3 s past the lock timeout, so
        // everyone waiting on it must have been told of a failure.
        QThread::msleep(StallForMs);
    } // rolled back: nothing was written
    Database::close();
    return 0;
}

// ---- The checks ------------------------------------------------------------------------------------------

struct Event {
    // The fields mirror the keys of one log line. start is in milliseconds and us is in
    // microseconds.
    int client = 0;
    QString op;
    Kind kind = Kind::YD;
    QString id;
    QString tag;
    QString out;
    qint64 start = 0;
    qint64 us = 0;
    bool asNew = false;
    bool changed = false;
    QString lot;
    QString told;
    QVariantList row;
};

// Values compared as the program shows them: numbers by value, everything else as text.
bool sameValue(const QVariant &a, const QVariant &b, Schema::ColumnType type)
{
    // Numbers count as equal within 1e-9. Texts are trimmed on both sides before they are
    // compared.
    if (type == Schema::ColumnType::Number)
        return std::abs(a.toDouble() - b.toDouble()) < 1e-9;
    return a.toString().trimmed() == b.toString().trimmed();
}

QString rowText(const QVariantList &row)
{
    QStringList texts;
    for (const QVariant &v : row)
        texts << v.toString();
    // The values are joined with '|' only for readable fault details.
    return texts.join(QLatin1Char('|'));
}

double percentile(std::vector<double> values, double p)
{
    // Nearest rank: index ceil(p × n) − 1, kept within range. For n = 200 and p = 0.99 that is
    // index 197, the 198th smallest. An empty list gives 0. The vector is taken by value, so
    // sorting leaves the caller's list as it was.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = size_t(std::max(0.0, std::ceil(p * double(values.size())) - 1));
    return values[std::min(at, values.size() - 1)];
}

struct Faults {
    // Every fault of a kind is counted, but only the first three of each kind keep a detail to
    // print.
    QMap<QString, int> counts;
    QStringList examples;
    void add(const QString &what, const QString &detail)
    {
        if (++counts[what] <= 3)
            examples << what + QStringLiteral(": ") + detail;
    }
    bool any() const { return !counts.isEmpty(); }
};

// Seeds the masters the records copy, through the gateway in one transaction.
bool seedMasters()
{
    // All masters go in one transaction. On any failed insert the function returns false without
    // committing.
    Transaction transaction;
    if (!transaction.isActive())
        return false;
    const auto insert = [](Kind kind, const QString &id, QVariantList row) {
        // The row's ID is replaced by the fixed seed ID, so the records copying the masters point
        // at rows that exist.
        row[0] = id;
        return Module1::ExecuteCommand(Kinds::info(kind).insertRow, row);
    };
    for (int i = 0; i < Plots; ++i) {
        // A plot's tag column carries its Name, so the generic row already holds the name. The
        // plot's mz, pz and sl are then set to the values the records will copy, with the numbers
        // as doubles.
        QVariantList row = makeRow(Kind::YD, i, i, plotValue(i, QStringLiteral("Name")));
        row[columnOf(Kind::YD, QStringLiteral("ydmz"))] = plotValue(i, QStringLiteral("mz")).toDouble();
        row[columnOf(Kind::YD, QStringLiteral("ydpz"))] = plotValue(i, QStringLiteral("pz"));
        row[columnOf(Kind::YD, QStringLiteral("ydsl"))] = plotValue(i, QStringLiteral("sl")).toDouble();
        if (!insert(Kind::YD, seedId(i), row))
            return false;
    }
    for (Kind material : {Kind::FL, Kind::NY}) {
        const QString c = Kinds::info(material).code.toLower();
        for (int i = 0; i < Purchases; ++i) {
            QVariantList row = makeRow(material, i, i, purchaseValue(material, i, QStringLiteral("Name")));
            // sl, dj and je are overwritten with the purchase's numbers, so je matches sl × dj as
            // the copying records hold it.
            for (const char *field : {"sl", "dj", "je"})
                row[columnOf(material, c + QString::fromLatin1(field))] =
                    purchaseValue(material, i, QString::fromLatin1(field)).toDouble();
            if (!insert(material, purchaseValue(material, i, QStringLiteral("id")), row))
                return false;
        }
    }
    for (int i = 0; i < Workers; ++i) {
        QVariantList row = makeRow(Kind::GR, i, i, workerValue(i, QStringLiteral("Name")));
        row[columnOf(Kind::GR, QStringLiteral("grdh"))] = workerValue(i, QStringLiteral("dh"));
        if (!insert(Kind::GR, workerValue(i, QStringLiteral("id")), row))
            return false;
    }
    // Nothing is seeded unless the commit succeeds.
    return transaction.commit();
}

int runParent(int clients, int seconds, int pauseMs, bool stall)
{
    const QString url = TestServer::url();
    // Without a test server the run counts as a success and prints the reason.
    if (url.isEmpty()) {
        std::printf("load test skipped: no PostgreSQL server (%s)\n", qPrintable(TestServer::unavailableReason()));
        return 0;
    }
    // At most 90 clients, plus one stalled computer and the parent's own connection, stays under
    // the throwaway server's 100 connections.
    if (clients < 1 || clients > 90 || seconds < 1) {
        std::fprintf(stderr, "--clients 1 to 90 (the throwaway server takes 100 connections), --seconds 1 or more\n");
        return 2;
    }
    // The database is reset, then seeded before any computer is started; any failure ends the run
    // with 2.
    TestServer::resetDatabase();
    const Database::OpenResult opened = Database::open(url);
    if (!opened.ok || !seedMasters()) {
        std::fprintf(stderr, "cannot prepare the server database: %s\n", qPrintable(opened.error));
        return 2;
    }
    std::printf("load test: %d computers, %d s, mean pause %d ms, a race of ~%d computers every %lld ms; load %s\n",
                clients, seconds, pauseMs, clients / std::max(1, clients / 8), RaceEveryMs, qPrintable(loadAverage()));
    if (stall)
        std::printf("one more computer stalls holding the %s save lock for %lld ms, %lld ms after the start\n",
                    qPrintable(Kinds::info(StalledKind).table), StallForMs, StallAfterMs);
    std::fflush(stdout);

    // The directory and its logs are removed when it goes out of scope, unless LOAD_TEST_KEEP_LOGS
    // is set.
    QTemporaryDir logs;
    // Kept for a look afterwards when asked.
    if (qEnvironmentVariableIsSet("LOAD_TEST_KEEP_LOGS")) {
        logs.setAutoRemove(false);
        std::printf("logs in %s\n", qPrintable(logs.path()));
    }
    std::vector<std::unique_ptr<QProcess>> processes;
    QElapsedTimer startup;
    startup.start();
    // The stalled computer takes the last index, equal to clients. It gets no log file, so the
    // client log indices 0..clients−1 stay unbroken.
    const int computers = clients + (stall ? 1 : 0);
    for (int c = 0; c < computers; ++c) {
        auto process = std::make_unique<QProcess>();
        // Its complaints go to a file: a pipe nobody reads would stop it once full.
        process->setStandardErrorFile(logs.filePath(QStringLiteral("client%1.err").arg(c)));
        const QStringList arguments =
            c == clients ? QStringList{QStringLiteral("--stalled-computer"), QStringLiteral("--url"), url}
                         : QStringList{QStringLiteral("--client"), QString::number(c), QStringLiteral("--url"), url,
                                       QStringLiteral("--log"), logs.filePath(QStringLiteral("client%1.log").arg(c)),
                                       QStringLiteral("--seconds"), QString::number(seconds), QStringLiteral("--pause"),
                                       QString::number(pauseMs), QStringLiteral("--clients"), QString::number(clients)};
        // Every computer is this same executable, and its arguments choose its role.
        process->start(QCoreApplication::applicationFilePath(), arguments);
        processes.push_back(std::move(process));
    }
    // Everybody connected before anybody starts.
    int ready = 0;
    std::vector<bool> isReady(size_t(computers), false);
    // Each process is polled for 20 ms at a time until all have said ready or 180 s have passed. A
    // process that ended without a line to read aborts the whole run, and its error file is shown.
    while (ready < computers && startup.elapsed() < 180000) {
        for (int c = 0; c < computers; ++c) {
            QProcess &p = *processes[size_t(c)];
            if (isReady[size_t(c)])
                continue;
            p.waitForReadyRead(20);
            if (p.state() == QProcess::NotRunning && !p.canReadLine()) {
                QFile err(logs.filePath(QStringLiteral("client%1.err").arg(c)));
                err.open(QIODevice::ReadOnly);
                std::fprintf(stderr, "computer %d ended before starting: %s\n", c, err.read(2000).constData());
                return 2;
            }
            // Only a line reading "ready" counts. Any other line read here is discarded.
            if (p.canReadLine() && p.readLine().trimmed() == "ready") {
                isReady[size_t(c)] = true;
                ++ready;
            }
        }
    }
    if (ready < computers) {
        std::fprintf(stderr, "only %d of %d computers connected within 180 s\n", ready, computers);
        return 2;
    }
    // The 300 ms margin lets every computer receive the start time before it arrives.
    const qint64 start = nowMs() + 300;
    std::printf("all %d connected in %.1f s; running\n", computers, double(startup.elapsed()) / 1000);
    std::fflush(stdout);
    for (auto &p : processes) {
        // Written now: nothing else would deliver it before this program waits for the first to end.
        p->write(QByteArray::number(start) + '\n');
        p->waitForBytesWritten(5000);
        // After the start line there is nothing more to send. Closing the channel ends the stream
        // the child reads on stdin.
        p->closeWriteChannel();
    }
    Faults faults;
    // This leaves room for the run, one lock timeout, the whole stall and a minute more; 60 s
    // gives start + 153000 ms. Each wait gets whatever remains, but at least 1 s.
    const qint64 deadline = start + qint64(seconds) * 1000 + LockTimeoutMs + StallForMs + 60000;
    for (int c = 0; c < computers; ++c) {
        QProcess &p = *processes[size_t(c)];
        if (!p.waitForFinished(int(std::max<qint64>(1000, deadline - nowMs())))) {
            faults.add(QStringLiteral("a computer hung"), QString::number(c));
            // A hung computer is killed so the checks can still read the server and the logs.
            p.kill();
            p.waitForFinished(5000);
        } else if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            QFile err(logs.filePath(QStringLiteral("client%1.err").arg(c)));
            err.open(QIODevice::ReadOnly);
            faults.add(QStringLiteral("a computer ended abnormally"),
                       QString::number(c) + QStringLiteral(": ") + QString::fromLocal8Bit(err.read(2000)));
        }
    }

    // The logs.
    QList<Event> events;
    // Only the client logs are read; the stalled computer writes none.
    for (int c = 0; c < clients; ++c) {
        QFile file(logs.filePath(QStringLiteral("client%1.log").arg(c)));
        bool ended = false;
        if (file.open(QIODevice::ReadOnly)) {
            while (!file.atEnd()) {
                const QJsonObject o = QJsonDocument::fromJson(file.readLine()).object();
                if (o.value(QStringLiteral("op")).toString() == QLatin1String("end")) {
                    ended = true;
                    continue;
                }
                Event e;
                e.client = o.value(QStringLiteral("c")).toInt();
                e.op = o.value(QStringLiteral("op")).toString();
                // An unknown kind code is read as YD.
                e.kind = Kinds::fromCode(o.value(QStringLiteral("kind")).toString()).value_or(Kind::YD);
                e.id = o.value(QStringLiteral("id")).toString();
                e.tag = o.value(QStringLiteral("tag")).toString();
                e.out = o.value(QStringLiteral("out")).toString();
                // JSON numbers come back as doubles, so they are converted before truncating to
                // integers.
                e.start = qint64(o.value(QStringLiteral("start")).toDouble());
                e.us = qint64(o.value(QStringLiteral("us")).toDouble());
                e.asNew = o.value(QStringLiteral("asNew")).toBool();
                e.changed = o.value(QStringLiteral("changed")).toBool();
                e.lot = o.value(QStringLiteral("lot")).toString();
                e.told = o.value(QStringLiteral("told")).toString();
                e.row = o.value(QStringLiteral("row")).toArray().toVariantList();
                events << e;
            }
        }
        if (!ended)
            faults.add(QStringLiteral("a computer's log is unfinished"), QString::number(c));
    }
    // In the order the changes were committed: by the time each ended.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event &a, const Event &b) { return a.start * 1000 + a.us < b.start * 1000 + b.us; });

    struct Expected {
        // This holds the expected state of one record: whether it should still exist, its last
        // reported row, how many history entries it should have, and its last tag.
        bool live = false;
        QVariantList row;
        int history = 0;
        QString tag;
    };
    std::map<std::pair<int, QString>, Expected> expected; // (kind, ID) → what the server must hold
    // These are kind code plus tag for failed or nothing adds, to find rows those saves left
    // behind.
    QSet<QString> failedTags;
    int savesDone = 0, racesDone = 0, duplicates = 0, failures = 0, deletesDone = 0, modifies = 0;
    QMap<QString, int> outcomes;
    std::vector<double> saveMs, deleteMs;
    QHash<QString, int> raceWinners;
    int stalled = 0, stalledFailed = 0;
    double stalledMaxMs = 0;
    for (const Event &e : std::as_const(events)) {
        outcomes[e.op + QLatin1Char(' ') + e.out] += 1;
        const double ms = double(e.us) / 1000;
        // A stalled-kind operation is held up when it began before the stall ended, at start +
        // 20000 ms, and finished after the stall began, at start + 2000 ms. Such operations are
        // kept out of the save and delete times.
        const bool heldUp = stall && e.kind == StalledKind && e.start < start + StallAfterMs + StallForMs
                            && e.start * 1000 + e.us > (start + StallAfterMs) * 1000;
        if (heldUp) {
            ++stalled;
            stalledFailed += e.out == QLatin1String("failed") ? 1 : 0;
            stalledMaxMs = std::max(stalledMaxMs, ms);
        } else {
            (e.op == QLatin1String("delete") ? deleteMs : saveMs).push_back(ms);
        }
        // An operation that took more than 17000 ms, the lock timeout plus 2 s, must be one
        // reported failed.
        if (ms > double(LockTimeoutMs + 2000) && e.out != QLatin1String("failed"))
            faults.add(QStringLiteral("waited past the lock timeout without being told"),
                       QStringLiteral("%1 %2 %3 ms").arg(e.op, kindCode(e.kind)).arg(ms));
        if (e.out == QLatin1String("failed") || e.out == QLatin1String("nothing")) {
            ++failures;
            if (e.out == QLatin1String("failed") && e.told.isEmpty())
                faults.add(QStringLiteral("a failure nobody was told of"), e.op + QLatin1Char(' ') + kindCode(e.kind));
            // Only adds are kept here: modify and delete tags are either new or the record's own,
            // so a row with such a tag proves nothing.
            if (e.op == QLatin1String("add"))
                failedTags.insert(kindCode(e.kind) + e.tag);
            continue;
        }
        if (e.out == QLatin1String("duplicate")) {
            ++duplicates;
            // Every non-race save carries a unique tag in a compared column, so only races may be
            // refused as duplicates.
            if (e.op != QLatin1String("race"))
                faults.add(QStringLiteral("a record with new content refused as a duplicate"), e.tag);
            continue;
        }
        // Refused and referenced are never expected from these rows, so either is a fault.
        if (e.out != QLatin1String("done")) {
            faults.add(QStringLiteral("an unexpected refusal"), e.op + QLatin1Char(' ') + e.out);
            continue;
        }
        const std::pair<int, QString> key{indexOf(e.kind), e.id};
        Expected &x = expected[key];
        if (e.op == QLatin1String("delete")) {
            ++deletesDone;
            // A delete must follow a stored record in end-time order. Its history counts only when
            // the result says changed.
            if (!x.live)
                faults.add(QStringLiteral("a delete of a record not stored"), e.id);
            x.live = false;
            x.history += e.changed ? 1 : 0;
            continue;
        }
        ++savesDone;
        if (e.op == QLatin1String("race"))
            raceWinners[e.tag] += 1;
        if (e.op == QLatin1String("modify")) {
            ++modifies;
            // A modify of a record not live is accepted only when the save says it stored the
            // record as new.
            if (!x.live && !e.asNew)
                faults.add(QStringLiteral("a modify of a record not stored"), e.id);
        } else if (x.live) {
            faults.add(QStringLiteral("a new record stored under a live record's ID"), e.id);
        }
        // The last done save sets the row and tag that the server must hold for this kind and ID.
        x.live = true;
        x.row = e.row;
        x.tag = e.tag;
        x.history += e.changed ? 1 : 0;
    }
    // A race's record stored more than once is right only when the first was changed or deleted in between:
    // the server's state below tells.
    for (const int stored : std::as_const(raceWinners))
        racesDone += stored;

    // The server.
    int expectedLive = 0, found = 0, expectedGone = 0, gone = 0;
    // Each (kind, ID) ever reported done counts once, as live or as deleted.
    for (const auto &[key, x] : expected)
        (x.live ? expectedLive : expectedGone) += 1;
    for (Kind kind : AllKinds) {
        const Kinds::KindInfo &info = Kinds::info(kind);
        const Schema::Table &table = Schema::table(info.table);
        const auto rows = Module1::ExecuteSQL(info.selectAll);
        if (!rows) {
            faults.add(QStringLiteral("the server could not be read"), info.table);
            continue;
        }
        const int tag = columnOf(kind, tagColumn(kind));
        QHash<QString, int> byTag, byContent, byLot;
        QSet<QString> ids;
        // Server rows are matched to the reported ones by kind and ID. Tags, duplicate-check
        // contents and, for CS, lot codes are counted along the way, to find repeats after the
        // loop.
        for (int r = 0; r < rows->RecordCount(); ++r) {
            QVariantList row;
            for (int c = 0; c < rows->columnCount(); ++c)
                row << rows->value(r, c);
            const QString id = row[0].toString();
            if (id.startsWith(SeedPrefix))
                continue;
            ids.insert(id);
            byTag[row[tag].toString()] += 1;
            QStringList content;
            for (const Schema::ColumnRef &column : Entry::description(kind).duplicateColumns)
                content << (table.columns[column.position].type == Schema::ColumnType::Number
                                ? QString::number(row[column.position].toDouble())
                                : row[column.position].toString());
            byContent[content.join(QLatin1Char('|'))] += 1;
            if (kind == Kind::CS)
                byLot[row[columnOf(kind, QStringLiteral("cscode"))].toString()] += 1;
            const auto x = expected.find({indexOf(kind), id});
            if (x == expected.end() || !x->second.live) {
                faults.add(x == expected.end() ? QStringLiteral("a row nobody was told was stored")
                                               : QStringLiteral("a record reported deleted is still there"),
                           kindCode(kind) + QLatin1Char(' ') + rowText(row));
                continue;
            }
            bool same = row.size() == x->second.row.size();
            // Column 0 is the ID, already matched by the lookup, so the comparison starts at
            // column 1 and goes by each column's type.
            for (int c = 1; same && c < row.size(); ++c)
                same = sameValue(row[c], x->second.row[c], table.columns[c].type);
            if (!same)
                faults.add(QStringLiteral("a record not as last reported stored"),
                           kindCode(kind) + QStringLiteral(" server ") + rowText(row) + QStringLiteral(" reported ")
                               + rowText(x->second.row));
            else
                ++found;
            if (failedTags.contains(kindCode(kind) + row[tag].toString()))
                faults.add(QStringLiteral("a save reported failed left its row"), row[tag].toString());
        }
        // A tag appearing twice means one save is stored twice, or a race stored more than once
        // with both records still live.
        for (auto it = byTag.cbegin(); it != byTag.cend(); ++it)
            if (it.value() > 1)
                faults.add(QStringLiteral("a save stored more than once"), kindCode(kind) + QLatin1Char(' ') + it.key());
        for (auto it = byContent.cbegin(); it != byContent.cend(); ++it)
            if (it.value() > 1)
                faults.add(QStringLiteral("a duplicate passed its check"), kindCode(kind) + QLatin1Char(' ') + it.key());
        for (auto it = byLot.cbegin(); it != byLot.cend(); ++it)
            if (it.value() > 1)
                faults.add(QStringLiteral("two lots given one code"), it.key());
        // Every record expected live must be among this kind's IDs. Every deleted one must be
        // absent, which counts it as gone.
        for (const auto &[key, x] : expected) {
            if (key.first != indexOf(kind))
                continue;
            if (x.live && !ids.contains(key.second))
                faults.add(QStringLiteral("a record reported stored is lost"), kindCode(kind) + QLatin1Char(' ') + key.second);
            if (!x.live && !ids.contains(key.second))
                ++gone;
        }
    }
    // Every change has its history entry, and nothing else has one.
    if (const auto entries = Module1::ExecuteSQL(
            QStringLiteral("select hTable, hRecord, count(*) from xgjl group by hTable, hRecord"))) {
        QHash<QString, int> counted;
        for (int r = 0; r < entries->RecordCount(); ++r)
            counted.insert(entries->text(r, 0) + QLatin1Char(' ') + entries->text(r, 1), int(entries->number(r, 2)));
        for (const auto &[key, x] : expected) {
            const QString name = kindTable(Kind(key.first)) + QLatin1Char(' ') + key.second;
            // take returns 0 for a missing key, so a record expected to have no history matches
            // having none. Taking the key also removes it, so only unreported entries are left for
            // the loop after.
            if (counted.take(name) != x.history)
                faults.add(QStringLiteral("history entries not one per change"), name);
        }
        for (auto it = counted.cbegin(); it != counted.cend(); ++it)
            faults.add(QStringLiteral("a history entry of no reported change"), it.key());
    } else {
        faults.add(QStringLiteral("the server could not be read"), QStringLiteral("xgjl"));
    }

    const double p50 = percentile(saveMs, 0.50);
    const double p99 = percentile(saveMs, 0.99);
    const double p99Delete = percentile(deleteMs, 0.99);
    // The figures cover only saves nobody stalled, as split above.
    const double maxSave = saveMs.empty() ? 0 : *std::max_element(saveMs.begin(), saveMs.end());
    std::printf("\n%-44s %10s\n", "figure", "value");
    // The rate counts every add, modify and race not held up, whatever its outcome, over the set
    // seconds, not the time actually taken.
    std::printf("%-44s %10.1f\n", "saves/s (adds, modifies, races; any outcome)", double(saveMs.size()) / seconds);
    std::printf("%-44s %10.1f ms\n", "save time p50", p50);
    std::printf("%-44s %10.1f ms   target < %.0f ms\n", "save time p99", p99, TargetP99Ms);
    std::printf("%-44s %10.1f ms\n", "save time max", maxSave);
    std::printf("%-44s %10.1f ms\n", "delete time p99", p99Delete);
    std::printf("%-44s %10d\n", "saves reported done", savesDone);
    std::printf("%-44s %10d\n", "  of them modifies", modifies);
    std::printf("%-44s %10d (%lld races)\n", "  of them race saves stored", racesDone, qlonglong(raceWinners.size()));
    std::printf("%-44s %10d\n", "duplicates refused (races)", duplicates);
    std::printf("%-44s %10d\n", "deletes reported done", deletesDone);
    std::printf("%-44s %10d\n", "reported failed (told)", failures);
    if (stall)
        std::printf("%-44s %10d (%d told they failed; longest %.1f s)\n", "operations held up by the stalled computer",
                    stalled, stalledFailed, stalledMaxMs / 1000);
    std::printf("%-44s %10d of %d\n", "records found as last reported", found, expectedLive);
    std::printf("%-44s %10d of %d\n", "records reported deleted and gone", gone, expectedGone);
    std::printf("outcomes:");
    for (auto it = outcomes.cbegin(); it != outcomes.cend(); ++it)
        std::printf(" %s %d;", qPrintable(it.key()), it.value());
    std::printf("\nload %s (2 cores shared with other work)\n", qPrintable(loadAverage()));
    for (const QString &example : std::as_const(faults.examples))
        std::printf("FAULT %s\n", qPrintable(example));
    for (auto it = faults.counts.cbegin(); it != faults.counts.cend(); ++it)
        std::printf("faults: %s × %d\n", qPrintable(it.key()), it.value());
    // The exit code rests only on this: counts matching and no fault of any kind. The p99 target
    // is printed but never fails the run.
    const bool nothingLost = found == expectedLive && gone == expectedGone && !faults.any();
    std::printf("nothing lost: %s\n", nothingLost ? "yes" : "no");
    std::printf("targets met: %s\n", p99 < TargetP99Ms ? "yes" : "no");
    Database::close();
    return nothingLost ? 0 : 1;
}

// The value follows the option's name. A missing value or a non-integer gives the fallback, so
// "--clients abc" gives 50.
int intOption(const QStringList &arguments, const QString &name, int fallback)
{
    const qsizetype at = arguments.indexOf(name);
    if (at < 0 || at + 1 >= arguments.size())
        return fallback;
    bool ok = false;
    const int value = arguments[at + 1].toInt(&ok);
    return ok ? value : fallback;
}

QString textOption(const QStringList &arguments, const QString &name)
{
    // A missing option or missing value gives an empty string; for --url this leads to a failed
    // open in the child.
    const qsizetype at = arguments.indexOf(name);
    return at < 0 || at + 1 >= arguments.size() ? QString() : arguments[at + 1];
}

} // namespace

int main(int argc, char **argv)
{
    // The options are parsed in every role, because the clients also need --clients to work out
    // the race groups. The stalled role is checked first, then the client role, and anything else
    // runs the parent.
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int clients = intOption(arguments, QStringLiteral("--clients"), 50);
    const int seconds = intOption(arguments, QStringLiteral("--seconds"), 60);
    const int pauseMs = intOption(arguments, QStringLiteral("--pause"), 500);
    if (arguments.contains(QStringLiteral("--stalled-computer")))
        return runStall(textOption(arguments, QStringLiteral("--url")));
    if (arguments.contains(QStringLiteral("--client")))
        return runClient(intOption(arguments, QStringLiteral("--client"), 0), textOption(arguments, QStringLiteral("--url")),
                         textOption(arguments, QStringLiteral("--log")), seconds, pauseMs, clients);
    return runParent(clients, seconds, pauseMs, arguments.contains(QStringLiteral("--stall")));
}
