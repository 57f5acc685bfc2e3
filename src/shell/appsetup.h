#pragma once

class QApplication;
class QFont;

namespace AppSetup {
// Names the application, loads Qt's Chinese translations (so standard buttons read 是/否/确定/取消)
// and sets the fonts.
void configureApplication(QApplication &app);

// "宋体" 9 point: a Song face on this desktop (grids and reports ask for it).
QFont songFont(int pointSize = 9);
} // namespace AppSetup
