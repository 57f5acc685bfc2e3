// Hostile files at full size against the import's readers: an entity used 400,000 times, a gibibyte of
// blanks, one cell of a gibibyte, ten million nested elements, a million CSV rows, a CSV line of a million
// fields and a quote never closed over 300 MB. Each is made in a temporary folder, read to the end or to its
// refusal, and printed with the time it took, the peak memory while it was read and the reader's message.
// The readers must refuse each one and stay far below 300 MB. Exits 2 when one is read without a word or the
// memory passes 300 MB.
#include "benchtiming.h"
#include "craftedworkbook.h"
#include "import/sheetreader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

struct Outcome {
    double seconds = 0;
    double peak = 0;
    QString message;
};

Outcome readWhole(const QString &path)
{
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    Outcome outcome;
    auto reader = Import::SheetReader::open(path, &outcome.message);
    if (reader && reader->selectSheet(0)) {
        qint64 rows = 0;
        if (!reader->forEachRow([&](const Import::Row &) { return ++rows > 0; }))
            outcome.message = reader->error();
    } else if (reader) {
        outcome.message = reader->error();
    }
    outcome.seconds = timer.nsecsElapsed() / 1e9;
    outcome.peak = peakMb();
    return outcome;
}

bool writeRepeated(const QString &path, const QByteArray &start, const QByteArray &middle, qint64 repeat,
                   const QByteArray &end)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(start);
    for (qint64 i = 0; i < repeat; ++i)
        file.write(middle);
    file.write(end);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    using CraftedWorkbook::SheetClose;
    using CraftedWorkbook::SheetOpen;
    struct Case {
        const char *name;
        QString path;
        std::function<bool(const QString &)> make;
    };
    const QList<Case> cases{
        {"entity used 400,000 times", dir.filePath("entity.xlsx"),
         [&](const QString &path) {
             return CraftedWorkbook::write(path,
                                           "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY e \"" + QByteArray(4000, 'x')
                                               + "\">]><worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>",
                                           "&e;", 400000, "</t></is></c></row>" + SheetClose);
         }},
        {"1 GiB of blanks", dir.filePath("blanks.xlsx"),
         [&](const QString &path) {
             return CraftedWorkbook::write(path, SheetOpen, QByteArray(1024 * 1024, ' '), 1024, SheetClose);
         }},
        {"one cell of 1 GiB", dir.filePath("cell.xlsx"),
         [&](const QString &path) {
             return CraftedWorkbook::write(path, SheetOpen + "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>",
                                           QByteArray(1024 * 1024, 'a'), 1024, "</t></is></c></row>" + SheetClose);
         }},
        {"10 million nested elements", dir.filePath("nested.xlsx"),
         [&](const QString &path) {
             return CraftedWorkbook::write(path, SheetOpen, QByteArray("<x>").repeated(1000), 10000, SheetClose);
         }},
        {"1 million CSV rows", dir.filePath("rows.csv"),
         [&](const QString &path) {
             return writeRepeated(path, "日期,园地名称,数量\n", "2024-03-01,东园,12.5\n", 1000000, {});
         }},
        {"a CSV line of 1 million fields", dir.filePath("wide.csv"),
         [&](const QString &path) { return writeRepeated(path, "园地名称", ",x", 1000000, "\n"); }},
        {"an unclosed quote over 60 MB", dir.filePath("quote.csv"),
         [&](const QString &path) {
             return writeRepeated(path, "园地名称,备注\n东园,\"", QByteArray("下一行,文字\n").repeated(1000), 3600, "");
         }},
    };
    bool met = true;
    for (const Case &c : cases) {
        if (!c.make(c.path)) {
            std::printf("%s: could not be made\n", c.name);
            return 1;
        }
        const Outcome o = readWhole(c.path);
        const bool refused = !o.message.isEmpty();
        met = met && refused && o.peak < 300;
        std::printf("%-32s %9.1f KiB file: %6.2f s, peak %6.1f MB, %s\n", c.name, QFile(c.path).size() / 1024.0,
                    o.seconds, o.peak, refused ? qPrintable(o.message.left(60)) : "READ WITHOUT A WORD");
        QFile::remove(c.path);
    }
    std::printf("target: every file refused, peak memory under 300 MB: %s\n", met ? "met" : "MISSED");
    return met ? 0 : 2;
}
