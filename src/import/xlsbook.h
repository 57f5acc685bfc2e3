#pragma once

#include <QString>

class QIODevice;

// The reading of an Excel 97-2003 workbook with FreeXL, done in a program of its own (zemvar-xls-reader): a
// damaged file can make FreeXL crash, and that must not take the record book with it. The program writes
// what it read to its output in the form below; Import::XlsReader starts it and reads that.
namespace Import::XlsBook {

// What the program's output begins with, so that nothing else is taken for it.
constexpr qint32 Magic = 0x5a584c53;

enum Status : qint32 { Ok = 0, NotFound = 1, Password = 2, NotAWorkbook = 3, Damaged = 4 };

// Row markers in a sheet's output: a row number (1-based) begins a row; these end the sheet.
constexpr qint32 EndOfSheet = 0;
constexpr qint32 Failed = -1;

// sheet < 0: Magic, the status, then (when Ok) the sheet names. sheet >= 0: Magic, the status, then (when Ok)
// each row with something in it (number, cell count, and per cell its column, type, number, text, date and
// time), then EndOfSheet, or Failed where FreeXL could not read a cell. Returns the program's exit code.
int serve(const QString &path, int sheet, QIODevice &out);

} // namespace Import::XlsBook
