/*
 * Builds the plot check list from PlanStore::plots() and reads back the ticked plots. Rows are
 * added in m_plots order, so checked() maps list row i to m_plots[i]. When reading the plots
 * fails, the list stays empty.
 */
#include "plan/plotchecklist.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

PlotChecklist::PlotChecklist(QWidget *parent) : QGroupBox(QStringLiteral("园地"), parent)
{
    list = new QListWidget(this);
    list->setMinimumHeight(140);
    // Each row carries its plot ID under Qt::UserRole and starts unticked.
    if (const auto plots = PlanStore::plots()) {
        m_plots = *plots;
        for (const PlanStore::Choice &p : std::as_const(m_plots)) {
            auto *item = new QListWidgetItem(p.name, list);
            item->setData(Qt::UserRole, p.id);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    all = new QPushButton(QStringLiteral("全选"), this);
    none = new QPushButton(QStringLiteral("全不选"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch();
    layout->addLayout(buttons);

    // Applies one check state to every row; the 全选 and 全不选 buttons both use it.
    const auto checkAll = [this](Qt::CheckState state) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(state);
    };
    connect(all, &QPushButton::clicked, this, [checkAll] { checkAll(Qt::Checked); });
    connect(none, &QPushButton::clicked, this, [checkAll] { checkAll(Qt::Unchecked); });
}

QList<PlanStore::Choice> PlotChecklist::checked() const
{
    QList<PlanStore::Choice> found;
    // The bound on m_plots.size() keeps at(i) in range if the list ever holds more rows than the
    // plots read.
    for (int i = 0; i < list->count() && i < m_plots.size(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            found << m_plots.at(i);
    return found;
}
