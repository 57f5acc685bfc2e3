#pragma once

#include "data/numbers.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// 工资结算 without widgets: each worker's days, pieces, earnings and payments over a period, summed by the
// database from the amounts stored with every labour entry (never from a worker's current rates, so a rate
// changed later leaves a period's figures as they were); a worker's lines for the pay slip; settling a
// period (结清) and taking a settlement back. Every read returns nothing when the database failed (the
// gateway has told why).
namespace Wages {

inline const QString Advance = QStringLiteral("预支");
inline const QString Settling = QStringLiteral("结算");

struct Period {
    QDate from;
    QDate to;

    bool isValid() const { return from.isValid() && to.isValid() && from <= to; }
    // "2025-03-01 至 2025-03-31"
    QString text() const;
};

// The quick choices: the month of the day, the month before it, and its calendar year (the season).
Period monthOf(const QDate &day);
Period monthBefore(const QDate &day);
Period yearOf(const QDate &day);

// Less than a cent is no money owed. Every amount here is whole cents (a line's as it shows, sums added in
// cents), so this only tells owed from overpaid.
inline constexpr double Cent = 0.005;

struct WorkerSums {
    QString workerId;
    QString name;  // the worker's as stored now; the copied one when the worker is gone
    QString phone;
    QString crew;
    QString unit;  // of the piece rate: 筐 or 公斤
    // The money is in whole cents: each entry's part to the cent, as its pay slip line shows it, then added.
    double days = 0;
    double dayWages = 0;   // days × the day rate stored with each entry
    double pieces = 0;
    double pieceWages = 0; // pieces × the piece rate stored with each entry
    double earned = 0;     // the entries' amounts
    double advances = 0;   // payments of kind 预支
    double settlements = 0; // payments of kind 结算
    bool hasRecords = false;
    enum class State { Open, Partly, Settled } state = State::Open;

    double paid() const { return Numbers::fromCents(Numbers::toCents(advances) + Numbers::toCents(settlements)); }
    // Negative: paid more than earned. To the cent, so that paying it leaves nothing owed.
    double owed() const { return Numbers::fromCents(Numbers::toCents(earned) - Numbers::toCents(paid())); }
};

// "已结清", "部分结清" or "未结清".
QString stateText(WorkerSums::State state);

// One row per worker with labour entries or payments dated in the period, by name and phone; with
// allActive, every worker 在职 too (their sums zero). Each row tells whether the period is settled for
// the worker, wholly or in part.
std::optional<QList<WorkerSums>> workerSums(const Period &period, bool allActive = false);

// ---- the pay slip ----

struct Line {
    QString date;
    QString plot;
    QString work;
    double days = 0;
    double dayRate = 0;
    double pieces = 0;
    double pieceRate = 0;
    double amount = 0; // the stored amount, to the cent
};

struct Payment {
    QString date;
    QString kind; // 预支 or 结算
    double amount = 0;
    QString memo;
};

struct Slip {
    Period period;
    QString producer; // the orchard's name, when it has been filled in
    WorkerSums sums;
    QList<Line> lines;       // by date
    QList<Payment> payments; // by date
};

// The slips of the workers, in the order given; a worker without records in the period still gets one.
std::optional<QList<Slip>> slips(const QStringList &workerIds, const Period &period);

// ---- settling ----

struct Settlement {
    QString id;
    QString workerId;
    QString workerName;
    Period period;
    double earned = 0;
    QString user;
    QString time;
};

// The worker's settled periods that share a day with the period, by start.
std::optional<QList<Settlement>> settlementsOverlapping(const QString &workerId, const Period &period);

struct SettleOutcome {
    bool ok = false;          // false: the database failed (told) and nothing was written
    int settled = 0;          // workers settled
    double paidNow = 0;       // the 结算 payments written
    QStringList refusals;     // why a worker was not settled, one line each
};

// Settles the period for the workers, in one transaction under the write locks of the labour, payment and
// settlement tables (Settlement::lockForSettling): the owed amount of each (read again inside the transaction) paid as a 结算 payment
// dated the period's end, and the settled period stored, each with its history entry. A worker whose
// settled periods overlap this one is left out with a refusal; so is one without records in it.
SettleOutcome settle(const QStringList &workerIds, const Period &period, const QString &user, const QString &window);

// Takes back the worker's settlements that overlap the period (their payments stay: that money was
// handed over), with history. Returns how many were removed; nothing when the database failed.
std::optional<int> unsettle(const QString &workerId, const Period &period, const QString &user, const QString &window);

} // namespace Wages
