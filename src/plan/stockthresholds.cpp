/*
 * Two dialogs over the shared settings in Reminders. frmKCYJ lists every material from
 * Reminders::materials() with what is left and lets an administrator edit thresholds and notes. On
 * save it passes only the rows that differ from what was loaded to Reminders::saveThresholds.
 * frmTXSZ edits the backupDays setting. Both hand save() to makeSaveButtons and pass the current
 * user ID and their own object name as the history's user and window.
 */
#include "plan/stockthresholds.h"

#include "data/numbers.h"
#include "shell/savebuttons.h"
#include "shell/session.h"
#include "shell/uiservices.h"
#include "shell/windowfit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QTableWidgetItem *cell(const QString &text, bool editable, bool number = false)
{
    auto *item = new QTableWidgetItem(text);
    // Clearing the editable flag keeps that cell read-only; number cells are right-aligned.
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

QString cellText(QTableWidget *grid, int row, int column)
{
    // A row with no item in that column reads as empty text.
    return grid->item(row, column) ? grid->item(row, column)->text().trimmed() : QString();
}

} // namespace

frmKCYJ::frmKCYJ(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmKCYJ"));
    setWindowTitle(QStringLiteral("库存预警设置"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // The thresholds are shared by every computer: an administrator's to set, anyone's to read.
    m_editable = session().isAdministrator();
    QString hintText = QStringLiteral("某种农资各次购买剩余的数量合计低于预警值时，今日工作中会提醒补货。"
                                      "预警值不填表示不提醒。");
    if (!m_editable)
        hintText += QStringLiteral("预警值由系统管理员设置，这里只能查看。");
    auto *hint = new QLabel(hintText, this);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setWordWrap(true);

    gridThresholds = new QTableWidget(0, 6, this);
    gridThresholds->setObjectName(QStringLiteral("gridThresholds"));
    gridThresholds->setHorizontalHeaderLabels({QStringLiteral("农资名称"), QStringLiteral("类别"), QStringLiteral("现有库存"),
                                               QStringLiteral("单位"), QStringLiteral("预警值"), QStringLiteral("备注")});
    // Only the note column stretches with the dialog; the others keep the fixed widths set below.
    gridThresholds->horizontalHeader()->setSectionResizeMode(NoteColumn, QHeaderView::Stretch);
    gridThresholds->setColumnWidth(NameColumn, 170);
    gridThresholds->setColumnWidth(KindColumn, 60);
    gridThresholds->setColumnWidth(RemainingColumn, 100);
    gridThresholds->setColumnWidth(UnitColumn, 60);
    gridThresholds->setColumnWidth(ThresholdColumn, 100);
    gridThresholds->verticalHeader()->setVisible(false);
    gridThresholds->setAlternatingRowColors(true);
    gridThresholds->setSelectionMode(QAbstractItemView::SingleSelection);

    const SaveButtons saveButtons = makeSaveButtons(this, QStringLiteral("保存"), [this] { return save(); });
    CmdSave = saveButtons.save;
    CmdCancel = saveButtons.cancel;
    // A non-administrator gets the same grid read-only, with save hidden and edits off; save()
    // also refuses on its own.
    if (!m_editable) {
        CmdSave->hide();
        CmdCancel->setText(QStringLiteral("关闭"));
        gridThresholds->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(gridThresholds);
    layout->addWidget(saveButtons.box);
    WindowFit::resizeWithin(this, {700, 460});
    load();
}

void frmKCYJ::load()
{
    const auto materials = Reminders::materials();
    if (!materials)
        return;
    // m_loaded keeps the rows in grid order, and save() pairs grid row r with m_loaded[r] to find
    // what changed. When the read fails, the grid stays empty.
    m_loaded = *materials;
    gridThresholds->setRowCount(int(m_loaded.size()));
    for (int r = 0; r < m_loaded.size(); ++r) {
        const Reminders::Material &m = m_loaded.at(r);
        gridThresholds->setItem(r, NameColumn, cell(m.name, false));
        gridThresholds->setItem(r, KindColumn, cell(m.kind, false));
        auto *left = cell(Numbers::toText(m.remaining), false, true);
        // Red marks a total below its threshold, compared directly without the small margin that
        // lowStock uses.
        if (m.threshold && m.remaining < *m.threshold)
            left->setForeground(Qt::red);
        gridThresholds->setItem(r, RemainingColumn, left);
        gridThresholds->setItem(r, UnitColumn, cell(m.unit, false));
        gridThresholds->setItem(r, ThresholdColumn,
                                cell(m.threshold ? Numbers::toText(*m.threshold) : QString(), m_editable, true));
        gridThresholds->setItem(r, NoteColumn, cell(m.note, m_editable));
    }
    // An empty list is told as information, not as an error.
    if (m_loaded.isEmpty())
        Ui::message(this, QStringLiteral("还没有购买化肥或农药的记录。"), Ui::Icon::Information);
}

bool frmKCYJ::save()
{
    if (!m_editable) {
        Ui::message(this, QStringLiteral("库存预警值由系统管理员设置。"), Ui::Icon::Exclamation);
        return false;
    }
    QList<Reminders::Material> changed;
    for (int r = 0; r < gridThresholds->rowCount() && r < m_loaded.size(); ++r) {
        Reminders::Material m = m_loaded.at(r);
        const QString text = cellText(gridThresholds, r, ThresholdColumn);
        std::optional<double> threshold;
        if (!text.isEmpty()) {
            // Example: "-1" is refused, "0" is accepted as a threshold, and an empty cell means
            // the material is not watched.
            if (!Numbers::isNumber(text) || Numbers::leadingNumber(text) < 0) {
                Ui::message(this, QStringLiteral("“%1”的预警值应为不小于0的数字（不填表示不提醒）！").arg(m.name),
                            Ui::Icon::Exclamation);
                // The offending cell is made current so the user sees which row was refused;
                // nothing is saved.
                gridThresholds->setCurrentCell(r, ThresholdColumn);
                return false;
            }
            threshold = Numbers::leadingNumber(text);
        }
        // The note is compared as typed; saveThresholds trims it and cuts it to the column width
        // only when writing.
        const QString note = gridThresholds->item(r, NoteColumn) ? gridThresholds->item(r, NoteColumn)->text() : QString();
        // Only what was changed here is written: another computer may have saved other rows meanwhile.
        if (threshold == m.threshold && note == m.note)
            continue;
        m.threshold = threshold;
        m.note = note;
        changed.append(m);
    }
    // The user ID and this dialog's object name go into each history entry.
    return Reminders::saveThresholds(changed, session().CurrentUserID, objectName());
}

frmTXSZ::frmTXSZ(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTXSZ"));
    setWindowTitle(QStringLiteral("提醒设置"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    txtBackupDays = new QLineEdit(this);
    txtBackupDays->setObjectName(QStringLiteral("txtBackupDays"));
    // An invalid time is passed because only the stored day count is wanted. If the read fails,
    // the field shows DefaultBackupDays.
    const auto age = Reminders::backupAge(QDateTime());
    txtBackupDays->setText(QString::number(age ? age->days : Reminders::DefaultBackupDays));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("超过多少天未备份时提醒："), txtBackupDays);
    const SaveButtons saveButtons = makeSaveButtons(this, QStringLiteral("保存"), [this] { return save(); });
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(saveButtons.box);
}

bool frmTXSZ::save()
{
    const QString text = txtBackupDays->text().trimmed();
    // Refuses empty text and any value outside 1 to 3650, putting the focus back on the field.
    if (!Numbers::isNumber(text, true) || text.isEmpty() || Numbers::leadingNumber(text) < 1 || Numbers::leadingNumber(text) > 3650) {
        Ui::message(this, QStringLiteral("天数应为1到3650之间的整数！"), Ui::Icon::Exclamation);
        txtBackupDays->setFocus();
        return false;
    }
    // The number is stored as integer text, e.g. "30", through setSetting, which adds its history
    // entry.
    return Reminders::setSetting(Reminders::BackupDaysSetting, QString::number(int(Numbers::leadingNumber(text))),
                                 session().CurrentUserID, objectName());
}
