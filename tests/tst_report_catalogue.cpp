// The report catalogue, the data environment behind the reports and the preview window: the tree and its
// double-click dispatch, fresh rows at every showing, the statistics reports' own rows, printing, saving
// as PDF and paging.
#include "fakeui.h"
#include "pdftext.h"
#include "reportfixture.h"
#include "reports/dataenvironment.h"
#include "reports/frmdatareport.h"
#include "reports/reportpreview.h"
#include "reports/showreport.h"
#include "reports/statisticsforms.h"
#include "shell/clock.h"
#include "shell/frmmain.h"
#include "shell/session.h"
#include "testdatabase.h"

#include <QAction>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

namespace {
const QDateTime Now(QDate(2026, 3, 15), QTime(8, 30, 5));

template <typename T>
T *child(QObject *parent, const QString &name)
{
    T *found = parent->findChild<T *>(name);
    if (!found)
        qFatal("no child %s", qPrintable(name));
    return found;
}

QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage();
}

// A real double-click on a node of the catalogue's tree, its group opened first so that it is on screen.
void doubleClick(frmDataReport &catalogue, const QString &key)
{
    QTreeWidgetItem *item = catalogue.node(key);
    if (!item)
        qFatal("no node %s", qPrintable(key));
    if (item->parent())
        item->parent()->setExpanded(true);
    QTreeWidget *tree = catalogue.tree();
    tree->scrollToItem(item);
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
}
} // namespace

class TestReportCatalogue : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<FakeUi> ui;
    QTemporaryDir out;
    // How the dialogs a preview opens (print, page setup) are answered.
    std::function<int(QDialog *)> answerDialog = [](QDialog *) { return int(QDialog::Rejected); };

    // Shows a report and hands its preview window to `inspect` while it is open.
    void showWith(const QString &report, const std::function<void(ReportPreview *)> &inspect)
    {
        ui->onDialog = [&](QDialog *dialog) {
            if (auto *preview = qobject_cast<ReportPreview *>(dialog)) {
                preview->show();
                if (!QTest::qWaitForWindowExposed(preview))
                    qFatal("preview not shown");
                inspect(preview);
                return int(QDialog::Rejected);
            }
            return answerDialog(dialog);
        };
        QVERIFY(Reports::showReport(report, nullptr));
    }

private slots:
    void init()
    {
        db = std::make_unique<TestDatabase>();
        ui = std::make_unique<FakeUi>();
        Clock::setSource([] { return Now; });
        DataEnvironment1::instance().closeAll();
        StatisticsForms::registerOpener({});
        addReportFixture(*db);
    }
    void cleanup()
    {
        DataEnvironment1::instance().closeAll();
        StatisticsForms::registerOpener({});
        ui.reset();
        db.reset();
    }

    void window()
    {
        frmDataReport catalogue;
        QCOMPARE(catalogue.objectName(), QStringLiteral("frmDataReport"));
        QCOMPARE(catalogue.windowTitle(), QStringLiteral("DataReports"));
        QCOMPARE(catalogue.size(), QSize(7320 / 15, 6930 / 15));
        QVERIFY(!(catalogue.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(catalogue.tree()->objectName(), QStringLiteral("TreeView1"));
        QCOMPARE(catalogue.tree()->geometry(), QRect(8, 8, 300, 449));
        for (const char *name : {"Image2", "Frame5", "Picture1", "Label1", "Picture2", "Label2"})
            QVERIFY2(catalogue.findChild<QWidget *>(QLatin1String(name)), name);
        QVERIFY(!child<QLabel>(&catalogue, "Image2")->pixmap().isNull());
    }

    // Three groups and fourteen entries with their keys and texts, in order; groups collapsed, the last
    // group selected, the group image on groups and the report image on entries.
    void tree()
    {
        frmDataReport catalogue;
        catalogue.show();
        QVERIFY(QTest::qWaitForWindowExposed(&catalogue));
        QTreeWidget *tree = catalogue.tree();
        const QStringList expected{
            "JB=基本信息表",      "JB/yd=园地信息表",       "JB/fl=肥料信息表",       "JB/ny=农药信息表",
            "rc=日常工作报表",    "rc/sf=施肥工作表",       "rc/yy=用药工作表",       "rc/qt=其他工作表",
            "rc/cs=采收记录表",   "rc/yg=用工记录表",   "LYB=统计报表",       "LYB/ydmz=园地面积统计表", "LYB/ydsl=种植信息统计表", "LYB/fltj=肥料信息统计表",
            "LYB/nytj=农药信息统计表", "LYB/qttj=其他工作统计表", "LYB/srtj=收入信息统计表"};
        QStringList actual;
        const QImage group = iconImage(QIcon(":/reports/group.png"));
        const QImage report = iconImage(QIcon(":/reports/report.png"));
        QVERIFY(group != report);
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const QTreeWidgetItem *item = *it;
            const QString key = frmDataReport::keyOf(item);
            actual << (item->parent() ? frmDataReport::keyOf(item->parent()) + "/" : QString()) + key + "="
                          + item->text(0);
            QCOMPARE(iconImage(item->icon(0)), item->parent() ? report : group);
            if (!item->parent())
                QVERIFY2(!item->isExpanded(), qPrintable(key));
        }
        QCOMPARE(actual, expected);
        QCOMPARE(tree->topLevelItemCount(), 3);
        QCOMPARE(frmDataReport::keyOf(tree->currentItem()), QStringLiteral("LYB"));

        // An open group shows the report image, a closed one the group image again.
        catalogue.node("rc")->setExpanded(true);
        QCOMPARE(iconImage(catalogue.node("rc")->icon(0)), report);
        catalogue.node("rc")->setExpanded(false);
        QCOMPARE(iconImage(catalogue.node("rc")->icon(0)), group);
    }

    // A double-click opens the entry's report modally, its statistics form through the registry, or —
    // on a group — nothing.
    void doubleClickDispatch_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("opens");
        QTest::newRow("yd") << "yd" << "DataReportYDB";
        QTest::newRow("fl") << "fl" << "DataReportFLB";
        QTest::newRow("ny") << "ny" << "DataReportNYB";
        QTest::newRow("sf") << "sf" << "DataReportSFB";
        QTest::newRow("yy") << "yy" << "DataReportSYB";
        QTest::newRow("qt") << "qt" << "DataReportQTB";
        QTest::newRow("cs") << "cs" << "DataReportCSB";
        QTest::newRow("yg") << "yg" << "DataReportYGB";
        QTest::newRow("ydmz") << "ydmz" << "DataReportYDMZ";
        QTest::newRow("ydsl") << "ydsl" << "DataReportZJSL";
        QTest::newRow("fltj") << "fltj" << "form frmFLTJB";
        QTest::newRow("nytj") << "nytj" << "form frmNYTJB";
        QTest::newRow("qttj") << "qttj" << "form frmQTTJB";
        QTest::newRow("srtj") << "srtj" << "form frmSRTJB";
        QTest::newRow("JB") << "JB" << "";
        QTest::newRow("rc") << "rc" << "";
        QTest::newRow("LYB") << "LYB" << "";
    }
    void doubleClickDispatch()
    {
        QFETCH(QString, key);
        QFETCH(QString, opens);
        frmDataReport catalogue;
        catalogue.show();
        QVERIFY(QTest::qWaitForWindowExposed(&catalogue));
        QStringList formsOpened;
        StatisticsForms::registerOpener([&](const QString &form, QWidget *parent) {
            formsOpened << "form " + form + (parent == &catalogue ? "" : " elsewhere");
        });
        QString caption;
        QWidget *reportParent = nullptr;
        ui->onDialog = [&](QDialog *dialog) {
            caption = dialog->windowTitle();
            reportParent = dialog->parentWidget();
            return int(QDialog::Rejected);
        };
        const bool wasExpanded = catalogue.node(key)->isExpanded();
        doubleClick(catalogue, key);

        QCOMPARE(ui->dialogsRun + formsOpened, opens.isEmpty() ? QStringList() : QStringList{opens});
        QVERIFY(ui->messages.isEmpty());
        if (!opens.startsWith("form") && !opens.isEmpty()) {
            QCOMPARE(caption, catalogue.node(key)->text(0));
            QCOMPARE(reportParent, &catalogue);
        }
        if (opens.isEmpty())
            QCOMPARE(catalogue.node(key)->isExpanded(), !wasExpanded); // the tree's own opening of a group
        QVERIFY(catalogue.isVisible());
    }

    void enterOpensAnEntry()
    {
        frmDataReport catalogue;
        catalogue.show();
        QVERIFY(QTest::qWaitForWindowExposed(&catalogue));
        QTest::keyClick(catalogue.tree(), Qt::Key_Return);
        QVERIFY(catalogue.node("LYB")->isExpanded());
        catalogue.tree()->setCurrentItem(catalogue.node("ydmz"));
        QTest::keyClick(catalogue.tree(), Qt::Key_Return);
        QCOMPARE(ui->dialogsRun, QStringList{"DataReportYDMZ"});
    }

    void statisticsFormNotAvailableYet()
    {
        frmDataReport catalogue;
        catalogue.show();
        QVERIFY(QTest::qWaitForWindowExposed(&catalogue));
        doubleClick(catalogue, "fltj");
        QCOMPARE(ui->messageTexts(), QStringList{"统计窗口暂不可用。"});
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Exclamation);
        QVERIFY(ui->dialogsRun.isEmpty());
    }

    // A report whose command fails shows the gateway's message once; the catalogue stays and opens the
    // next report.
    void failingCommand()
    {
        db->exec("drop table ydb");
        frmDataReport catalogue;
        catalogue.show();
        QVERIFY(QTest::qWaitForWindowExposed(&catalogue));
        doubleClick(catalogue, "yd");
        QCOMPARE(ui->messages.size(), 1);
        QVERIFY2(ui->lastMessage().text.startsWith("查询错误："), qPrintable(ui->lastMessage().text));
        QVERIFY(ui->dialogsRun.isEmpty());
        QVERIFY(catalogue.isVisible());
        doubleClick(catalogue, "fl");
        QCOMPARE(ui->dialogsRun, QStringList{"DataReportFLB"});
        QCOMPARE(ui->messages.size(), 1);
    }

    void decorationClickCloses_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"Image2", "Frame5", "Picture1", "Label1", "Picture2", "Label2"})
            QTest::newRow(name) << name;
    }
    void decorationClickCloses()
    {
        QFETCH(QString, name);
        frmDataReport catalogue;
        catalogue.show();
        QVERIFY(QTest::qWaitForWindowExposed(&catalogue));
        QWidget *item = child<QWidget>(&catalogue, name);
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(!catalogue.isVisible());
        QCOMPARE(catalogue.result(), int(QDialog::Rejected));
    }

    void clickOnTheTreeDoesNotClose()
    {
        frmDataReport catalogue;
        catalogue.show();
        QVERIFY(QTest::qWaitForWindowExposed(&catalogue));
        QTest::mouseClick(catalogue.tree()->viewport(), Qt::LeftButton, {}, QPoint(100, 300));
        QTest::mouseClick(child<QWidget>(&catalogue, "Frame2"), Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(catalogue.isVisible());
    }

    // Administrators open the catalogue from 报表生成器; nobody else reaches it, not even by the command.
    void menuEntry_data()
    {
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("opens");
        QTest::newRow("administrator") << AdministratorRight << true;
        QTest::newRow("ordinary user") << OrdinaryRight << false;
    }
    void menuEntry()
    {
        QFETCH(QString, right);
        QFETCH(bool, opens);
        session().CurrentUserID = "张三";
        session().CurrentUserRight = right;
        frmMain main;
        QAction *entry = main.menuEntry("DataReport");
        QCOMPARE(entry->isVisible(), opens);
        entry->trigger();
        QCOMPARE(ui->dialogsRun, opens ? QStringList{"frmDataReport"} : QStringList());
    }

    // A catalogue report reads its command each time it is shown: a record added meanwhile is in it.
    void catalogueReportsReadAfresh()
    {
        DataEnvironment1 &environment = DataEnvironment1::instance();
        QVERIFY(Reports::showReport("DataReportFLB", nullptr));
        QCOMPARE(environment.recordSet("rsflb")->RecordCount(), 3);
        db->exec("insert into flb (flID, flName, fldate) values ('2024060108300024', '钾肥', '2024-06-01')");
        QVERIFY(Reports::showReport("DataReportFLB", nullptr));
        QCOMPARE(environment.recordSet("rsflb")->RecordCount(), 4);
        QVERIFY(environment.isOpen("flb")); // left open, as the catalogue's reports are
        QCOMPARE(environment.recordSet("flb")->text(3, 1), QStringLiteral("钾肥"));
    }

    void commandsAndRecordSets()
    {
        const DataEnvironment1 &environment = DataEnvironment1::instance();
        QStringList names;
        for (const auto &c : environment.commands())
            names << c.recordSetName();
        QCOMPARE(names, QStringList({"rsydb", "rsflb", "rsnyb", "rssfb", "rssyb", "rsqtb", "rscsb", "rsygb", "rsmztjb", "rszjsltjb",
                                     "rsCmdFLBDate", "rsCmdNYTJB", "rsCmdQTTJB", "rsCmdSRTJB"}));
        // The plot statistics list the largest plots first.
        DataEnvironment1 &env = DataEnvironment1::instance();
        QVERIFY(env.open("mztjb"));
        QVERIFY(env.open("zjsltjb"));
        QStringList byArea, byTrees;
        for (int r = 0; r < 3; ++r) {
            byArea << env.recordSet("mztjb")->text(r, 1);
            byTrees << env.recordSet("zjsltjb")->text(r, 1);
        }
        QCOMPARE(byArea, QStringList({"东坡一号地", "西山果园红富士苹果示范基地", ""}));
        QCOMPARE(byTrees, QStringList({"东坡一号地", "", "西山果园红富士苹果示范基地"})); // no count sorts last
        QVERIFY(!env.open("nosuchcommand"));
        QVERIFY(!env.openWith("nosuchcommand", "select * from flb"));
    }

    // A statistics report shows the rows of its form's own query, values bound; closing the report closes
    // its record set, so the next query's report shows the next query's rows.
    void statisticsReportsShowTheirOwnRows()
    {
        DataEnvironment1 &environment = DataEnvironment1::instance();
        const QString sql = "select * from flb where flName like ? order by fldate";
        for (const auto &[pattern, rows] : {std::pair{"尿%", 1}, std::pair{"%肥", 1}, std::pair{"%", 3}}) {
            QCOMPARE(environment.openWith("CmdFLBDate", sql, {QString(pattern)}), std::optional<int>(rows));
            int shown = -1;
            showWith("DataReportFLDate", [&](ReportPreview *) { shown = environment.recordSet("rsCmdFLBDate")->RecordCount(); });
            QCOMPARE(shown, rows);
            QVERIFY(!environment.isOpen("CmdFLBDate"));
        }
        // A quote in the typed text is a value like any other.
        QCOMPARE(environment.openWith("CmdFLBDate", sql, {QStringLiteral("O'Neil%")}), std::optional<int>(0));
        // A failing query shows the gateway's message once and opens nothing.
        QCOMPARE(environment.openWith("CmdFLBDate", "select * from nosuchtable where x like ?", {"%"}), std::nullopt);
        QCOMPARE(ui->messages.size(), 1);
        QVERIFY(!environment.isOpen("CmdFLBDate"));
    }

    // Opened with no query of a form's own, a statistics report shows its command's own rows.
    void statisticsReportOnItsOwnCommand()
    {
        int shown = -1;
        showWith("DataReportSRTJB", [&](ReportPreview *) { shown = DataEnvironment1::instance().recordSet("rsCmdSRTJB")->RecordCount(); });
        QCOMPARE(shown, 3);
        QVERIFY(!DataEnvironment1::instance().isOpen("CmdSRTJB"));
    }

    void preview()
    {
        showWith("DataReportSFB", [&](ReportPreview *preview) {
            QCOMPARE(preview->objectName(), QStringLiteral("DataReportSFB"));
            QCOMPARE(preview->windowTitle(), QStringLiteral("施肥工作表"));
            QCOMPARE(preview->pageCount(), 1);
            QCOMPARE(child<QLabel>(preview, "pageTotal")->text(), QStringLiteral("/ 1 页"));
            QVERIFY(!child<QAction>(preview, "cmdNext")->isEnabled());
            for (const char *name : {"cmdPrint", "cmdSavePdf", "cmdPageSetup", "cmdZoomIn", "cmdZoomOut", "cmdFitWidth",
                                     "cmdFitPage", "cmdClose"})
                QVERIFY2(child<QAction>(preview, name)->isEnabled(), name);
            const qreal zoom = preview->previewWidget()->zoomFactor();
            child<QAction>(preview, "cmdZoomIn")->trigger();
            QVERIFY(preview->previewWidget()->zoomFactor() > zoom);
            child<QAction>(preview, "cmdZoomOut")->trigger();
            child<QAction>(preview, "cmdZoomOut")->trigger();
            QVERIFY(preview->previewWidget()->zoomFactor() < zoom);
        });
    }

    // Over three pages the navigation moves page by page and to either end, and is greyed at the ends.
    void navigation()
    {
        for (int i = 0; i < 100; ++i)
            db->exec("insert into sfb (sfID, sfydName, sfdate) values (?, ?, '2024-01-01')",
                     {QString("2024010100%1").arg(i, 6, 10, QChar('0')), QString("地块%1").arg(i)});
        showWith("DataReportSFB", [&](ReportPreview *preview) {
            QCOMPARE(preview->pageCount(), 3);
            auto action = [&](const char *name) { return child<QAction>(preview, name); };
            auto page = child<QSpinBox>(preview, "pageNumber");
            QCOMPARE(preview->currentPage(), 1);
            QVERIFY(!action("cmdPrevious")->isEnabled());
            action("cmdNext")->trigger();
            QCOMPARE(preview->currentPage(), 2);
            QCOMPARE(page->value(), 2);
            QVERIFY(action("cmdPrevious")->isEnabled());
            action("cmdLast")->trigger();
            QCOMPARE(preview->currentPage(), 3);
            QVERIFY(!action("cmdNext")->isEnabled());
            QVERIFY(!action("cmdLast")->isEnabled());
            action("cmdFirst")->trigger();
            QCOMPARE(preview->currentPage(), 1);
            page->setValue(3);
            QCOMPARE(preview->currentPage(), 3);
            action("cmdPrevious")->trigger();
            QCOMPARE(preview->currentPage(), 2);
        });
    }

    // Saving offers the caption and today's date as the file name; the saved file is the report.
    void saveAsPdf()
    {
        const QString chosen = out.filePath("施肥");
        ui->fileNames.enqueue(chosen);
        showWith("DataReportSFB", [&](ReportPreview *preview) { child<QAction>(preview, "cmdSavePdf")->trigger(); });
        QCOMPARE(ui->fileRequests.size(), 1);
        QCOMPARE(QFileInfo(ui->fileRequests[0].path).fileName(), QStringLiteral("施肥工作表2026-03-15.pdf"));
        QVERIFY(ui->fileRequests[0].filter.contains("*.pdf"));
        const QString saved = chosen + ".pdf";
        QVERIFY(QFile::exists(saved));
        const QList<QStringList> pages = PdfText::pages(saved);
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages[0].value(0), QStringLiteral("施肥工作表"));
        QVERIFY(pages[0].join('\n').contains("东坡一号地"));
        QCOMPARE(ui->messageTexts(), QStringList{"报表已保存为：" + saved});
    }

    void saveAsPdfCancelledOrRefused()
    {
        QTemporaryDir folder;
        ui->fileNames.enqueue(QString());                               // cancelled
        ui->fileNames.enqueue(folder.filePath("no/such/folder/r.pdf")); // cannot be written
        showWith("DataReportYDB", [&](ReportPreview *preview) {
            child<QAction>(preview, "cmdSavePdf")->trigger();
            QVERIFY(ui->messages.isEmpty());
            child<QAction>(preview, "cmdSavePdf")->trigger();
        });
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Critical);
        QVERIFY(ui->lastMessage().text.startsWith("无法保存文件："));
        QVERIFY(QDir(folder.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }

    // A save that fails leaves the file saved before as it was and says so; one that succeeds replaces it
    // with a whole PDF.
    void saveAsPdfOverAnEarlierFile_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("written whole") << QString();
        QTest::newRow("disk full halfway") << QStringLiteral("file size limit");
        QTest::newRow("target is a folder") << QStringLiteral("folder");
    }
    void saveAsPdfOverAnEarlierFile()
    {
        QFETCH(QString, failure);
        QTemporaryDir folder;
        const QString path = folder.filePath("施肥.pdf");
        const QByteArray earlier("%PDF-1.4 the report saved last week\n%%EOF\n");
        if (failure == "folder") {
            QVERIFY(QDir(folder.path()).mkdir("施肥.pdf"));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(earlier);
        }
        // Past the limit every write fails (EFBIG), as on a full disk; the signal would end the program.
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit oldLimit{};
        getrlimit(RLIMIT_FSIZE, &oldLimit);
        ui->fileNames.enqueue(path);
        showWith("DataReportSFB", [&](ReportPreview *preview) {
            if (failure == "file size limit") {
                rlimit small = oldLimit;
                small.rlim_cur = 4096;
                setrlimit(RLIMIT_FSIZE, &small);
            }
            child<QAction>(preview, "cmdSavePdf")->trigger();
            setrlimit(RLIMIT_FSIZE, &oldLimit);
        });
        std::signal(SIGXFSZ, oldSignal);
        QCOMPARE(ui->messages.size(), 1);
        const QStringList left = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(left, QStringList{"施肥.pdf"}); // no temporary file stays behind
        if (failure.isEmpty()) {
            QCOMPARE(ui->lastMessage().icon, Ui::Icon::Information);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QVERIFY(bytes.startsWith("%PDF-"));
            QVERIFY(bytes.trimmed().endsWith("%%EOF"));
            QVERIFY(bytes.size() > earlier.size());
            QCOMPARE(PdfText::pages(path).value(0).value(0), QStringLiteral("施肥工作表"));
            return;
        }
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Critical);
        QVERIFY(ui->lastMessage().text.startsWith("无法保存文件：" + path));
        if (failure == "folder") {
            QVERIFY(QFileInfo(path).isDir());
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), earlier);
        }
    }

    // Printing goes through the print dialog; a cancelled dialog prints nothing.
    void print()
    {
        const QString printed = out.filePath("printed.pdf");
        QPageSize::PageSizeId offered = QPageSize::Custom;
        showWith("DataReportNYB", [&](ReportPreview *preview) {
            child<QAction>(preview, "cmdPrint")->trigger();
            QVERIFY(!QFile::exists(printed));
            answerDialog = [&](QDialog *dialog) {
                auto *printDialog = qobject_cast<QPrintDialog *>(dialog);
                if (!printDialog)
                    return int(QDialog::Rejected);
                offered = printDialog->printer()->pageLayout().pageSize().id();
                printDialog->printer()->setOutputFileName(printed);
                return int(QDialog::Accepted);
            };
            child<QAction>(preview, "cmdPrint")->trigger();
        });
        QCOMPARE(ui->dialogsRun, QStringList({"DataReportNYB", "printDialog", "printDialog"}));
        QCOMPARE(offered, QPageSize::A4);
        QCOMPARE(PdfText::pages(printed).value(0).value(0), QStringLiteral("农药信息表"));
    }

    // Many rows show their progress while the pages are laid out.
    void progressWhileLayingOut()
    {
        const int rows = 2500;
        {
            Transaction transaction;
            for (int i = 0; i < rows; ++i)
                Module1::ExecuteCommand("insert into sfb (sfID, sfydName, sfdate) values (?, ?, '2024-01-01')",
                                        {QString("2024010100%1").arg(i, 6, 10, QChar('0')), QString("地块%1").arg(i)});
            QVERIFY(transaction.commit());
        }
        bool progressShown = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<QProgressDialog *>(w); p && p->isVisible() && p->value() > 0)
                    progressShown = true;
        });
        poll.start(0);
        int pages = 0;
        showWith("DataReportSFB", [&](ReportPreview *preview) { pages = preview->pageCount(); });
        QVERIFY(progressShown);
        QVERIFY(pages > 50);
    }
};

QTEST_MAIN(TestReportCatalogue)
#include "tst_report_catalogue.moc"
