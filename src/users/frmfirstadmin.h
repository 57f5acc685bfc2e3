#pragma once

#include <QDialog>

class QLineEdit;

// Asked once, when the database has no account yet: the first administrator's name and password (each at
// most 6 characters, the password typed twice). There is no built-in account.
class frmFirstAdmin : public QDialog {
    Q_OBJECT
public:
    explicit frmFirstAdmin(QWidget *parent = nullptr);

    void CmdOK_Click();

private:
    QLineEdit *txtName;
    QLineEdit *txtPassword;
    QLineEdit *txtConfirm;
};
