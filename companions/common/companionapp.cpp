#include "companionapp.h"

#include "readerwindow.h"
#include "shell/appsetup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

namespace Companion {

void setUp(QApplication &app, const QString &applicationName, const QString &displayName)
{
    AppSetup::configureApplication(app);
    QApplication::setApplicationName(applicationName);
    QApplication::setApplicationDisplayName(displayName);
}

int run(QApplication &app, QWidget &window, const SelfCheck &selfCheck)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QApplication::applicationDisplayName());
    parser.addHelpOption();
    const QCommandLineOption quitAfterShow(QStringLiteral("quit-after-show"),
                                           QStringLiteral("显示窗口后立即退出（用于检查程序能否启动）。"));
    parser.addOption(quitAfterShow);
    parser.process(app);

    window.show();
    if (parser.isSet(quitAfterShow)) {
        QTimer::singleShot(0, &app, [&window, selfCheck] {
            const QStringList problems = selfCheck ? selfCheck() : QStringList();
            const bool shown = window.isVisible() && window.windowHandle() != nullptr;
            QTextStream out(stdout);
            out << "window: " << window.objectName() << '\n'
                << "title: " << window.windowTitle() << '\n'
                << "shown: " << (shown ? "yes" : "no") << '\n';
            for (const QString &problem : problems)
                out << "problem: " << problem << '\n';
            out.flush();
            QApplication::exit(shown && problems.isEmpty() ? 0 : 1);
        });
    }
    return app.exec();
}

int runReader(int &argc, char **argv, const Book &book)
{
    QApplication app(argc, argv);
    setUp(app, book.applicationName, book.title);
    ReaderWindow window(book.contentsPath, book.title);
    window.setObjectName(book.windowName);
    return run(app, window, [&window] { return window.missingPages(); });
}

} // namespace Companion
