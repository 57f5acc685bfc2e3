// The main window: the menu tree, the gating by right, the status bar and the companion programs.
#include "formtest.h"
#include "shell/clock.h"
#include "shell/frmmain.h"
#include "shell/session.h"
#include "shell/uiservices.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QtTest>

namespace {
const QStringList AdminOnlyHidden{"AddUser", "deluser", "DataCancel", "DataReport", "bf", "sdf", "xgjl", "sjdr"};
const QStringList AdminOnlyGreyed{"AddTXL", "result", "resultfl", "resultny", "nyaq", "resultsf", "resultsy", "syaqjl",
                                  "resultqt", "resultsr", "ydsz", "nzkc", "sczxx", "resultcs",
                                  "clfx", "addgr", "resultgr", "resultyg", "resultgz", "gzjs", "resultjh"};
} // namespace

class TestMainWindow : public FormTest {
    Q_OBJECT
private slots:

    void everyMenuEntryWithItsCaption()
    {
        session().CurrentUserRight = AdministratorRight;
        frmMain w;
        QCOMPARE(w.windowTitle(), QStringLiteral("岚杉软件园系列软件之岚杉果园管理软件V1.0.2（单机版）"));
        // Top level, in order.
        QStringList top;
        for (QAction *a : w.menuBar()->actions())
            top << a->objectName() + QLatin1Char('=') + a->text();
        QCOMPARE(top, (QStringList{"Login=登录", "UserGL=用户管理", "TXLGL=基本信息管理", "working=日常工作管理",
                                   "srgl=收入管理", "jyfx=经营分析", "xtwh=系统维护", "DataReport=报表生成器", "help=帮助", "Exit=退出"}));
        QVERIFY(!w.menuEntry("Login")->isVisible());

        const QList<QPair<QString, QStringList>> menus{
            {"UserGL", {"AddUser=添加用户", "chpwd=修改密码", "deluser=删除用户"}},
            {"TXLGL", {"AddTXL=添加园地信息", "result=浏览园地信息", "-", "addfl=添加肥料信息", "resultfl=浏览肥料信息",
                       "-", "addny=添加农药信息", "resultny=浏览农药信息", "nyaq=农药安全设置", "-", "sczxx=生产者信息",
                       "-", "addgr=添加工人信息", "resultgr=浏览工人信息"}},
            {"working", {"nsjh=农事计划", "jrgz=今日工作", "resultjh=浏览农事计划", "-", "addsf=添加施肥信息", "resultsf=浏览施肥信息", "-", "addsy=添加用药信息",
                         "resultsy=浏览用药信息", "syaqjl=用药安全记录", "-", "addqt=添加其他工作", "resultqt=浏览其他工作", "-",
                         "addcs=添加采收信息", "resultcs=浏览采收信息", "kjhgz=开具合格证", "hgzjl=合格证开具记录",
                         "zscx=追溯查询", "-", "ygjl=用工记录", "resultyg=浏览用工记录", "addgz=添加预支付款",
                         "resultgz=浏览预支付款", "gzjs=工资结算"}},
            {"srgl", {"addsr=添加收入信息", "resultsr=浏览收入信息"}},
            {"jyfx", {"ydsz=园地收支分析", "nzkc=农资库存", "clfx=产量分析"}},
            {"xtwh", {"xgjl=修改记录", "hsz=回收站", "sjdr=数据导入"}},
            {"help", {"About=About...", "help1=帮助", "-", "DataCancel=数据初始化", "bf=数据备份与恢复", "sdf-",
                      "bch=果树栽培技术", "nyflzx=肥料农药知识", "nypz=常用农药配制", "-", "jsq=简易计算器"}},
        };
        for (const auto &[menuName, entries] : menus) {
            auto *menu = w.findChild<QMenu *>(menuName);
            QVERIFY2(menu, qPrintable(menuName));
            QStringList found;
            for (QAction *a : menu->actions())
                found << (a->isSeparator() ? a->objectName() + QLatin1Char('-') : a->objectName() + '=' + a->text());
            QCOMPARE(found, entries);
        }
    }

    void gatingByRight_data()
    {
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("administrator");
        QTest::newRow("administrator") << "系统管理员" << true;
        QTest::newRow("administrator with blanks") << "  系统管理员   " << true;
        QTest::newRow("ordinary user") << "普通用户" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("misspelt") << "系统管里员" << false;
    }
    void gatingByRight()
    {
        QFETCH(QString, right);
        QFETCH(bool, administrator);
        session().CurrentUserID = QStringLiteral("u");
        session().CurrentUserRight = right;
        frmMain w;
        for (QAction *a : w.findChildren<QAction *>()) {
            const QString name = a->objectName();
            if (name.isEmpty() || name == QLatin1String("Login"))
                continue;
            const bool hidden = !administrator && AdminOnlyHidden.contains(name);
            const bool greyed = !administrator && AdminOnlyGreyed.contains(name);
            QVERIFY2(a->isVisible() == !hidden, qPrintable(name));
            if (!hidden)
                QVERIFY2(a->isEnabled() == !greyed, qPrintable(name));
        }
        for (const QString &name : AdminOnlyHidden + AdminOnlyGreyed)
            QVERIFY2(w.menuEntry(name), qPrintable(name));
        // What an ordinary user keeps.
        for (const char *name : {"chpwd", "addfl", "addny", "addsf", "addsy", "addqt", "addsr", "addcs", "kjhgz", "About", "help1",
                                 "bch", "nyflzx", "nypz", "jsq", "Exit", "hsz", "nsjh", "jrgz"}) {
            QVERIFY(w.menuEntry(name)->isVisible());
            QVERIFY(w.menuEntry(name)->isEnabled());
        }
    }

    void statusBar()
    {
        session().CurrentUserID = QStringLiteral(" ab ");
        session().CurrentUserRight = QStringLiteral("普通用户 ");
        Clock::setSource([] { return QDateTime(QDate(2026, 12, 12), QTime(9, 5, 7)); });
        frmMain w;
        QVERIFY(w.findChild<QStatusBar *>(QStringLiteral("sbStatusBar")));
        QCOMPARE(w.statusText(1), QStringLiteral("用户名称： ab      用户权限：普通用户 "));
        QCOMPARE(w.statusText(2), QStringLiteral("2026-12-12"));
        QCOMPARE(w.statusText(3), QStringLiteral("09:05:07"));
        QCOMPARE(w.statusText(4), frmMain::CreditLine);
        // The date and time follow the clock.
        Clock::setSource([] { return QDateTime(QDate(2026, 12, 13), QTime(0, 0, 1)); });
        QTRY_COMPARE_WITH_TIMEOUT(w.statusText(3), QStringLiteral("00:00:01"), 3000);
        QCOMPARE(w.statusText(2), QStringLiteral("2026-12-13"));
    }

    void companionProgramsFromTheProgramFolder_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("file");
        QTest::newRow("help") << "help1" << "/Help.exe";
        QTest::newRow("calculator") << "jsq" << "/calc.exe";
        QTest::newRow("cultivation") << "bch" << "/果树栽培技术.exe";
    }
    void companionProgramsFromTheProgramFolder()
    {
        QFETCH(QString, entry);
        QFETCH(QString, file);
        session().CurrentUserRight = OrdinaryRight;
        frmMain w;
        w.setProgramFolder(QStringLiteral("/opt/orchard"));
        w.menuEntry(entry)->trigger();
        QCOMPARE(ui->programsStarted, QStringList{QStringLiteral("/opt/orchard") + file});
        QVERIFY(ui->messages.isEmpty());
    }

    void missingCompanionIsReported()
    {
        QTemporaryDir empty;
        session().CurrentUserRight = AdministratorRight;
        frmMain w;
        w.setProgramFolder(empty.path());
        // The real start, through the Qt services, with a folder that holds no Help.exe.
        Ui::QtServices real;
        const QString error = real.startProgram(empty.path() + QStringLiteral("/Help.exe"), {});
        QVERIFY(!error.isEmpty());
        QVERIFY(error.contains(QStringLiteral("Help.exe")));
        ui->startFailure = error;
        w.menuEntry("help1")->trigger();
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->lastMessage().text, error);
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Critical);
        QVERIFY(w.menuEntry("jsq")->isEnabled());
    }

    void realStartOfAnExistingProgram()
    {
        QTemporaryDir folder;
        const QString script = folder.filePath(QStringLiteral("calc.exe"));
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Ui::QtServices real;
        QCOMPARE(real.startProgram(script, {}), QString());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder.filePath(QStringLiteral("started"))), 5000);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
