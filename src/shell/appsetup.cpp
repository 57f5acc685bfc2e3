#include "shell/appsetup.h"

#include "data/database.h"
#include "shell/logo.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QInputDialog>
#include <QSettings>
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

namespace {
const QString DatabaseOption = QStringLiteral("database");
}

void addDatabaseOption(QCommandLineParser &parser)
{
    parser.addOption({DatabaseOption,
                      QStringLiteral("使用指定的数据库：文件，或服务器上的数据库 postgresql://用户@主机:端口/数据库名。"),
                      QStringLiteral("FILE|URL")});
}

QString databaseLocation(const QCommandLineParser &parser)
{
    if (parser.isSet(DatabaseOption))
        return parser.value(DatabaseOption);
    const QString configured = QSettings(QStringLiteral("ZemvarOrchard"), QStringLiteral("ZemvarOrchard")).value(DatabaseOption).toString().trimmed();
    return configured.isEmpty() ? Database::defaultPath() : configured;
}

void askForServerPasswords()
{
    Database::setPasswordPrompt([](const QString &where, bool again) -> std::optional<QString> {
        bool ok = false;
        const QString label = again ? QStringLiteral("密码不对，请重新输入%1的密码：") : QStringLiteral("%1的密码：");
        const QString password = QInputDialog::getText(nullptr, QStringLiteral("连接数据库"), label.arg(where),
                                                       QLineEdit::Password, QString(), &ok);
        if (!ok)
            return std::nullopt;
        return password;
    });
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
