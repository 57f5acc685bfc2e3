// From the command to the login window: the built program is started many times on a database made once
// beforehand (so the first start's making of the database is not counted), taking turns with a bare Qt
// program that shows a dialog. Both run on the offscreen platform and say "shown" on standard output once
// their window is painted (the program does so under ZEMVAR_MEASURE_START, then closes its login window as
// with 取消 and ends as a user would end it). The time counts from just before the process is started to
// that line. The bare dialog runs twice over: as this benchmark started with --bare-dialog, a program
// loading the same libraries as ZemvarOrchard, so that the ratio is that of what the program does before
// its login window; and as bench_startup_dialog, linked with Qt Widgets alone, which adds the loading of
// the program's libraries (PostgreSQL's client and its TLS and Kerberos libraries, Qt Charts, printing).
// Prints the medians and their ratios. Target: the program within 1.25x of the bare dialog of the same
// libraries. Exits 2 when it is missed.
#include "data/database.h"
#include "data/gateway.h"
#include "users/password.h"
#include "bare/baredialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int Rounds = 25;
constexpr double Target = 1.25;

// Milliseconds from the start of the process to its "shown", or a negative number when it never came.
double timeStart(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // Qt's warnings come on the same channel; only a line "shown" counts.
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    process.start(program, arguments);
    QByteArray out;
    double ms = -1;
    while (ms < 0 && t.elapsed() < 20000 && process.waitForReadyRead(20000)) {
        out += process.readAll();
        if (out.startsWith("shown\n") || out.contains("\nshown\n"))
            ms = double(t.nsecsElapsed()) / 1e6;
    }
    if (!process.waitForFinished(20000))
        process.kill();
    if (ms < 0 || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s did not show its window and end: exit %d\n%s\n", qPrintable(program),
                     process.exitCode(), (out + process.readAll()).constData());
        return -1;
    }
    return ms;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--bare-dialog") == 0)
        return BareDialog::run(argc, argv);
    QCoreApplication app(argc, argv);
    const QString folder = qEnvironmentVariableIsSet("ZEMVAR_PROGRAM_DIR") ? qEnvironmentVariable("ZEMVAR_PROGRAM_DIR")
                                                                           : QCoreApplication::applicationDirPath();
    const QString program = folder + QStringLiteral("/ZemvarOrchard");
    const QString self = QCoreApplication::applicationFilePath();
    const QString bare = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_startup_dialog");
    for (const QString &file : {program, bare})
        if (!QFileInfo(file).isExecutable()) {
            std::fprintf(stderr, "not found: %s\n", qPrintable(file));
            return 1;
        }

    // A home of their own, so that no settings of the user's are read; the database made once, with an
    // account, so that the login window (not the first administrator's) comes.
    QTemporaryDir home;
    const QString database = home.filePath(QStringLiteral("Duzudo.db"));
    if (const Database::OpenResult opened = Database::open(database); !opened.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.error));
        return 1;
    }
    if (!Module1::ExecuteCommand(QStringLiteral("insert into \"User\" values (?, ?, ?, ?)"),
                                 {QStringLiteral("管理员"), Password::hash(QStringLiteral("123")), QStringLiteral("管理员"),
                                  QStringLiteral("2026-01-01 08:00:00")}))
        return 1;
    Database::close();
    Database::releaseFileLock(); // the program takes it

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("ZEMVAR_MEASURE_START"), QStringLiteral("1"));
    const QStringList arguments{QStringLiteral("--database"), database};

    // One start of each first: the files they read are then in the page cache for every counted start.
    const QStringList bareArguments{QStringLiteral("--bare-dialog")};
    if (timeStart(program, arguments, environment) < 0 || timeStart(self, bareArguments, environment) < 0
        || timeStart(bare, {}, environment) < 0)
        return 1;
    std::vector<double> programMs, sameMs, bareMs;
    for (int round = 0; round < Rounds; ++round) {
        const double p = timeStart(program, arguments, environment);
        const double s = timeStart(self, bareArguments, environment);
        const double b = timeStart(bare, {}, environment);
        if (p < 0 || s < 0 || b < 0)
            return 1;
        programMs.push_back(p);
        sameMs.push_back(s);
        bareMs.push_back(b);
    }

    double load[1] = {0};
    getloadavg(load, 1);
    const auto fastest = [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); };
    const double ratio = median(programMs) / median(sameMs);
    std::printf("starts of each, taking turns:                  %d\n", Rounds);
    std::printf("bare Qt dialog, the program's libraries:       %7.1f ms  (fastest %.1f ms)\n", median(sameMs), fastest(sameMs));
    std::printf("bare Qt dialog, Qt Widgets alone:              %7.1f ms  (fastest %.1f ms)\n", median(bareMs), fastest(bareMs));
    std::printf("ZemvarOrchard to its login window:             %7.1f ms  (fastest %.1f ms)\n", median(programMs),
                fastest(programMs));
    std::printf("program / bare dialog, the same libraries:     %7.2fx  (target <= %.2fx)\n", ratio, Target);
    std::printf("program / bare dialog of Qt Widgets alone:     %7.2fx\n", median(programMs) / median(bareMs));
    std::printf("load average while measuring:                  %7.2f\n", load[0]);
    const bool met = ratio <= Target;
    std::printf("targets met: %s\n", met ? "yes" : "no");
    return met ? 0 : 2;
}
