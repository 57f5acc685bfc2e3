#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// Keeping fruit safe with the sprayings on record: each pesticide's safety interval before harvest and the
// sprayings it allows in a season (a calendar year), as the grower sets them, and what follows from them.
// Every look-up returns nothing when the database failed (the failure has been reported).
namespace SpraySafety {

struct Setting {
    QString name;                      // the pesticide's name as bought
    std::optional<int> intervalDays;   // days from a spraying to the first safe harvest; none: not set
    std::optional<int> allowedPerSeason;
    QString note;
    std::optional<double> reentryHours; // hours workers keep out after a spraying; none: DefaultReentryHours
};

// The hours workers keep out of a sprayed plot when its pesticide has none set.
constexpr double DefaultReentryHours = 24;

// The pesticide names bought so far and those with a setting, each once (letter case ignored), by name,
// with their settings.
std::optional<QList<Setting>> settings();
// Stores these settings in one transaction, under the save lock (Module1::lockForWriting): each replaces
// the stored one of its name (letter case ignored), one with nothing set removes it; the settings of other
// names are left as they are. Each change is kept in the history (History) as made by user from window.
bool saveSettings(const QList<Setting> &settings, const QString &user = {}, const QString &window = {});

// The first day fruit may be picked after a spraying: the spraying day plus the interval. The day before
// it is the last unsafe one.
QDate firstSafeDate(const QDate &sprayed, int intervalDays);

struct Spraying {
    QString id;
    QString pesticide;
    QString pesticideKind; // the kind of the pesticide as bought
    double quantity = 0;
    QString unit;
    QString dateText; // as recorded
    QDate date;       // invalid when the recorded text is not a date
    std::optional<int> intervalDays;
    QDate firstSafe; // invalid without an interval or a date
    double sprayed = 0; // the quantity sprayed (sysl, ml or g)
};

// The sprayings on a plot (by its name) from first to last (either invalid: open on that side), by date.
std::optional<QList<Spraying>> sprayings(const QString &plotName, const QDate &first = {}, const QDate &last = {});

// The sprayings on a plot by the plot ID its records copied, from first to last (both valid), by date.
std::optional<QList<Spraying>> sprayingsOnPlot(const QString &plotId, const QDate &first, const QDate &last);

// The sprayings on a plot whose safety interval a harvest on that day falls inside.
std::optional<QList<Spraying>> unsafeForHarvest(const QString &plotName, const QDate &harvest);

struct SeasonCount {
    int sprayings = 0; // in the season, with the one about to be saved
    int allowed = 0;
};
// The count when a new spraying of a pesticide on a plot would exceed what the pesticide allows in that
// season; no value (and ok) when it does not. exceptId: the record being replaced, not counted.
struct SeasonCheck {
    bool ok = true; // false: the look-up failed
    std::optional<SeasonCount> over;
};
// Keeping workers out of a sprayed plot. A spraying is recorded by day only, so its hours count from the
// end of that day: the plot is closed until the day after plus the pesticide's hours.
QDateTime closedUntil(const QDate &sprayed, double reentryHours);

struct Closure {
    QString plotId;
    QString plotName;
    QString pesticide;
    QDate sprayed;
    QDateTime until; // the plot may be entered again from this moment
};
// The spraying that keeps a plot (by its ID) closed longest after a moment, if any closes it then.
std::optional<std::optional<Closure>> closureOf(const QString &plotId, const QDateTime &at);
// Every plot closed at a moment or at any time from it to the end of a later day (to, optional), each
// with the spraying that keeps it closed longest, by plot name.
std::optional<QList<Closure>> closures(const QDateTime &at, const QDate &to = {});

SeasonCheck seasonLimit(const QString &plotName, const QString &pesticide, const QDate &date, const QString &exceptId);

} // namespace SpraySafety
