#pragma once

#include "data/numbers.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The attendance sheet's data: the workers and labour entries of a week or half month, read with a few
// statements, and the cell changes of the sheet written back as one transaction.
namespace Attendance {

enum class Mode { Days, Pieces }; // 计日, 计件

enum class PeriodKind { Week, HalfMonth };

struct Period {
    QDate first;
    QDate last;
    int dayCount() const { return int(first.daysTo(last)) + 1; }
    bool contains(const QDate &d) const { return d >= first && d <= last; }
};

// The week (Monday to Sunday) or the half month (1–15, 16 to the month's end) holding the date.
Period periodOf(PeriodKind kind, const QDate &date);
// The period before or after one of that kind.
Period previous(PeriodKind kind, const Period &period);
Period next(PeriodKind kind, const Period &period);

struct Worker {
    QString id;
    QString name;
    QString phone;
    QString crew;
    QString unit;        // 筐 or 公斤
    double dayRate = 0;
    double pieceRate = 0;
    bool active = true;  // 在职
    bool missing = false; // entries name this worker but the worker's record is gone
};

// A labour entry as the sheet shows and changes it. A new one has no ID yet; its rates and amount are the
// worker's current ones, copied again when it is written.
struct Entry {
    QString id;
    QString workerId;
    QString workerName; // as the sheet shows it, for messages
    QDate date;
    QString plotId;
    QString plotName;
    QString work;
    QString lot;
    double days = 0;
    double dayRate = 0;
    double pieces = 0;
    double pieceRate = 0;
    double amount = 0;

    double quantity(Mode mode) const { return mode == Mode::Days ? days : pieces; }
    void setQuantity(Mode mode, double value);
    // Days at the day rate and pieces at the piece rate, each to the cent, as the entry form computes it.
    double computedAmount() const { return Numbers::moneyProducts(days, dayRate, pieces, pieceRate); }
};

struct SettledSpan {
    QString workerId;
    QDate first;
    QDate last;
};

struct Sheet {
    Period period;
    QList<Worker> workers;    // the active workers and any other with entries in the period
    QList<Entry> entries;     // every entry of the period, by worker and date
    QList<SettledSpan> settled; // the settled periods touching it

    bool isSettled(const QString &workerId, const QDate &date) const;
};

// Reads a period's sheet with three statements; nothing when a read failed (the gateway has told why).
std::optional<Sheet> load(const Period &period);

// One change of the sheet. Add: a new entry (its worker, date, plot, work, lot and quantities; the
// worker's rates are copied at the write). Modify: the entry of that ID takes the plot, work and
// quantities given, keeping its rates and lot. Remove: the entry of that ID goes.
struct Change {
    enum class Type { Add, Modify, Remove };
    Type type = Type::Add;
    Entry entry;
};

struct SaveResult {
    bool ok = false;
    QString refusal;     // why nothing was written, for the user; empty when the gateway told a failure
    int added = 0;
    int modified = 0;
    int removed = 0;
};

// Writes the changes in one transaction under the labour table's write lock, with one history entry each
// (window: the window's object name). An ordinary user's change of an entry inside a settled period, before
// or after it, refuses the whole save. A modification that leaves the row as it was writes nothing.
SaveResult save(const QList<Change> &changes, const QString &window);

// Limits of what one entry may hold.
inline constexpr double MaxDays = 1;          // a day on one plot
inline constexpr double MaxPieces = 100000;   // crates or kilograms a worker picks in a day, with room

// The plots to choose from, by name; a name several plots share is followed by variety and planting date.
struct Plot {
    QString id;
    QString name;
    QString label;
};
std::optional<QList<Plot>> plots();
// The harvest lots of a plot, newest first: their codes.
std::optional<QStringList> lotsOf(const QString &plotId);
// The usual works, then every other the entries hold.
std::optional<QStringList> works();


} // namespace Attendance
