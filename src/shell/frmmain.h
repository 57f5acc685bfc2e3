#pragma once

#include <QHash>
#include <QMainWindow>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QTimer;

// The main window: the menu tree from which every other window opens, gated by the user's right, and the
// status bar with the user, the right, the date and the time.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget *parent = nullptr);

    // A menu entry by its name (AddUser, addfl, result, Exit, …); nullptr for an unknown name.
    QAction *menuEntry(const QString &name) const;
    // Gives a menu entry its command. Each subsystem wires its own entries (see menuwiring.h).
    void setCommand(const QString &name, std::function<void()> command);

    // The folder in which the companion programs are looked for; the program's own folder by default.
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }
    QString programFolder() const { return m_programFolder; }
    // Starts a companion program ("Help.exe", "calc.exe", "果树栽培技术.exe") from the program folder.
    void startCompanion(const QString &fileName);

    QString statusText(int panel) const; // panels 1 to 4

    // The credit line of panel 4 and its tool tip.
    static const QString CreditLine;
    static const QString CreditToolTip;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildStatusBar();
    void applyRights();
    void updateClock();
    QAction *addEntry(QMenu *menu, const QString &name, const QString &caption);

    QHash<QString, std::function<void()>> m_commands;
    QString m_programFolder;
    QLabel *m_panels[4] = {};
    QTimer *m_clockTimer = nullptr;
};
