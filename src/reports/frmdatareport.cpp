#include "reports/frmdatareport.h"

#include "reports/showreport.h"
#include "reports/statisticsforms.h"
#include "shell/module4.h"
#include "shell/uiservices.h"

#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

constexpr int KeyRole = Qt::UserRole;

// The catalogue's entries in the order they are added: a group (no parent) opens nothing; an entry opens
// a report or, when `statistics` is set, a statistics form.
struct Entry {
    const char *key;
    const char *text;
    const char *parent;
    const char *opens;
    bool statistics;
};

const Entry Entries[] = {
    {"JB", "基本信息表", nullptr, nullptr, false},
    {"yd", "园地信息表", "JB", "DataReportYDB", false},
    {"fl", "肥料信息表", "JB", "DataReportFLB", false},
    {"ny", "农药信息表", "JB", "DataReportNYB", false},
    {"rc", "日常工作报表", nullptr, nullptr, false},
    {"sf", "施肥工作表", "rc", "DataReportSFB", false},
    {"yy", "用药工作表", "rc", "DataReportSYB", false},
    {"qt", "其他工作表", "rc", "DataReportQTB", false},
    {"cs", "采收记录表", "rc", "DataReportCSB", false},
    {"yg", "用工记录表", "rc", "DataReportYGB", false},
    {"LYB", "统计报表", nullptr, nullptr, false},
    {"ydmz", "园地面积统计表", "LYB", "DataReportYDMZ", false},
    {"ydsl", "种植信息统计表", "LYB", "DataReportZJSL", false},
    {"fltj", "肥料信息统计表", "LYB", "frmFLTJB", true},
    {"nytj", "农药信息统计表", "LYB", "frmNYTJB", true},
    {"qttj", "其他工作统计表", "LYB", "frmQTTJB", true},
    {"srtj", "收入信息统计表", "LYB", "frmSRTJB", true},
};

// ImageList1: image 1 a closed group, image 2 a report (also a group while it is expanded).
QIcon image(int index)
{
    return QIcon(index == 1 ? QStringLiteral(":/reports/group.png") : QStringLiteral(":/reports/report.png"));
}

QRect twips(int left, int top, int width, int height)
{
    using Module4::TwipsPerPixel;
    return {left / TwipsPerPixel, top / TwipsPerPixel, width / TwipsPerPixel, height / TwipsPerPixel};
}

} // namespace

frmDataReport::frmDataReport(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmDataReport"));
    setWindowTitle(QStringLiteral("DataReports"));
    setFixedSize(twips(0, 0, 7320, 6930).size());

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setAccessibleName(QStringLiteral("报表目录"));
    TreeView1->setGeometry(twips(120, 120, 4500, 6735));
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    TreeView1->setIconSize(QSize(16, 16));
    TreeView1->installEventFilter(this);
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { openSelected(); });
    // A group shows the report image while it is open.
    connect(TreeView1, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem *item) { item->setIcon(0, image(2)); });
    connect(TreeView1, &QTreeWidget::itemCollapsed, this, [](QTreeWidgetItem *item) { item->setIcon(0, image(1)); });

    buildTree();
    buildDecoration();
    TreeView1->setFocus();
}

void frmDataReport::buildTree()
{
    QTreeWidgetItem *group = nullptr;
    for (const Entry &e : Entries) {
        auto *item = e.parent ? new QTreeWidgetItem(group) : new QTreeWidgetItem(TreeView1);
        item->setText(0, QString::fromUtf8(e.text));
        item->setData(0, KeyRole, QString::fromLatin1(e.key));
        item->setIcon(0, image(e.parent ? 2 : 1));
        if (!e.parent) {
            group = item;
            TreeView1->setCurrentItem(item);
        }
    }
    TreeView1->collapseAll();
}

void frmDataReport::buildDecoration()
{
    auto picture = [this](QWidget *parent, const char *name, const QString &file, const QRect &geometry) {
        auto *label = new QLabel(parent);
        label->setObjectName(QLatin1String(name));
        label->setGeometry(geometry);
        if (!file.isEmpty())
            label->setPixmap(QPixmap(file).scaled(geometry.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        label->setAlignment(Qt::AlignCenter);
        label->installEventFilter(this);
        return label;
    };
    const int left = 4680, width = 2535;

    auto *Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::StyledPanel);
    Frame1->setGeometry(twips(left, 120, width, 2000));
    const QRect inside(QPoint(1, 1), Frame1->size() - QSize(2, 2));
    picture(Frame1, "Image2", QStringLiteral(":/reports/orchard.png"), inside);

    auto *Frame5 = new QFrame(this);
    Frame5->setObjectName(QStringLiteral("Frame5"));
    Frame5->setGeometry(twips(left, 2180, width, 285));
    Frame5->setAutoFillBackground(true);
    Frame5->setStyleSheet(QStringLiteral("#Frame5 { background: #7cb342; border-radius: 2px; }"));
    Frame5->installEventFilter(this);

    auto *Frame2 = new QFrame(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setFrameShape(QFrame::StyledPanel);
    Frame2->setGeometry(twips(left, 2520, width, 3645));
    Frame2->setStyleSheet(QStringLiteral("#Frame2 { background: white; border: 1px solid #b0bec5; }"));
    picture(Frame2, "Picture1", QStringLiteral(":/reports/ledger.png"), QRect(0, 24, Frame2->width(), 72));
    QLabel *Label1 = picture(Frame2, "Label1", QString(), QRect(12, 108, Frame2->width() - 24, 120));
    Label1->setText(
        QStringLiteral("双击左侧的报表名称即可预览报表，在预览窗口中可以打印，或保存为 PDF 文件。"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setStyleSheet(QStringLiteral("color: #37474f;"));

    QLabel *Picture2 = picture(this, "Picture2", QStringLiteral(":/reports/strip.png"), twips(left, 6240, width, 615));
    Picture2->setScaledContents(true);
    QLabel *Label2 = picture(Picture2, "Label2", QString(), QRect(QPoint(0, 0), Picture2->size()));
    Label2->setText(QStringLiteral("岚杉果园管理软件"));
    Label2->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
}

QTreeWidgetItem *frmDataReport::node(const QString &key) const
{
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        if (keyOf(*it) == key)
            return *it;
    return nullptr;
}

QString frmDataReport::keyOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, KeyRole).toString() : QString();
}

void frmDataReport::openSelected()
{
    const QString key = keyOf(TreeView1->currentItem());
    for (const Entry &e : Entries) {
        if (key != QLatin1String(e.key))
            continue;
        if (!e.opens)
            return;
        const QString target = QString::fromLatin1(e.opens);
        if (!e.statistics)
            Reports::showReport(target, this);
        else if (!StatisticsForms::open(target, this))
            Ui::message(this, QStringLiteral("统计窗口暂不可用。"), Ui::Icon::Exclamation);
        return;
    }
}

bool frmDataReport::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TreeView1) {
        // Enter opens an entry as a double-click does, and opens or closes a group.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            QTreeWidgetItem *item = TreeView1->currentItem();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && item) {
                if (item->childCount() > 0)
                    item->setExpanded(!item->isExpanded());
                else
                    openSelected();
                return true;
            }
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
