/*
 * XlsReader reads a workbook through the reading program rather than in this process. open starts
 * it to learn the sheet names, selectSheet starts it again for one sheet, and next reads that
 * sheet's rows one message at a time. Every message goes through receive, which waits on the
 * program and reports progress. It takes an end of the program before a whole message for a
 * damaged file. start calls stop first, so a reader never has two programs running.
 */
#include "import/xlsreader.h"

#include "import/xlsbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/resource.h>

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
        // carry keeps the last 28 bytes searched, so a name split across two 1 MB chunks is still
        // found whole in the next window.
        const QByteArray window = carry + chunk;
        if (window.contains(name))
            return true;
        carry = window.right(name.size());
    }
}

QString XlsReader::helperProgram()
{
    const QString name = QStringLiteral("zemvar-xls-reader");
    const QString own = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    if (QFileInfo(own).isExecutable())
        return own;
    const QString folder = qEnvironmentVariable("ZEMVAR_PROGRAM_DIR");
    if (!folder.isEmpty() && QFileInfo(QDir(folder).filePath(name)).isExecutable())
        return QDir(folder).filePath(name);
    // When neither is executable the own path is still given, so start's message names where the
    // program was looked for.
    return own;
}

std::unique_ptr<SheetReader> XlsReader::open(const QString &path, QString *error, const ProgressFunction &progress)
{
    std::unique_ptr<XlsReader> reader(new XlsReader(path));
    reader->setProgress(progress);
    // The names follow the status only when it is Ok; when receive fails it has already set the
    // error.
    const int status = reader->start({QStringLiteral("--sheets"), path});
    QStringList names;
    if (status == XlsBook::Ok && !reader->receive([&](QDataStream &in) { in >> names; })) {
        *error = reader->error();
        return nullptr;
    }
    reader->stop();
    switch (status) {
    case XlsBook::Ok:
        break;
    case XlsBook::NotFound:
        *error = Messages::missing(path);
        return nullptr;
    case XlsBook::Password:
        *error = Messages::passwordProtected(path);
        return nullptr;
    case XlsBook::NotAWorkbook:
        *error = isEncryptedPackage(path) ? Messages::passwordProtected(path) : Messages::notAWorkbook(path);
        return nullptr;
    case XlsBook::Damaged:
        *error = isEncryptedPackage(path) ? Messages::passwordProtected(path) : Messages::damaged(path);
        return nullptr;
    default:
        *error = reader->error();
        return nullptr;
    }
    if (names.isEmpty()) {
        *error = Messages::notAWorkbook(path);
        return nullptr;
    }
    reader->m_sheets = names;
    return reader;
}

XlsReader::~XlsReader()
{
    stop();
}

void XlsReader::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        // The wait makes sure the program has ended before another is started or the reader is
        // gone.
        m_process.waitForFinished();
    }
    m_sheetDone = true;
}

int XlsReader::start(const QStringList &arguments)
{
    stop();
    const QString program = helperProgram();
    if (!QFileInfo(program).isExecutable()) {
        fail(QStringLiteral("找不到读取 .xls 文件的程序“%1”，无法读取文件“%2”。请重新安装本程序，或把文件另存为 .xlsx 后再导入。")
                 .arg(QDir::toNativeSeparators(program), QFileInfo(path()).fileName()));
        return -1;
    }
    const Limits &limit = limits();
    const rlim_t memory = rlim_t(limit.helperMemory);
    const rlim_t seconds = rlim_t(limit.helperSeconds);
    // The modifier runs in the child before the program starts, so only the program is bound: a
    // cap on address space and on CPU time, and no core file when it crashes.
    m_process.setChildProcessModifier([memory, seconds] {
        const rlimit asLimit{memory, memory};
        const rlimit cpuLimit{seconds, seconds};
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_AS, &asLimit);
        setrlimit(RLIMIT_CPU, &cpuLimit);
        setrlimit(RLIMIT_CORE, &noCore);
    });
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.start(program, arguments, QIODevice::ReadOnly);
    if (!m_process.waitForStarted()) {
        fail(damaged());
        return -1;
    }
    m_in.setDevice(&m_process);
    m_in.setVersion(QDataStream::Qt_6_0);
    // An error state left by the last program's stream would make every later read fail.
    m_in.resetStatus();
    m_rowsReceived = 0;
    qint32 magic = 0;
    qint32 status = -1;
    if (!receive([&](QDataStream &in) { in >> magic >> status; }))
        return -1;
    if (magic != XlsBook::Magic) {
        fail(damaged());
        return -1;
    }
    return status;
}

bool XlsReader::receive(const std::function<void(QDataStream &)> &read)
{
    for (;;) {
        m_in.startTransaction();
        read(m_in);
        // commitTransaction rewinds to the start of the message when the bytes so far end inside
        // it, and the whole message is read again once more has come.
        if (m_in.commitTransaction())
            return true;
        // Bytes already received are still read after the program ends, because a commit is tried
        // first. ReadCorruptData is what next sets for an impossible cell count.
        if (m_in.status() == QDataStream::ReadCorruptData || m_process.state() == QProcess::NotRunning) {
            // The program ended (crashed, ran out of memory or time) before it said all: the file is bad.
            const bool running = m_process.state() != QProcess::NotRunning;
            stop();
            // A program that ended after a cancel is not called damaged.
            if (running || !cancelled())
                fail(damaged());
            return false;
        }
        // Waits at most 100 ms, so progress is reported and a cancel is seen even while the
        // program is slow.
        m_process.waitForReadyRead(100);
        if (!report(m_rowsReceived, 0)) {
            stop();
            return false;
        }
    }
}

bool XlsReader::selectSheet(int index)
{
    clearError();
    stop();
    if (index < 0 || index >= m_sheets.size()) {
        fail(Messages::noSuchSheet(index));
        return false;
    }
    const int status = start({QStringLiteral("--sheet"), QString::number(index), path()});
    if (status != XlsBook::Ok) {
        stop();
        // A status other than Ok comes with no error of its own, unlike the -1 from start.
        if (error().isEmpty() && !cancelled())
            fail(damaged());
        return false;
    }
    m_sheetDone = false;
    return true;
}

bool XlsReader::next(Row &row)
{
    if (m_sheetDone)
        return false;
    qint32 number = 0;
    QList<Cell> cells;
    const bool received = receive([&](QDataStream &in) {
        cells.clear();
        in >> number;
        // A marker rather than a row: EndOfSheet and Failed carry nothing more.
        if (number <= 0)
            return;
        qint32 count = 0;
        in >> count;
        // A row of an .xls has at most 256 cells; anything else is not the program speaking.
        if (count < 0 || count > 256) {
            // Marks the stream corrupt so that receive stops the program rather than waiting for
            // cells that never end.
            in.setStatus(QDataStream::ReadCorruptData);
            return;
        }
        // Stops at the first short read; the transaction then fails and the row is read again
        // whole.
        for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            Cell cell;
            qint32 column = 0, type = 0;
            in >> column >> type >> cell.number >> cell.text >> cell.date >> cell.time;
            cell.column = column;
            cell.type = CellType(type);
            cells << cell;
        }
    });
    if (!received) {
        m_sheetDone = true;
        return false;
    }
    if (number == XlsBook::EndOfSheet) {
        m_sheetDone = true;
        // Everything was said: whatever the program does while it closes the file changes nothing.
        stop();
        return false;
    }
    // Failed: the program could not read a cell.
    if (number < 0) {
        stop();
        fail(damaged());
        return false;
    }
    ++m_rowsReceived;
    row.number = number;
    row.cells = cells;
    if (m_rowsReceived % 256 == 0 && !report(m_rowsReceived, 0)) {
        stop();
        return false;
    }
    if (!withinLimits(row)) {
        stop();
        return false;
    }
    return true;
}

} // namespace Import
