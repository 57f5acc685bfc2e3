// The program on a PostgreSQL server across a network: a server in a network namespace of the benchmark's
// own, reached over a veth pair, first without any added delay (as fast as loopback) and then with 1 ms
// added on each end (a 2 ms round trip, a server in the next building). For each:
//   a save of a fertilizing record through the real entry form (the whole click, FakeUi answering),
//   opening the fertilizing list of 100,000 records (read, fill, first paint),
//   the list's name query (按园地名称),
//   the automatic backup a restore makes first, of the whole server database,
//   another computer's record shown in the open list (its commit until the list holds the record),
// each with the requests the program sent (the gateway's count) and the round trips seen on the wire (the
// client's messages that wait for the server, read from libpq's trace).
// Targets at 2 ms: save < 25 ms, list first paint < 0.5 s, notice < 0.2 s.
// Needs root, iproute2 and postgresql; without them it says why and measures nothing.
#include "benchnetwork.h"
#include "benchserver.h"
#include "browse/browseform.h"
#include "browse/browserefresh.h"
#include "browse/recordgridmodel.h"
#include "data/database.h"
#include "data/gateway.h"
#include "data/kinds.h"
#include "data/recordnotices.h"
#include "data/servernotices.h"
#include "entry/entryform.h"
#include "fakeui.h"
#include "maintenance/backup.h"
#include "rawsqlite.h"
#include "shell/appsetup.h"
#include "shell/clock.h"
#include "shell/session.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QTimer>
#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Rows = 100000;
constexpr int Every = 10;
constexpr int Saves = 20;
const QString PlotId = QStringLiteral("2024010100000011");
const QString FertilizerId = QStringLiteral("2024010100000022");

// When the last notice of another computer's fertilizing record reached the program, on runClock: stamped
// before the open list reads its records again.
QElapsedTimer runClock;
qint64 remoteHeardNs = -1;

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

QString load()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2)
                                          : QStringLiteral("?");
}

// The round trips on the wire: libpq's trace of the program's connection, counted by the client messages
// after which it waits for the server (a simple query, or the Sync that ends an extended one).
class Wire {
public:
    Wire() { attach(); }
    ~Wire() { detach(); }

    void attach()
    {
        m_file = std::tmpfile();
        m_connection = connection();
        if (m_connection && m_file) {
            PQtrace(m_connection, m_file);
            PQsetTraceFlags(m_connection, PQTRACE_SUPPRESS_TIMESTAMPS);
        }
    }
    void detach()
    {
        if (m_connection && connection() == m_connection)
            PQuntrace(m_connection);
        if (m_file)
            std::fclose(m_file);
        m_file = nullptr;
        m_connection = nullptr;
    }
    // Round trips since the last call.
    long trips()
    {
        if (!m_file)
            return -1;
        std::fflush(m_file);
        std::fseek(m_file, m_read, SEEK_SET);
        long count = 0;
        char line[4096];
        while (std::fgets(line, sizeof line, m_file)) {
            const QByteArray text(line);
            if (text.startsWith("F\t") && (text.contains("\tQuery\t") || text.contains("\tSync")))
                ++count;
        }
        m_read = std::ftell(m_file);
        std::fseek(m_file, 0, SEEK_END); // libpq writes on at the end
        return count;
    }

private:
    FILE *m_file = nullptr;
    PGconn *m_connection = nullptr;
    long m_read = 0;

    static PGconn *connection()
    {
        const QVariant handle = Database::connection().driver()->handle();
        const bool server = qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0;
        return server ? *static_cast<PGconn *const *>(handle.constData()) : nullptr;
    }
};

struct Figure {
    double ms = -1;
    double requests = -1;
    double trips = -1;
};

// Times work rounds times; the median time and the requests and trips of one round.
template <typename Work>
Figure measure(Wire &wire, int rounds, Work &&work)
{
    std::vector<double> times;
    qint64 requests = 0;
    long trips = 0;
    for (int round = 0; round < rounds; ++round) {
        const qint64 before = Module1::requestCount();
        wire.trips();
        QElapsedTimer t;
        t.start();
        const bool counted = work(t, &times);
        if (!counted)
            times.push_back(ms(t));
        requests += Module1::requestCount() - before;
        trips += wire.trips();
    }
    return {median(times), double(requests) / rounds, double(trips) / rounds};
}

// A fertilizing record for save n: quantity and remarks of its own, so that none is a duplicate.
void fillForm(Entry::EntryForm &form, int n)
{
    form.setFieldText(QStringLiteral("txtSL"), QString::number(10 + n % 50));
    form.setFieldText(QStringLiteral("ComDate"), QStringLiteral("2026-05-01"));
    form.setFieldText(QStringLiteral("txtMemo"), QStringLiteral("网络保存%1").arg(n));
}

// Another computer: a connection of its own that stores a fertilizing record as the program does and
// announces it.
class OtherComputer {
public:
    explicit OtherComputer(const QString &url)
        : m_connection(PQconnectdb(url.toUtf8().constData()))
    {
    }
    ~OtherComputer() { PQfinish(m_connection); }
    bool ok() const { return PQstatus(m_connection) == CONNECTION_OK; }

    // Writes record n up to its commit; commit() then sends the commit.
    bool write(int n)
    {
        const QByteArray id = QStringLiteral("2099%1").arg(n, 12, 10, QLatin1Char('0')).toUtf8();
        const QByteArray memo = QStringLiteral("别的电脑%1").arg(n).toUtf8();
        const std::vector<QByteArray> values{id, PlotId.toUtf8(), "东山甲号地1", "2.5", "红富士", "30", FertilizerId.toUtf8(),
                                             "尿素", "500", "2.4", "1200", "12", "28.8", "2026-05-02", memo};
        std::vector<const char *> pointers;
        for (const QByteArray &v : values)
            pointers.push_back(v.constData());
        const std::string insert = BenchServer::numbered(Kinds::info(Kind::SF).insertRow);
        const char *notice[] = {"duzudo_records", "SF"};
        return command(PQexec(m_connection, "BEGIN"))
               && command(PQexecParams(m_connection, insert.c_str(), int(pointers.size()), nullptr, pointers.data(),
                                       nullptr, nullptr, 0))
               && command(PQexecParams(m_connection, "select pg_notify($1, $2)", 2, nullptr, notice, nullptr, nullptr, 0));
    }
    bool commit() { return command(PQexec(m_connection, "COMMIT")); }

private:
    PGconn *m_connection;
    static bool command(PGresult *result)
    {
        const ExecStatusType status = PQresultStatus(result);
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok)
            std::fprintf(stderr, "other computer: %s", PQresultErrorMessage(result));
        PQclear(result);
        return ok;
    }
};

struct Pass {
    double roundTrip = -1;
    double heard = -1; // of the notice's time: until the program had the notice
    Figure save, list, query, backup, notice;
    bool correct = true;
};

Pass measurePass(BenchNetwork &network, FakeUi &ui, int *saved, int *othersWritten)
{
    Pass pass;
    Wire wire;
    // The round trip as the program sees it: the smallest statement there is.
    pass.roundTrip = measure(wire, 21, [](QElapsedTimer &, std::vector<double> *) {
                         Module1::ExecuteSQL(QStringLiteral("select 1"));
                         return false;
                     }).ms;

    {
        Entry::EntryForm form(Kind::SF);
        // The first saves prepare the statements the later ones reuse.
        for (int i = 0; i < 3; ++i) {
            fillForm(form, (*saved)++);
            form.save();
        }
        pass.save = measure(wire, Saves, [&](QElapsedTimer &t, std::vector<double> *) {
            fillForm(form, (*saved)++);
            ui.messages.clear();
            t.restart();
            form.save();
            if (ui.messageTexts() != QStringList{QStringLiteral("保存成功！")}) {
                std::fprintf(stderr, "save: %s\n", qPrintable(ui.messageTexts().join(QLatin1Char('|'))));
                pass.correct = false;
            }
            return false;
        });
    }

    int shown = 0;
    pass.list = measure(wire, 3, [&](QElapsedTimer &, std::vector<double> *) {
        BrowseForm *form = BrowseForm::showForm(Kind::SF);
        form->grab();
        shown = form->gridModel()->rowCount();
        form->unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return false;
    });
    if (shown < Rows)
        pass.correct = false;

    BrowseForm *form = BrowseForm::showForm(Kind::SF);
    form->grab();
    int found = 0;
    pass.query = measure(wire, 3, [&](QElapsedTimer &t, std::vector<double> *) {
        form->option(1)->click();
        form->Text1->setText(QStringLiteral("甲号"));
        t.restart();
        form->CmdCheck->click();
        form->grab();
        found = form->gridModel()->rowCount();
        return false;
    });
    if (found < Rows / Every)
        pass.correct = false;
    form->CmdCheckAll->click();
    form->grab();

    // Another computer's record, from its commit until the open list holds it.
    OtherComputer other(network.url());
    std::vector<double> heard;
    pass.notice = measure(wire, 5, [&](QElapsedTimer &t, std::vector<double> *times) {
        const int before = form->gridModel()->rowCount();
        if (!other.ok() || !other.write((*othersWritten)++)) {
            pass.correct = false;
            return false;
        }
        QCoreApplication::processEvents();
        remoteHeardNs = -1;
        t.restart();
        const qint64 committing = runClock.nsecsElapsed();
        other.commit();
        // Woken every millisecond at least, so that the wait is seen to its end.
        QTimer tick;
        tick.start(1);
        QElapsedTimer limit;
        limit.start();
        while (form->gridModel()->rowCount() == before && limit.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        form->grab();
        times->push_back(ms(t));
        if (remoteHeardNs >= 0)
            heard.push_back(double(remoteHeardNs - committing) / 1e6);
        if (form->gridModel()->rowCount() == before)
            pass.correct = false;
        return true;
    });
    pass.heard = median(heard);
    form->unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The automatic backup a restore makes before it replaces anything: the whole server database copied
    // into a file.
    QStringList made;
    pass.backup = measure(wire, 2, [&](QElapsedTimer &, std::vector<double> *) {
        const Backup::Outcome outcome = Backup::safetyBackupThen(
            Database::path(), Backup::BeforeRestoreLabel, QStringLiteral("没有备份："),
            [](const QString &) { return QString(); });
        if (!outcome.ok()) {
            std::fprintf(stderr, "backup: %s\n", qPrintable(outcome.error));
            pass.correct = false;
        }
        made << outcome.path;
        return false;
    });
    for (const QString &file : std::as_const(made))
        QFile::remove(file);
    return pass;
}

void printFigure(const char *name, const Figure &f, const char *target)
{
    const QByteArray shown = QString::fromUtf8(name).leftJustified(46).toUtf8();
    std::printf("  %s %9.1f ms  %6.1f requests  %6.1f round trips  %s\n", shown.constData(), f.ms, f.requests, f.trips,
                target);
}

void printPass(const char *title, const Pass &p, bool withTargets)
{
    std::printf("%s (round trip of \"select 1\": %.2f ms; load %s):\n", title, p.roundTrip, qPrintable(load()));
    printFigure("save of a fertilizing record (whole click):", p.save, withTargets ? "(target < 25 ms)" : "");
    printFigure("open the list of 100,000 (first paint):", p.list, withTargets ? "(target < 500 ms)" : "");
    printFigure("name query 按园地名称 \"甲号\":", p.query, "");
    printFigure("another computer's record shown in the list:", p.notice, withTargets ? "(target < 200 ms)" : "");
    std::printf("    of which until the program had the notice: %.1f ms (the rest: the list reading its records)\n",
                p.heard);
    printFigure("a restore's automatic backup:", p.backup, "");
    if (!p.correct)
        std::printf("  SOMETHING WENT WRONG in this pass (see the messages above)\n");
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppSetup::configureApplication(app);
    FakeUi ui;
    session().CurrentUserRight = AdministratorRight;
    session().CurrentUserID = QStringLiteral("admin");
    // Connected before the lists follow the notices, so that the stamp comes before their reading.
    runClock.start();
    QObject::connect(&RecordNotices::instance(), &RecordNotices::recordsChanged, &app,
                     [](Kind kind, RecordNotices::Change change) {
                         if (kind == Kind::SF && change == RecordNotices::Change::Remote && remoteHeardNs < 0)
                             remoteHeardNs = runClock.nsecsElapsed();
                     });
    BrowseRefresh::followRecordChanges();
    qint64 tick = 0;
    Clock::setSource([&tick] { return QDateTime(QDate(2030, 1, 1), QTime(0, 0)).addSecs(tick++); });

    BenchNetwork network(1.0);
    if (!network.unavailable().isEmpty()) {
        std::printf("server_network: not measured: %s\n", qPrintable(network.unavailable()));
        std::printf("targets met: no (not measured)\n");
        return 0;
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Duzudo.db"));
    if (!Database::open(file).ok)
        return 1;
    Database::close();
    fillFertilizing(file, Rows, Every);
    // Backups of a server database go to the user's data folder: a folder of the run's own.
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());

    const QString opened = BenchServer::open(network.url());
    if (!opened.isEmpty() || !BenchServer::copyTable(file, QStringLiteral("sfb"))) {
        std::printf("server_network: the server database could not be filled: %s\n", qPrintable(opened));
        std::printf("targets met: no\n");
        return 1;
    }
    // The plot and the fertilizer the records copy, for the entry form to offer.
    Module1::ExecuteCommand(Kinds::info(Kind::YD).insertRow,
                            {PlotId, QStringLiteral("东山甲号地1"), 2.5, QStringLiteral("沙壤土"), QStringLiteral("红富士"),
                             30.0, 12.5, 375.0, 800.0, QStringLiteral("2025-03-09"), QString()});
    Module1::ExecuteCommand(Kinds::info(Kind::FL).insertRow,
                            {FertilizerId, QStringLiteral("尿素"), QStringLiteral("无机肥料"), QStringLiteral("山东"), 500.0,
                             2.4, 1200.0, QStringLiteral("农资店"), QStringLiteral("2025-04-02"), QString()});

    std::printf("server_network: %d fertilizing records on PostgreSQL at %s, the delay made by %s\n", Rows,
                qPrintable(Database::displayName()),
                network.delayMethod() == QLatin1String("netem")
                    ? "netem on both ends of the link"
                    : "the benchmark's relay on its end of the link (this kernel has no netem)");
    int saved = 0;
    int others = 0;
    network.setDelay(0);
    const Pass fast = measurePass(network, ui, &saved, &others);
    printPass("no added delay (veth, as fast as loopback)", fast, false);
    network.setDelay(1.0);
    const Pass slow = measurePass(network, ui, &saved, &others);
    printPass("1 ms added on each end (2 ms round trip)", slow, true);

    const bool met = fast.correct && slow.correct && slow.save.ms < 25 && slow.list.ms < 500 && slow.notice.ms < 200;
    std::printf("targets met: %s\n", met ? "yes" : "no");
    Database::close();
    return 0;
}
