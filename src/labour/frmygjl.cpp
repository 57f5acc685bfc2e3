/*
 * Shows a sheet of attendance for one half month or week, with workers in rows and days in
 * columns, counted either in days or in pieces. The period controls and the mode buttons feed
 * controlsChanged, which turns them into showPeriod or showMode. The plot, work and lot boxes
 * become the model's defaults for newly filled cells through updateDefaults. Filling, clearing,
 * pasting and splitting hand inputs to AttendanceModel, which holds them unsaved until save writes
 * them, sends the notices and reloads. Any step that leaves the sheet, such as changing the period
 * or mode, opening the entry form or closing, first passes through settleUnsaved, and m_updating
 * keeps the widgets' own signals from re-entering while the code sets them.
 */
#include "labour/frmygjl.h"

#include "data/dates.h"
#include "data/numbers.h"
#include "data/recordnotices.h"
#include "entry/entryforms.h"
#include "labour/attendancegrid.h"
#include "labour/attendancemodel.h"
#include "labour/attendancesplit.h"
#include "labour/labourwindows.h"
#include "shell/clock.h"
#include "shell/csvexport.h"
#include "shell/session.h"
#include "shell/uiservices.h"
#include "shell/windowfit.h"

#include <QAction>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Attendance;

namespace {

// Holds the plot's name in cboPlot beside its id, which addItem stores under Qt::UserRole;
// updateDefaults reads both.
constexpr int NameRole = Qt::UserRole + 1;

// With autoDefault off, pressing Enter while the focus is in the sheet or a combo box does not
// click whichever button was last focused.
QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// The tint is the same colour the model gives the cells, so each legend matches the cells it
// names.
QLabel *legend(QWidget *parent, const QColor &tint, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid #b0b0b0; padding: 1px 6px; }")
                             .arg(tint.name()));
    return label;
}

} // namespace

frmYGJL::frmYGJL(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmYGJL"));
    setWindowTitle(QStringLiteral("用工记录"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);

    // Each item's data is the PeriodKind as an int; controlsChanged reads it back, and
    // showControls finds the item with findData.
    cboPeriod = new QComboBox(this);
    cboPeriod->setObjectName(QStringLiteral("cboPeriod"));
    cboPeriod->addItem(QStringLiteral("按半月"), int(PeriodKind::HalfMonth));
    cboPeriod->addItem(QStringLiteral("按周"), int(PeriodKind::Week));
    dtDate = new QDateEdit(Clock::now().date(), this);
    dtDate->setObjectName(QStringLiteral("dtDate"));
    dtDate->setCalendarPopup(true);
    dtDate->setDisplayFormat(Dates::ShortFormat);
    cmdPrevious = button(this, "cmdPrevious", QStringLiteral("◀ 上一期"));
    cmdNext = button(this, "cmdNext", QStringLiteral("下一期 ▶"));
    lblPeriod = new QLabel(this);
    lblPeriod->setObjectName(QStringLiteral("lblPeriod"));

    optDays = new QRadioButton(QStringLiteral("计日"), this);
    optDays->setObjectName(QStringLiteral("optDays"));
    optDays->setChecked(true);
    optPieces = new QRadioButton(QStringLiteral("计件"), this);
    optPieces->setObjectName(QStringLiteral("optPieces"));
    // Only optDays is connected below, because its toggled signal fires on both check and uncheck,
    // so one connection catches every switch between the two modes.
    auto *modes = new QButtonGroup(this);
    modes->addButton(optDays);
    modes->addButton(optPieces);
    cboPlot = new QComboBox(this);
    cboPlot->setObjectName(QStringLiteral("cboPlot"));
    cboPlot->setMinimumWidth(160);
    cboPlot->setAccessibleName(QStringLiteral("园地"));
    cboWork = new QComboBox(this);
    cboWork->setObjectName(QStringLiteral("cboWork"));
    // NoInsert means a work typed here never joins the list just by pressing Enter; it joins only
    // after save, through loadWorks.
    cboWork->setEditable(true);
    cboWork->setInsertPolicy(QComboBox::NoInsert);
    cboWork->setMinimumWidth(110);
    cboWork->lineEdit()->setMaxLength(20);
    cboWork->lineEdit()->setPlaceholderText(QStringLiteral("请选择或填写"));
    cboWork->setAccessibleName(QStringLiteral("工作内容"));
    cboLot = new QComboBox(this);
    cboLot->setObjectName(QStringLiteral("cboLot"));
    cboLot->setMinimumWidth(210);
    cboLot->setAccessibleName(QStringLiteral("采收批次"));

    model = new AttendanceModel(this);
    model->setAdministrator(session().isAdministrator());
    grdSheet = new AttendanceGrid(this);
    grdSheet->setObjectName(QStringLiteral("grdSheet"));
    grdSheet->setSheetModel(model);

    lblTotals = new QLabel(this);
    lblTotals->setObjectName(QStringLiteral("lblTotals"));
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setStyleSheet(QStringLiteral("QLabel { color: #505050; }"));

    cmdFill = button(this, "cmdFill", QStringLiteral("填充所选(&F)…"));
    cmdSplit = button(this, "cmdSplit", QStringLiteral("分开记录(&P)…"));
    cmdAddOne = button(this, "cmdAddOne", QStringLiteral("逐条添加(&A)…"));
    cmdExport = button(this, "cmdExport", QStringLiteral("导出CSV(&E)…"));
    cmdSave = button(this, "cmdSave", QStringLiteral("保存(&S)"));
    cmdClose = button(this, "cmdClose", QStringLiteral("关闭(&C)"));

    auto *periodRow = new QHBoxLayout;
    auto *periodLabel = new QLabel(QStringLiteral("期间(&Q):"), this);
    periodLabel->setBuddy(cboPeriod);
    periodRow->addWidget(periodLabel);
    periodRow->addWidget(cboPeriod);
    periodRow->addWidget(dtDate);
    periodRow->addWidget(cmdPrevious);
    periodRow->addWidget(cmdNext);
    periodRow->addSpacing(12);
    periodRow->addWidget(lblPeriod);
    periodRow->addStretch();
    periodRow->addWidget(new QLabel(QStringLiteral("记法:"), this));
    periodRow->addWidget(optDays);
    periodRow->addWidget(optPieces);

    auto *entryRow = new QHBoxLayout;
    // The buddy lets the & shortcut in each caption move the focus to its field.
    const auto labelled = [this, entryRow](const QString &text, QWidget *field) {
        auto *label = new QLabel(text, this);
        label->setBuddy(field);
        entryRow->addWidget(label);
        entryRow->addWidget(field);
        entryRow->addSpacing(10);
    };
    labelled(QStringLiteral("园地(&Y):"), cboPlot);
    labelled(QStringLiteral("工作内容(&W):"), cboWork);
    labelled(QStringLiteral("采收批次(&L):"), cboLot);
    auto *hint = new QLabel(QStringLiteral("新填的格子按这里的园地和工作内容记录"), this);
    hint->setStyleSheet(QStringLiteral("QLabel { color: #707070; }"));
    entryRow->addWidget(hint);
    entryRow->addStretch();

    auto *legendRow = new QHBoxLayout;
    legendRow->addWidget(lblTotals);
    legendRow->addStretch();
    legendRow->addWidget(legend(this, AttendanceModel::changedTint(), QStringLiteral("未保存")));
    legendRow->addWidget(legend(this, AttendanceModel::splitTint(), QStringLiteral("分开记录")));
    legendRow->addWidget(legend(this, AttendanceModel::settledTint(), QStringLiteral("已结清")));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblStatus, 1);
    for (QPushButton *b : {cmdFill, cmdSplit, cmdAddOne, cmdExport, cmdSave, cmdClose})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(periodRow);
    layout->addLayout(entryRow);
    layout->addWidget(grdSheet, 1);
    layout->addLayout(legendRow);
    layout->addLayout(buttons);
    // A half month of days side by side, and as many workers as the screen shows.
    WindowFit::fillUsableArea(this);
    WindowFit::keepColumnsWhole(grdSheet);

    // The grid's own menu: the sheet's actions, then the export every grid has.
    const auto action = [this](const char *name, const QString &text, auto slot) {
        auto *a = new QAction(text, grdSheet);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        grdSheet->addAction(a);
    };
    action("actSplit", QStringLiteral("分开记录…"), [this] { openSplit(grdSheet->currentIndex()); });
    action("actFill", QStringLiteral("填充所选…"), [this] { fillSelection(); });
    action("actClear", QStringLiteral("清除所选"), [this] { clearSelection(); });
    Csv::attach(grdSheet, windowTitle());

    connect(cboPeriod, &QComboBox::currentIndexChanged, this, &frmYGJL::controlsChanged);
    connect(dtDate, &QDateEdit::dateChanged, this, &frmYGJL::controlsChanged);
    connect(optDays, &QRadioButton::toggled, this, &frmYGJL::controlsChanged);
    // The first day of the neighbouring period is passed as a date, and showPeriod turns it back
    // into a period with periodOf.
    connect(cmdPrevious, &QPushButton::clicked, this, [this] { showPeriod(m_kind, previous(m_kind, m_period).first); });
    connect(cmdNext, &QPushButton::clicked, this, [this] { showPeriod(m_kind, next(m_kind, m_period).first); });
    // Lots belong to a plot, so a new plot reloads them before the defaults. loadPlots clears and
    // refills this box with m_updating set, and it calls loadLots itself, so the guard avoids
    // doing the work twice.
    connect(cboPlot, &QComboBox::currentIndexChanged, this, [this] {
        if (m_updating)
            return;
        loadLots();
        updateDefaults();
    });
    connect(cboWork, &QComboBox::editTextChanged, this, &frmYGJL::updateDefaults);
    connect(cboLot, &QComboBox::currentIndexChanged, this, &frmYGJL::updateDefaults);
    // Queued, so the message box opens only after the model's refusing call has returned, not in
    // the middle of its edit.
    connect(model, &AttendanceModel::refused, this, &frmYGJL::tell, Qt::QueuedConnection);
    // Totals and the Save button follow every cell change and every new sheet.
    connect(model, &AttendanceModel::dataChanged, this, &frmYGJL::updateTotals);
    connect(model, &AttendanceModel::modelReset, this, &frmYGJL::updateTotals);
    connect(grdSheet, &AttendanceGrid::splitRequested, this, &frmYGJL::openSplit);
    connect(grdSheet, &AttendanceGrid::lockedCell, this, [this](const QModelIndex &index) {
        tell(model->lockedReason(index.row(), index.column()));
    });
    connect(grdSheet, &AttendanceGrid::clearRequested, this, &frmYGJL::clearSelection);
    connect(grdSheet, &AttendanceGrid::pasteRequested, this,
            [this] { paste(QGuiApplication::clipboard()->text()); });
    connect(cmdFill, &QPushButton::clicked, this, &frmYGJL::fillSelection);
    connect(cmdSplit, &QPushButton::clicked, this, [this] { openSplit(grdSheet->currentIndex()); });
    connect(cmdAddOne, &QPushButton::clicked, this, [this] {
        // The entry form writes at once: what the sheet holds is saved or dropped first.
        if (!settleUnsaved())
            return;
        // The sheet is clean at this point, because settleUnsaved succeeded, so the reload after
        // the modal form loses nothing and shows what the form wrote.
        session().entryMode(Kind::YG) = 1;
        showEntryForm(Kind::YG, this);
        reload();
    });
    connect(cmdExport, &QPushButton::clicked, this, [this] {
        // The exported file is named after the first and last day of the period shown.
        Csv::exportView(*grdSheet, QStringLiteral("用工记录%1至%2").arg(Dates::toText(m_period.first),
                                                                        Dates::toText(m_period.last)));
    });
    connect(cmdSave, &QPushButton::clicked, this, [this] { save(); });
    connect(cmdClose, &QPushButton::clicked, this, &frmYGJL::reject);

    // Changes saved elsewhere (another window, another computer) show at once in a sheet with nothing
    // unsaved; one with unsaved changes reads them after its save.
    connect(&RecordNotices::instance(), &RecordNotices::recordsChanged, this,
            [this](Kind kind, RecordNotices::Change, QObject *origin) {
                // save announces its own change with this window as the origin, so the window does
                // not reload twice or mark itself as changed elsewhere.
                if (origin == this)
                    return;
                if (kind == Kind::YD)
                    loadPlots();
                else if (kind == Kind::CS)
                    loadLots();
                else if (kind == Kind::YG || kind == Kind::GR) {
                    if (kind == Kind::YG)
                        loadWorks();
                    // Reloading now would drop the unsaved edits; save reloads anyway once it
                    // succeeds.
                    if (model->isDirty()) {
                        lblStatus->setText(QStringLiteral("别处改了用工记录，保存后表格将重新读取。"));
                    } else {
                        reload();
                    }
                }
            });

    // The period must be known before anything loads. loadPlots also loads the lots and the
    // defaults, and reload comes last, after the controls show the period.
    m_period = periodOf(m_kind, dtDate->date());
    loadPlots();
    loadWorks();
    showControls();
    reload();
}

void frmYGJL::tell(const QString &why)
{
    // Many callers pass a result string straight through, and an empty one means nothing was
    // refused, so nothing is shown.
    if (!why.isEmpty())
        Ui::message(this, why, Ui::Icon::Exclamation);
}

void frmYGJL::loadPlots()
{
    // The current plot id is kept so that a refill reselects it. If it is gone, findData gives -1
    // and qMax falls back to the first plot.
    const QString chosen = cboPlot->currentData().toString();
    const std::optional<QList<Plot>> plots = Attendance::plots();
    // If the plots cannot be read, the box and m_plots keep what they held.
    if (!plots)
        return;
    m_plots = *plots;
    // clear and addItem would each fire currentIndexChanged; the guard suppresses those signals,
    // and lots and defaults are refreshed once at the end.
    m_updating = true;
    cboPlot->clear();
    for (const Plot &p : std::as_const(m_plots)) {
        cboPlot->addItem(p.label, p.id);
        cboPlot->setItemData(cboPlot->count() - 1, p.name, NameRole);
    }
    cboPlot->setCurrentIndex(qMax(0, cboPlot->findData(chosen)));
    m_updating = false;
    loadLots();
    updateDefaults();
}

void frmYGJL::loadLots()
{
    const QString chosen = cboLot->currentData().toString();
    m_updating = true;
    cboLot->clear();
    // This first entry carries empty data, so the default lot is empty when no lot is chosen; it
    // is also what an empty previous choice finds again.
    cboLot->addItem(QStringLiteral("（不关联批次）"), QString());
    // The index is -1 when there are no plots, and then only the no-lot entry is offered.
    if (cboPlot->currentIndex() >= 0)
        if (const std::optional<QStringList> codes = lotsOf(cboPlot->currentData().toString()))
            for (const QString &code : *codes)
                cboLot->addItem(code, code);
    cboLot->setCurrentIndex(qMax(0, cboLot->findData(chosen)));
    m_updating = false;
    updateDefaults();
}

void frmYGJL::loadWorks()
{
    const std::optional<QStringList> list = works();
    if (!list)
        return;
    // Both clear and setCurrentIndex(-1) would wipe what the user typed, so the text is saved here
    // and put back afterwards.
    const QString typed = cboWork->currentText();
    m_updating = true;
    cboWork->clear();
    cboWork->addItems(*list);
    cboWork->setCurrentIndex(-1);
    cboWork->setEditText(typed);
    m_updating = false;
    updateDefaults();
}

void frmYGJL::updateDefaults()
{
    if (m_updating)
        return;
    // With no plot selected, the plot id and name stay empty. The work is trimmed, and the lot is
    // the current entry's data, which is empty for the no-lot entry.
    AttendanceModel::Defaults d;
    if (cboPlot->currentIndex() >= 0) {
        d.plotId = cboPlot->currentData().toString();
        d.plotName = cboPlot->currentData(NameRole).toString();
    }
    d.work = cboWork->currentText().trimmed();
    d.lot = cboLot->currentData().toString();
    model->setDefaults(d);
}

void frmYGJL::showControls()
{
    // Setting the combo box, date and radio buttons here must not loop back into controlsChanged.
    m_updating = true;
    cboPeriod->setCurrentIndex(cboPeriod->findData(int(m_kind)));
    // A date inside the period stays as the user set it; otherwise it moves to the period's first
    // day.
    if (!m_period.contains(dtDate->date()))
        dtDate->setDate(m_period.first);
    optDays->setChecked(m_mode == Mode::Days);
    optPieces->setChecked(m_mode == Mode::Pieces);
    // Lots apply only when counting pieces.
    cboLot->setEnabled(m_mode == Mode::Pieces);
    lblPeriod->setText(QStringLiteral("%1 至 %2（%3天）")
                           .arg(Dates::toText(m_period.first), Dates::toText(m_period.last))
                           .arg(m_period.dayCount()));
    m_updating = false;
}

void frmYGJL::controlsChanged()
{
    if (m_updating)
        return;
    // A mode change wins. Each user action changes only one control, so the period is handled on
    // its own signal.
    const auto kind = PeriodKind(cboPeriod->currentData().toInt());
    const Mode mode = optPieces->isChecked() ? Mode::Pieces : Mode::Days;
    if (mode != m_mode)
        showMode(mode);
    else
        showPeriod(kind, dtDate->date());
}

bool frmYGJL::showPeriod(PeriodKind kind, const QDate &date)
{
    const Period wanted = periodOf(kind, date);
    // The same range under another kind needs no prompt or reload; only the kind and the controls
    // are updated. The return value is false only when the user cancels or a save fails.
    if (wanted.first == m_period.first && wanted.last == m_period.last) {
        m_kind = kind;
        showControls();
        return true;
    }
    if (!settleUnsaved()) {
        showControls(); // back to the period shown
        return false;
    }
    m_kind = kind;
    m_period = wanted;
    // The date is set to the one requested rather than the period's first day, and the guard keeps
    // dateChanged from calling controlsChanged again.
    m_updating = true;
    dtDate->setDate(date);
    m_updating = false;
    showControls();
    reload();
    return true;
}

// Switching the mode does not reload. The model shows the same sheet in the other mode, and the
// columns are resized because the totals and amount columns may have moved.
bool frmYGJL::showMode(Mode mode)
{
    if (mode == m_mode)
        return true;
    if (!settleUnsaved()) {
        showControls();
        return false;
    }
    m_mode = mode;
    model->setMode(mode);
    showControls();
    updateDefaults();
    sizeColumns();
    return true;
}

void frmYGJL::reload()
{
    // If loading fails, the sheet already shown stays as it is. The mode is set before the sheet
    // so the sheet is built in the current mode.
    const std::optional<Sheet> sheet = load(m_period);
    if (!sheet)
        return;
    model->setMode(m_mode);
    model->setSheet(*sheet);
    sizeColumns();
    if (model->workerCount() == 0)
        lblStatus->setText(QStringLiteral("没有在职的工人：请先在“添加工人信息”里登记工人。"));
    // A current cell survives the reload. Otherwise the first worker's cell for today is chosen,
    // or the first day's when today lies outside the period and columnOf gives a negative value.
    if (grdSheet->currentIndex().isValid() || model->workerCount() == 0)
        return;
    // The cell of today, or the first day.
    const int today = model->columnOf(Clock::now().date());
    grdSheet->setCurrentIndex(model->index(0, today >= 0 ? today : AttendanceModel::FirstDayColumn));
}

void frmYGJL::sizeColumns()
{
    // The name column fits a six-character sample or the longest worker label, plus 16 pixels of
    // padding, and is capped at 200 pixels.
    const QFontMetrics metrics = grdSheet->fontMetrics();
    int name = metrics.horizontalAdvance(QStringLiteral("工人名字三个")) + 16;
    for (int r = 0; r < model->workerCount(); ++r)
        name = qMax(name, metrics.horizontalAdvance(model->workerLabel(r)) + 16);
    grdSheet->setColumnWidth(AttendanceModel::NameColumn, qMin(name, 200));
    grdSheet->setColumnWidth(AttendanceModel::CrewColumn, metrics.horizontalAdvance(QStringLiteral("班组名字")) + 12);
    // Narrow day columns, so that a half month and the totals fit a laptop's screen.
    const int day = metrics.horizontalAdvance(QStringLiteral("12/31 一")) + 8;
    // Every column from FirstDayColumn up to, but not including, the total column is a day.
    for (int c = AttendanceModel::FirstDayColumn; c < model->totalColumn(); ++c)
        grdSheet->setColumnWidth(c, day);
    grdSheet->setColumnWidth(model->totalColumn(), metrics.horizontalAdvance(QStringLiteral("1000公斤")) + 16);
    grdSheet->setColumnWidth(model->amountColumn(), metrics.horizontalAdvance(QStringLiteral("100000.00")) + 16);
    grdSheet->verticalHeader()->setDefaultSectionSize(metrics.height() + 10);
}

void frmYGJL::updateTotals()
{
    // Pieces are summed per unit and listed sorted by unit, each number followed by its unit. For
    // example, 3 in 件 and 12 in 公斤 read like 3件 12公斤, since 件 sorts before 公 by code point.
    const AttendanceModel::Totals t = model->totals();
    QStringList pieces;
    QStringList units = t.pieces.keys();
    units.sort();
    for (const QString &unit : std::as_const(units))
        pieces << Numbers::toText(t.pieces.value(unit)) + unit;
    // With zero days, or no pieces at all, that part reads 无; the grand total adds both amounts.
    const QString byDay = t.days != 0 ? QStringLiteral("%1 天，%2 元").arg(Numbers::toText(t.days), Numbers::toMoneyText(t.dayAmount))
                                      : QStringLiteral("无");
    const QString byPiece = !pieces.isEmpty()
                                ? QStringLiteral("%1，%2 元").arg(pieces.join(QLatin1Char(' ')), Numbers::toMoneyText(t.pieceAmount))
                                : QStringLiteral("无");
    lblTotals->setText(QStringLiteral("本期合计：计日 %1；计件 %2；共 %3 元")
                           .arg(byDay, byPiece, Numbers::toMoneyText(t.dayAmount + t.pieceAmount)));
    // This runs on every change and reset, so the Save button is enabled exactly while the model
    // holds unsaved edits.
    cmdSave->setEnabled(model->isDirty());
    // The total row holds a line per unit of the pieces counted.
    if (model->workerCount() > 0) {
        // In pieces mode the totals row gets one text line per unit, with at least one. For
        // example, 3 units give three font heights plus 10 pixels.
        const int lines = m_mode == Mode::Pieces ? std::max<int>(1, int(t.pieces.size())) : 1;
        grdSheet->setRowHeight(model->totalRow(), lines * grdSheet->fontMetrics().height() + 10);
    }
}

// Returns true when nothing is unsaved, when the save succeeds or when the edits are discarded.
// Cancel, Esc or a failed save return false, and the caller then keeps the current sheet.
bool frmYGJL::settleUnsaved()
{
    if (!model->isDirty())
        return true;
    switch (Ui::message(this, QStringLiteral("用工记录表有未保存的修改，是否保存？"), Ui::Icon::Question,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes: return save();
    case QMessageBox::No: model->discardChanges(); return true;
    default: return false;
    }
}

bool frmYGJL::save()
{
    const QList<Change> changes = model->changes();
    if (changes.isEmpty())
        return true;
    // The window's object name goes along with the changes.
    const SaveResult result = Attendance::save(changes, objectName());
    // Told after the transaction has ended.
    if (!result.ok) {
        tell(result.refusal);
        return false;
    }
    // The stored notice and the reload come first. The change notice, with this window as the
    // origin, lets other windows reload while this one ignores it.
    emit RecordNotices::instance().recordsStored(Kind::YG);
    reload();
    lblStatus->setText(QStringLiteral("已保存：添加 %1 条，修改 %2 条，删除 %3 条。")
                           .arg(result.added).arg(result.modified).arg(result.removed));
    // A work typed for the first time joins the list.
    if (std::any_of(changes.cbegin(), changes.cend(), [this](const Change &c) {
            return c.type != Change::Type::Remove && cboWork->findText(c.entry.work) < 0;
        }))
        loadWorks();
    emit RecordNotices::instance().recordsChanged(Kind::YG, RecordNotices::Change::Replaced, this);
    return true;
}

void frmYGJL::fillSelection()
{
    const QModelIndexList cells = grdSheet->selectedDayCells();
    if (cells.isEmpty()) {
        tell(QStringLiteral("请先选中要填充的格子（单击日期表头可选中一整天）。"));
        return;
    }
    // Cancelling gives no value and nothing changes. The suggested text is 1 for days and empty
    // for pieces, and the same text goes to every selected cell, which the model checks.
    const std::optional<QString> value = Ui::services().askText(
        this,
        QStringLiteral("填入所选的 %1 个格子的%2：").arg(cells.size()).arg(m_mode == Mode::Days ? QStringLiteral("天数")
                                                                                           : QStringLiteral("计件数量")),
        m_mode == Mode::Days ? QStringLiteral("1") : QString());
    if (!value)
        return;
    QList<AttendanceModel::Input> inputs;
    for (const QModelIndex &cell : cells)
        inputs << AttendanceModel::Input{cell.row(), cell.column(), *value};
    tell(model->enter(inputs));
}

void frmYGJL::clearSelection()
{
    // An empty value clears a cell; the model may still refuse locked cells and return why.
    QList<AttendanceModel::Input> inputs;
    for (const QModelIndex &cell : grdSheet->selectedDayCells())
        inputs << AttendanceModel::Input{cell.row(), cell.column(), QString()};
    if (!inputs.isEmpty())
        tell(model->enter(inputs));
}

void frmYGJL::paste(const QString &text)
{
    const QModelIndex start = grdSheet->currentIndex();
    if (!model->isDayCell(start)) {
        tell(QStringLiteral("请先单击要粘贴到的第一个格子（工人那一行、日期下面）。"));
        return;
    }
    // The clipboard holds lines separated by line breaks, with tabs between fields, and a trailing
    // \r from Windows line ends is dropped. For example, "1\t1\r\n0.5\t\r\n" gives two lines of
    // two fields, so four inputs fill start, right, below and below-right, the last one cleared.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // a spreadsheet ends the block with a line break
    if (lines.isEmpty())
        return;
    QList<AttendanceModel::Input> inputs;
    for (int r = 0; r < lines.size(); ++r) {
        const QStringList fields = lines[r].split(QLatin1Char('\t'));
        for (int c = 0; c < fields.size(); ++c) {
            const int row = start.row() + r, column = start.column() + c;
            // The paste is all or nothing: one field landing outside the day cells stops it before
            // anything is entered. Rows may differ in length, and the message reports the row
            // count and the length of the row that did not fit.
            if (!model->isDayCell(row, column)) {
                tell(QStringLiteral("粘贴的内容有 %1 行 %2 列，从%3起放不下，没有粘贴。")
                         .arg(lines.size())
                         .arg(fields.size())
                         .arg(model->cellName(start.row(), start.column())));
                return;
            }
            inputs << AttendanceModel::Input{row, column, fields[c]};
        }
    }
    tell(model->enter(inputs));
}

void frmYGJL::openSplit(const QModelIndex &index)
{
    if (!model->isDayCell(index)) {
        tell(QStringLiteral("请先单击要分开记录的格子（工人那一行、日期下面）。"));
        return;
    }
    // A locked cell is refused before the dialog opens, with the model's reason.
    const int row = index.row(), column = index.column();
    if (const QString why = model->lockedReason(row, column); !why.isEmpty()) {
        tell(why);
        return;
    }
    const Worker &w = model->worker(row);
    const Attendance::Entry blank = model->newEntry(row, column);
    QList<Attendance::Entry> entries = model->cellEntries(row, column);
    QStringList workList;
    for (int i = 0; i < cboWork->count(); ++i)
        workList << cboWork->itemText(i);
    // A worker with no unit counts pieces in 件. The work list is copied from the box, so it
    // includes works loaded from records but not text only typed.
    AttendanceSplit dialog(model->cellName(row, column), m_mode, w.unit.isEmpty() ? QStringLiteral("件") : w.unit,
                           m_plots, workList, entries, blank, this);
    // An empty cell of an existing worker opens with one blank line built from the current
    // defaults.
    if (entries.isEmpty() && !w.missing)
        dialog.addLine(blank);
    if (Ui::services().execDialog(&dialog) != QDialog::Accepted)
        return;
    QList<Attendance::Entry> result;
    // check validates the lines and fills the result; on refusal the cell is left unchanged.
    if (const QString why = dialog.check(&result); !why.isEmpty()) {
        tell(why);
        return;
    }
    // For a worker whose record is gone, only new lines, those with an empty id, with a non-zero
    // quantity are refused. Existing lines can still be edited or zeroed.
    if (w.missing && std::any_of(result.cbegin(), result.cend(), [](const Attendance::Entry &e) { return e.id.isEmpty() && e.quantity(Mode::Days) + e.quantity(Mode::Pieces) != 0; })) {
        tell(model->cellName(row, column) + QStringLiteral("：这个工人的信息已不存在，不能添加用工记录。"));
        return;
    }
    tell(model->replaceCell(row, column, result));
}

// The Close button and Esc both arrive here, and the dialog closes only once unsaved edits are
// saved or discarded.
void frmYGJL::reject()
{
    if (settleUnsaved())
        QDialog::reject();
}

void Labour::openAttendance(QWidget *parent)
{
    // The window lives on the stack and is destroyed when the modal run returns.
    frmYGJL window(parent);
    Ui::services().execDialog(&window);
}
