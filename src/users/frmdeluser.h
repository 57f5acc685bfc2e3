#pragma once

#include "data/gateway.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// Steps through all accounts in the database's order and deletes the one shown, after a confirmation.
// The account that comes last can never be deleted, nor the only remaining administrator.
class frmDelUser : public QDialog {
    Q_OBJECT
public:
    explicit frmDelUser(QWidget *parent = nullptr);

    void firstCommand_Click();
    void previousCommand_Click();
    void nextCommand_Click();
    void lastCommand_Click();
    void deleteCommand_Click();

    int currentRow() const { return m_row; } // -1 when there is no account at all

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void moveTo(int row);
    void viewData();

    QLineEdit *txtName;
    QLineEdit *txtPassword;
    RecordSet m_users; // every account, read when the dialog opens
    int m_row = -1;    // the account shown
};
