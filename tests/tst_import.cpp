// Reading spreadsheets and CSV files for the data import: every reader against files made here (workbooks
// written with libxlsxwriter and, where python3-xlwt is installed, xlwt; CSV in each encoding and
// separator), the program's own statistics workbook and grid CSV read back cell for cell, hostile files,
// and the date and number checks the import preview uses.
#include "data/numbers.h"
#include "data/statskinds.h"
#include "import/csvreader.h"
#include "import/sheetreader.h"
#include "import/values.h"
#include "import/xlsxreader.h"
#include "shell/csvexport.h"
#include "stats/workbookexport.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QStringEncoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <unzip.h>
#include <zip.h>
#include <xlsxwriter.h>
#include <cmath>

using namespace Import;

namespace {

using Expected = QList<std::tuple<int, int, CellType, QString>>; // row, column, type, text

struct Read {
    QStringList sheets;
    QList<Row> rows;
    QList<MergedRange> merged;
    QString error;
};

// Opens the file through SheetReader::open, which picks the reader and returns null with a message
// on failure, then selects the sheet by its 0-based index and gathers every row. It stops at the
// first failure and returns what it has so far with the message in error, so callers check error
// before trusting rows or sheets.
Read readAll(const QString &path, int sheet = 0)
{
    Read result;
    auto reader = SheetReader::open(path, &result.error);
    if (!reader)
        return result;
    result.sheets = reader->sheets();
    if (!reader->selectSheet(sheet)) {
        result.error = reader->error();
        return result;
    }
    result.merged = reader->mergedRanges();
    // The callback returns true to ask for the next row; when forEachRow reports false, the
    // message is taken from the reader.
    if (!reader->forEachRow([&](const Row &row) {
            result.rows << row;
            return true;
        }))
        result.error = reader->error();
    return result;
}

// Every cell read, in order, against the expected ones: nothing missing, nothing extra.
void compareCells(const Read &read, const Expected &expected)
{
    QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
    // Flattens the rows into (row, column, type, text) in the order they were read, so cells must
    // arrive row by row and left to right to match.
    Expected actual;
    for (const Row &row : read.rows)
        for (const Cell &cell : row.cells)
            actual.append({row.number, cell.column, cell.type, cell.text});
    // Compares pairs up to the shorter list before comparing sizes, so a failure names the first
    // differing cell rather than only two counts. QVERIFY2 here returns from this helper alone;
    // the calling test goes on but is marked failed.
    for (qsizetype i = 0; i < std::min(actual.size(), expected.size()); ++i) {
        const auto &[r, c, t, text] = actual[i];
        const auto &[er, ec, et, etext] = expected[i];
        const QString where = QStringLiteral("cell %1 (row %2, column %3)").arg(i).arg(er).arg(ec);
        QVERIFY2(r == er && c == ec, qPrintable(where + QStringLiteral(": found row %1 column %2").arg(r).arg(c)));
        QVERIFY2(t == et, qPrintable(where + QStringLiteral(": type %1, expected %2").arg(int(t)).arg(int(et))));
        QVERIFY2(text == etext, qPrintable(where + ": " + text + " != " + etext));
    }
    QCOMPARE(actual.size(), expected.size());
}

// Fails the running test if the file cannot be opened for writing or if not every byte is written.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array, which callers see as a zero-size file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A copy of a zip with one entry's bytes changed, or left out when the change gives nothing.
bool rewriteZip(const QString &from, const QString &to, const QString &entry,
                const std::function<QByteArray(QByteArray)> &change, int method = Z_DEFLATED)
{
    // Copies every entry in order, decompressing it and writing it again with the given method at
    // level 6; method 0 stores it uncompressed. Only the named entry passes through change, and an
    // empty result drops it from the copy. The result is false if either archive fails to open or
    // any read or write fails.
    unzFile in = unzOpen64(QFile::encodeName(from).constData());
    zipFile out = zipOpen64(QFile::encodeName(to).constData(), APPEND_STATUS_CREATE);
    bool ok = in && out;
    // Iteration ends at the end of the list or at the first failed step, since ok is part of the
    // condition.
    for (int more = ok ? unzGoToFirstFile(in) : UNZ_END_OF_LIST_OF_FILE; ok && more == UNZ_OK; more = unzGoToNextFile(in)) {
        char name[512];
        unz_file_info64 info;
        ok = unzGetCurrentFileInfo64(in, &info, name, sizeof name, nullptr, 0, nullptr, 0) == UNZ_OK
             && unzOpenCurrentFile(in) == UNZ_OK;
        // The whole entry is read in one call and must yield exactly its recorded uncompressed
        // size.
        QByteArray bytes(qsizetype(info.uncompressed_size), '\0');
        ok = ok && unzReadCurrentFile(in, bytes.data(), unsigned(bytes.size())) == int(bytes.size());
        unzCloseCurrentFile(in);
        if (ok && QString::fromUtf8(name) == entry) {
            bytes = change(bytes);
            // Skips the write for this entry only; the loop's step still moves on to the next
            // entry.
            if (bytes.isEmpty())
                continue;
        }
        ok = ok && zipOpenNewFileInZip64(out, name, nullptr, nullptr, 0, nullptr, 0, nullptr, method, 6, 0) == ZIP_OK
             && zipWriteInFileInZip(out, bytes.constData(), unsigned(bytes.size())) == ZIP_OK
             && zipCloseFileInZip(out) == ZIP_OK;
    }
    if (in)
        unzClose(in);
    if (out)
        ok = zipClose(out, nullptr) == ZIP_OK && ok;
    return ok;
}

// The test workbook: shared strings in Chinese (one repeated), numbers, a boolean, a formula's cached value,
// dates under a built-in and custom formats, a date-time, a time, a number whose format only quotes a date
// word, rich text, a merged title row, cells after skipped rows and columns, and a second sheet.
void writeWorkbook(const QString &path)
{
    // Formats come before the cells. Index 14 is a built-in date. The others are custom codes: one
    // with quoted Chinese date words, one date-time, one time, and one number whose quoted suffix
    // holds a date letter.
    lxw_workbook *book = workbook_new(path.toUtf8().constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "果园记录");
    lxw_worksheet *second = workbook_add_worksheet(book, "第二页");
    lxw_format *builtin = workbook_add_format(book);
    format_set_num_format_index(builtin, 14);
    lxw_format *custom = workbook_add_format(book);
    format_set_num_format(custom, "yyyy\"年\"m\"月\"d\"日\"");
    lxw_format *stamp = workbook_add_format(book);
    format_set_num_format(stamp, "yyyy-mm-dd hh:mm");
    lxw_format *clock = workbook_add_format(book);
    format_set_num_format(clock, "hh:mm");
    lxw_format *quotedWord = workbook_add_format(book);
    format_set_num_format(quotedWord, "0.00\" day\"");
    lxw_format *bold = workbook_add_format(book);
    format_set_bold(bold);

    // libxlsxwriter takes 0-based rows and columns. This merge over A1:D1 comes back from the
    // reader as one 1-based range over row 1, columns 1 to 4.
    worksheet_merge_range(sheet, 0, 0, 0, 3, "2024年施肥记录", nullptr);
    worksheet_write_string(sheet, 1, 0, "日期", nullptr);
    worksheet_write_string(sheet, 1, 1, "园地名称", nullptr);
    worksheet_write_string(sheet, 1, 2, "数量(公斤)", nullptr);
    worksheet_write_string(sheet, 1, 3, "金额(元)", nullptr);
    worksheet_write_number(sheet, 2, 0, 45352, builtin); // 2024-03-01
    worksheet_write_string(sheet, 2, 1, "东园", nullptr);
    worksheet_write_number(sheet, 2, 2, 12.5, nullptr);
    // The formula is stored with a cached result of 25, which the reader must give as the Number
    // "25".
    worksheet_write_formula_num(sheet, 2, 3, "=C3*2", nullptr, 25);
    worksheet_write_number(sheet, 3, 0, 45351, custom); // 2024-02-29
    worksheet_write_string(sheet, 3, 1, "东园", nullptr);
    worksheet_write_number(sheet, 3, 2, -0.001, nullptr);
    worksheet_write_boolean(sheet, 3, 3, 1, nullptr);
    // 45352.75 is 2024-03-01 plus three quarters of a day, read back as the DateTime "2024-03-01
    // 18:00:00". The 0.5 under hh:mm comes back as the Time "12:00:00".
    worksheet_write_number(sheet, 4, 0, 45352.75, stamp);
    worksheet_write_number(sheet, 4, 1, 0.5, clock);
    worksheet_write_number(sheet, 4, 2, 3.25, quotedWord);
    lxw_rich_string_tuple a = {nullptr, (char *)"西"}, b = {bold, (char *)"园"}, c = {nullptr, (char *)"二区"};
    lxw_rich_string_tuple *rich[] = {&a, &b, &c, nullptr};
    // Three runs, one of them bold; the reader joins them into the plain text 西园二区.
    worksheet_write_rich_string(sheet, 4, 3, rich, nullptr);
    worksheet_write_number(sheet, 9, 5, 1234567.891, nullptr); // F10, after skipped rows and columns
    worksheet_write_number(sheet, 10, 0, 60, builtin);        // the 1900-02-29 that never was
    // Around the missing day, 61 reads as 1900-03-01 and 59 as 1900-02-28, so every serial above
    // 60 is one more than a plain day count; serial 1 is 1900-01-01.
    worksheet_write_number(sheet, 10, 1, 61, builtin);
    worksheet_write_number(sheet, 10, 2, 59, builtin);
    worksheet_write_number(sheet, 10, 3, 1, builtin);
    worksheet_write_string(second, 0, 0, "第二页的字", nullptr);
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);
}

// The first sheet of writeWorkbook as the reader must give it. Rows and columns are one more than
// the 0-based indexes written. Rows 6 to 9 and columns A to E of row 10 give no cells. Serial 60
// stays Text.
const Expected WorkbookCells = {
    {1, 1, CellType::Text, "2024年施肥记录"},
    {2, 1, CellType::Text, "日期"},
    {2, 2, CellType::Text, "园地名称"},
    {2, 3, CellType::Text, "数量(公斤)"},
    {2, 4, CellType::Text, "金额(元)"},
    {3, 1, CellType::Date, "2024-03-01"},
    {3, 2, CellType::Text, "东园"},
    {3, 3, CellType::Number, "12.5"},
    {3, 4, CellType::Number, "25"},
    {4, 1, CellType::Date, "2024-02-29"},
    {4, 2, CellType::Text, "东园"},
    {4, 3, CellType::Number, "-0.001"},
    {4, 4, CellType::Boolean, "TRUE"},
    {5, 1, CellType::DateTime, "2024-03-01 18:00:00"},
    {5, 2, CellType::Time, "12:00:00"},
    {5, 3, CellType::Number, "3.25"},
    {5, 4, CellType::Text, "西园二区"},
    {10, 6, CellType::Number, "1234567.891"},
    {11, 1, CellType::Text, "1900-02-29"},
    {11, 2, CellType::Date, "1900-03-01"},
    {11, 3, CellType::Date, "1900-02-28"},
    {11, 4, CellType::Date, "1900-01-01"},
};

} // namespace

// Each test writes into one QTemporaryDir that lives as long as the object; several tests reuse
// the same names, and 记录.xlsx is written anew before each use.
class TestImport : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Builds a path inside the temporary directory; most names passed in are Chinese, so reading
    // also goes through non-ASCII paths.
    QString file(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // Eighteen rows, every combination of the three encodings, three separators and two line ends,
    // with tab, CRLF and LF spelled out in row names.
    void csv_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("lineEnd");
        for (const char *encoding : {"UTF-8+BOM", "UTF-8", "GB18030"})
            for (const char *separator : {",", ";", "\t"})
                for (const char *lineEnd : {"\r\n", "\n"})
                    QTest::addRow("%s %s %s", encoding, separator[0] == '\t' ? "tab" : separator,
                                  lineEnd[0] == '\r' ? "CRLF" : "LF")
                        << encoding << separator << lineEnd;
    }
    void csv()
    {
        QFETCH(QString, encoding);
        QFETCH(QString, separator);
        QFETCH(QString, lineEnd);
        // Quoted separators of every kind, doubled quotes, a line break inside quotes, an empty field,
        // blanks kept, and a trailing line end.
        const QList<QStringList> grid = {
            {"日期", "园地名称", "备注", "金额(元)"},
            {"2024-03-01", "东园", "含,逗号;分号\t制表", "12.50"},
            {"2024-03-02", "西园 ", "他说\"好\"", ""},
            {"2024-03-03", "南园", "第一行\n第二行", "-3"},
        };
        QString text;
        for (const QStringList &line : grid) {
            QStringList fields;
            for (const QString &f : line) {
                // A field is quoted when it holds any of the three separators, a quote or a line
                // break, or ends in a blank. The same text then works for every separator, and the
                // trailing blank of "西园 " must survive. Quotes inside are doubled.
                const bool quote = f.contains(',') || f.contains(';') || f.contains('\t') || f.contains('"')
                                   || f.contains('\n') || f.endsWith(' ');
                fields << (quote ? '"' + QString(f).replace("\"", "\"\"") + '"' : f);
            }
            text += fields.join(separator) + lineEnd;
        }
        QByteArray bytes;
        if (encoding == "GB18030") {
            QStringEncoder encoder("GB18030");
            QVERIFY(encoder.isValid());
            bytes = encoder.encode(text);
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString ignored = utf8.decode(bytes);
            QVERIFY(utf8.hasError()); // the detection has something to detect
        } else {
            // The UTF-8+BOM rows prepend the three mark bytes, yet the reader must still report
            // Encoding::Utf8, and the mark must not reach the first cell's text.
            bytes = (encoding == "UTF-8+BOM" ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
        }
        const QString path = file("表格.csv");
        writeFile(path, bytes);

        QString error;
        auto reader = SheetReader::open(path, &error);
        QVERIFY2(reader, qPrintable(error));
        // A .csv must give a CsvReader, whose guessed separator and encoding are checked against
        // what was written.
        auto *csv = dynamic_cast<CsvReader *>(reader.get());
        QVERIFY(csv);
        QCOMPARE(csv->separator(), separator[0]);
        QCOMPARE(csv->encoding(), encoding == "GB18030" ? CsvReader::Encoding::Gb18030 : CsvReader::Encoding::Utf8);
        // A CSV has one sheet, named after the file without its suffix.
        QCOMPARE(reader->sheets(), QStringList{"表格"});
        QVERIFY(reader->selectSheet(0));
        // Empty fields give no cell, so the blank amount of the third line is left out. Every CSV
        // cell is Text, even "12.50" and "-3".
        Expected expected;
        for (int r = 0; r < grid.size(); ++r)
            for (int c = 0; c < grid[r].size(); ++c)
                if (!grid[r][c].isEmpty())
                    expected.append({r + 1, c + 1, CellType::Text, grid[r][c]});
        Read read;
        QVERIFY(reader->forEachRow([&](const Row &row) {
            read.rows << row;
            return true;
        }));
        compareCells(read, expected);
        // Read twice: selecting the sheet again starts over.
        QVERIFY(reader->selectSheet(0));
        Row first;
        // next() hands out one row at a time; after reselecting, the first row is the header
        // again, with 园地名称 in column 2.
        QVERIFY(reader->next(first));
        QCOMPARE(first.text(2), QStringLiteral("园地名称"));
        // A CSV has no sheet at index 1, and the refusal must leave a message.
        QVERIFY(!reader->selectSheet(1));
        QVERIFY(!reader->error().isEmpty());
    }

    void csvEdgeCases_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Expected>("expected");
        // Each row is raw file bytes and the cells they must give. Blank lines still count, so c,d
        // is row 4. Empty fields are not cells but still advance the column, so x is column 3.
        QTest::newRow("blank lines keep the numbering") << QByteArray("a,b\n\n\nc,d\n")
            << Expected{{1, 1, CellType::Text, "a"}, {1, 2, CellType::Text, "b"}, {4, 1, CellType::Text, "c"}, {4, 2, CellType::Text, "d"}};
        QTest::newRow("empty fields are skipped columns") << QByteArray(",,x,\r\n")
            << Expected{{1, 3, CellType::Text, "x"}};
        // A leading apostrophe is dropped before -3 and =A1. It is kept before abc and when it
        // stands alone.
        QTest::newRow("formula guard of the export taken off") << QByteArray("'-3,'=A1,'abc,'\n")
            << Expected{{1, 1, CellType::Text, "-3"}, {1, 2, CellType::Text, "=A1"}, {1, 3, CellType::Text, "'abc"}, {1, 4, CellType::Text, "'"}};
        // An unclosed quote runs to the end of the file and keeps the line break in the field. A
        // lone CR also ends a line. Text after a closing quote is appended to the field.
        QTest::newRow("unclosed quote ends with the file") << QByteArray("a,\"b\nc")
            << Expected{{1, 1, CellType::Text, "a"}, {1, 2, CellType::Text, "b\nc"}};
        QTest::newRow("no line end after the last line") << QByteArray("x;y")
            << Expected{{1, 1, CellType::Text, "x"}, {1, 2, CellType::Text, "y"}};
        QTest::newRow("old Mac line ends") << QByteArray("a\rb\r")
            << Expected{{1, 1, CellType::Text, "a"}, {2, 1, CellType::Text, "b"}};
        QTest::newRow("text after a closing quote kept") << QByteArray("\"ab\"c,d\n")
            << Expected{{1, 1, CellType::Text, "abc"}, {1, 2, CellType::Text, "d"}};
        // Empty input, and a file holding only the byte-order mark, both give no rows and no
        // error.
        QTest::newRow("empty file") << QByteArray() << Expected{};
        QTest::newRow("byte-order mark alone") << QByteArray("\xEF\xBB\xBF") << Expected{};
        QTest::newRow("one column") << QByteArray("甲\n乙\n")
            << Expected{{1, 1, CellType::Text, "甲"}, {2, 1, CellType::Text, "乙"}};
    }
    void csvEdgeCases()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Expected, expected);
        // Every row writes the same file name, and writeFile replaces the previous row's bytes.
        const QString path = file("edge.csv");
        writeFile(path, bytes);
        compareCells(readAll(path), expected);
    }

    void csvLongFileCrossesChunks()
    {
        // Quoted fields and CRLF pairs land on the edges of the read chunks somewhere in 20,000 lines.
        QByteArray bytes = "\xEF\xBB\xBF";
        for (int i = 1; i <= 20000; ++i)
            bytes += QStringLiteral("%1,\"园地,%1\",\"行\r\n%1\"\r\n").arg(i).toUtf8();
        const QString path = file("long.csv");
        writeFile(path, bytes);
        auto reader = SheetReader::open(path, nullptr);
        QVERIFY(reader && reader->selectSheet(0));
        int count = 0;
        // A wrong row makes the callback return false, and the test then fails on forEachRow's
        // result or on the count.
        QVERIFY(reader->forEachRow([&](const Row &row) {
            ++count;
            const QString n = QString::number(count);
            return row.number == count && row.cells.size() == 3 && row.text(1) == n
                   && row.text(2) == "园地," + n && row.text(3) == "行\r\n" + n;
        }));
        QCOMPARE(count, 20000);
    }

    void xlsx()
    {
        const QString path = file("记录.xlsx");
        writeWorkbook(path);
        const Read read = readAll(path);
        QCOMPARE(read.sheets, (QStringList{"果园记录", "第二页"}));
        // The title merge written over A1:D1 comes back as one range, 1-based.
        QCOMPARE(read.merged, QList<MergedRange>{(MergedRange{1, 1, 1, 4})});
        compareCells(read, WorkbookCells);
        // The cells keep their values beside their texts.
        QCOMPARE(read.rows[2].cell(1)->date, QDate(2024, 3, 1));
        QCOMPARE(read.rows[2].cell(1)->number, 45352.0);
        QCOMPARE(read.rows[4].cell(1)->time, QTime(18, 0));
        // rows[2] is sheet row 3, whose date keeps its serial 45352 beside its text. rows[5] is
        // sheet row 10, because the empty rows 6 to 9 are not handed out.
        QCOMPARE(read.rows[5].cell(6)->number, 1234567.891);
        // Index 1 selects the second sheet, with its single text cell.
        compareCells(readAll(path, 1), Expected{{1, 1, CellType::Text, "第二页的字"}});
    }

    void xlsxNumberTexts()
    {
        // Every number's text is Numbers::toText of the value read: awkward ones, whole ones near 15 digits,
        // and a spread of random ones of every size.
        QList<double> values{0.1 + 0.2, 2.35, 23.5 * 2.35, 1.0 / 3, -1e-7, 5e-324, 1e15, 1e15 - 1, -1e15 + 1, 1e16,
                             1e21, 123456789012345.6, 999999999999999.9, 0.000123, -0.0, 1.5e300};
        // A fixed seed keeps the values the same on every run. bounded(-12, 18) gives exponents
        // -12 to 17. Money-like values round mantissa × 1e6 and divide by 100: 0.123456789 gives
        // 123457 / 100 = 1234.57.
        QRandomGenerator random(20240315);
        for (int i = 0; i < 3000; ++i) {
            const double mantissa = random.generateDouble() * (random.bounded(2) ? 1 : -1);
            values << mantissa * std::pow(10.0, random.bounded(-12, 18));
            values << std::round(mantissa * 1e6) / 100.0; // money-like
        }
        const QString path = file("数字.xlsx");
        lxw_workbook *book = workbook_new(path.toUtf8().constData());
        lxw_worksheet *sheet = workbook_add_worksheet(book, "数字");
        for (int i = 0; i < values.size(); ++i)
            worksheet_write_number(sheet, lxw_row_t(i), 0, values[i], nullptr);
        QCOMPARE(workbook_close(book), LXW_NO_ERROR);
        const Read read = readAll(path);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        // One row per value, since each is written in column A of its own row.
        QCOMPARE(read.rows.size(), values.size());
        for (const Row &row : read.rows) {
            const Cell *cell = row.cell(1);
            QVERIFY(cell);
            QCOMPARE(cell->type, CellType::Number);
            // The text is compared with Numbers::toText of the double the reader parsed, not with
            // the value written. This ties the reader's text to that formatter whether or not a
            // value makes the trip exactly.
            QCOMPARE(cell->text, Numbers::toText(cell->number));
        }
    }

    void xlsx1904()
    {
        // The same workbook saved in the 1904 date system: every serial is four years and a day later.
        const QString path = file("记录.xlsx"), copy = file("1904.xlsx");
        writeWorkbook(path);
        // Adding date1904="1" to the workbookPr element switches the whole workbook. The sheets
        // are untouched, so the same serials now count from 1904-01-01.
        QVERIFY(rewriteZip(path, copy, "xl/workbook.xml", [](QByteArray xml) {
            return xml.replace("<workbookPr", "<workbookPr date1904=\"1\"");
        }));
        QString error;
        auto reader = SheetReader::open(copy, &error);
        QVERIFY2(reader, qPrintable(error));
        // static_cast relies on open giving an XlsxReader for this .xlsx file.
        QCOMPARE(static_cast<XlsxReader *>(reader.get())->dateSystem(), Values::DateSystem::From1904);
        Expected expected = WorkbookCells;
        // Dated cells move 1462 days later: 45352 goes from 2024-03-01 to 2028-03-02. Row 11 loses
        // its missing day, and serial 60 becomes the Date 1904-01-01 plus 60 days, 1904-03-01,
        // since 1904 is a leap year. The 0.5 time cell has no date and is unchanged.
        for (auto &[r, c, type, text] : expected) {
            if (r == 3 && c == 1) text = "2028-03-02";
            if (r == 4 && c == 1) text = "2028-03-01";
            if (r == 5 && c == 1) text = "2028-03-02 18:00:00";
            if (r == 11) {
                type = CellType::Date;
                text = QDate(1904, 1, 1).addDays(QList<int>{60, 61, 59, 1}[c - 1]).toString("yyyy-MM-dd");
            }
        }
        compareCells(readAll(copy), expected);
    }

    // Rows with an empty code test built-in ids alone. The others pair an id of 164 or more with a
    // custom code. Quoted words, a colour bracket, an escaped d, General and an exponent must stay
    // Number. A locale bracket still gives a Date, and [h]:mm gives a Time.
    void formatKinds_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("code");
        QTest::addColumn<CellType>("kind");
        QTest::newRow("general") << 0 << "" << CellType::Number;
        QTest::newRow("two decimals") << 2 << "" << CellType::Number;
        QTest::newRow("built-in date 14") << 14 << "" << CellType::Date;
        QTest::newRow("built-in 22") << 22 << "" << CellType::DateTime;
        QTest::newRow("built-in time 20") << 20 << "" << CellType::Time;
        QTest::newRow("built-in 47") << 47 << "" << CellType::Time;
        QTest::newRow("Chinese built-in 31") << 31 << "" << CellType::Date;
        QTest::newRow("iso") << 164 << "yyyy-mm-dd" << CellType::Date;
        QTest::newRow("Chinese words") << 165 << "yyyy\"年\"m\"月\"d\"日\"" << CellType::Date;
        QTest::newRow("locale in brackets") << 166 << "[$-804]yyyy/m/d;@" << CellType::Date;
        QTest::newRow("date and time") << 167 << "yyyy/m/d h:mm" << CellType::DateTime;
        QTest::newRow("time") << 168 << "h:mm:ss" << CellType::Time;
        QTest::newRow("elapsed hours") << 169 << "[h]:mm" << CellType::Time;
        QTest::newRow("date word quoted") << 170 << "0.00\" days\"" << CellType::Number;
        QTest::newRow("colour bracket") << 171 << "[Red]#,##0.00" << CellType::Number;
        QTest::newRow("escaped d") << 172 << "0\\d" << CellType::Number;
        QTest::newRow("general word") << 173 << "General" << CellType::Number;
        QTest::newRow("unit in quotes") << 174 << "#,##0.00\"元\"" << CellType::Number;
        QTest::newRow("exponent") << 175 << "0.00E+00" << CellType::Number;
    }
    void formatKinds()
    {
        QFETCH(int, id);
        QFETCH(QString, code);
        QFETCH(CellType, kind);
        QCOMPARE(XlsxReader::formatKind(id, code), kind);
    }

    void xls()
    {
        // Prefers /usr/bin/python3 and otherwise leaves python3 to the PATH. A missing xlwt skips
        // the test instead of failing it.
        const QString python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        if (QProcess::execute(python, {"-c", "import xlwt"}) != 0)
            QSKIP("python3-xlwt is not installed: the .xls reader is not tested");
        const QString path = file("旧表.xls");
        // The script takes the output path as sys.argv[1], the argument after the -c script. It
        // writes a date, a date-time and a time under their formats, a cell after skipped rows and
        // columns, and a second sheet.
        const QString script = QStringLiteral(R"(
import sys, datetime, xlwt
book = xlwt.Workbook(encoding='utf-8')
sheet = book.add_sheet('施肥')
day = xlwt.easyxf(num_format_str='YYYY-MM-DD')
stamp = xlwt.easyxf(num_format_str='YYYY-MM-DD HH:MM')
clock = xlwt.easyxf(num_format_str='HH:MM:SS')
sheet.write(0, 0, '日期'); sheet.write(0, 1, '园地名称'); sheet.write(0, 2, '数量')
sheet.write(1, 0, datetime.date(2024, 3, 1), day); sheet.write(1, 1, '东园'); sheet.write(1, 2, 12.5)
sheet.write(2, 0, datetime.datetime(2024, 2, 29, 8, 30), stamp); sheet.write(2, 2, 7)
sheet.write(3, 0, datetime.time(13, 5, 9), clock)
sheet.write(6, 4, '跳过的行和列')
book.add_sheet('空白').write(0, 0, 3.5)
book.save(sys.argv[1])
)");
        // QProcess::execute returns the exit code, so 0 means the script ran through and saved the
        // file.
        QCOMPARE(QProcess::execute(python, {"-c", script, path}), 0);
        const Read read = readAll(path);
        QCOMPARE(read.sheets, (QStringList{"施肥", "空白"}));
        // The .xls reader numbers from 1 like the others: write(6, 4) arrives as row 7, column 5.
        // The date written from datetime.date keeps the serial 45352 as its number.
        compareCells(read, Expected{
                               {1, 1, CellType::Text, "日期"},
                               {1, 2, CellType::Text, "园地名称"},
                               {1, 3, CellType::Text, "数量"},
                               {2, 1, CellType::Date, "2024-03-01"},
                               {2, 2, CellType::Text, "东园"},
                               {2, 3, CellType::Number, "12.5"},
                               {3, 1, CellType::DateTime, "2024-02-29 08:30:00"},
                               {3, 3, CellType::Number, "7"},
                               {4, 1, CellType::Time, "13:05:09"},
                               {7, 5, CellType::Text, "跳过的行和列"},
                           });
        QCOMPARE(read.rows[1].cell(1)->number, 45352.0);
        compareCells(readAll(path, 1), Expected{{1, 1, CellType::Number, "3.5"}});
    }

    void ownStatisticsWorkbook()
    {
        // The statistics export as the program writes it (streamed, inline strings, merged title row),
        // for every kind that has one: the title, the captions and every value come back as written.
        for (const Kind kind : StatsKinds::kinds()) {
            const StatsKinds::Description &d = StatsKinds::describe(kind);
            // Export columns have positions in the record set that need not be contiguous. The
            // width covers the highest position, and the names c0, c1 and so on only fill
            // RecordSet's header.
            int width = 0;
            for (const auto &c : d.exportColumns)
                width = std::max(width, c.position + 1);
            QStringList names;
            for (int i = 0; i < width; ++i)
                names << QStringLiteral("c%1").arg(i);
            RecordSet rows(names);
            Expected expected;
            // The title is in row 1, the captions in row 2 and data from row 3. Columns appear in
            // exportColumns order, so description column c is sheet column c + 1 whatever its
            // position in the record.
            const QString title = WorkbookExport::title(d, "2024-01-01", "2024-12-31");
            expected.append({1, 1, CellType::Text, title});
            for (int c = 0; c < d.exportColumns.size(); ++c)
                expected.append({2, c + 1, CellType::Text, d.exportColumns[c].caption});
            for (int r = 0; r < 30; ++r) {
                QVector<QVariant> values(width);
                for (int c = 0; c < d.exportColumns.size(); ++c) {
                    const auto &column = d.exportColumns[c];
                    QVariant value;
                    QString shown;
                    // Numbers are r × 1.25 − 3 (row 0 gives -3, row 4 gives 2), expected as
                    // Numbers::toText of the double. Dates are yyyy-MM-dd strings 11 days apart
                    // (row 3 is 2024-02-03), read back as Text. Other text holds a quote and a
                    // comma.
                    if (column.isNumber) {
                        value = r * 1.25 - 3;
                        shown = Numbers::toText(value.toDouble());
                    } else if (column.isDate) {
                        value = QDate(2024, 1, 1).addDays(r * 11).toString("yyyy-MM-dd");
                        shown = value.toString();
                    } else {
                        value = QStringLiteral("东园%1 \"甲\",乙").arg(r);
                        shown = value.toString();
                    }
                    // The blank at row index 7, column index 1 adds no expected cell, so the
                    // reader must skip it rather than give an empty cell.
                    if (r == 7 && c == 1)
                        value = QString(); // a blank cell stays blank
                    else
                        expected.append({r + 3, c + 1, column.isNumber ? CellType::Number : CellType::Text, shown});
                    values[column.position] = value;
                }
                for (const QVariant &v : values)
                    rows.append(v);
            }
            bool handedOut = false;
            const QString path = file("统计.xlsx");
            // The first call gets all 30 rows; every later call gets an empty RecordSet with the
            // same names.
            const QString failure = WorkbookExport::write(path, d, title, [&]() -> std::optional<RecordSet> {
                if (handedOut)
                    return RecordSet(names);
                handedOut = true;
                return rows;
            });
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            const Read read = readAll(path);
            // One sheet named Sheet1, with the title merged across as many columns as the
            // description exports.
            QCOMPARE(read.sheets, QStringList{"Sheet1"});
            QCOMPARE(read.merged, QList<MergedRange>{(MergedRange{1, 1, 1, int(d.exportColumns.size())})});
            compareCells(read, expected);
            // compareCells does not end the test on failure, so the loop stops here after the
            // first failing kind.
            if (QTest::currentTestFailed())
                return;
        }
    }

    void ownGridCsv()
    {
        // A grid's CSV as 导出CSV writes it comes back with every header and cell as the grid shows it.
        QStandardItemModel model(0, 5);
        model.setHorizontalHeaderLabels({"日期", "园地名称", "数量(公斤)", "备注", "金额(元)"});
        // Each row holds something the export must quote or guard: a comma, blanks at both ends, a
        // quote with a CRLF, texts starting with -, = or @, a tiny and a huge double, and an empty
        // text.
        const QList<QVariantList> rows = {
            {QDate(2024, 3, 1), "东园", 12.5, "含,逗号", -3.5},
            {QDate(2024, 3, 2), " 西园 ", 0.1 + 0.2, "他说\"好\"\r\n第二行", 1e-8},
            {QDate(2024, 3, 3), "-3", 1e20, "=SUM(A1)", 0},
            {QDate(2024, 3, 4), "@备注", 1234567.5, "", 7},
        };
        for (const QVariantList &values : rows) {
            QList<QStandardItem *> items;
            for (const QVariant &v : values) {
                auto *item = new QStandardItem;
                item->setData(v, Qt::DisplayRole);
                items << item;
            }
            model.appendRow(items);
        }
        QTableView view;
        // Csv::contents takes the view, not the model, so the view gets the model and is shown
        // before the export.
        view.setModel(&model);
        view.resize(800, 300);
        view.show();
        const QString path = file("网格.csv");
        writeFile(path, Csv::contents(view));

        Expected expected;
        for (int c = 0; c < model.columnCount(); ++c)
            expected.append({1, c + 1, CellType::Text, model.headerData(c, Qt::Horizontal).toString()});
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c) {
                const QVariant &v = rows[r][c];
                // Strings, including -3, =SUM(A1) and @备注, are expected exactly as stored, so any
                // guard the export adds must come off on reading. Other values are expected as
                // Csv::fieldText renders them. An empty text leaves no cell.
                QString text = v.typeId() == QMetaType::QString ? v.toString() : Csv::fieldText(v);
                if (!text.isEmpty())
                    expected.append({r + 2, c + 1, CellType::Text, text});
            }
        compareCells(readAll(path), expected);
    }

    void hostileFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message"); // a word the message must hold
        // Each row is a file name, bytes that are no readable sheet, and a word the refusal must
        // hold. Text or an image under a table suffix is not importable. Something that starts
        // like a zip or compound file but goes no further is damaged.
        QTest::newRow("empty workbook") << "空.xlsx" << QByteArray() << "损坏";
        QTest::newRow("text named xlsx") << "文字.xlsx" << QByteArray("日期,园地\n") << "不是可导入的表格文件";
        QTest::newRow("zip header alone") << "头.xlsx" << QByteArray("PK\x03\x04garbage", 11) << "损坏";
        QTest::newRow("compound file garbage") << "坏.xls" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\x7f') << "损坏";
        // A compound file holding the UTF-16 name EncryptionInfo must be refused with 密码 in the
        // message rather than as damaged.
        QTest::newRow("encrypted package")
            << "密码.xlsx"
            << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(500, '\0')
                   + QByteArray("E\0n\0c\0r\0y\0p\0t\0i\0o\0n\0I\0n\0f\0o\0", 28) + QByteArray(500, '\0')
            << "密码";
        QTest::newRow("binary named csv") << "图.csv" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << "不是可导入的表格文件";
    }
    void hostileFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString path = file(name);
        writeFile(path, bytes);
        QString error;
        // The refusal must come at open, with a message holding both the expected word and the
        // file name.
        QVERIFY(!SheetReader::open(path, &error));
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY2(error.contains(name), qPrintable(error));
    }

    void missingFile()
    {
        QString error;
        QVERIFY(!SheetReader::open(file("没有.xlsx"), &error));
        // A path that does not exist is refused at open with a message that begins 找不到文件.
        QVERIFY2(error.startsWith("找不到文件"), qPrintable(error));
    }

    void zipWithoutWorkbook()
    {
        // A sound zip whose only entry is word/document.xml must be called not importable rather
        // than damaged.
        const QString path = file("文档.xlsx");
        zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
        QVERIFY(zip);
        QCOMPARE(zipOpenNewFileInZip64(zip, "word/document.xml", nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0), ZIP_OK);
        QCOMPARE(zipWriteInFileInZip(zip, "<document/>", 11), ZIP_OK);
        QCOMPARE(zipCloseFileInZip(zip), ZIP_OK);
        QCOMPARE(zipClose(zip, nullptr), ZIP_OK);
        QString error;
        QVERIFY(!SheetReader::open(path, &error));
        QVERIFY2(error.contains("不是可导入的表格文件"), qPrintable(error));
    }

    void damagedParts_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        // Each row names an entry, a byte pattern in it and its replacement. The changes are a
        // broken tag, a shared-string index of 99999, a number with a comma and a letter, and an
        // empty replacement, which rewriteZip takes as leaving the sheet out.
        QTest::newRow("sheet XML broken") << "xl/worksheets/sheet1.xml" << QByteArray("</row>") << QByteArray("</rwo>");
        QTest::newRow("shared string out of range") << "xl/worksheets/sheet1.xml" << QByteArray("<v>0</v>") << QByteArray("<v>99999</v>");
        QTest::newRow("number not a number") << "xl/worksheets/sheet1.xml" << QByteArray("<v>12.5</v>") << QByteArray("<v>12,5x</v>");
        QTest::newRow("sheet missing") << "xl/worksheets/sheet1.xml" << QByteArray("<") << QByteArray();
        QTest::newRow("shared strings broken") << "xl/sharedStrings.xml" << QByteArray("</si>") << QByteArray("</s>");
        QTest::newRow("styles broken") << "xl/styles.xml" << QByteArray("</cellXfs>") << QByteArray("<cellXfs>");
    }
    void damagedParts()
    {
        // A part of the workbook spoilt: the user hears the file is damaged, at opening or while reading,
        // and no row after the fault is made up.
        QFETCH(QString, entry);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        const QString path = file("记录.xlsx"), copy = file("坏了.xlsx");
        writeWorkbook(path);
        // Removes the copy made for the previous data row before writing this one.
        QFile::remove(copy);
        QVERIFY(rewriteZip(path, copy, entry, [&](QByteArray xml) {
            return to.isEmpty() ? QByteArray() : xml.replace(from, to);
        }));
        const Read read = readAll(copy);
        // The message may come from open, selectSheet or forEachRow, since readAll keeps whichever
        // fails. Only the word is checked.
        QVERIFY2(read.error.contains("损坏"), qPrintable(read.error));
    }

    void changedByteUnderChecksum_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        // Both changes keep the length and leave valid XML: one digit inside the cell data, and
        // one in the merged range written after the rows.
        QTest::newRow("a number among the rows") << QByteArray("<v>12.5</v>") << QByteArray("<v>13.5</v>");
        QTest::newRow("a merged range after the rows") << QByteArray("A1:D1") << QByteArray("A1:C1");
    }
    void changedByteUnderChecksum()
    {
        // The sheet stored without compression and a digit changed in the file: the XML stays sound, only
        // the archive's checksum tells, and it must be heard even when the change is the last thing read.
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        const QString path = file("记录.xlsx"), stored = file("原样.xlsx"), copy = file("改了.xlsx");
        writeWorkbook(path);
        QFile::remove(stored);
        // Method 0 stores the sheet uncompressed, so its XML lies plainly in the file bytes and a
        // replace edits it in place. The identity change copies the entry unchanged.
        QVERIFY(rewriteZip(path, stored, "xl/worksheets/sheet1.xml", [](QByteArray xml) { return xml; }, 0));
        // The stored copy must read cleanly first, so any error on the edited copy comes from the
        // edit.
        QVERIFY(readAll(stored).error.isEmpty());
        QByteArray bytes = fileBytes(stored);
        // The pattern must occur once in the whole archive, so only the sheet entry is touched.
        QCOMPARE(bytes.count(from), 1);
        bytes.replace(from, to);
        writeFile(copy, bytes);
        const Read read = readAll(copy);
        QVERIFY2(read.error.contains("损坏"), qPrintable(read.error));
    }

    void truncatedAndGarbled()
    {
        // Real workbooks cut short or with bytes overwritten: never a crash, always either rows or a message;
        // a cut file is never read as complete.
        const QString path = file("记录.xlsx");
        writeWorkbook(path);
        const QByteArray whole = fileBytes(path);
        QRandomGenerator random(20240301);
        int refused = 0;
        for (int i = 0; i < 60; ++i) {
            QByteArray bytes = whole;
            // Even runs cut the file to 0 up to size − 2 bytes, since bounded(n) stays below n, so
            // at least two bytes go. Odd runs overwrite eight random positions, which may repeat
            // or keep the same value.
            const bool cut = i % 2 == 0;
            if (cut) {
                bytes.truncate(random.bounded(whole.size() - 1));
            } else {
                for (int k = 0; k < 8; ++k)
                    bytes[random.bounded(bytes.size())] = char(random.bounded(256));
            }
            const QString broken = file(QStringLiteral("乱%1.xlsx").arg(i));
            writeFile(broken, bytes);
            const Read read = readAll(broken);
            if (cut)
                QVERIFY2(!read.error.isEmpty(), qPrintable(QStringLiteral("cut at %1 read without a word").arg(bytes.size())));
            if (!read.error.isEmpty())
                ++refused;
        }
        // The 30 cut files must each fail on their own, so this bound holds even if every garbled
        // file is read without an error.
        QVERIFY(refused >= 30);
        // Random bytes under every name the import accepts.
        for (const char *suffix : {"xlsx", "xls", "csv"}) {
            // 4096 random bytes under each accepted suffix must be refused at open with some
            // message.
            QByteArray noise(4096, '\0');
            for (char &c : noise)
                c = char(random.bounded(256));
            const QString noisy = file(QStringLiteral("噪声.%1").arg(suffix));
            writeFile(noisy, noise);
            QString error;
            QVERIFY(!SheetReader::open(noisy, &error));
            QVERIFY(!error.isEmpty());
        }
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("date");   // empty when refused
        QTest::addColumn<QString>("reason"); // a word of the reason
        // Each row is a text, the date it must give as yyyy-MM-dd or empty when refused, and a
        // word of the reason. Accepted texts use -, / or ., the Chinese words, eight digits, a
        // serial whose fraction is dropped, a time after a blank or T, or full-width digits.
        // Refused texts have an impossible day, mixed separators, a two-digit year, hour 25, or
        // serial 60 or 0.
        QTest::newRow("iso") << "2024-03-01" << "2024-03-01" << "";
        QTest::newRow("slashes") << "2024/3/1" << "2024-03-01" << "";
        QTest::newRow("points") << "2024.3.1" << "2024-03-01" << "";
        QTest::newRow("Chinese") << "2024年3月1日" << "2024-03-01" << "";
        QTest::newRow("Chinese without 日") << "2024年12月31" << "2024-12-31" << "";
        QTest::newRow("compact") << "20240301" << "2024-03-01" << "";
        QTest::newRow("serial") << "45352" << "2024-03-01" << "";
        QTest::newRow("serial with time") << "45352.75" << "2024-03-01" << "";
        QTest::newRow("with time") << "2024-03-01 08:30:00" << "2024-03-01" << "";
        QTest::newRow("with T") << "2024-03-01T08:30" << "2024-03-01" << "";
        QTest::newRow("full-width") << "２０２４－０３－０１" << "2024-03-01" << "";
        QTest::newRow("blanks around") << "  2024/03/01 " << "2024-03-01" << "";
        QTest::newRow("leap day") << "2024-02-29" << "2024-02-29" << "";
        QTest::newRow("month 13") << "2024-13-01" << "" << "月份 13";
        QTest::newRow("not a leap year") << "2023-02-29" << "" << "2023年2月没有29日";
        QTest::newRow("April 31") << "2024年4月31日" << "" << "4月没有31日";
        QTest::newRow("compact impossible") << "20240230" << "" << "没有30日";
        QTest::newRow("mixed separators") << "2024-03/01" << "" << "无法识别";
        QTest::newRow("two-digit year") << "24-3-1" << "" << "无法识别";
        QTest::newRow("month alone") << "3月" << "" << "无法识别";
        QTest::newRow("bad time") << "2024-03-01 25:00" << "" << "时间";
        QTest::newRow("serial of 1900-02-29") << "60" << "" << "1900-02-29";
        QTest::newRow("serial zero") << "0" << "" << "不是有效的日期";
        QTest::newRow("empty") << "" << "" << "没有日期";
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QString, date);
        QFETCH(QString, reason);
        const Values::DateResult result = Values::date(text);
        QCOMPARE(result.text, date);
        // ok() must agree with a non-empty text. The reason is checked only on rows that give one.
        QCOMPARE(result.ok(), !date.isEmpty());
        if (!reason.isEmpty())
            QVERIFY2(result.reason.contains(reason), qPrintable(result.reason));
    }

    void datesOfCells()
    {
        // These Cell values list column, type, text, number, date and time. A Number cell is read
        // as a serial: 45352 gives 2024-03-01, or 2028-03-02 in the 1904 system. A DateTime keeps
        // only its date. Time and Boolean cells are refused. A Text cell is parsed like typed
        // text.
        Cell number{1, CellType::Number, "45352", 45352, {}, {}};
        QCOMPARE(Values::date(number).text, QStringLiteral("2024-03-01"));
        QCOMPARE(Values::date(number, Values::DateSystem::From1904).text, QStringLiteral("2028-03-02"));
        Cell day{1, CellType::DateTime, "2024-03-01 18:00:00", 45352.75, QDate(2024, 3, 1), QTime(18, 0)};
        QCOMPARE(Values::date(day).text, QStringLiteral("2024-03-01"));
        Cell time{1, CellType::Time, "12:00:00", 0.5, {}, QTime(12, 0)};
        QVERIFY(Values::date(time).reason.contains("只有时间"));
        Cell flag{1, CellType::Boolean, "TRUE", 1, {}, {}};
        QVERIFY(!Values::date(flag).ok());
        Cell text{1, CellType::Text, "2023-02-29", 0, {}, {}};
        QVERIFY(Values::date(text).reason.contains("没有29日"));
    }

    void serials_data()
    {
        QTest::addColumn<double>("serial");
        QTest::addColumn<bool>("from1904");
        QTest::addColumn<QDateTime>("expected");
        // In the 1900 system serial 1 is 1900-01-01 and 60 gives an invalid value. In the 1904
        // system 0 is 1904-01-01, so 43890 is 2024-03-01, 1462 below 45352. A fraction of
        // 0.999999999 is 86399.9999 s, which rounds to the next midnight. Negative serials and
        // those past 9999 give an invalid value.
        QTest::newRow("1") << 1.0 << false << QDateTime(QDate(1900, 1, 1), QTime(0, 0));
        QTest::newRow("59") << 59.0 << false << QDateTime(QDate(1900, 2, 28), QTime(0, 0));
        QTest::newRow("60 never was") << 60.0 << false << QDateTime();
        QTest::newRow("61") << 61.0 << false << QDateTime(QDate(1900, 3, 1), QTime(0, 0));
        QTest::newRow("noon") << 45352.5 << false << QDateTime(QDate(2024, 3, 1), QTime(12, 0));
        QTest::newRow("rounded to the second") << 45352.999999999 << false << QDateTime(QDate(2024, 3, 2), QTime(0, 0));
        QTest::newRow("1904 zero") << 0.0 << true << QDateTime(QDate(1904, 1, 1), QTime(0, 0));
        QTest::newRow("1904 day") << 43890.0 << true << QDateTime(QDate(2024, 3, 1), QTime(0, 0));
        QTest::newRow("negative") << -1.0 << false << QDateTime();
        QTest::newRow("past 9999") << 3e6 << false << QDateTime();
    }
    void serials()
    {
        QFETCH(double, serial);
        QFETCH(bool, from1904);
        QFETCH(QDateTime, expected);
        QCOMPARE(Values::fromSerial(serial, from1904 ? Values::DateSystem::From1904 : Values::DateSystem::From1900), expected);
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("integer");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("reason"); // empty when read
        // Each row is a text, whether an integer is required, the value, and a reason word that is
        // empty when the text must be accepted. Commas are accepted only in groups of three, so
        // 1,23 and 12,5 are refused. Full-width digits and minus count, and units or % are
        // refused.
        QTest::newRow("plain") << "12.5" << false << 12.5 << "";
        QTest::newRow("negative") << "-3" << false << -3.0 << "";
        QTest::newRow("plus") << "+0.25" << false << 0.25 << "";
        QTest::newRow("leading point") << ".5" << false << 0.5 << "";
        QTest::newRow("grouped as exported") << "1,234.50" << false << 1234.5 << "";
        QTest::newRow("grouped millions") << "1,234,567" << true << 1234567.0 << "";
        QTest::newRow("full-width") << "１２．５" << false << 12.5 << "";
        QTest::newRow("full-width minus") << "－３" << false << -3.0 << "";
        QTest::newRow("exponent") << "1.5E+03" << false << 1500.0 << "";
        QTest::newRow("blanks") << "  7 " << true << 7.0 << "";
        QTest::newRow("unit") << "12公斤" << false << 0.0 << "单位";
        QTest::newRow("unit after blank") << "12 kg" << false << 0.0 << "单位";
        QTest::newRow("percent") << "12%" << false << 0.0 << "单位";
        QTest::newRow("bad grouping") << "1,23" << false << 0.0 << "千位分隔符";
        QTest::newRow("comma decimal") << "12,5" << false << 0.0 << "千位分隔符";
        QTest::newRow("two points") << "1.2.3" << false << 0.0 << "不是数字";
        QTest::newRow("words") << "十二" << false << 0.0 << "不是数字";
        QTest::newRow("sign alone") << "-" << false << 0.0 << "不是数字";
        QTest::newRow("fraction for integer") << "2.5" << true << 0.0 << "整数";
        QTest::newRow("empty") << "" << false << 0.0 << "没有数值";
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, integer);
        QFETCH(double, value);
        QFETCH(QString, reason);
        const Values::NumberResult result = Values::number(text, integer);
        // Refusal is decided by the reason column alone, so the value column matters only for
        // accepted rows.
        const bool refused = !reason.isEmpty();
        QCOMPARE(result.ok(), !refused);
        if (!refused)
            QCOMPARE(result.value, value);
        else if (!reason.isEmpty())
            QVERIFY2(result.reason.contains(reason), qPrintable(result.reason));
    }

    void numbersOfCells()
    {
        // A Number cell gives its stored double, but 12.5 is refused when an integer is wanted.
        // Date and Boolean cells are not numbers even though they carry one. A Text cell is parsed
        // like typed text, grouping included.
        QCOMPARE(Values::number(Cell{1, CellType::Number, "12.5", 12.5, {}, {}}).value, 12.5);
        QVERIFY(Values::number(Cell{1, CellType::Number, "12.5", 12.5, {}, {}}, true).reason.contains("整数"));
        QVERIFY(!Values::number(Cell{1, CellType::Date, "2024-03-01", 45352, QDate(2024, 3, 1), {}}).ok());
        QVERIFY(!Values::number(Cell{1, CellType::Boolean, "TRUE", 1, {}, {}}).ok());
        QCOMPARE(Values::number(Cell{1, CellType::Text, "1,234.50", 0, {}, {}}).value, 1234.5);
    }
};

// ownGridCsv builds a QTableView, which needs a widget application; QTEST_MAIN creates one when
// the widgets module is in use.
QTEST_MAIN(TestImport)
#include "tst_import.moc"
