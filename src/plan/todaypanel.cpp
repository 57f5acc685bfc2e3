/*
 * Builds the 今日工作 dock panel of planned work and reminders. readToday reads planned tasks from jhb
 * (overdue, due today, the next week) together with closures, safe-harvest, low-stock and backup
 * reminders into a TodayContent without touching any widget, and linesOf folds tasks that differ
 * only by plot into one line. TodayPanel::refresh runs readToday, then fillTasks rebuilds the tree
 * and finds the next moment a shown closure ends, and fillReminders shows or hides the four
 * reminder boxes. Rereads come from record notices, a minute timer, the hiding of the frmnyaq
 * window and accepted dialogs. The panel's place, its visibility and each account's per-day
 * dismissals are kept in local settings.
 */
#include "plan/todaypanel.h"

#include "data/dates.h"
#include "data/gateway.h"
#include "data/numbers.h"
#include "data/recordnotices.h"
#include "maintenance/frmbf.h"
#include "plan/planwindows.h"
#include "plan/stockthresholds.h"
#include "plan/taskcolours.h"
#include "shell/clock.h"
#include "shell/frmmain.h"
#include "shell/session.h"
#include "shell/uiservices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMap>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace Plan {
namespace {

// The panel's place and the reminders dismissed stay on this computer, for this computer's user.
QSettings localSettings()
{
    // Each call opens a fresh QSettings on the same organisation and application pair, so every
    // reader and writer in this file shares one store.
    return QSettings(QStringLiteral("ZemvarOrchard"), QStringLiteral("ZemvarOrchard"));
}
const QString VisibleKey = QStringLiteral("todayPanel/visible");
const QString AreaKey = QStringLiteral("todayPanel/area");
const QString FloatingKey = QStringLiteral("todayPanel/floating");
const QString GeometryKey = QStringLiteral("todayPanel/geometry");

// The value stored under this key is the day of the dismissal, not a flag, so a dismissal lapses
// by itself on the next day and nothing has to clear it.
QString dismissedKey(Reminder reminder)
{
    // An account's name may hold characters the settings file treats as separators.
    const QByteArray user = session().CurrentUserID.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QStringLiteral("todayPanel/dismissed/%1/%2").arg(QString::fromLatin1(user), reminderKey(reminder));
}

QString shortDay(const QDate &day)
{
    return day.toString(QStringLiteral("MM-dd"));
}

QString shortMoment(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("MM-dd HH:mm"));
}

// The tasks of a condition on jhb, in an order, at most limit (0: all).
std::optional<QList<PlanTasks::Task>> readTasks(const QString &condition, const QVariantList &parameters, const QString &order,
                                                int limit = 0)
{
    // Condition and order are pasted into the SQL as text while values travel as bound parameters,
    // so callers must pass fixed clauses with ? placeholders only.
    QString sql = QStringLiteral("select * from jhb where ") + condition + QStringLiteral(" order by ") + order;
    QVariantList values = parameters;
    // A limit of zero or below reads every matching row.
    if (limit > 0) {
        sql += QStringLiteral(" limit ?");
        values << limit;
    }
    const auto found = Module1::ExecuteSQL(sql, values);
    // A failed query gives nullopt, unlike an empty list, so readToday can tell a database failure
    // from a day with nothing to do.
    if (!found)
        return std::nullopt;
    QList<PlanTasks::Task> tasks;
    tasks.reserve(found->RecordCount());
    const int columns = found->columnCount();
    // Each row is copied column by column, in the select * order, into the variant list
    // PlanTasks::fromRow takes.
    for (int r = 0; r < found->RecordCount(); ++r) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << found->value(r, c);
        tasks.append(PlanTasks::fromRow(row));
    }
    return tasks;
}

// The latest moment a closure keeps one of the line's plots closed on its day, seen from now; an overdue
// task is to be done today.
QDateTime closedOnDay(const TaskLine &line, const QHash<QString, SpraySafety::Closure> &closures, const QDateTime &now)
{
    // An overdue line counts as today's work: a line dated 03-01 seen on 03-05 at 10:00 is checked
    // for 03-05 from 10:00 on.
    const QDate day = std::max(line.date, now.date());
    const QDateTime dayStart(day, QTime(0, 0));
    // On today the check starts at the present moment and on a later day at its midnight, so a
    // closure that ends before then does not mark the line.
    const QDateTime from = std::max(now, dayStart);
    QDateTime until;
    for (int i = 0; i < line.plotIds.size(); ++i) {
        // Closures are keyed by plot id, or by plot name when the id is empty; the lookup uses the
        // same rule with the name at the same index.
        auto it = closures.find(line.plotIds[i].isEmpty() ? line.plots.value(i) : line.plotIds[i]);
        // A spraying later than the line's day does not close the plot on that day.
        if (it == closures.end() || it->sprayed > day || it->until <= from)
            continue;
        // With several closed plots the line shows the latest end among them.
        if (!until.isValid() || until < it->until)
            until = it->until;
    }
    return until;
}

} // namespace

QString TaskLine::plotsText() const
{
    // Three or more plots shorten to the first two: {东园, 西园, 南园} gives "东园、西园等3个园地".
    if (plots.size() <= 2)
        return plots.join(QStringLiteral("、"));
    return QStringLiteral("%1等%2个园地").arg(plots.mid(0, 2).join(QStringLiteral("、"))).arg(plots.size());
}

QList<TaskLine> linesOf(const QList<PlanTasks::Task> &tasks, const QDate &today)
{
    QList<TaskLine> lines;
    QHash<QString, int> lineOf;
    // Every field except the plot goes into the key, joined by the 0x1f control character, so
    // tasks alike in all but their plot share one line; the material is compared without case and
    // the first task's spelling is kept.
    for (const PlanTasks::Task &t : tasks) {
        const QString key = QStringList{t.series.isEmpty() ? t.id : t.series, Dates::toText(t.date), t.work, t.name,
                                        t.materialName.toLower(), Numbers::toText(t.quantity), t.state}
                                .join(QChar(0x1f));
        auto it = lineOf.find(key);
        if (it == lineOf.end()) {
            // Lines keep the order in which each key first appears in the tasks given.
            it = lineOf.insert(key, int(lines.size()));
            lines.append({t.date, t.work, t.name, t.materialName, t.quantity, {}, {}, {}, t.shown(today), {}});
        }
        TaskLine &line = lines[*it];
        line.plots << t.plotName;
        line.plotIds << t.plotId;
        line.taskIds << t.id;
    }
    // A line names its plots by name, whatever order its tasks were read in.
    for (TaskLine &line : lines) {
        // A permutation is sorted instead of the names themselves so that plotIds and taskIds
        // follow their names and stay aligned index by index; the stable sort keeps read order
        // among equal names.
        QList<int> order(line.plots.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&line](int a, int b) { return line.plots[a] < line.plots[b]; });
        // Writing into a copy leaves the line's lists intact while they are still being read
        // through the permutation.
        TaskLine sorted = line;
        for (int i = 0; i < order.size(); ++i) {
            sorted.plots[i] = line.plots[order[i]];
            sorted.plotIds[i] = line.plotIds[order[i]];
            sorted.taskIds[i] = line.taskIds[order[i]];
        }
        line = sorted;
    }
    return lines;
}

std::optional<TodayContent> readToday(const QDateTime &now)
{
    TodayContent content;
    content.today = now.date();
    // The coming range includes both ends: on 03-05 it reads 03-05 through 03-12, and today's
    // lines are split off from it further down.
    const QString today = Dates::toText(content.today);
    // Both lists are ranges of the (jhzt, jhdate) index: the years of history behind are never read.
    const auto coming = readTasks(QStringLiteral("jhzt=? and jhdate>=? and jhdate<=?"),
                                  {PlanTasks::Planned, today, Dates::toText(content.today.addDays(7))},
                                  QStringLiteral("jhdate, jhydName, jhID"));
    if (!coming)
        return std::nullopt;
    // Overdue tasks of long ago are only counted: the most recent ones are lines.
    constexpr int OverdueTasksRead = 1000;
    // Newest first, so the limit keeps the most recent 1000 overdue tasks and drops the oldest.
    const auto overdue = readTasks(QStringLiteral("jhzt=? and jhdate<?"), {PlanTasks::Planned, today},
                                   QStringLiteral("jhdate desc, jhID desc"), OverdueTasksRead);
    // The count covers every overdue task, including those beyond the limit, for the 还有…项 row.
    const auto overdueCount =
        Module1::ExecuteSQL(QStringLiteral("select count(*) from jhb where jhzt=? and jhdate<?"), {PlanTasks::Planned, today});
    // Any failed read fails the whole content; refresh then keeps what the panel already shows.
    if (!overdue || !overdueCount)
        return std::nullopt;
    // Closures up to a week ahead mark the lines, while the closures at this moment alone feed the
    // reminder box.
    const auto closures = SpraySafety::closures(now, content.today.addDays(7));
    const auto closedNow = SpraySafety::closures(now);
    const auto safeSoon = Reminders::safeHarvestSoon(content.today);
    const auto lowStock = Reminders::lowStock();
    const auto backup = Reminders::backupAge(now);
    if (!closures || !closedNow || !safeSoon || !lowStock || !backup)
        return std::nullopt;

    // Keyed the same way closedOnDay looks plots up: the id, or the name when there is no id.
    QHash<QString, SpraySafety::Closure> closureByPlot;
    for (const SpraySafety::Closure &c : *closures)
        closureByPlot.insert(c.plotId.isEmpty() ? c.plotName : c.plotId, c);

    QList<TaskLine> overdueLines = linesOf(*overdue, content.today);
    // The last line read may lack tasks beyond the limit: it is left to the count.
    if (overdue->size() >= OverdueTasksRead && overdueLines.size() > 1)
        overdueLines.removeLast();
    if (overdueLines.size() > MaxOverdueLines)
        overdueLines.resize(MaxOverdueLines);
    int overdueShown = 0;
    for (const TaskLine &line : std::as_const(overdueLines))
        overdueShown += int(line.taskIds.size());
    content.overdue = overdueLines;
    // With 1250 overdue tasks and 990 of them on the lines shown, 260 are left; max keeps the
    // figure from going below zero.
    content.overdueLeft = std::max(0, overdueCount->value(0, 0).toInt() - overdueShown);
    // Tasks dated today go to dueToday, the rest of the week to coming.
    for (TaskLine &line : linesOf(*coming, content.today))
        (line.date == content.today ? content.dueToday : content.coming).append(line);
    for (QList<TaskLine> *list : {&content.overdue, &content.dueToday, &content.coming})
        for (TaskLine &line : *list)
            line.closedUntil = closedOnDay(line, closureByPlot, now);
    content.closedNow = *closedNow;
    content.safeSoon = *safeSoon;
    content.lowStock = *lowStock;
    content.backup = *backup;
    return content;
}

// These strings are parts of settings keys: renaming one forgets every dismissal already stored
// under it.
QString reminderKey(Reminder reminder)
{
    switch (reminder) {
    case Reminder::SafeHarvest: return QStringLiteral("safeHarvest");
    case Reminder::Closed: return QStringLiteral("closed");
    case Reminder::LowStock: return QStringLiteral("lowStock");
    case Reminder::Backup: return QStringLiteral("backup");
    }
    // A value outside the enum gives an empty key part.
    return {};
}

bool dismissedToday(Reminder reminder, const QDate &today)
{
    // Dismissed only when the stored day equals today's text; an older stored day counts as not
    // dismissed.
    return localSettings().value(dismissedKey(reminder)).toString() == Dates::toText(today);
}

void dismissForToday(Reminder reminder, const QDate &today)
{
    localSettings().setValue(dismissedKey(reminder), Dates::toText(today));
}

TodayPanel::TodayPanel(frmMain &main) : QDockWidget(QStringLiteral("今日工作"), &main), m_main(main)
{
    setObjectName(QStringLiteral("dockToday"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);

    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(6, 6, 6, 6);

    treeTasks = new QTreeWidget(body);
    treeTasks->setObjectName(QStringLiteral("treeTasks"));
    treeTasks->setHeaderLabels({QStringLiteral("日期"), QStringLiteral("工作"), QStringLiteral("名称"), QStringLiteral("农资"),
                                QStringLiteral("用量"), QStringLiteral("园地"), QStringLiteral("提示")});
    treeTasks->setRootIsDecorated(true);
    treeTasks->setUniformRowHeights(true);
    treeTasks->setAlternatingRowColors(false);
    treeTasks->setToolTip(QStringLiteral("双击一行，登记这项工作"));
    treeTasks->header()->setStretchLastSection(true);
    treeTasks->setColumnWidth(0, 130);
    treeTasks->setColumnWidth(1, 60);
    treeTasks->setColumnWidth(2, 60);
    treeTasks->setColumnWidth(3, 80);
    treeTasks->setColumnWidth(4, 50);
    treeTasks->setColumnWidth(5, 150);
    layout->addWidget(treeTasks, 1);
    // Headings and the 还有… row carry no task ids, so a double click on them does nothing.
    connect(treeTasks, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { recordLine(item); });

    buildReminders(layout);

    auto *buttons = new QHBoxLayout;
    cmdThresholds = new QPushButton(QStringLiteral("库存预警设置…"), body);
    cmdThresholds->setObjectName(QStringLiteral("cmdThresholds"));
    // Everyone may read the thresholds; only an administrator changes what every computer shares.
    cmdThresholds->setToolTip(session().isAdministrator() ? QStringLiteral("设置各种农资的库存预警值")
                                                          : QStringLiteral("查看库存预警值（系统管理员设置）"));
    cmdSettings = new QPushButton(QStringLiteral("提醒设置…"), body);
    cmdSettings->setObjectName(QStringLiteral("cmdSettings"));
    // Non-administrators see the reminder settings button but cannot press it.
    cmdSettings->setEnabled(session().isAdministrator());
    cmdSettings->setToolTip(QStringLiteral("超过多少天未备份时提醒（系统管理员设置）"));
    auto *cmdRefresh = new QPushButton(QStringLiteral("刷新"), body);
    buttons->addWidget(cmdThresholds);
    buttons->addWidget(cmdSettings);
    buttons->addStretch(1);
    buttons->addWidget(cmdRefresh);
    layout->addLayout(buttons);
    setWidget(body);

    // Shared by the toolbar button and the low-stock reminder's action; the panel rereads only
    // when the dialog is accepted.
    const auto openThresholds = [this] {
        frmKCYJ dialog(this);
        if (Ui::services().execDialog(&dialog) == QDialog::Accepted)
            refresh();
    };
    connect(cmdThresholds, &QPushButton::clicked, this, openThresholds);
    // buildReminders must have run before this: it creates the action buttons, and only LowStock
    // and Backup have one, so the other two are null.
    connect(reminders[int(Reminder::LowStock)].action, &QPushButton::clicked, this, openThresholds);
    connect(cmdSettings, &QPushButton::clicked, this, [this] {
        frmTXSZ dialog(this);
        if (Ui::services().execDialog(&dialog) == QDialog::Accepted)
            refresh();
    });
    connect(cmdRefresh, &QPushButton::clicked, this, &TodayPanel::refresh);
    // Refreshes whatever the dialog returns, since a backup may have been made even if the dialog
    // is not accepted.
    connect(reminders[int(Reminder::Backup)].action, &QPushButton::clicked, this, [this] {
        frmBF dialog(&m_main);
        Ui::services().execDialog(&dialog);
        refresh();
    });

    // What the panel shows changes with the tasks, the records that do them and the purchases they use.
    m_refreshTimer = new QTimer(this);
    // A zero-interval single shot folds several notices within one pass of the event loop into one
    // reread, and refresh stops it when it runs first.
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(0);
    connect(m_refreshTimer, &QTimer::timeout, this, &TodayPanel::refresh);
    const auto concerns = [](Kind kind) {
        // Only records of these kinds cause a reread.
        return kind == Kind::JH || kind == Kind::SF || kind == Kind::SY || kind == Kind::QT || kind == Kind::FL
            || kind == Kind::NY;
    };
    connect(&RecordNotices::instance(), &RecordNotices::recordsStored, this, [this, concerns](Kind kind) {
        if (concerns(kind))
            refreshSoon();
    });
    connect(&RecordNotices::instance(), &RecordNotices::recordsChanged, this,
            [this, concerns](Kind kind, RecordNotices::Change, QObject *) {
                if (concerns(kind))
                    refreshSoon();
            });
    // The pesticides' settings have no record kind: the panel reads again when their window closes.
    qApp->installEventFilter(this);

    // A new day, or the end of a plot's closure, changes the lists.
    m_dayTimer = new QTimer(this);
    // Once a minute the panel checks whether the date has turned or a shown closure has ended.
    m_dayTimer->setInterval(60 * 1000);
    connect(m_dayTimer, &QTimer::timeout, this, [this] {
        const QDateTime now = Clock::now();
        // m_nextChange is invalid when no closure is shown, and then only a new day triggers the
        // reread.
        if (now.date() != m_content.today || (m_nextChange.isValid() && now >= m_nextChange))
            refresh();
    });
    m_dayTimer->start();

    // Becoming floating reports NoDockWidgetArea, which is not stored, so the last docked area is
    // kept for the next start.
    connect(this, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea area) {
        if (area != Qt::NoDockWidgetArea)
            localSettings().setValue(AreaKey, int(area));
    });
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        // Geometry is stored as soon as the panel floats, before any move or resize adds to it.
        localSettings().setValue(FloatingKey, floating);
        if (floating)
            localSettings().setValue(GeometryKey, saveGeometry());
    });
}

// One framed box per Reminder, stored in reminders[] at the enum's value; the order of looks is
// the order of the boxes in the layout.
void TodayPanel::buildReminders(QVBoxLayout *layout)
{
    struct ReminderLook {
        Reminder which;
        const char *objectName;
        const char *title;
        const char *action; // nullptr: none
    };
    const ReminderLook looks[] = {
        {Reminder::SafeHarvest, "reminderSafeHarvest", "采收安全间隔期", nullptr},
        {Reminder::Closed, "reminderClosed", "喷药后禁止进入", nullptr},
        {Reminder::LowStock, "reminderLowStock", "农资库存不足", "预警设置…"},
        {Reminder::Backup, "reminderBackup", "数据备份", "立即备份…"},
    };
    for (const ReminderLook &look : looks) {
        ReminderBox &r = reminders[int(look.which)];
        auto *frame = new QFrame(this);
        frame->setObjectName(QString::fromLatin1(look.objectName));
        frame->setFrameShape(QFrame::StyledPanel);
        // The selector is bound to the frame's own object name because QLabel is a QFrame too, and
        // a plain QFrame rule would frame the title and text as well.
        frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: #fff8e1; border: 1px solid #e0c070; border-radius: 3px; }")
                                 .arg(QString::fromLatin1(look.objectName)));
        auto *boxLayout = new QVBoxLayout(frame);
        boxLayout->setContentsMargins(8, 4, 8, 4);
        boxLayout->setSpacing(2);
        auto *title = new QLabel(QStringLiteral("<b>%1</b>").arg(QString::fromUtf8(look.title)), frame);
        r.text = new QLabel(frame);
        r.text->setWordWrap(true);
        r.text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        // A reminder without an action keeps a null action button.
        if (look.action) {
            r.action = new QPushButton(QString::fromUtf8(look.action), frame);
            row->addWidget(r.action);
        }
        r.dismiss = new QPushButton(QStringLiteral("今日不再提示"), frame);
        row->addWidget(r.dismiss);
        boxLayout->addWidget(title);
        boxLayout->addWidget(r.text);
        boxLayout->addLayout(row);
        layout->addWidget(frame);
        r.box = frame;
        // The enum is copied out of the loop's look so the lambda does not capture a reference to
        // it.
        const Reminder which = look.which;
        connect(r.dismiss, &QPushButton::clicked, this, [this, which] {
            // Before the first successful read m_content.today is invalid, so the dismissal uses
            // Plan::today() instead.
            dismissForToday(which, m_content.today.isValid() ? m_content.today : Plan::today());
            fillReminders();
        });
    }
}

bool TodayPanel::refresh()
{
    // This reread covers any one already queued by refreshSoon.
    m_refreshTimer->stop();
    const std::optional<TodayContent> read = readToday(Clock::now());
    // On failure m_content and the widgets keep the last good read.
    if (!read)
        return false;
    m_content = *read;
    fillTasks();
    fillReminders();
    return true;
}

void TodayPanel::refreshSoon()
{
    m_refreshTimer->start();
}

void TodayPanel::fillTasks()
{
    // Painting is held back while the whole tree is rebuilt and turned back on once the columns
    // are sized.
    treeTasks->setUpdatesEnabled(false);
    treeTasks->clear();
    const auto heading = [this](const QString &caption, qsizetype count, const QColor &colour) {
        auto *item = new QTreeWidgetItem(treeTasks, {QStringLiteral("%1（%2）").arg(caption).arg(count)});
        item->setFirstColumnSpanned(true);
        QFont font = item->font(0);
        font.setBold(true);
        item->setFont(0, font);
        item->setForeground(0, colour);
        item->setFlags(Qt::ItemIsEnabled);
        return item;
    };
    const auto addLines = [this](QTreeWidgetItem *parent, const QList<TaskLine> &lines) {
        for (const TaskLine &line : lines) {
            QString day = shortDay(line.date);
            // Overdue lines show their lateness: dated 03-01 and seen on 03-05, the day reads
            // "03-01 逾期4天".
            if (line.shown == PlanTasks::Shown::Overdue)
                day += QStringLiteral(" 逾期%1天").arg(line.date.daysTo(m_content.today));
            auto *item = new QTreeWidgetItem(
                parent, {day, line.work, line.name, line.material, line.quantity > 0 ? Numbers::toText(line.quantity) : QString(),
                         line.plotsText(),
                         line.closedUntil.isValid() ? QStringLiteral("禁止进入至 %1").arg(shortMoment(line.closedUntil)) : QString()});
            // taskIdsOf reads these ids back when the line is double-clicked.
            item->setData(0, Qt::UserRole, line.taskIds);
            item->setToolTip(5, line.plots.join(QStringLiteral("、")));
            const TaskLook look = lookOf(line.shown);
            for (int c = 0; c < item->columnCount(); ++c) {
                item->setForeground(c, look.text);
                item->setBackground(c, look.background);
                QFont font = item->font(c);
                font.setBold(look.bold);
                font.setStrikeOut(look.struckOut);
                item->setFont(c, font);
            }
            if (line.closedUntil.isValid())
                item->setForeground(6, QColor(0xb0, 0x30, 0x00));
        }
    };
    // Headings carry a tag in UserRole + 1 instead of task ids, so they are never recorded.
    QTreeWidgetItem *overdue = heading(QStringLiteral("逾期"), m_content.overdue.size(), lookOf(PlanTasks::Shown::Overdue).text);
    overdue->setData(0, Qt::UserRole + 1, QStringLiteral("overdue"));
    addLines(overdue, m_content.overdue);
    // The 还有… row has no ids and sits under the overdue heading.
    if (m_content.overdueLeft > 0) {
        auto *more = new QTreeWidgetItem(overdue, {QStringLiteral("还有%1项逾期任务，请在农事计划中查看").arg(m_content.overdueLeft)});
        more->setFirstColumnSpanned(true);
        more->setForeground(0, Qt::darkGray);
    }
    QTreeWidgetItem *today = heading(QStringLiteral("今日"), m_content.dueToday.size(), QColor(0x20, 0x40, 0x90));
    today->setData(0, Qt::UserRole + 1, QStringLiteral("today"));
    addLines(today, m_content.dueToday);
    QTreeWidgetItem *coming = heading(QStringLiteral("未来七天"), m_content.coming.size(), QColor(0x30, 0x30, 0x30));
    coming->setData(0, Qt::UserRole + 1, QStringLiteral("coming"));
    addLines(coming, m_content.coming);
    treeTasks->expandAll();
    // Headings span the row: the columns fit their lines.
    for (int c = 0; c + 1 < treeTasks->columnCount(); ++c)
        treeTasks->resizeColumnToContents(c);
    treeTasks->setUpdatesEnabled(true);

    // The lists change by themselves when a closure shown ends.
    m_nextChange = {};
    const QDateTime now = Clock::now();
    for (const QList<TaskLine> *list : {&m_content.overdue, &m_content.dueToday, &m_content.coming})
        for (const TaskLine &line : *list)
            if (line.closedUntil.isValid() && line.closedUntil > now && (!m_nextChange.isValid() || line.closedUntil < m_nextChange))
                m_nextChange = line.closedUntil;
    for (const SpraySafety::Closure &c : m_content.closedNow)
        if (!m_nextChange.isValid() || c.until < m_nextChange)
            m_nextChange = c.until;
}

void TodayPanel::fillReminders()
{
    // Dismissals are compared with the day of the content, not the clock, so they match the lists
    // on screen.
    const QDate today = m_content.today;
    const auto show = [&](Reminder which, const QStringList &lines) {
        ReminderBox &r = reminders[int(which)];
        r.text->setText(lines.join(QLatin1Char('\n')));
        // The text is always set, but the box shows only when there is something to tell and it
        // was not dismissed for that day.
        r.box->setVisible(!lines.isEmpty() && !dismissedToday(which, today));
    };
    QStringList safe;
    for (const Reminders::SafeHarvest &s : m_content.safeSoon)
        safe << QStringLiteral("%1 %2 安全间隔期至 %3，%4起可采收")
                    .arg(s.plotName, s.pesticide, shortDay(s.firstSafe.addDays(-1)), shortDay(s.firstSafe));
    show(Reminder::SafeHarvest, safe);
    QStringList closed;
    for (const SpraySafety::Closure &c : m_content.closedNow)
        closed << QStringLiteral("%1 喷药后禁止进入至 %2").arg(c.plotName, shortMoment(c.until));
    show(Reminder::Closed, closed);
    QStringList low;
    for (const Reminders::LowStock &s : m_content.lowStock)
        low << QStringLiteral("%1 现有库存 %2%3，低于预警值 %4%3")
                   .arg(s.name, Numbers::toText(s.remaining), s.unit, Numbers::toText(s.threshold));
    show(Reminder::LowStock, low);
    QStringList backup;
    const Reminders::BackupAge &age = m_content.backup;
    // With a recent backup the list stays empty and the box is hidden; the action button's
    // visibility is only changed here.
    if (age.old) {
        backup << (age.last ? QStringLiteral("上次备份数据在 %1，已超过%2天")
                                  .arg(age.last->toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                                  .arg(age.days)
                            : QStringLiteral("尚未备份过数据"));
        const bool administrator = session().isAdministrator();
        if (!administrator)
            backup.last() += QStringLiteral("，请联系系统管理员备份");
        // Only administrators get the 立即备份… button; others are asked to contact one.
        reminders[int(Reminder::Backup)].action->setVisible(administrator);
    }
    show(Reminder::Backup, backup);
}

QStringList TodayPanel::taskIdsOf(QTreeWidgetItem *item) const
{
    // A null item gives no ids, like a heading.
    return item ? item->data(0, Qt::UserRole).toStringList() : QStringList();
}

void TodayPanel::recordLine(QTreeWidgetItem *item)
{
    const QStringList ids = taskIdsOf(item);
    if (ids.isEmpty())
        return;
    // The lists are reread only when recordTasks reports success.
    if (Plan::recordTasks(ids, this))
        refresh();
}

void TodayPanel::showPanel()
{
    // Stored first, so the panel comes back visible at the next start.
    localSettings().setValue(VisibleKey, true);
    show();
    raise();
    refresh();
}

void TodayPanel::moveEvent(QMoveEvent *event)
{
    // Geometry is kept only while floating; the docked size is left to the main window.
    QDockWidget::moveEvent(event);
    if (isFloating())
        localSettings().setValue(GeometryKey, saveGeometry());
}

void TodayPanel::resizeEvent(QResizeEvent *event)
{
    QDockWidget::resizeEvent(event);
    if (isFloating())
        localSettings().setValue(GeometryKey, saveGeometry());
}

void TodayPanel::closeEvent(QCloseEvent *event)
{
    // Only the user closes the panel this way (closing the main window leaves it as it is).
    localSettings().setValue(VisibleKey, false);
    // The visibility is stored before the dock closes.
    QDockWidget::closeEvent(event);
}

bool TodayPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Watches every widget of the application, but only the top-level window named frmnyaq being
    // hidden causes a reread.
    if (event->type() == QEvent::Hide && watched->isWidgetType() && watched->objectName() == QLatin1String("frmnyaq")
        && static_cast<QWidget *>(watched)->isWindow())
        refreshSoon();
    return QDockWidget::eventFilter(watched, event);
}

void installTodayPanel(frmMain &main)
{
    // At most one panel per main window: a second call leaves the existing one alone.
    if (main.findChild<TodayPanel *>(QStringLiteral("dockToday")))
        return;
    auto *panel = new TodayPanel(main);
    const QSettings settings = localSettings();
    auto area = Qt::DockWidgetArea(settings.value(AreaKey, int(Qt::RightDockWidgetArea)).toInt());
    // A stored top area, or any value that is not left or bottom, falls back to the right.
    if (area != Qt::LeftDockWidgetArea && area != Qt::BottomDockWidgetArea)
        area = Qt::RightDockWidgetArea;
    main.addDockWidget(area, panel);
    if (area != Qt::BottomDockWidgetArea)
        main.resizeDocks({panel}, {640}, Qt::Horizontal);
    // A panel left floating beside the main window comes back where it was (moved onto a screen if that
    // screen is gone).
    if (settings.value(FloatingKey, false).toBool()) {
        const QByteArray geometry = settings.value(GeometryKey).toByteArray(); // floating writes it anew
        // The geometry was read before setFloating, because becoming floating stores the current
        // geometry and would overwrite the saved one.
        panel->setFloating(true);
        panel->restoreGeometry(geometry);
    }
    const bool visible = settings.value(VisibleKey, true).toBool();
    // A hidden panel reads nothing now; showPanel reads when it is shown again.
    panel->setVisible(visible);
    if (visible)
        panel->refresh();
}

void showTodayPanel(frmMain &main)
{
    auto *panel = main.findChild<TodayPanel *>(QStringLiteral("dockToday"));
    // A panel not yet installed is installed first and then looked up again, so a missing one
    // still gets shown.
    if (!panel) {
        installTodayPanel(main);
        panel = main.findChild<TodayPanel *>(QStringLiteral("dockToday"));
    }
    if (panel)
        panel->showPanel();
}

} // namespace Plan
