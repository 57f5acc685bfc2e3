#pragma once

#include <QIODevice>
#include <QString>
#include <memory>

// The parts of an .xlsx package, read through the system's minizip: the same library libxlsxwriter writes
// the program's workbooks with, so only one copy of its functions is ever loaded. One part is open at a time.
namespace Import {

// A part as it inflates. Every part of a workbook is XML, and the bytes are watched on their way to the XML
// reader, so that a crafted part is stopped before it is held: what a part may inflate to, how long one tag
// or one text between tags may be, how deep elements may go (limits()), and no document type declaration
// at all (a workbook has none; its entities could be made to expand without end).
class ZipEntry : public QIODevice {
public:
    enum class Fault { None, Damaged, TooLarge, MarkupTooLong, TooDeep, Declaration };

    ZipEntry(void *zip, const QString &name, qint64 inflatedSize);
    ~ZipEntry() override;
    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_done && QIODevice::bytesAvailable() == 0; }
    void close() override;
    // A read failed, the inflated bytes did not match the archive's checksum, or a limit was passed.
    bool failed() const { return m_fault != Fault::None; }
    Fault fault() const { return m_fault; }
    QString name() const { return m_name; }
    // The size the archive gives for the part, and the bytes inflated so far.
    qint64 inflatedSize() const { return m_inflatedSize; }
    qint64 inflated() const { return m_inflated; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    enum class Lex : quint8 { Text, Open, StartTag, EndTag, Bang, Comment, CData, Instruction };
    void finish();
    bool watch(const char *data, qint64 size);

    void *m_zip;
    QString m_name;
    qint64 m_inflatedSize = 0;
    qint64 m_inflated = 0;
    bool m_done = false;
    Fault m_fault = Fault::None;
    // Where the watch stands in the markup.
    Lex m_lex = Lex::Text;
    qint64 m_run = 0;
    int m_depth = 0;
    char m_quote = 0;
    char m_previous = 0;
    char m_beforePrevious = 0;
    QByteArray m_bang;
};

class ZipArchive {
public:
    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    bool open(const QString &path);
    // The part under that name (any letter case), open for reading; nothing when it is missing or unreadable.
    std::unique_ptr<ZipEntry> entry(const QString &name);

private:
    void *m_zip = nullptr;
};

} // namespace Import
