#pragma once

#include "plan/reminders.h"

#include <QDialog>

class QLineEdit;
class QTableWidget;
class QPushButton;

// 库存预警设置: every material name bought, with what is left of its purchases, and the threshold below
// which the day's panel tells it is running low; edited in place and saved together by an administrator,
// read by everyone else.
class frmKCYJ : public QDialog {
    Q_OBJECT
public:
    explicit frmKCYJ(QWidget *parent = nullptr);

    enum Column { NameColumn, KindColumn, RemainingColumn, UnitColumn, ThresholdColumn, NoteColumn };
    QTableWidget *grid() const { return gridThresholds; }
    // Checks every threshold (empty: not watched, else a number of at least 0) and stores the rows changed
    // since the window read them, in one transaction; true when stored. A wrong value is told, its cell
    // selected, and nothing is stored.
    bool save();

private:
    void load();

    QList<Reminders::Material> m_loaded; // the rows as read, row by row
    bool m_editable = false;             // administrators set the thresholds; others only read them
    QTableWidget *gridThresholds = nullptr;
    QPushButton *CmdSave = nullptr;
    QPushButton *CmdCancel = nullptr;
};

// 提醒设置: after how many days the last backup is called old (administrators).
class frmTXSZ : public QDialog {
    Q_OBJECT
public:
    explicit frmTXSZ(QWidget *parent = nullptr);
    QLineEdit *txtBackupDays = nullptr;
    bool save();
};
