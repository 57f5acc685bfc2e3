#include "data/database.h"
#include "data/gateway.h"
#include "help/installcheck.h"
#include "plan/planwindows.h"
#include "plan/reminders.h"
#include "shell/appsetup.h"
#include "shell/frmmain.h"
#include "shell/session.h"
#include "shell/startprobe.h"
#include "shell/uiservices.h"
#include "users/frmfirstadmin.h"
#include "users/frmlogin.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // The installation check prints and exits; it needs no display.
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--check-install") == 0) {
            QCoreApplication core(argc, argv);
            QTextStream out(stdout);
            return InstallCheck::check(QCoreApplication::applicationDirPath(), out) ? 0 : 1;
        }
    }

    QApplication app(argc, argv);
    AppSetup::configureApplication(app);
    Ui::reportDatabaseFailures();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("岚杉果园管理软件"));
    parser.addHelpOption();
    AppSetup::addDatabaseOption(parser);
    // Handled above; listed here for --help.
    parser.addOption(QCommandLineOption(QStringLiteral("check-install"),
                                        QStringLiteral("检查帮助菜单启动的程序是否在程序目录中，然后退出。")));
    parser.addVersionOption();
    parser.process(app);

    AppSetup::askForServerPasswords();
    const Database::OpenResult opened = Database::open(AppSetup::databaseLocation(parser));
    if (!opened.ok) {
        Ui::message(nullptr, opened.error, Ui::Icon::Critical);
        return 1;
    }
    if (!opened.upgrades.isEmpty())
        Ui::message(nullptr,
                    QStringLiteral("数据库已升级到新版本：\n%1\n\n升级前的数据已备份到：\n%2")
                        .arg(opened.upgrades.join(QLatin1Char('\n')), QDir::toNativeSeparators(opened.backupPath)),
                    Ui::Icon::Information);
    // The copy made before the upgrade is a backup like any other: the day's panel counts from it.
    if (!opened.upgrades.isEmpty() && !opened.backupPath.isEmpty())
        Reminders::noteBackup(QFileInfo(opened.backupPath).lastModified());

    // A database without any account asks for its first administrator.
    const auto users = Module1::ExecuteSQL(QStringLiteral("select count(*) from \"User\""));
    if (!users)
        return 1;
    if (users->number(0, 0) == 0) {
        frmFirstAdmin first;
        if (first.exec() != QDialog::Accepted)
            return 0;
    }

    // The session can end under the main window (a restore took the account away or changed its right):
    // the windows close and the login window comes again.
    constexpr int LoginAgain = 0x4C4F47; // "LOG"
    QObject::connect(&SessionNotices::instance(), &SessionNotices::loginRequired, &app,
                     [] { QApplication::exit(LoginAgain); }, Qt::QueuedConnection);
    int code = 0;
    do {
        frmLogin login;
        StartProbe::closeWhenShown(&login);
        if (login.exec() != QDialog::Accepted)
            break;
        frmMain main;
        // Without a window manager "maximised" means nothing: start at the whole available screen as well.
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            main.setGeometry(screen->availableGeometry());
        Plan::installTodayPanel(main);
        main.showMaximized();
        code = app.exec();
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window != &main)
                window->close();
    } while (code == LoginAgain);
    // A proper close folds the log into the file and clears the mark of an open database.
    Database::close();
    return code == LoginAgain ? 0 : code;
}
