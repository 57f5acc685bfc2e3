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
    wireMaintenanceMenus(*this);
    wireHelpMenus(*this);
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

void frmMain::buildMenus()
{
    menuBar()->setObjectName(QStringLiteral("MenuBar"));
    auto menu = [this](const QString &name, const QString &caption) {
        QMenu *m = menuBar()->addMenu(caption);
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        return m;
    };
    auto separator = [](QMenu *m, const QString &name = {}) {
        QAction *s = m->addSeparator();
        if (!name.isEmpty())
            s->setObjectName(name);
    };

    // Hidden for every user: there is no second login.
    addEntry(nullptr, QStringLiteral("Login"), QStringLiteral("登录"))->setVisible(false);

    QMenu *users = menu(QStringLiteral("UserGL"), QStringLiteral("用户管理"));
    addEntry(users, QStringLiteral("AddUser"), QStringLiteral("添加用户"));
    addEntry(users, QStringLiteral("chpwd"), QStringLiteral("修改密码"));
    addEntry(users, QStringLiteral("deluser"), QStringLiteral("删除用户"));

    QMenu *basics = menu(QStringLiteral("TXLGL"), QStringLiteral("基本信息管理"));
    addEntry(basics, QStringLiteral("AddTXL"), QStringLiteral("添加园地信息"));
    addEntry(basics, QStringLiteral("result"), QStringLiteral("浏览园地信息"));
    separator(basics);
    addEntry(basics, QStringLiteral("addfl"), QStringLiteral("添加肥料信息"));
    addEntry(basics, QStringLiteral("resultfl"), QStringLiteral("浏览肥料信息"));
    separator(basics);
    addEntry(basics, QStringLiteral("addny"), QStringLiteral("添加农药信息"));
    addEntry(basics, QStringLiteral("resultny"), QStringLiteral("浏览农药信息"));

    QMenu *work = menu(QStringLiteral("working"), QStringLiteral("日常工作管理"));
    addEntry(work, QStringLiteral("addsf"), QStringLiteral("添加施肥信息"));
    addEntry(work, QStringLiteral("resultsf"), QStringLiteral("浏览施肥信息"));
    separator(work);
    addEntry(work, QStringLiteral("addsy"), QStringLiteral("添加用药信息"));
    addEntry(work, QStringLiteral("resultsy"), QStringLiteral("浏览用药信息"));
    separator(work);
    addEntry(work, QStringLiteral("addqt"), QStringLiteral("添加其他工作"));
    addEntry(work, QStringLiteral("resultqt"), QStringLiteral("浏览其他工作"));

    QMenu *income = menu(QStringLiteral("srgl"), QStringLiteral("收入管理"));
    addEntry(income, QStringLiteral("addsr"), QStringLiteral("添加收入信息"));
    addEntry(income, QStringLiteral("resultsr"), QStringLiteral("浏览收入信息"));

    addEntry(nullptr, QStringLiteral("DataReport"), QStringLiteral("报表生成器"));

    QMenu *help = menu(QStringLiteral("help"), QStringLiteral("帮助"));
    addEntry(help, QStringLiteral("About"), QStringLiteral("About..."));
    addEntry(help, QStringLiteral("help1"), QStringLiteral("帮助"));
    separator(help);
    addEntry(help, QStringLiteral("DataCancel"), QStringLiteral("数据初始化"));
    addEntry(help, QStringLiteral("bf"), QStringLiteral("数据备份与恢复"));
    separator(help, QStringLiteral("sdf"));
    addEntry(help, QStringLiteral("bch"), QStringLiteral("果树栽培技术"));
    addEntry(help, QStringLiteral("nyflzx"), QStringLiteral("肥料农药知识"));
    addEntry(help, QStringLiteral("nypz"), QStringLiteral("常用农药配制"));
    separator(help);
    addEntry(help, QStringLiteral("jsq"), QStringLiteral("简易计算器"));

    addEntry(nullptr, QStringLiteral("Exit"), QStringLiteral("退出"));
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
    for (const char *name : {"AddUser", "deluser", "DataCancel", "DataReport", "bf", "sdf"})
        menuEntry(QString::fromLatin1(name))->setVisible(false);
    for (const char *name : {"AddTXL", "result", "resultfl", "resultny", "resultsf", "resultsy", "resultqt", "resultsr"})
        menuEntry(QString::fromLatin1(name))->setEnabled(false);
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
