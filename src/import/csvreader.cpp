#include "import/csvreader.h"

#include <QFileInfo>

namespace Import {
namespace {

constexpr qint64 ChunkSize = 64 * 1024;

// The program's own export writes an apostrophe before a text a spreadsheet program would run as a formula.
QString withoutFormulaGuard(QString field)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (field.size() > 1 && field[0] == QLatin1Char('\'') && formulaStarts.contains(field[1]))
        field.remove(0, 1);
    return field;
}

} // namespace

std::unique_ptr<SheetReader> CsvReader::open(const QString &path, QString *error)
{
    std::unique_ptr<CsvReader> reader(new CsvReader(path));
    reader->m_file.setFileName(path);
    if (!reader->m_file.open(QIODevice::ReadOnly)) {
        *error = Messages::unreadable(path);
        return nullptr;
    }
    // A text file has no NUL bytes; anything with them is some other kind of file under a text name.
    const QByteArray start = reader->m_file.read(ChunkSize);
    if (start.contains('\0')) {
        *error = Messages::notAWorkbook(path);
        return nullptr;
    }
    // Valid UTF-8 all through is UTF-8; anything else is taken for GB18030, which every byte sequence
    // older Chinese programs write is. The check reads the file once, a chunk at a time.
    QStringDecoder utf8(QStringDecoder::Utf8);
    reader->m_file.seek(0);
    while (!reader->m_file.atEnd() && !utf8.hasError()) {
        const QByteArray chunk = reader->m_file.read(ChunkSize);
        if (chunk.isEmpty())
            break;
        const QString ignored = utf8.decode(chunk);
    }
    reader->m_encoding = utf8.hasError() ? Encoding::Gb18030 : Encoding::Utf8;
    if (!reader->rewind()) {
        *error = reader->error();
        return nullptr;
    }
    const qsizetype sampleEnd = std::min<qsizetype>(reader->m_buffer.size(), 16 * 1024);
    reader->m_separator = reader->detectSeparator(reader->m_buffer.left(sampleEnd));
    return reader;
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
    for (;;) {
        if (m_pos >= m_buffer.size() && !fill())
            return false;
        ++m_record;
        row.number = m_record;
        row.cells.clear();
        QString field;
        int column = 1;
        State state = FieldStart;
        const auto endField = [&] {
            if (!field.isEmpty())
                row.cells.append(Cell{column, CellType::Text, withoutFormulaGuard(field), 0, {}, {}});
            field.clear();
            ++column;
            state = FieldStart;
        };
        bool recordDone = false;
        while (!recordDone) {
            if (m_pos >= m_buffer.size() && !fill()) {
                endField(); // end of file ends the last record, even inside an unclosed quote
                break;
            }
            const QChar c = m_buffer[m_pos++];
            const bool lineEnd = c == QLatin1Char('\n') || c == QLatin1Char('\r');
            switch (state) {
            case FieldStart:
            case Plain:
                if (c == QLatin1Char('"') && state == FieldStart) {
                    state = Quoted;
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
                if (c == QLatin1Char('"'))
                    state = AfterQuote;
                else
                    field += c;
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
            if (recordDone) {
                endField();
                if (c == QLatin1Char('\r')) {
                    if (m_pos >= m_buffer.size())
                        fill();
                    if (m_pos < m_buffer.size() && m_buffer[m_pos] == QLatin1Char('\n'))
                        ++m_pos;
                }
            }
        }
        if (!row.cells.isEmpty())
            return true;
    }
}

} // namespace Import
