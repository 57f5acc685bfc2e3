/*
 * Steps through every user account one at a time and deletes the shown one after a confirmation.
 * The constructor reads all accounts once into m_users. moveTo sets the current row m_row, which
 * is -1 when there are none, and viewData copies that row into two read-only boxes. The delete
 * runs in a transaction that locks the User table, refuses to remove the last administrator,
 * records the deletion in the history and then closes the dialog.
 */
#include "users/frmdeluser.h"

#include "data/database.h"
#include "data/history.h"
#include "shell/session.h"
#include "shell/uiservices.h"
#include "users/userdialogs.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace {
// What the password box shows for an account that has a password: never the stored hash.
const QString PasswordMask = QStringLiteral("******");

// Positions of the fields in the rows of select *, read by number rather than by name.
enum Column { UserId = 0, UserPassword = 1, UserRight = 2 };
} // namespace

frmDelUser::frmDelUser(QWidget *parent)
    : QDialog(parent, UserDialogs::fixedDialogFlags())
    , txtName(new QLineEdit(this))
    , txtPassword(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmDelUser"));
    setWindowTitle(QStringLiteral("删除用户"));

    auto *frame = new QGroupBox(QStringLiteral("用户信息"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto *form = new QFormLayout(frame);
    txtName->setParent(frame);
    txtPassword->setParent(frame);
    txtName->setObjectName(QStringLiteral("txtName"));
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtName->setMaxLength(20);
    UserDialogs::makePasswordBox(txtPassword, 10);
    for (QLineEdit *box : {txtName, txtPassword}) {
        box->setReadOnly(true);
        box->setMinimumWidth(180);
    }
    UserDialogs::addField(form, QStringLiteral("用户名称："), txtName);
    UserDialogs::addField(form, QStringLiteral("用户密码："), txtPassword);

    struct Button {
        const char *name;
        QString caption;
        void (frmDelUser::*handler)();
    };
    const Button buttons[] = {
        {"firstCommand", QStringLiteral("第一条(&F)"), &frmDelUser::firstCommand_Click},
        {"previousCommand", QStringLiteral("上一条(&B)"), &frmDelUser::previousCommand_Click},
        {"nextCommand", QStringLiteral("下一条(&N)"), &frmDelUser::nextCommand_Click},
        {"lastCommand", QStringLiteral("最后一条(&L)"), &frmDelUser::lastCommand_Click},
        {"deleteCommand", QStringLiteral("删除(&D)"), &frmDelUser::deleteCommand_Click},
        {"Command1", QStringLiteral("取消(&C)"), &QDialog::reject},
    };
    auto *grid = new QGridLayout;
    int index = 0;
    for (const Button &b : buttons) {
        auto *button = new QPushButton(b.caption, this);
        button->setObjectName(QString::fromLatin1(b.name));
        UserDialogs::makeNoDefault({button});
        // Cancel's handler is QDialog::reject held as a member pointer of this class; the other
        // buttons call this dialog's moves and delete.
        connect(button, &QPushButton::clicked, this, b.handler);
        // The four moves in the first row, delete and cancel under the last two of them.
        const int row = index < 4 ? 0 : 1;
        // Index 4 (delete) lands in row 1, column 2, and index 5 (cancel) lands in row 1, column
        // 3, under the last two moves.
        const int column = index < 4 ? index : index - 2;
        grid->addWidget(button, row, column);
        ++index;
    }

    UserDialogs::arrange(this, frame, grid);

    // The database's own order: the order in which the accounts were added.
    if (const auto users = Module1::ExecuteSQL(QStringLiteral("select * from \"User\" order by ")
                                               + Database::insertionOrder()))
        m_users = *users;
    // When the read failed or found no accounts, m_users stays empty and moveTo shows blank boxes.
    moveTo(0);
    UserDialogs::centreOnScreen(this);
    findChild<QPushButton *>(QStringLiteral("nextCommand"))->setFocus();
}

void frmDelUser::moveTo(int row)
{
    // With no accounts, any requested row becomes -1 and viewData clears the boxes.
    m_row = m_users.RecordCount() == 0 ? -1 : row;
    viewData();
}

void frmDelUser::viewData()
{
    if (m_row < 0) {
        txtName->clear();
        txtPassword->clear();
        return;
    }
    txtName->setText(m_users.text(m_row, UserId));
    const QVariant stored = m_users.value(m_row, UserPassword);
    // An empty or null stored password leaves the box blank; any other value shows the fixed mask.
    txtPassword->setText(stored.isNull() || stored.toString().isEmpty() ? QString() : PasswordMask);
}

void frmDelUser::firstCommand_Click()
{
    moveTo(0);
}

void frmDelUser::lastCommand_Click()
{
    moveTo(m_users.RecordCount() - 1);
}

void frmDelUser::previousCommand_Click()
{
    // Wraps from the first row to the last: with 5 accounts, row 0 goes to row 4.
    moveTo(m_row > 0 ? m_row - 1 : m_users.RecordCount() - 1);
}

void frmDelUser::nextCommand_Click()
{
    // Wraps from the last row to the first: with 5 accounts, row 4 goes to row 0.
    moveTo(m_row + 1 < m_users.RecordCount() ? m_row + 1 : 0);
}

void frmDelUser::deleteCommand_Click()
{
    if (m_row < 0)
        return;
    // The row is taken before any message box opens, and the deletion works from that row's stored
    // User_ID rather than from the box.
    const int remembered = m_row;
    const QString name = txtName->text();
    if (Ui::message(this, QStringLiteral("是否删除用户  ") + name + QStringLiteral("  ？"), Ui::Icon::None,
                    QMessageBox::Ok | QMessageBox::Cancel, QStringLiteral("删除当前记录"))
        != QMessageBox::Ok) {
        // Answering Cancel closes the whole dialog, not just the question.
        reject();
        return;
    }
    // Number of rows the delete removed; it stays 0 when no account matched the name.
    int removed = 0;
    bool lastAdministrator = false;
    {
        Transaction transaction;
        // Deletions on other computers wait, so that two of them cannot each leave the other's last
        // administrator.
        if (!transaction.isActive() || !Module1::lockForWriting(QStringLiteral("User")))
            return;
        // Without an administrator nobody could manage accounts, back up or restore any more.
        if (m_users.text(remembered, UserRight).trimmed() == AdministratorRight) {
            // Counts the other accounts whose trimmed right is the administrator's, leaving this
            // one out by its User_ID.
            const auto others = Module1::ExecuteSQL(
                QStringLiteral("select count(*) from \"User\" where trim(User_Right) = ? and User_ID <> ?"),
                {AdministratorRight, m_users.text(remembered, UserId)});
            if (!others)
                return; // reported by the gateway
            // A count of 0 means this account is the only administrator, so nothing is deleted and
            // the transaction is never committed.
            lastAdministrator = others->number(0, 0) == 0;
        }
        if (!lastAdministrator
            && (!Module1::ExecuteCommand(QStringLiteral("delete from \"User\" where User_ID = ?"),
                                         {m_users.text(remembered, UserId)}, &removed)
                || (removed > 0
                    && !History::recordAccount(History::Action::Delete, m_users.text(remembered, UserId),
                                               m_users.text(remembered, UserRight).trimmed(), QString(),
                                               session().CurrentUserID, objectName()))
                || !transaction.commit()))
            return; // reported by the gateway; the dialog stays open
    }
    // This message is shown only after the transaction's block has closed.
    if (lastAdministrator) {
        Ui::message(this, QStringLiteral("“%1”是最后一个系统管理员，不能删除！").arg(name), Ui::Icon::Exclamation);
        return;
    }
    // When removed is 0, no row matched the name; the dialog closes either way.
    Ui::message(this, removed > 0 ? QStringLiteral("已经删除。") : QStringLiteral("用户“%1”已经不存在。").arg(name),
                Ui::Icon::Exclamation);
    accept();
}

void frmDelUser::keyPressEvent(QKeyEvent *event)
{
    // Keys that the shared button helper does not take go to the normal dialog handling.
    if (!UserDialogs::pressFocusedButton(this, event))
        QDialog::keyPressEvent(event);
}

void frmDelUser::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double-click on the dialog's background closes it.
    QDialog::mouseDoubleClickEvent(event);
    // The base handling runs first, and then the dialog closes.
    reject();
}
