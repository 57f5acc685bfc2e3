#include "shell/frmmain.h"

#include "data/dates.h"
#include "shell/background.h"
#include "shell/clock.h"
#include "shell/menuwiring.h"
#include "shell/session.h"
#include "shell/uiservices.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

const QString frmMain::CreditLine = QStringLiteral("岚杉果园管理软件 V1.0.2 · 岚杉软件园出品");
const QString frmMain::CreditToolTip = QStringLiteral("岚杉软件园系列软件：岚杉果园管理软件 V1.0.2（单机版）");

namespace {
constexpr int TwipsPerPixel = 15;
}

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
    , m_programFolder(QCoreApplication::applicationDirPath())
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("岚杉软件园系列软件之岚杉果园管理软件V1.0.2（单机版）"));
    setCentralWidget(new BackgroundPicture(this));
    buildMenus();
    buildStatusBar();
    applyRights();

    setCommand(QStringLiteral("help1"), [this] { startCompanion(QStringLiteral("Help.exe")); });
    setCommand(QStringLiteral("jsq"), [this] { startCompanion(QStringLiteral("calc.exe")); });
    setCommand(QStringLiteral("bch"), [this] { startCompanion(QStringLiteral("果树栽培技术.exe")); });
    setCommand(QStringLiteral("Exit"), [] { QApplication::exit(0); });

    wireEntryMenus(*this);
    wireBrowseMenus(*this);
    wireUserMenus(*this);
    wireReportMenus(*this);
    wireStatsMenus(*this);
    wireMaintenanceMenus(*this);
    wireHelpMenus(*this);
    wireAnalysisMenus(*this);
    wireHarvestMenus(*this);
    wireLabourMenus(*this);
    wirePlanMenus(*this);
}

QAction *frmMain::addEntry(QMenu *menu, const QString &name, const QString &caption)
{
    QAction *action = menu ? menu->addAction(caption) : menuBar()->addAction(caption);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, [this, name] {
        const auto command = m_commands.value(name);
        if (command)
            command();
    });
    return action;
}

namespace {

// The menu tree, read in order: a menu opens a drop-down that takes the entries and separators after it, up
// to the next menu or top-level entry. For users without the administrator's right some entries are hidden
// and some greyed out.
enum class Row { Menu, Entry, Separator, TopEntry };
enum class Gate { Everyone, HiddenForOthers, GreyedForOthers };

struct MenuRow {
    Row row;
    const char *name; // objectName; separators may have none
    const char *caption;
    Gate gate = Gate::Everyone;
};

constexpr Gate Hidden = Gate::HiddenForOthers;
constexpr Gate Greyed = Gate::GreyedForOthers;

const MenuRow menuRows[] = {
    {Row::TopEntry, "Login", "登录"}, // hidden for every user: there is no second login
    {Row::Menu, "UserGL", "用户管理"},
    {Row::Entry, "AddUser", "添加用户", Hidden},
    {Row::Entry, "chpwd", "修改密码"},
    {Row::Entry, "deluser", "删除用户", Hidden},
    {Row::Menu, "TXLGL", "基本信息管理"},
    {Row::Entry, "AddTXL", "添加园地信息", Greyed},
    {Row::Entry, "result", "浏览园地信息", Greyed},
    {Row::Separator, "", ""},
    {Row::Entry, "addfl", "添加肥料信息"},
    {Row::Entry, "resultfl", "浏览肥料信息", Greyed},
    {Row::Separator, "", ""},
    {Row::Entry, "addny", "添加农药信息"},
    {Row::Entry, "resultny", "浏览农药信息", Greyed},
    {Row::Entry, "nyaq", "农药安全设置", Greyed},
    {Row::Separator, "", ""},
    {Row::Entry, "sczxx", "生产者信息", Greyed},
    {Row::Separator, "", ""},
    {Row::Entry, "addgr", "添加工人信息", Greyed},
    {Row::Entry, "resultgr", "浏览工人信息", Greyed},
    {Row::Menu, "working", "日常工作管理"},
    {Row::Entry, "nsjh", "农事计划"},
    {Row::Entry, "jrgz", "今日工作"},
    {Row::Entry, "resultjh", "浏览农事计划", Greyed},
    {Row::Separator, "", ""},
    {Row::Entry, "addsf", "添加施肥信息"},
    {Row::Entry, "resultsf", "浏览施肥信息", Greyed},
    {Row::Separator, "", ""},
    {Row::Entry, "addsy", "添加用药信息"},
    {Row::Entry, "resultsy", "浏览用药信息", Greyed},
    {Row::Entry, "syaqjl", "用药安全记录", Greyed},
    {Row::Separator, "", ""},
    {Row::Entry, "addqt", "添加其他工作"},
    {Row::Entry, "resultqt", "浏览其他工作", Greyed},
    {Row::Separator, "", ""},
    {Row::Entry, "addcs", "添加采收信息"},
    {Row::Entry, "resultcs", "浏览采收信息", Greyed},
    {Row::Entry, "kjhgz", "开具合格证"},
    {Row::Entry, "hgzjl", "合格证开具记录"},
    {Row::Entry, "zscx", "追溯查询"},
    {Row::Separator, "", ""},
    {Row::Entry, "ygjl", "用工记录"},
    {Row::Entry, "resultyg", "浏览用工记录", Greyed},
    {Row::Entry, "addgz", "添加预支付款"},
    {Row::Entry, "resultgz", "浏览预支付款", Greyed},
    {Row::Entry, "gzjs", "工资结算", Greyed},
    {Row::Menu, "srgl", "收入管理"},
    {Row::Entry, "addsr", "添加收入信息"},
    {Row::Entry, "resultsr", "浏览收入信息", Greyed},
    {Row::Menu, "jyfx", "经营分析"},
    {Row::Entry, "ydsz", "园地收支分析", Greyed},
    {Row::Entry, "nzkc", "农资库存", Greyed},
    {Row::Entry, "clfx", "产量分析", Greyed},
    {Row::Menu, "xtwh", "系统维护"},
    {Row::Entry, "xgjl", "修改记录", Hidden},
    {Row::Entry, "hsz", "回收站"},
    {Row::Entry, "sjdr", "数据导入", Hidden},
    {Row::TopEntry, "DataReport", "报表生成器", Hidden},
    {Row::Menu, "help", "帮助"},
    {Row::Entry, "About", "About..."},
    {Row::Entry, "help1", "帮助"},
    {Row::Separator, "", ""},
    {Row::Entry, "DataCancel", "数据初始化", Hidden},
    {Row::Entry, "bf", "数据备份与恢复", Hidden},
    {Row::Separator, "sdf", "", Hidden},
    {Row::Entry, "bch", "果树栽培技术"},
    {Row::Entry, "nyflzx", "肥料农药知识"},
    {Row::Entry, "nypz", "常用农药配制"},
    {Row::Separator, "", ""},
    {Row::Entry, "jsq", "简易计算器"},
    {Row::TopEntry, "Exit", "退出"},
};

} // namespace

void frmMain::buildMenus()
{
    menuBar()->setObjectName(QStringLiteral("MenuBar"));
    QMenu *current = nullptr;
    for (const MenuRow &r : menuRows) {
        const QString name = QString::fromLatin1(r.name);
        const QString caption = QString::fromUtf8(r.caption);
        switch (r.row) {
        case Row::Menu:
            current = menuBar()->addMenu(caption);
            current->setObjectName(name);
            current->menuAction()->setObjectName(name);
            break;
        case Row::Entry:
            addEntry(current, name, caption);
            break;
        case Row::TopEntry:
            current = nullptr;
            addEntry(nullptr, name, caption);
            break;
        case Row::Separator:
            current->addSeparator()->setObjectName(name);
            break;
        }
    }
    menuEntry(QStringLiteral("Login"))->setVisible(false);
}

void frmMain::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("sbStatusBar"));
    bar->setSizeGripEnabled(false);
    const int widths[4] = {4000, 1440, 1000, 6000}; // twips
    for (int i = 0; i < 4; ++i) {
        auto *panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setMinimumWidth(widths[i] / TwipsPerPixel);
        if (i == 1 || i == 2)
            panel->setAlignment(Qt::AlignCenter);
        bar->addPermanentWidget(panel, i == 3 ? 1 : 0);
        m_panels[i] = panel;
    }
    const Session &s = session();
    m_panels[0]->setText(QStringLiteral("用户名称：") + s.CurrentUserID + QStringLiteral("     用户权限：")
                         + s.CurrentUserRight);
    m_panels[3]->setText(CreditLine);
    m_panels[3]->setToolTip(CreditToolTip);
    m_clockTimer = new QTimer(this);
    m_clockTimer->setInterval(1000);
    connect(m_clockTimer, &QTimer::timeout, this, &frmMain::updateClock);
    m_clockTimer->start();
    updateClock();
}

void frmMain::updateClock()
{
    const QDateTime now = Clock::now();
    m_panels[1]->setText(Dates::toText(now.date()));
    m_panels[2]->setText(now.time().toString(QStringLiteral("HH:mm:ss")));
}

void frmMain::applyRights()
{
    if (session().isAdministrator())
        return;
    for (const MenuRow &r : menuRows) {
        if (r.gate == Gate::Everyone)
            continue;
        QAction *action = menuEntry(QString::fromLatin1(r.name));
        if (r.gate == Gate::HiddenForOthers)
            action->setVisible(false);
        else
            action->setEnabled(false);
    }
}

QAction *frmMain::menuEntry(const QString &name) const
{
    const QList<QAction *> actions = findChildren<QAction *>(name);
    return actions.isEmpty() ? nullptr : actions.first();
}

void frmMain::setCommand(const QString &name, std::function<void()> command)
{
    Q_ASSERT_X(menuEntry(name), "frmMain::setCommand", qPrintable(name));
    m_commands.insert(name, std::move(command));
}

void frmMain::startCompanion(const QString &fileName)
{
    // The name is appended to the program's own folder exactly as written; no shell is involved.
    const QString error = Ui::services().startProgram(m_programFolder + QLatin1Char('/') + fileName);
    if (!error.isEmpty())
        Ui::message(this, error, Ui::Icon::Critical);
}

QString frmMain::statusText(int panel) const
{
    return m_panels[panel - 1]->text();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // Closing the main window ends the program at once, whatever else is open.
    event->accept();
    QApplication::exit(0);
}
