/*
 * Runs in the reading program: serve opens the workbook with FreeXL and writes Magic and a status
 * to out. It then writes either the sheet names or the rows of one sheet, and closes the handle on
 * every path that opened it. readCell turns one FreeXL cell into a Cell whose number and text are
 * filled for every kind, with date and time also set for dates and times, so the reader reads the
 * same fields for each cell. Every path returns 0; what went wrong is told in the stream.
 */
#include "import/xlsbook.h"

#include "data/numbers.h"
#include "import/sheetreader.h"

#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <freexl.h>

namespace Import::XlsBook {
namespace {

// A FreeXL cell as the import reads it; false for an empty cell, and for a date FreeXL could not make.
bool readCell(const FreeXL_CellValue &value, const QDate &epoch, Cell &cell)
{
    switch (value.type) {
    case FREEXL_CELL_INT:
        cell.type = CellType::Number;
        cell.number = value.value.int_value;
        cell.text = QString::number(value.value.int_value);
        break;
    case FREEXL_CELL_DOUBLE:
        cell.type = CellType::Number;
        cell.number = value.value.double_value;
        cell.text = Numbers::toText(cell.number);
        break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        cell.type = CellType::Text;
        cell.text = QString::fromUtf8(value.value.text_value);
        // An empty text is dropped as a blank cell would be; texts return here because they have
        // no number to work out.
        return !cell.text.isEmpty();
    case FREEXL_CELL_DATE:
        cell.type = CellType::Date;
        // A text that does not parse as a date leaves cell.date invalid, and serve then ends the
        // sheet with Failed.
        cell.date = QDate::fromString(QString::fromLatin1(value.value.text_value), QStringLiteral("yyyy-MM-dd"));
        break;
    case FREEXL_CELL_DATETIME: {
        const QDateTime dt = QDateTime::fromString(QString::fromLatin1(value.value.text_value),
                                                   QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        cell.type = CellType::DateTime;
        cell.date = dt.date();
        cell.time = dt.time();
        break;
    }
    case FREEXL_CELL_TIME:
        cell.type = CellType::Time;
        cell.time = QTime::fromString(QString::fromLatin1(value.value.text_value), QStringLiteral("HH:mm:ss"));
        break;
    default:
        return false; // empty
    }
    if (cell.type == CellType::Date || cell.type == CellType::DateTime) {
        // Dates become the serial number of the workbook's system: days from epoch plus the part
        // of the day. In the 1904 system, 1904-01-02 12:00:00 gives 1 + 43200000 / 86400000 = 1.5.
        cell.number = double(epoch.daysTo(cell.date))
                      + (cell.time.isValid() ? cell.time.msecsSinceStartOfDay() / 86400000.0 : 0);
        cell.text = cell.type == CellType::Date ? cell.date.toString(QStringLiteral("yyyy-MM-dd"))
                                                : QDateTime(cell.date, cell.time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    } else if (cell.type == CellType::Time) {
        // A time alone is only the part of a day: 06:00:00 gives 21600000 / 86400000 = 0.25.
        cell.number = cell.time.msecsSinceStartOfDay() / 86400000.0;
        cell.text = cell.time.toString(QStringLiteral("HH:mm:ss"));
    }
    return true;
}

} // namespace

int serve(const QString &path, int sheet, QIODevice &out)
{
    QDataStream stream(&out);
    // The reader sets the same version on its stream, so the QString, QDate and QTime fields
    // decode alike on both sides.
    stream.setVersion(QDataStream::Qt_6_0);
    stream << Magic;
    const void *handle = nullptr;
    const int result = freexl_open(QFile::encodeName(path).constData(), &handle);
    if (result != FREEXL_OK) {
        // A failed open may still have given a handle; it is closed before the status is written.
        if (handle)
            freexl_close(handle);
        stream << qint32(result == FREEXL_FILE_NOT_FOUND             ? NotFound
                         : result == FREEXL_BIFF_WORKBOOK_NOT_FOUND ? NotAWorkbook
                                                                    : Damaged);
        return 0;
    }
    // Closes the handle for each later return. It writes the status only when it is not Ok,
    // because the Ok paths write their Ok before their data.
    const auto finish = [&](qint32 status) {
        freexl_close(handle);
        if (status != Ok)
            stream << status;
        return 0;
    };
    unsigned int info = 0;
    // A query that fails is not taken for a password.
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return finish(Password);
    bool from1904 = false;
    if (freexl_get_info(handle, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK)
        from1904 = info == FREEXL_BIFF_DATEMODE_1904;
    unsigned int count = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        return finish(Damaged);
    if (sheet < 0) {
        QStringList names;
        // Sheet indexes go to FreeXL as unsigned short, so at most 65,536 names are asked for.
        for (unsigned int i = 0; i < count && i < 65536; ++i) {
            const char *name = nullptr;
            if (freexl_get_worksheet_name(handle, (unsigned short)i, &name) != FREEXL_OK || !name)
                return finish(Damaged);
            names << QString::fromUtf8(name);
        }
        if (names.isEmpty())
            return finish(NotAWorkbook);
        stream << qint32(Ok) << names;
        return finish(Ok);
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    // The index is checked against count before it is narrowed to unsigned short, so a large index
    // cannot wrap onto another sheet.
    if (unsigned(sheet) >= count || freexl_select_active_worksheet(handle, (unsigned short)sheet) != FREEXL_OK
        || freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK)
        return finish(Damaged);
    stream << qint32(Ok);
    // Day 0 of each date system, for readCell's serial numbers: in the 1900 system, 1900-01-01 is
    // day 2.
    const QDate epoch = from1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    QList<Cell> cells;
    for (unsigned int r = 0; r < rows; ++r) {
        cells.clear();
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            // A cell FreeXL cannot read ends the sheet with Failed after the Ok already written.
            if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK) {
                stream << Failed;
                return finish(Ok);
            }
            Cell cell;
            // Rows and columns go out 1-based: FreeXL's row 0, column 0 is row 1, column 1.
            cell.column = c + 1;
            if (!readCell(value, epoch, cell))
                continue;
            if ((cell.type == CellType::Date || cell.type == CellType::DateTime) && !cell.date.isValid()) {
                stream << Failed;
                return finish(Ok);
            }
            cells << cell;
        }
        // Rows with no cells are left out, so the row numbers the reader gets can skip.
        if (cells.isEmpty())
            continue;
        stream << qint32(r + 1) << qint32(cells.size());
        for (const Cell &cell : std::as_const(cells))
            stream << qint32(cell.column) << qint32(cell.type) << cell.number << cell.text << cell.date << cell.time;
    }
    stream << EndOfSheet;
    return finish(Ok);
}

} // namespace Import::XlsBook
