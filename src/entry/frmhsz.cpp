/*
 * Shows the recycle bin in a read-only grid and lets the user put records back or purge them for
 * good. load() reads the items into m_items and adds one model row per item, in the same order, so
 * a grid row number is also an index into m_items. selected() relies on that match to turn the
 * selection back into items. Each action works on items, shows its outcome, then calls load()
 * again so that the grid shows what the bin now holds.
 */
#include "entry/frmhsz.h"

#include "data/dates.h"
#include "data/kinds.h"
#include "data/recordnotices.h"
#include "data/settlement.h"
#include "entry/entryform_description.h"
#include "shell/csvexport.h"
#include "shell/session.h"
#include "shell/uiservices.h"
#include "shell/windowfit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <set>

namespace {

// The grid's column captions, in the order load() fills each row; the model's column count is
// taken from this list.
const QStringList Headers{QStringLiteral("种类"), QStringLiteral("记录编号"), QStringLiteral("名称"),
                          QStringLiteral("日期"), QStringLiteral("删除人"), QStringLiteral("删除时间")};

// Makes one of the dialog's buttons; autoDefault is turned off so that a button does not become
// the default that Enter presses just because it has focus.
QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

frmHSZ::frmHSZ(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHSZ"));
    setWindowTitle(QStringLiteral("回收站"));
    WindowFit::resizeWithin(this, {800, 480});

    m_model = new QStandardItemModel(0, Headers.size(), this);
    m_model->setHorizontalHeaderLabels(Headers);
    grdBin = new QTableView(this);
    grdBin->setObjectName(QStringLiteral("grdBin"));
    grdBin->setModel(m_model);
    grdBin->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdBin->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows may be picked at once, and because selection is row-wise every action works on
    // whole records.
    grdBin->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdBin->verticalHeader()->hide();
    grdBin->horizontalHeader()->setStretchLastSection(true);
    Csv::attach(grdBin, QStringLiteral("回收站"));

    cmdRestore = button(this, "cmdRestore", QStringLiteral("还原(&R)"));
    cmdPurge = button(this, "cmdPurge", QStringLiteral("彻底删除(&D)"));
    cmdEmpty = button(this, "cmdEmpty", QStringLiteral("清空回收站(&E)"));
    cmdClose = button(this, "cmdClose", QStringLiteral("关闭(&C)"));
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblCount);
    buttons->addStretch();
    for (QPushButton *b : {cmdRestore, cmdPurge, cmdEmpty, cmdClose})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grdBin, 1);
    layout->addLayout(buttons);

    connect(cmdRestore, &QPushButton::clicked, this, &frmHSZ::restoreSelected);
    connect(cmdPurge, &QPushButton::clicked, this, &frmHSZ::purgeSelected);
    connect(cmdEmpty, &QPushButton::clicked, this, &frmHSZ::emptyBin);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    load();
}

void frmHSZ::load()
{
    // Every reload starts from an empty model, so model rows and m_items keep the same count and
    // order.
    m_model->removeRows(0, m_model->rowCount());
    const Session &s = session();
    // An administrator passes no user to the read; anyone else passes their own ID.
    m_items = RecycleBin::items(s.isAdministrator() ? QString() : s.CurrentUserID);
    for (const RecycleBin::Item &item : m_items) {
        const Kinds::KindInfo &info = Kinds::info(item.kind);
        // The record's date comes from the deletion's before row, in the kind's date column;
        // left(10) keeps the first ten characters, which is the date part of a text shaped like
        // yyyy-MM-ddThh:mm:ss.
        const QVariant date = item.deletion.before.value(info.dateColumn);
        QList<QStandardItem *> row;
        for (const QString &text : {info.baseCaption, item.deletion.record, item.name(),
                                    date.toString().left(10), item.deletion.user, Dates::toText(item.deletion.time)})
            row << new QStandardItem(text);
        m_model->appendRow(row);
    }
    lblCount->setText(QStringLiteral("共 %1 条记录").arg(m_items.size()));
    const bool any = !m_items.isEmpty();
    cmdRestore->setEnabled(any);
    cmdPurge->setEnabled(any);
    cmdEmpty->setEnabled(any);
}

QList<RecycleBin::Item> frmHSZ::selected() const
{
    // selectedIndexes() gives one index per selected cell, so a row picked across six columns
    // arrives six times. The ordered set keeps each row once and in grid order: selecting rows 2
    // and 0 gives {0, 2}, so items 0 and then 2. Rows past m_items are skipped.
    std::set<int> rows;
    for (const QModelIndex &index : grdBin->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    QList<RecycleBin::Item> chosen;
    for (int row : rows)
        if (row < m_items.size())
            chosen << m_items[row];
    return chosen;
}

void frmHSZ::restoreSelected()
{
    const QList<RecycleBin::Item> chosen = selected();
    if (chosen.isEmpty()) {
        Ui::message(this, QStringLiteral("请先选择要还原的记录。"), Ui::Icon::Exclamation);
        return;
    }
    const Session &s = session();
    // Each item is put back on its own, using the kind's duplicate columns, and gets its own
    // message, so choosing three records can show three boxes.
    for (const RecycleBin::Item &item : chosen) {
        const RecycleBin::PutBack outcome =
            RecycleBin::putBack(item, Entry::description(item.kind).duplicateColumns, s.CurrentUserID, objectName(),
                                s.isAdministrator());
        // Every message comes after the transaction has ended.
        switch (outcome.result) {
        case RecycleBin::Result::Done: {
            QString text = QStringLiteral("还原成功！");
            for (const QString &what : outcome.missing)
                text += QStringLiteral("\n这条记录所用的%1已不存在。").arg(what);
            // Only a record that was put back is announced, as an addition of its kind, with this
            // dialog as the sender.
            emit RecordNotices::instance().recordsChanged(item.kind, RecordNotices::Change::Added, this);
            // Done is told as done; a record put back without what it uses asks for a look.
            Ui::message(this, text, outcome.missing.isEmpty() ? Ui::Icon::Information : Ui::Icon::Exclamation);
            break;
        }
        case RecycleBin::Result::Duplicate:
            Ui::message(this, QStringLiteral("已经存在相同内容的记录！"), Ui::Icon::Exclamation);
            break;
        case RecycleBin::Result::ValueTaken:
            Ui::message(this, QStringLiteral("“%1”已被另一条记录使用，不能还原。").arg(outcome.taken),
                        Ui::Icon::Exclamation);
            break;
        case RecycleBin::Result::IdTaken:
            Ui::message(this, QStringLiteral("编号为“%1”的记录已经存在，不能还原。").arg(item.deletion.record),
                        Ui::Icon::Exclamation);
            break;
        case RecycleBin::Result::Settled:
            Ui::message(this, Settlement::lockedMessage(), Ui::Icon::Exclamation);
            break;
        case RecycleBin::Result::NotInBin:
            Ui::message(this, QStringLiteral("这条记录已被还原或彻底删除。"), Ui::Icon::Exclamation);
            break;
        case RecycleBin::Result::Failed:
            break; // the gateway has told why
        }
    }
    // Rereads whatever the outcomes were, so restored records leave the grid and the count is
    // current.
    load();
}

void frmHSZ::purge(const QList<RecycleBin::Item> &items, const QString &question)
{
    // Any answer other than Yes, including closing the question box, leaves the bin untouched.
    if (Ui::message(this, question, Ui::Icon::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    if (RecycleBin::purge(items, session().CurrentUserID, objectName()))
        Ui::message(this, QStringLiteral("已彻底删除 %1 条记录。").arg(items.size()), Ui::Icon::Information);
    // Reloads even when the purge failed, so the grid shows the bin as it now reads.
    load();
}

void frmHSZ::purgeSelected()
{
    const QList<RecycleBin::Item> chosen = selected();
    if (chosen.isEmpty()) {
        Ui::message(this, QStringLiteral("请先选择要彻底删除的记录。"), Ui::Icon::Exclamation);
        return;
    }
    purge(chosen, QStringLiteral("彻底删除选定的 %1 条记录后将不能还原，是否继续？").arg(chosen.size()));
}

void frmHSZ::emptyBin()
{
    // Purges what the grid shows, that is the items load() last read, not a fresh read. The early
    // return covers a call made while nothing is shown.
    if (m_items.isEmpty())
        return;
    purge(m_items, QStringLiteral("清空回收站将彻底删除其中的 %1 条记录，不能还原，是否继续？").arg(m_items.size()));
}
