#include "maintenance/frmdatacancel.h"

#include "maintenance/initialise.h"
#include "maintenance/placement.h"
#include "maintenance/tables.h"
#include "shell/appsetup.h"
#include "shell/uiservices.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using Placement::named;
using Placement::place;

namespace {

// Where each check box sits: its frame, left and width in twips. Frame1 holds the master data, Frame2 the
// work and income, Frame3 the harvest, the certificates issued and the season plan, Frame4 the workers, their labour, payments
// and settled periods.
struct BoxPlace {
    int frame;
    int left;
    int width;
};
constexpr BoxPlace BoxPlaces[] = {{0, 600, 2235}, {0, 2895, 2115}, {0, 5040, 1950}, {1, 600, 1500}, {1, 2110, 1515},
                                  {1, 3635, 1875}, {1, 5520, 1470}, {2, 600, 2235}, {2, 2895, 2800}, {2, 5760, 1230},
                                  {3, 600, 1500}, {3, 2110, 1515}, {3, 3635, 1875}, {3, 5520, 1470}};
constexpr int FrameCount = 4;
constexpr int FrameStep = 750;
constexpr int LastStep = 200;

} // namespace

frmDataCancel::frmDataCancel(QWidget *parent)
    : MaintenanceDialog(parent, 7140, 2535 + 2 * FrameStep)
{
    setObjectName(QStringLiteral("frmDataCancel"));
    setWindowTitle(QStringLiteral("数据初始化"));

    auto *warning = new QLabel(QStringLiteral("警告：数据初始化将删除选定表的所有数据，数据将不可恢复。"), this);
    warning->setObjectName(QStringLiteral("Label1"));
    QFont font = AppSetup::songFont(10);
    font.setPointSizeF(10.5);
    warning->setFont(font);
    QPalette palette = warning->palette();
    palette.setColor(QPalette::WindowText, QColor(0xFF, 0, 0));
    warning->setPalette(palette);
    warning->adjustSize();
    warning->move(Placement::pixels(630), Placement::pixels(120));

    QGroupBox *frames[] = {new QGroupBox(QStringLiteral("基本数据表"), this),
                           new QGroupBox(QStringLiteral("其他数据表"), this),
                           new QGroupBox(QStringLiteral("采收、合格证与计划"), this),
                           new QGroupBox(QStringLiteral("工人与工资"), this)};
    for (int i = 0; i < FrameCount; ++i) {
        frames[i]->setObjectName(QStringLiteral("Frame%1").arg(i + 1));
        place(frames[i], 60, 450 + i * FrameStep, 7020, 720);
    }
    const QList<MaintenanceTables::Table> &tables = MaintenanceTables::offered();
    static_assert(std::size(BoxPlaces) == 14);
    for (int i = 0; i < tables.size() && i < int(std::size(BoxPlaces)); ++i) {
        auto *box = new QCheckBox(tables[i].caption, frames[BoxPlaces[i].frame]);
        box->setObjectName(QStringLiteral("Check%1").arg(i + 1));
        place(box, BoxPlaces[i].left, 330, BoxPlaces[i].width, 300);
        m_checks << box;
    }

    ProgressBar1 = named(new QProgressBar(this), "ProgressBar1", 60, 2040 + 2 * FrameStep, 3975, 360);
    ProgressBar1->setAccessibleName(QStringLiteral("初始化进度"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();

    Command1 = named(new QPushButton(QStringLiteral("数据初始化(&D)"), this), "Command1", 4080, 2018 + 2 * FrameStep, 1455, 435);
    Command2 = named(new QPushButton(QStringLiteral("取消(&C)"), this), "Command2", 5625, 2018 + 2 * FrameStep, 1335, 435);
    noDefault({Command1, Command2});
    addDatabaseLine();
    connect(Command1, &QPushButton::clicked, this, &frmDataCancel::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

void frmDataCancel::Command1_Click()
{
    if (Ui::message(this, QStringLiteral("初始化选定表将要删除表的所有数据，是否真的要进行？"), Ui::Icon::Question,
                    QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    QStringList chosen;
    for (int i = 0; i < m_checks.size(); ++i)
        if (m_checks[i]->isChecked())
            chosen << MaintenanceTables::offered()[i].name;

    ProgressBar1->setMaximum(LastStep);
    ProgressBar1->setValue(ProgressBar1->minimum());
    ProgressBar1->show();
    // The deletion is one transaction at the first step; the bar then runs through its steps.
    const Backup::Outcome outcome = DataInitialisation::emptyTables(chosen, objectName());
    for (int step = 0; outcome.ok() && step <= LastStep; ++step) {
        ProgressBar1->setValue(step);
        ProgressBar1->repaint();
    }
    ProgressBar1->hide();
    ProgressBar1->setValue(ProgressBar1->minimum());
    if (!outcome.ok()) {
        Ui::message(this, outcome.error, Ui::Icon::Critical);
        return;
    }
    MaintenanceTables::announceReplaced(chosen, this);
    QString done = QStringLiteral("数据初始化已完成!");
    if (!outcome.path.isEmpty())
        done += QStringLiteral("\n\n初始化前的数据已备份为：\n%1\n需要时可在“数据备份与恢复”中恢复。")
                    .arg(QDir::toNativeSeparators(outcome.path));
    Ui::message(this, done, Ui::Icon::Exclamation);
}
