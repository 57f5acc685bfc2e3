#pragma once

#include "plan/planstore.h"

#include <QGroupBox>

class QListWidget;
class QPushButton;

// Every plot as a check list with 全选 and 全不选, in a frame titled 园地: the plan's dialogs choose one,
// several or all plots with it. Its list signals itemChanged when a plot is ticked.
class PlotChecklist : public QGroupBox {
    Q_OBJECT
public:
    explicit PlotChecklist(QWidget *parent = nullptr);

    QListWidget *list = nullptr;
    QPushButton *all = nullptr;
    QPushButton *none = nullptr;

    const QList<PlanStore::Choice> &plots() const { return m_plots; }
    // The plots ticked, in the list's order.
    QList<PlanStore::Choice> checked() const;

private:
    QList<PlanStore::Choice> m_plots;
};
