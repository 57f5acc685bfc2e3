#include "import/xlsreader.h"

#include "data/numbers.h"

#include <QFile>
#include <freexl.h>

namespace Import {

bool isEncryptedPackage(const QString &path)
{
    // An encrypted package keeps its key in a stream named "EncryptionInfo"; its name stands in the
    // compound file's directory in UTF-16.
    static const QByteArray name = QByteArray::fromRawData("E\0n\0c\0r\0y\0p\0t\0i\0o\0n\0I\0n\0f\0o\0", 28);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray carry;
    for (;;) {
        const QByteArray chunk = file.read(1024 * 1024);
        if (chunk.isEmpty())
            return false;
        const QByteArray window = carry + chunk;
        if (window.contains(name))
            return true;
        carry = window.right(name.size());
    }
}

std::unique_ptr<SheetReader> XlsReader::open(const QString &path, QString *error)
{
    std::unique_ptr<XlsReader> reader(new XlsReader(path));
    const int result = freexl_open(QFile::encodeName(path).constData(), &reader->m_handle);
    if (result != FREEXL_OK) {
        if (reader->m_handle)
            freexl_close(reader->m_handle);
        reader->m_handle = nullptr;
        if (result == FREEXL_FILE_NOT_FOUND)
            *error = Messages::missing(path);
        else if (isEncryptedPackage(path))
            *error = Messages::passwordProtected(path);
        else if (result == FREEXL_BIFF_WORKBOOK_NOT_FOUND)
            *error = Messages::notAWorkbook(path);
        else
            *error = Messages::damaged(path);
        return nullptr;
    }
    unsigned int info = 0;
    if (freexl_get_info(reader->m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
        *error = Messages::passwordProtected(path);
        return nullptr;
    }
    if (freexl_get_info(reader->m_handle, FREEXL_BIFF_DATEMODE, &info) == FREEXL_OK)
        reader->m_1904 = info == FREEXL_BIFF_DATEMODE_1904;
    unsigned int count = 0;
    if (freexl_get_info(reader->m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
        *error = Messages::damaged(path);
        return nullptr;
    }
    for (unsigned int i = 0; i < count && i < 65536; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(reader->m_handle, (unsigned short)i, &name) != FREEXL_OK || !name) {
            *error = Messages::damaged(path);
            return nullptr;
        }
        reader->m_sheets << QString::fromUtf8(name);
    }
    if (reader->m_sheets.isEmpty()) {
        *error = Messages::notAWorkbook(path);
        return nullptr;
    }
    return reader;
}

XlsReader::~XlsReader()
{
    if (m_handle)
        freexl_close(m_handle);
}

bool XlsReader::selectSheet(int index)
{
    clearError();
    m_rows = 0;
    m_columns = 0;
    m_nextRow = 0;
    if (index < 0 || index >= m_sheets.size()) {
        fail(Messages::noSuchSheet(index));
        return false;
    }
    if (freexl_select_active_worksheet(m_handle, (unsigned short)index) != FREEXL_OK
        || freexl_worksheet_dimensions(m_handle, &m_rows, &m_columns) != FREEXL_OK) {
        fail(damaged());
        return false;
    }
    return true;
}

bool XlsReader::next(Row &row)
{
    const QDate epoch = m_1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    while (m_nextRow < m_rows) {
        const unsigned int r = m_nextRow++;
        row.number = int(r) + 1;
        row.cells.clear();
        for (unsigned short c = 0; c < m_columns; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(m_handle, r, c, &value) != FREEXL_OK) {
                fail(damaged());
                return false;
            }
            Cell cell;
            cell.column = c + 1;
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
                break;
            case FREEXL_CELL_DATE:
                cell.type = CellType::Date;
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
                continue; // empty
            }
            if (cell.type == CellType::Date || cell.type == CellType::DateTime) {
                if (!cell.date.isValid()) {
                    fail(damaged());
                    return false;
                }
                cell.number = double(epoch.daysTo(cell.date)) + (cell.time.isValid() ? cell.time.msecsSinceStartOfDay() / 86400000.0 : 0);
                cell.text = cell.type == CellType::Date ? cell.date.toString(QStringLiteral("yyyy-MM-dd"))
                                                        : QDateTime(cell.date, cell.time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            } else if (cell.type == CellType::Time) {
                cell.number = cell.time.msecsSinceStartOfDay() / 86400000.0;
                cell.text = cell.time.toString(QStringLiteral("HH:mm:ss"));
            }
            if (cell.type == CellType::Text && cell.text.isEmpty())
                continue;
            row.cells.append(std::move(cell));
        }
        if (!row.cells.isEmpty())
            return true;
    }
    return false;
}

} // namespace Import
