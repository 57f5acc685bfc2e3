#pragma once

#include <QDateTime>
#include <QString>

class QWidget;

// Module1 is shared by two folders: src/shell (this header) owns the Enter key and the record IDs, which
// need widgets or the program's clock; src/data/gateway.h owns the gateway (ExecuteSQL, ExecuteCommand).
namespace Module1 {

// When key is Enter (Qt::Key_Return or Qt::Key_Enter), moves the focus of the active window on to the
// next control in tab order, exactly as a Tab key would. Other keys do nothing.
void EnterToTab(int key);

// Makes Enter in the given field move the focus on. In a multi-line field Enter breaks the line first,
// then moves on. A line field consumes the Enter so that it does not also press a dialog button.
void installEnterToTab(QWidget *field);

// A new record ID: the local date and time as yyyyMMddHHmmss followed by a number from 10 to 99.
// Uses the program's clock and random source (see clock.h).
QString NewRecordID();

} // namespace Module1
