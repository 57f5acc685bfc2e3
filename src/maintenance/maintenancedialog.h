#pragma once

#include <QDialog>
#include <initializer_list>

class QPushButton;

// What the maintenance windows share: a fixed frame without minimize and maximize buttons around a client
// area of the design's size (in twips), and no default button: Enter presses only the button that has the
// focus, so that it never starts a backup, a restore or an initialisation by itself.
class MaintenanceDialog : public QDialog {
    Q_OBJECT
public:
    MaintenanceDialog(QWidget *parent, int widthTwips, int heightTwips);

protected:
    // Adds a line below the design's area saying which database the window works on ("数据库：…"), named
    // lblDatabase; the window grows by its height.
    void addDatabaseLine();
    void noDefault(std::initializer_list<QPushButton *> buttons);
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_widthTwips;
    int m_heightTwips;
};
