/*
 * Reads the parts of a zip package through minizip's unz functions. ZipArchive::entry finds a part
 * by name, opens it as the archive's current file and wraps it in a ZipEntry, an unbuffered,
 * sequential, read-only QIODevice. Every read inflates bytes with unzReadCurrentFile and passes
 * them through watch, a byte lexer that stops the part when a limit from limits() is passed or a
 * declaration appears. All entries share the one archive handle and its single current file, so a
 * part has to be finished before the next is opened.
 */
#include "import/ziparchive.h"

#include "import/sheetreader.h"

#include <QFile>
#include <climits>
#include <cstring>
#include <unzip.h>

namespace Import {

ZipEntry::ZipEntry(void *zip, const QString &name, qint64 inflatedSize)
    : m_zip(zip), m_name(name), m_inflatedSize(inflatedSize)
{
}

ZipEntry::~ZipEntry()
{
    // Closes minizip's current file when the reader stopped before the end, so the archive can
    // open another part.
    finish();
}

void ZipEntry::finish()
{
    // m_done stops a second unzCloseCurrentFile; isOpen is false for an entry never opened, and
    // then minizip holds no current file for it.
    if (!m_done && isOpen()) {
        unzCloseCurrentFile(m_zip);
        m_done = true;
    }
}

void ZipEntry::close()
{
    finish();
    // The order matters: QIODevice::close clears the open mode, after which finish would see
    // isOpen false and leave the current file open.
    QIODevice::close();
}

qint64 ZipEntry::readData(char *data, qint64 maxSize)
{
    // After the end or a fault, a clean end reads as 0 and a fault as -1, so the XML reader stops
    // with an error rather than a short document.
    if (m_done)
        return m_fault == Fault::None ? 0 : -1;
    // unzReadCurrentFile takes an unsigned length and returns an int count, so a request is capped
    // well inside int range.
    const int n = unzReadCurrentFile(m_zip, data, unsigned(std::min<qint64>(maxSize, INT_MAX / 2)));
    if (n < 0) {
        m_fault = Fault::Damaged;
        finish();
        return -1;
    }
    // Zero bytes is the end of the part, and the close is where minizip reports a checksum
    // mismatch.
    if (n == 0) {
        // The checksum is checked when the whole part has been read.
        if (unzCloseCurrentFile(m_zip) != UNZ_OK)
            m_fault = Fault::Damaged;
        m_done = true;
        return m_fault == Fault::None ? 0 : -1;
    }
    // watch has already set the fault; the current file is closed at once.
    if (!watch(data, n)) {
        finish();
        return -1;
    }
    return n;
}

// A small lexer over the bytes: it knows where tags, texts, comments and character data begin and end, which
// is all the limits need, and never holds more than a few bytes.
bool ZipEntry::watch(const char *data, qint64 size)
{
    // m_inflated counts the bytes actually inflated, not the size the archive claims, so a lying
    // directory entry cannot raise the limit.
    const Limits &limit = limits();
    m_inflated += size;
    if (m_inflated > limit.partBytes) {
        m_fault = Fault::TooLarge;
        return false;
    }
    for (qint64 i = 0; i < size; ++i) {
        // m_run is reset only at a '<', so a tag and the text after it share one markupBytes
        // budget until the next tag opens.
        if (m_lex == Lex::Text) {
            // Text runs to the next '<': skipped in one step, only its length counts.
            const void *open = std::memchr(data + i, '<', size_t(size - i));
            const qint64 end = open ? static_cast<const char *>(open) - data : size;
            m_run += end - i;
            if (m_run > limit.markupBytes) {
                m_fault = Fault::MarkupTooLong;
                return false;
            }
            if (end == size) {
                // The last byte is kept for the look-back checks when the text runs past the
                // buffer's end.
                m_previous = size > 0 ? data[size - 1] : m_previous;
                break;
            }
            // The '<' itself falls through to the switch, which starts the Open state and resets
            // the run to 1.
            i = end;
        }
        const char b = data[i];
        if (++m_run > limit.markupBytes) {
            m_fault = Fault::MarkupTooLong;
            return false;
        }
        switch (m_lex) {
        case Lex::Text:
            if (b == '<') {
                m_lex = Lex::Open;
                m_run = 1;
            }
            break;
        case Lex::Open:
            if (b == '/') {
                m_lex = Lex::EndTag;
            } else if (b == '?') {
                m_lex = Lex::Instruction;
            } else if (b == '!') {
                m_lex = Lex::Bang;
                m_bang.clear();
            } else {
                m_lex = Lex::StartTag;
                m_quote = 0;
            }
            break;
        case Lex::StartTag:
            if (m_quote) {
                if (b == m_quote)
                    m_quote = 0;
            } else if (b == '"' || b == '\'') {
                m_quote = b;
            } else if (b == '>') {
                // A self-closing tag adds no depth: for <c r="A1"/> the byte before '>' is '/',
                // while <row> raises the depth by one.
                if (m_previous != '/' && ++m_depth > limit.depth) {
                    m_fault = Fault::TooDeep;
                    return false;
                }
                m_lex = Lex::Text;
            }
            break;
        case Lex::EndTag:
            if (b == '>') {
                --m_depth;
                m_lex = Lex::Text;
            }
            break;
        // Bytes after "<!" collect until they spell "--" or "[CDATA["; "<!D" fails at once,
        // because "D" begins neither.
        case Lex::Bang: {
            static const QByteArray comment = "--";
            static const QByteArray cdata = "[CDATA[";
            m_bang += b;
            if (m_bang == comment) {
                m_lex = Lex::Comment;
                // Clearing the look-back bytes and skipping their update means the opener's own
                // dashes cannot close the comment: "<!-->" stays inside it.
                m_previous = m_beforePrevious = 0;
                continue;
            }
            if (m_bang == cdata) {
                m_lex = Lex::CData;
                m_previous = m_beforePrevious = 0;
                continue;
            }
            // <!DOCTYPE, <!ENTITY and the like.
            if (!comment.startsWith(m_bang) && !cdata.startsWith(m_bang)) {
                m_fault = Fault::Declaration;
                return false;
            }
            break;
        }
        case Lex::Comment:
            if (b == '>' && m_previous == '-' && m_beforePrevious == '-')
                m_lex = Lex::Text;
            break;
        case Lex::CData:
            if (b == '>' && m_previous == ']' && m_beforePrevious == ']')
                m_lex = Lex::Text;
            break;
        case Lex::Instruction:
            if (b == '>' && m_previous == '?')
                m_lex = Lex::Text;
            break;
        }
        m_beforePrevious = m_previous;
        m_previous = b;
    }
    return true;
}

ZipArchive::~ZipArchive()
{
    if (m_zip)
        unzClose(m_zip);
}

bool ZipArchive::open(const QString &path)
{
    // QFile::encodeName gives the path in the local 8-bit file name encoding that unzOpen64
    // expects.
    m_zip = unzOpen64(QFile::encodeName(path).constData());
    return m_zip != nullptr;
}

std::unique_ptr<ZipEntry> ZipArchive::entry(const QString &name)
{
    unz_file_info64 info{};
    // A case sensitivity of 2 makes minizip ignore letter case when matching the name.
    if (!m_zip || unzLocateFile(m_zip, name.toUtf8().constData(), 2) != UNZ_OK
        || unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK
        || unzOpenCurrentFile(m_zip) != UNZ_OK)
        return nullptr;
    auto entry = std::make_unique<ZipEntry>(m_zip, name, qint64(info.uncompressed_size));
    // Unbuffered: QIODevice keeps no read-ahead of its own, so bytes reach the reader just as
    // readData and watch pass them.
    entry->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return entry;
}

} // namespace Import
