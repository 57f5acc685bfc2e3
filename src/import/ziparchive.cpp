#include "import/ziparchive.h"

#include <QFile>
#include <climits>
#include <unzip.h>

namespace Import {

ZipEntry::~ZipEntry()
{
    finish();
}

void ZipEntry::finish()
{
    if (!m_done && isOpen()) {
        unzCloseCurrentFile(m_zip);
        m_done = true;
    }
}

void ZipEntry::close()
{
    finish();
    QIODevice::close();
}

qint64 ZipEntry::readData(char *data, qint64 maxSize)
{
    if (m_done)
        return 0;
    const int n = unzReadCurrentFile(m_zip, data, unsigned(std::min<qint64>(maxSize, INT_MAX / 2)));
    if (n < 0) {
        m_failed = true;
        finish();
        return -1;
    }
    if (n == 0) {
        // The checksum is checked when the whole part has been read.
        m_failed = unzCloseCurrentFile(m_zip) != UNZ_OK;
        m_done = true;
    }
    return n;
}

ZipArchive::~ZipArchive()
{
    if (m_zip)
        unzClose(m_zip);
}

bool ZipArchive::open(const QString &path)
{
    m_zip = unzOpen64(QFile::encodeName(path).constData());
    return m_zip != nullptr;
}

std::unique_ptr<ZipEntry> ZipArchive::entry(const QString &name)
{
    if (!m_zip || unzLocateFile(m_zip, name.toUtf8().constData(), 2) != UNZ_OK || unzOpenCurrentFile(m_zip) != UNZ_OK)
        return nullptr;
    auto entry = std::make_unique<ZipEntry>(m_zip);
    entry->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return entry;
}

} // namespace Import
