#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

// The login window: the known users, most recent login first; the chosen user's password is checked, the
// login noted in the user's row, and the session's user and right set. Three failed attempts, or Cancel,
// end the program (the dialog is rejected and the caller ends).
class frmLogin : public QDialog {
    Q_OBJECT
public:
    explicit frmLogin(QWidget *parent = nullptr);

    bool OK = false; // true once a login has succeeded
    int attempts() const { return m_attempts; }
    QString loadTime() const { return m_loadTime; }

    void cmdOK_Click();
    void cmdCancel_Click();

private:
    void loadUsers();

    QComboBox *Combo1;
    QLineEdit *txtPassword;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;
    int m_attempts = 0;
    QString m_loadTime;
};
