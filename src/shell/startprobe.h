#pragma once

class QWidget;

// For the start-up benchmark only: with ZEMVAR_MEASURE_START set in the environment, the first time the
// window is painted "shown" is written to standard output and the window is closed (a dialog rejected, as
// with its Cancel button), so that the program then ends as a user would end it. Without the variable
// nothing happens.
namespace StartProbe {
void closeWhenShown(QWidget *window);
}
