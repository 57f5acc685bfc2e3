#include "shell/appsetup.h"

#include "shell/logo.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace AppSetup {

void configureApplication(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("ZemvarOrchard"));
    QApplication::setApplicationDisplayName(QString());
    QApplication::setApplicationVersion(QStringLiteral("1.0.2"));
    // Ties the windows to the installed desktop entry and gives them the program's emblem.
    QGuiApplication::setDesktopFileName(QStringLiteral("cn.lanshan.ZemvarOrchard"));
    QApplication::setWindowIcon(Logo::icon());
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString &name : {QStringLiteral("qtbase_zh_CN"), QStringLiteral("qt_zh_CN")}) {
        auto *translator = new QTranslator(&app);
        if (translator->load(name, folder))
            QApplication::installTranslator(translator);
        else
            delete translator;
    }

    // "宋体"/"SimSun" have no alias on Linux desktops: resolve them to a Song (Ming) face.
    const QStringList song{QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN"),
                           QStringLiteral("AR PL UMing TW")};
    QFont::insertSubstitutions(QStringLiteral("宋体"), song);
    QFont::insertSubstitutions(QStringLiteral("SimSun"), song);

    QFont font = app.font();
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("AR PL UMing CN"), font.family()});
    font.setPointSize(10);
    app.setFont(font);
}

QFont songFont(int pointSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("AR PL UMing CN")});
    font.setPointSize(pointSize);
    return font;
}

} // namespace AppSetup
