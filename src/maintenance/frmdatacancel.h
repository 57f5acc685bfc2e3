#pragma once

#include "maintenance/maintenancedialog.h"

#include <QList>

class QCheckBox;
class QProgressBar;
class QPushButton;

// "数据初始化": empties the ticked record tables, after a warning, a question and an automatic backup.
// The accounts are not offered.
class frmDataCancel : public MaintenanceDialog {
    Q_OBJECT
public:
    explicit frmDataCancel(QWidget *parent = nullptr);

    void Command1_Click();

private:
    QList<QCheckBox *> m_checks; // Check1 … Check13, in the order of MaintenanceTables::offered()
    QProgressBar *ProgressBar1;
    QPushButton *Command1;
    QPushButton *Command2;
};
