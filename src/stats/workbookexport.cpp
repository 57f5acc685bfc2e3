#include "stats/workbookexport.h"

#include "data/database.h"
#include "data/dates.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <utility>
#include <xlsxwriter.h>

namespace WorkbookExport {
namespace {

constexpr int ProgressEvery = 500;
constexpr qint64 ProgressInterval = 50; // milliseconds

const char *const TitleFont = "宋体";

// The text of a stored date as yyyy-mm-dd; a value that is no date is written as stored. Only a text not
// in that form already is read, into reread.
QStringView dateText(QStringView stored, QString &reread)
{
    if (stored.size() == 10 && stored[4] == QLatin1Char('-') && stored[7] == QLatin1Char('-'))
        return stored;
    const QDate date = Dates::parse(stored.toString());
    if (!date.isValid())
        return stored;
    reread = Dates::toText(date);
    return reread;
}

// Texts as the writer takes them: UTF-8 ending in a zero, in one buffer used again for every cell rather
// than a new array each.
class Utf8Buffer {
public:
    const char *operator()(QStringView text)
    {
        const qsizetype needed = m_encoder.requiredSpace(text.size()) + 1;
        if (m_bytes.size() < needed)
            m_bytes.resize(needed);
        char *end = m_encoder.appendToBuffer(m_bytes.data(), text);
        *end = '\0';
        return m_bytes.constData();
    }

private:
    QStringEncoder m_encoder{QStringEncoder::Utf8};
    QByteArray m_bytes;
};

QString errorText(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

// One workbook in the making; closes (and so frees) it in every case.
class Writer {
public:
    explicit Writer(const QString &file)
        : m_name(QFile::encodeName(file))
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        m_tmpdir = QFile::encodeName(QFileInfo(file).absolutePath());
        options.tmpdir = m_tmpdir.data();
        m_book = workbook_new_opt(m_name.constData(), &options);
    }
    ~Writer()
    {
        if (m_book)
            workbook_close(m_book);
    }
    lxw_workbook *book() const { return m_book; }
    lxw_error close()
    {
        lxw_workbook *book = std::exchange(m_book, nullptr);
        return book ? workbook_close(book) : LXW_ERROR_MEMORY_MALLOC_FAILED;
    }

private:
    QByteArray m_name;
    QByteArray m_tmpdir;
    lxw_workbook *m_book = nullptr;
};

QString fill(lxw_workbook *book, const StatsKinds::Description &d, const QString &title, const Rows &rows,
             const Progress &progress)
{
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Sheet1");
    if (!sheet)
        return QStringLiteral("无法建立工作表。");

    lxw_format *cell = workbook_add_format(book);
    format_set_border(cell, LXW_BORDER_THIN);
    lxw_format *heading = workbook_add_format(book);
    format_set_border(heading, LXW_BORDER_THIN);
    format_set_align(heading, LXW_ALIGN_CENTER);
    format_set_align(heading, LXW_ALIGN_VERTICAL_BOTTOM);
    format_set_font_name(heading, TitleFont);
    format_set_bold(heading);
    format_set_font_size(heading, 18);

    const int last = int(d.exportColumns.size()) - 1;
    for (int c = 0; c <= last; ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), d.exportColumns[c].width, nullptr);

    // The title font covers the first titleCharacters characters: with its dates as yyyy-mm-dd the title
    // is exactly that long, so the whole cell takes it.
    lxw_error error = worksheet_merge_range(sheet, 0, 0, 0, lxw_col_t(last), title.toUtf8().constData(), heading);
    for (int c = 0; !error && c <= last; ++c)
        error = worksheet_write_string(sheet, 1, lxw_col_t(c), d.exportColumns[c].caption.toUtf8().constData(), cell);

    // Rows are counted in 32 bits: a sheet holds over a million of them.
    int written = 0;
    int reported = 0;
    QElapsedTimer sinceReport;
    sinceReport.start();
    Utf8Buffer utf8;
    QString reread;
    while (!error) {
        const std::optional<RecordSet> chunk = rows();
        if (!chunk)
            return QStringLiteral("无法读取要导出的记录。");
        if (chunk->isEmpty())
            break;
        for (int r = 0; !error && r < chunk->RecordCount(); ++r) {
            const lxw_row_t row = lxw_row_t(written + 2);
            for (int c = 0; !error && c <= last; ++c) {
                const StatsKinds::ExportColumn &column = d.exportColumns[c];
                // Texts are read in place; only other values (numbers, nulls) become a QVariant, which
                // costs them no allocation.
                if (const std::optional<QStringView> stored = chunk->textView(r, column.position)) {
                    if (stored->isEmpty())
                        error = worksheet_write_blank(sheet, row, lxw_col_t(c), cell);
                    else if (column.isNumber)
                        error = worksheet_write_number(sheet, row, lxw_col_t(c),
                                                       chunk->value(r, column.position).toDouble(), cell);
                    else
                        error = worksheet_write_string(sheet, row, lxw_col_t(c),
                                                       utf8(column.isDate ? dateText(*stored, reread) : *stored), cell);
                    continue;
                }
                const QVariant value = chunk->value(r, column.position);
                if (value.isNull())
                    error = worksheet_write_blank(sheet, row, lxw_col_t(c), cell);
                else if (column.isNumber)
                    error = worksheet_write_number(sheet, row, lxw_col_t(c), value.toDouble(), cell);
                else {
                    const QString shown = value.toString();
                    error = worksheet_write_string(sheet, row, lxw_col_t(c),
                                                   utf8(column.isDate ? dateText(shown, reread) : QStringView(shown)), cell);
                }
            }
            ++written;
            // Every few hundred rows, but not more often than the eye follows: each report may repaint.
            if (progress && written - reported >= ProgressEvery && sinceReport.elapsed() >= ProgressInterval) {
                progress(written);
                reported = written;
                sinceReport.restart();
            }
        }
    }
    if (error)
        return errorText(error);
    if (progress)
        progress(written);
    return {};
}

} // namespace

QString title(const StatsKinds::Description &d, const QString &from, const QString &to)
{
    return from + QStringLiteral("至") + to + d.titleWord;
}

namespace {

// Writes the workbook beside the chosen name and renames it over that name; the failure's reason or empty.
QString writeBeside(const QString &path, const StatsKinds::Description &d, const QString &title, const Rows &rows,
                    const Progress &progress)
{
    const QFileInfo target(path);
    if (!target.dir().exists())
        return QStringLiteral("文件夹“%1”不存在。").arg(QDir::toNativeSeparators(target.absolutePath()));
    if (target.isDir())
        return QStringLiteral("这是一个文件夹的名称。");

    // A unique name beside the chosen one, on the same file system, so that the final rename is atomic.
    QTemporaryFile beside(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                          + QStringLiteral(".XXXXXX.part"));
    if (!beside.open())
        return beside.errorString();
    const QString partial = beside.fileName();
    beside.close();
    // A temporary file is private to its owner; the workbook gets the permissions of any new file.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(QFile::encodeName(partial).constData(), 0666 & ~mask);

    QString failure;
    {
        Writer writer(partial);
        if (!writer.book())
            return QStringLiteral("无法建立工作簿。");
        failure = fill(writer.book(), d, title, rows, progress);
        const lxw_error closed = writer.close();
        if (failure.isEmpty() && closed != LXW_NO_ERROR)
            failure = errorText(closed);
    }
    // On the disk before it takes the name, so that a power cut never leaves an empty workbook there.
    if (failure.isEmpty())
        failure = Database::syncToDisk(partial);
    if (failure.isEmpty()
        && std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        failure = QString::fromLocal8Bit(std::strerror(errno));
    if (!failure.isEmpty())
        return failure; // a failed workbook goes with the temporary file
    beside.setAutoRemove(false);
    Database::syncToDisk(target.absolutePath()); // the rename itself reaches the disk
    return {};
}

} // namespace

QString write(const QString &path, const StatsKinds::Description &d, const QString &title, const Rows &rows,
              const Progress &progress)
{
    const QString failure = writeBeside(path, d, title, rows, progress);
    if (failure.isEmpty())
        return {};
    return QStringLiteral("无法保存工作簿“%1”：%2").arg(QDir::toNativeSeparators(path), failure);
}

} // namespace WorkbookExport
