// The About box: reading registry values, finding and starting the system-information program, its texts,
// its buttons and keys, and the help menu entries that open the About box and the reference windows.
#include "fakeui.h"
#include "help/frmabout.h"
#include "help/registry.h"
#include "shell/frmmain.h"
#include "testdatabase.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace Registry;

class TstAbout : public QObject {
    Q_OBJECT
private slots:
    void getKeyValue_data();
    void getKeyValue();
    void startSysInfo_data();
    void startSysInfo();
    void machineRegistryNamesTheFirstProgramFound_data();
    void machineRegistryNamesTheFirstProgramFound();
    void texts_data();
    void texts();
    void look();
    void closes_data();
    void closes();
    void centredOnTheMainWindow();
    void sysInfoButtonStartsTheProgram();
    void helpMenuOpensModally_data();
    void helpMenuOpensModally();
};

namespace {
const QString KeyName = QStringLiteral("SOFTWARE\\Test\\Key");
const QString ValueName = QStringLiteral("Value");

QByteArray bytes(const char *data, int size)
{
    return QByteArray(data, size);
}
} // namespace

void TstAbout::getKeyValue_data()
{
    QTest::addColumn<bool>("keyExists");
    QTest::addColumn<uint>("granted");
    QTest::addColumn<bool>("valueExists");
    QTest::addColumn<uint>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("value"); // KeyVal afterwards; it holds "before" on entry

    const uint all = KEY_ALL_ACCESS;
    QTest::newRow("string") << true << all << true << uint(REG_SZ) << bytes("/usr/bin/hardinfo\0", 18) << true
                            << "/usr/bin/hardinfo";
    QTest::newRow("string cut at the first zero byte")
        << true << all << true << uint(REG_SZ) << bytes("abc\0def\0", 8) << true << "abc";
    QTest::newRow("string without a zero byte") << true << all << true << uint(REG_SZ) << bytes("abc", 3) << true
                                                << "abc";
    QTest::newRow("empty string") << true << all << true << uint(REG_SZ) << bytes("\0", 1) << true << "";
    QTest::newRow("Chinese string") << true << all << true << uint(REG_SZ) << QStringLiteral("系统信息").toUtf8()
                                    << true << "系统信息";
    QTest::newRow("string filling the buffer")
        << true << all << true << uint(REG_SZ) << QByteArray(1024, 'a') << true << QString(1024, QLatin1Char('a'));
    QTest::newRow("over-long data") << true << all << true << uint(REG_SZ) << QByteArray(1025, 'a') << false << "";
    QTest::newRow("number") << true << all << true << uint(REG_DWORD) << bytes("\x02\x01\0\0", 4) << true << "258";
    QTest::newRow("number with zero bytes inside")
        << true << all << true << uint(REG_DWORD) << bytes("\0\0\0\x01", 4) << true << "16777216";
    QTest::newRow("number with small bytes")
        << true << all << true << uint(REG_DWORD) << bytes("\x0b\x0a\0\0", 4) << true << "2571";
    QTest::newRow("number zero") << true << all << true << uint(REG_DWORD) << bytes("\0\0\0\0", 4) << true << "0";
    QTest::newRow("largest number") << true << all << true << uint(REG_DWORD) << bytes("\xff\xff\xff\xff", 4)
                                    << true << "4294967295";
    QTest::newRow("number of the wrong size") << true << all << true << uint(REG_DWORD) << bytes("\x01\x02", 2)
                                              << false << "";
    QTest::newRow("other type leaves the value")
        << true << all << true << uint(REG_BINARY) << bytes("xyz", 3) << true << "before";
    QTest::newRow("missing key") << false << all << false << 0u << QByteArray() << false << "";
    QTest::newRow("missing value") << true << all << false << 0u << QByteArray() << false << "";
    QTest::newRow("read-only access") << true << uint(KEY_READ) << true << uint(REG_SZ) << bytes("x\0", 2) << false
                                      << "";
    QTest::newRow("access just enough") << true << uint(GetKeyValueAccess) << true << uint(REG_SZ)
                                        << bytes("x\0", 2) << true << "x";
}

void TstAbout::getKeyValue()
{
    QFETCH(bool, keyExists);
    QFETCH(uint, granted);
    QFETCH(bool, valueExists);
    QFETCH(uint, type);
    QFETCH(QByteArray, data);
    QFETCH(bool, ok);
    QFETCH(QString, value);

    MemoryRegistry registry;
    if (keyExists) {
        registry.setValue(HKEY_LOCAL_MACHINE, KeyName, QStringLiteral("Other"), REG_SZ, "other");
        registry.setGrantedAccess(HKEY_LOCAL_MACHINE, KeyName, granted);
    }
    if (valueExists)
        registry.setValue(HKEY_LOCAL_MACHINE, KeyName, ValueName, type, data);

    QString KeyVal = QStringLiteral("before");
    QCOMPARE(GetKeyValue(registry, HKEY_LOCAL_MACHINE, KeyName, ValueName, KeyVal), ok);
    QCOMPARE(KeyVal, value);
    QCOMPARE(registry.openCount(), 0); // the key is closed on every path
}

void TstAbout::startSysInfo_data()
{
    QTest::addColumn<bool>("firstKey");     // PATH under the first key names a program
    QTest::addColumn<bool>("secondKey");    // MSINFO under the second key names a folder
    QTest::addColumn<bool>("programThere"); // MSINFO32.EXE is in that folder
    QTest::addColumn<uint>("granted");
    QTest::addColumn<bool>("startFails");
    QTest::addColumn<QString>("started"); // "first", "second" or "" (the message)
    QTest::addColumn<int>("keysOpened");

    const uint all = KEY_ALL_ACCESS;
    QTest::newRow("first key") << true << false << false << all << false << "first" << 1;
    QTest::newRow("first key wins over the second") << true << true << true << all << false << "first" << 1;
    QTest::newRow("second key with the program") << false << true << true << all << false << "second" << 2;
    QTest::newRow("second key without the program") << false << true << false << all << false << "" << 2;
    QTest::newRow("neither key") << false << false << false << all << false << "" << 2;
    QTest::newRow("only read access") << true << true << true << uint(KEY_READ) << false << "" << 2;
    QTest::newRow("the program does not start") << true << false << false << all << true << "" << 1;
}

void TstAbout::startSysInfo()
{
    QFETCH(bool, firstKey);
    QFETCH(bool, secondKey);
    QFETCH(bool, programThere);
    QFETCH(uint, granted);
    QFETCH(bool, startFails);
    QFETCH(QString, started);
    QFETCH(int, keysOpened);

    QTemporaryDir folder;
    const QString firstProgram = folder.filePath(QStringLiteral("sysinfo"));
    const QString secondProgram = folder.filePath(QStringLiteral("MSINFO32.EXE"));
    if (programThere) {
        QFile file(secondProgram);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    MemoryRegistry registry;
    if (firstKey) {
        registry.setString(HKEY_LOCAL_MACHINE, SystemInformationKey, QStringLiteral("PATH"), firstProgram);
        registry.setGrantedAccess(HKEY_LOCAL_MACHINE, SystemInformationKey, granted);
    }
    if (secondKey) {
        registry.setString(HKEY_LOCAL_MACHINE, SharedToolsLocationKey, QStringLiteral("MSINFO"), folder.path());
        registry.setGrantedAccess(HKEY_LOCAL_MACHINE, SharedToolsLocationKey, granted);
    }

    FakeUi ui;
    if (startFails)
        ui.startFailure = QStringLiteral("cannot start");
    frmAbout about;
    about.setRegistry(&registry);
    about.StartSysInfo();

    const QString machine = QString::number(HKEY_LOCAL_MACHINE, 16) + QLatin1Char('\\');
    const QStringList keys{machine + SystemInformationKey, machine + SharedToolsLocationKey};
    QCOMPARE(registry.opened, keys.mid(0, keysOpened));
    QCOMPARE(registry.openCount(), 0);
    if (started.isEmpty()) {
        QCOMPARE(ui.messages.size(), 1);
        QCOMPARE(ui.lastMessage().text, QStringLiteral("System Information Is Unavailable At This Time"));
        QCOMPARE(ui.lastMessage().icon, Ui::Icon::None);
        QCOMPARE(ui.lastMessage().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        if (!startFails)
            QVERIFY(ui.programsStarted.isEmpty());
    } else {
        QVERIFY(ui.messages.isEmpty());
        QCOMPARE(ui.programsStarted, QStringList{started == QLatin1String("first") ? firstProgram : secondProgram});
    }
}

void TstAbout::machineRegistryNamesTheFirstProgramFound_data()
{
    QTest::addColumn<QStringList>("executables");
    QTest::addColumn<QStringList>("plainFiles");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one program") << QStringList{"kinfocenter"} << QStringList{} << "kinfocenter";
    QTest::newRow("the preferred of two") << QStringList{"kinfocenter", "hardinfo"} << QStringList{} << "hardinfo";
    QTest::newRow("a file that cannot run is passed over")
        << QStringList{"lshw-gtk"} << QStringList{"hardinfo"} << "lshw-gtk";
    QTest::newRow("none") << QStringList{"unrelated"} << QStringList{} << "";
}

void TstAbout::machineRegistryNamesTheFirstProgramFound()
{
    QFETCH(QStringList, executables);
    QFETCH(QStringList, plainFiles);
    QFETCH(QString, expected);

    QTemporaryDir folder;
    for (const QString &name : executables + plainFiles) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        if (executables.contains(name))
            file.setPermissions(file.permissions() | QFile::ExeOwner);
    }
    const auto registry = systemRegistry({folder.path()});
    QString path;
    const bool found = GetKeyValue(*registry, HKEY_LOCAL_MACHINE, SystemInformationKey, QStringLiteral("PATH"), path);
    QCOMPARE(found, !expected.isEmpty());
    QCOMPARE(path, expected.isEmpty() ? QString() : folder.filePath(expected));
    QString other;
    QVERIFY(!GetKeyValue(*registry, HKEY_LOCAL_MACHINE, SharedToolsLocationKey, QStringLiteral("MSINFO"), other));
}

void TstAbout::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    QTest::newRow("series") << "lblSeries" << "岚杉软件园系列软件";
    QTest::newRow("product") << "lblTitle" << "岚杉果园管理软件";
    QTest::newRow("edition") << "lblEdition" << "（单机版）";
    QTest::newRow("version") << "lblVersion" << "版    本: 1.0.2";
    QTest::newRow("warning heading") << "lblWarningTitle" << "警告";
    QTest::newRow("OK") << "cmdOK" << "确定 (&O)";
    QTest::newRow("system information") << "cmdSysInfo" << "系统信息 (&S)";
}

void TstAbout::texts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    frmAbout about;
    QWidget *widget = about.findChild<QWidget *>(name);
    QVERIFY2(widget, qPrintable(name));
    if (auto *label = qobject_cast<QLabel *>(widget))
        QCOMPARE(label->text(), text);
    else
        QCOMPARE(qobject_cast<QPushButton *>(widget)->text(), text);
}

void TstAbout::look()
{
    frmAbout about;
    QCOMPARE(about.objectName(), QStringLiteral("frmAbout"));
    QCOMPARE(about.windowTitle(), QStringLiteral("About..."));
    QVERIFY(!(about.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(about.minimumSize(), about.maximumSize()); // a fixed border

    for (const char *name : {"lblSeries", "lblTitle", "lblEdition"}) {
        auto *label = about.findChild<QLabel *>(QString::fromLatin1(name));
        QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
    }
    auto *title = about.findChild<QLabel *>(QStringLiteral("lblTitle"));
    QVERIFY(title->font().bold());
    QVERIFY(title->font().pointSize() > about.font().pointSize());
    QCOMPARE(about.findChild<QLabel *>(QStringLiteral("lblWarningTitle"))->font().pointSize(), 12);
    QVERIFY(about.findChild<QLabel *>(QStringLiteral("lblDisclaimer"))->text().contains(QStringLiteral("复制")));
    QVERIFY(about.findChild<QLabel *>(QStringLiteral("lblDeveloper"))->text().contains(QStringLiteral("岚杉软件园")));

    // The panel holds the emblem and three credit lines.
    QWidget *panel = about.findChild<QWidget *>(QStringLiteral("picPanel"));
    QVERIFY(panel);
    QVERIFY(!about.findChild<QLabel *>(QStringLiteral("picIcon"))->pixmap().isNull());
    for (const char *name : {"lblCredit1", "lblCredit2", "lblCredit3"}) {
        auto *credit = panel->findChild<QLabel *>(QString::fromLatin1(name));
        QVERIFY2(credit && !credit->text().isEmpty(), name);
    }

    // Two rules lie above the buttons.
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    auto *ok = about.findChild<QPushButton *>(QStringLiteral("cmdOK"));
    for (const char *name : {"Line1", "Line2"}) {
        auto *line = about.findChild<QFrame *>(QString::fromLatin1(name));
        QVERIFY2(line && line->frameShape() == QFrame::HLine, name);
        QVERIFY(line->geometry().bottom() < ok->geometry().top());
    }
    QVERIFY(ok->isDefault());
}

void TstAbout::closes_data()
{
    QTest::addColumn<int>("key"); // 0: click cmdOK

    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
    QTest::newRow("click") << 0;
}

void TstAbout::closes()
{
    QFETCH(int, key);
    frmAbout about;
    about.show();
    QVERIFY(QTest::qWaitForWindowActive(&about));
    if (key)
        QTest::keyClick(&about, Qt::Key(key));
    else
        QTest::mouseClick(about.findChild<QPushButton *>(QStringLiteral("cmdOK")), Qt::LeftButton);
    QVERIFY(!about.isVisible());
}

void TstAbout::centredOnTheMainWindow()
{
    QWidget main;
    main.setGeometry(60, 40, 900, 640);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    frmAbout about(&main);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    const QPoint offset = about.frameGeometry().center() - main.frameGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 2, qPrintable(QStringLiteral("off by %1,%2").arg(offset.x()).arg(offset.y())));
}

void TstAbout::sysInfoButtonStartsTheProgram()
{
    MemoryRegistry registry;
    registry.setString(HKEY_LOCAL_MACHINE, SystemInformationKey, QStringLiteral("PATH"), QStringLiteral("/opt/info"));
    FakeUi ui;
    frmAbout about;
    about.setRegistry(&registry);
    QTest::mouseClick(about.findChild<QPushButton *>(QStringLiteral("cmdSysInfo")), Qt::LeftButton);
    QCOMPARE(ui.programsStarted, QStringList{QStringLiteral("/opt/info")});
}

void TstAbout::helpMenuOpensModally_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("window");

    QTest::newRow("About") << "About" << "frmAbout";
    QTest::newRow("nypz") << "nypz" << "frmNYPZ";
    QTest::newRow("nyflzx") << "nyflzx" << "frmZDYD";
}

void TstAbout::helpMenuOpensModally()
{
    QFETCH(QString, menu);
    QFETCH(QString, window);
    TestDatabase db;
    FakeUi ui;
    frmMain main;
    QWidget *parent = nullptr;
    ui.onDialog = [&](QDialog *dialog) {
        parent = dialog->parentWidget();
        return int(QDialog::Accepted);
    };
    for (int time = 0; time < 2; ++time) // each time a fresh window
        main.menuEntry(menu)->trigger();
    QCOMPARE(ui.dialogsRun, (QStringList{window, window}));
    QCOMPARE(parent, &main);
}

QTEST_MAIN(TstAbout)
#include "tst_about.moc"
