// The two reference windows: their tabs, that every page is whole (text, real tables, the pictures), the
// mixing charts drawn from their data, and the list of banned pesticides with its look-up.
#include "data/bannedpesticides.h"
#include "help/mixingcharts.h"
#include "help/referencepictures.h"
#include "help/referencewindow.h"

#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QtTest>

class TstReference : public QObject {
    Q_OBJECT
private slots:
    void windows_data();
    void windows();
    void pages_data();
    void pages();
    void pagesReadableWhenSmall();
    void zoomKeys();
    void pictures();
    void mixingCharts_data();
    void mixingCharts();
    void mixingFacts_data();
    void mixingFacts();
    void bannedPage();
    void bannedLookup_data();
    void bannedLookup();
};

namespace {

const ReferenceBook &bookNamed(const QString &name)
{
    return name == QLatin1String("frmNYPZ") ? ReferenceBooks::pesticidePreparation()
                                            : ReferenceBooks::fertilizerPesticideBasics();
}

QList<QTextTable *> tablesOf(QTextDocument *document)
{
    QList<QTextTable *> tables;
    for (QTextFrame *frame : document->rootFrame()->childFrames())
        if (auto *table = qobject_cast<QTextTable *>(frame))
            tables << table;
    return tables;
}

QString cellText(QTextTable *table, int row, int column)
{
    const QTextTableCell cell = table->cellAt(row, column);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText().trimmed();
}

int chartIndex(const MixingCharts::Chart &chart, const QString &item)
{
    for (int i = 0; i < chart.items.size(); ++i)
        if (chart.items.at(i).startsWith(item))
            return i;
    qFatal("no item %s", qPrintable(item));
}

} // namespace

void TstReference::windows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("tabs");

    QTest::newRow("frmNYPZ") << "frmNYPZ" << "几种常用农药的配制"
                             << QStringList{"波尔多液", "石硫合剂", "松脂合剂", "调节剂计算及配制"};
    QTest::newRow("frmZDYD") << "frmZDYD" << "肥料农药基本知识"
                             << QStringList{"常用肥料混用表", "农药、调节剂和肥料混用表", "肥料有效成分", "禁用的农药",
                                            "农药使用购买和存放"};
}

void TstReference::windows()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QStringList, tabs);

    ReferenceWindow window(bookNamed(name));
    QCOMPARE(window.objectName(), name);
    QCOMPARE(window.windowTitle(), caption);
    QVERIFY(window.windowState() & Qt::WindowMaximized);
    QVERIFY(!(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QStringList shown;
    for (int i = 0; i < window.tabs()->count(); ++i)
        shown << window.tabs()->tabText(i);
    QCOMPARE(shown, tabs);
}

void TstReference::pages_data()
{
    QTest::addColumn<QString>("book");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("tables"); // at least
    QTest::addColumn<int>("pictures");

    QTest::newRow("波尔多液") << "frmNYPZ" << 0 << 2 << 2;
    QTest::newRow("石硫合剂") << "frmNYPZ" << 1 << 3 << 0;
    QTest::newRow("松脂合剂") << "frmNYPZ" << 2 << 2 << 0;
    QTest::newRow("调节剂计算及配制") << "frmNYPZ" << 3 << 2 << 0;
    QTest::newRow("常用肥料混用表") << "frmZDYD" << 0 << 1 << 0;
    QTest::newRow("农药、调节剂和肥料混用表") << "frmZDYD" << 1 << 1 << 0;
    QTest::newRow("肥料有效成分") << "frmZDYD" << 2 << 2 << 0;
    QTest::newRow("禁用的农药") << "frmZDYD" << 3 << 2 << 0;
    QTest::newRow("农药使用购买和存放") << "frmZDYD" << 4 << 0 << 0;
}

void TstReference::pages()
{
    QFETCH(QString, book);
    QFETCH(int, page);
    QFETCH(int, tables);
    QFETCH(int, pictures);

    const QString file = bookNamed(book).pages.at(page).file;
    const QString html = ReferenceBooks::pageHtml(file);
    QVERIFY2(!html.isEmpty(), qPrintable(file));
    QVERIFY2(!html.contains(QStringLiteral("<!--insert:")), "every insertion is made");

    ReferenceWindow window(bookNamed(book));
    QTextBrowser *browser = window.page(page);
    QVERIFY(browser);
    QVERIFY(browser->isReadOnly());
    QVERIFY(browser->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(browser->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    QTextDocument *document = browser->document();
    // The page's heading is its tab's title, and there is a good deal of text under it.
    const QString heading = document->firstBlock().text().remove(QStringLiteral("、")).trimmed();
    QCOMPARE(heading, window.tabs()->tabText(page).remove(QStringLiteral("、")));
    QVERIFY(document->toPlainText().size() > 400);
    QVERIFY(tablesOf(document).size() >= tables);

    // Every picture is one the program draws.
    static const QRegularExpression img(QStringLiteral("<img src=\"picture:([a-z-]+)\""));
    int count = 0;
    for (auto it = img.globalMatch(html); it.hasNext(); ++count) {
        const QString name = it.next().captured(1);
        QVERIFY2(ReferencePictures::names().contains(name), qPrintable(name));
        const QVariant image = document->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("picture:") + name));
        QVERIFY(!image.value<QImage>().isNull());
    }
    QCOMPARE(count, pictures);
}

void TstReference::pagesReadableWhenSmall()
{
    // Text wraps to the window: at a small size nothing but the wide pictures needs sideways scrolling.
    ReferenceWindow window(ReferenceBooks::pesticidePreparation());
    window.setWindowState(Qt::WindowNoState);
    window.resize(720, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (int page : {1, 2, 3}) {
        window.tabs()->setCurrentIndex(page);
        QTextBrowser *browser = window.page(page);
        QTRY_VERIFY(browser->isVisible());
        QCOMPARE(browser->horizontalScrollBar()->maximum(), 0);
        QVERIFY(browser->verticalScrollBar()->maximum() > 0);
    }
}

void TstReference::zoomKeys()
{
    ReferenceWindow window(ReferenceBooks::fertilizerPesticideBasics());
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.tabs()->setCurrentIndex(2);
    QTextBrowser *browser = window.page(2);
    const qreal normal = browser->font().pointSizeF();
    QTest::keyClick(&window, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(browser->font().pointSizeF(), normal + 2);
    QTest::keyClick(&window, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(browser->font().pointSizeF(), normal + 1);
    QCOMPARE(window.page(0)->font().pointSizeF(), normal); // only the page being read
}

void TstReference::pictures()
{
    for (const QString &name : ReferencePictures::names()) {
        const QImage image = ReferencePictures::picture(name);
        QVERIFY2(image.width() >= 400 && image.height() >= 200, qPrintable(name));
        // Drawn: many colours, not a blank canvas.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() > 20, qPrintable(name));
    }
    QVERIFY(ReferencePictures::picture(QStringLiteral("no-such")).isNull());
}

void TstReference::mixingCharts_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("fertilizers") << 0;
    QTest::newRow("pesticides and fertilizers") << 1;
}

void TstReference::mixingCharts()
{
    QFETCH(int, which);
    using namespace MixingCharts;
    const Chart &chart = which == 0 ? fertilizers() : pesticidesAndFertilizers();
    QCOMPARE(problems(chart), QStringList());

    // The table shown holds exactly the chart's marks: row i+1 (after the column numbers) has the marks of
    // item i with the items before it, then the item's name.
    QTextDocument document;
    document.setHtml(html(chart));
    const QList<QTextTable *> tables = tablesOf(&document);
    QCOMPARE(tables.size(), 1);
    QTextTable *table = tables.first();
    const int n = int(chart.items.size());
    QCOMPARE(table->rows(), n + 1);
    QCOMPARE(table->columns(), n);
    for (int j = 0; j < n; ++j)
        QCOMPARE(cellText(table, 0, j), QString::number(j + 1));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            QCOMPARE(chart.mark(i, j), chart.mark(j, i));
            QCOMPARE(cellText(table, i + 1, j), QString(symbol(chart.mark(i, j))));
        }
        QCOMPARE(cellText(table, i + 1, i), QStringLiteral("%1. %2").arg(i + 1).arg(chart.items.at(i)));
        QCOMPARE(table->cellAt(i + 1, i).columnSpan(), n - i);
    }
    // The legend explains the three marks.
    const QString text = document.toPlainText();
    for (Mix m : {Mix::Yes, Mix::Shortly, Mix::No})
        QVERIFY(text.contains(QString(symbol(m)) + QLatin1Char(' ') + meaning(m)));
}

void TstReference::mixingFacts_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("mark");

    // Well-known rules: a row typed one place off would break them.
    QTest::newRow("ammonium bicarbonate, ash") << 0 << "碳酸氢铵" << "草木灰" << "×";
    QTest::newRow("ammonium sulphate, lime") << 0 << "硫酸铵" << "石灰" << "×";
    QTest::newRow("superphosphate, ash") << 0 << "过磷酸钙" << "草木灰" << "×";
    QTest::newRow("urea, ammonium nitrate") << 0 << "尿素" << "硝酸铵" << "×";
    QTest::newRow("ammonium sulphate, superphosphate") << 0 << "硫酸铵" << "过磷酸钙" << "○";
    QTest::newRow("superphosphate, manure") << 0 << "过磷酸钙" << "厩肥" << "○";
    QTest::newRow("potassium sulphate, chloride") << 0 << "硫酸钾" << "氯化钾" << "○";
    QTest::newRow("ammonium nitrate, superphosphate") << 0 << "硝酸铵" << "过磷酸钙" << "●";
    QTest::newRow("Bordeaux, lime sulphur") << 1 << "波尔多液" << "石硫合剂" << "×";
    QTest::newRow("lime sulphur, rosin soap") << 1 << "石硫合剂" << "松脂合剂" << "×";
    QTest::newRow("Bordeaux, organophosphate") << 1 << "波尔多液" << "有机磷" << "×";
    QTest::newRow("imidacloprid, abamectin") << 1 << "吡虫啉" << "阿维菌素" << "○";
    QTest::newRow("urea, potassium phosphate") << 1 << "尿素" << "磷酸二氢钾" << "○";
    QTest::newRow("gibberellin, ethephon") << 1 << "赤霉素" << "乙烯利" << "×";
}

void TstReference::mixingFacts()
{
    QFETCH(int, which);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, mark);
    const MixingCharts::Chart &chart = which == 0 ? MixingCharts::fertilizers() : MixingCharts::pesticidesAndFertilizers();
    QCOMPARE(QString(MixingCharts::symbol(chart.mark(chartIndex(chart, a), chartIndex(chart, b)))), mark);
}

void TstReference::bannedPage()
{
    using namespace BannedPesticides;
    QTextDocument document;
    document.setHtml(html());
    const QList<QTextTable *> tables = tablesOf(&document);
    QCOMPARE(tables.size(), 2);
    // Each entry is one row of its scope's table, with its name, year and source.
    for (Scope scope : {Scope::Everywhere, Scope::FruitTrees}) {
        QTextTable *table = tables.at(scope == Scope::Everywhere ? 0 : 1);
        int row = 0;
        for (const Entry &entry : all()) {
            if (entry.scope != scope)
                continue;
            ++row;
            QVERIFY2(row < table->rows(), qPrintable(entry.name));
            QCOMPARE(cellText(table, row, 1), entry.name);
            QCOMPARE(cellText(table, row, 3), QString::number(entry.year));
            QCOMPARE(cellText(table, row, 5), entry.source);
            // An announcement comes before the ban it sets.
            static const QRegularExpression published(QStringLiteral("（(\\d{4})年）$"));
            const QRegularExpressionMatch m = published.match(entry.source);
            QVERIFY2(m.hasMatch(), qPrintable(entry.source));
            QVERIFY2(m.captured(1).toInt() <= entry.year, qPrintable(entry.name));
        }
        QCOMPARE(table->rows(), row + 1);
    }
}

void TstReference::bannedLookup_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("found"); // the entry's name, empty for none
    QTest::addColumn<bool>("everywhere");

    QTest::newRow("banned everywhere") << "40%氧乐果乳油" << 2026 << "氧乐果" << true;
    QTest::newRow("before the total ban, on citrus") << "40%氧乐果乳油" << 2015 << "氧乐果" << false;
    QTest::newRow("before any ban") << "40%氧乐果乳油" << 2010 << "" << false;
    QTest::newRow("alias") << "氧化乐果" << 2026 << "氧乐果" << true;
    QTest::newRow("not taken for the shorter name") << "氧乐果" << 2020 << "氧乐果" << false;
    QTest::newRow("the shorter name alone") << "40%乐果乳油" << 2020 << "乐果" << false;
    QTest::newRow("shorter name not yet banned") << "40%乐果乳油" << 2018 << "" << false;
    QTest::newRow("longer name not yet banned") << "乙酰甲胺磷可溶粉剂" << 2018 << "" << false;
    QTest::newRow("longer name banned") << "乙酰甲胺磷可溶粉剂" << 2020 << "乙酰甲胺磷" << false;
    QTest::newRow("longer name before the shorter") << "丁硫克百威" << 2020 << "丁硫克百威" << false;
    QTest::newRow("fruit trees first, everywhere later") << "3%克百威颗粒剂" << 2010 << "克百威" << false;
    QTest::newRow("number alias") << "甲基1605" << 2008 << "甲基对硫磷" << true;
    QTest::newRow("mixture with a banned part") << "阿维·甲拌磷" << 2025 << "甲拌磷" << true;
    QTest::newRow("letters in any case") << "ddt粉剂" << 2026 << "滴滴涕" << true;
    QTest::newRow("blanks around") << "  2,4-滴丁酯   乳油" << 2023 << "2,4-滴丁酯" << true;
    QTest::newRow("banned from next year") << "2,4-滴丁酯" << 2022 << "" << false;
    QTest::newRow("allowed") << "10%吡虫啉可湿性粉剂" << 2026 << "" << false;
    QTest::newRow("empty") << "" << 2026 << "" << false;
}

void TstReference::bannedLookup()
{
    QFETCH(QString, product);
    QFETCH(int, year);
    QFETCH(QString, found);
    QFETCH(bool, everywhere);

    const BannedPesticides::Entry *entry = BannedPesticides::find(product, year);
    QCOMPARE(entry ? entry->name : QString(), found);
    if (entry) {
        QVERIFY(entry->year <= year);
        QCOMPARE(entry->scope == BannedPesticides::Scope::Everywhere, everywhere);
    }
}

QTEST_MAIN(TstReference)
#include "tst_reference.moc"
