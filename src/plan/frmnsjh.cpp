#include "plan/frmnsjh.h"

#include "data/dates.h"
#include "data/numbers.h"
#include "data/recordnotices.h"
#include "entry/entryforms.h"
#include "plan/frmjhxz.h"
#include "plan/planwindows.h"
#include "plan/taskcolours.h"
#include "plan/templatedialogs.h"
#include "shell/csvexport.h"
#include "shell/session.h"
#include "shell/uiservices.h"
#include "shell/windowfit.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using PlanTasks::Shown;
using PlanTasks::Task;

namespace Plan {

// The list view's rows: one task each, coloured by its shown state.
class TaskListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setTasks(const QList<Task> &tasks, const QDate &today)
    {
        beginResetModel();
        m_tasks = tasks;
        m_today = today;
        endResetModel();
    }
    const Task &task(int row) const { return m_tasks.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_tasks.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : frmNSJH::ColumnCount; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const QStringList captions{QStringLiteral("日期"), QStringLiteral("园地"), QStringLiteral("工作"),
                                          QStringLiteral("名称"), QStringLiteral("农资"), QStringLiteral("数量"),
                                          QStringLiteral("状态"), QStringLiteral("原因/记录"), QStringLiteral("规则"),
                                          QStringLiteral("备注")};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return captions.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_tasks.size())
            return {};
        const Task &t = m_tasks.at(index.row());
        const Shown shown = t.shown(m_today);
        if (role == Csv::ValueRole && index.column() == frmNSJH::QuantityColumn && t.quantity <= 0)
            return QString();
        if (role == Qt::DisplayRole || role == Csv::ValueRole || role == Qt::EditRole) {
            switch (index.column()) {
            case frmNSJH::DateColumn: return role == Qt::DisplayRole ? QVariant(Dates::toText(t.date)) : QVariant(t.date);
            case frmNSJH::PlotColumn: return t.plotName;
            case frmNSJH::WorkColumn: return t.work;
            case frmNSJH::NameColumn: return t.name;
            case frmNSJH::MaterialColumn: return t.materialName;
            case frmNSJH::QuantityColumn:
                // 0 is "not planned": nothing to show or export.
                if (role != Qt::DisplayRole)
                    return t.quantity > 0 ? QVariant(t.quantity) : QVariant(0.0);
                return t.quantity > 0 ? Numbers::toText(t.quantity) : QString();
            case frmNSJH::StateColumn: return PlanTasks::caption(shown);
            case frmNSJH::ReasonColumn: return shown == Shown::Skipped ? t.reason : t.recordId;
            case frmNSJH::RuleColumn: return t.rule;
            case frmNSJH::MemoColumn: return t.memo;
            }
            return {};
        }
        const TaskLook look = lookOf(shown);
        switch (role) {
        case Qt::ForegroundRole: return look.text;
        case Qt::BackgroundRole: return look.background;
        case Qt::FontRole: {
            if (!look.bold && !look.struckOut)
                return {};
            QFont font;
            font.setBold(look.bold);
            font.setStrikeOut(look.struckOut);
            return font;
        }
        case Qt::TextAlignmentRole:
            return index.column() == frmNSJH::QuantityColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        }
        return {};
    }

private:
    QList<Task> m_tasks;
    QDate m_today;
};

} // namespace Plan

namespace {

QString monthText(const QDate &d)
{
    return QStringLiteral("%1年%2月").arg(d.year()).arg(d.month());
}

QDate mondayOf(const QDate &d)
{
    return d.addDays(1 - d.dayOfWeek());
}

// What a task or group is: "用药 吡虫啉", "施肥 尿素", and other work by its name alone ("套袋"), which says
// enough in a narrow calendar cell.
QString workText(const Task &t)
{
    QStringList words;
    if (t.work != PlanTasks::OtherWork || t.name.trimmed().isEmpty())
        words << t.work;
    if (!t.name.trimmed().isEmpty())
        words << t.name.trimmed();
    if (!t.materialName.trimmed().isEmpty())
        words << t.materialName.trimmed();
    return words.join(QLatin1Char(' '));
}

void applyLook(QListWidgetItem *item, Shown shown)
{
    const Plan::TaskLook look = Plan::lookOf(shown);
    item->setForeground(look.text);
    item->setBackground(look.background);
    QFont font = item->font();
    font.setBold(look.bold);
    font.setStrikeOut(look.struckOut);
    item->setFont(font);
}

QString tipOf(const QList<const Task *> &tasks, Shown shown)
{
    QStringList lines;
    const Task &first = *tasks.first();
    lines << QStringLiteral("%1　%2").arg(workText(first), PlanTasks::caption(shown));
    if (first.quantity > 0)
        lines << QStringLiteral("每园地数量：%1").arg(Numbers::toText(first.quantity));
    QStringList plots;
    for (const Task *t : tasks)
        plots << t->plotName;
    lines << QStringLiteral("园地：%1").arg(plots.join(QStringLiteral("、")));
    if (shown == Shown::Done) {
        QStringList records;
        for (const Task *t : tasks)
            if (!t->recordId.isEmpty())
                records << t->recordId;
        lines << QStringLiteral("完成记录：%1").arg(records.isEmpty() ? QStringLiteral("（无）") : records.join(QStringLiteral("、")));
    } else if (shown == Shown::Skipped) {
        QStringList reasons;
        for (const Task *t : tasks)
            if (!reasons.contains(t->reason))
                reasons << t->reason;
        lines << QStringLiteral("跳过原因：%1").arg(reasons.join(QStringLiteral("；")));
    }
    if (!first.rule.isEmpty())
        lines << QStringLiteral("规则：%1").arg(first.rule);
    if (!first.memo.isEmpty())
        lines << QStringLiteral("备注：%1").arg(first.memo);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

frmNSJH::frmNSJH(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNSJH"));
    setWindowTitle(QStringLiteral("农事计划"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    WindowFit::resizeWithin(this, {1180, 780});
    m_anchor = Plan::today();

    const auto button = [this](const QString &caption, auto slot) {
        auto *b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    cmdNew = button(QStringLiteral("新建计划…"), &frmNSJH::newPlan);
    cmdApplyTemplate = button(QStringLiteral("应用模板…"), &frmNSJH::applyTemplate);
    cmdCopySeason = button(QStringLiteral("复制上季计划…"), &frmNSJH::copySeason);
    cmdTemplates = button(QStringLiteral("模板管理…"), &frmNSJH::manageTemplates);
    cmdSkip = button(QStringLiteral("标记跳过…"), &frmNSJH::skipSelected);
    cmdRestore = button(QStringLiteral("恢复为计划"), &frmNSJH::restoreSelected);
    cmdModify = button(QStringLiteral("修改…"), &frmNSJH::modifySelected);
    cmdDelete = button(QStringLiteral("删除"), &frmNSJH::deleteSelected);
    cmdExport = button(QStringLiteral("导出CSV…"), &frmNSJH::exportList);
    cmdPrevious = button(QStringLiteral("◀ 上一月"), &frmNSJH::previous);
    cmdNext = button(QStringLiteral("下一月 ▶"), &frmNSJH::next);
    cmdToday = button(QStringLiteral("今天"), &frmNSJH::today);
    lblPeriod = new QLabel(this);
    QFont big = lblPeriod->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    lblPeriod->setFont(big);
    lblPeriod->setMinimumWidth(220);
    lblPeriod->setAlignment(Qt::AlignCenter);

    cboPlot = new QComboBox(this);
    cboPlot->addItem(QStringLiteral("全部园地"));
    if (const auto plots = PlanStore::plots())
        for (const PlanStore::Choice &p : *plots)
            cboPlot->addItem(p.name, p.id);
    cboPlot->setMinimumContentsLength(8);
    cboWork = new QComboBox(this);
    cboWork->addItem(QStringLiteral("全部工作"));
    cboWork->addItems(PlanTasks::works());

    auto *tools = new QHBoxLayout;
    for (QPushButton *b : {cmdNew, cmdApplyTemplate, cmdCopySeason, cmdTemplates})
        tools->addWidget(b);
    tools->addSpacing(16);
    for (QPushButton *b : {cmdSkip, cmdRestore, cmdModify, cmdDelete})
        tools->addWidget(b);
    tools->addStretch();
    tools->addWidget(cmdExport);

    auto *navigation = new QHBoxLayout;
    navigation->addWidget(cmdPrevious);
    navigation->addWidget(lblPeriod);
    navigation->addWidget(cmdNext);
    navigation->addWidget(cmdToday);
    navigation->addStretch();
    navigation->addWidget(new QLabel(QStringLiteral("园地："), this));
    navigation->addWidget(cboPlot);
    navigation->addWidget(new QLabel(QStringLiteral("工作："), this));
    navigation->addWidget(cboWork);

    tabView = new QTabWidget(this);
    tabView->addTab(buildCalendar(m_monthCells, 6), QStringLiteral("月"));
    tabView->addTab(buildCalendar(m_weekCells, 1), QStringLiteral("周"));
    grdList = new QTableView(this);
    grdList->setObjectName(QStringLiteral("grdList"));
    m_model = new Plan::TaskListModel(this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setSortRole(Qt::EditRole); // dates and numbers sort as such
    grdList->setModel(m_proxy);
    grdList->setSortingEnabled(true);
    grdList->sortByColumn(DateColumn, Qt::AscendingOrder);
    grdList->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdList->verticalHeader()->hide();
    grdList->verticalHeader()->setDefaultSectionSize(grdList->fontMetrics().height() + 8);
    grdList->horizontalHeader()->setStretchLastSection(true);
    grdList->horizontalHeader()->resizeSection(DateColumn, 100);
    grdList->horizontalHeader()->resizeSection(QuantityColumn, 70);
    grdList->horizontalHeader()->resizeSection(StateColumn, 70);
    grdList->horizontalHeader()->resizeSection(ReasonColumn, 150);
    grdList->horizontalHeader()->resizeSection(RuleColumn, 260); // "每12天，2026-04-01至2026-04-30" whole
    Csv::attach(grdList, QStringLiteral("农事计划"));
    tabView->addTab(grdList, QStringLiteral("列表"));
    connect(grdList, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        recordTasks({m_model->task(m_proxy->mapToSource(index).row()).id});
    });

    lblSummary = new QLabel(this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(navigation);
    layout->addWidget(tabView, 1);
    layout->addWidget(lblSummary);

    connect(tabView, &QTabWidget::currentChanged, this, [this] {
        const bool week = view() == View::Week;
        cmdPrevious->setText(week ? QStringLiteral("◀ 上一周") : QStringLiteral("◀ 上一月"));
        cmdNext->setText(week ? QStringLiteral("下一周 ▶") : QStringLiteral("下一月 ▶"));
        reload();
    });
    connect(cboPlot, &QComboBox::currentIndexChanged, this, &frmNSJH::reload);
    connect(cboWork, &QComboBox::currentIndexChanged, this, &frmNSJH::reload);
    connect(&RecordNotices::instance(), &RecordNotices::recordsChanged, this,
            [this](Kind kind, RecordNotices::Change, QObject *) { changed(kind); });
    reload();
}

QWidget *frmNSJH::buildCalendar(QList<DayCell> &cells, int rows)
{
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);
    grid->setSpacing(2);
    grid->setContentsMargins(2, 2, 2, 2);
    static const QStringList weekdays{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                      QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"),
                                      QStringLiteral("日")};
    for (int c = 0; c < 7; ++c) {
        auto *title = new QLabel(QStringLiteral("星期") + weekdays[c], page);
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(QStringLiteral("font-weight:bold; padding:3px; background:#dfe6ee;"));
        grid->addWidget(title, 0, c);
        grid->setColumnStretch(c, 1);
    }
    for (int r = 0; r < rows; ++r) {
        grid->setRowStretch(r + 1, 1);
        for (int c = 0; c < 7; ++c) {
            DayCell cell;
            auto *frame = new QFrame(page);
            frame->setFrameShape(QFrame::StyledPanel);
            cell.frame = frame;
            auto *v = new QVBoxLayout(cell.frame);
            v->setContentsMargins(2, 1, 2, 2);
            v->setSpacing(1);
            cell.header = new QLabel(cell.frame);
            cell.list = new QListWidget(cell.frame);
            cell.list->setFrameShape(QFrame::NoFrame);
            // The month: one line per entry, cut at the cell's edge (the tooltip has it in full); the week
            // shows each task in full.
            cell.list->setWordWrap(rows == 1);
            cell.list->setTextElideMode(Qt::ElideRight);
            cell.list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // Two lines at least, not a list's usual height: six weeks of days then fit a laptop's screen.
            cell.list->setMinimumHeight(2 * cell.list->fontMetrics().height() + 6);
            cell.list->setSpacing(1);
            v->addWidget(cell.header);
            v->addWidget(cell.list, 1);
            grid->addWidget(cell.frame, r + 1, c);
            QListWidget *list = cell.list;
            connect(list, &QListWidget::itemPressed, this, [this, list] { listActivated(list); });
            connect(list, &QListWidget::currentItemChanged, this, [this, list](QListWidgetItem *current) {
                if (current)
                    listActivated(list);
            });
            connect(list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
                recordTasks(item->data(IdsRole).toStringList());
            });
            cells << cell;
        }
    }
    return page;
}

frmNSJH::View frmNSJH::view() const
{
    return View(tabView->currentIndex());
}

void frmNSJH::setView(View v)
{
    tabView->setCurrentIndex(int(v));
}

void frmNSJH::showDay(const QDate &day)
{
    m_anchor = day;
    reload();
}

void frmNSJH::previous()
{
    showDay(view() == View::Week ? m_anchor.addDays(-7) : m_anchor.addMonths(-1));
}

void frmNSJH::next()
{
    showDay(view() == View::Week ? m_anchor.addDays(7) : m_anchor.addMonths(1));
}

void frmNSJH::today()
{
    showDay(Plan::today());
}

void frmNSJH::changed(Kind kind)
{
    if (kind == Kind::JH || kind == Kind::SF || kind == Kind::SY || kind == Kind::QT)
        reload();
}

void frmNSJH::reload()
{
    const QDate monthStart(m_anchor.year(), m_anchor.month(), 1);
    switch (view()) {
    case View::Month:
        m_first = mondayOf(monthStart);
        m_last = m_first.addDays(41);
        lblPeriod->setText(monthText(m_anchor));
        break;
    case View::Week:
        m_first = mondayOf(m_anchor);
        m_last = m_first.addDays(6);
        lblPeriod->setText(QStringLiteral("%1 至 %2").arg(Dates::toText(m_first), Dates::toText(m_last)));
        break;
    case View::List:
        m_first = monthStart;
        m_last = monthStart.addMonths(1).addDays(-1);
        lblPeriod->setText(monthText(m_anchor));
        break;
    }
    const QString plot = cboPlot->currentIndex() > 0 ? cboPlot->currentData().toString() : QString();
    const QString work = cboWork->currentIndex() > 0 ? cboWork->currentText() : QString();
    m_tasks.clear();
    if (const auto all = PlanTasks::between(m_first, m_last)) {
        m_tasks.reserve(all->size());
        for (const Task &t : *all)
            if ((plot.isEmpty() || t.plotId == plot) && (work.isEmpty() || t.work == work))
                m_tasks << t;
    }
    m_activeList = nullptr;
    switch (view()) {
    case View::Month: fillMonth(); break;
    case View::Week: fillWeek(); break;
    case View::List: m_model->setTasks(m_tasks, Plan::today()); break;
    }
    int open = 0, overdue = 0, done = 0;
    const QDate today = Plan::today();
    for (const Task &t : std::as_const(m_tasks)) {
        const Shown s = t.shown(today);
        open += s == Shown::Planned || s == Shown::DueToday || s == Shown::Overdue;
        overdue += s == Shown::Overdue;
        done += s == Shown::Done;
    }
    lblSummary->setText(QStringLiteral("本期共 %1 项任务：待做 %2 项（其中逾期 %3 项），已完成 %4 项。双击计划中的任务即可登记完成。")
                            .arg(m_tasks.size())
                            .arg(open)
                            .arg(overdue)
                            .arg(done));
}

void frmNSJH::fillMonth()
{
    fillCells(m_monthCells, m_first, true, m_anchor.month());
}

void frmNSJH::fillWeek()
{
    fillCells(m_weekCells, m_first, false, 0);
}

void frmNSJH::fillCells(QList<DayCell> &cells, const QDate &first, bool grouped, int month)
{
    const QDate today = Plan::today();
    // The tasks by day, in the order read (day, plot name).
    QHash<QDate, QList<const Task *>> byDay;
    for (const Task &t : std::as_const(m_tasks))
        byDay[t.date] << &t;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        DayCell &cell = cells[i];
        cell.date = first.addDays(i);
        const bool inMonth = month == 0 || cell.date.month() == month;
        const bool isToday = cell.date == today;
        cell.header->setText(month == 0 ? QStringLiteral("%1月%2日").arg(cell.date.month()).arg(cell.date.day())
                                        : (cell.date.day() == 1 ? QStringLiteral("%1月1日").arg(cell.date.month())
                                                                : QString::number(cell.date.day())));
        cell.header->setStyleSheet(isToday ? QStringLiteral("font-weight:bold; color:white; background:#2b6cb0; padding:1px 3px;")
                                   : inMonth ? QStringLiteral("font-weight:bold; color:#222; padding:1px 3px;")
                                             : QStringLiteral("color:#999; padding:1px 3px;"));
        cell.frame->setStyleSheet(inMonth ? QString() : QStringLiteral("QListWidget { background:#f6f6f6; }"));
        QListWidget *list = cell.list;
        list->setUpdatesEnabled(false);
        list->clear();
        const QList<const Task *> day = byDay.value(cell.date);
        if (grouped) {
            // One line per series, work, material and state.
            QStringList order;
            QHash<QString, QList<const Task *>> groups;
            for (const Task *t : day) {
                const QString key = QStringList{t->series, t->work, t->name, t->materialName,
                                                QString::number(int(t->shown(today)))}
                                        .join(QChar(0x1f));
                if (!groups.contains(key))
                    order << key;
                groups[key] << t;
            }
            for (const QString &key : std::as_const(order)) {
                const QList<const Task *> &group = groups[key];
                const Shown shown = group.first()->shown(today);
                const QString who = group.size() > 1 ? QStringLiteral("×%1园地").arg(group.size()) : group.first()->plotName;
                auto *item = new QListWidgetItem(workText(*group.first()) + QLatin1Char(' ') + who, list);
                QStringList ids;
                for (const Task *t : group)
                    ids << t->id;
                item->setData(IdsRole, ids);
                item->setData(ShownRole, int(shown));
                item->setToolTip(tipOf(group, shown));
                applyLook(item, shown);
            }
        } else {
            for (const Task *t : day) {
                const Shown shown = t->shown(today);
                QString text = QStringLiteral("%1：%2").arg(t->plotName, workText(*t));
                if (t->quantity > 0)
                    text += QLatin1Char(' ') + Numbers::toText(t->quantity);
                text += QStringLiteral("（%1）").arg(PlanTasks::caption(shown));
                auto *item = new QListWidgetItem(text, list);
                item->setData(IdsRole, QStringList{t->id});
                item->setData(ShownRole, int(shown));
                item->setToolTip(tipOf({t}, shown));
                applyLook(item, shown);
            }
        }
        list->setUpdatesEnabled(true);
    }
}

QListWidget *frmNSJH::dayList(const QDate &day) const
{
    const QList<DayCell> &cells = view() == View::Week ? m_weekCells : m_monthCells;
    for (const DayCell &cell : cells)
        if (cell.date == day)
            return cell.list;
    return nullptr;
}

void frmNSJH::listActivated(QListWidget *list)
{
    if (m_activeList && m_activeList != list) {
        m_activeList->clearSelection();
        m_activeList->setCurrentItem(nullptr);
    }
    m_activeList = list;
}

QStringList frmNSJH::selectedTaskIds() const
{
    QStringList ids;
    if (view() == View::List) {
        for (const QModelIndex &index : grdList->selectionModel()->selectedRows())
            ids << m_model->task(m_proxy->mapToSource(index).row()).id;
        return ids;
    }
    if (!m_activeList)
        return ids;
    for (QListWidgetItem *item : m_activeList->selectedItems())
        ids << item->data(IdsRole).toStringList();
    if (ids.isEmpty() && m_activeList->currentItem())
        ids = m_activeList->currentItem()->data(IdsRole).toStringList();
    return ids;
}

bool frmNSJH::selectTask(const QString &taskId)
{
    if (view() == View::List) {
        for (int r = 0; r < m_proxy->rowCount(); ++r)
            if (m_model->task(m_proxy->mapToSource(m_proxy->index(r, 0)).row()).id == taskId) {
                grdList->selectRow(r);
                return true;
            }
        return false;
    }
    for (const QList<DayCell> *cells : {&m_monthCells, &m_weekCells})
        for (const DayCell &cell : *cells)
            for (int i = 0; i < cell.list->count(); ++i)
                if (cell.list->item(i)->data(IdsRole).toStringList().contains(taskId) && cell.list->isVisibleTo(this)) {
                    cell.list->setCurrentItem(cell.list->item(i));
                    listActivated(cell.list);
                    return true;
                }
    return false;
}

QList<Task> frmNSJH::selectedTasks() const
{
    const QStringList ids = selectedTaskIds();
    const QSet<QString> wanted(ids.cbegin(), ids.cend());
    QList<Task> list;
    for (const Task &t : m_tasks)
        if (wanted.contains(t.id))
            list << t;
    return list;
}

void frmNSJH::recordTasks(const QStringList &ids)
{
    QStringList planned;
    for (const Task &t : std::as_const(m_tasks))
        if (ids.contains(t.id) && t.state == PlanTasks::Planned)
            planned << t.id;
    if (planned.isEmpty())
        return;
    if (Plan::recordTasks(planned, this))
        reload();
}

void frmNSJH::newPlan()
{
    QDate day = m_anchor;
    if (const QList<Task> chosen = selectedTasks(); !chosen.isEmpty())
        day = chosen.first().date;
    frmJHXZ dialog(this, day);
    Ui::services().execDialog(&dialog);
}

void frmNSJH::applyTemplate()
{
    frmApplyTemplate dialog(this, m_anchor.year());
    Ui::services().execDialog(&dialog);
}

void frmNSJH::copySeason()
{
    frmCopySeason dialog(this, m_anchor.year());
    if (Ui::services().execDialog(&dialog) != QDialog::Accepted)
        return;
    const int from = dialog.fromYear(), to = dialog.toYear();
    if (from == to) {
        Ui::message(this, QStringLiteral("来源年份和目标年份相同，无法复制。"), Ui::Icon::Exclamation);
        return;
    }
    const auto existing = PlanStore::countInYear(to);
    if (!existing)
        return;
    if (*existing > 0
        && Ui::message(this,
                       QStringLiteral("%1年已有 %2 项计划任务。仍要把%3年的计划加入%1年吗？").arg(to).arg(*existing).arg(from),
                       Ui::Icon::Question, QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes)
        return;
    const PlanStore::Outcome outcome = PlanStore::copySeason(from, to, session().CurrentUserID, objectName());
    if (!outcome.ok) {
        if (!outcome.refusal.isEmpty())
            Ui::message(this, outcome.refusal, Ui::Icon::Exclamation);
        return;
    }
    emit RecordNotices::instance().recordsStored(Kind::JH);
    emit RecordNotices::instance().recordsChanged(Kind::JH, RecordNotices::Change::Background, this);
    Ui::message(this, QStringLiteral("已把%1年的 %2 项任务复制到%3年。").arg(from).arg(outcome.count).arg(to),
                Ui::Icon::Information);
}

void frmNSJH::manageTemplates()
{
    frmTemplates dialog(this, m_anchor.year());
    Ui::services().execDialog(&dialog);
}

void frmNSJH::skipSelected()
{
    QStringList planned;
    for (const Task &t : selectedTasks())
        if (t.state == PlanTasks::Planned)
            planned << t.id;
    if (planned.isEmpty()) {
        Ui::message(this, QStringLiteral("请先选择尚未完成的计划任务。"), Ui::Icon::Exclamation);
        return;
    }
    const auto reason = Ui::services().askText(this, QStringLiteral("跳过 %1 项任务的原因：").arg(planned.size()), QString());
    if (!reason)
        return;
    if (reason->trimmed().isEmpty()) {
        Ui::message(this, QStringLiteral("请填写跳过的原因。任务没有标记为跳过。"), Ui::Icon::Exclamation);
        return;
    }
    const PlanStore::Outcome outcome = PlanStore::skip(planned, *reason, session().CurrentUserID, objectName());
    if (outcome.ok) {
        emit RecordNotices::instance().recordsStored(Kind::JH);
        emit RecordNotices::instance().recordsChanged(Kind::JH, RecordNotices::Change::Background, this);
    }
}

void frmNSJH::restoreSelected()
{
    QStringList skipped;
    for (const Task &t : selectedTasks())
        if (t.state == PlanTasks::Skipped)
            skipped << t.id;
    if (skipped.isEmpty()) {
        Ui::message(this, QStringLiteral("请先选择已跳过的任务。"), Ui::Icon::Exclamation);
        return;
    }
    const PlanStore::Outcome outcome = PlanStore::restore(skipped, session().CurrentUserID, objectName());
    if (outcome.ok) {
        emit RecordNotices::instance().recordsStored(Kind::JH);
        emit RecordNotices::instance().recordsChanged(Kind::JH, RecordNotices::Change::Background, this);
    }
}

void frmNSJH::modifySelected()
{
    const QList<Task> chosen = selectedTasks();
    if (chosen.size() != 1) {
        Ui::message(this,
                    chosen.isEmpty() ? QStringLiteral("请先选择要修改的任务。")
                                     : QStringLiteral("所选的一行包含 %1 项任务。请在“周”或“列表”视图中选择一项任务再修改。")
                                           .arg(chosen.size()),
                    Ui::Icon::Exclamation);
        return;
    }
    session().requestModify(Kind::JH, chosen.first().id);
    showEntryForm(Kind::JH, this);
    reload();
}

void frmNSJH::deleteSelected()
{
    const QList<Task> chosen = selectedTasks();
    if (chosen.isEmpty()) {
        Ui::message(this, QStringLiteral("请先选择要删除的任务。"), Ui::Icon::Exclamation);
        return;
    }
    QStringList ids, series;
    for (const Task &t : chosen) {
        ids << t.id;
        if (!series.contains(t.series))
            series << t.series;
    }
    const auto planned = PlanStore::plannedOfSeries(series);
    if (!planned)
        return;
    QStringList wholeSeries = ids;
    for (const QString &id : *planned)
        if (!wholeSeries.contains(id))
            wholeSeries << id;
    const auto answer = Ui::message(
        this,
        QStringLiteral("删除所选的 %1 项任务，还是删除整个系列？\n\n"
                       "“是”：只删除所选的 %1 项任务；\n“全部是”：删除所选任务和该系列中所有尚未完成的计划任务（共 %2 项）；\n"
                       "“取消”：不删除。\n\n删除的任务可以在回收站中还原。")
            .arg(ids.size())
            .arg(wholeSeries.size()),
        Ui::Icon::Question, QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::Cancel);
    if (answer != QMessageBox::Yes && answer != QMessageBox::YesToAll)
        return;
    const PlanStore::Outcome outcome =
        PlanStore::remove(answer == QMessageBox::YesToAll ? wholeSeries : ids, session().CurrentUserID, objectName());
    if (outcome.ok) {
        emit RecordNotices::instance().recordsStored(Kind::JH);
        emit RecordNotices::instance().recordsChanged(Kind::JH, RecordNotices::Change::Background, this);
    }
}

void frmNSJH::exportList()
{
    if (view() != View::List)
        setView(View::List);
    Csv::exportView(*grdList, QStringLiteral("农事计划%1").arg(m_anchor.toString(QStringLiteral("yyyy-MM"))));
}

void Plan::openPlanWindow(QWidget *parent)
{
    frmNSJH window(parent);
    Ui::services().execDialog(&window);
}
