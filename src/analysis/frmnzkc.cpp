#include "analysis/frmnzkc.h"

#include "plan/stockthresholds.h"
#include "shell/uiservices.h"

#include "analysis/analysiswindow.h"
#include "analysis/regroupui.h"
#include "data/recordnotices.h"
#include "plan/stockthresholds.h"
#include "shell/uiservices.h"
#include "shell/windowfit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using Analysis::Column;
using Analysis::Format;
using Analysis::Row;
using Analysis::RowStyle;

namespace {

const QString OrphanMark = QStringLiteral("（购买记录已不存在）");
const QString OrphanTip =
    QStringLiteral("这些使用记录所指的购买记录已删除，或修改后换了编号；购买数量和单价取自使用记录中的副本。");

int slot(Kind material)
{
    return material == Kind::FL ? 0 : 1;
}

QList<Column> columns()
{
    return {{QStringLiteral("名称")},
            {QStringLiteral("所属类别")},
            {QStringLiteral("购买日期")},
            {QStringLiteral("购买数量"), Format::Quantity},
            {QStringLiteral("已用数量"), Format::Quantity},
            {QStringLiteral("剩余数量"), Format::Quantity, true},
            {QStringLiteral("单位")},
            {QStringLiteral("单价(元)"), Format::Price},
            {QStringLiteral("剩余价值(元)"), Format::Money}};
}

} // namespace

frmNZKC::frmNZKC(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmNZKC"));
    setWindowTitle(QStringLiteral("农资库存"));
    setAttribute(Qt::WA_DeleteOnClose);
    WindowFit::resizeWithin(this, {1000, 680});

    chkRemaining = new QCheckBox(QStringLiteral("只显示有剩余的(&O)"), this);
    chkRemaining->setObjectName(QStringLiteral("chkRemaining"));
    chkRemaining->setToolTip(QStringLiteral("不显示已用完的购买；用量超过购买数量的仍然显示，以便查出录入错误。"));
    cmdRefresh = Analysis::button(this, QStringLiteral("cmdRefresh"), QStringLiteral("刷新(&R)"));
    cmdClose = Analysis::button(this, QStringLiteral("cmdClose"), QStringLiteral("关闭(&X)"));
    cmdRegroup = Analysis::button(this, QStringLiteral("cmdRegroup"), QStringLiteral("归入购买记录(&G)…"));
    cmdRegroup->setToolTip(QStringLiteral("把所选“购买记录已不存在”一行的使用记录归入一笔现有的购买。"));
    cmdRegroup->setEnabled(false);
    cmdUndoRegroup = Analysis::button(this, QStringLiteral("cmdUndoRegroup"), QStringLiteral("撤销归入(&U)…"));
    cmdUndoRegroup->setToolTip(QStringLiteral("把最近一次归入购买记录的使用记录恢复原样。"));
    cmdThresholds = Analysis::button(this, QStringLiteral("cmdThresholds"), QStringLiteral("预警设置…"));
    cmdThresholds->setToolTip(QStringLiteral("设置各种农资的库存预警值：低于它时今日工作中会提醒。"));
    auto *bar = new QHBoxLayout;
    bar->addWidget(chkRemaining);
    bar->addStretch();
    bar->addWidget(cmdThresholds);
    bar->addWidget(cmdRegroup);
    bar->addWidget(cmdUndoRegroup);
    bar->addWidget(cmdRefresh);
    bar->addWidget(cmdClose);

    tabKinds = new QTabWidget(this);
    tabKinds->setObjectName(QStringLiteral("tabKinds"));
    tabKinds->addTab(page(Kind::FL, grdFL, lblFLValue), QStringLiteral("肥料(&F)"));
    tabKinds->addTab(page(Kind::NY, grdNY, lblNYValue), QStringLiteral("农药(&N)"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(tabKinds, 1);

    connect(chkRemaining, &QCheckBox::toggled, this, &frmNZKC::reload);
    connect(cmdRefresh, &QPushButton::clicked, this, &frmNZKC::reload);
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdRegroup, &QPushButton::clicked, this, [this] {
        const Kind material = currentMaterial();
        regroupRow(material, (material == Kind::FL ? grdFL : grdNY)->currentIndex().row());
    });
    connect(cmdUndoRegroup, &QPushButton::clicked, this, [this] { Analysis::undoLatestRegroup(this, false); });
    connect(cmdThresholds, &QPushButton::clicked, this, [this] {
        frmKCYJ dialog(this);
        Ui::services().execDialog(&dialog);
    });
    // Each kind's sums take a pass over all its purchases: the kind behind the other tab waits until it is
    // shown.
    connect(tabKinds, &QTabWidget::currentChanged, this, [this] {
        if (m_stale[slot(currentMaterial())])
            load(currentMaterial());
        updateRegroupButton();
    });
    // Saved, modified or deleted records are counted at once.
    connect(&RecordNotices::instance(), &RecordNotices::recordsChanged, this, [this](Kind kind) {
        if (kind == Kind::FL || kind == Kind::NY || kind == Kind::SF || kind == Kind::SY)
            reload();
    });
}

QWidget *frmNZKC::page(Kind material, QTableView *&grid, QLabel *&total)
{
    const QString code = material == Kind::FL ? QStringLiteral("FL") : QStringLiteral("NY");
    auto *page = new QWidget;
    grid = new QTableView(page);
    grid->setObjectName(QStringLiteral("grd") + code);
    grid->setAccessibleName(material == Kind::FL ? QStringLiteral("肥料库存") : QStringLiteral("农药库存"));
    m_models[slot(material)] = Analysis::setUpGrid(grid, columns(), grid->accessibleName());
    Analysis::sizeColumns(grid, 16);

    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &frmNZKC::updateRegroupButton);
    // An orphaned purchase's row offers to be put under a purchase.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid, material](const QPoint &at) {
        const int row = grid->indexAt(at).row();
        if (!isOrphanRow(material, row))
            return;
        QMenu menu(this);
        menu.addAction(QStringLiteral("归入购买记录…"), this, [this, material, row] { regroupRow(material, row); });
        menu.exec(grid->viewport()->mapToGlobal(at));
    });

    total = new QLabel(page);
    total->setObjectName(QStringLiteral("lbl") + code + QStringLiteral("Value"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(grid, 1);
    layout->addWidget(total);
    return page;
}

frmNZKC *frmNZKC::showWindow()
{
    return Analysis::showOnce<frmNZKC>();
}

Analysis::TableModel *frmNZKC::modelFor(Kind material) const
{
    return m_models[slot(material)];
}

Kind frmNZKC::currentMaterial() const
{
    return tabKinds->currentIndex() == 1 ? Kind::NY : Kind::FL;
}

bool frmNZKC::isOrphanRow(Kind material, int index) const
{
    const Analysis::TableModel *model = modelFor(material);
    return index >= 0 && index < model->rowCount() && model->row(index).style == RowStyle::Orphan;
}

void frmNZKC::updateRegroupButton()
{
    const Kind material = currentMaterial();
    cmdRegroup->setEnabled(isOrphanRow(material, (material == Kind::FL ? grdFL : grdNY)->currentIndex().row()));
}

bool frmNZKC::regroupRow(Kind material, int index)
{
    if (!isOrphanRow(material, index))
        return false;
    const Row row = modelFor(material)->row(index);
    QString name = row.values.value(0).toString();
    if (name.endsWith(OrphanMark))
        name.chop(OrphanMark.size());
    // The window reads again on the record notices the regroup sends.
    return Analysis::regroupPurchaseOrphans(this, material, row.key, name);
}

namespace {

Row purchaseRow(const Stock::Purchase &p)
{
    const auto text = [&p](const QString &t) { return p.orphan ? QVariant() : QVariant(t); };
    return {{p.orphan ? p.name + OrphanMark : p.name, text(p.category), text(p.date), p.bought, p.applied,
             p.remaining(), p.unit, p.price, p.value()},
            p.orphan ? RowStyle::Orphan : RowStyle::Normal,
            p.orphan ? OrphanTip : QString(),
            p.id};
}

} // namespace

bool frmNZKC::reload()
{
    m_stale = {true, true};
    const bool loaded = load(currentMaterial());
    updateRegroupButton();
    return loaded;
}

bool frmNZKC::load(Kind material)
{
    const bool onlyLeft = chkRemaining->isChecked();
    const std::optional<Stock::Summary> summary = Stock::loadSummary(material, onlyLeft);
    if (!summary)
        return false;
    m_stale[slot(material)] = false;
    QList<Row> orphans;
    for (const Stock::Purchase &p : summary->orphans)
        orphans.append(purchaseRow(p));
    m_models[slot(material)]->setRows(
        summary->purchaseCount,
        [material, onlyLeft](int first, int count) {
            QList<Row> rows;
            if (const std::optional<QList<Stock::Purchase>> read = Stock::loadPurchases(material, onlyLeft, first, count))
                for (const Stock::Purchase &p : *read)
                    rows.append(purchaseRow(p));
            return rows;
        },
        std::move(orphans));
    QLabel *label = material == Kind::FL ? lblFLValue : lblNYValue;
    label->setText(QStringLiteral("共 %1 笔购买，剩余价值合计：%2 元")
                       .arg(summary->purchaseCount + summary->orphans.size())
                       .arg(Analysis::formatted(Format::Money, summary->value)));
    return true;
}
