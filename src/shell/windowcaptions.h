#pragma once

#include <QString>

// What each window is called on screen, by its object name ("frmHSZ" → "回收站"): the history keeps the
// window a change was made from by its object name, and 修改记录 shows the caption a user knows.
namespace WindowCaptions {

// The caption of the window of that object name; a name the program does not know is shown as it is.
QString caption(const QString &objectName);

} // namespace WindowCaptions
