// zemvar-xls-reader: reads an Excel 97-2003 workbook for the record book's import and writes what it read to
// its output (Import::XlsBook). The record book starts it with limits on its memory and processor time, so
// a file that makes the reading library crash or loop ends this program, not the record book.
//   zemvar-xls-reader --sheets FILE      the sheets' names
//   zemvar-xls-reader --sheet N FILE     the rows of sheet N (0-based)
#include "import/xlsbook.h"

#include <QFile>
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    int sheet = -2;
    if (argc == 3 && std::strcmp(argv[1], "--sheets") == 0)
        sheet = -1;
    else if (argc == 4 && std::strcmp(argv[1], "--sheet") == 0)
        sheet = QByteArray(argv[2]).toInt();
    if (sheet < -1) {
        std::fputs("usage: zemvar-xls-reader --sheets FILE | --sheet N FILE\n", stderr);
        return 2;
    }
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 1;
    const int code = Import::XlsBook::serve(QFile::decodeName(argv[argc - 1]), sheet, out);
    out.flush();
    return code;
}
