/*
 * Lets a window put orphaned records under an existing plot or purchase, or undo the latest such
 * regroup. choose() offers the targets read by Regroup in a RegroupChooser; the regroup or undo
 * then runs with the session's user ID and the window's object name. tell() reports the outcome in
 * a message box, and only when records changed does tellChanged emit the record notices for the
 * kinds affected.
 */
#include "analysis/regroupui.h"

#include "data/kinds.h"
#include "data/recordnotices.h"
#include "shell/session.h"
#include "shell/uiservices.h"
#include "shell/windowfit.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Analysis {
namespace {

// The kinds whose records copy a plot.
QList<Kind> plotCopiers()
{
    QList<Kind> kinds;
    // Every kind in AllKinds for which Kinds::copiesPlot holds, since a plot regroup can touch
    // records of any of them.
    for (Kind kind : AllKinds)
        if (Kinds::copiesPlot(kind))
            kinds << kind;
    return kinds;
}

void tellChanged(const QList<Kind> &kinds, QObject *origin)
{
    for (Kind kind : kinds) {
        // Each kind gets both notices, recordsStored first, then recordsChanged as Modified from
        // the given window.
        emit RecordNotices::instance().recordsStored(kind);
        emit RecordNotices::instance().recordsChanged(kind, RecordNotices::Change::Modified, origin);
    }
}

// Tells what a regroup or its undoing did; true when it changed records.
bool tell(QWidget *window, const Regroup::Result &result, const QString &done)
{
    switch (result.outcome) {
    case Regroup::Outcome::Done:
        // done carries a %1, which is filled here with the number of records changed.
        Ui::message(window, done.arg(result.records), Ui::Icon::Information);
        return true;
    case Regroup::Outcome::TargetGone:
        Ui::message(window, QStringLiteral("所选的记录已经不存在，没有归入。"), Ui::Icon::Exclamation);
        break;
    case Regroup::Outcome::Nothing:
        Ui::message(window, QStringLiteral("没有需要改动的记录。"), Ui::Icon::Exclamation);
        break;
    case Regroup::Outcome::ChangedSince:
        Ui::message(window, QStringLiteral("这次归入之后有记录又改动过，不能撤销；可以在记录的“历史”中逐条恢复。"),
                    Ui::Icon::Exclamation);
        break;
    case Regroup::Outcome::Failed:
        // No message box for a failure; the function returns false like the other outcomes that
        // are not Done.
        break; // the gateway has told why
    }
    return false;
}

} // namespace

RegroupChooser::RegroupChooser(const QString &caption, const QString &detailCaption, QList<Regroup::Target> targets,
                               QWidget *parent)
    : QDialog(parent), m_targets(std::move(targets))
{
    setObjectName(QStringLiteral("frmRegroup"));
    setWindowTitle(caption);
    WindowFit::resizeWithin(this, {460, 420});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("同名的排在前面："), this));
    // One row per target, with the name in column 0 and the detail under the caller's caption in
    // column 1.
    lstTargets = new QTableWidget(int(m_targets.size()), 2, this);
    lstTargets->setObjectName(QStringLiteral("lstTargets"));
    lstTargets->setHorizontalHeaderLabels({QStringLiteral("名称"), detailCaption});
    lstTargets->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstTargets->setSelectionMode(QAbstractItemView::SingleSelection);
    lstTargets->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstTargets->verticalHeader()->hide();
    lstTargets->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < m_targets.size(); ++r) {
        lstTargets->setItem(r, 0, new QTableWidgetItem(m_targets[r].name));
        lstTargets->setItem(r, 1, new QTableWidgetItem(m_targets[r].detail));
    }
    layout->addWidget(lstTargets, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    layout->addWidget(buttons);
    // OK closes the dialog only when chosen() finds a row, so an empty selection keeps it open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (chosen())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click first makes the clicked row current, so chosen() reads that row after accept.
    connect(lstTargets, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    // The first row starts out selected, so OK works at once.
    if (!m_targets.isEmpty())
        select(0);
}

void RegroupChooser::select(int index)
{
    lstTargets->setCurrentCell(index, 0);
}

std::optional<Regroup::Target> RegroupChooser::chosen() const
{
    const int row = lstTargets->currentRow();
    // No current row, or one past the targets, gives nothing.
    if (row < 0 || row >= m_targets.size())
        return std::nullopt;
    return m_targets[row];
}

namespace {

// Offers the targets in the chooser; the one chosen, or nothing (none to offer, a failed read, cancelled).
std::optional<Regroup::Target> choose(QWidget *window, const std::optional<QList<Regroup::Target>> &targets,
                                      const QString &noneMessage, const QString &caption,
                                      const QString &detailCaption)
{
    // A failed read gives nothing and shows no message of its own here.
    if (!targets)
        return std::nullopt;
    if (targets->isEmpty()) {
        Ui::message(window, noneMessage, Ui::Icon::Exclamation);
        return std::nullopt;
    }
    // The chooser keeps its own list of the targets, so the one returned stays valid after the
    // dialog is gone.
    RegroupChooser chooser(caption, detailCaption, *targets, window);
    if (Ui::services().execDialog(&chooser) != QDialog::Accepted)
        return std::nullopt;
    return chooser.chosen();
}

} // namespace

bool regroupPlotOrphans(QWidget *window, const QString &orphanName)
{
    const std::optional<Regroup::Target> target =
        choose(window, Regroup::plots(orphanName), QStringLiteral("没有园地可以归入，请先添加园地。"),
               QStringLiteral("归入园地：%1").arg(orphanName), QStringLiteral("品种"));
    if (!target)
        return false;
    const Regroup::Result result =
        Regroup::plotGroup(orphanName, target->id, session().CurrentUserID, window->objectName());
    // The target's name is joined to the text rather than passed through arg, so only the record
    // count fills %1.
    if (!tell(window, result, QStringLiteral("已把 %1 条记录归入园地“") + target->name + QStringLiteral("”。")))
        return false;
    tellChanged(plotCopiers(), window);
    return true;
}

bool regroupPurchaseOrphans(QWidget *window, Kind material, const QString &orphanId, const QString &orphanName)
{
    const std::optional<Regroup::Target> target =
        choose(window, Regroup::purchases(material, orphanName), QStringLiteral("没有购买记录可以归入。"),
               QStringLiteral("归入购买记录：%1").arg(orphanName), QStringLiteral("购买日期"));
    if (!target)
        return false;
    const Regroup::Result result =
        Regroup::purchaseGroup(material, orphanId, target->id, session().CurrentUserID, window->objectName());
    if (!tell(window, result, QStringLiteral("已把 %1 条使用记录归入购买记录“") + target->name + QStringLiteral("”。")))
        return false;
    // A fertilizer purchase (FL) has its applications in SF; any other material's are in SY.
    tellChanged({material == Kind::FL ? Kind::SF : Kind::SY}, window);
    return true;
}

bool undoLatestRegroup(QWidget *window, bool plots)
{
    const std::optional<QList<Regroup::Batch>> batches = Regroup::batches(plots);
    if (!batches)
        return false;
    if (batches->isEmpty()) {
        Ui::message(window, QStringLiteral("没有可以撤销的归入。"), Ui::Icon::Exclamation);
        return false;
    }
    // The first batch in the list is the one offered for undoing.
    const Regroup::Batch &latest = batches->first();
    if (Ui::message(window, QStringLiteral("撤销最近一次归入（%1，%2 条记录）吗？").arg(latest.note).arg(latest.records),
                    Ui::Icon::Question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return false;
    const Regroup::Result result = Regroup::undo(latest.note, session().CurrentUserID, window->objectName());
    if (!tell(window, result, QStringLiteral("已撤销归入，%1 条记录恢复原样。")))
        return false;
    // For purchases both SF and SY are notified, since the undone batch's material is not known
    // here.
    tellChanged(plots ? plotCopiers() : QList<Kind>{Kind::SF, Kind::SY}, window);
    return true;
}

} // namespace Analysis
