#pragma once

#include "data/plantasks.h"
#include "data/spraysafety.h"
#include "plan/reminders.h"

#include <QDate>
#include <QDateTime>
#include <QDockWidget>
#include <QStringList>

class frmMain;
class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace Plan {

// A line of the panel: the tasks of one series, day, work and material (one per plot).
struct TaskLine {
    QDate date;
    QString work;
    QString name;
    QString material;
    double quantity = 0;
    QStringList plots;   // names, in order
    QStringList plotIds;
    QStringList taskIds;
    PlanTasks::Shown shown = PlanTasks::Shown::Planned;
    QDateTime closedUntil; // invalid when no plot of the line is closed to workers on its day

    QString plotsText() const; // "东园、西园等3个园地"
};
// The tasks as lines, in the order given (tasks of one line may be apart).
QList<TaskLine> linesOf(const QList<PlanTasks::Task> &tasks, const QDate &today);

// What the panel shows, read at a moment without widgets.
struct TodayContent {
    QDate today;
    QList<TaskLine> overdue; // the most recent first, at most MaxOverdueLines
    int overdueLeft = 0;     // overdue tasks not among the lines
    QList<TaskLine> dueToday;
    QList<TaskLine> coming;  // the next seven days
    QList<Reminders::SafeHarvest> safeSoon;
    QList<SpraySafety::Closure> closedNow;
    QList<Reminders::LowStock> lowStock;
    Reminders::BackupAge backup;
};
constexpr int MaxOverdueLines = 200;
std::optional<TodayContent> readToday(const QDateTime &now);

// The four reminders below the tasks, each dismissed for the day on its own.
enum class Reminder { SafeHarvest, Closed, LowStock, Backup };
QString reminderKey(Reminder reminder);
bool dismissedToday(Reminder reminder, const QDate &today);
void dismissForToday(Reminder reminder, const QDate &today);

// 今日工作: docked in the main window.
class TodayPanel : public QDockWidget {
    Q_OBJECT
public:
    explicit TodayPanel(frmMain &main);

    // Reads everything again; false when the database failed.
    bool refresh();
    // Shows the panel (and remembers it is shown).
    void showPanel();

    QTreeWidget *treeTasks = nullptr;
    // Per reminder its box (hidden when there is nothing to tell or it was dismissed), its text, its
    // "今日不再提示" button and the button of what to do about it.
    struct ReminderBox {
        QWidget *box = nullptr;
        QLabel *text = nullptr;
        QPushButton *dismiss = nullptr;
        QPushButton *action = nullptr;
    };
    ReminderBox reminders[4];
    const ReminderBox &reminder(Reminder r) const { return reminders[int(r)]; }
    QPushButton *cmdThresholds = nullptr;
    QPushButton *cmdSettings = nullptr;
    const TodayContent &content() const { return m_content; }

    // The tasks of an item of the list (a line); empty for a group heading.
    QStringList taskIdsOf(QTreeWidgetItem *item) const;
    // What a double click on a line does: the tasks become their record.
    void recordLine(QTreeWidgetItem *item);

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildReminders(QVBoxLayout *layout);
    void fillTasks();
    void fillReminders();
    void refreshSoon();

    frmMain &m_main;
    TodayContent m_content;
    QTimer *m_refreshTimer = nullptr;
    QTimer *m_dayTimer = nullptr;
    QDateTime m_nextChange; // the next moment a shown closure ends
};

} // namespace Plan
