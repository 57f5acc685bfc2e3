/*
 * Holds a flock() on a hidden lock file beside a database and keeps a mark in its first byte while
 * the database is open. take opens or creates the file, locks it without waiting and reads the
 * last holder's mark. markOpen writes the mark and markClosed truncates it on a clean close.
 * release closes the descriptor, which drops the lock.
 */
#include "data/filelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char OpenMark = 'O';

} // namespace

FileLock::~FileLock()
{
    release();
}

QString FileLock::lockPath(const QString &databasePath)
{
    const QFileInfo info(databasePath);
    return info.absoluteDir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".lock"));
}

FileLock::Result FileLock::take(const QString &databasePath, QString *error)
{
    const QString path = QFileInfo(databasePath).absoluteFilePath();
    // Taking the same file again keeps the lock as it is, so uncleanEnd and created stay as the
    // first take set them.
    if (held() && m_path == path)
        return Result::Taken;
    release();
    const QByteArray name = QFile::encodeName(lockPath(path));
    bool created = false;
    int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL tells whether this call made the file, which releaseRefused relies on.
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        created = fd >= 0;
        if (fd < 0 && errno == EEXIST) // another program made it meanwhile
            fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    }
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(fd);
        if (why == EWOULDBLOCK)
            return Result::HeldElsewhere;
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(why));
        return Result::Failed;
    }
    char mark = 0;
    // An empty file, fresh or truncated by markClosed, yields no byte, so only a leftover mark
    // counts as an unclean end.
    m_uncleanEnd = ::pread(fd, &mark, 1, 0) == 1 && mark == OpenMark;
    m_fd = fd;
    m_path = path;
    m_created = created;
    return Result::Taken;
}

void FileLock::release()
{
    if (m_fd < 0)
        return;
    ::close(m_fd); // lets go of the lock
    m_fd = -1;
    m_path.clear();
    m_uncleanEnd = false;
    m_created = false;
}

void FileLock::releaseRefused()
{
    if (m_fd >= 0 && m_created)
        ::unlink(QFile::encodeName(lockPath(m_path)).constData());
    release();
}

void FileLock::markOpen()
{
    if (m_fd < 0)
        return;
    if (::pwrite(m_fd, &OpenMark, 1, 0) == 1)
        ::fdatasync(m_fd);
    m_created = false; // the database opened: the lock file belongs beside it from now on
}

void FileLock::markClosed()
{
    if (m_fd < 0)
        return;
    if (::ftruncate(m_fd, 0) == 0)
        ::fdatasync(m_fd);
    m_uncleanEnd = false;
}

QString FileLock::heldElsewhereMessage(const QString &databasePath)
{
    return QStringLiteral("数据库文件“%1”已经在本程序的另一个窗口中打开。请使用那个窗口；"
                          "同一个数据库文件同时只能由一个程序使用。")
        .arg(QDir::toNativeSeparators(QFileInfo(databasePath).absoluteFilePath()));
}
