/*
 * Writes a minimal spreadsheet package with one sheet to a zip file, for tests of hostile input.
 * Each entry is deflated straight into the archive as it is written. The sheet's XML is written as
 * sheetStart, then middle repeat times, then sheetEnd, so only one copy of middle is ever held in
 * memory. A shared-strings part and its relationship are added only when sharedStrings is
 * non-empty.
 */
#pragma once

// Workbooks made part by part for the readers' hostile cases (tests and the hostile-file benchmark): a
// package of one sheet whose XML is given as a start, a middle written repeat times and an end, so that a
// part of any size is made without holding it.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <zip.h>

namespace CraftedWorkbook {

inline const QByteArray SheetOpen =
    "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
inline const QByteArray SheetClose = "</sheetData></worksheet>";

inline bool write(const QString &path, const QByteArray &sheetStart, const QByteArray &middle, qint64 repeat,
                  const QByteArray &sheetEnd, const QByteArray &sharedStrings = {})
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    // Opens an entry at deflate level 6, runs fill, then closes the entry. Once ok turns false, no
    // later entry is opened or closed and fill is skipped, so the first failing zip call stops
    // every write after it.
    const auto part = [&](const char *name, const std::function<void()> &fill) {
        ok = ok && zipOpenNewFileInZip64(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 1) == ZIP_OK;
        if (ok)
            fill();
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    };
    const auto put = [&](const QByteArray &bytes) {
        ok = ok && zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())) == ZIP_OK;
    };
    const QByteArray relsOpen = "<?xml version=\"1.0\"?><Relationships "
                                "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    const QByteArray type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    part("[Content_Types].xml", [&] {
        put("<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    });
    part("_rels/.rels", [&] {
        put(relsOpen + "<Relationship Id=\"rId1\" Type=\"" + type + "officeDocument\" Target=\"xl/workbook.xml\"/>"
            + "</Relationships>");
    });
    part("xl/workbook.xml", [&] {
        put("<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<sheets><sheet name=\"记录\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    });
    part("xl/_rels/workbook.xml.rels", [&] {
        QByteArray rels = relsOpen + "<Relationship Id=\"rId1\" Type=\"" + type + "worksheet\" Target=\"worksheets/sheet1.xml\"/>";
        // Without shared strings the workbook has only rId1, and no sharedStrings.xml entry is
        // written below.
        if (!sharedStrings.isEmpty())
            rels += "<Relationship Id=\"rId2\" Type=\"" + type + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
        put(rels + "</Relationships>");
    });
    if (!sharedStrings.isEmpty())
        part("xl/sharedStrings.xml", [&] { put(sharedStrings); });
    part("xl/worksheets/sheet1.xml", [&] {
        put(sheetStart);
        // A failed write ends the loop early. A 20-byte middle repeated 1,000,000 times yields
        // about 20 MB of uncompressed sheet XML from a 20-byte buffer.
        for (qint64 i = 0; i < repeat && ok; ++i)
            put(middle);
        put(sheetEnd);
    });
    // zipClose runs even after a failure, so the handle is always released; the result is true
    // only if the close and every earlier step succeeded.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

} // namespace CraftedWorkbook
