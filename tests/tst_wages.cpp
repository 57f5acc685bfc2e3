// 工资结算: each worker's sums over a period from the amounts stored with the labour entries, advances entered
// through the payment form for the worker chosen in the grid, the pay slip read back from its PDF, settling a
// period (the 结算 payment, the settled period, their history, the lock ordinary users then meet in the
// entry forms), overlapping settlements refused, a settlement taken back, the grid's export and the menu.
#include "data/dates.h"
#include "data/gateway.h"
#include "data/history.h"
#include "data/kinds.h"
#include "data/numbers.h"
#include "data/recordnotices.h"
#include "entry/entryform.h"
#include "entrytest.h"
#include "formtest.h"
#include "labour/attendance.h"
#include "labour/frmgzjs.h"
#include "labour/labourwindows.h"
#include "labour/payslip.h"
#include "data/settlement.h"
#include "labour/wages.h"
#include "othercomputer.h"
#include "pdftext.h"
#include "recordfixture.h"
#include "reports/reportpreview.h"
#include "shell/clock.h"
#include "shell/csvexport.h"
#include "shell/frmmain.h"
#include "shell/session.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPushButton>
#include <QSemaphore>
#include <QTableView>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <thread>

using Wages::Period;

namespace {

using RecordFixture::insert;

const QString PlotA = QStringLiteral("1001");
const QString Zhang = QStringLiteral("2025010100000011");
const QString Li = QStringLiteral("2025010100000022");
const QString Wang = QStringLiteral("2025010100000033");
const QString Zhao = QStringLiteral("2025010100000044"); // 在职, no records
const QString Qian = QStringLiteral("2025010100000055"); // 停用, no records
const QString PickingEntry = QStringLiteral("y-zhang-2");

const Period March{QDate(2025, 3, 1), QDate(2025, 3, 31)};

void addWorker(TestDatabase &db, const QString &id, const char *name, const char *phone, const char *crew,
               const char *state = "在职", const char *unit = "筐")
{
    insert(db, Kind::GR, id, {{"grName", name}, {"grdh", phone}, {"grrgz", 120}, {"grjjdj", 3}, {"grjjdw", unit},
                              {"grbz", crew}, {"grzt", state}, {"grdate", "2025-01-01"}});
}

// A labour entry as the form stores it: the worker and plot copied, the rates kept with it, the amount
// their sum.
void addLabour(TestDatabase &db, const QString &id, const QString &worker, const char *name, const char *work,
               const char *date, double days, double dayRate, double pieces, double pieceRate)
{
    insert(db, Kind::YG, id, {{"yggrid", worker}, {"yggrName", name}, {"yggrdh", ""}, {"ygydid", PlotA},
                              {"ygydName", "A园"}, {"ygydmz", 2.5}, {"ygydpz", "红富士"}, {"ygydsl", 100},
                              {"ygname", work}, {"ygdate", date}, {"ygts", days}, {"ygrgz", dayRate},
                              {"ygjs", pieces}, {"ygjjdj", pieceRate}, {"ygje", days * dayRate + pieces * pieceRate}});
}

void addPayment(TestDatabase &db, const QString &id, const QString &worker, const char *name, const char *kind,
                double amount, const char *date)
{
    insert(db, Kind::GZ, id, {{"gzgrid", worker}, {"gzgrName", name}, {"gzlb", kind}, {"gzje", amount},
                              {"gzdate", date}});
}

// Plot A; three workers at ¥120 a day and ¥3 a crate, each a day of pruning on 2025-03-10; 张三 picks 40
// crates on 2025-03-11. Around them: work in February and April, and two workers without records.
void fillMarch(TestDatabase &db)
{
    insert(db, Kind::YD, PlotA, {{"ydName", "A园"}, {"ydmz", 2.5}, {"ydpz", "红富士"}, {"ydsl", 100}});
    addWorker(db, Zhang, "张三", "13800000001", "一组");
    addWorker(db, Li, "李四", "13800000002", "一组");
    addWorker(db, Wang, "王五", "13800000003", "二组");
    addWorker(db, Zhao, "赵六", "13800000004", "二组");
    addWorker(db, Qian, "钱七", "13800000005", "二组", "停用");
    addLabour(db, "y-zhang-1", Zhang, "张三", "修剪", "2025-03-10", 1, 120, 0, 0);
    addLabour(db, "y-li-1", Li, "李四", "修剪", "2025-03-10", 1, 120, 0, 0);
    addLabour(db, "y-wang-1", Wang, "王五", "修剪", "2025-03-10", 1, 120, 0, 0);
    addLabour(db, PickingEntry, Zhang, "张三", "采收", "2025-03-11", 0, 120, 40, 3);
    addLabour(db, "y-zhang-feb", Zhang, "张三", "修剪", "2025-02-28", 1, 100, 0, 0);
    addLabour(db, "y-li-apr", Li, "李四", "套袋", "2025-04-01", 1, 130, 0, 0);
    addPayment(db, "p-zhang-feb", Zhang, "张三", "预支", 50, "2025-02-20");
}

double owedOf(const QList<Wages::WorkerSums> &rows, const QString &worker)
{
    for (const Wages::WorkerSums &s : rows)
        if (s.workerId == worker)
            return s.owed();
    return -1e9;
}

const Wages::WorkerSums *find(const QList<Wages::WorkerSums> &rows, const QString &worker)
{
    for (const Wages::WorkerSums &s : rows)
        if (s.workerId == worker)
            return &s;
    return nullptr;
}

// What the grid shows in a row and column.
QString shown(frmGZJS &window, int row, int column)
{
    return window.model()->index(row, column).data().toString();
}

int totalRow(frmGZJS &window)
{
    return window.model()->rowCount() - 1;
}

// What pdftotext gives back: compatibility forms folded, blanks made one.
QString folded(const QString &text)
{
    return text.normalized(QString::NormalizationForm_KC).simplified();
}

} // namespace

class TestWages : public FormTest {
    Q_OBJECT

    void setAdministrator(bool administrator)
    {
        session().CurrentUserID = administrator ? QStringLiteral("admin") : QStringLiteral("小李");
        session().CurrentUserRight = administrator ? AdministratorRight : OrdinaryRight;
    }

    int historyCount(const QString &table, const QString &action, const QString &window)
    {
        return db->rows("select count(*) from xgjl where hTable=? and hAction=? and hWindow=?",
                        {table, action, window})
            .value(0)
            .value(0)
            .toInt();
    }

    // Settles the period for the workers through the window, answering its question with Yes.
    QString settleInWindow(frmGZJS &window, const QStringList &workers)
    {
        window.selectWorkers(workers);
        ui->clear();
        ui->answers.enqueue(QMessageBox::Yes);
        window.cmdSettle->click();
        return ui->messages.isEmpty() ? QString() : ui->messages.first().text;
    }

    // Modifies a labour entry's days through the YG entry form, as the session's user; the messages shown.
    QStringList changeDays(const QString &entryId, const QString &days)
    {
        ui->clear();
        session().requestModify(Kind::YG, entryId);
        Entry::EntryForm form(Kind::YG);
        EntryTest::put(form, "txtTS", days);
        form.save();
        return ui->messageTexts();
    }

private slots:
    void init()
    {
        FormTest::init();
        setAdministrator(true);
        Clock::setSource([] { return QDateTime(QDate(2025, 3, 20), QTime(18, 5)); });
    }
    void cleanup()
    {
        Clock::setSource({});
        FormTest::cleanup();
    }

    // Three workers × a day at ¥120 and 40 crates × ¥3: ¥480 earned; an advance of ¥100 entered through the
    // payment form for the worker chosen in the grid leaves ¥380 owed.
    void acceptance()
    {
        fillMarch(*db);
        frmGZJS window;
        QCOMPARE(window.period().from, March.from); // the month of today
        QCOMPARE(window.period().to, March.to);
        QCOMPARE(window.rows().size(), 3);
        QCOMPARE(window.model()->rowCount(), 4);
        const int total = totalRow(window);
        QCOMPARE(shown(window, total, frmGZJS::NameColumn), QStringLiteral("合计"));
        QCOMPARE(shown(window, total, frmGZJS::EarnedColumn), QStringLiteral("480.00"));
        QCOMPARE(shown(window, total, frmGZJS::DaysColumn), QStringLiteral("3"));
        QCOMPARE(shown(window, total, frmGZJS::DayWagesColumn), QStringLiteral("360.00"));
        QCOMPARE(shown(window, total, frmGZJS::PiecesColumn), QStringLiteral("40"));
        QCOMPARE(shown(window, total, frmGZJS::PieceWagesColumn), QStringLiteral("120.00"));
        QCOMPARE(shown(window, total, frmGZJS::OwedColumn), QStringLiteral("480.00"));
        // 张三: a day and forty crates; by name, so he is the first row.
        QCOMPARE(window.rows()[0].workerId, Zhang);
        const QStringList zhang{"张三", "13800000001", "一组", "1", "120.00", "40", "筐", "120.00", "240.00",
                                "0.00", "0.00", "0.00", "240.00", "未结清"};
        for (int c = 0; c < zhang.size(); ++c)
            QCOMPARE(shown(window, 0, c), zhang[c]);

        window.selectWorkers({Zhang});
        ui->onDialog = [&](QDialog *dialog) {
            auto *form = qobject_cast<Entry::EntryForm *>(dialog);
            if (!form)
                return int(QDialog::Rejected);
            // The worker of the grid is chosen, with his details.
            [&] {
                QCOMPARE(form->objectName(), QStringLiteral("frmAddGZ"));
                QVERIFY(!form->isModifying());
                QCOMPARE(form->fieldText("Combo1_1"), QStringLiteral("张三"));
                QCOMPARE(form->fieldText("Combo1_0"), Zhang);
                EntryTest::put(*form, "txtJE", "100");
                EntryTest::put(*form, "ComLB", "预支");
                EntryTest::put(*form, "ComDate", "2025-03-15");
                form->save();
            }();
            return int(QDialog::Rejected);
        };
        window.cmdPayment->click();
        QCOMPARE(ui->dialogsRun, QStringList{"frmAddGZ"});
        QCOMPARE(ui->messageTexts(), QStringList{"保存成功！"});
        QCOMPARE(db->rows("select gzgrid, gzgrName, gzlb, gzje, gzdate from gzb where gzdate=?", {"2025-03-15"}),
                 (QList<QVariantList>{{Zhang, "张三", "预支", 100.0, "2025-03-15"}}));
        // The grid followed the save, and the worker is still selected.
        QCOMPARE(window.selectedWorkers(), QStringList{Zhang});
        QCOMPARE(shown(window, 0, frmGZJS::AdvancesColumn), QStringLiteral("100.00"));
        QCOMPARE(shown(window, 0, frmGZJS::OwedColumn), QStringLiteral("140.00"));
        QCOMPARE(shown(window, total, frmGZJS::PaidColumn), QStringLiteral("100.00"));
        QCOMPARE(shown(window, total, frmGZJS::OwedColumn), QStringLiteral("380.00"));
        QVERIFY(window.lblSummary->text().contains(QStringLiteral("欠付 380.00 元")));
        QCOMPARE(session().entryMode(Kind::GZ), 0); // as it was before
    }

    // The sums come from the amounts stored with each entry: a day rate changed afterwards (through the
    // worker's form) leaves the period as it was; new work is paid at the new rate.
    void rateChangeLeavesThePeriod()
    {
        fillMarch(*db);
        const auto before = Wages::workerSums(March);
        QVERIFY(before);
        session().requestModify(Kind::GR, Zhang);
        {
            Entry::EntryForm form(Kind::GR);
            EntryTest::put(form, "txtRGZ", "150");
            form.save();
        }
        QCOMPARE(db->rows("select grrgz from grb where grID=?", {Zhang}).value(0).value(0).toDouble(), 150.0);
        const auto after = Wages::workerSums(March);
        QVERIFY(after);
        QCOMPARE(after->size(), before->size());
        for (int i = 0; i < after->size(); ++i) {
            QCOMPARE((*after)[i].earned, (*before)[i].earned);
            QCOMPARE((*after)[i].dayWages, (*before)[i].dayWages);
        }
        const auto slips = Wages::slips({Zhang}, March);
        QVERIFY(slips && slips->size() == 1);
        QCOMPARE(slips->first().lines.size(), 2);
        QCOMPARE(slips->first().lines[0].dayRate, 120.0);
        QCOMPARE(slips->first().sums.earned, 240.0);
    }

    void quickPeriods_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("本月") << QDate(2025, 3, 20) << "cmdThisMonth" << QDate(2025, 3, 1) << QDate(2025, 3, 31);
        QTest::newRow("上月") << QDate(2025, 3, 20) << "cmdLastMonth" << QDate(2025, 2, 1) << QDate(2025, 2, 28);
        QTest::newRow("上月, leap year") << QDate(2024, 3, 31) << "cmdLastMonth" << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("上月 in January") << QDate(2025, 1, 5) << "cmdLastMonth" << QDate(2024, 12, 1) << QDate(2024, 12, 31);
        QTest::newRow("本年") << QDate(2025, 3, 20) << "cmdThisYear" << QDate(2025, 1, 1) << QDate(2025, 12, 31);
    }
    void quickPeriods()
    {
        QFETCH(QDate, today);
        QFETCH(QString, button);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        fillMarch(*db);
        Clock::setSource([today] { return QDateTime(today, QTime(9, 0)); });
        frmGZJS window;
        window.setPeriod({QDate(2020, 1, 1), QDate(2020, 1, 2)});
        child<QPushButton>(&window, button)->click();
        QCOMPARE(window.dtFrom->date(), from);
        QCOMPARE(window.dtTo->date(), to);
        // The grid follows the choice: the season holds February's and April's work too.
        const auto expected = Wages::workerSums({from, to});
        QVERIFY(expected);
        QCOMPARE(window.rows().size(), expected->size());
        QVERIFY(ui->messages.isEmpty());
    }

    void periodChecks()
    {
        fillMarch(*db);
        frmGZJS window;
        window.setPeriod({QDate(2025, 3, 31), QDate(2025, 3, 1)});
        window.cmdQuery->click();
        QCOMPARE(ui->messageTexts(), QStringList{"开始日期不能晚于结束日期！"});
        QCOMPARE(window.rows().size(), 3); // the list stays as it was

        // A month without records: nothing listed, nothing to settle.
        ui->clear();
        window.setPeriod({QDate(2025, 6, 1), QDate(2025, 6, 30)});
        window.cmdQuery->click();
        QVERIFY(ui->messages.isEmpty());
        QCOMPARE(window.model()->rowCount(), 0);
        QVERIFY(!window.cmdSettle->isEnabled());
        QVERIFY(!window.cmdSlip->isEnabled());
    }

    // Payments alone list a worker; "显示无记录的工人" adds the active workers without records, never
    // the inactive ones; crates and kilograms are not added up.
    void whoIsListed()
    {
        fillMarch(*db);
        addWorker(*db, "2025010100000066", "孙八", "13800000006", "三组", "在职", "公斤");
        addLabour(*db, "y-sun", "2025010100000066", "孙八", "采收", "2025-03-12", 0, 0, 200, 0.5);
        addPayment(*db, "p-zhao", Zhao, "赵六", "预支", 30, "2025-03-05");
        frmGZJS window;
        QStringList names;
        for (const Wages::WorkerSums &s : window.rows())
            names << s.name;
        QCOMPARE(names, (QStringList{"孙八", "张三", "李四", "王五", "赵六"}));
        const Wages::WorkerSums *zhao = find(window.rows(), Zhao);
        QVERIFY(zhao);
        QCOMPARE(zhao->advances, 30.0);
        QCOMPARE(zhao->owed(), -30.0);
        QCOMPARE(shown(window, 4, frmGZJS::OwedColumn), QStringLiteral("多付 30.00"));
        QCOMPARE(window.model()->index(4, frmGZJS::OwedColumn).data(Csv::ValueRole).toDouble(), -30.0);
        // 筐 and 公斤 both: no total of pieces, the wages still add up.
        const int total = totalRow(window);
        QCOMPARE(shown(window, total, frmGZJS::PiecesColumn), QString());
        QCOMPARE(shown(window, total, frmGZJS::PieceWagesColumn), QStringLiteral("220.00"));
        QCOMPARE(shown(window, 0, frmGZJS::UnitColumn), QStringLiteral("公斤"));

        window.chkAllWorkers->setChecked(true); // queries at once
        names.clear();
        for (const Wages::WorkerSums &s : window.rows())
            names << s.name;
        QCOMPARE(names, (QStringList{"孙八", "张三", "李四", "王五", "赵六"}));
        addWorker(*db, "2025010100000077", "周九", "13800000007", "三组");
        window.cmdQuery->click();
        QCOMPARE(window.rows().size(), 6);
        QVERIFY(!find(window.rows(), Qian)); // 停用
        int zhou = 0;
        while (zhou < window.rows().size() && window.rows()[zhou].workerId != "2025010100000077")
            ++zhou;
        QCOMPARE(shown(window, zhou, frmGZJS::NameColumn), QStringLiteral("周九"));
        QCOMPARE(shown(window, zhou, frmGZJS::EarnedColumn), QStringLiteral("0.00"));
        QCOMPARE(shown(window, zhou, frmGZJS::StateColumn), QString());
    }

    // The export writes the grid as shown, money to the cent, the total row included.
    void exportsTheGrid()
    {
        fillMarch(*db);
        addPayment(*db, "p-wang", Wang, "王五", "预支", 150, "2025-03-12");
        frmGZJS window;
        const QString path = db->folder() + QStringLiteral("/wages.csv");
        ui->fileNames.enqueue(path);
        window.cmdExport->click();
        QCOMPARE(ui->fileRequests.size(), 1);
        QVERIFY(ui->fileRequests[0].path.contains(QStringLiteral("工资结算 2025-03-01 至 2025-03-31")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"),
                                                                                                Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QStringLiteral("姓名,联系电话,班组,天数,计日工资,件数,单位,计件工资,应得,预支,已结算,已付,欠付,状态"));
        QCOMPARE(lines[1], QStringLiteral("张三,13800000001,一组,1,120,40,筐,120,240,0,0,0,240,未结清"));
        QCOMPARE(lines[3], QStringLiteral("王五,13800000003,二组,1,120,0,,0,120,150,0,150,-30,未结清"));
        QCOMPARE(lines[4], QStringLiteral("合计,,,3,360,40,筐,120,480,150,0,150,330,"));
    }

    // The slip lists the days and pieces with their rates, the payments with their dates, the totals and
    // the signature line; several workers print a slip a page each.
    void paySlip()
    {
        fillMarch(*db);
        db->exec("insert into sczxx (sczName, sczcd, sczlx, sczyj) values (?, ?, ?, ?)",
                 {"红星果园", "山东省烟台市", "13900000000", "自我承诺"});
        addPayment(*db, "p-zhang", Zhang, "张三", "预支", 100, "2025-03-15");
        frmGZJS window;
        QStringList pdfs;
        QStringList captions;
        ui->onDialog = [&](QDialog *dialog) {
            if (auto *preview = qobject_cast<ReportPreview *>(dialog)) {
                captions << preview->windowTitle();
                const QString path = db->folder() + QStringLiteral("/slip%1.pdf").arg(pdfs.size() + 1);
                ui->fileNames.enqueue(path);
                preview->savePdf();
                pdfs << path;
            }
            return int(QDialog::Rejected);
        };
        window.selectWorkers({Zhang});
        window.cmdSlip->click();
        QCOMPARE(ui->dialogsRun, QStringList{"PaySlipPreview"});
        QCOMPARE(captions, QStringList{"工资单（张三）"});
        QCOMPARE(pdfs.size(), 1);
        const QList<QStringList> pages = PdfText::pages(pdfs[0]);
        QCOMPARE(pages.size(), 1);
        QCOMPARE(folded(pages[0].value(0)), QStringLiteral("工资单"));
        const QString text = folded(PdfText::joined(pages));
        for (const QString &expected :
             {QStringLiteral("红星果园"), QStringLiteral("张三"), QStringLiteral("13800000001"), QStringLiteral("一组"),
              QStringLiteral("2025-03-01 至 2025-03-31"), QStringLiteral("2025-03-10 A园 修剪 1 120.00 120.00"),
              QStringLiteral("2025-03-11 A园 采收 40 3.00 120.00"), QStringLiteral("合计 1 40 240.00"),
              QStringLiteral("2025-03-15 预支 100.00"), QStringLiteral("应得工资： 240.00 元"),
              QStringLiteral("已付合计： 100.00 元"), QStringLiteral("欠付： 140.00 元"),
              QStringLiteral("工人签字：________ 日期：________")})
            QVERIFY2(text.contains(folded(expected)), qPrintable(expected + QStringLiteral("\n") + text));
        // Nothing of February, April or the other workers.
        for (const QString &absent : {QStringLiteral("2025-02-"), QStringLiteral("2025-04-"), QStringLiteral("李四")})
            QVERIFY2(!text.contains(absent), qPrintable(absent));

        // Three workers: three pages, each its worker's.
        window.selectWorkers({Zhang, Li, Wang});
        window.cmdSlip->click();
        QCOMPARE(captions.last(), QStringLiteral("工资单（3人）"));
        const QList<QStringList> three = PdfText::pages(pdfs.last());
        QCOMPARE(three.size(), 3);
        const QStringList names{"张三", "李四", "王五"};
        for (int p = 0; p < 3; ++p) {
            const QString page = folded(three[p].join(QLatin1Char(' ')));
            QVERIFY(page.startsWith(QStringLiteral("工资单")));
            for (int n = 0; n < 3; ++n)
                QVERIFY2(page.contains(folded(QStringLiteral("工人姓名： ") + names[n])) == (n == p), qPrintable(page));
            QVERIFY(page.contains(QStringLiteral("工人签字")));
        }
    }

    // Money is rounded half up (away from zero) to the cent as its decimals read, whichever side of them its
    // double fell: 1.005 and 49.995 are stored as doubles just below them.
    void moneyToTheCent_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::newRow("49.995") << 49.995 << qint64(5000) << "50.00";
        QTest::newRow("1.5 × 33.33") << 1.5 * 33.33 << qint64(5000) << "50.00";
        QTest::newRow("1.005") << 1.005 << qint64(101) << "1.01";
        QTest::newRow("0.675") << 0.675 << qint64(68) << "0.68";
        QTest::newRow("137 × 0.35") << 137 * 0.35 << qint64(4795) << "47.95";
        QTest::newRow("176.36 × 0.35") << 176.36 * 0.35 << qint64(6173) << "61.73";
        QTest::newRow("just below half a cent") << 0.004999 << qint64(0) << "0.00";
        QTest::newRow("negative half") << -3.455 << qint64(-346) << "-3.46";
        QTest::newRow("crumb below zero") << (0.1 + 0.2 - 0.3) - 1e-12 << qint64(0) << "0.00";
        QTest::newRow("large") << 1234567.905 << qint64(123456791) << "1234567.91";
        QTest::newRow("not a number") << qQNaN() << qint64(0) << "0.00";
    }
    void moneyToTheCent()
    {
        QFETCH(double, value);
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QCOMPARE(Numbers::toCents(value), cents);
        QCOMPARE(Numbers::toMoneyText(value), text);
        QVERIFY(Numbers::toMoney(value) == double(cents) / 100.0);
    }

    // Every amount is kept and added in cents, each line rounded half up as it shows: the list, the slip's
    // lines and its 合计, the 结清 payment and what is left owed agree to the cent, whether the lines were
    // entered on the attendance sheet or stored unrounded by an earlier version.
    void centsAgree_data()
    {
        QTest::addColumn<double>("dayRate");
        QTest::addColumn<double>("pieceRate");
        QTest::addColumn<QList<double>>("days");   // a line each, on consecutive days from 2025-03-10
        QTest::addColumn<QList<double>>("pieces"); // the same lines' pieces
        QTest::addColumn<bool>("unrounded");       // stored past the sheet with the amount as computed
        QTest::addColumn<QStringList>("amounts");  // each line's amount as printed
        QTest::addColumn<QString>("total");
        const QList<double> none{0, 0, 0};
        QTest::newRow("1.5 days at 33.33 on the sheet")
            << 33.33 << 0.0 << QList<double>{1, 0.5} << QList<double>{0, 0} << false
            << QStringList{"33.33", "16.67"} << "50.00";
        QTest::newRow("1.5 days at 33.33 in one line stored before")
            << 33.33 << 0.0 << QList<double>{1.5} << QList<double>{0} << true << QStringList{"50.00"} << "50.00";
        QTest::newRow("137 crates at 0.35") << 0.0 << 0.35 << QList<double>{0} << QList<double>{137} << false
                                            << QStringList{"47.95"} << "47.95";
        QTest::newRow("61.73 three times on the sheet")
            << 0.0 << 0.35 << none << QList<double>{176.36, 176.36, 176.36} << false
            << QStringList{"61.73", "61.73", "61.73"} << "185.19";
        QTest::newRow("61.73 three times stored before")
            << 0.0 << 0.35 << none << QList<double>{176.36, 176.36, 176.36} << true
            << QStringList{"61.73", "61.73", "61.73"} << "185.19";
        QTest::newRow("a day and picking in one line stored before")
            << 33.33 << 0.35 << QList<double>{0.5} << QList<double>{137} << true << QStringList{"64.62"} << "64.62";
    }
    void centsAgree()
    {
        QFETCH(double, dayRate);
        QFETCH(double, pieceRate);
        QFETCH(QList<double>, days);
        QFETCH(QList<double>, pieces);
        QFETCH(bool, unrounded);
        QFETCH(QStringList, amounts);
        QFETCH(QString, total);
        insert(*db, Kind::YD, PlotA, {{"ydName", "A园"}, {"ydmz", 2.5}, {"ydpz", "红富士"}, {"ydsl", 100}});
        addWorker(*db, Zhang, "张三", "13800000001", "一组", "在职", "公斤");
        db->exec("update grb set grrgz=?, grjjdj=? where grID=?", {dayRate, pieceRate, Zhang});
        QList<Attendance::Change> changes;
        for (int i = 0; i < days.size(); ++i) {
            const QDate date = QDate(2025, 3, 10).addDays(i);
            if (unrounded) {
                addLabour(*db, QStringLiteral("y-zhang-%1").arg(i), Zhang, "张三", "修剪", qPrintable(Dates::toText(date)),
                          days[i], dayRate, pieces[i], pieceRate);
                continue;
            }
            Attendance::Change change;
            change.entry.workerId = Zhang;
            change.entry.date = date;
            change.entry.plotId = PlotA;
            change.entry.plotName = QStringLiteral("A园");
            change.entry.work = QStringLiteral("修剪");
            change.entry.days = days[i];
            change.entry.pieces = pieces[i];
            changes << change;
        }
        if (!changes.isEmpty())
            QVERIFY(Attendance::save(changes, QStringLiteral("frmYGJL")).ok);
        const double owedBefore = Numbers::leadingNumber(total);

        // The list: its parts add up to what was earned, all of it owed.
        const auto sums = Wages::workerSums(March);
        QVERIFY(sums && sums->size() == 1);
        const Wages::WorkerSums &s = sums->first();
        QCOMPARE(Numbers::toMoneyText(s.earned), total);
        QCOMPARE(Numbers::toMoneyText(s.dayWages + s.pieceWages), total);
        QVERIFY2(s.owed() == owedBefore, qPrintable(Numbers::toText(s.owed())));
        {
            frmGZJS window;
            QCOMPARE(shown(window, 0, frmGZJS::EarnedColumn), total);
            QCOMPARE(shown(window, 0, frmGZJS::OwedColumn), total);
            QCOMPARE(shown(window, totalRow(window), frmGZJS::OwedColumn), total);
        }

        // The slip: each line as stored to the cent, and the 合计 of the lines printed.
        const auto printed = [&] {
            const auto slips = Wages::slips({Zhang}, March);
            if (!slips)
                return QStringList();
            const QString path = db->folder() + QStringLiteral("/cents.pdf");
            QPdfWriter writer(path);
            if (PaySlip::render(writer, *slips) != 1)
                return QStringList();
            QStringList lines;
            for (const QString &line : PdfText::pages(path).value(0))
                lines << folded(line);
            return lines;
        };
        QStringList lines = printed();
        QVERIFY(!lines.isEmpty());
        qint64 printedCents = 0;
        for (int i = 0; i < amounts.size(); ++i) {
            const QString date = Dates::toText(QDate(2025, 3, 10).addDays(i));
            const auto line = std::find_if(lines.cbegin(), lines.cend(),
                                           [&](const QString &l) { return l.startsWith(date); });
            QVERIFY2(line != lines.cend(), qPrintable(lines.join('\n')));
            QVERIFY2(line->endsWith(QLatin1Char(' ') + amounts[i]), qPrintable(*line));
            printedCents += Numbers::toCents(Numbers::leadingNumber(amounts[i]));
        }
        QCOMPARE(Numbers::toMoneyText(Numbers::fromCents(printedCents)), total);
        const auto sumLine = std::find_if(lines.cbegin(), lines.cend(),
                                          [](const QString &l) { return l.startsWith(QStringLiteral("合计 ")); });
        QVERIFY2(sumLine != lines.cend() && sumLine->endsWith(QLatin1Char(' ') + total), qPrintable(lines.join('\n')));
        QVERIFY2(lines.contains(folded(QStringLiteral("应得工资： %1 元").arg(total))), qPrintable(lines.join('\n')));
        QVERIFY2(lines.contains(folded(QStringLiteral("欠付： %1 元").arg(total))), qPrintable(lines.join('\n')));

        // 结清 pays exactly what was owed, and nothing is owed after.
        const Wages::SettleOutcome done = Wages::settle({Zhang}, March, "admin", "frmGZJS");
        QVERIFY(done.ok);
        QCOMPARE(done.settled, 1);
        QVERIFY2(done.paidNow == owedBefore, qPrintable(Numbers::toText(done.paidNow)));
        const QList<QVariantList> paid = db->rows("select gzje from gzb where gzgrid=? and gzlb=?", {Zhang, "结算"});
        QCOMPARE(paid.size(), 1);
        QVERIFY2(paid[0][0].toDouble() == owedBefore, qPrintable(paid[0][0].toString()));
        QVERIFY(db->rows("select jqje from jqb where jqgrid=?", {Zhang}).value(0).value(0).toDouble() == owedBefore);
        const auto after = Wages::workerSums(March);
        QVERIFY(after && after->size() == 1);
        QVERIFY2(after->first().owed() == 0.0, qPrintable(Numbers::toText(after->first().owed())));
        QCOMPARE(after->first().state, Wages::WorkerSums::State::Settled);
        {
            frmGZJS window;
            QCOMPARE(shown(window, 0, frmGZJS::OwedColumn), QStringLiteral("0.00"));
            QCOMPARE(shown(window, 0, frmGZJS::PaidColumn), total);
        }
        lines = printed();
        QVERIFY2(lines.contains(folded(QStringLiteral("已付合计： %1 元").arg(total))), qPrintable(lines.join('\n')));
        QVERIFY2(lines.contains(folded(QStringLiteral("欠付： 0.00 元"))), qPrintable(lines.join('\n')));
    }

    // Every column header of the slip's tables reads on one line, "日工资(元/天)" not broken at its slash,
    // on A4 and on the narrower A5.
    void slipHeadersOnOneLine_data()
    {
        QTest::addColumn<QPageSize::PageSizeId>("paper");
        QTest::newRow("A4") << QPageSize::A4;
        QTest::newRow("A5") << QPageSize::A5;
    }
    void slipHeadersOnOneLine()
    {
        QFETCH(QPageSize::PageSizeId, paper);
        fillMarch(*db);
        addPayment(*db, "p-zhang", Zhang, "张三", "预支", 100, "2025-03-15");
        const auto slips = Wages::slips({Zhang}, March);
        QVERIFY(slips);
        const QString path = db->folder() + QStringLiteral("/headers.pdf");
        {
            QPdfWriter writer(path);
            writer.setPageSize(QPageSize(paper));
            QCOMPARE(PaySlip::render(writer, *slips), 1);
        }
        QStringList lines;
        for (const QString &line : PdfText::pages(path).value(0))
            lines << folded(line);
        const QString text = lines.join(QLatin1Char('\n'));
        for (const char *header : {"日期 园地 工作内容 天数 日工资(元/天) 件数(筐) 计件单价(元) 金额(元)",
                                   "日期 类别 金额(元) 备注"})
            QVERIFY2(lines.contains(folded(QString::fromUtf8(header))), qPrintable(text));
    }

    // 结清: a 结算 payment of what is owed, dated the period's end, and the settled period, each with its
    // history, in one go; owed becomes 0 and the period reads 已结清.
    void settling()
    {
        fillMarch(*db);
        addPayment(*db, "p-zhang", Zhang, "张三", "预支", 100, "2025-03-15");
        frmGZJS window;
        QList<Kind> stored;
        const QMetaObject::Connection listening = connect(&RecordNotices::instance(), &RecordNotices::recordsStored, this,
                                                          [&stored](Kind kind) { stored << kind; });
        const QString question = settleInWindow(window, {Zhang, Li, Wang});
        QVERIFY2(question.contains(QStringLiteral("共 3 名工人，尚欠合计 380.00 元")), qPrintable(question));
        QVERIFY(question.contains(QStringLiteral("付款日期 2025-03-31")));
        QCOMPARE(ui->messages.first().buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(ui->messages.size(), 2);
        QVERIFY2(ui->messages[1].text.contains(QStringLiteral("已结清 3 名工人")), qPrintable(ui->messages[1].text));
        QVERIFY(ui->messages[1].text.contains(QStringLiteral("380.00")));
        disconnect(listening);
        QCOMPARE(stored, QList<Kind>{Kind::GZ});

        QCOMPARE(db->rows("select gzgrid, gzgrName, gzgrdh, gzje, gzdate from gzb where gzlb=? order by gzje desc, gzgrid",
                          {"结算"}),
                 (QList<QVariantList>{{Zhang, "张三", "13800000001", 140.0, "2025-03-31"},
                                      {Li, "李四", "13800000002", 120.0, "2025-03-31"},
                                      {Wang, "王五", "13800000003", 120.0, "2025-03-31"}}));
        QCOMPARE(db->rows("select jqgrid, jqgrName, jqstart, jqend, jqje, jquser, jqtime from jqb order by jqje desc, jqgrid"),
                 (QList<QVariantList>{{Zhang, "张三", "2025-03-01", "2025-03-31", 240.0, "admin", "2025-03-20 18:05:00"},
                                      {Li, "李四", "2025-03-01", "2025-03-31", 120.0, "admin", "2025-03-20 18:05:00"},
                                      {Wang, "王五", "2025-03-01", "2025-03-31", 120.0, "admin", "2025-03-20 18:05:00"}}));
        QCOMPARE(historyCount("gzb", History::Action::Add, "frmGZJS"), 3);
        QCOMPARE(historyCount("jqb", History::Action::Add, "frmGZJS"), 3);
        // Each payment's entry holds the row as stored.
        const QString paymentId = db->rows("select gzID from gzb where gzgrid=? and gzlb=?", {Zhang, "结算"})
                                      .value(0)
                                      .value(0)
                                      .toString();
        const QList<History::Entry> entries = History::ofRecord(Kind::GZ, paymentId);
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].user, QStringLiteral("admin"));
        QCOMPARE(entries[0].after.value("gzje").toDouble(), 140.0);
        QVERIFY(entries[0].before.isEmpty());

        for (int row = 0; row < 3; ++row) {
            QCOMPARE(shown(window, row, frmGZJS::OwedColumn), QStringLiteral("0.00"));
            QCOMPARE(shown(window, row, frmGZJS::StateColumn), QStringLiteral("已结清"));
        }
        QCOMPARE(shown(window, totalRow(window), frmGZJS::PaidColumn), QStringLiteral("480.00"));
        QCOMPARE(Settlement::covers(Zhang, QDate(2025, 3, 31)), std::optional<bool>(true));
        QCOMPARE(Settlement::covers(Zhang, QDate(2025, 4, 1)), std::optional<bool>(false));

        // Answering No writes nothing.
        ui->clear();
        window.setPeriod({QDate(2025, 4, 1), QDate(2025, 4, 30)});
        window.cmdQuery->click();
        window.selectWorkers({Li});
        ui->answers.enqueue(QMessageBox::No);
        window.cmdSettle->click();
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(db->count("jqb"), 3);
    }

    // Another computer is saving an entry of the period for 张三 (its table locked as every save of that kind
    // locks it, the entry written, not committed yet) when the administrator settles March here: the settling
    // waits for that save and counts its entry, so nothing of the settled period is left unpaid or overpaid.
    void settlingWaitsForASaveUnderWay_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariantMap>("row");
        QTest::addColumn<double>("paid");
        QTest::newRow("attendance") << int(Kind::YG)
                                    << QVariantMap{{"ygID", "y-zhang-3"}, {"yggrid", Zhang}, {"yggrName", "张三"},
                                                   {"ygydid", PlotA}, {"ygydName", "A园"}, {"ygname", "疏果"},
                                                   {"ygdate", "2025-03-12"}, {"ygts", 1}, {"ygrgz", 120}, {"ygjs", 0},
                                                   {"ygjjdj", 3}, {"ygje", 120}}
                                    << 360.0;
        QTest::newRow("advance") << int(Kind::GZ)
                                 << QVariantMap{{"gzID", "p-zhang-3"}, {"gzgrid", Zhang}, {"gzgrName", "张三"},
                                                {"gzlb", "预支"}, {"gzje", 100}, {"gzdate", "2025-03-12"}}
                                 << 140.0;
    }
    void settlingWaitsForASaveUnderWay()
    {
        SERVER_ONLY();
        QFETCH(int, kind);
        QFETCH(QVariantMap, row);
        QFETCH(double, paid);
        fillMarch(*db);
        const auto pid = Module1::ExecuteSQL(QStringLiteral("select pg_backend_pid()"));
        QVERIFY(pid && pid->RecordCount() == 1);
        const QVariant programs = pid->value(0, 0);
        const Kinds::KindInfo &info = Kinds::info(Kind(kind));
        std::atomic<bool> settled = false;
        QSemaphore written;
        std::thread other([&] {
            OtherComputer computer(QStringLiteral("saving"));
            computer.exec(QStringLiteral("BEGIN"));
            computer.exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(info.table));
            computer.exec(info.insertRow, History::valuesOf(Kind(kind), row));
            written.release();
            // Committed once the settling here waits for a lock, or has ended without waiting.
            while (!settled
                   && computer.column(QStringLiteral("select count(*) from pg_locks where pid = ? and not granted"), {programs})
                          == QStringList{"0"})
                QThread::yieldCurrentThread();
            computer.exec(QStringLiteral("COMMIT"));
        });
        written.acquire();
        const Wages::SettleOutcome outcome = Wages::settle({Zhang}, March, QStringLiteral("admin"), QStringLiteral("frmGZJS"));
        settled = true;
        other.join();
        QVERIFY(outcome.ok);
        QCOMPARE(outcome.settled, 1);
        QCOMPARE(outcome.paidNow, paid);
        QCOMPARE(Settlement::covers(Zhang, QDate(2025, 3, 12)), std::optional<bool>(true));
        const auto sums = Wages::workerSums(March);
        QVERIFY(sums);
        QCOMPARE(owedOf(*sums, Zhang), 0.0);
    }

    // Once settled, an ordinary user's change of an entry of the period through the YG entry form is
    // refused (and deleting it); an administrator's goes through, and entries outside the period stay free.
    void settledEntriesLockOrdinaryUsers()
    {
        fillMarch(*db);
        QVERIFY(Wages::settle({Zhang}, March, "admin", "frmGZJS").ok);

        setAdministrator(false);
        QCOMPARE(changeDays(PickingEntry, "1"), QStringList{Settlement::lockedMessage()});
        QCOMPARE(db->rows("select ygts, ygje from ygb where ygID=?", {PickingEntry}),
                 (QList<QVariantList>{{0.0, 120.0}}));
        {
            ui->clear();
            ui->answers.enqueue(QMessageBox::Yes);
            session().requestModify(Kind::YG, PickingEntry);
            Entry::EntryForm form(Kind::YG);
            form.deleteRecord();
            QVERIFY(ui->messageTexts().contains(Settlement::lockedMessage()));
            QCOMPARE(db->rows("select count(*) from ygb where ygID=?", {PickingEntry}).value(0).value(0).toInt(), 1);
        }
        // Another worker's entry of the same day, and the worker's own entry of February, are not settled.
        QCOMPARE(changeDays("y-li-1", "0.5"), QStringList{"修改成功！"});
        QCOMPARE(changeDays("y-zhang-feb", "0.5"), QStringList{"修改成功！"});

        setAdministrator(true);
        QCOMPARE(changeDays(PickingEntry, "1"), QStringList{"修改成功！"});
        QCOMPARE(db->rows("select ygts, ygje from ygb where ygID=?", {PickingEntry}),
                 (QList<QVariantList>{{1.0, 240.0}}));
        // The settlement keeps what was earned when it was made; the list shows what is owed now.
        QCOMPARE(db->rows("select jqje from jqb").value(0).value(0).toDouble(), 240.0);
        const auto now = Wages::workerSums(March);
        QVERIFY(now);
        QCOMPARE(owedOf(*now, Zhang), 120.0);
    }

    // A period overlapping one already settled is refused for that worker, the others are settled.
    void overlappingRefused_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("refused");
        QTest::newRow("the same period") << QDate(2025, 3, 1) << QDate(2025, 3, 31) << true;
        QTest::newRow("inside it") << QDate(2025, 3, 10) << QDate(2025, 3, 11) << true;
        QTest::newRow("across its start") << QDate(2025, 2, 15) << QDate(2025, 3, 1) << true;
        QTest::newRow("across its end") << QDate(2025, 3, 31) << QDate(2025, 4, 15) << true;
        QTest::newRow("around it") << QDate(2025, 1, 1) << QDate(2025, 12, 31) << true;
        QTest::newRow("the day after") << QDate(2025, 4, 1) << QDate(2025, 4, 30) << false;
        QTest::newRow("the month before") << QDate(2025, 2, 1) << QDate(2025, 2, 28) << false;
    }
    void overlappingRefused()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(bool, refused);
        fillMarch(*db);
        addLabour(*db, "y-li-feb", Li, "李四", "修剪", "2025-02-28", 1, 120, 0, 0);
        addLabour(*db, "y-zhang-apr", Zhang, "张三", "修剪", "2025-04-01", 1, 120, 0, 0);
        QVERIFY(Wages::settle({Zhang}, March, "admin", "frmGZJS").ok);
        const Period p{from, to};
        frmGZJS window;
        window.setPeriod(p);
        window.cmdQuery->click();
        const QString question = settleInWindow(window, {Zhang, Li});
        QCOMPARE(question.contains(QStringLiteral("以下工人不结清")), refused);
        QCOMPARE(question.contains(QStringLiteral("张三（13800000001）：2025-03-01 至 2025-03-31 已经结清")), refused);
        QVERIFY(question.contains(QStringLiteral("共 %1 名工人").arg(refused ? 1 : 2)));
        QCOMPARE(db->rows("select count(*) from jqb where jqgrid=?", {Zhang}).value(0).value(0).toInt(), refused ? 1 : 2);
        QCOMPARE(db->rows("select count(*) from jqb where jqgrid=?", {Li}).value(0).value(0).toInt(), 1);

        // The data layer refuses it too, whatever the window checked before.
        const Wages::SettleOutcome again = Wages::settle({Zhang}, p, "admin", "frmGZJS");
        QVERIFY(again.ok);
        QCOMPARE(again.settled, 0);
        QCOMPARE(again.refusals.size(), 1);
        QVERIFY(again.refusals[0].contains(QStringLiteral("已经结清")));
    }

    // Only the selected workers who all overlap: told why, nothing asked, nothing written.
    void nothingToSettle()
    {
        fillMarch(*db);
        QVERIFY(Wages::settle({Zhang}, March, "admin", "frmGZJS").ok);
        frmGZJS window;
        ui->clear();
        window.selectWorkers({Zhang});
        window.cmdSettle->click();
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->lastMessage().buttons, QMessageBox::Ok);
        QVERIFY(ui->lastMessage().text.contains(QStringLiteral("已经结清")));
        QCOMPARE(db->count("jqb"), 1);
        QCOMPARE(db->rows("select count(*) from gzb where gzlb=?", {"结算"}).value(0).value(0).toInt(), 1);
    }

    // Part of a period settled reads 部分结清; a period inside a settled one reads 已结清; an overpaid worker
    // is settled without a payment.
    void partlySettledAndOverpaid()
    {
        fillMarch(*db);
        addPayment(*db, "p-wang", Wang, "王五", "预支", 150, "2025-03-05");
        const Wages::SettleOutcome done = Wages::settle({Zhang, Wang}, {QDate(2025, 3, 1), QDate(2025, 3, 10)}, "admin",
                                                         "frmGZJS");
        QVERIFY(done.ok);
        QCOMPARE(done.settled, 2);
        QCOMPARE(done.paidNow, 120.0); // 张三's day; 王五 was paid 30 more than he earned
        QCOMPARE(db->rows("select jqmemo from jqb where jqgrid=?", {Wang}).value(0).value(0).toString(),
                 QStringLiteral("多付 30.00 元"));
        const auto march = Wages::workerSums(March);
        QVERIFY(march);
        QCOMPARE(find(*march, Zhang)->state, Wages::WorkerSums::State::Partly);
        QCOMPARE(find(*march, Li)->state, Wages::WorkerSums::State::Open);
        const auto inside = Wages::workerSums({QDate(2025, 3, 2), QDate(2025, 3, 10)});
        QVERIFY(inside);
        QCOMPARE(find(*inside, Zhang)->state, Wages::WorkerSums::State::Settled);
        // Two settled periods end to end cover the month.
        QVERIFY(Wages::settle({Zhang}, {QDate(2025, 3, 11), QDate(2025, 3, 31)}, "admin", "frmGZJS").ok);
        const auto whole = Wages::workerSums(March);
        QVERIFY(whole);
        QCOMPARE(find(*whole, Zhang)->state, Wages::WorkerSums::State::Settled);
        QCOMPARE(owedOf(*whole, Zhang), 0.0);
    }

    // 撤销结清: the settlement goes (with its history), its payment stays, and ordinary users may change the
    // period's entries again.
    void unsettling()
    {
        fillMarch(*db);
        frmGZJS window;
        settleInWindow(window, {Zhang});
        QCOMPARE(db->count("jqb"), 1);
        const QString settlementId = db->rows("select jqID from jqb").value(0).value(0).toString();

        ui->clear();
        ui->answers.enqueue(QMessageBox::Yes);
        window.selectWorkers({Zhang});
        window.cmdUnsettle->click();
        QCOMPARE(ui->messages.size(), 2);
        QVERIFY(ui->messages[0].text.contains(QStringLiteral("张三（13800000001）：2025-03-01 至 2025-03-31")));
        QCOMPARE(ui->messages[1].text, QStringLiteral("已撤销 1 项结清。"));
        QCOMPARE(db->count("jqb"), 0);
        QCOMPARE(db->rows("select count(*) from gzb where gzlb=?", {"结算"}).value(0).value(0).toInt(), 1);
        const QList<History::Entry> entries = History::entriesOf(
            History::SelectEntries + QStringLiteral("where hTable = ? and hRecord = ? order by hID"), {"jqb", settlementId});
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[1].action, History::Action::Delete);
        QCOMPARE(entries[1].before.value("jqgrid").toString(), Zhang);
        QVERIFY(entries[1].after.isEmpty());
        QCOMPARE(shown(window, 0, frmGZJS::StateColumn), QStringLiteral("未结清"));

        setAdministrator(false);
        QCOMPARE(changeDays(PickingEntry, "1"), QStringList{"修改成功！"});

        // Nothing settled: told so.
        setAdministrator(true);
        ui->clear();
        window.selectWorkers({Li});
        window.cmdUnsettle->click();
        QCOMPARE(ui->messages.size(), 1);
        QVERIFY(ui->lastMessage().text.contains(QStringLiteral("没有结清记录")));
    }

    // The menu entry opens the window for administrators only.
    void menuEntry()
    {
        fillMarch(*db);
        QCOMPARE(runMenuEntry("gzjs").windows, QStringList{"frmGZJS"});
        ui->clear();
        setAdministrator(false);
        QVERIFY(runMenuEntry("gzjs").windows.isEmpty());
    }
};

QTEST_MAIN(TestWages)
#include "tst_wages.moc"
