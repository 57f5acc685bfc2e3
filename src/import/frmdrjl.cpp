/*
 * Lists the imports the store records in a read-only grid and lets the user undo the selected one.
 * The constructor builds the grid, buttons and count label, wires them, then calls reload. reload
 * refills both the model and m_imports from the store, appending one grid row per record in the
 * same order. importIdAt, updateButtons and undoSelected all rely on grid row r being
 * m_imports[r]. Undoing asks for confirmation, calls the store, reports what was removed and what
 * was kept, and reloads so the new state shows.
 */
#include "import/frmdrjl.h"

#include "data/kinds.h"
#include "shell/csvexport.h"
#include "shell/uiservices.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// One caption per column, in the order reload builds each record's cells. The count of captions
// also sets the model's column count.
const QStringList Headers{QStringLiteral("时间"),     QStringLiteral("用户"),     QStringLiteral("文件"),
                          QStringLiteral("记录种类"), QStringLiteral("行数"),     QStringLiteral("新建信息"),
                          QStringLiteral("状态"),     QStringLiteral("导入前备份"), QStringLiteral("说明")};
constexpr int StateColumn = 6;

// The item only displays its value. The model takes ownership of it when reload appends the row.
QStandardItem *cell(const QVariant &value, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *item = new QStandardItem;
    item->setData(value, Qt::DisplayRole);
    item->setTextAlignment(alignment);
    return item;
}

} // namespace

frmDRJL::frmDRJL(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDRJL"));
    setWindowTitle(QStringLiteral("导入记录"));
    resize(820, 420);

    // Starts with no rows; reload adds one per record.
    m_model = new QStandardItemModel(0, int(Headers.size()), this);
    m_model->setHorizontalHeaderLabels(Headers);
    grdImports = new QTableView(this);
    grdImports->setObjectName(QStringLiteral("grdImports"));
    grdImports->setModel(m_model);
    // Not editable, and only one whole row can be selected at a time, so undo always acts on
    // exactly one import.
    grdImports->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdImports->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdImports->setSelectionMode(QAbstractItemView::SingleSelection);
    grdImports->verticalHeader()->hide();
    grdImports->horizontalHeader()->setStretchLastSection(true);
    Csv::attach(grdImports, QStringLiteral("导入记录"));

    cmdUndo = new QPushButton(QStringLiteral("撤销导入(&U)"), this);
    cmdUndo->setObjectName(QStringLiteral("cmdUndo"));
    cmdClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    // Without this, Enter would press whichever of the two buttons has the focus, which could
    // start an undo.
    for (QPushButton *b : {cmdUndo, cmdClose})
        b->setAutoDefault(false);
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblCount);
    buttons->addStretch();
    buttons->addWidget(cmdUndo);
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grdImports, 1);
    layout->addLayout(buttons);

    connect(cmdUndo, &QPushButton::clicked, this, &frmDRJL::undoSelected);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // Keeps the undo button's enabled state in step with the selected row.
    connect(grdImports->selectionModel(), &QItemSelectionModel::selectionChanged, this, &frmDRJL::updateButtons);
    // Called last because it uses the grid, the label and the undo button built above.
    reload();
}

QString frmDRJL::importIdAt(int row) const
{
    // Any row outside the list, such as -1 for no selection, gives an empty id.
    return row >= 0 && row < m_imports.size() ? m_imports.at(row).id : QString();
}

void frmDRJL::reload()
{
    // Clears the old rows first, so calling reload after an undo does not duplicate lines.
    m_model->removeRows(0, m_model->rowCount());
    // An empty optional from the store gives an empty list, and so an empty grid.
    m_imports = ImportStore::imports().value_or(QList<ImportStore::Record>());
    for (const ImportStore::Record &r : std::as_const(m_imports)) {
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
        // For an interrupted import, the kind, record count and new-master count are left blank;
        // the other columns still show.
        const bool known = r.state != ImportStore::Interrupted;
        QList<QStandardItem *> line{cell(r.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                                    cell(r.user),
                                    cell(r.file),
                                    cell(known ? Kinds::info(r.kind).baseCaption : QString()),
                                    cell(known ? QVariant(r.records) : QVariant(), right),
                                    cell(known ? QVariant(r.masters) : QVariant(), right),
                                    cell(r.state),
                                    cell(r.backup),
                                    cell(r.note)};
        // Every state but Imported is greyed, so the rows that can still be undone stand out.
        if (r.state != ImportStore::Imported)
            for (QStandardItem *item : line)
                item->setForeground(QColor(0x80, 0x80, 0x80));
        m_model->appendRow(line);
    }
    // The first row is selected, so the undo button reflects a real record straight away. When the
    // list is empty no selection signal comes, which is why updateButtons is also called directly
    // at the end.
    grdImports->resizeColumnsToContents();
    lblCount->setText(QStringLiteral("共%1次导入").arg(m_imports.size()));
    if (!m_imports.isEmpty())
        grdImports->selectRow(0);
    updateButtons();
}

void frmDRJL::updateButtons()
{
    const QModelIndexList rows = grdImports->selectionModel()->selectedRows();
    const int row = rows.isEmpty() ? -1 : rows.first().row();
    // Undo is enabled only when the selected record is still Imported. The bounds check covers a
    // selection left over from before a reload.
    cmdUndo->setEnabled(row >= 0 && row < m_imports.size() && m_imports.at(row).state == ImportStore::Imported);
}

void frmDRJL::undoSelected()
{
    const QModelIndexList rows = grdImports->selectionModel()->selectedRows();
    // No selection, or a selected row past the list, is told to the user instead of being read.
    if (rows.isEmpty() || rows.first().row() >= m_imports.size()) {
        Ui::message(this, QStringLiteral("请先选择要撤销的导入。"), Ui::Icon::Exclamation);
        return;
    }
    // Each state gets its own message. Undone is said to be undone already, and any other state
    // that is not Imported is said to have imported nothing.
    const ImportStore::Record r = m_imports.at(rows.first().row());
    if (r.state == ImportStore::Undone) {
        Ui::message(this, QStringLiteral("这次导入已经撤销过了。"), Ui::Icon::Exclamation);
        return;
    }
    if (r.state != ImportStore::Imported) {
        Ui::message(this, QStringLiteral("这次导入没有导入任何记录，无需撤销。"), Ui::Icon::Exclamation);
        return;
    }
    const QString caption = Kinds::info(r.kind).baseCaption;
    // The question names the import's time to the minute, the file, the record count and the kind.
    // It also says that records changed after the import, or used by other records, stay.
    QString question = QStringLiteral("撤销%1从“%2”的导入，将删除这次导入的%3条%4（导入后修改过或已被其他记录使用的除外）")
                           .arg(r.time.toString(QStringLiteral("yyyy-MM-dd HH:mm")), r.file)
                           .arg(r.records)
                           .arg(caption);
    // The master-data clause is added only when this import created masters.
    if (r.masters > 0)
        question += QStringLiteral("，以及导入时新建、没有其他记录使用的园地、农资或工人信息");
    question += QStringLiteral("。撤销前会先自动备份数据。\n\n确定要撤销吗？");
    // Only Yes goes on; No or closing the box leaves the data as it is.
    if (Ui::message(this, question, Ui::Icon::Question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;

    const ImportStore::Outcome outcome = ImportStore::undo(r.id, objectName());
    // A non-empty error means the undo failed and is shown as is. Otherwise the summary is built
    // from the outcome's own counts, which can be lower than the record's.
    if (!outcome.error.isEmpty()) {
        Ui::message(this, outcome.error, Ui::Icon::Critical);
    } else {
        QString told = QStringLiteral("已撤销导入：删除%1条%2").arg(outcome.records).arg(caption);
        if (outcome.masters > 0)
            told += QStringLiteral("，以及导入时新建的%1条园地、农资或工人信息").arg(outcome.masters);
        // kept holds the descriptions of the records the undo left in place; they are joined into
        // one sentence.
        if (!outcome.kept.isEmpty())
            told += QStringLiteral("；保留%1：%2").arg(caption, outcome.kept.join(QStringLiteral("，")));
        if (outcome.mastersKept > 0)
            told += QStringLiteral("；%1条导入时新建的信息已被其他记录使用或修改过，保留").arg(outcome.mastersKept);
        told += QStringLiteral("。\n撤销前的数据已备份为“%1”。").arg(QFileInfo(outcome.backup).fileName());
        Ui::message(this, told, Ui::Icon::Information);
    }
    // Reloads on both paths, so whatever state the store now holds shows in the grid.
    reload();
}
