#pragma once

#include "data/kind.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

// The tasks of the season plan (jhb) as the plan window, the day's panel and the recording of planned work
// read them. A task is one plot, one day and one work; the tasks a rule made share a series.
namespace PlanTasks {

// The works a task plans (jhlx) and the record kind each one becomes.
inline const QString Fertilizing = QStringLiteral("施肥");
inline const QString Spraying = QStringLiteral("用药");
inline const QString OtherWork = QStringLiteral("其他工作");
QStringList works();
std::optional<Kind> recordKind(const QString &work); // 施肥 → SF, 用药 → SY, 其他工作 → QT
// The kind of purchase a work plans (FL for 施肥, NY for 用药), if any.
std::optional<Kind> materialKind(const QString &work);

// The stored states (jhzt).
inline const QString Planned = QStringLiteral("计划");
inline const QString Done = QStringLiteral("完成");
inline const QString Skipped = QStringLiteral("跳过");

// The state shown: a planned task is due today, overdue once its day has passed, else planned.
enum class Shown { Planned, DueToday, Overdue, Done, Skipped };
QString caption(Shown shown); // 计划, 今日, 逾期, 已完成, 已跳过

struct Task {
    QString id;
    QString plotId;
    QString plotName;
    QString work;
    QString name; // the work's name (其他工作)
    QDate date;
    QString materialId;   // the purchase planned; empty when none
    QString materialName;
    double quantity = 0;  // per plot; 0 when not planned
    QString state;
    QString reason;   // why it was skipped
    QString recordId; // the record that did it
    QString series;
    QString rule;
    QString memo;

    Shown shown(const QDate &today) const;
    // What the task is, in a few words: "用药 吡虫啉 0.5", "其他工作 套袋".
    QString title() const;
};

// A task from a row of "select * from jhb", columns in table order.
Task fromRow(const QVariantList &row);
// The row that stores a task, every column in table order.
QVariantList toRow(const Task &task);

// Tasks read from the database, ordered by day, plot name and ID; nothing when the read failed (reported).
std::optional<QList<Task>> byIds(const QStringList &ids);
std::optional<QList<Task>> between(const QDate &from, const QDate &to);
// The planned tasks (neither done nor skipped) up to a day, overdue ones included.
std::optional<QList<Task>> openUpTo(const QDate &last);

} // namespace PlanTasks
