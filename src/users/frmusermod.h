#pragma once

#include <QDialog>
#include <QVariant>
#include <array>

class QLineEdit;
class QPushButton;

// Lets the logged-in user change the own password: the old password is checked against the stored hash,
// the new one is typed twice and stored as a hash.
class frmUserMod : public QDialog {
    Q_OBJECT
public:
    explicit frmUserMod(QWidget *parent = nullptr);

    void cmdOK_Click();
    void cmdCancel_Click();

private:
    void loadUser();

    QLineEdit *txtUser;
    QLineEdit *txtOld;
    std::array<QLineEdit *, 3> Text1{}; // 1 new password, 2 confirmation; 0 is not used
    QLineEdit *txtRight;
    QPushButton *cmdOK;
    QPushButton *cmdCancel;
    QVariant m_storedPassword; // the hash read when the dialog opened; never shown
};
