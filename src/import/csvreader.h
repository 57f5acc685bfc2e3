#pragma once

#include "import/sheetreader.h"

#include <QFile>
#include <QStringDecoder>

namespace Import {

// A CSV file as one sheet: UTF-8 (with or without a byte-order mark) or, when the bytes are not valid UTF-8,
// GB18030 as older Chinese spreadsheet programs write it; comma, semicolon or tab between fields; RFC 4180
// quoting; CRLF or LF line ends. Every cell is text: the import decides what it means. The apostrophe the
// program's own export puts before a text beginning with =, +, -, @ is taken off again.
class CsvReader : public SheetReader {
public:
    static std::unique_ptr<SheetReader> open(const QString &path, QString *error);

    QStringList sheets() const override;
    bool selectSheet(int index) override;
    bool next(Row &row) override;

    enum class Encoding { Utf8, Gb18030 };
    Encoding encoding() const { return m_encoding; }
    QChar separator() const { return m_separator; }

private:
    explicit CsvReader(const QString &path) : SheetReader(path) {}
    bool rewind();
    bool fill(); // more decoded text into m_buffer; false at the end of the file
    QChar detectSeparator(const QString &start) const;

    QFile m_file;
    Encoding m_encoding = Encoding::Utf8;
    QChar m_separator = QLatin1Char(',');
    QStringDecoder m_decoder;
    QString m_buffer;
    qsizetype m_pos = 0;
    bool m_atEnd = false;
    int m_record = 0;
};

} // namespace Import
