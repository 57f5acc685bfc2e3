#pragma once

#include <QByteArray>
#include <QString>
#include <Qt>

class QIODevice;
class QTableView;
class QVariant;

// "导出CSV…" for any grid: the visible columns in their on-screen order with their headers, the rows as the
// grid shows them, UTF-8 with a byte-order mark (spreadsheet programs then read Chinese text correctly),
// fields quoted as RFC 4180 asks, numbers without group separators, dates as yyyy-MM-dd, texts that would
// read as formulas made plain text.
namespace Csv {

// A model may answer this role with a cell's plain value (a number, a date or a text) where its display
// text carries a unit or a number format; the export then writes that value instead of the text.
inline constexpr int ValueRole = Qt::UserRole + 0x435;

// The shortcut of the export, in every grid that has it.
inline constexpr auto Shortcut = Qt::CTRL | Qt::Key_E;

// One field's text: numbers in their shortest form, dates as yyyy-MM-dd, anything else as text; a text that
// begins with =, +, -, @, a tab or a carriage return gets an apostrophe in front, so that a spreadsheet
// program shows it rather than running it as a formula. Whether a value is a number is its type's to say,
// never its text's: "-3.5" as text is text.
QString fieldText(const QVariant &value);
// A field quoted when it holds a comma, a quote, a line break or blanks at either end.
QString quoted(const QString &field);
// The whole file for what the view shows: byte-order mark, header line, one line per visible row, CRLF.
QByteArray contents(const QTableView &view);
// The same written to the device line by line, as the rows are read; false when a write failed.
bool write(const QTableView &view, QIODevice &device);

// Writes the bytes to the path beside the target and renames them into place, so that a failure leaves
// any earlier file untouched and no half-written one. Returns an empty text or the failure.
QString writeFile(const QString &path, const QByteArray &bytes);

// Asks for a file through the Ui file dialog, writes it and reports the outcome. Returns whether a file
// was written.
bool exportView(QTableView &view, const QString &suggestedName);

// Gives the view "导出CSV…" in its context menu and the shortcut (active while the view is visible in its
// window). suggestedName names the file the dialog proposes (".csv" is added).
void attach(QTableView *view, const QString &suggestedName);

} // namespace Csv
