#pragma once

#include "import/sheetreader.h"

#include <QFile>
#include <QStringDecoder>

namespace Import {

// A CSV file as one sheet: UTF-8 (with or without a byte-order mark) or GB18030 as older Chinese spreadsheet
// programs write it; comma, semicolon or tab between fields; RFC 4180 quoting; CRLF or LF line ends. Every
// cell is text: the import decides what it means. The apostrophe the program's own export puts before a text
// beginning with =, +, -, @ is taken off again. Control characters are handed on as they stand; a NUL byte
// anywhere makes the whole file refused, as no text file holds one.
class CsvReader : public SheetReader {
public:
    static std::unique_ptr<SheetReader> open(const QString &path, QString *error, const ProgressFunction &progress = {});

    QStringList sheets() const override;
    bool selectSheet(int index) override;
    bool next(Row &row) override;

    enum class Encoding { Utf8, Gb18030 };
    // The encoding is decided from the whole file: of the lines holding anything but ASCII, the encoding
    // most of them are valid in (UTF-8 when as many are valid in each, or when there are none).
    Encoding encoding() const { return m_encoding; }
    // Reads the file in another encoding from now on (the user's choice); the sheet starts again.
    bool setEncoding(Encoding encoding);
    // The first line (1-based, counted by line feeds) that does not fit the encoding, or 0: for UTF-8 a line
    // that is not valid UTF-8, for GB18030 one that is not valid GB18030 or is valid UTF-8 with other than
    // ASCII in it. The reading stops there, saying so, rather than take the line garbled.
    int firstMisfit(Encoding encoding) const { return encoding == Encoding::Utf8 ? m_misfitUtf8 : m_misfitGb18030; }
    static QString encodingName(Encoding encoding);
    QChar separator() const { return m_separator; }

private:
    explicit CsvReader(const QString &path) : SheetReader(path) {}
    bool scan();
    bool rewind();
    bool fill(); // more decoded text into m_buffer; false at the end of the file
    QChar detectSeparator(const QString &start) const;
    QString misfitMessage() const;

    QFile m_file;
    Encoding m_encoding = Encoding::Utf8;
    int m_misfitUtf8 = 0;
    int m_misfitGb18030 = 0;
    QChar m_separator = QLatin1Char(',');
    QStringDecoder m_decoder;
    QString m_buffer;
    qsizetype m_pos = 0;
    bool m_atEnd = false;
    int m_record = 0;
    int m_line = 1; // the line of the next character
};

} // namespace Import
