/*
 * Holds what the spreadsheet readers share: choosing a reader when a file is opened, the per-row
 * limit and progress checks the readers inherit, and the user-facing messages. open() rejects a
 * missing, unreadable or oversized file before choosing a reader by the file's first eight bytes.
 * It uses the file's ending only to refuse a file with a workbook name that is neither format.
 * withinLimits() and report() keep running counts on the reader, which clearError() sets back to
 * zero.
 */
#include "import/sheetreader.h"

#include "import/csvreader.h"
#include "import/xlsreader.h"
#include "import/xlsxreader.h"

#include <QFile>
#include <QFileInfo>

namespace Import {

// Relies on cells being sorted by column: the scan stops at the first cell past the wanted one, so
// asking for column 3 in a row holding columns 1, 4 and 7 gives null after two looks.
const Cell *Row::cell(int column) const
{
    // Cells are few and in column order; a short scan beats a map.
    for (const Cell &c : cells) {
        if (c.column == column)
            return &c;
        if (c.column > column)
            break;
    }
    return nullptr;
}

QString Row::text(int column) const
{
    const Cell *c = cell(column);
    return c ? c->text : QString();
}

bool SheetReader::forEachRow(const std::function<bool(const Row &)> &callback)
{
    Row row;
    while (next(row)) {
        if (!callback(row))
            return true;
    }
    // next() returns false both at the end of the sheet and on a fault. A stop asked for by the
    // callback counts as success. A cancel leaves error() empty, so it must be checked on its own.
    return error().isEmpty() && !m_cancelled;
}

QString SheetReader::damaged() const
{
    return Messages::damaged(m_path);
}

// One Limits for the whole program, made on first use; a test that lowers a field changes both the
// checks and the numbers the messages quote.
Limits &limits()
{
    static Limits current;
    return current;
}

// Once cancelled, every later call returns false without asking the progress function again; with
// no function set, reading always goes on.
bool SheetReader::report(qint64 done, qint64 total)
{
    if (m_cancelled)
        return false;
    if (!m_progress || m_progress(done, total))
        return true;
    m_cancelled = true;
    fail(QString());
    return false;
}

bool SheetReader::withinLimits(const Row &row)
{
    const Limits &limit = limits();
    // The row is counted before its cells are looked at, so with the default limit the 200,001st
    // row handed out fails however small it is.
    if (++m_rowsRead > limit.rows) {
        fail(Messages::tooManyRows(m_path));
        return false;
    }
    for (const Cell &cell : row.cells) {
        if (cell.column > limit.columns) {
            fail(Messages::tooManyColumns(m_path, row.number, cell.column));
            return false;
        }
        if (cell.text.size() > limit.cellChars) {
            fail(Messages::cellTooLong(m_path, row.number, cell.column));
            return false;
        }
        m_charsRead += cell.text.size();
    }
    // The sheet total is checked only once the whole row is added, so the failing row is the one
    // that crosses the limit.
    if (m_charsRead > limit.sheetChars) {
        fail(Messages::tooMuchText(m_path));
        return false;
    }
    return true;
}

// Base 26 without a zero digit, hence the n - 1 at each step: 28 gives 27 % 26 = 1, which is B,
// then n = 27 / 26 = 1 gives A, so AB. Zero or less gives an empty text.
QString columnLetters(int column)
{
    QString letters;
    for (int n = column; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

namespace Messages {
namespace {
QString name(const QString &path)
{
    return QFileInfo(path).fileName();
}
} // namespace

QString missing(const QString &path)
{
    return QStringLiteral("找不到文件“%1”。").arg(path);
}
QString unreadable(const QString &path)
{
    return QStringLiteral("无法打开文件“%1”：没有读取权限或文件正被占用。").arg(name(path));
}
QString damaged(const QString &path)
{
    return QStringLiteral("文件“%1”已损坏或不完整，无法读取。请在表格软件中打开并另存后再导入。").arg(name(path));
}
QString passwordProtected(const QString &path)
{
    return QStringLiteral("文件“%1”设有打开密码，无法读取。请在表格软件中去掉密码另存后再导入。").arg(name(path));
}
QString notAWorkbook(const QString &path)
{
    return QStringLiteral("文件“%1”不是可导入的表格文件。可导入的是 Excel/WPS 工作簿（.xlsx、.xls）和 CSV 文件。")
        .arg(name(path));
}
QString noSuchSheet(int index)
{
    return QStringLiteral("工作簿中没有第 %1 个工作表。").arg(index + 1);
}
QString tooLarge(const QString &path)
{
    return QStringLiteral("文件“%1”超过 %2 MB，不能导入。可导入的文件最大 %2 MB，请把它分成几个文件后再导入。")
        .arg(name(path))
        .arg(limits().fileBytes / (1024 * 1024));
}
QString tooManyRows(const QString &path)
{
    return QStringLiteral("文件“%1”的这张工作表超过 %2 行，不能导入。一次最多导入 %2 行，请把它分成几个文件后再导入。")
        .arg(name(path))
        .arg(limits().rows);
}
QString tooManyColumns(const QString &path, int row, int column)
{
    return QStringLiteral("文件“%1”第%2行在第%3列（%4列）有内容，超过了可读取的 %5 列（到%6列），不能导入。"
                          "请删去多余的列后再导入。")
        .arg(name(path))
        .arg(row)
        .arg(column)
        .arg(columnLetters(column))
        .arg(limits().columns)
        .arg(columnLetters(limits().columns));
}
QString cellTooLong(const QString &path, int row, int column)
{
    return QStringLiteral("文件“%1”第%2行%3列的内容超过 %4 个字符，超过了一个单元格的上限，不能导入。")
        .arg(name(path))
        .arg(row)
        .arg(columnLetters(column))
        .arg(limits().cellChars);
}
QString tooMuchText(const QString &path)
{
    // Shown in units of 万 by integer division: the default 33,554,432 shows as 3355.
    return QStringLiteral("文件“%1”的这张工作表中的文字合计超过 %2 万个字符，不能导入。请把它分成几个文件后再导入。")
        .arg(name(path))
        .arg(limits().sheetChars / 10000);
}
} // namespace Messages

// Takes only upper-case letters followed by digits: "$A$1", "a1", "A" and "A0" all give false and
// leave the outputs untouched. Column and row are capped (16384, 1048576) while being built, so
// the ints cannot overflow.
bool parseCellReference(QStringView reference, int *column, int *row)
{
    qsizetype i = 0;
    int c = 0;
    while (i < reference.size() && reference[i] >= QLatin1Char('A') && reference[i] <= QLatin1Char('Z')) {
        c = c * 26 + (reference[i].unicode() - 'A' + 1);
        if (c > 16384)
            return false;
        ++i;
    }
    if (i == 0 || i == reference.size())
        return false;
    int r = 0;
    for (; i < reference.size(); ++i) {
        const QChar ch = reference[i];
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
        r = r * 10 + (ch.unicode() - '0');
        if (r > 1048576)
            return false;
    }
    if (r == 0)
        return false;
    *column = c;
    *row = r;
    return true;
}

std::unique_ptr<SheetReader> SheetReader::open(const QString &path, QString *error, const ProgressFunction &progress)
{
    QString ignored;
    QString &message = error ? *error : ignored;
    message.clear();
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        message = Messages::missing(path);
        return nullptr;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        message = Messages::unreadable(path);
        return nullptr;
    }
    // Refused before a byte of it is read: the size alone says it is no orchard's book.
    if (file.size() > limits().fileBytes) {
        message = Messages::tooLarge(path);
        return nullptr;
    }
    const QByteArray head = file.read(8);
    file.close();

    // The first bytes tell the kind better than the name: a workbook saved under another ending is common.
    std::unique_ptr<SheetReader> reader;
    const QString suffix = info.suffix().toLower();
    // A ZIP signature (a local file header, or an empty archive's end record) goes to the .xlsx
    // reader, and the fixed eight-byte header goes to the .xls reader. Any other file is tried as
    // CSV unless its name claims a workbook. In that case an empty file is called damaged and any
    // other is called not a workbook.
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))
        reader = XlsxReader::open(path, &message, progress);
    else if (head == QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
        reader = XlsReader::open(path, &message, progress);
    else if (suffix == QLatin1String("xlsx") || suffix == QLatin1String("xls") || suffix == QLatin1String("xlsm")
             || suffix == QLatin1String("et"))
        message = head.isEmpty() ? Messages::damaged(path) : Messages::notAWorkbook(path);
    else
        reader = CsvReader::open(path, &message, progress);
    // Set on the reader itself so that report() reaches the same function while rows are read.
    if (reader)
        reader->setProgress(progress);
    return reader;
}

} // namespace Import
