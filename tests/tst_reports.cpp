// The report renderer: the twelve layouts drawn to PDF and read back, page breaking, values cut at their
// boxes, the formats and the count and sum rules.
#include "data/gateway.h"
#include "pdftext.h"
#include "reportfixture.h"
#include "reports/dataenvironment.h"
#include "reports/reportdefinition.h"
#include "reports/reportrenderer.h"
#include "reports/reportvalues.h"
#include "shell/clock.h"
#include "testdatabase.h"
#include "fakeui.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QTemporaryDir>
#include <QtTest>

using namespace Reports;

namespace {
const QDateTime PrintedAt(QDate(2026, 3, 15), QTime(8, 30, 5));

// Where the expected texts of the layouts are kept, beside this file.
QString referencePath(const QString &report)
{
    return QStringLiteral(ZEMVAR_TESTS_DIR "/reports/%1.txt").arg(report);
}

// The rows of the paper: what a detail band of this many twips leaves for rows on an A4 page with
// margins of one inch.
int rowsPerPage(const ReportDefinition &d)
{
    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(1, 1, 1, 1), QPageLayout::Inch);
    const int height = int(a4.paintRect(QPageLayout::Point).height() * 20);
    return (height - d.pageHeaderHeight) / d.detailHeight;
}

// The statistics reports are fed by a query of the statistics form's own; these stand in for them.
struct StatisticsQuery {
    const char *sql;
    QVariantList values;
};
const QHash<QString, StatisticsQuery> StatisticsQueries{
    {QStringLiteral("CmdFLBDate"), {"select * from flb where flzl like ? order by fldate", {QStringLiteral("%肥料")}}},
    {QStringLiteral("CmdNYTJB"), {"select * from nyb where nyzl like ? order by nydate", {QStringLiteral("%杀%")}}},
    {QStringLiteral("CmdQTTJB"), {"select * from qtb where qtstartdate like ? order by qtstartdate",
                                  {QStringLiteral("2024%")}}},
    {QStringLiteral("CmdSRTJB"), {"select * from srb where srdate like ? order by srdate", {QStringLiteral("2024-%")}}},
};
} // namespace

class TestReports : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<FakeUi> ui;
    QTemporaryDir out;

    // The report drawn to a PDF file over the rows its command delivers.
    QString renderToPdf(const ReportDefinition &report, const QString &fileName)
    {
        DataEnvironment1 &environment = DataEnvironment1::instance();
        const DataEnvironment1::Command *command = environment.command(report.command);
        if (command->forStatistics) {
            const StatisticsQuery q = StatisticsQueries.value(command->name);
            environment.openWith(command->name, QString::fromUtf8(q.sql), q.values);
        } else {
            environment.open(command->name);
        }
        const RecordSet *rows = environment.recordSet(command->name);
        if (!rows)
            qFatal("%s: command failed: %s", qPrintable(report.name), qPrintable(ui->messageTexts().join(' ')));
        const QString path = out.filePath(fileName);
        if (!writePdf(report, *rows, path, PrintedAt))
            qFatal("%s: no PDF written", qPrintable(report.name));
        return path;
    }

    void fillFertilizing(int rows)
    {
        for (int i = 1; i <= rows; ++i)
            db->exec(QStringLiteral("insert into sfb (sfID, sfydName, sfydmz, sfsl, sfje, sfdate) values (?, ?, ?, ?, ?, ?)"),
                     {QStringLiteral("20240101%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("地块%1").arg(i, 3, 10, QLatin1Char('0')),
                      1.5, 2, 0.1, QDate(2024, 1, 1).addDays(i).toString(Qt::ISODate)});
    }

private slots:
    void init()
    {
        db = std::make_unique<TestDatabase>();
        ui = std::make_unique<FakeUi>();
        DataEnvironment1::instance().closeAll();
    }
    void cleanup()
    {
        DataEnvironment1::instance().closeAll();
        ui.reset();
        db.reset();
    }

    void formats_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("shown");
        const int G = int(Format::General), F0 = int(Format::Decimals0), F1 = int(Format::Decimals1),
                  F2 = int(Format::Decimals2), F3 = int(Format::Decimals3);
        QTest::newRow("general number") << QVariant(12.5) << G << "12.5";
        QTest::newRow("general whole number") << QVariant(300.0) << G << "300";
        QTest::newRow("general sum of tenths") << QVariant(0.1 + 0.2) << G << "0.3";
        QTest::newRow("general text") << QVariant(QStringLiteral("红富士")) << G << "红富士";
        QTest::newRow("general date text") << QVariant(QStringLiteral("2024-03-15")) << G << "2024-03-15";
        QTest::newRow("general date") << QVariant(QDate(2024, 3, 5)) << G << "2024-03-05";
        QTest::newRow("general null") << QVariant() << G << "";
        QTest::newRow("general empty text") << QVariant(QString("")) << G << "";
        QTest::newRow("two decimals") << QVariant(133.75) << F2 << "133.75";
        QTest::newRow("two decimals pads") << QVariant(180.0) << F2 << "180.00";
        QTest::newRow("half rounds up, as written") << QVariant(2.675) << F2 << "2.68";
        QTest::newRow("half rounds up from 1.005") << QVariant(1.005) << F2 << "1.01";
        QTest::newRow("negative half rounds away from zero") << QVariant(-2.5) << F0 << "-3";
        QTest::newRow("tiny negative is zero") << QVariant(-0.001) << F2 << "0.00";
        QTest::newRow("carry through nines") << QVariant(99.995) << F2 << "100.00";
        QTest::newRow("three decimals") << QVariant(23.875) << F3 << "23.875";
        QTest::newRow("one decimal of an exact half") << QVariant(10.25) << F1 << "10.3";
        QTest::newRow("no decimals") << QVariant(449.5) << F0 << "450";
        QTest::newRow("no group separators") << QVariant(1234567.891) << F2 << "1234567.89";
        QTest::newRow("large number, no exponent") << QVariant(1e20) << F0 << "100000000000000000000";
        QTest::newRow("small number") << QVariant(0.0004) << F3 << "0.000";
        QTest::newRow("number held as text") << QVariant(QStringLiteral(" 12.345 ")) << F2 << "12.35";
        QTest::newRow("text that is no number") << QVariant(QStringLiteral("约12")) << F2 << "约12";
        QTest::newRow("null in a number format") << QVariant() << F2 << "";
        QTest::newRow("whole count") << QVariant(3) << G << "3";
    }
    void formats()
    {
        QFETCH(QVariant, value);
        QFETCH(int, format);
        QFETCH(QString, shown);
        QCOMPARE(formatValue(value, Format(format)), shown);
    }

    void countAndSum_data()
    {
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("sum");
        QTest::newRow("numbers") << QVariantList{1.5, 2.0, 3.25} << 3 << 6.75;
        QTest::newRow("nulls count and add nothing") << QVariantList{QVariant(), 4.0, QVariant()} << 1 << 4.0;
        QTest::newRow("empty text counts, adds nothing") << QVariantList{QString(""), QString(""), 2.0} << 3 << 2.0;
        QTest::newRow("numbers held as text add") << QVariantList{QStringLiteral("2.5"), 1.0} << 2 << 3.5;
        QTest::newRow("texts that are no number add nothing") << QVariantList{QStringLiteral("abc"), 1.0} << 2 << 1.0;
        QTest::newRow("no rows") << QVariantList{} << 0 << 0.0;
        QTest::newRow("only nulls") << QVariantList{QVariant(), QVariant()} << 0 << 0.0;
        QTest::newRow("negative amounts") << QVariantList{-5.0, 2.5} << 2 << -2.5;
    }
    void countAndSum()
    {
        QFETCH(QVariantList, values);
        QFETCH(int, count);
        QFETCH(double, sum);
        QVector<QVariant> cells(values.begin(), values.end());
        const RecordSet rows({QStringLiteral("x")}, cells);
        QCOMPARE(countValues(rows, 0), count);
        QCOMPARE(sumValues(rows, 0), sum);
    }

    // Ten thousand amounts of 0.1 add up to 1000 exactly as shown, not to 1000.0000000000159.
    void longSumsStayExact()
    {
        const RecordSet rows({QStringLiteral("x")}, QVector<QVariant>(10000, 0.1));
        QCOMPARE(formatValue(sumValues(rows, 0), Format::General), QStringLiteral("1000"));
    }

    // Every layout drawn over the fixture and read back: title, date and time, captions, detail lines in
    // the command's order, totals in their formats, compared with the committed reference text.
    void layouts_data()
    {
        QTest::addColumn<QString>("report");
        for (const ReportDefinition &d : definitions())
            QTest::newRow(qPrintable(d.name)) << d.name;
    }
    void layouts()
    {
        QFETCH(QString, report);
        addReportFixture(*db);
        const ReportDefinition *d = definition(report);
        QVERIFY(d);
        const QString actual = PdfText::joined(PdfText::pages(renderToPdf(*d, report + ".pdf")));
        const QString reference = referencePath(report);
        if (qEnvironmentVariableIsSet("ZEMVAR_UPDATE_REFERENCES")) {
            QFile file(reference);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(actual.toUtf8());
        }
        QFile file(reference);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable("missing reference " + reference));
        const QString expected = QString::fromUtf8(file.readAll()).normalized(QString::NormalizationForm_KC);
        QCOMPARE(actual, expected);
    }

    // Enough rows for three pages: the page header on each page, every row once and in order, as many
    // rows on a full page as the paper holds, and the footer once, after the last row. With the last page
    // full the footer goes to a page of its own, under the page header.
    void pageBreaking_data()
    {
        QTest::addColumn<int>("rows");
        const int perPage = rowsPerPage(*definition(QStringLiteral("DataReportSFB")));
        QTest::newRow("footer under the last rows") << 2 * perPage + 5;
        QTest::newRow("footer alone on the third page") << 2 * perPage;
    }
    void pageBreaking()
    {
        QFETCH(int, rows);
        fillFertilizing(rows);
        const ReportDefinition &d = *definition(QStringLiteral("DataReportSFB"));
        const QList<QStringList> pages = PdfText::pages(renderToPdf(d, QStringLiteral("pages.pdf")));
        QCOMPARE(pages.size(), 3);

        const int perPage = rowsPerPage(d);
        QStringList namesInOrder;
        for (int p = 0; p < pages.size(); ++p) {
            const QStringList &lines = pages[p];
            QCOMPARE(lines.value(0), d.caption);
            QVERIFY2(lines.value(2).startsWith(QStringLiteral("园地名称 园地面积 种植品种")), qPrintable(lines.value(2)));
            QStringList names;
            for (const QString &line : lines)
                if (line.startsWith(QStringLiteral("地块")))
                    names << line.section(QLatin1Char(' '), 0, 0);
            if (p < 2)
                QCOMPARE(names.size(), perPage);
            QCOMPARE(lines.filter(QStringLiteral("合计:")).size(), p == 2 ? 1 : 0);
            namesInOrder << names;
        }
        QCOMPARE(namesInOrder.size(), rows);
        for (int i = 0; i < rows; ++i)
            QCOMPARE(namesInOrder[i], QStringLiteral("地块%1").arg(i + 1, 3, 10, QLatin1Char('0')));
        const QString totals = pages[2].filter(QStringLiteral("合计:")).value(0);
        QCOMPARE(totals, QStringLiteral("合计: %1 %2 0 %3 %4")
                             .arg(rows)
                             .arg(formatValue(1.5 * rows, Format::Decimals3))
                             .arg(formatValue(2.0 * rows, Format::Decimals1))
                             .arg(formatValue(0.1 * rows, Format::Decimals2)));
    }

    // A value a little wider than its box is narrowed to fit it, whole; a much wider one ends with an
    // ellipsis at the box's right edge. Neither reaches into the next box.
    void valuesStayInTheirBoxes_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("cut");
        QTest::newRow("long plot name") << "DataReportSFB" << "sfydName" << "西山果园红富士苹果示范基地" << true;
        QTest::newRow("long maker") << "DataReportNYB" << "nycd" << "四川国光农化股份有限公司" << true;
        QTest::newRow("date in a box a little short") << "DataReportQTB" << "qtstartdate" << "2024-06-15" << false;
        QTest::newRow("maker a little long") << "DataReportNYB" << "nycd" << "江苏红太阳" << false;
    }
    void valuesStayInTheirBoxes()
    {
        QFETCH(QString, report);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, cut);
        addReportFixture(*db);
        const ReportDefinition &d = *definition(report);
        const auto column = std::find_if(d.columns.begin(), d.columns.end(), [&](const Column &c) { return c.field == field; });
        QVERIFY(column != d.columns.end());
        const double margin = 72.0; // one inch, in points
        const double left = margin + column->valueLeft / 20.0;
        const double right = margin + (column->valueLeft + column->valueWidth) / 20.0;
        bool found = false;
        for (const PdfText::Word &w : PdfText::words(renderToPdf(d, QStringLiteral("boxes.pdf")))) {
            const bool whole = w.text == value;
            const bool shortened = w.text.endsWith(QStringLiteral("...")) && value.startsWith(w.text.chopped(3))
                                   && w.text.size() > 3;
            if (!whole && !shortened)
                continue;
            QCOMPARE(shortened, cut);
            QVERIFY2(w.box.left() >= left - 0.5 && w.box.right() <= right + 0.5,
                     qPrintable(QStringLiteral("%1 at %2..%3, box %4..%5")
                                    .arg(w.text).arg(w.box.left()).arg(w.box.right()).arg(left).arg(right)));
            found = true;
        }
        QVERIFY(found);
    }

    // The date and time fields show when the report was drawn.
    void dateAndTimeOnEveryPage()
    {
        fillFertilizing(rowsPerPage(*definition(QStringLiteral("DataReportSFB"))) + 1);
        const QList<QStringList> pages =
            PdfText::pages(renderToPdf(*definition(QStringLiteral("DataReportSFB")), QStringLiteral("stamp.pdf")));
        QCOMPARE(pages.size(), 2);
        for (const QStringList &page : pages)
            QCOMPARE(page.value(1), QStringLiteral("2026-03-15 08:30:05"));
    }

    void unwritableFileIsReported()
    {
        const ReportDefinition &d = *definition(QStringLiteral("DataReportYDB"));
        QVERIFY(!writePdf(d, RecordSet(), out.filePath(QStringLiteral("no/such/folder/x.pdf")), PrintedAt));
    }
};

QTEST_MAIN(TestReports)
#include "tst_reports.moc"
