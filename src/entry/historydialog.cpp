/*
 * Shows every version the history keeps of one record, newest first, and can put an earlier
 * version back. The dialog reads the versions once and lists them; for the current version it
 * shows each column, with the columns that version changed in bold. Putting a version back goes
 * through restoreVersion, which runs all its checks and writes inside one transaction and returns
 * a Restored value. The dialog shows its message only after that call returns, then announces the
 * change and closes.
 */
#include "entry/historydialog.h"

#include "entry/entryform_description.h"

#include "data/browsekinds.h"
#include "data/gateway.h"
#include "data/kinds.h"
#include "data/lots.h"
#include "data/settlement.h"
#include "data/recordnotices.h"
#include "shell/session.h"
#include "shell/uiservices.h"
#include "shell/windowfit.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Entry {
namespace {

// One format is used for the list, the question and the history note, so the time the user picked
// reads the same in all three.
const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The row a version left: what it wrote, or for a deletion what was there before it.
QVariantMap rowOfVersion(const History::Entry &version)
{
    return version.after.isEmpty() ? version.before : version.after;
}

// The browse form's column header for a table column, else the column's own name.
QString captionOf(Kind kind, const QString &column)
{
    for (const BrowseKinds::GridColumn &c : BrowseKinds::describe(kind).columns)
        if (c.column.compare(column, Qt::CaseInsensitive) == 0 && !c.header.trimmed().isEmpty())
            return c.header.trimmed();
    return column;
}

// Cells are selectable but have no ItemIsEditable flag, so neither grid can be typed into.
QTableWidgetItem *item(const QString &text)
{
    auto *i = new QTableWidgetItem(text);
    i->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return i;
}

} // namespace

Restored restoreVersion(Kind kind, const QString &recordId, const History::Entry &version, const QString &user,
                        const QString &window, QString *refusal)
{
    const Kinds::KindInfo &info = Kinds::info(kind);
    // Every early return leaves without calling commit(), so nothing is committed unless the read,
    // the checks, the update and the history entry all succeed.
    Transaction transaction;
    if (!transaction.isActive() || !Module1::lockForWriting(info.table))
        return Restored::Failed;
    // This is the row as it is now. No value means the read failed; an empty map is reported as
    // Gone.
    const std::optional<QVariantMap> before = History::rowOf(kind, recordId);
    if (!before)
        return Restored::Failed;
    if (before->isEmpty())
        return Restored::Gone;
    // The update is keyed on the ID read from the stored row, not on recordId as passed in.
    const QVariant id = before->value(info.idColumn); // the ID as stored
    // mid(1) drops the first of the version's values, and the stored ID is appended last as the
    // key for info.updateById.
    QVariantList values = History::valuesOf(kind, rowOfVersion(version)).mid(1);
    if (const auto &lot = description(kind).lot) {
        const std::optional<double> certified = Lots::certified(id.toString());
        if (!certified)
            return Restored::Failed;
        // Because of mid(1), a quantity at position p sits at index p - 1; with p = 3 it is
        // values[2]. A version whose quantity in grams is below the lot's certified amount is
        // refused with the lot's own message.
        if (Lots::grams(values.at(lot->quantity.position - 1).toDouble()) < Lots::grams(*certified)) {
            if (refusal)
                *refusal = Lots::tooLightMessage(*certified);
            return Restored::Refused;
        }
    }
    // A version of a settled period's entry, or one that would move into it, is put back by an administrator.
    if (Kinds::copiesWorker(kind) && !session().isAdministrator()) {
        // The stored row and the version's row are checked in turn, so either one being settled
        // refuses the put-back, and a failed check fails it.
        for (const QVariantMap &row : {*before, rowOfVersion(version)}) {
            const std::optional<bool> settled = Settlement::coversRow(kind, row);
            if (!settled)
                return Restored::Failed;
            if (*settled) {
                if (refusal)
                    *refusal = Settlement::lockedMessage();
                return Restored::Refused;
            }
        }
    }
    values << id;
    int updated = 0;
    if (!Module1::ExecuteCommand(info.updateById, values, &updated))
        return Restored::Failed;
    // Any count other than exactly one updated row fails before any history is written.
    if (updated != 1)
        return Restored::Failed;
    // The row is read back after the update, so the history's after row holds what the database
    // now has rather than the values that were sent.
    const std::optional<QVariantMap> after = History::rowOf(kind, id.toString());
    if (!after || after->isEmpty())
        return Restored::Failed;
    History::Entry change;
    change.user = user;
    change.window = window;
    change.action = History::Action::Modify;
    change.table = info.table;
    change.record = id.toString();
    change.before = *before;
    change.after = *after;
    // The entry is a Modify whose note names the time of the version that was put back; the
    // version list shows that note next to the action.
    change.note = QStringLiteral("恢复到 %1 的版本").arg(version.time.toString(TimeFormat));
    if (!History::record(change))
        return Restored::Failed;
    return transaction.commit() ? Restored::Done : Restored::Failed;
}

HistoryDialog::HistoryDialog(Kind kind, const QString &recordId, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_recordId(recordId)
{
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(QStringLiteral("历史记录"));
    WindowFit::resizeWithin(this, {760, 560});
    // Read once; index 0 is treated as the newest version, the one the record holds now.
    m_versions = History::ofRecord(kind, recordId);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("版本（最新的在前）："), this));
    lstVersions = new QTableWidget(int(m_versions.size()), 4, this);
    lstVersions->setObjectName(QStringLiteral("lstVersions"));
    lstVersions->setHorizontalHeaderLabels({QStringLiteral("时间"), QStringLiteral("账户"), QStringLiteral("操作"),
                                            QStringLiteral("窗口")});
    lstVersions->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstVersions->setSelectionMode(QAbstractItemView::SingleSelection);
    lstVersions->verticalHeader()->hide();
    lstVersions->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < m_versions.size(); ++r) {
        const History::Entry &v = m_versions[r];
        const QString action = v.note.isEmpty() ? v.action : v.action + QStringLiteral("（") + v.note + QStringLiteral("）");
        lstVersions->setItem(r, 0, item(v.time.toString(TimeFormat)));
        lstVersions->setItem(r, 1, item(v.user));
        lstVersions->setItem(r, 2, item(action));
        lstVersions->setItem(r, 3, item(v.window));
    }
    lstVersions->resizeColumnsToContents();
    layout->addWidget(lstVersions, 2);

    layout->addWidget(new QLabel(QStringLiteral("所选版本的内容（粗体为这个版本改动的内容）："), this));
    grdFields = new QTableWidget(0, 3, this);
    grdFields->setObjectName(QStringLiteral("grdFields"));
    grdFields->setHorizontalHeaderLabels({QStringLiteral("字段"), QStringLiteral("内容"), QStringLiteral("改动")});
    grdFields->verticalHeader()->hide();
    grdFields->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(grdFields, 3);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdRestore = new QPushButton(QStringLiteral("恢复此版本(&R)"), this);
    cmdRestore->setObjectName(QStringLiteral("cmdRestore"));
    cmdClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    for (QPushButton *b : {cmdRestore, cmdClose}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(cmdRestore, &QPushButton::clicked, this, &HistoryDialog::restoreSelected);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // currentCellChanged passes the new row first, and only that row is used, so moving to another
    // cell in the same row redraws the same version.
    connect(lstVersions, &QTableWidget::currentCellChanged, this,
            [this](int row) { showVersion(row); });
    // Stays disabled until showVersion is given an index above 0, so with no versions it is never
    // enabled.
    cmdRestore->setEnabled(false);
    if (!m_versions.isEmpty())
        selectVersion(0);
}

void HistoryDialog::selectVersion(int index)
{
    // The signal runs showVersion only when the current cell actually changes; calling it directly
    // as well covers the case where row 0 is already current.
    lstVersions->setCurrentCell(index, 0);
    showVersion(index);
}

void HistoryDialog::showVersion(int index)
{
    // Rows are cleared first, so an index out of range leaves the field grid empty.
    grdFields->setRowCount(0);
    // The newest version is what the record holds now: only an earlier one can be put back.
    cmdRestore->setEnabled(index > 0 && index < m_versions.size());
    if (index < 0 || index >= m_versions.size())
        return;
    const History::Entry &version = m_versions[index];
    const QVariantMap row = rowOfVersion(version);
    // A deletion has no after row, so its fields are shown from before, with nothing marked as
    // changed.
    const QStringList changed = version.after.isEmpty() ? QStringList() : version.changedColumns();
    const QStringList &columns = Kinds::info(m_kind).columns;
    grdFields->setRowCount(int(columns.size()));
    for (int c = 0; c < columns.size(); ++c) {
        const bool isChanged = changed.contains(columns[c]);
        const QVariant value = row.value(columns[c]);
        QTableWidgetItem *cells[] = {item(captionOf(m_kind, columns[c])), item(value.isNull() ? QString() : value.toString()),
                                     item(isChanged ? QStringLiteral("改动") : QString())};
        for (int k = 0; k < 3; ++k) {
            if (isChanged) {
                QFont font = cells[k]->font();
                font.setBold(true);
                cells[k]->setFont(font);
                cells[k]->setBackground(QColor(255, 243, 196));
            }
            grdFields->setItem(c, k, cells[k]);
        }
    }
    grdFields->resizeColumnToContents(0);
}

bool HistoryDialog::restoreSelected()
{
    const int index = lstVersions->currentRow();
    // Index 0, the newest version, and no selection (-1) are both ignored, by the same rule that
    // enables the button.
    if (index <= 0 || index >= m_versions.size())
        return false;
    const History::Entry version = m_versions[index];
    if (Ui::message(this, QStringLiteral("把这条记录恢复成 %1 的版本吗？").arg(version.time.toString(TimeFormat)),
                    Ui::Icon::Question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return false;
    // The history records the window the dialog was opened from, by its object name, or this
    // dialog's own name when it has no parent.
    const QString window = parentWidget() ? parentWidget()->objectName() : objectName();
    QString refusal;
    const Restored restored = restoreVersion(m_kind, m_recordId, version, session().CurrentUserID, window, &refusal);
    // Told once the transaction has ended.
    if (restored == Restored::Refused) {
        Ui::message(this, refusal, Ui::Icon::Exclamation);
        return false;
    }
    if (restored == Restored::Gone) {
        Ui::message(this, QStringLiteral("这条记录已经不存在，不能恢复。"), Ui::Icon::Exclamation);
        return false;
    }
    // Failed returns false without a message of its own.
    if (restored != Restored::Done)
        return false;
    emit RecordNotices::instance().recordsStored(m_kind);
    Ui::message(this, QStringLiteral("已恢复此版本！"), Ui::Icon::Information);
    // accept() closes the dialog before recordsChanged is emitted, with this dialog as the sender.
    accept();
    emit RecordNotices::instance().recordsChanged(m_kind, RecordNotices::Change::Modified, this);
    return true;
}

} // namespace Entry
