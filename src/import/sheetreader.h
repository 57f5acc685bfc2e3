#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>
#include <memory>

// Reading the grower's own spreadsheets and CSV files, one row at a time: a workbook of a hundred thousand
// rows is never held whole, so memory stays the same whatever its size. The readers know nothing of records;
// the import checks each cell with the entry forms' rules afterwards.
namespace Import {

enum class CellType {
    Text,
    Number,
    Boolean,
    Date,     // a day, no time of day
    DateTime, // a day and a time of day
    Time,     // a time of day alone
    Error,    // a formula's error value such as #DIV/0!, kept as its text
};

struct Cell {
    int column = 0; // 1-based
    CellType type = CellType::Text;
    // As a person reads it: numbers in their shortest form (no group separators, no exponent), dates as
    // yyyy-MM-dd, date-times as yyyy-MM-dd HH:mm:ss, times as HH:mm:ss, booleans as TRUE/FALSE.
    QString text;
    double number = 0; // numbers; 1/0 for booleans; the serial number the workbook stored for dates and times
    QDate date;        // Date and DateTime
    QTime time;        // DateTime and Time
};

// One row with its cells in column order. Empty cells are left out, and rows without any cell are never
// reported, so the row numbers may jump.
struct Row {
    int number = 0; // 1-based, as the spreadsheet program numbers it
    QList<Cell> cells;

    const Cell *cell(int column) const;
    QString text(int column) const; // empty for an empty cell
    int lastColumn() const { return cells.isEmpty() ? 0 : cells.back().column; }
};

// A block of merged cells, 1-based and inclusive; its value stands in its top left cell.
struct MergedRange {
    int firstRow = 0;
    int firstColumn = 0;
    int lastRow = 0;
    int lastColumn = 0;
    bool contains(int row, int column) const
    {
        return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
    }
    bool operator==(const MergedRange &) const = default;
};

// How far a file may go before the readers refuse it: far beyond any orchard's records, and low enough that
// a crafted file cannot take the memory or the time of the machine. Tests may lower them.
struct Limits {
    qint64 fileBytes = 64 * 1024 * 1024;       // the file itself
    int rows = 200000;                         // rows with something in them, per sheet
    int columns = 256;                         // the last column read (IV, as far as an .xls goes)
    int cellChars = 32767;                     // a cell's text, as a spreadsheet program keeps it
    qint64 sheetChars = 32 * 1024 * 1024;      // the texts of one sheet's cells together
    qint64 partBytes = 256 * 1024 * 1024;      // one part of a workbook once inflated
    qint64 markupBytes = 1024 * 1024;          // one tag or one text between tags, inflated
    int depth = 100;                           // elements inside one another
    int sharedStrings = 2000000;               // the workbook's table of texts
    qint64 helperMemory = 1024LL * 1024 * 1024; // the address space of the .xls reading program
    int helperSeconds = 60;                    // its processor time
};
Limits &limits();

// Called now and then while a file is read: how far (done of total, total 0 when unknown). False stops
// the reading; the reader then fails with cancelled() true.
using ProgressFunction = std::function<bool(qint64 done, qint64 total)>;

class SheetReader {
public:
    virtual ~SheetReader() = default;

    // Opens a .xlsx, .xls or .csv file (told apart by its first bytes, then by its name). Gives nothing and
    // a message for the user in error when the file cannot be read, or an empty message when progress
    // stopped it.
    static std::unique_ptr<SheetReader> open(const QString &path, QString *error, const ProgressFunction &progress = {});

    // Told while the rows are read from now on.
    void setProgress(const ProgressFunction &progress) { m_progress = progress; }
    bool cancelled() const { return m_cancelled; }

    // The sheets in the workbook's order; a CSV file has one, named after the file.
    virtual QStringList sheets() const = 0;
    // Starts reading a sheet from its first row; false (and error()) when it cannot be read.
    virtual bool selectSheet(int index) = 0;
    // The next row with a cell in it: false at the end of the sheet, or on a fault (error() then says which).
    virtual bool next(Row &row) = 0;
    // The merged cells of the selected sheet, known as soon as it is selected.
    virtual QList<MergedRange> mergedRanges() const { return {}; }

    // Hands every remaining row to the callback until it returns false. Returns false on a fault.
    bool forEachRow(const std::function<bool(const Row &)> &callback);

    QString error() const { return m_error; }
    QString path() const { return m_path; }

protected:
    explicit SheetReader(const QString &path) : m_path(path) {}
    void fail(const QString &message) { m_error = message; }
    void clearError()
    {
        m_error.clear();
        m_cancelled = false;
        m_rowsRead = 0;
        m_charsRead = 0;
    }
    // "文件“…”已损坏…" with the file's name, for every reader.
    QString damaged() const;
    // Tells the progress function; false (and the reader failed as cancelled) when it says stop.
    bool report(qint64 done, qint64 total);
    // Counts a row about to be handed out against the limits; false (and failed, naming the limit) past one.
    bool withinLimits(const Row &row);

private:
    QString m_path;
    QString m_error;
    ProgressFunction m_progress;
    bool m_cancelled = false;
    int m_rowsRead = 0;
    qint64 m_charsRead = 0;
};

// The messages shared by the readers, with the file's name in them.
namespace Messages {
QString missing(const QString &path);
QString unreadable(const QString &path);
QString damaged(const QString &path);
QString passwordProtected(const QString &path);
QString notAWorkbook(const QString &path);
QString noSuchSheet(int index);
QString tooLarge(const QString &path);
QString tooManyRows(const QString &path);
QString tooManyColumns(const QString &path, int row, int column);
QString cellTooLong(const QString &path, int row, int column);
QString tooMuchText(const QString &path);
} // namespace Messages

// Column letters as spreadsheet programs show them: 1 → A, 28 → AB.
QString columnLetters(int column);

// "A1" → column 1, row 1; "AB12" → 28, 12. False for anything else.
bool parseCellReference(QStringView reference, int *column, int *row);

} // namespace Import
