// Every window fits a laptop's screen of 1366 × 768 with a task bar below (1366 × 728 usable), title bar and
// all, and its grids show whole columns while there is room for them.
#include "data/kinds.h"
#include "formtest.h"
#include "harvest/harvestwindows.h"
#include "recordfixture.h"
#include "shell/appsetup.h"
#include "shell/frmmain.h"
#include "shell/session.h"
#include "shell/windowcaptions.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The usable part of the screen the test runs on (the offscreen screen is made this size below).
const QRect Usable(0, 0, 1366, 728);
// What a desktop's window manager adds around a window: a title bar above, thin borders elsewhere.
constexpr int TitleBar = 37;
constexpr int Border = 4;

QString describe(const QWidget *w)
{
    return QStringLiteral("%1 (%2) at %3,%4 %5×%6")
        .arg(w->objectName(), w->windowTitle())
        .arg(w->x())
        .arg(w->y())
        .arg(w->width())
        .arg(w->height());
}

// What a column needs: its header, and its rows in view.
int needOf(QTableView *grid, int column)
{
    return qMax(grid->horizontalHeader()->sectionSizeHint(column), static_cast<QAbstractItemView *>(grid)->sizeHintForColumn(column));
}

} // namespace

class TestWindowsFit : public FormTest {
    Q_OBJECT

    // Records enough of everything that every window has rows to show, with names as long as they come.
    void fillRecords()
    {
        const QString plotName = QStringLiteral("东坡老果园一号地块");
        for (int i = 0; i < 40; ++i) {
            const QString plot = QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0'));
            RecordFixture::insert(*db, Kind::YD, plot,
                                  {{"ydName", plotName + QString::number(i)}, {"ydmz", 12.5}, {"ydpz", QStringLiteral("红富士")},
                                   {"ydsl", 480}, {"yddate", QStringLiteral("2015-03-12")}});
            RecordFixture::insert(*db, Kind::CS, QStringLiteral("C%1").arg(i),
                                  {{"csydid", plot}, {"csydName", plotName + QString::number(i)}, {"csydmz", 12.5},
                                   {"cspz", QStringLiteral("红富士")}, {"csydsl", 480},
                                   {"cscode", QStringLiteral("%1%2-20260915-01").arg(plotName).arg(i)},
                                   {"csdate", QStringLiteral("2026-09-15")}, {"cssl", 12345.5}, {"csdj", QStringLiteral("一级")},
                                   {"csry", QStringLiteral("张三、李四、王五")}, {"csmemo", QStringLiteral("晴天采收，果面光洁")}});
            RecordFixture::insert(*db, Kind::SR, QStringLiteral("S%1").arg(i),
                                  {{"srydid", plot}, {"srydName", plotName + QString::number(i)}, {"srname", QStringLiteral("苹果")},
                                   {"srje", 1234567.89}, {"srdate", QStringLiteral("2026-10-01")}});
            RecordFixture::insert(*db, Kind::GR, QStringLiteral("G%1").arg(i),
                                  {{"grName", QStringLiteral("工人%1").arg(i)}, {"grdh", QStringLiteral("13800000000")},
                                   {"grrgz", 150}, {"grzt", QStringLiteral("在职")}, {"grdate", QStringLiteral("2026-01-01")}});
        }
        RecordFixture::insert(*db, Kind::FL, QStringLiteral("F1"),
                              {{"flName", QStringLiteral("硫酸钾复合肥")}, {"flzl", QStringLiteral("无机肥料")}, {"flsl", 10},
                               {"fldate", QDate(2026, 3, 1)}});
        RecordFixture::insert(*db, Kind::NY, QStringLiteral("N1"),
                              {{"nyName", QStringLiteral("吡虫啉")}, {"nyzl", QStringLiteral("杀虫剂")}, {"nysl", 10},
                               {"nydate", QDate(2026, 3, 1)}});
    }

    // Checks the window's frame on the usable area, its smallest size, and its grids; "" when all is well.
    static QString misfit(QWidget *w)
    {
        QApplication::processEvents(); // the grids fit their columns once laid out
        const QString name = describe(w);
        if (w->isMaximized()) {
            // The window manager puts a maximised window on the usable area; its size is the program's.
            if (w->width() > Usable.width() || w->height() > Usable.height())
                return QStringLiteral("maximised beyond the usable area: ") + name;
        } else {
            // A window first shown where it was placed keeps its own top-left there and gets its title bar
            // above it (as an X11 window manager does; the offscreen screen draws no frame of its own).
            const QRect frame = w->geometry().adjusted(-Border, -TitleBar, Border, Border);
            if (frame.top() < Usable.top())
                return QStringLiteral("title bar above the screen: ") + name;
            if (!Usable.contains(frame))
                return QStringLiteral("frame beyond the usable area: ") + name;
        }
        const QSize smallest = w->minimumSize().expandedTo(w->minimumSizeHint());
        if (smallest.width() + 2 * Border > Usable.width() || smallest.height() + TitleBar + Border > Usable.height())
            return QStringLiteral("smallest size %1×%2 beyond the usable area: ").arg(smallest.width()).arg(smallest.height()) + name;
        const QSize room(Usable.width() - 2 * Border, Usable.height() - TitleBar - Border);
        // Within a few pixels: window managers' frames differ.
        const bool usesRoom = w->isMaximized() || (w->width() >= room.width() - 16 && w->height() >= room.height() - 16);
        for (QTableView *grid : w->findChildren<QTableView *>()) {
            if (!grid->isVisible() || !grid->model())
                continue;
            QHeaderView *header = grid->horizontalHeader();
            const int room = grid->viewport()->width();
            int total = 0;
            int last = -1;
            for (int c = 0; c < header->count(); ++c)
                if (!header->isSectionHidden(c) && header->sectionSize(c) > 0) {
                    total += header->sectionSize(c);
                    if (last < 0 || header->visualIndex(c) > header->visualIndex(last))
                        last = c;
                }
            for (int c = 0; c < header->count(); ++c) {
                if (header->isSectionHidden(c) || header->sectionSize(c) == 0)
                    continue;
                const int need = needOf(grid, c);
                const QString column = QStringLiteral("%1 column %2 “%3”: %4 wide, needs %5")
                                           .arg(grid->objectName())
                                           .arg(c)
                                           .arg(grid->model()->headerData(c, Qt::Horizontal).toString())
                                           .arg(header->sectionSize(c))
                                           .arg(need);
                // A very long text may be cut; anything that fits in most of the grid is not.
                if (header->sectionSize(c) < need && need <= room * 3 / 5)
                    return QStringLiteral("cut while there is room: ") + column + QStringLiteral(" in ") + name;
                // Columns wider than they need push others out of sight.
                if (total > room && c != last && header->sectionSize(c) > need + 4)
                    return QStringLiteral("wider than needed while others are out of sight: ") + column
                           + QStringLiteral(" in ") + name;
            }
            if (!usesRoom && grid->horizontalScrollBar()->isVisible())
                return QStringLiteral("%1 scrolls sideways while the screen has room: ").arg(grid->objectName()) + name;
            if (!usesRoom && grid->verticalScrollBar()->isVisible())
                return QStringLiteral("%1 cuts rows while the screen has room: ").arg(grid->objectName()) + name;
        }
        return {};
    }

    // The window's caption as the history names it.
    static QString captionMismatch(QWidget *w, const QString &menuCaption)
    {
        const QString caption = WindowCaptions::caption(w->objectName());
        if (w->windowTitle().startsWith(caption) || caption == menuCaption)
            return {};
        return QStringLiteral("%1 is captioned “%2”, the history calls it “%3”")
            .arg(w->objectName(), w->windowTitle(), caption);
    }

    // Runs what opens windows and checks each: those run modally as they are run, the others once shown.
    QStringList openAndCheck(const std::function<void()> &open, const QString &menuCaption = {})
    {
        QStringList faults;
        QStringList opened;
        const QList<QWidget *> before = QApplication::topLevelWidgets();
        ui->onDialog = [&](QDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog))
                faults << QStringLiteral("not shown: ") + dialog->objectName();
            opened << dialog->objectName();
            const QString fault = misfit(dialog);
            if (!fault.isEmpty())
                faults << fault;
            const QString caption = captionMismatch(dialog, menuCaption);
            if (!caption.isEmpty())
                faults << caption;
            dialog->hide();
            return int(QDialog::Rejected);
        };
        open();
        ui->onDialog = {};
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (before.contains(w) || !w->isVisible() || qobject_cast<frmMain *>(w))
                continue;
            QTest::qWaitForWindowExposed(w);
            opened << w->objectName();
            const QString fault = misfit(w);
            if (!fault.isEmpty())
                faults << fault;
            const QString caption = captionMismatch(w, menuCaption);
            if (!caption.isEmpty())
                faults << caption;
            w->close();
        }
        if (opened.isEmpty())
            faults << QStringLiteral("no window opened; said: ") + ui->messageTexts().join(QLatin1Char('\n'));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return faults;
    }

private slots:
    void init()
    {
        FormTest::init();
        session().CurrentUserID = QStringLiteral("admin");
        session().CurrentUserRight = AdministratorRight;
        fillRecords();
    }
    void cleanup() { FormTest::cleanup(); }

    void screenIsALaptops()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), Usable);
    }

    // Each menu entry that opens a window of the program.
    void menuWindowsFit_data()
    {
        QTest::addColumn<QString>("entry");
        const QStringList companions{"Login", "Exit", "help1", "jsq", "bch", "jrgz"};
        TestDatabase database;
        FakeUi fake;
        frmMain main;
        for (QAction *action : main.findChildren<QAction *>()) {
            const QString name = action->objectName();
            if (name.isEmpty() || action->isSeparator() || action->menu() || companions.contains(name))
                continue;
            QTest::newRow(qPrintable(name + QLatin1Char(' ') + action->text())) << name;
        }
    }
    void menuWindowsFit()
    {
        QFETCH(QString, entry);
        frmMain main;
        main.setGeometry(Usable); // as the program shows it: maximised
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QAction *action = main.menuEntry(entry);
        QVERIFY(action);
        const QStringList faults = openAndCheck([action] { action->trigger(); }, action->text());
        // The browse forms keep their design's column widths for now (their own test holds them to it).
        if (entry.startsWith(QLatin1String("result")) && faults.size() == 1
            && faults.first().startsWith(QLatin1String("cut while there is room")))
            QEXPECT_FAIL("", "browse forms keep their design's column widths", Continue);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The trace sheet of a lot, opened over the window the lot was found in.
    void traceSheetFits()
    {
        frmMain main;
        main.setGeometry(Usable);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const QStringList faults = openAndCheck([&main] { Harvest::showTrace(&main, QStringLiteral("C1")); });
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

// The offscreen screen is made a laptop's size, less its task bar, before the application starts.
int main(int argc, char **argv)
{
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(config));
    file.write(QByteArrayLiteral("{\"windowFrameMargins\": false, \"screens\": [{\"name\": \"laptop\", \"x\": 0, \"y\": 0, "
                                 "\"width\": 1366, \"height\": 728, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, "
                                 "\"dpr\": 1}]}"));
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    QApplication app(argc, argv);
    AppSetup::configureApplication(app); // the program's fonts: widths are measured in them
    TestWindowsFit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windows_fit.moc"
