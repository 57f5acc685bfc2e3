// The fertilizing browse form (浏览施肥信息) over 100,000 and 1,000,000 records: its first paint, a jump to
// the last row, a jump to the middle right after opening and again once the list has read its page keys in
// the background (with how long that pass took and its longest slice), the name query 按园地名称 "甲号" (one record in ten), and the process's
// peak memory. The list reads a count and a page; the figure "whole list read" is what opening cost before
// the list was paged (every row through the gateway), measured in the same run for comparison.
// Targets (1,000,000 records): first paint < 300 ms, jump to the end < 100 ms, jump to the middle after the
// background pass < 100 ms, its longest slice < 20 ms, peak < 120 MB; 100,000 records:
// first paint no slower than the whole read, the name query < 50 ms.
// --scattered: dates scattered over the order of entry. --postgresql [URL]: the same on that server database
// (without a URL, a throwaway cluster), the rows copied there and emptied again at the end.
#include "benchserver.h"
#include "benchtiming.h"
#include "browse/browseform.h"
#include "browse/recordgridmodel.h"
#include "data/browsekinds.h"
#include "data/database.h"
#include "data/gateway.h"
#include "data/keypager.h"
#include "data/kinds.h"
#include "fakeui.h"
#include "rawsqlite.h"
#include "shell/appsetup.h"
#include "shell/session.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>

namespace {

void closeForm(BrowseForm *form)
{
    form->unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct Figures {
    double wholeRead = 0, firstPaint = 0, toEnd = 0, toMiddle = 0, nameQuery = 0, peak = 0;
    double pass = 0, longestSlice = 0, toMiddleAfterPass = 0;
    int rows = 0, lastRowOk = 0, found = 0, slices = 0, middleOk = 0;
};

// Times on the open database (either engine).
Figures measure(int expectedRows)
{
    Figures f;
    constexpr int Rounds = 3;
    const QString loadQuery = Kinds::info(Kind::SF).browseLoad;
    resetPeak();
    // Before paging: every row of the list read through the gateway before the first paint.
    if (expectedRows <= 100000)
        f.wholeRead = best(Rounds, [&] { Module1::ExecuteSQL(loadQuery); });
    f.firstPaint = best(Rounds, [&] {
        BrowseForm *form = BrowseForm::showForm(Kind::SF);
        form->grab();
        f.rows = form->gridModel()->rowCount();
        closeForm(form);
    });
    const std::optional<RecordSet> last = Module1::ExecuteSQL(
        QStringLiteral("select sfID from sfb order by sfdate desc, sfID desc limit 1"));
    double toEnd = 1e300, toMiddle = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        BrowseForm *form = BrowseForm::showForm(Kind::SF);
        form->grab();
        toEnd = std::min(toEnd, best(1, [&] {
                             form->msgList->scrollToBottom();
                             form->grab();
                         }));
        f.lastRowOk = last && form->gridModel()->cellText(f.rows - 1, 0) == last->text(0, 0);
        closeForm(form);
        form = BrowseForm::showForm(Kind::SF);
        form->grab();
        toMiddle = std::min(toMiddle, best(1, [&] {
                                form->msgList->scrollTo(form->msgList->model()->index(f.rows / 2, 1),
                                                        QAbstractItemView::PositionAtCenter);
                                form->grab();
                            }));
        closeForm(form);
    }
    f.toEnd = toEnd;
    f.toMiddle = toMiddle;

    // The page keys read in the background, the event loop running as it does while the user looks.
    const std::optional<RecordSet> middle = Module1::ExecuteSQL(
        QStringLiteral("select sfID from sfb order by sfdate, sfID limit 1 offset ?"), {f.rows / 2});
    double toMiddleAfterPass = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        BrowseForm *form = BrowseForm::showForm(Kind::SF);
        form->grab();
        KeyPager *pager = form->gridModel()->pager();
        const double pass = best(1, [&] {
            while (pager->fillingAnchors())
                QCoreApplication::processEvents();
        });
        if (round == 0) {
            f.pass = pass;
            f.slices = pager->reads().anchorSlices;
        }
        f.longestSlice = std::max(f.longestSlice, pager->reads().longestSliceMs);
        toMiddleAfterPass = std::min(toMiddleAfterPass, best(1, [&] {
                                         form->msgList->scrollTo(form->msgList->model()->index(f.rows / 2, 1),
                                                                 QAbstractItemView::PositionAtCenter);
                                         form->grab();
                                     }));
        f.middleOk = pager->anchorsComplete() && middle && form->gridModel()->cellText(f.rows / 2, 0) == middle->text(0, 0);
        closeForm(form);
    }
    f.toMiddleAfterPass = toMiddleAfterPass;

    BrowseForm *form = BrowseForm::showForm(Kind::SF);
    form->grab();
    form->option(1)->click();
    form->Text1->setText(QStringLiteral("甲号"));
    f.nameQuery = best(Rounds, [&] {
        form->CmdCheck->click();
        form->grab();
        f.found = form->gridModel()->rowCount();
    });
    closeForm(form);
    f.peak = peakMb();
    return f;
}

// The plans the engine makes for a page after a key and for a page from the end.
void printPlans()
{
    const QString after = QStringLiteral("select * from sfb where sfdate is not null and (sfdate, sfID) > (?, ?) order by sfdate, sfID limit ?");
    const QString end = QStringLiteral("select * from sfb where sfdate is not null order by sfdate desc, sfID desc limit ?");
    const bool server = Database::engine() == Database::Engine::PostgreSQL;
    QSqlDatabase db = Database::connection();
    for (const QString &sql : {after, end}) {
        QSqlQuery query(db);
        QString text = (server ? QStringLiteral("explain ") : QStringLiteral("explain query plan ")) + sql;
        if (server) {
            int n = 0;
            QString numbered;
            for (QChar c : text)
                numbered += c == QLatin1Char('?') ? QStringLiteral("$%1").arg(++n) : QString(c);
            text = QStringLiteral("prepare plan_check as ") + numbered;
            query.exec(QStringLiteral("deallocate all"));
            if (!query.exec(text))
                continue;
            query.exec(sql.contains(QLatin1Char('>')) ? QStringLiteral("explain execute plan_check('2020-01-01', '2025000000000000', 200)")
                                                      : QStringLiteral("explain execute plan_check(200)"));
        } else {
            query.prepare(text);
            int n = int(sql.count(QLatin1Char('?')));
            for (int i = 0; i < n; ++i)
                query.bindValue(i, i == n - 1 ? QVariant(200) : QVariant(QStringLiteral("2020-01-01")));
            query.exec();
        }
        std::printf("  plan: %s\n", qPrintable(sql.left(90)));
        while (query.next())
            std::printf("    %s\n", qPrintable(query.value(server ? 0 : 3).toString()));
    }
}

bool report(const char *engine, int rows, const Figures &f, bool scattered)
{
    const bool million = rows >= 1000000;
    std::printf("\n%s, %d records (dates %s), load %s\n", engine, rows, scattered ? "scattered" : "rising",
                qPrintable(machineLoad()));
    if (f.wholeRead > 0)
        std::printf("  whole list read (as before paging): %8.1f ms\n", f.wholeRead);
    std::printf("  first paint:                        %8.1f ms  (%d rows)%s\n", f.firstPaint, f.rows,
                million ? "  (target < 300 ms)" : f.wholeRead > 0 ? "  (target: no slower than the whole read)" : "");
    std::printf("  jump to the last row:               %8.1f ms  (last row %s)%s\n", f.toEnd,
                f.lastRowOk ? "right" : "WRONG", million ? "  (target < 100 ms)" : "");
    std::printf("  jump to the middle, right after open: %6.1f ms\n", f.toMiddle);
    std::printf("  page keys read in the background:   %8.1f ms  (%d slices, longest %.1f ms)%s\n", f.pass, f.slices,
                f.longestSlice, million ? "  (target: slice < 20 ms)" : "");
    std::printf("  jump to the middle, after the pass: %8.1f ms  (middle row %s)%s\n", f.toMiddleAfterPass,
                f.middleOk ? "right" : "WRONG", million ? "  (target < 100 ms)" : "");
    std::printf("  name query 按园地名称 \"甲号\":        %8.1f ms  (%d rows)%s\n", f.nameQuery, f.found,
                million ? "" : "  (target < 50 ms)");
    std::printf("  peak memory (VmHWM):                %8.1f MB%s\n", f.peak, million ? "  (target < 120 MB)" : "");
    bool ok = f.rows == rows && f.lastRowOk && f.middleOk && f.found == rows / 10;
    if (million)
        ok = ok && f.firstPaint < 300 && f.toEnd < 100 && f.toMiddleAfterPass < 100 && f.longestSlice < 20 && f.peak < 120;
    else
        ok = ok && f.firstPaint <= f.wholeRead && f.nameQuery < 50;
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppSetup::configureApplication(app);
    const std::optional<QString> server = BenchServer::urlArgument();
    const bool scattered = QCoreApplication::arguments().contains(QStringLiteral("--scattered"));
    FakeUi ui;
    session().CurrentUserRight = AdministratorRight;
    bool ok = true;
    for (int rows : {100000, 1000000}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Duzudo.db"));
        if (!Database::open(path).ok)
            return 1;
        Database::close();
        fillFertilizing(path, rows, 10, scattered);
        if (!Database::open(path).ok)
            return 1;
        if (rows >= 1000000)
            printPlans();
        ok = report("SQLite", rows, measure(rows), scattered) && ok;
        Database::close();
        if (server) {
            const QString refused = BenchServer::open(*server);
            if (!refused.isEmpty() || !BenchServer::copyTable(path, QStringLiteral("sfb"))) {
                std::printf("\nPostgreSQL: not measured: %s\n", qPrintable(refused));
                ok = false;
                Database::close();
                continue;
            }
            if (rows >= 1000000)
                printPlans();
            ok = report("PostgreSQL", rows, measure(rows), scattered) && ok;
            BenchServer::empty({QStringLiteral("sfb")});
            Database::close();
        }
    }
    for (const QString &m : ui.messageTexts())
        std::printf("message: %s\n", qPrintable(m));
    std::printf("targets met: %s\n", ok ? "yes" : "no");
    return ok ? 0 : 2;
}
