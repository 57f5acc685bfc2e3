// Data initialisation: the ticked record tables are emptied, all or nothing, after the question and an
// automatic backup; the accounts are never touched.
#include "data/database.h"
#include "formtest.h"
#include "maintenance/backup.h"
#include "maintenance/frmdatacancel.h"
#include "maintenance/tables.h"
#include "maintenancetest.h"
#include "shell/clock.h"
#include "testdatabase.h"
#include "testserver.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <numeric>

using namespace MaintenanceTest;

namespace {
// Compared whole against the first message, so any change to the window's question must be made
// here too.
const QString Question = QStringLiteral("初始化选定表将要删除表的所有数据，是否真的要进行？");
// The completion message may have the backup path after it, so most checks only test that it
// starts with this text; it must match exactly only when no box is ticked and no backup is made.
const QString Done = QStringLiteral("数据初始化已完成!");
// Expected name of the automatic backup under the clock fixed in init(); the date at its front
// comes from that clock, so changing either one breaks every backup check. A second backup on the
// same day gets " (2)" before ".db".
const QString BackupFile = QStringLiteral("2024-05-01初始化前备份卡Duzudo.db");
// Listed in check box order: box n empties RecordTables[n - 1], so box 4 empties "sfb" and box 7
// empties "srb". initialise() relies on this order when it maps ticked boxes to tables.
const QStringList RecordTables{"ydb", "flb", "nyb", "sfb", "syb", "qtb", "srb"};
// Every record table gets this many rows before a run, so a kept table counts 3 and an emptied one
// counts 0.
constexpr int RowsEach = 3;

} // namespace

// The db, ui, child<>() and showActive() members used here come from FormTest; each test starts
// from FormTest::init() with an empty database.
class TestDataInit : public FormTest {
    Q_OBJECT
private:

    // Also puts two rows into "User", so a test can show that the account table survives while
    // every record table holds rows.
    void fillEveryTable()
    {
        for (const QString &table : RecordTables)
            addRows(*db, table, RowsEach);
        addRows(*db, QStringLiteral("User"), 2);
    }
    // Ticks boxes by their 1-based number through the object names Check1..Check7; an empty list
    // ticks nothing, and a box that is already ticked stays ticked.
    void tick(frmDataCancel &window, const QList<int> &boxes)
    {
        for (int box : boxes)
            child<QCheckBox>(&window, QStringLiteral("Check%1").arg(box))->setChecked(true);
    }
    // Decides where the backup lands and how failedBackupStopsTheDeletion and wholeOrNotAtAll
    // provoke their failures.
    static bool onServer() { return TestServer::wanted(); }
    // Where the automatic backup goes: beside the database file; for a database on a server, the user's
    // data folder, which init() puts into the test's temporary folder.
    QString folder() const { return onServer() ? Backup::automaticFolder(db->path()) : db->folder(); }
    // Full path of a file inside the backup folder, used to look for the expected backup.
    QString inFolder(const QString &name) const { return QDir(folder()).filePath(name); }

private slots:
    void init()
    {
        // The base init runs first so that db exists before db->folder() is read below.
        FormTest::init();
        if (onServer())
            qputenv("XDG_DATA_HOME", QFile::encodeName(db->folder()));
        // Every run sees 2024-05-01 09:00, which gives the date at the front of BackupFile.
        Clock::setSource([] { return QDateTime(QDate(2024, 5, 1), QTime(9, 0)); });
    }

    void windowLooksAsDesigned()
    {
        frmDataCancel window;
        QCOMPARE(window.windowTitle(), QStringLiteral("数据初始化"));
        auto *warning = child<QLabel>(&window, QStringLiteral("Label1"));
        QCOMPARE(warning->text(), QStringLiteral("警告：数据初始化将删除选定表的所有数据，数据将不可恢复。"));
        QCOMPARE(warning->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(warning->font().pointSizeF(), 10.5);
        // Box i shows the caption of recordTables()[i - 1], starts unticked, and sits in Frame1
        // for boxes 1–3 and in Frame2 for boxes 4–7.
        for (int i = 1; i <= 7; ++i) {
            auto *box = child<QCheckBox>(&window, QStringLiteral("Check%1").arg(i));
            QCOMPARE(box->text(), MaintenanceTables::recordTables()[i - 1].caption);
            QVERIFY(!box->isChecked());
            QCOMPARE(box->parentWidget()->objectName(), QString::fromLatin1(i <= 3 ? "Frame1" : "Frame2"));
        }
        QVERIFY(child<QProgressBar>(&window, QStringLiteral("ProgressBar1"))->isHidden());
        // It says which database it would empty, below the buttons.
        auto *line = child<QLabel>(&window, QStringLiteral("lblDatabase"));
        QCOMPARE(line->toolTip(), QStringLiteral("数据库：") + Database::displayName());
        // The database line must sit wholly below Command1 and still inside the window, or it
        // would be cut off.
        QVERIFY(line->geometry().top() >= child<QPushButton>(&window, QStringLiteral("Command1"))->geometry().bottom());
        QVERIFY(line->geometry().bottom() < window.height());

        // Enter starts nothing unless the button has the focus; Esc closes the window.
        showActive(&window);
        child<QCheckBox>(&window, QStringLiteral("Check1"))->setFocus();
        // With a check box focused, Return must raise no message, so the deletion question does
        // not open.
        QTest::keyClick(&window, Qt::Key_Return);
        QCOMPARE(ui->messages.size(), 0);
        child<QPushButton>(&window, QStringLiteral("Command1"))->setFocus();
        // The fake ui answers the coming question with No, so the question is shown but nothing is
        // deleted.
        ui->answers.enqueue(QMessageBox::No);
        QTest::keyClick(&window, Qt::Key_Return);
        QCOMPARE(ui->messageTexts(), QStringList{Question});
        // Esc closes the dialog as Rejected.
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Rejected));
    }

    void initialise_data()
    {
        // Each row lists the box numbers to tick. "none" shows that a run with nothing ticked
        // still steps the bar and reports completion, but makes no backup.
        QTest::addColumn<QList<int>>("boxes");
        QTest::newRow("none") << QList<int>{};
        QTest::newRow("fertilizing only") << QList<int>{4};
        QTest::newRow("plots only") << QList<int>{1};
        QTest::newRow("all seven") << QList<int>{1, 2, 3, 4, 5, 6, 7};
    }
    void initialise()
    {
        QFETCH(QList<int>, boxes);
        fillEveryTable();
        // Snapshot of the accounts in insertion order; the same query after the run must return
        // identical rows.
        const QList<QVariantList> accounts = db->rows(QStringLiteral("select * from \"User\" order by %1").arg(Database::insertionOrder()));
        frmDataCancel window;
        tick(window, boxes);
        auto *bar = child<QProgressBar>(&window, QStringLiteral("ProgressBar1"));
        // Records every value the bar takes during the run.
        QSignalSpy steps(bar, &QProgressBar::valueChanged);
        ui->answers.enqueue(QMessageBox::Yes);
        window.Command1_Click();

        // Table i belongs to box i + 1: it is empty if that box was ticked and still holds
        // RowsEach rows if it was not.
        for (int i = 0; i < RecordTables.size(); ++i)
            QCOMPARE(db->count(RecordTables[i]), boxes.contains(i + 1) ? 0 : RowsEach);
        QCOMPARE(db->rows(QStringLiteral("select * from \"User\" order by %1").arg(Database::insertionOrder())), accounts);

        // Exactly two messages: the question, then the completion notice with an exclamation icon;
        // any error would add a third.
        QCOMPARE(ui->messages.size(), 2);
        QCOMPARE(ui->messages[0].text, Question);
        QCOMPARE(ui->messages[0].icon, Ui::Icon::Question);
        QCOMPARE(ui->messages[1].icon, Ui::Icon::Exclamation);
        QVERIFY(ui->messages[1].text.startsWith(Done));
        // The bar ran up to its last step and is hidden and back at its start again.
        QCOMPARE(bar->maximum(), 200);
        QList<int> shown;
        for (const QList<QVariant> &step : steps)
            shown << step.at(0).toInt();
        // The last value is the reset to 0; once it is removed, the remaining values must be
        // exactly 0, 1, …, 200.
        QCOMPARE(shown.last(), 0);
        shown.removeLast();
        QList<int> everyStep(201);
        std::iota(everyStep.begin(), everyStep.end(), 0);
        QCOMPARE(shown, everyStep);
        QVERIFY(bar->isHidden());
        QCOMPARE(bar->value(), bar->minimum());

        // With no box ticked, no backup file is made and the completion message has no path after
        // it.
        if (boxes.isEmpty()) {
            QCOMPARE(ui->messages[1].text, Done);
            QVERIFY(!QFileInfo::exists(inFolder(BackupFile)));
            return;
        }
        // The data as it was is in the backup the message names.
        QVERIFY2(ui->messages[1].text.contains(QDir::toNativeSeparators(inFolder(BackupFile))),
                 qPrintable(ui->messages[1].text));
        // The backup is opened directly. Every record table in it, ticked or not, holds RowsEach
        // rows, so the copy was taken before any deletion.
        RawConnection saved(inFolder(BackupFile));
        QCOMPARE(saved.integrity(), QStringLiteral("ok"));
        for (const QString &table : RecordTables)
            QCOMPARE(saved.count(table), RowsEach);
        // The ticks survive the run, so the same choice can be repeated.
        for (int box : boxes)
            QVERIFY(child<QCheckBox>(&window, QStringLiteral("Check%1").arg(box))->isChecked());
    }

    // The open lists of the emptied tables show them empty; no other list opens.
    void openListsShowTheEmptiedTables()
    {
        fillEveryTable();
        // Opens the SF and YD lists before the run. Box 4 empties sfb, so the SF list must show 0
        // rows while the YD list keeps RowsEach. The expected open() order is YD before SF, the
        // reverse of the order given here.
        OpenLists lists{Kind::SF, Kind::YD};
        frmDataCancel window;
        tick(window, {4});
        ui->answers.enqueue(QMessageBox::Yes);
        window.Command1_Click();
        QCOMPARE(OpenLists::rows(Kind::SF), 0);
        QCOMPARE(OpenLists::rows(Kind::YD), RowsEach);
        QCOMPARE(OpenLists::open(), (QList<Kind>{Kind::YD, Kind::SF}));
    }

    void answerNoDeletesNothing()
    {
        fillEveryTable();
        frmDataCancel window;
        tick(window, {1, 2, 3, 4, 5, 6, 7});
        auto *bar = child<QProgressBar>(&window, QStringLiteral("ProgressBar1"));
        QSignalSpy steps(bar, &QProgressBar::valueChanged);
        // With No as the answer, only the question appears, every table keeps its rows, and the
        // bar never emits a value.
        ui->answers.enqueue(QMessageBox::No);
        window.Command1_Click();
        QCOMPARE(ui->messageTexts(), QStringList{Question});
        for (const QString &table : RecordTables)
            QCOMPARE(db->count(table), RowsEach);
        QVERIFY(bar->isHidden());
        QCOMPARE(steps.size(), 0);
        // Filters on the text shared by all backup names, so no backup at all may exist, numbered
        // or not.
        QCOMPARE(allFiles(folder()).filter(QStringLiteral("备份卡")), QStringList());
    }

    // Without a backup nothing is deleted. A file name too long for a backup's name to be made stops it.
    // On a server the backup's folder is taken by a file.
    void failedBackupStopsTheDeletion()
    {
        if (onServer()) {
            // A plain file is created at the path of the folder that holds the default database,
            // so nothing can be created beneath it.
            QFile taken(QFileInfo(Database::defaultPath()).absolutePath());
            QVERIFY(taken.open(QIODevice::WriteOnly));
        } else {
            // The database file itself can be made with this 230-letter name, but the longer
            // backup name built from it cannot.
            const QString longName = inFolder(QString(230, QLatin1Char('o')) + QStringLiteral(".db"));
            // The test database is reopened under the long name so that the backup name is derived
            // from it.
            Database::close();
            QVERIFY(Database::open(longName).ok);
        }
        addRows(*db, QStringLiteral("sfb"), RowsEach);
        frmDataCancel window;
        tick(window, {4});
        ui->answers.enqueue(QMessageBox::Yes);
        window.Command1_Click();
        // sfb must still hold every row, and the second message is a critical error in place of
        // the completion notice.
        QCOMPARE(db->count(QStringLiteral("sfb")), RowsEach);
        QCOMPARE(ui->messages.size(), 2);
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Critical);
        QVERIFY2(ui->lastMessage().text.contains(QStringLiteral("没有删除任何数据")), qPrintable(ui->lastMessage().text));
        QVERIFY(!ui->messageTexts().join(QString()).contains(Done));
        QVERIFY(child<QProgressBar>(&window, QStringLiteral("ProgressBar1"))->isHidden());
    }

    // One refused deletion keeps every table whole: the deletions are one transaction.
    void wholeOrNotAtAll()
    {
        fillEveryTable();
        if (onServer()) {
            // The server needs a trigger function that raises; SQLite raises abort inside the
            // trigger body. Either way, any delete on srb fails.
            db->exec(QStringLiteral("create or replace function keep() returns trigger language plpgsql as "
                                    "$$ begin raise exception 'kept'; end $$"));
            db->exec(QStringLiteral("create trigger keep_income before delete on srb for each row execute function keep()"));
        } else {
            db->exec(QStringLiteral("create trigger keep_income before delete on srb begin select raise(abort, 'kept'); end"));
        }
        frmDataCancel window;
        tick(window, {1, 2, 3, 4, 5, 6, 7});
        ui->answers.enqueue(QMessageBox::Yes);
        window.Command1_Click();
        // srb is box 7. Whatever order the deletions run in, every table still holding RowsEach
        // rows shows that deletions already done were rolled back.
        for (const QString &table : RecordTables)
            QCOMPARE(db->count(table), RowsEach);
        // The query error label appears in some message, and the final message is critical.
        QVERIFY(ui->messageTexts().join(QLatin1Char('\n')).contains(QStringLiteral("查询错误：")));
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Critical);
        QVERIFY(!ui->messageTexts().join(QString()).contains(Done));
    }

    // A second initialisation on the same day keeps the first one's backup.
    void repeatedInitialisationKeepsEachBackup()
    {
        fillEveryTable();
        frmDataCancel window;
        tick(window, {1});
        // The fake ui hands out these answers in the order it is asked: Yes to the first question,
        // Ok to the first completion notice, Yes to the second question.
        ui->answers << QMessageBox::Yes << QMessageBox::Ok << QMessageBox::Yes;
        window.Command1_Click();
        // The second run unticks box 1 and ticks box 2, so it empties flb only.
        child<QCheckBox>(&window, QStringLiteral("Check1"))->setChecked(false);
        tick(window, {2});
        window.Command1_Click();
        // The first backup, taken before ydb was emptied, still holds its rows. The second backup
        // gets " (2)"; in it ydb is already empty and flb is still full.
        QCOMPARE(rawCount(inFolder(BackupFile), QStringLiteral("ydb")), RowsEach);
        const QString second = inFolder(QStringLiteral("2024-05-01初始化前备份卡Duzudo (2).db"));
        QCOMPARE(rawCount(second, QStringLiteral("ydb")), 0);
        QCOMPARE(rawCount(second, QStringLiteral("flb")), RowsEach);
        QCOMPARE(db->count(QStringLiteral("flb")), 0);
    }
};

// Creates the application and runs every private slot in turn, with init() before each test.
QTEST_MAIN(TestDataInit)
#include "tst_datainit.moc"
