#include "users/frmfirstadmin.h"

#include "data/dates.h"
#include "data/gateway.h"
#include "shell/clock.h"
#include "shell/module1.h"
#include "shell/session.h"
#include "shell/uiservices.h"
#include "users/password.h"
#include "users/userdialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmFirstAdmin::frmFirstAdmin(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , txtName(new QLineEdit(this))
    , txtPassword(new QLineEdit(this))
    , txtConfirm(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmFirstAdmin"));
    setWindowTitle(QStringLiteral("创建系统管理员"));
    txtName->setObjectName(QStringLiteral("txtName"));
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtConfirm->setObjectName(QStringLiteral("txtConfirm"));
    txtName->setMaxLength(6);
    UserDialogs::makePasswordBox(txtPassword, 6);
    UserDialogs::makePasswordBox(txtConfirm, 6);
    for (QLineEdit *field : {txtName, txtPassword, txtConfirm})
        field->setMinimumWidth(160);

    auto *intro = new QLabel(QStringLiteral("这是一个新的数据库，还没有任何用户。\n请创建第一个系统管理员账户。"), this);
    auto *form = new QFormLayout;
    const auto row = [&](const QString &caption, QLineEdit *field) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    row(QStringLiteral("用户名称(&N):"), txtName);
    row(QStringLiteral("用户密码(&P):"), txtPassword);
    row(QStringLiteral("确认密码(&R):"), txtConfirm);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("CmdOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CmdCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &frmFirstAdmin::CmdOK_Click);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Module1::installEnterToTab(txtName);
    Module1::installEnterToTab(txtPassword);
}

void frmFirstAdmin::CmdOK_Click()
{
    const QString name = txtName->text().trimmed();
    if (name.isEmpty()) {
        Ui::message(this, QStringLiteral("用户名称不能为空！"), Ui::Icon::Exclamation);
        txtName->setFocus();
        return;
    }
    if (txtPassword->text().trimmed().isEmpty()) {
        Ui::message(this, QStringLiteral("用户密码不能为空！"), Ui::Icon::Exclamation);
        txtPassword->setFocus();
        return;
    }
    if (txtPassword->text().trimmed() != txtConfirm->text().trimmed()) {
        Ui::message(this, QStringLiteral("两次输入的密码不相符！"), Ui::Icon::Exclamation);
        txtConfirm->clear();
        txtConfirm->setFocus();
        return;
    }
    if (!Module1::ExecuteCommand(
            QStringLiteral("insert into \"User\" (User_ID, User_Password, User_Right, User_Time) values (?, ?, ?, ?)"),
            {name, Password::hash(txtPassword->text()), AdministratorRight, Dates::toText(Clock::now())}))
        return;
    accept();
}
