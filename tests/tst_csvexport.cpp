// "导出CSV…" of the grids: the file read back with Python's csv module (quotes, commas, line breaks, emoji,
// numbers without units or group separators, dates in one form), the shortcut and the context menu, the grid
// in front on a window with tabs, and the failures that must leave no file behind.
#include "analysis/frmnzkc.h"
#include "analysis/frmydsz.h"
#include "browse/browseform.h"
#include "shell/csvexport.h"
#include "formtest.h"
#include "recordfixture.h"
#include "reports/frmsyaqjl.h"
#include "shell/session.h"
#include "stats/statsform.h"
#include "stats/statsgridmodel.h"
#include "testdatabase.h"

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTableView>
#include <QtTest>

Q_DECLARE_METATYPE(Kind)

namespace {

// The rows of a CSV file as Python's csv module reads them, and whether the file starts with a byte-order mark.
struct ReadBack {
    bool bom = false;
    QList<QStringList> rows;
};

ReadBack readBack(const QString &path)
{
    static const char *script = R"(
import csv, json, sys
raw = open(sys.argv[1], 'rb').read()
with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:
    rows = list(csv.reader(f, strict=True))
print(json.dumps({'bom': raw.startswith(b'\xef\xbb\xbf'), 'rows': rows}))
)";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    python.waitForFinished(30000);
    const QJsonObject json = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    ReadBack result;
    result.bom = json.value(QStringLiteral("bom")).toBool();
    for (const QJsonValue &row : json.value(QStringLiteral("rows")).toArray()) {
        QStringList fields;
        for (const QJsonValue &f : row.toArray())
            fields << f.toString();
        result.rows << fields;
    }
    return result;
}

QAction *exportAction(QTableView *view)
{
    for (QAction *a : view->actions())
        if (a->objectName() == QStringLiteral("actExportCsv"))
            return a;
    return nullptr;
}

} // namespace

class TestCsvExport : public FormTest {
    Q_OBJECT
private:
    // Exports the browse grid of the kind and reads the file back.
    ReadBack exportBrowse(Kind kind, const QString &fileName)
    {
        BrowseForm *form = BrowseForm::showForm(kind);
        const QString path = db->folder() + QLatin1Char('/') + fileName;
        ui->fileNames.enqueue(path);
        exportAction(form->msgList)->trigger();
        form->unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return readBack(path);
    }

private slots:
    void fields_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("expected");
        QTest::newRow("quote and comma in a memo")
            << Kind::SR << QVariantMap{{"srmemo", "他说\"好\",然后走了"}} << "备注" << "他说\"好\",然后走了";
        QTest::newRow("line breaks in a memo")
            << Kind::SR << QVariantMap{{"srmemo", "第一行\r\n第二行\n第三行"}} << "备注" << "第一行\r\n第二行\n第三行";
        QTest::newRow("emoji") << Kind::SR << QVariantMap{{"srname", "丰收🍎🎉"}} << "收入名称" << "丰收🍎🎉";
        QTest::newRow("blanks kept") << Kind::SR << QVariantMap{{"srmemo", " 前后空格 "}} << "备注" << " 前后空格 ";
        QTest::newRow("large amount without separators")
            << Kind::SR << QVariantMap{{"srje", 1234567.5}} << "收入金额" << "1234567.5";
        QTest::newRow("area without its unit") << Kind::SR << QVariantMap{{"srydmz", 2.5}} << "园地面积" << "2.5";
        QTest::newRow("quantity without its unit")
            << Kind::SY << QVariantMap{{"sysl", 12.25}} << "用药数量" << "12.25";
        QTest::newRow("typed date in the one date form")
            << Kind::SF << QVariantMap{{"sfdate", "2024/3/5"}} << "施肥日期" << "2024-03-05";
        QTest::newRow("date column") << Kind::FL << QVariantMap{{"fldate", "2024-11-30"}} << "购买日期" << "2024-11-30";
        // Texts a spreadsheet program would run as formulas are made plain text; numbers stay numbers.
        QTest::newRow("formula as plot name") << Kind::SR << QVariantMap{{"srydName", "=1+2"}} << "园地名称" << "'=1+2";
        QTest::newRow("at sign") << Kind::SR << QVariantMap{{"srmemo", "@SUM(A1)"}} << "备注" << "'@SUM(A1)";
        QTest::newRow("hyperlink formula")
            << Kind::SR << QVariantMap{{"srmemo", "=HYPERLINK(\"x\")"}} << "备注" << "'=HYPERLINK(\"x\")";
        QTest::newRow("minus before a text") << Kind::SR << QVariantMap{{"srmemo", "-abc"}} << "备注" << "'-abc";
        QTest::newRow("plus before a text") << Kind::SR << QVariantMap{{"srname", "+1"}} << "收入名称" << "'+1";
        QTest::newRow("tab in front") << Kind::SR << QVariantMap{{"srmemo", "\tx"}} << "备注" << "'\tx";
        QTest::newRow("carriage return in front") << Kind::SR << QVariantMap{{"srmemo", "\rx"}} << "备注" << "'\rx";
        QTest::newRow("formula sign inside a text kept") << Kind::SR << QVariantMap{{"srmemo", "a=1+2"}} << "备注" << "a=1+2";
        QTest::newRow("negative amount stays a number")
            << Kind::SR << QVariantMap{{"srje", -3.5}} << "收入金额" << "-3.5";
    }
    void fields()
    {
        QFETCH(Kind, kind);
        QFETCH(QVariantMap, values);
        QFETCH(QString, header);
        QFETCH(QString, expected);
        RecordFixture::insert(*db, kind, "2024010100000011", values);
        const ReadBack file = exportBrowse(kind, "记录.csv");
        QVERIFY(file.bom);
        QCOMPARE(file.rows.size(), 2);
        const int column = file.rows[0].indexOf(header);
        QVERIFY2(column >= 0, qPrintable(file.rows[0].join(',')));
        QCOMPARE(file.rows[1].value(column), expected);
        QVERIFY(ui->messages.isEmpty());
    }

    void visibleColumnsAndRowsAsShown()
    {
        int id = 10;
        for (const char *date : {"2024-05-01", "2024-01-01", "2024-03-01"})
            RecordFixture::insert(*db, Kind::SR, QStringLiteral("20240101000000%1").arg(++id),
                                  {{"srydName", "东园"}, {"srdate", date}});
        BrowseForm *form = BrowseForm::showForm(Kind::SR);
        // The user drags 备注 to the front; the file follows the screen.
        auto *header = form->msgList->horizontalHeader();
        const QAbstractItemModel *shown = form->msgList->model();
        int memo = -1;
        for (int c = 0; c < shown->columnCount(); ++c)
            if (shown->headerData(c, Qt::Horizontal).toString() == QStringLiteral("备注"))
                memo = c;
        QVERIFY(memo >= 0);
        header->moveSection(header->visualIndex(memo), 0);
        const QString path = db->folder() + "/收入.csv";
        ui->fileNames.enqueue(path);
        exportAction(form->msgList)->trigger();
        form->unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const ReadBack file = readBack(path);
        QCOMPARE(file.rows.value(0), (QStringList{"备注", "园地名称", "园地面积", "种植品种", "种植数量", "收入名称",
                                                  "收入金额", "收入日期"}));
        QStringList dates;
        for (const QStringList &row : file.rows.mid(1))
            dates << row.value(7);
        QCOMPARE(dates, (QStringList{"2024-01-01", "2024-03-01", "2024-05-01"}));
        const QByteArray bytes = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        QVERIFY(bytes.contains("\r\n"));
    }

    void shortcutAndContextMenu()
    {
        RecordFixture::insert(*db, Kind::FL, "2024010100000011", {{"flName", "尿素"}});
        BrowseForm *form = BrowseForm::showForm(Kind::FL);
        QVERIFY(QTest::qWaitForWindowActive(form));
        QAction *action = exportAction(form->msgList);
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("导出CSV…"));
        QCOMPARE(form->msgList->contextMenuPolicy(), Qt::ActionsContextMenu);
        const QString path = db->folder() + "/肥料";
        ui->fileNames.enqueue(path);
        form->Text1->setFocus(); // the shortcut works wherever the focus is in the window
        QTest::keySequence(form, QKeySequence(Csv::Shortcut));
        form->unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const ReadBack file = readBack(path + ".csv"); // the dialog's name gets its extension
        QCOMPARE(file.rows.value(1).value(0), QStringLiteral("尿素"));
    }

    void tabInFrontIsExported()
    {
        RecordFixture::insert(*db, Kind::FL, "2001", {{"flName", "尿素"}, {"flsl", 10}});
        RecordFixture::insert(*db, Kind::NY, "3001", {{"nyName", "吡虫啉"}, {"nydw", "瓶"}, {"nysl", 4}, {"nydj", 2.5}});
        frmNZKC *window = frmNZKC::showWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        window->tabKinds->setCurrentIndex(1);
        const QString path = db->folder() + "/库存.csv";
        ui->fileNames.enqueue(path);
        QTest::keySequence(window, QKeySequence(Csv::Shortcut));
        const ReadBack file = readBack(path);
        QCOMPARE(file.rows.size(), 2);
        QCOMPARE(file.rows[1], (QStringList{"吡虫啉", "", "2023-12-31", "4", "0", "4", "瓶", "2.5", "10"}));
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void economicsAsShown()
    {
        RecordFixture::insert(*db, Kind::YD, "1001", {{"ydName", "东园, \"北\""}, {"ydmz", 3}, {"ydsl", 7}});
        RecordFixture::insert(*db, Kind::SR, "r1", {{"srydid", "1001"}, {"srydName", "东园"}, {"srje", 1000},
                                                    {"srdate", "2024-05-05"}});
        RecordFixture::insert(*db, Kind::SR, "r2", {{"srydid", "0000"}, {"srydName", "旧园"}, {"srje", 20},
                                                    {"srdate", "2024-05-05"}});
        frmYDSZ window;
        QVERIFY(window.reload());
        const QString path = db->folder() + "/收支.csv";
        ui->fileNames.enqueue(path);
        exportAction(window.grdPlots)->trigger();
        const ReadBack file = readBack(path);
        QCOMPARE(file.rows.size(), 4);
        // Money to the cent as shown (1000 / 7 = 142.857…), without the trailing zeros of the screen.
        // The harvest (kg) beside the income: none here.
        QCOMPARE(file.rows[1], (QStringList{"东园, \"北\"", "3", "7", "0", "0", "0", "0", "0", "0", "1000", "0", "1000",
                                            "333.33", "142.86"}));
        QCOMPARE(file.rows[2].value(0), QStringLiteral("旧园（园地已不存在）"));
        QCOMPARE(file.rows[2].value(1), QString());
        QCOMPARE(file.rows[3].value(0), QStringLiteral("合计"));
    }

    void sprayingSafetyRecordAsShown()
    {
        RecordFixture::insert(*db, Kind::YD, "1001", {{"ydName", "东园"}});
        RecordFixture::insert(*db, Kind::NY, "3001", {{"nyName", "吡虫啉"}, {"nyzl", "杀虫剂, 低毒"}});
        RecordFixture::insert(*db, Kind::SY, "y1", {{"syydid", "1001"}, {"syydName", "东园"}, {"synyid", "3001"},
                                                    {"synyName", "吡虫啉"}, {"sysl", 12.5}, {"sydate", "2024-06-01"}});
        db->exec("insert into nyaqb (aqName, aqts, aqcs, aqmemo) values (?, ?, ?, '')", {"吡虫啉", 14, 3});
        frmsyaqjl window;
        window.firstDate()->setDate(QDate(2024, 1, 1));
        window.lastDate()->setDate(QDate(2024, 12, 31));
        window.query();
        QCOMPARE(window.grid()->rowCount(), 1);
        QAction *action = exportAction(window.grid());
        QVERIFY(action);
        const QString path = db->folder() + "/用药安全记录.csv";
        ui->fileNames.enqueue(path);
        action->trigger();
        const ReadBack file = readBack(path);
        QStringList headers, shown;
        for (int c = 0; c < window.grid()->columnCount(); ++c) {
            headers << window.grid()->horizontalHeaderItem(c)->text();
            shown << window.grid()->item(0, c)->text();
        }
        QCOMPARE(file.rows.size(), 2);
        QCOMPARE(file.rows[0], headers);
        QCOMPARE(file.rows[1], shown);
        QVERIFY(shown.contains(QStringLiteral("2024-06-15"))); // the first safe harvest date
    }

    void statisticsGridAsShown()
    {
        RecordFixture::insert(*db, Kind::SR, "2024010100000011",
                              {{"srname", "苹果, \"一级\"\n🍎"}, {"srje", 1234567.5}, {"srydName", "东园"},
                               {"srdate", "2024-03-05"}});
        RecordFixture::insert(*db, Kind::SR, "2024010100000012",
                              {{"srname", "梨"}, {"srje", 0.1}, {"srydName", "西园"}, {"srdate", "2024-01-02"}});
        RecordFixture::insert(*db, Kind::SR, "2024010100000013",
                              {{"srname", "=1+2"}, {"srje", -3.5}, {"srydName", "-北园"}, {"srdate", "2024-01-01"}});
        StatsForm form(Kind::SR);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QAction *action = exportAction(form.DataGrid1);
        QVERIFY(action);
        QCOMPARE(form.DataGrid1->contextMenuPolicy(), Qt::ActionsContextMenu);
        const QString path = db->folder() + "/收入统计.csv";
        ui->fileNames.enqueue(path);
        form.Command2->setFocus(); // the shortcut works wherever the focus is in the window
        QTest::keySequence(&form, QKeySequence(Csv::Shortcut));
        const ReadBack file = readBack(path);
        QVERIFY(file.bom);
        QStringList headers;
        for (const auto &c : form.description().gridColumns)
            headers << c.caption;
        QCOMPARE(file.rows.value(0), headers);
        QCOMPARE(file.rows.size(), 4);
        // Date order, as the grid lists them; the amounts as stored (the grid shows them to the cent), the
        // big sum without group separators, a negative amount a number, texts that look like formulas text.
        QCOMPARE(file.rows[1].mid(0, 3), (QStringList{"'=1+2", "-3.5", "'-北园"}));
        QCOMPARE(file.rows[2].value(0), QStringLiteral("梨"));
        QCOMPARE(form.gridModel()->index(1, 1).data().toString(), QStringLiteral("0.10"));
        QCOMPARE(file.rows[2].value(1), QStringLiteral("0.1"));
        QCOMPARE(file.rows[3].value(0), QStringLiteral("苹果, \"一级\"\n🍎"));
        QCOMPARE(file.rows[3].value(1), QStringLiteral("1234567.5"));
        QCOMPARE(file.rows[3].value(6), QStringLiteral("2024-03-05"));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("target"); // relative to the test folder
        QTest::newRow("missing folder") << "没有/文件.csv";
        QTest::newRow("a folder") << "已有.csv";
    }
    void failures()
    {
        QFETCH(QString, target);
        QDir(db->folder()).mkdir("已有.csv");
        RecordFixture::insert(*db, Kind::SR, "2024010100000011", {{"srname", "苹果"}});
        const QStringList before = QDir(db->folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        BrowseForm *form = BrowseForm::showForm(Kind::SR);
        ui->fileNames.enqueue(db->folder() + QLatin1Char('/') + target);
        QVERIFY(!Csv::exportView(*form->msgList, "收入"));
        form->unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(ui->messages.size(), 1);
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Critical);
        QVERIFY(ui->lastMessage().text.startsWith("无法写入文件"));
        QCOMPARE(QDir(db->folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
        QVERIFY(QDir(db->folder() + "/已有.csv").isEmpty());
    }

    void replacesAnEarlierFileWhole()
    {
        const QString path = db->folder() + "/旧.csv";
        QVERIFY(Csv::writeFile(path, QByteArray(10000, 'x')).isEmpty());
        QVERIFY(Csv::writeFile(path, "a,b\r\n").isEmpty());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("a,b\r\n"));
        QCOMPARE(QDir(db->folder()).entryList({"*.csv*"}, QDir::Files | QDir::Hidden), QStringList{"旧.csv"});
    }

    void cancelWritesNothing()
    {
        BrowseForm *form = BrowseForm::showForm(Kind::SR);
        QVERIFY(!Csv::exportView(*form->msgList, "收入"));
        form->unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(ui->messages.isEmpty());
    }
};

QTEST_MAIN(TestCsvExport)
#include "tst_csvexport.moc"
