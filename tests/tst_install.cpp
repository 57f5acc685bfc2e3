// Installing into a temporary prefix with `cmake --install`: where the programs, the link, the desktop entry,
// the icons and the metainfo land, that they are valid, and that the installed program finds its companion
// programs in its own folder when started through the link.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

// QtTest runs these slots in declaration order after initTestCase has installed once into
// m_prefix, and every test reads that same tree; missingCompanionReported deletes calc.exe from
// it, so it has to stay last or the calc.exe rows of files and installedCompanionsStart would
// fail.
class TstInstall : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void files_data();
    void files();
    void linkInBin();
    void icons_data();
    void icons();
    void desktopEntry();
    void metainfo();
    void companionsFoundFromTheInstalledTree();
    void installedCompanionsStart_data();
    void installedCompanionsStart();
    void missingCompanionReported();

private:
    // exitCode stays -1 when run gives up, so checks against 0 or 1 fail and out is then empty.
    struct Run {
        int exitCode = -1;
        QString out;
    };
    static Run run(const QString &program, const QStringList &arguments);
    // Paths are relative to the prefix, e.g. "bin/zemvar-orchard" becomes
    // <prefix>/bin/zemvar-orchard.
    QString installed(const QString &path) const { return m_prefix.filePath(path); }

    // Created with the test object and removed with it, so each run installs into a fresh, empty
    // prefix.
    QTemporaryDir m_prefix;
};

namespace {
const QString ProgramFolder = QStringLiteral("lib/zemvar-orchard");
// The non-ASCII name makes sure file names and the --check-install lines, decoded as UTF-8 in run,
// compare exactly.
const QStringList Companions{QStringLiteral("Help.exe"), QStringLiteral("calc.exe"), QStringLiteral("果树栽培技术.exe")};
} // namespace

TstInstall::Run TstInstall::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Forces the offscreen platform so that GUI programs can start on a machine with no display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The installation check must work without any display, as over a remote shell.
    if (arguments.contains(QStringLiteral("--check-install"))) {
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    process.setProcessEnvironment(environment);
    // Merges stderr into stdout so that any diagnostic lands in out and shows up in a failure
    // message.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Run result;
    // 120000 ms is two minutes; a timeout or a crash returns the default Run with exitCode -1.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    // Reads only after the process has finished, so out holds the whole merged output.
    result.out = QString::fromUtf8(process.readAll());
    return result;
}

void TstInstall::initTestCase()
{
    const QString build = qEnvironmentVariable("ZEMVAR_PROGRAM_DIR");
    QVERIFY2(!build.isEmpty(), "ZEMVAR_PROGRAM_DIR names the build folder");
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    QVERIFY2(!cmake.isEmpty(), "cmake is on the PATH");
    // Runs cmake --install <build> --prefix <temporary folder>; if this fails, initTestCase fails
    // and no other test runs.
    const Run install = run(cmake, {QStringLiteral("--install"), build, QStringLiteral("--prefix"), m_prefix.path()});
    QVERIFY2(install.exitCode == 0, qPrintable(install.out));
}

void TstInstall::files_data()
{
    QTest::addColumn<QString>("path");
    // False for the desktop entry and the metainfo: those files must not carry the executable bit.
    QTest::addColumn<bool>("executable");

    QTest::newRow("program") << ProgramFolder + "/ZemvarOrchard" << true;
    for (const QString &companion : Companions)
        QTest::newRow(qPrintable(companion)) << ProgramFolder + '/' + companion << true;
    QTest::newRow("xls reading program") << ProgramFolder + "/zemvar-xls-reader" << true;
    QTest::newRow("desktop entry") << "share/applications/cn.lanshan.ZemvarOrchard.desktop" << false;
    QTest::newRow("metainfo") << "share/metainfo/cn.lanshan.ZemvarOrchard.metainfo.xml" << false;
}

void TstInstall::files()
{
    QFETCH(QString, path);
    QFETCH(bool, executable);
    const QFileInfo file(installed(path));
    QVERIFY2(file.isFile(), qPrintable(path));
    QCOMPARE(file.isExecutable(), executable);
}

void TstInstall::linkInBin()
{
    const QFileInfo link(installed(QStringLiteral("bin/zemvar-orchard")));
    // symLinkTarget gives the resolved absolute path, so the next line checks where the link
    // points, while readlink checks the stored text itself.
    QVERIFY(link.isSymLink());
    // Relative, so that the tree can be moved (and packaged) as a whole.
    QCOMPARE(QFile(link.filePath()).symLinkTarget(), installed(ProgramFolder + QStringLiteral("/ZemvarOrchard")));
    // readlink writes no terminating zero, so the length it returns is used; the one byte held
    // back keeps the buffer zero-ended. The expected text "../lib/zemvar-orchard/ZemvarOrchard" is
    // 35 bytes.
    char target[4096] = {};
    const ssize_t size = ::readlink(QFile::encodeName(link.filePath()).constData(), target, sizeof target - 1);
    QVERIFY(size > 0);
    QCOMPARE(QString::fromLocal8Bit(target, size), QStringLiteral("../") + ProgramFolder + QStringLiteral("/ZemvarOrchard"));
}

void TstInstall::icons_data()
{
    QTest::addColumn<int>("side");
    // Nine hicolor sizes, each row named by its number, e.g. "16".
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256, 512})
        QTest::newRow(qPrintable(QString::number(side))) << side;
}

void TstInstall::icons()
{
    QFETCH(int, side);
    const QString path = installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/cn.lanshan.ZemvarOrchard.png").arg(side));
    const QImage icon(path);
    QVERIFY2(!icon.isNull(), qPrintable(path));
    QCOMPARE(icon.size(), QSize(side, side));
    QVERIFY(icon.hasAlphaChannel());
    QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);                // rounded corners
    // For side 16 this samples pixel (8, 8); alpha runs from 0 to 255, so above 200 means nearly
    // opaque.
    QVERIFY(qAlpha(icon.pixel(side / 2, side / 2)) > 200); // the emblem itself
}

void TstInstall::desktopEntry()
{
    const QString path = installed(QStringLiteral("share/applications/cn.lanshan.ZemvarOrchard.desktop"));
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    QVERIFY2(!validator.isEmpty(), "desktop-file-validate (desktop-file-utils) is installed");
    const Run check = run(validator, {path});
    // The validator can print hints and still exit 0, so output must also be empty.
    QVERIFY2(check.exitCode == 0 && check.out.trimmed().isEmpty(), qPrintable(check.out));

    // The desktop entry is read as an INI file with QSettings.
    QSettings entry(path, QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    // What it starts and shows is installed.
    QVERIFY(QFileInfo(installed(QStringLiteral("bin/") + entry.value(QStringLiteral("Exec")).toString())).isExecutable());
    const QString icon = entry.value(QStringLiteral("Icon")).toString();
    // The Icon name is checked only at the 48x48 size.
    QVERIFY(QFileInfo::exists(installed(QStringLiteral("share/icons/hicolor/48x48/apps/%1.png").arg(icon))));
}

void TstInstall::metainfo()
{
    const QString path = installed(QStringLiteral("share/metainfo/cn.lanshan.ZemvarOrchard.metainfo.xml"));
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    QVERIFY2(!validator.isEmpty(), "appstreamcli (appstream) is installed");
    // --no-net keeps the validation from reaching the network.
    const Run check = run(validator, {QStringLiteral("validate"), QStringLiteral("--no-net"), path});
    QVERIFY2(check.exitCode == 0, qPrintable(check.out));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(file.readAll());
    QVERIFY(xml.contains(QStringLiteral("<release version=\"%1\"").arg(QStringLiteral("1.0.2"))));
    QVERIFY(xml.contains(QStringLiteral("<launchable type=\"desktop-id\">cn.lanshan.ZemvarOrchard.desktop</launchable>")));
}

void TstInstall::companionsFoundFromTheInstalledTree()
{
    // Started through the link in bin/, the program looks in its own folder, not in bin/.
    const Run check = run(installed(QStringLiteral("bin/zemvar-orchard")), {QStringLiteral("--check-install")});
    QVERIFY2(check.exitCode == 0, qPrintable(check.out));
    // Lines are matched whole, so the program must print exactly "name: absolute path" for each
    // program and "folder: ..." once.
    const QStringList lines = check.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(lines.contains(QStringLiteral("folder: ") + installed(ProgramFolder)));
    // Checks four programs: the three companions and the xls reader.
    for (const QString &program : Companions + QStringList{QStringLiteral("zemvar-xls-reader")})
        QVERIFY2(lines.contains(program + QStringLiteral(": ") + installed(ProgramFolder + '/' + program)),
                 qPrintable(check.out));
}

void TstInstall::installedCompanionsStart_data()
{
    QTest::addColumn<QString>("program");
    for (const QString &companion : Companions)
        QTest::newRow(qPrintable(companion)) << companion;
}

void TstInstall::installedCompanionsStart()
{
    QFETCH(QString, program);
    // Each companion is started directly from the program folder, not through the link.
    const Run started = run(installed(ProgramFolder + '/' + program), {QStringLiteral("--quit-after-show")});
    QVERIFY2(started.exitCode == 0, qPrintable(started.out));
    QVERIFY(started.out.contains(QStringLiteral("shown: yes")));
}

void TstInstall::missingCompanionReported()
{
    // The removal stays in the installed tree for the rest of the run; QFile::remove returns false
    // if the file is already gone.
    QVERIFY(QFile::remove(installed(ProgramFolder + QStringLiteral("/calc.exe"))));
    const Run check = run(installed(QStringLiteral("bin/zemvar-orchard")), {QStringLiteral("--check-install")});
    // Exit code 1, not just any nonzero code, is required when a companion is missing.
    QCOMPARE(check.exitCode, 1);
    QVERIFY2(check.out.split(QLatin1Char('\n')).contains(QStringLiteral("calc.exe: missing")), qPrintable(check.out));
}

QTEST_MAIN(TstInstall)
#include "tst_install.moc"
