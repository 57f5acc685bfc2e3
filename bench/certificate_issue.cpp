// Certificates on a register of 10,000 certificates over 10,000 lots of 100 plots, with 3,000 sprayings (the
// last of them weeks before the lots certified here): the time to issue one more (the weight left and the
// plot's sprayings checked, the number, the rows and the history entry in one transaction, synchronous=FULL),
// to draw one as a PDF file, and to open 合格证开具记录 (built, read, painted). Prints the fastest of five
// rounds of each; the register's target is under 0.3 s, and the program exits 2 when it is missed.
#include "benchtiming.h"
#include "data/database.h"
#include "data/gateway.h"
#include "fakeui.h"
#include "harvest/certificateprint.h"
#include "harvest/certificates.h"
#include "harvest/frmhgzjl.h"
#include "shell/appsetup.h"
#include "shell/session.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int Certificates_ = 10000;
constexpr int Plots = 100;
constexpr int Sprayings = 3000;

QString lotId(int i)
{
    return QStringLiteral("2025%1").arg(i, 12, 10, QLatin1Char('0'));
}

QString plotName(int i)
{
    return QStringLiteral("东坡%1号").arg(i % Plots);
}

QDate dayOf(int i)
{
    return QDate(2020, 8, 1).addDays(i / 20); // twenty lots a day, over the seasons
}

QString lotCode(int i)
{
    return plotName(i) + QLatin1Char('-') + dayOf(i).toString(QStringLiteral("yyyyMMdd"))
        + QStringLiteral("-%1").arg(i % 20 + 1, 2, 10, QLatin1Char('0'));
}

bool fill()
{
    Transaction transaction;
    for (int i = 0; i < Certificates_ + 10; ++i) {
        if (!Module1::ExecuteCommand(QStringLiteral("insert into csb values (?, ?, ?, 2.5, '红富士', 120, ?, ?, ?, '一级', "
                                                    "'老李', '', '')"),
                                     {lotId(i), QStringLiteral("P%1").arg(i % Plots), plotName(i), lotCode(i),
                                      dayOf(i).toString(Qt::ISODate), 500.0}))
            return false;
        if (i >= Certificates_)
            continue; // lots for the certificates the benchmark issues
        const QString number = QStringLiteral("HGZ") + dayOf(i).toString(QStringLiteral("yyyyMMdd"))
            + QStringLiteral("-%1").arg(i % 20 + 1, 3, 10, QLatin1Char('0'));
        if (!Module1::ExecuteCommand(QStringLiteral("insert into hgzb (hgzID, hgzdate, hgzproduct, hgzsl, hgzcd, hgzscz, hgzlx, hgzyj, hgzbuyer, hgzlots, hgzuser, hgztime, hgzbd, hgzmemo) values (?, ?, '红富士苹果', 300, '山东省栖霞市东院头村', "
                                                    "'东院果品专业合作社', '13805350000', '自我承诺', ?, ?, '老王', ?, 0, '')"),
                                     {number, dayOf(i).toString(Qt::ISODate), i % 3 ? QString() : QStringLiteral("烟台果品批发市场"),
                                      lotCode(i), dayOf(i).toString(Qt::ISODate) + QStringLiteral(" 10:00:00")})
            || !Module1::ExecuteCommand(QStringLiteral("insert into hgzcs values (?, ?, ?, ?, 300)"),
                                        {QStringLiteral("3025%1").arg(i, 12, 10, QLatin1Char('0')), number, lotId(i), lotCode(i)}))
            return false;
    }
    for (int i = 0; i < Sprayings; ++i)
        if (!Module1::ExecuteCommand(QStringLiteral("insert into syb values (?, ?, ?, 2.5, '红富士', 120, 'N1', ?, 1, 20, 20, "
                                                    "300, 6, ?, '')"),
                                     {QStringLiteral("4025%1").arg(i, 12, 10, QLatin1Char('0')), QStringLiteral("P%1").arg(i % Plots),
                                      plotName(i), i % 2 ? QStringLiteral("吡虫啉") : QStringLiteral("多菌灵"),
                                      QDate(2020, 3, 1).addDays(i % 600).toString(Qt::ISODate)}))
            return false;
    if (!Module1::ExecuteCommand(QStringLiteral("insert into nyaqb (aqName, aqts, aqcs, aqmemo) values ('吡虫啉', 14, 3, ''), ('多菌灵', 21, 4, '')"))
        || !Module1::ExecuteCommand(QStringLiteral("insert into sczxx values ('东院果品专业合作社', '山东省栖霞市东院头村', "
                                                   "'13805350000', '自我承诺')")))
        return false;
    return transaction.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppSetup::configureApplication(app);
    FakeUi ui; // any message would be recorded and printed, not shown

    QTemporaryDir dir;
    if (!Database::open(dir.filePath(QStringLiteral("Duzudo.db"))).ok || !fill())
        return 1;
    session().CurrentUserID = QStringLiteral("老王");
    session().CurrentUserRight = AdministratorRight;

    // Each round issues a certificate for a lot of its own, on the last day of the lots.
    int round = 0;
    QString issuedNumber;
    const double issuing = best(5, [&] {
        const int i = Certificates_ + round++;
        Certificates::Request request;
        request.lines = {{lotId(i), {}, 250}};
        request.product = QStringLiteral("红富士苹果");
        request.date = dayOf(i);
        request.origin = QStringLiteral("山东省栖霞市东院头村");
        request.producer = QStringLiteral("东院果品专业合作社");
        request.contact = QStringLiteral("13805350000");
        request.basis = {QStringLiteral("自我承诺")};
        const Certificates::Outcome outcome = Certificates::issue(request, QStringLiteral("老王"), QStringLiteral("bench"));
        if (outcome.status != Certificates::Outcome::Issued)
            std::printf("not issued: %s\n", qPrintable(outcome.refusal));
        issuedNumber = outcome.certificate.number;
    });
    std::printf("issuing a certificate (register of %d, %d sprayings): %.1f ms\n", Certificates_, Sprayings, issuing);

    const auto issued = Certificates::certificates({issuedNumber});
    const double drawing = best(5, [&] {
        CertificatePrint::writePdf(dir.filePath(QStringLiteral("certificate.pdf")), *issued,
                                   CertificatePrint::Paper::Certificate, false);
    });
    std::printf("drawing it as a PDF file (both parts, QR code): %.1f ms\n", drawing);

    int rows = 0;
    const double opening = best(5, [&] {
        frmHGZJL window;
        window.show();
        window.grab();
        rows = window.grdCertificates->model()->rowCount();
    });
    std::printf("合格证开具记录 opened on %d certificates, %d rows listed: %.1f ms\n", Certificates_ + 5, rows, opening);
    int found = 0;
    const double searching = best(5, [&] {
        frmHGZJL window;
        window.txtSearch->setText(QStringLiteral("东坡7号"));
        window.query();
        window.show();
        window.grab();
        found = window.grdCertificates->model()->rowCount();
    });
    std::printf("  opened and searched for a plot's lots, %d rows: %.1f ms\n", found, searching);

    for (const QString &text : ui.messageTexts())
        std::printf("message: %s\n", qPrintable(text));
    Database::close();
    return opening < 300 ? 0 : 2;
}
