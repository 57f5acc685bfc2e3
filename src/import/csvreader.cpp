#include "import/csvreader.h"

#include <QFileInfo>

namespace Import {
namespace {

constexpr qint64 ChunkSize = 64 * 1024;
constexpr qint64 ScanChunkSize = 1024 * 1024;

// The program's own export writes an apostrophe before a text a spreadsheet program would run as a formula.
QString withoutFormulaGuard(QString field)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (field.size() > 1 && field[0] == QLatin1Char('\'') && formulaStarts.contains(field[1]))
        field.remove(0, 1);
    return field;
}

// Whether the bytes are GB18030 as it is built: ASCII, two bytes (81-FE, then 40-7E or 80-FE) or four
// (81-FE, 30-39, 81-FE, 30-39).
bool validGb18030(QByteArrayView bytes)
{
    const auto in = [](uchar b, uchar low, uchar high) { return b >= low && b <= high; };
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const uchar b = uchar(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        if (!in(b, 0x81, 0xFE) || i + 1 >= n)
            return false;
        const uchar second = uchar(bytes[i + 1]);
        if (in(second, 0x40, 0x7E) || in(second, 0x80, 0xFE)) {
            i += 2;
        } else if (in(second, 0x30, 0x39) && i + 3 < n && in(uchar(bytes[i + 2]), 0x81, 0xFE)
                   && in(uchar(bytes[i + 3]), 0x30, 0x39)) {
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

bool ascii(QByteArrayView bytes)
{
    for (const char b : bytes)
        if (uchar(b) >= 0x80)
            return false;
    return true;
}

} // namespace

QString CsvReader::encodingName(Encoding encoding)
{
    return encoding == Encoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("GB18030");
}

std::unique_ptr<SheetReader> CsvReader::open(const QString &path, QString *error, const ProgressFunction &progress)
{
    std::unique_ptr<CsvReader> reader(new CsvReader(path));
    reader->setProgress(progress);
    reader->m_file.setFileName(path);
    if (!reader->m_file.open(QIODevice::ReadOnly)) {
        *error = Messages::unreadable(path);
        return nullptr;
    }
    if (!reader->scan() || !reader->rewind()) {
        *error = reader->error();
        return nullptr;
    }
    const qsizetype sampleEnd = std::min<qsizetype>(reader->m_buffer.size(), 16 * 1024);
    reader->m_separator = reader->detectSeparator(reader->m_buffer.left(sampleEnd));
    return reader;
}

// Reads the whole file once, line by line: a NUL byte anywhere refuses it, and the encoding is the one most
// lines with other than ASCII in them are valid in.
bool CsvReader::scan()
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    int utf8Lines = 0;
    int gbLines = 0;
    int line = 0;
    const qint64 size = m_file.size();
    qint64 done = 0;
    QByteArray carry;
    const auto judge = [&](QByteArrayView bytes) {
        ++line;
        if (bytes.contains('\0')) {
            fail(Messages::notAWorkbook(path())
                 + QStringLiteral("（第%1行含有空字符 NUL，文本文件中不会有，文件可能已损坏。）").arg(line));
            return false;
        }
        if (ascii(bytes))
            return true;
        utf8.resetState();
        const QString ignored = utf8.decode(bytes);
        const bool isUtf8 = !utf8.hasError();
        const bool isGb = validGb18030(bytes);
        utf8Lines += isUtf8;
        gbLines += isGb && !isUtf8;
        if (!isUtf8 && m_misfitUtf8 == 0)
            m_misfitUtf8 = line;
        // Chinese GB18030 text is hardly ever valid UTF-8: a line that is, is UTF-8 among GB18030 lines.
        if ((!isGb || isUtf8) && m_misfitGb18030 == 0)
            m_misfitGb18030 = line;
        return true;
    };
    for (;;) {
        const QByteArray chunk = m_file.read(ScanChunkSize);
        if (chunk.isEmpty())
            break;
        done += chunk.size();
        qsizetype start = 0;
        for (qsizetype end = chunk.indexOf('\n'); end >= 0; end = chunk.indexOf('\n', start)) {
            bool ok;
            if (carry.isEmpty()) {
                ok = judge(QByteArrayView(chunk).sliced(start, end - start));
            } else {
                carry += QByteArrayView(chunk).sliced(start, end - start);
                ok = judge(carry);
                carry.clear();
            }
            if (!ok)
                return false;
            start = end + 1;
        }
        carry += QByteArrayView(chunk).sliced(start);
        if (!report(done, size))
            return false;
    }
    if (!carry.isEmpty() && !judge(carry))
        return false;
    m_encoding = gbLines > utf8Lines ? Encoding::Gb18030 : Encoding::Utf8;
    return true;
}

bool CsvReader::setEncoding(Encoding encoding)
{
    m_encoding = encoding;
    if (!rewind())
        return false;
    m_separator = detectSeparator(m_buffer.left(std::min<qsizetype>(m_buffer.size(), 16 * 1024)));
    return true;
}

QString CsvReader::misfitMessage() const
{
    return QStringLiteral("文件“%1”按 %2 编码读取，但第%3行不是 %2 编码的文字，读出来会是乱码，所以没有读取。"
                          "请在第一步改选文件的编码，或把文件统一另存为 UTF-8 编码后再导入。")
        .arg(QFileInfo(path()).fileName(), encodingName(m_encoding))
        .arg(firstMisfit(m_encoding));
}

QStringList CsvReader::sheets() const
{
    return {QFileInfo(path()).completeBaseName()};
}

bool CsvReader::selectSheet(int index)
{
    if (index != 0) {
        fail(Messages::noSuchSheet(index));
        return false;
    }
    return rewind();
}

bool CsvReader::rewind()
{
    clearError();
    m_decoder = m_encoding == Encoding::Utf8 ? QStringDecoder(QStringDecoder::Utf8) : QStringDecoder("GB18030");
    if (!m_decoder.isValid()) {
        fail(QStringLiteral("本机缺少 GB18030 编码的支持，无法读取文件“%1”。请把它另存为 UTF-8 编码后再导入。")
                 .arg(QFileInfo(path()).fileName()));
        return false;
    }
    if (!m_file.seek(0)) {
        fail(damaged());
        return false;
    }
    m_buffer.clear();
    m_pos = 0;
    m_atEnd = false;
    m_record = 0;
    m_line = 1;
    fill();
    if (!m_buffer.isEmpty() && m_buffer[0] == QChar(0xFEFF))
        m_pos = 1;
    return true;
}

bool CsvReader::fill()
{
    while (!m_atEnd) {
        const QByteArray bytes = m_file.read(ChunkSize);
        if (bytes.isEmpty()) {
            m_atEnd = true;
            m_buffer = m_decoder(QByteArrayView()); // whatever the decoder still holds
            m_pos = 0;
            return !m_buffer.isEmpty();
        }
        m_buffer = m_decoder.decode(bytes);
        m_pos = 0;
        if (!report(m_file.pos(), m_file.size()))
            return false;
        if (!m_buffer.isEmpty())
            return true;
    }
    return false;
}

QChar CsvReader::detectSeparator(const QString &start) const
{
    // Counts each candidate outside quotes on the first lines; the one found the same number of times on
    // most lines wins, the comma when nothing tells.
    const QChar candidates[] = {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')};
    QList<std::array<int, 3>> lines;
    std::array<int, 3> counts{};
    bool quoted = false;
    for (qsizetype i = 0; i < start.size() && lines.size() < 20; ++i) {
        const QChar c = start[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r'))) {
            if (c == QLatin1Char('\r') && i + 1 < start.size() && start[i + 1] == QLatin1Char('\n'))
                ++i;
            lines << counts;
            counts = {};
        } else if (!quoted) {
            for (int k = 0; k < 3; ++k)
                counts[k] += c == candidates[k];
        }
    }
    if (counts != std::array<int, 3>{} || lines.isEmpty())
        lines << counts;
    int best = 0;
    int bestScore = 0;
    for (int k = 0; k < 3; ++k) {
        const int first = lines.front()[k];
        if (first == 0)
            continue;
        int score = 0;
        for (const auto &line : lines)
            score += line[k] == first;
        if (score > bestScore) {
            best = k;
            bestScore = score;
        }
    }
    return candidates[best];
}

bool CsvReader::next(Row &row)
{
    enum State { FieldStart, Plain, Quoted, AfterQuote };
    const Limits &limit = limits();
    const int misfit = firstMisfit(m_encoding);
    for (;;) {
        if (!error().isEmpty() || cancelled())
            return false;
        if (m_pos >= m_buffer.size() && !fill())
            return false;
        if (misfit > 0 && m_line >= misfit) {
            fail(misfitMessage());
            return false;
        }
        ++m_record;
        row.number = m_record;
        row.cells.clear();
        QString field;
        int column = 1;
        int quoteLine = 0;
        State state = FieldStart;
        bool failed = false;
        const auto endField = [&] {
            if (!field.isEmpty()) {
                if (column > limit.columns) {
                    fail(Messages::tooManyColumns(path(), m_record, column));
                    failed = true;
                }
                row.cells.append(Cell{column, CellType::Text, withoutFormulaGuard(field), 0, {}, {}});
            }
            field.clear();
            ++column;
            state = FieldStart;
        };
        bool recordDone = false;
        while (!recordDone && !failed) {
            if (m_pos >= m_buffer.size() && !fill()) {
                if (cancelled())
                    return false;
                endField(); // end of file ends the last record, even inside an unclosed quote
                break;
            }
            const QChar c = m_buffer[m_pos++];
            const bool lineEnd = c == QLatin1Char('\n') || c == QLatin1Char('\r');
            if (c == QLatin1Char('\n'))
                ++m_line;
            switch (state) {
            case FieldStart:
            case Plain:
                if (c == QLatin1Char('"') && state == FieldStart) {
                    state = Quoted;
                    quoteLine = m_line;
                } else if (c == m_separator) {
                    endField();
                } else if (lineEnd) {
                    recordDone = true;
                } else {
                    field += c;
                    state = Plain;
                }
                break;
            case Quoted:
                if (c == QLatin1Char('"')) {
                    state = AfterQuote;
                } else {
                    field += c;
                    if (c == QLatin1Char('\n') && misfit > 0 && m_line >= misfit) {
                        fail(misfitMessage());
                        return false;
                    }
                }
                break;
            case AfterQuote:
                if (c == QLatin1Char('"')) {
                    field += c;
                    state = Quoted;
                } else if (c == m_separator) {
                    endField();
                } else if (lineEnd) {
                    recordDone = true;
                } else {
                    field += c; // text after the closing quote is kept rather than lost
                    state = Plain;
                }
                break;
            }
            // A quote never closed would take the rest of the file into one cell.
            if (field.size() > limit.cellChars) {
                if (state == Quoted)
                    fail(QStringLiteral("文件“%1”第%2行（文件的第%3行）%4列的引号没有配对：从这个引号起的文字超过了"
                                        "一个单元格的上限 %5 个字符，不能导入。请在表格软件中改正后再导入。")
                             .arg(QFileInfo(path()).fileName())
                             .arg(m_record)
                             .arg(quoteLine)
                             .arg(columnLetters(column))
                             .arg(limit.cellChars));
                else
                    fail(Messages::cellTooLong(path(), m_record, column));
                return false;
            }
            if (recordDone) {
                endField();
                if (c == QLatin1Char('\r')) {
                    if (m_pos >= m_buffer.size())
                        fill();
                    if (m_pos < m_buffer.size() && m_buffer[m_pos] == QLatin1Char('\n')) {
                        ++m_pos;
                        ++m_line;
                    }
                }
            }
        }
        if (failed || cancelled())
            return false;
        if (!row.cells.isEmpty())
            return withinLimits(row);
    }
}

} // namespace Import
