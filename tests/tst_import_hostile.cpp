// Files made to hurt the import's readers, written here: .xls files that crash the reading library, workbooks
// that inflate without end or nest without end, a cell or a row past every limit, CSV files too big, too
// wide, with a quote never closed, with one line in another encoding or a NUL byte far down. Each is read to
// the end or refused with a message naming the file and the limit; the test program itself never crashes.
// The window's part: the encoding shown with its choice, and every reading step stopped with 取消.
#include "craftedworkbook.h"
#include "formtest.h"
#include "import/csvreader.h"
#include "import/frmsjdr.h"
#include "import/sheetreader.h"
#include "import/xlsreader.h"
#include "shell/session.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace Import;

namespace {

struct Read {
    QStringList sheets;
    QList<Row> rows;
    QString error;
};

// Every sheet's rows, or the first message.
Read readAll(const QString &path)
{
    Read result;
    auto reader = SheetReader::open(path, &result.error);
    if (!reader)
        return result;
    result.sheets = reader->sheets();
    for (int s = 0; s < result.sheets.size() && result.error.isEmpty(); ++s) {
        if (!reader->selectSheet(s) || !reader->forEachRow([&](const Row &row) {
                result.rows << row;
                return true;
            }))
            result.error = reader->error();
    }
    return result;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

using CraftedWorkbook::SheetClose;
using CraftedWorkbook::SheetOpen;

bool writePackage(const QString &path, const QByteArray &start, const QByteArray &middle, qint64 repeat,
                  const QByteArray &end, const QByteArray &sharedStrings = {})
{
    return CraftedWorkbook::write(path, start, middle, repeat, end, sharedStrings);
}

QString python()
{
    return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
}

} // namespace

class TestImportHostile : public FormTest {
    Q_OBJECT

    QTemporaryDir m_files;
    Limits m_limits;

    QString file(const QString &name) const { return m_files.filePath(name); }

    // A sound .xls of two sheets, as an old spreadsheet program leaves one.
    QByteArray oldWorkbook()
    {
        if (QProcess::execute(python(), {"-c", "import xlwt"}) != 0)
            return {};
        const QString path = file("旧表.xls");
        const QString script = QStringLiteral(R"(
import sys, datetime, xlwt
book = xlwt.Workbook(encoding='utf-8')
sheet = book.add_sheet('施肥')
day = xlwt.easyxf(num_format_str='YYYY-MM-DD')
sheet.write(0, 0, '日期'); sheet.write(0, 1, '园地名称'); sheet.write(0, 2, '数量')
for r in range(1, 40):
    sheet.write(r, 0, datetime.date(2024, 3, 1 + r % 28), day); sheet.write(r, 1, '东园%d' % r); sheet.write(r, 2, r * 1.5)
book.add_sheet('空白').write(0, 0, 3.5)
book.save(sys.argv[1])
)");
        if (QProcess::execute(python(), {"-c", script, path}) != 0)
            return {};
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        FormTest::init();
        m_limits = limits();
        session().CurrentUserID = QStringLiteral("管理员");
        session().CurrentUserRight = AdministratorRight;
    }
    void cleanup()
    {
        limits() = m_limits;
        FormTest::cleanup();
    }

    // ------------------------------------------------------------------ .xls

    void damagedXlsNeverTakesTheProgramDown()
    {
        const QByteArray whole = oldWorkbook();
        if (whole.isEmpty())
            QSKIP("python3-xlwt is not installed: no .xls can be made");
        QVERIFY2(QFileInfo(XlsReader::helperProgram()).isExecutable(), qPrintable(XlsReader::helperProgram()));
        const Read sound = readAll(file("旧表.xls"));
        QVERIFY2(sound.error.isEmpty(), qPrintable(sound.error));
        QCOMPARE(sound.sheets, (QStringList{"施肥", "空白"}));
        QCOMPARE(sound.rows.size(), 41);
        QCOMPARE(sound.rows.at(1).text(2), QStringLiteral("东园1"));

        // A number record's length changed from 10 to 13 bytes: some of these make the library read past
        // its buffers and crash.
        QList<QByteArray> damaged;
        for (qsizetype at = whole.indexOf("\x7e\x02\x0a\x00"); at >= 0 && damaged.size() < 12;
             at = whole.indexOf("\x7e\x02\x0a\x00", at + 1)) {
            QByteArray bytes = whole;
            bytes[at + 2] = 13;
            damaged << bytes;
        }
        QCOMPARE(damaged.size(), 12);
        // And three bytes changed at random, as a copy spoilt on a bad disk.
        QRandomGenerator random(7);
        for (int i = 0; i < 60; ++i) {
            QByteArray bytes = whole;
            for (int k = 0; k < 3; ++k)
                bytes[random.bounded(bytes.size())] = char(random.bounded(256));
            damaged << bytes;
        }
        int refused = 0;
        for (int i = 0; i < damaged.size(); ++i) {
            const QString path = file(QStringLiteral("坏表%1.xls").arg(i));
            writeFile(path, damaged.at(i));
            const Read read = readAll(path);
            if (!read.error.isEmpty()) {
                ++refused;
                QVERIFY2(read.error.contains(QStringLiteral("坏表%1.xls").arg(i)), qPrintable(read.error));
            }
        }
        QVERIFY(refused > 0);
    }

    void xlsReadingProgramHeldToItsLimits()
    {
        // The program reading .xls files runs with the memory it is given: with too little, the sound file is
        // refused with a message (the program could not read it), and the next reading with enough goes on.
        if (oldWorkbook().isEmpty())
            QSKIP("python3-xlwt is not installed: no .xls can be made");
        limits().helperMemory = 4 * 1024 * 1024;
        const Read starved = readAll(file("旧表.xls"));
        QVERIFY2(starved.error.contains("旧表.xls") && starved.error.contains("无法读取"), qPrintable(starved.error));
        limits() = m_limits;
        const Read read = readAll(file("旧表.xls"));
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.rows.size(), 41);
    }

    // ------------------------------------------------------------------ .xlsx

    void workbookBombs_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("middle");
        QTest::addColumn<qint64>("repeat");
        QTest::addColumn<QByteArray>("end");
        QTest::addColumn<QByteArray>("strings");
        QTest::addColumn<QString>("message"); // the limit the message must name

        // One 4,000-character entity used 400,000 times: 1.6 billion characters from a few kilobytes.
        QTest::newRow("entity expansion")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY e \"") + QByteArray(4000, 'x')
                   + "\">]><worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>"
            << QByteArray("&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;") << qint64(40000) << QByteArray("</t></is></c></row>") + SheetClose
            << QByteArray() << "<!DOCTYPE>";
        // Blanks between two tags (a gibibyte of them in the file that crashed; far past the limit here).
        QTest::newRow("blanks") << SheetOpen << QByteArray(64 * 1024, ' ') << qint64(64) << SheetClose << QByteArray()
                                << "1024 KB";
        // One cell's text of many megabytes.
        QTest::newRow("one huge cell") << SheetOpen + "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>"
                                       << QByteArray(64 * 1024, 'a') << qint64(64) << QByteArray("</t></is></c></row>") + SheetClose
                                       << QByteArray() << "1024 KB";
        // Elements inside one another, without end.
        QTest::newRow("deep nesting") << SheetOpen << QByteArray("<x><x><x><x><x><x><x><x><x><x>") << qint64(100000)
                                      << SheetClose << QByteArray() << "100 层";
        // A cell past the last column read, as a sheet used to column XFD.
        QTest::newRow("column XFD") << SheetOpen + "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"XFD1\"><v>2</v></c></row>"
                                    << QByteArray() << qint64(0) << SheetClose << QByteArray() << "256 列";
        // A cell longer than a spreadsheet program keeps.
        QTest::newRow("long inline cell") << SheetOpen + "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>"
                                          << QByteArray("<r><t>") + QByteArray(1000, 'b') + "</t></r>" << qint64(40)
                                          << QByteArray("</is></c></row>") + SheetClose << QByteArray() << "32767";
        QTest::newRow("long shared text")
            << SheetOpen + "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>" << QByteArray() << qint64(0) << SheetClose
            << QByteArray("<sst><si><t>") + QByteArray(40000, 'c') + "</t></si></sst>" << "32767";
        // One long text used by thousands of cells: small in the file, huge once read.
        QByteArray cells = "<row>";
        for (int c = 0; c < 5; ++c)
            cells += "<c t=\"s\"><v>0</v></c>";
        cells += "</row>";
        QTest::newRow("shared text used again and again")
            << SheetOpen << cells << qint64(240) << SheetClose
            << QByteArray("<sst><si><t>") + QByteArray(30000, 'd') + "</t></si></sst>" << "3355 万个字符";
    }
    void workbookBombs()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, middle);
        QFETCH(qint64, repeat);
        QFETCH(QByteArray, end);
        QFETCH(QByteArray, strings);
        QFETCH(QString, message);
        const QString path = file("炸弹.xlsx");
        QFile::remove(path);
        QVERIFY(writePackage(path, start, middle, repeat, end, strings));
        QVERIFY(QFileInfo(path).size() < 1024 * 1024);
        const Read read = readAll(path);
        QVERIFY2(read.error.contains(message), qPrintable(read.error));
        QVERIFY2(read.error.contains("炸弹.xlsx"), qPrintable(read.error));
    }

    void workbookInflatesPastItsLimit()
    {
        // Rows of nothing but sound little tags, more of them than a part may inflate to (lowered here, so
        // that the test makes megabytes rather than hundreds of them).
        limits().partBytes = 4 * 1024 * 1024;
        const QString path = file("空行.xlsx");
        QVERIFY(writePackage(path, SheetOpen, QByteArray("<row/>").repeated(1024), 1024, SheetClose));
        const Read read = readAll(path);
        QVERIFY2(read.error.contains("超过 4 MB"), qPrintable(read.error));
    }

    void soundWorkbookStillReads()
    {
        // Comments, an instruction, character data and self-closed cells pass the watch on the bytes.
        const QString path = file("正常.xlsx");
        QVERIFY(writePackage(path,
                             SheetOpen + "<!-- a <note> --><?pi x?><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t><![CDATA[<东园>]]></t></is></c>"
                                         "<c r=\"B1\" s=\"0\"/><c r=\"IV1\"><v>7</v></c></row>",
                             QByteArray(), 0, SheetClose));
        const Read read = readAll(path);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.rows.size(), 1);
        QCOMPARE(read.rows.first().text(1), QStringLiteral("<东园>"));
        QCOMPARE(read.rows.first().text(256), QStringLiteral("7"));
    }

    // ------------------------------------------------------------------ CSV

    void csvPastTheLimits_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QByteArray rows = "园地名称,数量\n";
        for (int i = 0; i < 200000; ++i)
            rows += "东,1\n";
        QTest::newRow("more rows than one import takes") << rows << "200000 行";
        // One quote never closed: the rest of the file would be one cell.
        QByteArray quote = "园地名称,备注\n东园,正常\n西园,\"没有配对\n" + QByteArray("下一行,文字\n").repeated(5000);
        QTest::newRow("unclosed quote") << quote << "第3行（文件的第3行）B列的引号没有配对";
        QByteArray wide = "园地名称";
        for (int c = 0; c < 50006; ++c)
            wide += ",x";
        QTest::newRow("a line of fifty thousand fields") << wide + "\n" << "第1行在第257列（IW列）有内容";
        QTest::newRow("one long field") << "园地名称,备注\n东园," + QByteArray(40000, 'y') + "\n" << "第2行B列的内容超过 32767 个字符";
    }
    void csvPastTheLimits()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString path = file("大表.csv");
        writeFile(path, bytes);
        const Read read = readAll(path);
        QVERIFY2(read.error.contains(message), qPrintable(read.error));
        QVERIFY2(read.error.contains("大表.csv"), qPrintable(read.error));
    }

    void fileTooLargeRefusedAtOnce()
    {
        // A file past the size limit is refused before it is read: this one is all holes on the disk.
        for (const char *name : {"巨大.csv", "巨大.xlsx"}) {
            const QString path = file(QString::fromUtf8(name));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(path.endsWith(".xlsx") ? QByteArray("PK\x03\x04") : QByteArray("a,b\n"));
            QVERIFY(f.resize(limits().fileBytes + 1));
            f.close();
            QString error;
            QVERIFY(!SheetReader::open(path, &error));
            QVERIFY2(error.contains("超过 64 MB") && error.contains(QString::fromUtf8(name)), qPrintable(error));
        }
    }

    void nulRefusedWhereverItStands_data()
    {
        QTest::addColumn<qsizetype>("before"); // bytes of sound lines before the line with the NUL
        QTest::newRow("first line") << qsizetype(0);
        QTest::newRow("after 64 KiB") << qsizetype(70 * 1024);
        QTest::newRow("after a megabyte") << qsizetype(1100 * 1024);
    }
    void nulRefusedWhereverItStands()
    {
        QFETCH(qsizetype, before);
        QByteArray bytes = "园地名称,备注\n";
        int lines = 1;
        while (bytes.size() < before) {
            bytes += "东园,好\n";
            ++lines;
        }
        bytes += QByteArray("园地2号\0,坏\n", sizeof("园地2号\0,坏\n") - 1);
        const QString path = file("空字符.csv");
        writeFile(path, bytes);
        QString error;
        QVERIFY(!SheetReader::open(path, &error));
        QVERIFY2(error.contains(QStringLiteral("第%1行含有空字符").arg(lines + 1)), qPrintable(error));
    }

    void controlCharactersHandedOnUnchanged()
    {
        // Whatever judges the rows sees exactly what the file holds, wherever it stands.
        QByteArray bytes = "园地名称,备注\n";
        while (bytes.size() < 70 * 1024)
            bytes += "东园,好\n";
        bytes += "园地2号\x01,\x1f尾\t\n";
        const QString path = file("控制字符.csv");
        writeFile(path, bytes);
        const Read read = readAll(path);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QCOMPARE(read.rows.last().text(1), QStringLiteral("园地2号\x01"));
        QCOMPARE(read.rows.last().text(2), QStringLiteral("\x1f尾\t"));
    }

    void encodingFromTheWholeFile_data()
    {
        QTest::addColumn<int>("gbLines");   // lines written in GB18030
        QTest::addColumn<int>("utf8Lines"); // lines written in UTF-8
        QTest::addColumn<bool>("gbFirst");  // the GB18030 lines come first
        QTest::addColumn<int>("encoding");
        QTest::addColumn<int>("misfit");    // the first line read that does not fit, 0 for none
        QTest::newRow("one GB18030 row in UTF-8") << 1 << 30 << false << int(CsvReader::Encoding::Utf8) << 32;
        QTest::newRow("one UTF-8 row in GB18030") << 30 << 1 << true << int(CsvReader::Encoding::Gb18030) << 32;
        QTest::newRow("all UTF-8") << 0 << 30 << false << int(CsvReader::Encoding::Utf8) << 0;
        QTest::newRow("all GB18030") << 30 << 0 << true << int(CsvReader::Encoding::Gb18030) << 0;
    }
    void encodingFromTheWholeFile()
    {
        QFETCH(int, gbLines);
        QFETCH(int, utf8Lines);
        QFETCH(bool, gbFirst);
        QFETCH(int, encoding);
        QFETCH(int, misfit);
        QStringEncoder gb("GB18030");
        const auto lines = [&](bool inGb, int count) {
            QByteArray bytes;
            for (int i = 0; i < count; ++i) {
                const QString line = QStringLiteral("园地%1号,施肥\n").arg(i);
                bytes += inGb ? QByteArray(gb.encode(line)) : line.toUtf8();
            }
            return bytes;
        };
        const QString header = QStringLiteral("园地名称,备注\n");
        QByteArray bytes = gbFirst ? QByteArray(gb.encode(header)) : header.toUtf8();
        bytes += gbFirst ? lines(true, gbLines) + lines(false, utf8Lines) : lines(false, utf8Lines) + lines(true, gbLines);
        const QString path = file("编码.csv");
        writeFile(path, bytes);
        QString error;
        auto reader = SheetReader::open(path, &error);
        QVERIFY2(reader, qPrintable(error));
        auto *csv = dynamic_cast<CsvReader *>(reader.get());
        QVERIFY(csv);
        QCOMPARE(int(csv->encoding()), encoding);
        QCOMPARE(csv->firstMisfit(csv->encoding()), misfit);
        QVERIFY(csv->selectSheet(0));
        QList<Row> rows;
        const bool whole = csv->forEachRow([&](const Row &row) {
            rows << row;
            return true;
        });
        QCOMPARE(rows.first().text(1), QStringLiteral("园地名称"));
        if (misfit == 0) {
            QVERIFY2(whole, qPrintable(csv->error()));
            QCOMPARE(rows.size(), 1 + gbLines + utf8Lines);
            return;
        }
        // The lines before the misfit are read as they are; the reading stops there, naming it.
        QVERIFY(!whole);
        QCOMPARE(rows.size(), misfit - 1);
        QVERIFY2(csv->error().contains(QStringLiteral("第%1行不是 %2 编码").arg(misfit).arg(CsvReader::encodingName(csv->encoding()))),
                 qPrintable(csv->error()));
        for (const Row &row : std::as_const(rows))
            QCOMPARE(row.text(1).left(2), QStringLiteral("园地"));
        // Read in the other encoding, as the user may choose: it stops at its own first misfit.
        const auto other = csv->encoding() == CsvReader::Encoding::Utf8 ? CsvReader::Encoding::Gb18030 : CsvReader::Encoding::Utf8;
        QVERIFY(csv->setEncoding(other));
        QCOMPARE(csv->encoding(), other);
        QVERIFY(csv->firstMisfit(other) > 0);
        Row row;
        QCOMPARE(csv->next(row), csv->firstMisfit(other) > 1);
    }

    // ------------------------------------------------------------------ the window

    void encodingShownWithItsChoice()
    {
        QStringEncoder gb("GB18030");
        QByteArray bytes = QStringLiteral("园地名称,收入名称,收入金额(元),收入日期\n").toUtf8();
        for (int i = 0; i < 20; ++i)
            bytes += QStringLiteral("东园,苹果,%1,2024-09-01\n").arg(i + 1).toUtf8();
        bytes += gb.encode(QStringLiteral("西园,梨,5,2024-09-02\n"));
        const QString path = file("混合.csv");
        writeFile(path, bytes);
        frmSJDR w;
        w.show();
        QVERIFY(w.openFile(path));
        QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->messageTexts().join('|')));
        QVERIFY(w.cboEncoding->isEnabled());
        QCOMPARE(w.cboEncoding->currentText(), QStringLiteral("UTF-8"));
        QVERIFY2(w.lblEncoding->text().contains("第22行不是 UTF-8 编码"), qPrintable(w.lblEncoding->text()));
        QCOMPARE(w.headers().first(), QStringLiteral("园地名称"));
        // Chosen otherwise, the file is read again in that encoding.
        w.cboEncoding->setCurrentIndex(1);
        emit w.cboEncoding->activated(1);
        QVERIFY2(w.lblEncoding->text().contains("GB18030"), qPrintable(w.lblEncoding->text()));
        QVERIFY(w.headers().value(0) != QStringLiteral("园地名称"));
        // A workbook has no encoding to choose.
        const QString xlsx = file("正常.xlsx");
        QVERIFY(writePackage(xlsx, SheetOpen + "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>园地名称</t></is></c></row>",
                             QByteArray(), 0, SheetClose));
        QVERIFY(w.openFile(xlsx));
        QVERIFY(!w.cboEncoding->isEnabled());
    }

    void readingStoppedWithCancel_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("CSV") << "很长.csv";
        QTest::newRow("workbook") << "很长.xlsx";
    }
    void readingStoppedWithCancel()
    {
        // Opening a long file shows 取消, and pressing it stops the reading without a message.
        QFETCH(QString, name);
        const QString path = file(name);
        if (name.endsWith(".csv")) {
            writeFile(path, "园地名称,备注\n" + QByteArray("东园,很长的一行备注文字\n").repeated(150000));
        } else {
            // A long table of texts, read when the workbook is opened.
            QByteArray strings = "<sst>";
            for (int i = 0; i < 60000; ++i)
                strings += "<si><t>园地" + QByteArray::number(i) + "</t></si>";
            QVERIFY(writePackage(path, SheetOpen, "<row><c t=\"s\"><v>0</v></c></row>", 1, SheetClose, strings + "</sst>"));
        }
        frmSJDR w;
        w.show();
        int shown = 0;
        std::function<void()> cancelSoon = [&] {
            auto *progress = w.findChild<QProgressDialog *>(QStringLiteral("ImportProgress"));
            if (progress && progress->isVisible()) {
                ++shown;
                progress->cancel();
            } else {
                QTimer::singleShot(0, &w, cancelSoon);
            }
        };
        QTimer::singleShot(0, &w, cancelSoon);
        const bool opened = w.openFile(path);
        QVERIFY(shown > 0);
        QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->messageTexts().join('|')));
        QVERIFY(!opened);
        QVERIFY(w.headers().isEmpty());
        QVERIFY(!w.button(QWizard::NextButton)->isEnabled());
    }

    void widestRowAllowedGoesThrough()
    {
        // As many columns as the readers take: the header is found and every column offered for matching.
        QStringList header{"园地名称", "收入名称", "收入金额(元)", "收入日期"};
        for (int c = header.size(); c < limits().columns; ++c)
            header << QStringLiteral("其他%1").arg(c + 1);
        QByteArray bytes = header.join(',').toUtf8() + "\n";
        for (int r = 0; r < 40; ++r)
            bytes += "东园,苹果,12,2024-09-01" + QByteArray(",x").repeated(limits().columns - 4) + "\n";
        const QString path = file("最宽.csv");
        writeFile(path, bytes);
        frmSJDR w;
        w.show();
        QVERIFY(w.openFile(path));
        QVERIFY2(ui->messages.isEmpty(), qPrintable(ui->messageTexts().join('|')));
        QCOMPARE(w.headerRow(), 1);
        QCOMPARE(w.headers().size(), limits().columns);
        w.next();
        QCOMPARE(w.currentId(), int(frmSJDR::ColumnsPage));
        QCOMPARE(w.grdColumns->rowCount(), limits().columns);
    }

    void wideRowToldInTheWindow()
    {
        // A header line of fifty thousand fields: told at once, naming the limit, rather than freezing.
        QByteArray wide = "园地名称";
        for (int c = 0; c < 50006; ++c)
            wide += ",收入名称";
        const QString path = file("很宽.csv");
        writeFile(path, wide + "\n东园,苹果\n");
        frmSJDR w;
        w.show();
        QVERIFY(!w.openFile(path));
        QVERIFY2(ui->messages.size() == 1, qPrintable(ui->messageTexts().join('|')));
        QVERIFY2(ui->lastMessage().text.contains("256 列"), qPrintable(ui->lastMessage().text));
    }
};

QTEST_MAIN(TestImportHostile)
#include "tst_import_hostile.moc"
