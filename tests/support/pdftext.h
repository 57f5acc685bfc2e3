#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

// Reading a PDF back as a person would see it, through poppler's pdftotext. Texts are NFKC-normalised,
// since CJK glyphs can come back as their compatibility forms (金 as ⾦).
namespace PdfText {

// The text of each page in layout order, every line with its runs of blanks made one and empty lines
// dropped.
QList<QStringList> pages(const QString &pdfPath);

// The pages joined into one text, each page led by a line "[page N]".
QString joined(const QList<QStringList> &pages);

// Every word of every page with its box in points (origin at the page's top-left corner).
struct Word {
    int page;
    QString text;
    QRectF box;
};
QList<Word> words(const QString &pdfPath);

} // namespace PdfText
