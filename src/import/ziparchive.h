#pragma once

#include <QIODevice>
#include <QString>
#include <memory>

// The parts of an .xlsx package, read through the system's minizip: the same library libxlsxwriter writes
// the program's workbooks with, so only one copy of its functions is ever loaded. One part is open at a time.
namespace Import {

class ZipEntry : public QIODevice {
public:
    explicit ZipEntry(void *zip) : m_zip(zip) {}
    ~ZipEntry() override;
    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_done && QIODevice::bytesAvailable() == 0; }
    void close() override;
    // A read failed or the inflated bytes did not match the archive's checksum.
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    void finish();
    void *m_zip;
    bool m_done = false;
    bool m_failed = false;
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
