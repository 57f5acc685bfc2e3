#pragma once

#include "import/sheetreader.h"
#include "import/values.h"
#include "import/ziparchive.h"

#include <QXmlStreamReader>
#include <memory>

namespace Import {

// An .xlsx workbook (Excel, WPS and the program's own statistics export): the sheet's XML is read as a
// stream straight out of the archive, so a sheet of any length takes the same memory. Shared strings and
// styles are read once when the workbook is opened; numbers whose cell style is a date format become dates.
class XlsxReader : public SheetReader {
public:
    static std::unique_ptr<SheetReader> open(const QString &path, QString *error, const ProgressFunction &progress = {});
    ~XlsxReader() override;

    QStringList sheets() const override;
    bool selectSheet(int index) override;
    bool next(Row &row) override;
    QList<MergedRange> mergedRanges() const override;

    Values::DateSystem dateSystem() const { return m_dateSystem; }

    // What a number format shows a number as: Number, Date, DateTime or Time. Built-in formats by their id
    // (custom code empty), custom ones by their code: y, m, d, h or s outside quotes and brackets make a date.
    static CellType formatKind(int id, const QString &code);

private:
    explicit XlsxReader(const QString &path);
    bool readStructure();
    QList<QPair<QString, QString>> relationships(const QString &part, const QString &type);
    bool readSharedStrings(const QString &part);
    bool readStyles(const QString &part);
    static bool readMergedRanges(ZipArchive &zip, const QString &part, QList<MergedRange> *merged);
    bool readCell(Cell &cell, const QXmlStreamAttributes &attributes);
    // Why a part could not be read: the limit it passed, or damaged.
    QString partFault(const ZipEntry &part) const;
    void numberCell(Cell &cell, double value, int style) const;

    struct Sheet {
        QString name;
        QString part;
    };
    ZipArchive m_zip;
    QList<Sheet> m_sheets;
    QStringList m_strings;
    QList<CellType> m_styleKinds; // by cell style (xf) index
    Values::DateSystem m_dateSystem = Values::DateSystem::From1900;
    std::unique_ptr<ZipEntry> m_sheetFile;
    QXmlStreamReader m_xml;
    QString m_sheetPart;
    // Found when first asked for: most readers never ask, and the search inflates the whole sheet.
    mutable QList<MergedRange> m_merged;
    mutable bool m_mergedKnown = false;
    int m_lastRow = 0;
    int m_rowElements = 0;
    bool m_sheetDone = true;
};

} // namespace Import
