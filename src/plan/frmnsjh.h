#pragma once

#include "data/kind.h"
#include "data/plantasks.h"
#include "plan/planstore.h"

#include <QDate>
#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSortFilterProxyModel;
class QTabWidget;
class QTableView;

namespace Plan {
class TaskListModel;
}

// 农事计划: the plan by month (a calendar of six weeks, each day's tasks grouped by series and work), by week
// (each task in full) or as a list of the month; new plans, templates, copying last season, skipping,
// restoring, modifying and deleting tasks. Double-clicking planned work records it. The window follows
// every change of tasks and of the records that may do them.
class frmNSJH : public QDialog {
    Q_OBJECT
public:
    enum class View { Month, Week, List };
    // Columns of the list view.
    enum Column { DateColumn, PlotColumn, WorkColumn, NameColumn, MaterialColumn, QuantityColumn, StateColumn,
                  ReasonColumn, RuleColumn, MemoColumn, ColumnCount };
    // Data roles of the calendar's items: the tasks' IDs (QStringList) and their shown state (int).
    static constexpr int IdsRole = Qt::UserRole + 1;
    static constexpr int ShownRole = Qt::UserRole + 2;

    explicit frmNSJH(QWidget *parent = nullptr);

    View view() const;
    void setView(View view);
    // The day the period is shown around; the month or week holding it is shown.
    QDate anchor() const { return m_anchor; }
    void showDay(const QDate &day);
    QDate firstShown() const { return m_first; }
    QDate lastShown() const { return m_last; }
    // The tasks of the period as shown (filters applied), in day order.
    const QList<PlanTasks::Task> &tasks() const { return m_tasks; }
    // The list of a day in the month or week view (the view in force); null when the day is not shown.
    QListWidget *dayList(const QDate &day) const;
    // The tasks selected: the current calendar entry's, or the selected rows of the list.
    QStringList selectedTaskIds() const;
    // Selects the calendar entry (or list rows) holding this task.
    bool selectTask(const QString &taskId);

    QPushButton *cmdNew = nullptr;
    QPushButton *cmdApplyTemplate = nullptr;
    QPushButton *cmdCopySeason = nullptr;
    QPushButton *cmdTemplates = nullptr;
    QPushButton *cmdSkip = nullptr;
    QPushButton *cmdRestore = nullptr;
    QPushButton *cmdModify = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdExport = nullptr;
    QPushButton *cmdPrevious = nullptr;
    QPushButton *cmdNext = nullptr;
    QPushButton *cmdToday = nullptr;
    QLabel *lblPeriod = nullptr;
    QComboBox *cboPlot = nullptr;
    QComboBox *cboWork = nullptr;
    QTabWidget *tabView = nullptr;
    QTableView *grdList = nullptr;
    QLabel *lblSummary = nullptr;

public slots:
    void reload();
    void previous();
    void next();
    void today();
    void newPlan();
    void applyTemplate();
    void copySeason();
    void manageTemplates();
    void skipSelected();
    void restoreSelected();
    void modifySelected();
    void deleteSelected();
    void exportList();
    // Records the planned tasks of a calendar entry or list row (double-click).
    void recordTasks(const QStringList &ids);

private:
    struct DayCell {
        QDate date;
        QWidget *frame = nullptr;
        QLabel *header = nullptr;
        QListWidget *list = nullptr;
    };
    QWidget *buildCalendar(QList<DayCell> &cells, int rows);
    void fillMonth();
    void fillWeek();
    void fillCells(QList<DayCell> &cells, const QDate &first, bool grouped, int month);
    void listActivated(QListWidget *list);
    void changed(Kind kind);
    QList<PlanTasks::Task> selectedTasks() const;

    QDate m_anchor;
    QDate m_first;
    QDate m_last;
    QList<PlanTasks::Task> m_tasks;
    QList<DayCell> m_monthCells;
    QList<DayCell> m_weekCells;
    QListWidget *m_activeList = nullptr;
    Plan::TaskListModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
};
