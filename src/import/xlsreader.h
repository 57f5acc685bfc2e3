#pragma once

#include "import/sheetreader.h"

#include <QDataStream>
#include <QProcess>

namespace Import {

// An Excel 97-2003 workbook (.xls), read with FreeXL in the program zemvar-xls-reader (import/xlsbook.h),
// started with limits on its memory and processor time: a file that crashes or hangs the library ends that
// program, and the file is refused with a message. The format keeps a sheet to 65,536 rows; dates come as
// FreeXL recognises them from the cells' formats.
class XlsReader : public SheetReader {
public:
    static std::unique_ptr<SheetReader> open(const QString &path, QString *error, const ProgressFunction &progress = {});
    ~XlsReader() override;

    QStringList sheets() const override { return m_sheets; }
    bool selectSheet(int index) override;
    bool next(Row &row) override;

    // The reading program: in the program's own folder, or (for tests and benchmarks) in ZEMVAR_PROGRAM_DIR.
    static QString helperProgram();

private:
    explicit XlsReader(const QString &path) : SheetReader(path) {}
    // Starts the reading program and reads its first words; the status it gives, or -1 when it failed.
    int start(const QStringList &arguments);
    // Reads one whole message with read, waiting for the program as long as it runs.
    bool receive(const std::function<void(QDataStream &)> &read);
    void stop();

    QProcess m_process;
    QDataStream m_in;
    QStringList m_sheets;
    bool m_sheetDone = true;
    int m_rowsReceived = 0;
};

// Whether an OLE file is an encrypted Office document (an .xlsx saved with a password is one).
bool isEncryptedPackage(const QString &path);

} // namespace Import
