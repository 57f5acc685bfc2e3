#pragma once

#include <QDialog>
#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;

// Adds user accounts: a name, a password typed twice and a right. Each account is stored with the hash of
// its password and the moment it was created. The dialog stays open for the next account.
class frmAdduser : public QDialog {
    Q_OBJECT
public:
    explicit frmAdduser(QWidget *parent = nullptr);

    // Checks the boxes and adds the account; true when the account was added.
    bool cmdSave_Click();
    // Leaves the dialog, first offering to save unsaved input.
    void cmdExit_Click();

    bool isChanged() const { return m_changed; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::array<QLineEdit *, 3> txtItem{}; // 0 user name, 1 password, 2 confirmation
    QComboBox *Combo1;
    QPushButton *cmdSave;
    QPushButton *cmdExit;
    bool m_changed = false; // text changed in a box since the dialog opened or the last account was added
};
