#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// What the day's panel reminds of besides the tasks, read from the database without widgets: harvests that
// become safe soon, low stock, the age of the last backup, and the settings every computer shares (xtsz).
// Every look-up returns nothing when the database failed (the gateway has reported it).
namespace Reminders {

// Shared settings (xtsz), by name.
inline const QString LastBackupSetting = QStringLiteral("lastBackup"); // yyyy-MM-dd HH:mm:ss
inline const QString BackupDaysSetting = QStringLiteral("backupDays");
constexpr int DefaultBackupDays = 7;

// The value of a setting; an empty text when it is not set.
std::optional<QString> setting(const QString &name);
// Stores a setting in its own transaction with its history (user, window); an empty value removes it.
bool setSetting(const QString &name, const QString &value, const QString &user = {}, const QString &window = {});
// Notes the moment of a backup of the database in use (the program's clock), without a history entry:
// it is bookkeeping, not a change the user made.
bool noteBackup(const QDateTime &when);

// A plot whose last unsafe day after a spraying ends soon: picking may start on firstSafe.
struct SafeHarvest {
    QString plotName;
    QString pesticide;
    QDate firstSafe;
};
// Per plot the spraying whose safety interval ends last, when the first safe day is after today and at
// most days after it; by day, then plot name.
std::optional<QList<SafeHarvest>> safeHarvestSoon(const QDate &today, int days = 7);

// A material name whose purchases together have less left than its threshold.
struct LowStock {
    QString name;
    QString unit;
    double remaining = 0;
    double threshold = 0;
};
std::optional<QList<LowStock>> lowStock();

// A material name bought, with what is left of its purchases and its threshold (none: not watched).
struct Material {
    QString name;
    QString kind; // 化肥 or 农药
    QString unit;
    double remaining = 0;
    std::optional<double> threshold;
    QString note;
};
// Every material name bought or with a threshold, by kind and name.
std::optional<QList<Material>> materials();
// Stores the thresholds of these materials in one transaction with their history; a material without one
// has its threshold removed. Only the names given are touched.
bool saveThresholds(const QList<Material> &changed, const QString &user = {}, const QString &window = {});

struct BackupAge {
    std::optional<QDateTime> last; // none: no backup on record
    int days = DefaultBackupDays;  // after this many days it is old
    bool old = false;               // also when there is none
};
std::optional<BackupAge> backupAge(const QDateTime &now);

} // namespace Reminders
