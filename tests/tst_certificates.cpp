// 承诺达标合格证: the producer kept with its history; certificates issued for one lot and for one truckload of
// several lots, with every refusal that writes nothing (the weight left, mixed days or varieties, a spraying
// inside its safety interval, a banned pesticide); the printed parts read back from the PDF the preview
// saves, with the QR code decoded from the rendered page; reprints, the register's search and its CSV
// export; the browse form's button. Against a real database file (or the test server) and real widgets.
#include "browse/browseform.h"
#include "data/changelog.h"
#include "data/database.h"
#include "data/gateway.h"
#include "data/history.h"
#include "data/kinds.h"
#include "formtest.h"
#include "maintenancetest.h"
#include "harvest/certificateprint.h"
#include "harvest/certificates.h"
#include "harvest/frmhgzjl.h"
#include "harvest/frmkjhgz.h"
#include "harvest/frmsczxx.h"
#include "harvest/frmtracesearch.h"
#include "harvest/tracesheet.h"
#include "data/lots.h"
#include "harvest/harvestwindows.h"
#include "othercomputer.h"
#include "pdftext.h"
#include "recordfixture.h"
#include "reports/reportpreview.h"
#include "shell/clock.h"
#include "shell/csvexport.h"
#include "shell/frmmain.h"
#include "shell/session.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QThread>
#include <QtTest>
#include <thread>

using Certificates::Certificate;
using Certificates::Outcome;

namespace {

// Every timestamp and number the tests expect comes from this instant, because init() makes Clock
// return it. Issued certificates are numbered HGZ20260915-nnn, and hgztime and the withdrawal time
// read "2026-09-15 10:30:00".
const QDateTime Now(QDate(2026, 9, 15), QTime(10, 30, 0));
// The harvest day of lots A, B and D, as stored in csdate. It is also the date expected in hgzdate
// and in the QR text when a request keeps its default date.
const QString Day = QStringLiteral("2026-09-15");

const QString PlotEast = QStringLiteral("2026030108000011");
const QString PlotWest = QStringLiteral("2026030108000012");
const QString LotA = QStringLiteral("2026091508000021"); // 东坡1号, 红富士, 500 kg
const QString LotB = QStringLiteral("2026091508000022"); // 西坡, 红富士, 300 kg, the same day
const QString LotC = QStringLiteral("2026091608000023"); // 东坡1号, 红富士, the next day
const QString LotD = QStringLiteral("2026091508000024"); // 西坡, 嘎啦, the same day as A

const QString ProducerName = QStringLiteral("栖霞市东院果品专业合作社");
const QString Origin = QStringLiteral("山东省烟台市栖霞市松山街道东院头村");
const QString Contact = QStringLiteral("13805350000");

// Inserts a plot record. The lot and spray helpers refer to it by id and by name, and its variety
// matches the lots planted on it.
void plot(TestDatabase &db, const QString &id, const QString &name, const QString &variety)
{
    RecordFixture::insert(db, Kind::YD, id, {{"ydName", name}, {"ydpz", variety}, {"ydmz", 2.5}, {"ydsl", 120.0}});
}

// Inserts a harvested lot with the plot it came from, its variety, printed code, harvest day and
// weight in kg. The weight is what a certificate may at most cover. reason fills csreason, and
// only the spraying test sets it, to show that a reason typed at harvest does not lift a refusal.
void lot(TestDatabase &db, const QString &id, const QString &plotId, const QString &plotName, const QString &variety,
         const QString &code, const QString &date, double kg, const QString &reason = {})
{
    RecordFixture::insert(db, Kind::CS, id,
                          {{"csydid", plotId}, {"csydName", plotName}, {"cspz", variety}, {"cscode", code},
                           {"csdate", date}, {"cssl", kg}, {"csdj", "一级"}, {"csry", "老李"}, {"csreason", reason}});
}

// Inserts a spraying record. It is always tied to PlotEast's id whatever plotName is given, so in
// the spraying test it lands on the plot of LotA.
void spray(TestDatabase &db, const QString &id, const QString &plotName, const QString &pesticide, const QString &date)
{
    RecordFixture::insert(db, Kind::SY, id,
                          {{"syydid", PlotEast}, {"syydName", plotName}, {"synyName", pesticide}, {"sydate", date},
                           {"sysl", 300.0}});
}

// Seeds four lots. A and B are 红富士 of the 15th from two plots, so they can share a certificate. C
// is 红富士 of the 16th, so a single-day window lists it apart. D is 嘎啦 of the 15th, the variety that
// cannot mix with the others.
void seedLots(TestDatabase &db)
{
    plot(db, PlotEast, QStringLiteral("东坡1号"), QStringLiteral("红富士"));
    plot(db, PlotWest, QStringLiteral("西坡"), QStringLiteral("红富士"));
    lot(db, LotA, PlotEast, QStringLiteral("东坡1号"), QStringLiteral("红富士"), QStringLiteral("东坡1号-20260915-01"), Day, 500);
    lot(db, LotB, PlotWest, QStringLiteral("西坡"), QStringLiteral("红富士"), QStringLiteral("西坡-20260915-01"), Day, 300);
    lot(db, LotC, PlotEast, QStringLiteral("东坡1号"), QStringLiteral("红富士"), QStringLiteral("东坡1号-20260916-01"),
        QStringLiteral("2026-09-16"), 400);
    lot(db, LotD, PlotWest, QStringLiteral("西坡"), QStringLiteral("嘎啦"), QStringLiteral("西坡-20260915-02"), Day, 200);
}

// Writes the producer row that issuing needs. Without it, issueCertificate stops with the message
// checked in withoutProducerNothingIsIssued. The basis string is the one the producer window
// stores for ticks 2 and 3.
void seedProducer(TestDatabase &db)
{
    db.exec(QStringLiteral("insert into sczxx (sczName, sczcd, sczlx, sczyj) values (?, ?, ?, ?)"),
            {ProducerName, Origin, Contact, QStringLiteral("内部质量控制,自我承诺")});
}

// Builds a request that only the lines vary. The date is Now's, so it matches lots A, B and D but
// comes before LotC's harvest. Any test using LotC or LotD with the 16th sets r.date itself.
Certificates::Request request(const QList<Certificates::Line> &lines, const QStringList &basis = {"自我承诺"})
{
    Certificates::Request r;
    r.lines = lines;
    r.product = QStringLiteral("红富士苹果");
    r.date = Now.date();
    r.origin = Origin;
    r.producer = ProducerName;
    r.contact = Contact;
    r.basis = basis;
    return r;
}

// What a phone reads from the QR code of a certificate, written out here from the values of the fixture.
QString expectedQrText(const QString &number, const QString &lots, const QString &product, const QString &quantity,
                       const QString &date)
{
    // Eight label：value lines joined by '\n' with no final newline; decodeQr strips the one
    // zbarimg prints. The lot list and quantity are passed in because they differ between the
    // one-lot, several-lot and several-day certificates.
    return QStringLiteral("合格证编号：%1\n批次：%2\n产品：%3\n数量：%4\n产地：%5\n生产者：%6\n联系方式：%7\n日期：%8")
        .arg(number, lots, product, quantity, Origin, ProducerName, Contact, date);
}

// Runs an external tool and returns only its standard output. If the tool hangs for 60 s, qFatal
// ends the whole test binary instead of failing one test, so a stuck pdftoppm cannot block the
// run.
QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished also returns false when the program cannot be started. A missing pdfinfo
    // therefore ends the run here, unlike zbarimg, which decodeQr checks for first.
    if (!process.waitForFinished(60000))
        qFatal("%s did not finish", qPrintable(program));
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The page's size in points, read by pdfinfo.
QSizeF pageSize(const QString &pdf)
{
    // pdfinfo prints the size of the first page as "Page size: W x H pts". For the certificate
    // paper that is about 283.46 x 212.6, which is 100 mm x 75 mm at 72 pt per 25.4 mm.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts"))
                                          .match(run(QStringLiteral("pdfinfo"), {pdf}));
    // An unmatched output gives an empty QSizeF. Its 0 x 0 size then fails the callers' tolerance
    // checks instead of passing by accident.
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// Also returns 0 when pdfinfo prints no "Pages:" line, so a file that failed to write shows up as
// the wrong page count.
int pageCount(const QString &pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// Applied only to the expected strings. NFKC folds full-width punctuation to ASCII, for example
// "（第2次）" becomes "(第2次)" and "：" becomes ":". The expected text thus takes the folded form the
// extracted PDF text is searched in.
QString normalised(const QString &text)
{
    return text.normalized(QString::NormalizationForm_KC);
}

// The text of a PDF's pages as PdfText reads them, with 食 put back where the font's glyph of it is
// named by its radical (⻝, which NFKC leaves alone).
QList<QStringList> pdfPages(const QString &pdf)
{
    // Each page is a list of text lines. Callers join them with '\n', ' ' or nothing depending on
    // whether they match words split across lines.
    QList<QStringList> pages = PdfText::pages(pdf);
    for (QStringList &page : pages)
        for (QString &line : page)
            line.replace(QChar(0x2EDD), QChar(0x98DF));
    return pages;
}

// Thin wrapper so the tests read count(*db, "hgzb"). Each refusal test compares these counts
// before and after to prove nothing was written.
int count(TestDatabase &db, const QString &table)
{
    return db.count(table);
}

} // namespace

// Each slot works on a fresh database from FormTest with fake UI answers: ui->onDialog decides
// what every modal dialog returns, and ui->answers, typedTexts and fileNames queue replies to
// questions. Certificates are issued either through the window frmKJHGZ or straight through
// Certificates::issue.
class TestCertificates : public FormTest {
    Q_OBJECT

    // The preview's own "保存为PDF" writes each certificate shown to a file; the paths, in order.
    QStringList m_previewPdfs;

    // Installs a dialog handler that answers every ReportPreview by saving a PDF, then rejects
    // every dialog. Any other window that opens, such as frmSCZXX, is therefore cancelled. Tests
    // that also drive frmKJHGZ keep this handler and forward non-window dialogs to it.
    void savePreviews()
    {
        // The handler replaces any earlier one. Tests that install their own handler later call
        // savePreviews again when they need the saving back, as the reprint test does.
        ui->onDialog = [this](QDialog *dialog) {
            if (auto *preview = qobject_cast<ReportPreview *>(dialog)) {
                // Files are numbered from 1 by how many were saved already, so the second preview
                // in one test writes preview2.pdf and m_previewPdfs keeps them in showing order.
                const QString path = db->folder() + QStringLiteral("/preview%1.pdf").arg(m_previewPdfs.size() + 1);
                // savePdf asks the UI for a file name, so the path must be queued before the call;
                // otherwise the fake file dialog would have nothing to return.
                ui->fileNames.enqueue(path);
                preview->savePdf();
                m_previewPdfs << path;
            }
            // Rejecting the preview closes it. The reprint test relies on savePdf counting as a
            // print, because its hgzbd counts rise only for previews saved this way.
            return int(QDialog::Rejected);
        };
    }

    // Renders a page of a PDF at 300 dpi and reads its QR code back; skips when zbarimg is missing.
    QString decodeQr(const QString &pdf, int page)
    {
        // A sentinel string instead of a skip here lets each caller decide. Two tests QSKIP at the
        // end, after everything else was checked, and one just leaves the QR comparison out.
        if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
            return QStringLiteral("<zbarimg missing>");
        const QString image = db->folder() + QStringLiteral("/page%1").arg(page);
        int exitCode = 0;
        // Renders only the requested page at 300 dpi. -singlefile makes pdftoppm write image +
        // ".png" with no page suffix, which is the name zbarimg is given below.
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"), QString::number(page),
                                         QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), pdf, image},
            &exitCode);
        if (exitCode != 0)
            return QStringLiteral("<pdftoppm failed>");
        // --raw prints only the decoded data, with no type prefix, and -q hides the scan summary.
        // A non-zero exit means no code was found on the page.
        QString text = run(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), image + ".png"}, &exitCode);
        if (exitCode != 0)
            return QStringLiteral("<no QR code found>");
        // zbarimg ends its output with one newline. Dropping it lets the text compare equal to
        // expectedQrText, which has none.
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        return text;
    }

private slots:
    // Runs before each test function and each data row. It fixes the clock, the user name written
    // into hgzuser and the change history, and administrator rights, which tests lower where they
    // check ordinary users.
    void init()
    {
        FormTest::init();
        // The source is a function, so every Clock call during the test returns Now, including the
        // 'now' of a nested dialog.
        Clock::setSource([] { return Now; });
        session().CurrentUserID = QStringLiteral("老王");
        session().CurrentUserRight = AdministratorRight;
        m_previewPdfs.clear();
    }

    void cleanup()
    {
        // The clock is restored before FormTest tears the database down, so nothing run during
        // cleanup gets the fixed time.
        Clock::setSource({});
        FormTest::cleanup();
    }

    // ---- the producer ----

    void producerInfoIsKeptWithItsHistory()
    {
        {
            // The window lives in its own block so it is destroyed before the rows and history are
            // read back. It also avoids sharing state with the second window opened later.
            frmSCZXX window;
            window.txtName->setText(ProducerName);
            window.txtOrigin->setText(QString());
            window.txtContact->setText(Contact);
            // An empty origin is refused with a message and writes no row, which is checked before
            // the valid save.
            QVERIFY(!window.save());
            QCOMPARE(ui->lastMessage().text, QStringLiteral("产地不能为空！"));
            QCOMPARE(count(*db, "sczxx"), 0);
            window.txtOrigin->setText(Origin);
            // Basis ticks 2 and 3 are stored as "内部质量控制,自我承诺". The order of chkBasis follows
            // Certificates::bases(), which the issue test reads as 委托检测, 自我检测, 内部质量控制, 自我承诺.
            window.chkBasis[2]->setChecked(true);
            window.chkBasis[3]->setChecked(true);
            // Clicking the button rather than calling save() checks that the button saves and
            // accepts the dialog.
            window.CmdSave->click();
            QCOMPARE(window.result(), int(QDialog::Accepted));
        }
        // One row: the producer table holds a single producer, and the later saves must update it,
        // not append.
        QCOMPARE(db->rows("select sczName, sczcd, sczlx, sczyj from sczxx"),
                 (QList<QVariantList>{{ProducerName, Origin, Contact, "内部质量控制,自我承诺"}}));
        // The first save must leave exactly one Add entry for the table, with the user from init
        // and the window's class name.
        QList<History::Entry> entries = History::entriesOf(History::SelectEntries + "where hTable = ?", {"sczxx"});
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].action, History::Action::Add);
        QCOMPARE(entries[0].user, QStringLiteral("老王"));
        QCOMPARE(entries[0].window, QStringLiteral("frmSCZXX"));
        QCOMPARE(entries[0].after.value("sczcd").toString(), Origin);
        QCOMPARE(ChangeLog::kindCaption(entries[0].table), QStringLiteral("生产者信息"));
        QCOMPARE(ChangeLog::recordName(entries[0]), ProducerName);

        // Opened again it shows what is kept; a change is one modification with the row before and after,
        // and saving it unchanged records nothing.
        frmSCZXX again;
        QCOMPARE(again.txtOrigin->text(), Origin);
        QVERIFY(again.chkBasis[3]->isChecked() && !again.chkBasis[0]->isChecked());
        // Saving without a change must add no history entry. This is proved by the count of 2 (the
        // Add plus one Modify) after the real change that follows.
        QVERIFY(again.save());
        again.txtContact->setText(QStringLiteral("0535-5210000"));
        // Only the contact changed, so changedColumns names just sczlx and before keeps the old
        // contact.
        QVERIFY(again.save());
        entries = History::entriesOf(History::SelectEntries + "where hTable = ? order by hID desc", {"sczxx"});
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].action, History::Action::Modify);
        QCOMPARE(entries[0].changedColumns(), QStringList{"sczlx"});
        QCOMPARE(entries[0].before.value("sczlx").toString(), Contact);
        QCOMPARE(count(*db, "sczxx"), 1);
    }

    void withoutProducerNothingIsIssued_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::newRow("administrator, offered the producer window") << true;
        QTest::newRow("ordinary user, told to ask") << false;
    }

    // Runs once per data row. Only the user's right differs, and so does what the message offers.
    void withoutProducerNothingIsIssued()
    {
        QFETCH(bool, administrator);
        seedLots(*db);
        session().CurrentUserRight = administrator ? AdministratorRight : OrdinaryRight;
        // The Yes is queued for the question the administrator sees. The ordinary user gets a
        // plain warning, so the queued answer is not what decides that row.
        ui->answers.enqueue(QMessageBox::Yes);
        Harvest::issueCertificate(nullptr, {LotA});
        QVERIFY(ui->lastMessage().text.contains("还没有填写生产者信息（生产者名称、产地、联系方式）"));
        // The administrator is asked a question, while an ordinary user only gets a warning to ask
        // someone else.
        QCOMPARE(ui->lastMessage().icon, administrator ? Ui::Icon::Question : Ui::Icon::Exclamation);
        // The administrator's Yes opens the producer window (cancelled here); nothing else opens.
        QCOMPARE(ui->dialogsRun, administrator ? QStringList{"frmSCZXX"} : QStringList{});
        QCOMPARE(count(*db, "hgzb"), 0);
    }

    // ---- issuing ----

    void issuesACertificateForOneLot()
    {
        seedLots(*db);
        seedProducer(*db);
        savePreviews();
        // Opened with one lot handed over, the window ticks that lot and sets its harvest-day
        // picker to that lot's day.
        frmKJHGZ window({LotA});
        QCOMPARE(window.tickedIds(), QStringList{LotA});
        QCOMPARE(window.dtHarvest->date(), QDate(2026, 9, 15));
        // The day's lots are listed with what they have left; the weight offered is all of it.
        const int row = 0;
        QCOMPARE(window.gridLots->item(row, frmKJHGZ::CodeColumn)->text(), QStringLiteral("东坡1号-20260915-01"));
        // RemainingColumn is the lot's weight minus what certificates already cover, and
        // WeightColumn starts at all of it. Nothing is certified yet, so both read 500.
        QCOMPARE(window.gridLots->item(row, frmKJHGZ::RemainingColumn)->text(), QStringLiteral("500"));
        QCOMPARE(window.gridLots->item(row, frmKJHGZ::WeightColumn)->text(), QStringLiteral("500"));
        QCOMPARE(window.txtProduct->text(), QStringLiteral("红富士苹果"));
        QCOMPARE(window.txtProducer->text(), ProducerName);
        QCOMPARE(window.txtOrigin->text(), Origin);
        QCOMPARE(window.txtContact->text(), Contact);
        QCOMPARE(window.dtIssue->date(), Now.date());
        QCOMPARE(window.lblCommitment->text(), Certificates::commitmentText());
        // The producer's usual basis is ticked; the test report is asked only beside a test.
        QVERIFY(!window.chkBasis[0]->isChecked() && !window.chkBasis[1]->isChecked());
        QVERIFY(window.chkBasis[2]->isChecked() && window.chkBasis[3]->isChecked());
        // The report and laboratory fields are enabled only while a basis that rests on a test is
        // ticked. The producer's stored basis includes neither 委托检测 nor 自我检测.
        QVERIFY(!window.txtReport->isEnabled() && !window.txtLaboratory->isEnabled());

        // Lowering the weight recomputes the total label at once, so 300 of the 500 kg shows
        // before issuing.
        window.setWeight(LotA, QStringLiteral("300"));
        QCOMPARE(window.lblTotal->text(), QStringLiteral("合计数量：300 公斤"));
        window.chkBasis[0]->setChecked(true);
        QVERIFY(window.txtReport->isEnabled() && window.txtLaboratory->isEnabled());
        window.txtReport->setText(QStringLiteral("YT-2026-0912"));
        window.txtLaboratory->setText(QStringLiteral("烟台市农产品质量检测中心"));
        window.txtBuyer->setText(QStringLiteral("烟台鲜果批发市场张三"));
        QVERIFY(window.issue());
        // The number is HGZ, the issue date and a three-digit sequence within that day; the first
        // certificate of the 15th is -001.
        const QString number = QStringLiteral("HGZ20260915-001");
        QCOMPARE(window.issued().number, number);

        // The first fourteen values are the columns the former certificate insert also names,
        // ending with the reprint count 0 and an empty memo. The last eight sit in the columns the
        // upgrade test drops: 1 (the form), the harvest days, the report and laboratory, and the
        // unset withdrawal mark, user, time and reason.
        QCOMPARE(db->rows("select * from hgzb"),
                 (QList<QVariantList>{{number, Day, "红富士苹果", 300.0, Origin, ProducerName, Contact,
                                       "委托检测,内部质量控制,自我承诺", "烟台鲜果批发市场张三", "东坡1号-20260915-01", "老王",
                                       "2026-09-15 10:30:00", 0.0, "", 1.0, Day, "YT-2026-0912",
                                       "烟台市农产品质量检测中心", 0.0, "", "", ""}}));
        const QList<QVariantList> lines = db->rows("select hchgzid, hccsid, hccode, hcsl from hgzcs");
        QCOMPARE(lines, (QList<QVariantList>{{number, LotA, "东坡1号-20260915-01", 300.0}}));
        // Certified weight is summed from the hgzcs lines per lot. It now shows 300 of LotA's 500,
        // which leaves the 200 the refusal test expects.
        QCOMPARE(Certificates::lots({LotA})->first().certified, 300.0);
        const QList<History::Entry> entries = History::entriesOf(History::SelectEntries + "where hTable = ?", {"hgzb"});
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].action, History::Action::Add);
        QCOMPARE(entries[0].record, number);
        QCOMPARE(entries[0].user, QStringLiteral("老王"));
        QCOMPARE(entries[0].window, QStringLiteral("frmKJHGZ"));
        QCOMPARE(entries[0].after.value("hgzsl").toDouble(), 300.0);
        QCOMPARE(entries[0].after.value("hgzlots").toString(), QStringLiteral("东坡1号-20260915-01"));
        // The history note lists each lot with the kilograms it gave, as code：kg公斤.
        QVERIFY(entries[0].note.contains("东坡1号-20260915-01：300公斤"));
        // The change log names it as a certificate, by its number.
        QCOMPARE(ChangeLog::kindCaption(entries[0].table), QStringLiteral("承诺达标合格证"));
        QCOMPARE(ChangeLog::recordName(entries[0]), number);

        // The preview was shown; what it saves is the certificate on its own small page, a part a page.
        QCOMPARE(m_previewPdfs.size(), 1);
        // Exactly one preview was shown, because issuing opens it once. Its saved file is the one
        // all the PDF checks read.
        const QString pdf = m_previewPdfs.first();
        // Two pages, one per part: page 1 is the part the buyer keeps and page 2 is the
        // counterfoil.
        QCOMPARE(pageCount(pdf), 2);
        const QSizeF size = pageSize(pdf);
        // 283.46 x 212.6 pt is 100 mm x 75 mm. The 1 pt tolerance absorbs rounding in pdfinfo's
        // output.
        QVERIFY2(qAbs(size.width() - 283.46) < 1 && qAbs(size.height() - 212.6) < 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        const QList<QStringList> pages = pdfPages(pdf);
        QCOMPARE(pages.size(), 2);
        for (int p = 0; p < 2; ++p) {
            const QString text = pages[p].join(QLatin1Char('\n'));
            // All whitespace is removed, so line breaks or spaces the layout puts inside a value
            // do not stop a match. The expected strings have no spaces for that reason.
            const QString flat = QString(text).remove(QRegularExpression(QStringLiteral("\\s")));
            // Each entry is searched in NFKC form. "编号：" + number, for example, is searched as
            // "编号:HGZ20260915-001".
            for (const QString &expected :
                 {QStringLiteral("承诺达标合格证"), QStringLiteral("编号：") + number, QStringLiteral("红富士苹果"),
                  QStringLiteral("300公斤"), Origin, ProducerName, Contact, QStringLiteral("2026-09-15"),
                  QStringLiteral("东坡1号-20260915-01"), QStringLiteral("烟台鲜果批发市场张三"),
                  QStringLiteral("☑委托检测"), QStringLiteral("☐自我检测"), QStringLiteral("☑内部质量控制"),
                  QStringLiteral("☑自我承诺"), QStringLiteral("检测报告编号：YT-2026-0912（检测机构：烟台市农产品质量检测中心）"),
                  QStringLiteral("采收日期：2026-09-15"), Certificates::PromiseHeading,
                  QStringLiteral("☑不使用禁用农药兽药、停用兽药和非法添加物"), QStringLiteral("☑常规农药兽药残留不超标"),
                  QStringLiteral("☑对承诺的真实性负责"), QStringLiteral("生产者盖章或签名：")})
                QVERIFY2(flat.contains(normalised(expected)), qPrintable(QStringLiteral("page %1 lacks %2:\n%3").arg(p + 1).arg(expected, text)));
            // A first printing must not carry the reprint mark, and the new form must not print
            // the former commitment wording.
            QVERIFY(!flat.contains(QStringLiteral("补打")));
            QVERIFY(!flat.contains(normalised(Certificates::FormerCommitmentText)));
        }
        // The message after saving names what was saved.
        QVERIFY2(ui->messageTexts().contains(QStringLiteral("合格证已保存为：") + QDir::toNativeSeparators(pdf)),
                 qPrintable(ui->messageTexts().join('\n')));
        // The part labels tell the pages apart. The issuer's name is asked of the counterfoil
        // only.
        QVERIFY(pages[0].join(' ').contains(QStringLiteral("购货方留存")));
        QVERIFY(pages[1].join(' ').contains(QStringLiteral("存根")));
        QVERIFY(pages[1].join(' ').contains(QStringLiteral("开具人")));

        // The QR code is read from page 1, the buyer's part.
        const QString decoded = decodeQr(pdf, 1);
        if (decoded == QLatin1String("<zbarimg missing>"))
            QSKIP("zbarimg is not installed: the QR code was not read back");
        QCOMPARE(decoded, expectedQrText(number, QStringLiteral("东坡1号-20260915-01"), QStringLiteral("红富士苹果"),
                                         QStringLiteral("300公斤"), Day));
    }

    void withNoLotsGivenTheLatestDayWithWeightLeftIsListed()
    {
        seedLots(*db);
        seedProducer(*db);
        // 2026-09-16 has one lot; once it is certified whole, the 15th is the latest day with weight left.
        // A certificate cannot be dated before its lot was picked.
        Certificates::Request whole = request({{LotC, {}, 400}});
        // The default request date is the 15th but LotC was picked on the 16th. The date check
        // refuses before anything is written, naming the lot.
        QVERIFY(Certificates::issue(whole, "老王", "test").refusal.contains("不能早于批次“东坡1号-20260916-01”的采收日期"));
        // Dating the certificate the day of the harvest is enough, even though the clock still
        // says the 15th.
        whole.date = QDate(2026, 9, 16);
        QCOMPARE(Certificates::issue(whole, "老王", "test").status, Outcome::Issued);
        savePreviews();
        frmKJHGZ window;
        QCOMPARE(window.dtHarvest->date(), QDate(2026, 9, 15));
        // With no lots handed over the window picks the latest day that still has weight left.
        // After LotC was used up that is the 15th, listing A, B and D.
        QCOMPARE(window.gridLots->rowCount(), 3);
        QVERIFY(window.tickedIds().isEmpty());
        // Issuing with nothing ticked is refused with a message asking to choose lots.
        QVERIFY(!window.issue());
        QVERIFY(ui->lastMessage().text.contains("请选择要开具合格证的批次"));
        window.tick(LotB, true);
        QCOMPARE(window.txtProduct->text(), QStringLiteral("红富士苹果"));
        QCOMPARE(window.lblTotal->text(), QStringLiteral("合计数量：300 公斤"));
        // Enter in a field issues nothing: issuing takes the button.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int before = db->count("hgzb");
        // Return is pressed in the date edit and the product field. If it reached a default
        // button, a certificate would be written or the window would close.
        for (QWidget *field : {static_cast<QWidget *>(window.dtHarvest), static_cast<QWidget *>(window.txtProduct)}) {
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Return);
        }
        // Neither the hgzb count nor the visibility changed, so Return neither issued nor closed
        // the window.
        QCOMPARE(db->count("hgzb"), before);
        QVERIFY(window.isVisible());
        QVERIFY(window.issue());
        QCOMPARE(db->rows("select hccsid, hcsl from hgzcs where hchgzid = ?", {window.issued().number}),
                 (QList<QVariantList>{{LotB, 300.0}}));
        // Another day picked lists its lots, with what they have left.
        window.dtHarvest->setDate(QDate(2026, 9, 16));
        // Changing the harvest-day picker reloads the grid. The 16th's only lot shows 0 left
        // because the whole 400 kg was certified above.
        QCOMPARE(window.gridLots->rowCount(), 1);
        QCOMPARE(window.gridLots->item(0, frmKJHGZ::RemainingColumn)->text(), QStringLiteral("0"));
    }

    void refusalsWriteNothing_data()
    {
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QStringList>("basis");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("refusal");
        const QStringList basis{"自我承诺"};
        // 300 of the lot's 500 kg went on an earlier certificate.
        QTest::newRow("above what is left") << "250" << basis << "红富士苹果" << "最多还可开具 200 公斤";
        // Zero and negative weights are refused with the same message. Non-numeric text has its
        // own message.
        QTest::newRow("nothing") << "0" << basis << "红富士苹果" << "开具数量应大于0";
        QTest::newRow("less than nothing") << "-5" << basis << "红富士苹果" << "开具数量应大于0";
        QTest::newRow("not a number") << "两百" << basis << "红富士苹果" << "应填写数字";
        QTest::newRow("no basis") << "100" << QStringList{} << "红富士苹果" << "请至少勾选一项承诺依据";
        // A product of one space counts as empty, so the product is trimmed before the check.
        QTest::newRow("no product") << "100" << basis << " " << "产品名称不能为空";
    }

    void refusalsWriteNothing()
    {
        QFETCH(QString, weight);
        QFETCH(QStringList, basis);
        QFETCH(QString, product);
        QFETCH(QString, refusal);
        seedLots(*db);
        seedProducer(*db);
        // This earlier certificate takes 300 of LotA's 500 kg, so each data row starts with 200
        // left and one certificate and line written.
        QCOMPARE(Certificates::issue(request({{LotA, {}, 300}}), "老王", "test").status, Outcome::Issued);
        const int entries = count(*db, "xgjl");
        savePreviews();
        frmKJHGZ window({LotA});
        QCOMPARE(window.gridLots->item(0, frmKJHGZ::RemainingColumn)->text(), QStringLiteral("200"));
        window.setWeight(LotA, weight);
        // Ticks exactly the bases named in the row by matching each box's index against
        // Certificates::bases(). The "no basis" row leaves every box unticked.
        for (int i = 0; i < window.chkBasis.size(); ++i)
            window.chkBasis[i]->setChecked(basis.contains(Certificates::bases()[i]));
        window.txtProduct->setText(product);
        QVERIFY(!window.issue());
        QVERIFY2(ui->lastMessage().text.contains(refusal), qPrintable(ui->lastMessage().text));
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Exclamation);
        // Counts of the certificate, line and history tables stay as they were after the first
        // certificate, and no preview opened. A refusal writes nothing anywhere.
        QCOMPARE(count(*db, "hgzb"), 1);
        QCOMPARE(count(*db, "hgzcs"), 1);
        QCOMPARE(count(*db, "xgjl"), entries);
        QVERIFY(m_previewPdfs.isEmpty());
    }

    void aFullyCertifiedLotNamesWhatIsLeft()
    {
        seedLots(*db);
        seedProducer(*db);
        QCOMPARE(Certificates::issue(request({{LotB, {}, 300}}), "老王", "test").status, Outcome::Issued);
        // LotB's 300 kg were all certified, so even 1 kg is refused and the message gives 0 as
        // what is left.
        const Outcome again = Certificates::issue(request({{LotB, {}, 1}}), "老王", "test");
        QCOMPARE(again.status, Outcome::Refused);
        QVERIFY2(again.refusal.contains("最多还可开具 0 公斤"), qPrintable(again.refusal));
        // The numbers of one day of issue follow each other.
        const Outcome next = Certificates::issue(request({{LotA, {}, 100}}), "老王", "test");
        // The refused attempt used no number, so the second certificate issued that day is -002.
        QCOMPARE(next.certificate.number, QStringLiteral("HGZ20260915-002"));
    }

    void textsLongerThanTheRegisterKeepsAreRefused()
    {
        seedLots(*db);
        seedProducer(*db);
        Certificates::Request r = request({{LotA, {}, 100}});
        // 51 copies of one CJK character. The limit is counted in characters, since 50 of them are
        // accepted and read back whole.
        r.buyer = QString(51, QChar(0x5F20)); // 张 × 51: the register keeps 50
        const Outcome outcome = Certificates::issue(r, "老王", "test");
        QCOMPARE(outcome.status, Outcome::Refused);
        QCOMPARE(outcome.refusal, QStringLiteral("购买方太长，最多50个字。"));
        QCOMPARE(count(*db, "hgzb"), 0);
        // One character less is at the limit and is issued. The stored buyer equals the text sent,
        // so nothing was cut.
        r.buyer.chop(1);
        QCOMPARE(Certificates::issue(r, "老王", "test").status, Outcome::Issued);
        QCOMPARE(db->rows("select hgzbuyer from hgzb").value(0).value(0).toString(), r.buyer);
    }

    void severalLotsOfOneDayAndVarietyAsOneCertificate()
    {
        seedLots(*db);
        seedProducer(*db);
        savePreviews();
        // From a form that hands over two lots: the window opens with both ticked.
        bool issued = false;
        // The handler installed by savePreviews is kept, so previews opened while frmKJHGZ runs
        // are still saved.
        const auto previews = ui->onDialog;
        // Handles only the window. If the handed-over lots do not arrive ticked in the order
        // given, it rejects and issued stays false.
        ui->onDialog = [&](QDialog *dialog) {
            if (auto *window = qobject_cast<frmKJHGZ *>(dialog)) {
                if (window->tickedIds() != QStringList{LotA, LotB})
                    return int(QDialog::Rejected);
                // LotA gets 450.5 kg while LotB keeps its default of all 300, giving 750.5.
                window->setWeight(LotA, QStringLiteral("450.5"));
                window->txtProduct->setText(QStringLiteral("烟富3号红富士苹果"));
                issued = window->issue();
                return int(QDialog::Accepted);
            }
            return previews(dialog);
        };
        Harvest::issueCertificate(nullptr, {LotA, LotB});
        QVERIFY2(issued, qPrintable(ui->messageTexts().join('\n')));
        const QString number = QStringLiteral("HGZ20260915-001");
        // hgzlots joins the lot codes with "、" in the order the lots were handed over, and hgzsl
        // is the sum of the lines.
        QCOMPARE(db->rows("select hgzsl, hgzlots, hgzproduct from hgzb"),
                 (QList<QVariantList>{{750.5, "东坡1号-20260915-01、西坡-20260915-01", "烟富3号红富士苹果"}}));
        QCOMPARE(db->rows("select hchgzid, hccsid, hcsl from hgzcs order by hccode"),
                 (QList<QVariantList>{{number, LotA, 450.5}, {number, LotB, 300.0}}));
        // The counterfoil names what each lot gave; the QR code names every lot.
        QCOMPARE(m_previewPdfs.size(), 1);
        // Page 2 is the counterfoil. Its lines are joined without separators and spaces are
        // removed, so each lot's "code（kg公斤）" is found whole.
        const QString counterfoil = pdfPages(m_previewPdfs.first()).value(1).join(QString()).remove(' ');
        QVERIFY2(counterfoil.contains(normalised("东坡1号-20260915-01（450.5公斤）")), qPrintable(counterfoil));
        QVERIFY(counterfoil.contains(normalised("西坡-20260915-01（300公斤）")));
        const QString decoded = decodeQr(m_previewPdfs.first(), 1);
        if (decoded != QLatin1String("<zbarimg missing>"))
            QCOMPARE(decoded, expectedQrText(number, QStringLiteral("东坡1号-20260915-01、西坡-20260915-01"),
                                             QStringLiteral("烟富3号红富士苹果"), QStringLiteral("750.5公斤"), Day));
    }

    void lotsOfSeveralVarietiesAreRefused_data()
    {
        QTest::addColumn<QStringList>("lots");
        QTest::newRow("two varieties") << QStringList{LotA, LotD};
        QTest::newRow("two varieties, two days") << QStringList{LotC, LotD};
    }

    void lotsOfSeveralVarietiesAreRefused()
    {
        QFETCH(QStringList, lots);
        seedLots(*db);
        seedProducer(*db);
        // Handed over from a form: refused before any window opens.
        Harvest::issueCertificate(nullptr, lots);
        // A mixed set handed over from another form is refused by issueCertificate itself, before
        // frmKJHGZ opens. The message names the odd lot, 西坡-20260915-02 (LotD), in both rows.
        QVERIFY(ui->dialogsRun.isEmpty());
        QVERIFY2(ui->lastMessage().text.contains("同一品种"), qPrintable(ui->lastMessage().text));
        QVERIFY(ui->lastMessage().text.contains("西坡-20260915-02"));
        // Put together by other means, the issue itself refuses them.
        Certificates::Request r = request({{lots[0], {}, 10}, {lots[1], {}, 10}});
        // The 16th is set so that the LotC row is not refused for being dated before its harvest.
        // That way the variety check is what refuses both rows.
        r.date = QDate(2026, 9, 16);
        const Outcome outcome = Certificates::issue(r, "老王", "test");
        QCOMPARE(outcome.status, Outcome::Refused);
        QVERIFY(outcome.refusal.contains("同一品种"));
        QCOMPARE(count(*db, "hgzb"), 0);
        QCOMPARE(count(*db, "hgzcs"), 0);
    }

    void aMixTickedInTheWindowIsRefused()
    {
        seedLots(*db);
        seedProducer(*db);
        frmKJHGZ window({LotA});
        // Ticking LotD in an open window mixes 红富士 with 嘎啦 of the same day, and issue() refuses
        // with the same variety message.
        window.tick(LotD, true); // 嘎啦 of the same day
        QVERIFY(!window.issue());
        QVERIFY(ui->lastMessage().text.contains("同一品种"));
        QCOMPARE(count(*db, "hgzb"), 0);
    }

    void sprayingsStandInTheWay_data()
    {
        QTest::addColumn<QString>("pesticide");
        QTest::addColumn<QString>("sprayed");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QStringList>("refusal"); // empty: issued
        // 吡虫啉 has a 14-day interval in the safety table. Sprayed on the 10th, harvest is allowed
        // from the 24th, which the message gives as "2026-09-24起".
        QTest::newRow("inside the interval") << "吡虫啉" << "2026-09-10" << ""
                                              << QStringList{"安全间隔期", "吡虫啉", "2026-09-10", "2026-09-24起"};
        // A reason typed at harvest does not lift the refusal.
        QTest::newRow("inside the interval, a reason typed at harvest")
            << "吡虫啉" << "2026-09-10" << "客户急需" << QStringList{"安全间隔期", "吡虫啉", "2026-09-24起"};
        // Sprayed on the 1st with a 14-day interval, harvest on the 15th is the first allowed day,
        // so the certificate is issued.
        QTest::newRow("the interval run out") << "吡虫啉" << "2026-09-01" << "" << QStringList{};
        // A banned product is refused when sprayed in the harvest year before the harvest. The
        // message names the sprayed product and the banned ingredient it contains.
        QTest::newRow("banned, this year before the harvest")
            << "50%甲胺磷乳油" << "2026-05-01" << "" << QStringList{"禁用农药", "50%甲胺磷乳油", "甲胺磷", "2026-05-01"};
        // Spraying a banned product in the previous year, or after the harvest day, does not stand
        // in the way.
        QTest::newRow("banned, the year before") << "50%甲胺磷乳油" << "2025-06-01" << "" << QStringList{};
        QTest::newRow("banned, after the harvest") << "50%甲胺磷乳油" << "2026-09-20" << "" << QStringList{};
    }

    void sprayingsStandInTheWay()
    {
        QFETCH(QString, pesticide);
        QFETCH(QString, sprayed);
        QFETCH(QString, reason);
        QFETCH(QStringList, refusal);
        plot(*db, PlotEast, QStringLiteral("东坡1号"), QStringLiteral("红富士"));
        lot(*db, LotA, PlotEast, QStringLiteral("东坡1号"), QStringLiteral("红富士"), QStringLiteral("东坡1号-20260915-01"),
            Day, 500, reason);
        seedProducer(*db);
        // One safety-table row: 吡虫啉 with aqts 14 and aqcs null. The banned product has no row
        // here.
        db->exec(QStringLiteral("insert into nyaqb (aqName, aqts, aqcs, aqmemo) values (?, ?, ?, '')"), {QStringLiteral("吡虫啉"), 14.0, QVariant()});
        // A single spraying per row, on the plot of LotA. Its product and date are what the row
        // varies.
        spray(*db, QStringLiteral("2026010100000031"), QStringLiteral("东坡1号"), pesticide, sprayed);
        savePreviews();
        frmKJHGZ window({LotA});
        const bool issued = window.issue();
        // The certificate is issued exactly when the row expects no refusal, and the hgzb and
        // hgzcs counts must agree with that outcome.
        QCOMPARE(issued, refusal.isEmpty());
        QCOMPARE(count(*db, "hgzb"), issued ? 1 : 0);
        QCOMPARE(count(*db, "hgzcs"), issued ? 1 : 0);
        if (!issued) {
            QVERIFY(ui->lastMessage().text.contains("东坡1号-20260915-01"));
            QVERIFY(ui->lastMessage().text.contains("不能开具合格证"));
            for (const QString &part : refusal)
                QVERIFY2(ui->lastMessage().text.contains(part), qPrintable(ui->lastMessage().text));
        }
    }

    void twoComputersCannotOverCertify_data()
    {
        QTest::addColumn<bool>("racing");
        QTest::newRow("the other's certificate committed first") << false;
        QTest::newRow("the other's certificate still open") << true;
    }

    void twoComputersCannotOverCertify()
    {
        // Needs the database server, where two connections can hold table locks at once. With a
        // file database the test is skipped.
        SERVER_ONLY();
        QFETCH(bool, racing);
        seedLots(*db);
        seedProducer(*db);
        // The other computer issues HGZ20260915-001 for 300 of the lot's 500 kg under the same lock.
        const QStringList otherIssue{
            QStringLiteral("BEGIN"), QStringLiteral("LOCK TABLE hgzb IN SHARE ROW EXCLUSIVE MODE"),
            QStringLiteral("insert into hgzb values ('HGZ20260915-001', '2026-09-15', '红富士苹果', 300, '', '', '', "
                           "'自我承诺', '', '东坡1号-20260915-01', '老李', '2026-09-15 10:29:00', 0, '')"),
            QStringLiteral("insert into hgzcs values ('2026091510290011', 'HGZ20260915-001', '%1', "
                           "'东坡1号-20260915-01', 300)").arg(LotA)};
        // The other thread releases the semaphore once its inserts are in while it still holds the
        // lock. The main thread waits on it so its issue starts during the other transaction.
        QSemaphore holding;
        std::thread other([&] {
            OtherComputer computer(QStringLiteral("racer"));
            for (const QString &sql : otherIssue)
                computer.exec(sql);
            // In the racing row the lock is kept for 300 ms after release, so this process's issue
            // must wait for the COMMIT before it can read the certified weight.
            if (racing) {
                holding.release();
                QThread::msleep(300);
            }
            computer.exec(QStringLiteral("COMMIT"));
        });
        // Without racing, the join lets the other certificate commit before issuing starts.
        if (racing)
            holding.acquire();
        else
            other.join();
        // Asks for 300 kg when only 200 remain once the other certificate counts. The refusal
        // proves the check saw the other computer's lines and did not read the weight before that
        // commit.
        const Outcome tooMuch = Certificates::issue(request({{LotA, {}, 300}}), "老王", "test");
        if (racing)
            other.join();
        QCOMPARE(tooMuch.status, Outcome::Refused);
        QVERIFY2(tooMuch.refusal.contains("最多还可开具 200 公斤"), qPrintable(tooMuch.refusal));
        // The remaining 200 kg are accepted, and the number follows the other computer's -001.
        // Numbering also sees certificates committed elsewhere.
        const Outcome rest = Certificates::issue(request({{LotA, {}, 200}}), "老王", "test");
        QCOMPARE(rest.status, Outcome::Issued);
        QCOMPARE(rest.certificate.number, QStringLiteral("HGZ20260915-002"));
    }

    // ---- printing ----

    void anA4SheetHoldsThreeCertificates()
    {
        seedLots(*db);
        seedProducer(*db);
        QStringList numbers;
        // Four certificates of 100 kg, one per lot, all dated the 16th so that LotC's harvest date
        // allows it. They are numbered HGZ20260916-001 to -004.
        for (const QString &id : {LotA, LotB, LotC, LotD}) {
            Certificates::Request r = request({{id, {}, 100}});
            r.date = QDate(2026, 9, 16);
            const Outcome outcome = Certificates::issue(r, "老王", "test");
            QCOMPARE(outcome.status, Outcome::Issued);
            numbers << outcome.certificate.number;
        }
        const QString pdf = db->folder() + QStringLiteral("/sheet.pdf");
        // writePdf returns an empty string on success, so a failure fails this comparison with its
        // error text.
        QCOMPARE(CertificatePrint::writePdf(pdf, *Certificates::certificates(numbers), CertificatePrint::Paper::A4Sheet, false),
                 QString());
        // Three certificates fit an A4 sheet, so four need two pages, and the second holds only
        // the fourth.
        QCOMPARE(pageCount(pdf), 2);
        const QSizeF size = pageSize(pdf);
        // 595.3 x 841.9 pt is A4 (210 x 297 mm).
        QVERIFY(qAbs(size.width() - 595.3) < 1 && qAbs(size.height() - 841.9) < 1);
        const QList<QStringList> pages = pdfPages(pdf);
        const QString first = pages.value(0).join('\n');
        // Each certificate is a row of both parts: its number twice on its sheet.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(first.count(numbers[i]), 2);
        // Each certificate on the sheet has both parts, so page 1 holds three buyer parts and
        // three counterfoils.
        QCOMPARE(first.count(normalised("购货方留存")), 3);
        QCOMPARE(first.count(normalised("存根")), 3);
        QCOMPARE(pages.value(1).join('\n').count(numbers[3]), 2);
    }

    // ---- the register ----

    void reprintIsMarkedAndCounted()
    {
        seedLots(*db);
        seedProducer(*db);
        QCOMPARE(Certificates::issue(request({{LotA, {}, 100}}), "老王", "test").status, Outcome::Issued);
        QCOMPARE(Certificates::issue(request({{LotB, {}, 100}}), "老王", "test").status, Outcome::Issued);
        savePreviews();
        frmHGZJL window;
        // Two certificates, listed newest first. Selecting row 1 picks -001.
        QCOMPARE(window.grdCertificates->model()->rowCount(), 2);
        // Newest first: -002 on top; the older one is chosen.
        QCOMPARE(window.grdCertificates->model()->index(0, 0).data().toString(), QStringLiteral("HGZ20260915-002"));
        window.grdCertificates->setCurrentIndex(window.grdCertificates->model()->index(1, 0));
        window.grdCertificates->selectRow(1);
        // A reprint previewed and closed without printing or saving is not counted.
        ui->onDialog = [](QDialog *) { return int(QDialog::Rejected); };
        // The preview is rejected without printing or saving, so hgzbd stays 0: only a preview
        // that prints or saves counts as a reprint.
        window.reprint();
        QCOMPARE(db->rows("select hgzbd from hgzb where hgzID = ?", {"HGZ20260915-001"}).first().first().toDouble(), 0.0);
        savePreviews();
        window.reprint();
        window.reprint();
        // Two saved reprints raise -001's count to 2 and leave -002 at 0.
        QCOMPARE(db->rows("select hgzID, hgzbd from hgzb order by hgzID"),
                 (QList<QVariantList>{{"HGZ20260915-001", 2.0}, {"HGZ20260915-002", 0.0}}));
        // Column 7 of the grid shows the reprint count, refreshed after reprinting.
        QCOMPARE(window.grdCertificates->model()->index(1, 7).data().toString(), QStringLiteral("2"));
        const QList<History::Entry> entries = History::entriesOf(
            History::SelectEntries + "where hTable = ? and hAction = ? order by hID", {"hgzb", History::Action::Modify});
        // Each counted reprint leaves one Modify entry with the note 补打 that changes only hgzbd.
        // The second carries the count 2.
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[1].note, QStringLiteral("补打"));
        QCOMPARE(entries[1].record, QStringLiteral("HGZ20260915-001"));
        QCOMPARE(entries[1].changedColumns(), QStringList{"hgzbd"});
        QCOMPARE(entries[1].after.value("hgzbd").toDouble(), 2.0);
        QCOMPARE(entries[1].user, QStringLiteral("老王"));
        // Both parts of what the preview saved say it is a reprint, and which.
        QCOMPARE(m_previewPdfs.size(), 2);
        // The last saved preview is the second reprint, so its mark must name the second printing.
        const QList<QStringList> pages = pdfPages(m_previewPdfs.last());
        QCOMPARE(pages.size(), 2);
        for (const QStringList &page : pages) {
            const QString text = page.join(QString()).remove(' ');
            // The NFKC search string turns the full-width brackets into ASCII ones, since the
            // extracted text is matched in that folded form.
            QVERIFY2(text.contains(normalised("补打（第2次）")), qPrintable(text));
            QVERIFY(text.contains("HGZ20260915-001"));
        }
        // Nothing in the window removes a certificate.
        QCOMPARE(count(*db, "hgzb"), 2);
    }

    void registerSearchAndExport_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("everything, newest first")
            << "" << "" << "" << QStringList{"HGZ20260916-001", "HGZ20260915-002", "HGZ20260915-001"};
        QTest::newRow("a number") << "20260915-002" << "" << "" << QStringList{"HGZ20260915-002"};
        QTest::newRow("a lot code") << "西坡-20260915" << "" << "" << QStringList{"HGZ20260916-001", "HGZ20260915-002"};
        QTest::newRow("a buyer") << "张三" << "" << "" << QStringList{"HGZ20260915-001"};
        // The date range filters on the issue date, so only the certificate issued on the 16th
        // falls between the 16th and the 30th.
        QTest::newRow("a date range") << "" << "2026-09-16" << "2026-09-30" << QStringList{"HGZ20260916-001"};
        // "%" is searched literally rather than as a wildcard, so no row matches; as a LIKE
        // pattern it would match every row.
        QTest::newRow("a percent sign is a percent sign") << "%" << "" << "" << QStringList{};
    }

    void registerSearchAndExport()
    {
        QFETCH(QString, text);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, numbers);
        seedLots(*db);
        seedProducer(*db);
        Certificates::Request first = request({{LotA, {}, 100}});
        first.buyer = QStringLiteral("张三");
        QCOMPARE(Certificates::issue(first, "老王", "test").status, Outcome::Issued);
        QCOMPARE(Certificates::issue(request({{LotB, {}, 120.5}}), "老王", "test").status, Outcome::Issued);
        Certificates::Request later = request({{LotD, {}, 50}});
        later.date = QDate(2026, 9, 16);
        later.product = QStringLiteral("嘎啦苹果");
        QCOMPARE(Certificates::issue(later, "老王", "test").status, Outcome::Issued);

        frmHGZJL window;
        window.txtSearch->setText(text);
        // Dates restrict the query only while the box is ticked. Rows without a range leave it
        // unticked so the pickers' defaults filter nothing.
        window.chkDates->setChecked(!from.isEmpty());
        if (!from.isEmpty()) {
            window.dtFrom->setDate(QDate::fromString(from, Qt::ISODate));
            window.dtTo->setDate(QDate::fromString(to, Qt::ISODate));
        }
        window.cmdQuery->click();
        QStringList listed;
        QAbstractItemModel *model = window.grdCertificates->model();
        for (int r = 0; r < model->rowCount(); ++r)
            listed << model->index(r, 0).data().toString();
        // Listed order is part of the check: newest first, by issue date and then by sequence.
        QCOMPARE(listed, numbers);
        QCOMPARE(window.lblCount->text(), QStringLiteral("共 %1 张合格证").arg(numbers.size()));

        // The export writes what the grid lists, read back from the file.
        const QString path = db->folder() + QStringLiteral("/register.csv");
        ui->fileNames.enqueue(path);
        window.cmdExport->click();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The export starts with the UTF-8 byte order mark EF BB BF, which the reading below skips
        // with mid(3).
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // Records end with CRLF; SkipEmptyParts drops the empty piece after the last line ending.
        QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), Certificates::registerHeaders().join(','));
        lines.removeFirst();
        // The file holds exactly the rows the grid lists after the query, not the whole register.
        QCOMPARE(lines.size(), numbers.size());
        const QHash<QString, QString> expected{
            {"HGZ20260915-001", "HGZ20260915-001,2026-09-15,红富士苹果,100,东坡1号-20260915-01,张三,老王,0,"},
            {"HGZ20260915-002", "HGZ20260915-002,2026-09-15,红富士苹果,120.5,西坡-20260915-01,,老王,0,"},
            {"HGZ20260916-001", "HGZ20260916-001,2026-09-16,嘎啦苹果,50,西坡-20260915-02,,老王,0,"}};
        // Weights are written without trailing zeros (100, 120.5). The fields are number, date,
        // product, weight, lots, buyer, user and reprint count, followed by an empty last field
        // for a certificate in force.
        for (int i = 0; i < numbers.size(); ++i)
            QCOMPARE(lines[i], expected.value(numbers[i]));
    }

    void registerTracesTheFirstLot()
    {
        seedLots(*db);
        seedProducer(*db);
        // LotB's line is given before LotA's.
        QCOMPARE(Certificates::issue(request({{LotB, {}, 10}, {LotA, {}, 10}}), "老王", "test").status, Outcome::Issued);
        const auto found = Certificates::certificates({QStringLiteral("HGZ20260915-001")});
        QVERIFY(found && found->size() == 1);
        // lotCodes keep the order the lines were given in, not alphabetical or id order.
        // lines.first() is the first lot named, so the trace starts from LotB.
        QCOMPARE(found->first().lotCodes, (QStringList{"西坡-20260915-01", "东坡1号-20260915-01"}));
        // The certificate's first lot is the first it names, whatever order its lines were stored in.
        QCOMPARE(found->first().lines.first().lotId, LotB);
    }

    void menusOpenTheWindowsByRight_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("ordinaryOpens");
        QTest::newRow("生产者信息") << "sczxx" << "frmSCZXX" << false;
        // Whoever issues certificates may look them up.
        QTest::newRow("合格证开具记录") << "hgzjl" << "frmHGZJL" << true;
    }

    void menusOpenTheWindowsByRight()
    {
        QFETCH(QString, entry);
        QFETCH(QString, window);
        QFETCH(bool, ordinaryOpens);
        // init left the user an administrator, so both entries open their window.
        QCOMPARE(runMenuEntry(entry).windows, QStringList{window});
        ui->dialogsRun.clear();
        session().CurrentUserRight = OrdinaryRight;
        // An ordinary user is refused the producer window, but may open the register to look up
        // certificates.
        QCOMPARE(runMenuEntry(entry).windows, ordinaryOpens ? QStringList{window} : QStringList{});
    }

    // ---- the form of the certificate ----

    // The promise with its three ticked items and the space to seal or sign are on both parts, on either
    // paper (on an A4 sheet the parts stand side by side: the words are told apart by where they stand).
    void bothPartsCarryThePromiseAndTheSignature_data()
    {
        QTest::addColumn<int>("paper");
        QTest::newRow("certificate paper, a part a page") << int(CertificatePrint::Paper::Certificate);
        QTest::newRow("A4 sheet, the parts side by side") << int(CertificatePrint::Paper::A4Sheet);
    }

    void bothPartsCarryThePromiseAndTheSignature()
    {
        QFETCH(int, paper);
        seedLots(*db);
        seedProducer(*db);
        const Outcome issued = Certificates::issue(request({{LotA, {}, 100}}), "老王", "test");
        QCOMPARE(issued.status, Outcome::Issued);
        const QString pdf = db->folder() + QStringLiteral("/parts.pdf");
        QCOMPARE(CertificatePrint::writePdf(pdf, *Certificates::certificates({issued.certificate.number}),
                                            CertificatePrint::Paper(paper), false),
                 QString());
        // One string per part, built by appending each word's text with no spaces, so phrases
        // split into separate words still match.
        QStringList parts(2);
        for (const PdfText::Word &word : PdfText::words(pdf)) {
            // On certificate paper the part is the page, 1 or 2. On an A4 sheet the part is the
            // half of the 595.3 pt width the word's centre falls in.
            const int part = paper == int(CertificatePrint::Paper::Certificate) ? word.page - 1
                                                                                 : (word.box.center().x() < 595.3 / 2 ? 0 : 1);
            // Any word outside the two parts (a third page, say) fails here, not with an
            // out-of-range index.
            QVERIFY(part >= 0 && part < 2);
            parts[part] += word.text;
            // Everything inside the part's frame (1.5 mm in from the edge of its 75 mm page).
            if (paper == int(CertificatePrint::Paper::Certificate))
                QVERIFY2(word.box.bottom() < 212.6 - 1.5 / 25.4 * 72, qPrintable(word.text));
        }
        // Built from PromiseHeading, the signature line and each promise prefixed with ☑, so the
        // check follows whatever Certificates lists.
        QStringList expected{Certificates::PromiseHeading, QStringLiteral("生产者盖章或签名：")};
        for (const QString &promise : Certificates::promises())
            expected << QStringLiteral("☑") + promise;
        for (int part = 0; part < 2; ++part) {
            // The words are not passed through pdfPages, so the 食 radical is swapped back here
            // too.
            const QString text = QString(parts[part]).replace(QChar(0x2EDD), QChar(0x98DF));
            QVERIFY2(text.contains(normalised(part == 0 ? "购货方留存" : "存根")), qPrintable(text));
            for (const QString &words : expected)
                QVERIFY2(text.contains(normalised(words)), qPrintable(QStringLiteral("part %1 lacks %2:\n%3").arg(part + 1).arg(words, text)));
            QVERIFY(!text.contains(normalised(Certificates::FormerCommitmentText)));
        }
    }

    // A certificate issued before this form keeps the wording it was issued with when printed again.
    void formerCertificatesPrintAsBefore()
    {
        seedLots(*db);
        // Only the fourteen columns a former certificate had are filled. The rest keep their
        // defaults, which is what makes it read back as form 0.
        db->exec(QStringLiteral("insert into hgzb (hgzID, hgzdate, hgzproduct, hgzsl, hgzcd, hgzscz, hgzlx, hgzyj, hgzbuyer, "
                                "hgzlots, hgzuser, hgztime, hgzbd, hgzmemo) values ('HGZ20250910-001', '2025-09-10', "
                                "'红富士苹果', 200, ?, ?, ?, '自我承诺', '', '东坡1号-20250910-01', '老王', "
                                "'2025-09-10 09:00:00', 0, '')"),
                 {Origin, ProducerName, Contact});
        const auto found = Certificates::certificates({QStringLiteral("HGZ20250910-001")});
        QVERIFY(found && found->size() == 1);
        // form 0 is the former layout. Certificates issued now are form 1, as the stored row in
        // the issue test shows.
        QCOMPARE(found->first().form, 0);
        const QString pdf = db->folder() + QStringLiteral("/former.pdf");
        // Printed on certificate paper, each part carries the former commitment text. None of the
        // new form's promise heading, signature line or harvest-date line appears.
        QCOMPARE(CertificatePrint::writePdf(pdf, *found, CertificatePrint::Paper::Certificate, true), QString());
        const QList<QStringList> pages = pdfPages(pdf);
        QCOMPARE(pages.size(), 2);
        for (const QStringList &page : pages) {
            const QString flat = page.join(QString()).remove(QRegularExpression(QStringLiteral("\\s")));
            QVERIFY2(flat.contains(normalised(Certificates::FormerCommitmentText)), qPrintable(flat));
            QVERIFY(!flat.contains(normalised(Certificates::PromiseHeading)));
            QVERIFY(!flat.contains(normalised("生产者盖章或签名")));
            QVERIFY(!flat.contains(normalised("采收日期")));
        }
    }

    // 委托检测 and 自我检测 rest on a test report: its number is asked (and for 委托检测 the laboratory),
    // stored with the certificate and printed on it.
    void aTestedBasisNamesItsReport_data()
    {
        QTest::addColumn<QStringList>("basis");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("laboratory");
        QTest::addColumn<QString>("refusal"); // empty: issued
        QTest::addColumn<QString>("printed"); // on both parts; empty: no report line
        QTest::newRow("委托检测 without a report") << QStringList{"委托检测"} << "" << "" << "请填写检测报告编号" << "";
        QTest::newRow("自我检测 without a report") << QStringList{"自我检测"} << " " << "" << "请填写检测报告编号" << "";
        QTest::newRow("委托检测 without its laboratory")
            << QStringList{"委托检测"} << "WT-0915" << "" << "请填写检测机构" << "";
        QTest::newRow("自我检测 with its report")
            << QStringList{"自我检测", "自我承诺"} << "ZJ-0915" << "" << "" << "检测报告编号：ZJ-0915";
        QTest::newRow("委托检测 with report and laboratory")
            << QStringList{"委托检测"} << "WT-0915" << "栖霞市农产品检测站" << ""
            << "检测报告编号：WT-0915（检测机构：栖霞市农产品检测站）";
        QTest::newRow("no test, nothing asked") << QStringList{"内部质量控制"} << "" << "" << "" << "";
    }

    void aTestedBasisNamesItsReport()
    {
        QFETCH(QStringList, basis);
        QFETCH(QString, report);
        QFETCH(QString, laboratory);
        QFETCH(QString, refusal);
        QFETCH(QString, printed);
        seedLots(*db);
        seedProducer(*db);
        savePreviews();
        frmKJHGZ window({LotA});
        for (int i = 0; i < window.chkBasis.size(); ++i)
            window.chkBasis[i]->setChecked(basis.contains(Certificates::bases()[i]));
        // The report field is enabled exactly when restsOnTest says the ticked bases need a
        // report.
        QCOMPARE(window.txtReport->isEnabled(), Certificates::restsOnTest(basis));
        window.txtReport->setText(report);
        window.txtLaboratory->setText(laboratory);
        const bool issued = window.issue();
        QCOMPARE(issued, refusal.isEmpty());
        if (!issued) {
            QVERIFY2(ui->lastMessage().text.contains(refusal), qPrintable(ui->lastMessage().text));
            QCOMPARE(count(*db, "hgzb"), 0);
            QVERIFY(m_previewPdfs.isEmpty());
            return;
        }
        // Report and laboratory are stored trimmed. Rows without a laboratory store an empty one.
        QCOMPARE(db->rows("select hgzbgbh, hgzjcjg from hgzb"),
                 (QList<QVariantList>{{report.trimmed(), laboratory.trimmed()}}));
        const QList<QStringList> pages = pdfPages(m_previewPdfs.value(0));
        QCOMPARE(pages.size(), 2);
        for (const QStringList &page : pages) {
            const QString flat = page.join(QString()).remove(QRegularExpression(QStringLiteral("\\s")));
            if (printed.isEmpty())
                QVERIFY(!flat.contains(normalised("检测报告编号")));
            else
                QVERIFY2(flat.contains(normalised(printed)), qPrintable(flat));
        }
    }

    // A truckload out of cold storage: lots of several days of one variety go on one certificate; the
    // window lists the days of the lots handed over, the certificate names each harvest day, the QR code
    // and the register's trace every lot.
    void lotsOfSeveralDaysAsOneCertificate()
    {
        seedLots(*db);
        seedProducer(*db);
        savePreviews();
        bool issued = false;
        QStringList listed;
        const auto previews = ui->onDialog;
        ui->onDialog = [&](QDialog *dialog) {
            if (auto *window = qobject_cast<frmKJHGZ *>(dialog)) {
                // The window must open with both lots ticked and a harvest range from the 15th to
                // the 16th, covering the days of the lots handed over. Otherwise it is rejected
                // and issued stays false.
                if (window->tickedIds() != QStringList{LotA, LotC} || window->dtHarvest->date() != QDate(2026, 9, 15)
                    || window->dtHarvestTo->date() != QDate(2026, 9, 16))
                    return int(QDialog::Rejected);
                for (int row = 0; row < window->gridLots->rowCount(); ++row)
                    listed << window->gridLots->item(row, frmKJHGZ::CodeColumn)->text() + QLatin1Char(' ')
                                  + window->gridLots->item(row, frmKJHGZ::DateColumn)->text();
                // The issue date moves to the 16th. Dated the 15th, LotC's later harvest would
                // refuse the certificate.
                window->dtIssue->setDate(QDate(2026, 9, 16));
                issued = window->issue();
                return int(QDialog::Accepted);
            }
            return previews(dialog);
        };
        Harvest::issueCertificate(nullptr, {LotA, LotC});
        QVERIFY2(issued, qPrintable(ui->messageTexts().join('\n')));
        // The range lists every lot of both days, not only the two handed over: the three of the
        // 15th, then LotC of the 16th.
        QCOMPARE(listed, (QStringList{"东坡1号-20260915-01 2026-09-15", "西坡-20260915-01 2026-09-15",
                                      "西坡-20260915-02 2026-09-15", "东坡1号-20260916-01 2026-09-16"}));
        const QString number = QStringLiteral("HGZ20260916-001");
        const QString lots = QStringLiteral("东坡1号-20260915-01、东坡1号-20260916-01");
        // Both lots give all their weight, 500 + 400 = 900. hgzcsrq joins the distinct harvest
        // days with "、", and the number uses the issue date, the 16th.
        QCOMPARE(db->rows("select hgzID, hgzsl, hgzlots, hgzcsrq from hgzb"),
                 (QList<QVariantList>{{number, 900.0, lots, "2026-09-15、2026-09-16"}}));
        QCOMPARE(db->rows("select hccsid, hcsl from hgzcs order by hccode"),
                 (QList<QVariantList>{{LotA, 500.0}, {LotC, 400.0}}));
        QCOMPARE(m_previewPdfs.size(), 1);
        for (const QStringList &page : pdfPages(m_previewPdfs.first())) {
            const QString flat = page.join(QString()).remove(QRegularExpression(QStringLiteral("\\s")));
            QVERIFY2(flat.contains(normalised("采收日期：2026-09-15、2026-09-16")), qPrintable(flat));
        }

        // The register's trace lists both lots to choose from.
        frmHGZJL window;
        // The register holds one certificate and its row is the one the trace acts on.
        QCOMPARE(window.grdCertificates->model()->rowCount(), 1);
        QList<Trace::LotRef> traced;
        ui->onDialog = [&](QDialog *dialog) {
            if (auto *search = qobject_cast<frmTraceSearch *>(dialog))
                traced = search->found().lots;
            return int(QDialog::Rejected);
        };
        ui->dialogsRun.clear();
        // The trace opens frmTraceSearch once, and its found() result offers both lots of the
        // certificate in line order.
        window.cmdTrace->click();
        QCOMPARE(ui->dialogsRun, QStringList{"frmTraceSearch"});
        QCOMPARE(traced.size(), 2);
        QStringList codes;
        for (const Trace::LotRef &lot : traced)
            codes << lot.code;
        QCOMPARE(codes, (QStringList{"东坡1号-20260915-01", "东坡1号-20260916-01"}));

        const QString decoded = decodeQr(m_previewPdfs.first(), 1);
        if (decoded == QLatin1String("<zbarimg missing>"))
            QSKIP("zbarimg is not installed: the QR code was not read back");
        QCOMPARE(decoded, expectedQrText(number, lots, QStringLiteral("红富士苹果"), QStringLiteral("900公斤"),
                                         QStringLiteral("2026-09-16")));
    }

    // A database of the version before gains the register's new columns at its next start (a file by its
    // upgrade step, a server database table by table); its certificates keep their former wording.
    void anOlderDatabaseGainsTheCertificateColumns()
    {
        seedLots(*db);
        seedProducer(*db);
        QCOMPARE(Certificates::issue(request({{LotA, {}, 100}}), "老王", "test").status, Outcome::Issued);
        // On the server the eight columns are dropped one by one to stand for the old table. A
        // file database is rewound by its own script to schema version 9.
        if (Database::engine() == Database::Engine::PostgreSQL) {
            for (const QString &column : {"hgzbs", "hgzcsrq", "hgzbgbh", "hgzjcjg", "hgzzf", "hgzzfuser", "hgzzftime", "hgzzfyy"})
                db->exec(QStringLiteral("alter table hgzb drop column ") + column);
            Database::close();
        } else {
            Database::close();
            Database::releaseFileLock();
            // The application's connection is closed and its file lock released first, so a second
            // raw connection can rewrite the schema.
            MaintenanceTest::RawConnection(db->path(), SQLITE_OPEN_READWRITE).exec(MaintenanceTest::backToVersion(9));
            QCOMPARE(Database::schemaVersion(db->path()), 9);
        }
        // Reopening runs the upgrades. One of the upgrade messages must mention 作废, the withdrawal
        // columns.
        const Database::OpenResult opened = Database::open(db->path());
        QVERIFY2(opened.ok, qPrintable(opened.error));
        QVERIFY2(opened.upgrades.join(' ').contains(QStringLiteral("作废")), qPrintable(opened.upgrades.join(' ')));
        const auto found = Certificates::certificates({QStringLiteral("HGZ20260915-001")});
        QVERIFY(found && found->size() == 1);
        // The certificate issued before the rewind reads back as form 0 and not withdrawn, since
        // the re-added columns get their defaults.
        QCOMPARE(found->first().form, 0);
        QVERIFY(!found->first().voided);
        QCOMPARE(Certificates::lots({LotA})->first().certified, 100.0);
        QCOMPARE(Certificates::withdraw(QStringLiteral("HGZ20260915-001"), QStringLiteral("开错了"), "老王", "test").status,
                 Outcome::Voided);
        // Withdrawal works on the upgraded table and returns the lot's 100 kg, so the new columns
        // are fully usable.
        QCOMPARE(Certificates::lots({LotA})->first().certified, 0.0);
    }

    // ---- withdrawing (作废) ----

    void aWrongCertificateIsWithdrawn()
    {
        seedLots(*db);
        seedProducer(*db);
        QCOMPARE(Certificates::issue(request({{LotA, {}, 500}}), "老王", "test").status, Outcome::Issued);
        QCOMPARE(Certificates::issue(request({{LotB, {}, 100}}), "老王", "test").status, Outcome::Issued);
        const QString number = QStringLiteral("HGZ20260915-001");
        const auto voidFields = [this, &number] {
            return db->rows("select hgzzf, hgzzfuser, hgzzftime, hgzzfyy from hgzb where hgzID = ?", {number}).value(0);
        };
        // What the four withdrawal columns of a certificate in force hold: mark 0 and empty user,
        // time and reason.
        const QVariantList untouched{0.0, "", "", ""};

        // An ordinary user reads the register but neither withdraws nor prints again.
        session().CurrentUserRight = OrdinaryRight;
        {
            frmHGZJL window;
            QCOMPARE(window.grdCertificates->model()->rowCount(), 2);
            // For an ordinary user the withdraw and reprint buttons are hidden, while trace and
            // export stay visible.
            QVERIFY(window.cmdVoid->isHidden() && window.cmdReprint->isHidden());
            QVERIFY(!window.cmdTrace->isHidden() && !window.cmdExport->isHidden());
            window.grdCertificates->setCurrentIndex(window.grdCertificates->model()->index(1, 0));
            // Called directly, withdraw() still checks the right: no reason is asked and no column
            // changes.
            window.withdraw();
            QVERIFY(ui->textQuestions.isEmpty());
            QCOMPARE(voidFields(), untouched);
        }

        session().CurrentUserRight = AdministratorRight;
        frmHGZJL window;
        QVERIFY(!window.cmdVoid->isHidden());
        window.grdCertificates->setCurrentIndex(window.grdCertificates->model()->index(1, 0));
        QCOMPARE(window.selectedNumbers(), QStringList{number});
        // Cancelled, or without a reason: nothing changes.
        ui->typedTexts.enqueue(std::nullopt);
        // A nullopt answer is a cancelled reason dialog, and nothing changes.
        window.withdraw();
        // A reason of blank spaces counts as none and is refused with a message asking for one.
        ui->typedTexts.enqueue(QStringLiteral("  "));
        window.withdraw();
        QVERIFY2(ui->lastMessage().text.contains("请填写作废原因"), qPrintable(ui->lastMessage().text));
        QCOMPARE(voidFields(), untouched);
        const int entries = count(*db, "xgjl");

        ui->typedTexts.enqueue(QStringLiteral("产品名称写错"));
        window.withdraw();
        QCOMPARE(ui->lastMessage().text, QStringLiteral("合格证HGZ20260915-001已作废。"));
        // The mark, user, time (the fixed clock) and reason are written on the row. The row itself
        // stays, so hgzb still has two.
        QCOMPARE(voidFields(), (QVariantList{1.0, "老王", "2026-09-15 10:30:00", "产品名称写错"}));
        QCOMPARE(count(*db, "hgzb"), 2);
        QCOMPARE(count(*db, "xgjl"), entries + 1);
        const QList<History::Entry> changes =
            History::entriesOf(History::SelectEntries + "where hTable = ? order by hID desc", {"hgzb"});
        QCOMPARE(changes.first().action, History::Action::Modify);
        QCOMPARE(changes.first().record, number);
        QCOMPARE(changes.first().note, QStringLiteral("作废：产品名称写错"));
        // One Modify entry whose note carries the reason and whose changed columns are the four
        // withdrawal columns, listed sorted.
        QCOMPARE(changes.first().changedColumns(), (QStringList{"hgzzf", "hgzzftime", "hgzzfuser", "hgzzfyy"}));
        // The register keeps it, marked.
        const QModelIndex mark = window.grdCertificates->model()->index(1, 8);
        // The row keeps its place and number. Column 8 shows the mark with user, time and reason,
        // and stays empty for -002.
        QCOMPARE(window.grdCertificates->model()->index(1, 0).data().toString(), number);
        QCOMPARE(mark.data().toString(), QStringLiteral("已作废（老王，2026-09-15 10:30:00）：产品名称写错"));
        QVERIFY(window.grdCertificates->model()->index(0, 8).data().toString().isEmpty());

        // Its weight is the lot's again.
        QCOMPARE(Certificates::lots({LotA})->first().remaining(), 500.0);
        // A withdrawn certificate's lines no longer count, so all 500 kg of LotA are open again.
        QCOMPARE(*Lots::certified(LotA), 0.0);
        QCOMPARE(*Certificates::latestOpenDay(), QDate(2026, 9, 16));

        // Not withdrawn twice, never printed again.
        const Outcome twice = Certificates::withdraw(number, QStringLiteral("再次"), "老王", "test");
        // A second withdrawal of the same certificate is refused.
        QCOMPARE(twice.status, Outcome::Refused);
        QVERIFY(twice.refusal.contains("已作废"));
        ui->dialogsRun.clear();
        window.grdCertificates->setCurrentIndex(window.grdCertificates->model()->index(1, 0));
        window.grdCertificates->selectRow(1);
        window.reprint();
        QCOMPARE(ui->lastMessage().text, QStringLiteral("合格证HGZ20260915-001已作废，不能补打。"));
        QVERIFY(ui->dialogsRun.isEmpty());
        // recordReprints reports success, but a withdrawn certificate's reprint count stays 0.
        QVERIFY(Certificates::recordReprints({number}, "老王", "test"));
        QCOMPARE(db->rows("select hgzbd from hgzb where hgzID = ?", {number}).value(0).value(0).toDouble(), 0.0);

        // Its number is not given again; the lot certified anew.
        const Outcome again = Certificates::issue(request({{LotA, {}, 500}}), "老王", "test");
        QCOMPARE(again.status, Outcome::Issued);
        // -001 and -002 both stay in the table, so the next number of the 15th is -003 and a
        // withdrawn number is never given again.
        QCOMPARE(again.certificate.number, QStringLiteral("HGZ20260915-003"));

        // The trace names it withdrawn and counts only the certificate in force.
        const std::optional<Trace::Sheet> sheet = Trace::sheetOf(LotA);
        QVERIFY(sheet);
        const Trace::Section *certificates = sheet->section("certificates");
        QCOMPARE(certificates->rows.size(), 2);
        // The trace lists both certificates in number order, the withdrawn one marked after its
        // number.
        QCOMPARE(certificates->rows[0].cells.value(0), QStringLiteral("HGZ20260915-001（已作废）"));
        QCOMPARE(certificates->rows[1].cells.value(0), QStringLiteral("HGZ20260915-003"));
        const Trace::Section *balance = sheet->section("balance");
        // Field 1 of the balance counts only -003's 500 kg, and field 2, what is left, is 0.
        QCOMPARE(balance->fields.value(1).second, QStringLiteral("500 公斤"));
        QCOMPARE(balance->fields.value(2).second, QStringLiteral("0 公斤"));
        const std::optional<Trace::Found> found = Trace::find(number);
        QVERIFY(found && found->voided);
        QVERIFY(!Trace::find(QStringLiteral("HGZ20260915-003"))->voided);
    }

    // ---- quantities ----

    // Weights are kept to the gram: what is left after certificates whose sums carry binary rounding is
    // shown, offered, refused and traced as the gram it is.
    void quantitiesShowToTheGram()
    {
        plot(*db, PlotEast, QStringLiteral("东坡1号"), QStringLiteral("红富士"));
        lot(*db, LotA, PlotEast, QStringLiteral("东坡1号"), QStringLiteral("红富士"), QStringLiteral("东坡1号-20260915-01"), Day, 300.3);
        lot(*db, LotB, PlotEast, QStringLiteral("东坡1号"), QStringLiteral("红富士"), QStringLiteral("东坡1号-20260915-02"), Day, 500.2);
        seedProducer(*db);
        // 100.1 + 200.2 and 500.1 + 0.1 add in binary floating point. The sums may differ in the
        // last bits from the lots' 300.3 and 500.2, which is the case the test exercises.
        for (const auto &[id, kg] : {std::pair{LotA, 100.1}, {LotA, 200.2}, {LotB, 500.1}, {LotB, 0.1}})
            QCOMPARE(Certificates::issue(request({{id, {}, kg}}), "老王", "test").status, Outcome::Issued);

        frmKJHGZ window({LotA});
        // Opened with LotA, the window lists both lots of the 15th. Each shows 0 left and is
        // offered 0, not a tiny positive or negative remainder.
        QCOMPARE(window.gridLots->rowCount(), 2);
        for (int row = 0; row < 2; ++row) {
            QCOMPARE(window.gridLots->item(row, frmKJHGZ::RemainingColumn)->text(), QStringLiteral("0"));
            QCOMPARE(window.gridLots->item(row, frmKJHGZ::WeightColumn)->text(), QStringLiteral("0"));
        }
        // The certified sum is shown rounded to the gram as 300.3.
        QCOMPARE(window.gridLots->item(0, frmKJHGZ::CertifiedColumn)->text(), QStringLiteral("300.3"));
        window.setWeight(LotA, QStringLiteral("1"));
        QVERIFY(!window.issue());
        QVERIFY2(ui->lastMessage().text.contains("已开具合格证300.3公斤，最多还可开具 0 公斤"), qPrintable(ui->lastMessage().text));
        // No day has weight left, so latestOpenDay returns an invalid date.
        QVERIFY(!Certificates::latestOpenDay()->isValid());

        for (const QString &id : {LotA, LotB}) {
            const std::optional<Trace::Sheet> sheet = Trace::sheetOf(id);
            QVERIFY(sheet);
            const Trace::Section *balance = sheet->section("balance");
            QCOMPARE(balance->fields.value(2).first, QStringLiteral("剩余数量"));
            QCOMPARE(balance->fields.value(2).second, QStringLiteral("0 公斤"));
            QVERIFY(!balance->prominent);
        }
        // The register and its export show the sums as weights.
        frmHGZJL registerWindow;
        // Row 0 is the newest certificate, -004, LotB's 0.1 kg, shown as 0.1 rather than with
        // float digits.
        QCOMPARE(registerWindow.grdCertificates->model()->index(0, 3).data().toString(), QStringLiteral("0.1"));
    }

    // Exactly what is left may be certified, a gram more may not, nor a weight finer than a gram.
    void whatIsLeftComparesToTheGram_data()
    {
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QString>("refusal"); // empty: issued
        // 1000.1 - 600.05 leaves 400.05 kg. Exactly that is accepted, which needs the comparison
        // done in grams, not raw doubles.
        QTest::newRow("exactly what is left") << "400.05" << "";
        QTest::newRow("a gram more") << "400.051" << "最多还可开具 400.05 公斤";
        // Four decimals are refused as finer than a gram before the remaining weight is checked,
        // as the next row, far below what is left, shows.
        QTest::newRow("finer than a gram") << "400.0501" << "最多精确到克";
        QTest::newRow("finer than a gram, below what is left") << "0.0004" << "最多精确到克";
    }

    void whatIsLeftComparesToTheGram()
    {
        QFETCH(QString, weight);
        QFETCH(QString, refusal);
        plot(*db, PlotEast, QStringLiteral("东坡1号"), QStringLiteral("红富士"));
        lot(*db, LotA, PlotEast, QStringLiteral("东坡1号"), QStringLiteral("红富士"), QStringLiteral("东坡1号-20260915-01"), Day, 1000.1);
        seedProducer(*db);
        QCOMPARE(Certificates::issue(request({{LotA, {}, 600.05}}), "老王", "test").status, Outcome::Issued);
        savePreviews();
        frmKJHGZ window({LotA});
        // The remaining column shows the difference rounded to the gram, 400.05.
        QCOMPARE(window.gridLots->item(0, frmKJHGZ::RemainingColumn)->text(), QStringLiteral("400.05"));
        window.setWeight(LotA, weight);
        QCOMPARE(window.issue(), refusal.isEmpty());
        QCOMPARE(count(*db, "hgzb"), refusal.isEmpty() ? 2 : 1);
        if (!refusal.isEmpty()) {
            QVERIFY2(ui->lastMessage().text.contains(refusal), qPrintable(ui->lastMessage().text));
            return;
        }
        // Nothing is left, to the gram.
        QCOMPARE(window.gridLots->item(0, frmKJHGZ::RemainingColumn)->text(), QStringLiteral("0"));
        // After the exact remainder is certified, even a single gram is refused, so the remainder
        // is exactly zero and not a rounding residue.
        QCOMPARE(Certificates::issue(request({{LotA, {}, 0.001}}), "老王", "test").status, Outcome::Refused);
    }

    // ---- the harvest browse form ----

    void theBrowseFormHandsOverTheSelectedLots()
    {
        seedLots(*db);
        seedProducer(*db);
        {
            // Constructing the main window connects the certificate button of the browse forms. It
            // is destroyed at once and the wiring stays for forms shown later.
            frmMain main; // wires the harvest buttons of the forms, as at a start of the program
        }
        BrowseForm *form = BrowseForm::showForm(Kind::CS);
        QVERIFY(form->Frame4);
        auto *button = form->Frame4->findChild<QPushButton *>(QStringLiteral("CmdCertificate"));
        QVERIFY(button);
        // "&Z" makes Alt+Z the button's shortcut.
        QCOMPARE(button->text(), QStringLiteral("开具合格证(&Z)"));
        // The button sits beside the query bar's frames, inside the window.
        QVERIFY(form->Frame4->geometry().left() >= form->Frame3->geometry().right());
        // Frame4 starts to the right of Frame3 and ends within the form's width, so the button is
        // not clipped.
        QVERIFY(form->Frame4->geometry().right() <= form->width());
        QCOMPARE(form->msgList->selectionMode(), QAbstractItemView::ExtendedSelection);

        // The two lots of 2026-09-15 of 红富士: the rows of their IDs.
        QList<int> rows;
        // Rows are found by the code in column 0, so the test does not depend on the order the
        // browse form sorts its rows in.
        for (int r = 0; r < form->msgList->model()->rowCount(); ++r) {
            const QString code = form->msgList->model()->index(r, 0).data().toString();
            if (code == QStringLiteral("东坡1号-20260915-01") || code == QStringLiteral("西坡-20260915-01"))
                rows << r;
        }
        QCOMPARE(rows.size(), 2);
        form->msgList->clearSelection();
        // Both rows are selected whole, as a user extending the selection would. That needs the
        // ExtendedSelection mode checked above.
        for (int r : rows)
            form->msgList->selectionModel()->select(form->msgList->model()->index(r, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QStringList ticked;
        ui->onDialog = [&](QDialog *dialog) {
            if (auto *window = qobject_cast<frmKJHGZ *>(dialog))
                ticked = window->tickedIds();
            return int(QDialog::Rejected);
        };
        button->click();
        QCOMPARE(ui->dialogsRun, QStringList{"frmKJHGZ"});
        // Both lists are sorted because only which lots are ticked matters, not the order the
        // selection hands them over in.
        ticked.sort();
        QStringList expected{LotA, LotB};
        expected.sort();
        QCOMPARE(ticked, expected);
        form->unload();
        // Delivers the deferred deletes so the unloaded form is gone before cleanup closes the
        // database.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_MAIN(TestCertificates)
#include "tst_certificates.moc"
