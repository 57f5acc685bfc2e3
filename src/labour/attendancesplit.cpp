/*
 * Edits one attendance cell's entries as table lines of plot, work, quantity and lot. The
 * constructor adds one line per entry through addLine, which also appends to m_lines the entry the
 * line started from; removing a line drops the table row and the m_lines item at the same index,
 * so row i and m_lines[i] always match. check walks the rows in order, pairs each with its
 * starting entry, checks the typed quantity, and takes plot and work from the row's combo boxes.
 * accept closes the dialog only when check finds nothing wrong.
 */
#include "labour/attendancesplit.h"

#include "data/numbers.h"
#include "shell/uiservices.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace Attendance;

AttendanceSplit::AttendanceSplit(const QString &cellName, Mode mode, const QString &unit, const QList<Plot> &plots,
                                 const QStringList &works, const QList<Entry> &entries, const Entry &blank,
                                 QWidget *parent)
    : QDialog(parent)
    , m_mode(mode)
    , m_plots(plots)
    , m_works(works)
    , m_blank(blank)
{
    setObjectName(QStringLiteral("frmYGFK"));
    setWindowTitle(QStringLiteral("分开记录"));
    // The caption joins the cell's name with a hint for the mode; in pieces mode it also names the
    // unit.
    auto *caption = new QLabel(cellName + (mode == Mode::Days ? QStringLiteral("：一天在几块园地或做几样工作，分行记录天数。")
                                                              : QStringLiteral("：分行记录计件数量（%1）。").arg(unit)),
                               this);
    caption->setWordWrap(true);

    // Four columns, in the order of the Column enum.
    grdEntries = new QTableWidget(0, 4, this);
    grdEntries->setObjectName(QStringLiteral("grdEntries"));
    grdEntries->setHorizontalHeaderLabels({QStringLiteral("园地"), QStringLiteral("工作内容"),
                                           mode == Mode::Days ? QStringLiteral("天数") : QStringLiteral("数量(%1)").arg(unit),
                                           QStringLiteral("采收批次")});
    grdEntries->verticalHeader()->setVisible(false);
    grdEntries->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdEntries->setSelectionMode(QAbstractItemView::SingleSelection);
    grdEntries->horizontalHeader()->setStretchLastSection(true);
    grdEntries->setColumnWidth(PlotColumn, 180);
    grdEntries->setColumnWidth(WorkColumn, 120);
    grdEntries->setColumnWidth(QuantityColumn, 80);
    // Lines are added in the order of entries, so line i starts from entries[i].
    for (const Entry &e : entries)
        addLine(e);

    cmdAddRow = new QPushButton(QStringLiteral("添加一行(&A)"), this);
    cmdAddRow->setObjectName(QStringLiteral("cmdAddRow"));
    cmdRemoveRow = new QPushButton(QStringLiteral("删除此行(&D)"), this);
    cmdRemoveRow->setObjectName(QStringLiteral("cmdRemoveRow"));
    cmdOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // With auto-default off on the other buttons, Enter presses OK even while one of them has
    // focus.
    for (QPushButton *b : {cmdAddRow, cmdRemoveRow, cmdCancel})
        b->setAutoDefault(false);
    cmdOK->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdAddRow);
    buttons->addWidget(cmdRemoveRow);
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(grdEntries, 1);
    layout->addLayout(buttons);
    resize(620, 300);

    // A new line starts from the blank entry passed in, so it carries the sheet's defaults and the
    // worker's rates.
    connect(cmdAddRow, &QPushButton::clicked, this, [this] { addLine(m_blank); });
    connect(cmdRemoveRow, &QPushButton::clicked, this, [this] {
        // currentRow() is -1 when no line is current, and then nothing is removed.
        const int row = grdEntries->currentRow();
        if (row < 0)
            return;
        grdEntries->removeRow(row);
        m_lines.removeAt(row);
    });
    connect(cmdOK, &QPushButton::clicked, this, &AttendanceSplit::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void AttendanceSplit::addLine(const Entry &entry)
{
    const int row = grdEntries->rowCount();
    grdEntries->insertRow(row);
    auto *plot = new QComboBox(grdEntries);
    plot->setObjectName(QStringLiteral("cboPlot%1").arg(row));
    for (const Plot &p : std::as_const(m_plots))
        plot->addItem(p.label, p.id);
    // When plotId is empty, at stays -1 and the combo shows no plot; check then asks for one if
    // the line's quantity is not 0.
    int at = plot->findData(entry.plotId);
    if (at < 0 && !entry.plotId.isEmpty()) {
        // A plot deleted since the entry was made still shows under the name the entry copied.
        plot->insertItem(0, entry.plotName, entry.plotId);
        at = 0;
    }
    plot->setCurrentIndex(at);
    grdEntries->setCellWidget(row, PlotColumn, plot);
    auto *work = new QComboBox(grdEntries);
    work->setObjectName(QStringLiteral("cboWork%1").arg(row));
    work->setEditable(true);
    // With NoInsert, typed work stays only as edit text and is never added to the list. Clearing
    // the index before setEditText shows the entry's work even when it is not one of m_works.
    work->setInsertPolicy(QComboBox::NoInsert);
    work->addItems(m_works);
    work->setCurrentIndex(-1);
    work->setEditText(entry.work);
    grdEntries->setCellWidget(row, WorkColumn, work);
    const double quantity = entry.quantity(m_mode);
    // A quantity of 0 shows as an empty cell.
    auto *amount = new QTableWidgetItem(quantity != 0 ? Numbers::toText(quantity) : QString());
    amount->setTextAlignment(Qt::AlignCenter);
    grdEntries->setItem(row, QuantityColumn, amount);
    auto *lot = new QTableWidgetItem(entry.lot);
    // The lot is read-only here; check keeps the lot of the line's starting entry.
    lot->setFlags(lot->flags() & ~Qt::ItemIsEditable);
    grdEntries->setItem(row, LotColumn, lot);
    m_lines << entry;
    // The new line's quantity cell becomes current, so typing starts there.
    grdEntries->setCurrentCell(row, QuantityColumn);
}

QString AttendanceSplit::check(QList<Entry> *entries) const
{
    QList<Entry> list;
    double days = 0;
    for (int row = 0; row < grdEntries->rowCount(); ++row) {
        const QString where = QStringLiteral("第%1行：").arg(row + 1);
        // Starting from the line's own entry keeps the fields the table does not show, such as its
        // rates and lot.
        Entry e = m_lines.value(row);
        const QString typed = grdEntries->item(row, QuantityColumn) ? grdEntries->item(row, QuantityColumn)->text().trimmed()
                                                                      : QString();
        if (!Numbers::isNumber(typed))
            return where + QStringLiteral("“%1”不是数字。").arg(typed);
        const double value = Numbers::leadingNumber(typed);
        if (!std::isfinite(value) || value < 0)
            return where + QStringLiteral("不能填负数。");
        if (m_mode == Mode::Days && value > MaxDays)
            return where + QStringLiteral("一块园地一天最多记 1 天。");
        if (m_mode == Mode::Pieces && value > MaxPieces)
            return where + QStringLiteral("计件数量太大（一天最多 %1）。").arg(Numbers::toText(MaxPieces));
        // Lines with a quantity of 0 stay in the list with their starting plot and work, so the
        // caller can tell which entries to remove; plot and work are required and read only when
        // the quantity is not 0.
        e.setQuantity(m_mode, value);
        if (value != 0) {
            const auto *plot = qobject_cast<QComboBox *>(grdEntries->cellWidget(row, PlotColumn));
            const auto *work = qobject_cast<QComboBox *>(grdEntries->cellWidget(row, WorkColumn));
            if (!plot || plot->currentIndex() < 0)
                return where + QStringLiteral("请选择园地。");
            if (!work || work->currentText().trimmed().isEmpty())
                return where + QStringLiteral("请填写工作内容。");
            e.plotId = plot->currentData().toString();
            const auto named = std::find_if(m_plots.cbegin(), m_plots.cend(), [&e](const Plot &p) { return p.id == e.plotId; });
            // The stored name comes from the plot's name field, not the combo label. A plot
            // missing from m_plots keeps the combo text, which for a deleted plot is the entry's
            // copied name.
            e.plotName = named != m_plots.cend() ? named->name : plot->currentText();
            e.work = work->currentText().trimmed();
        }
        // Only days are added across lines. If MaxDays is 1, lines of 0.5 and 0.6 make 1.1 and are
        // refused; the 1e-9 margin lets 0.3 + 0.3 + 0.4 through despite floating-point rounding.
        days += m_mode == Mode::Days ? value : 0;
        list << e;
    }
    if (days > MaxDays + 1e-9)
        return QStringLiteral("这一天合计 %1 天，一个工人一天最多记 1 天。").arg(Numbers::toText(days));
    *entries = list;
    return {};
}

void AttendanceSplit::accept()
{
    QList<Entry> entries;
    // On a refusal the reason is shown and the dialog stays open with every edit kept.
    if (const QString why = check(&entries); !why.isEmpty()) {
        Ui::message(this, why, Ui::Icon::Exclamation);
        return;
    }
    QDialog::accept();
}
