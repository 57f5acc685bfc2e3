#pragma once

#include "import/sheetreader.h"

namespace Import {

// An Excel 97-2003 workbook (.xls), read with FreeXL. The format keeps a sheet to 65,536 rows, and FreeXL
// holds the file while it is open; dates come as FreeXL recognises them from the cells' formats.
class XlsReader : public SheetReader {
public:
    static std::unique_ptr<SheetReader> open(const QString &path, QString *error);
    ~XlsReader() override;

    QStringList sheets() const override { return m_sheets; }
    bool selectSheet(int index) override;
    bool next(Row &row) override;

private:
    explicit XlsReader(const QString &path) : SheetReader(path) {}

    const void *m_handle = nullptr;
    QStringList m_sheets;
    bool m_1904 = false;
    unsigned int m_rows = 0;
    unsigned short m_columns = 0;
    unsigned int m_nextRow = 0;
};

// Whether an OLE file is an encrypted Office document (an .xlsx saved with a password is one).
bool isEncryptedPackage(const QString &path);

} // namespace Import
