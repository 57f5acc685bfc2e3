#include "users/frmusermod.h"

#include "data/gateway.h"
#include "data/history.h"
#include "shell/module1.h"
#include "shell/session.h"
#include "shell/uiservices.h"
#include "users/password.h"
#include "users/userdialogs.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

frmUserMod::frmUserMod(QWidget *parent)
    : QDialog(parent, UserDialogs::fixedDialogFlags())
    , cmdOK(new QPushButton(QStringLiteral("确定(&O)"), this))
    , cmdCancel(new QPushButton(QStringLiteral("取消(&C)"), this))
{
    setObjectName(QStringLiteral("frmUserMod"));
    setWindowTitle(QStringLiteral("修改密码"));

    auto *frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto *form = new QFormLayout(frame);
    const auto box = [frame](const QString &name) {
        auto *b = new QLineEdit(frame);
        b->setObjectName(name);
        b->setMinimumWidth(160);
        return b;
    };
    txtUser = box(QStringLiteral("txtUser"));
    txtOld = box(QStringLiteral("txtOld"));
    Text1[1] = box(QStringLiteral("Text1(1)"));
    Text1[2] = box(QStringLiteral("Text1(2)"));
    txtRight = box(QStringLiteral("txtRight"));
    txtUser->setEnabled(false);
    txtRight->setEnabled(false);
    for (QLineEdit *password : {txtOld, Text1[1], Text1[2]}) {
        UserDialogs::makePasswordBox(password, 6);
        Module1::installEnterToTab(password);
    }
    UserDialogs::addField(form, QStringLiteral("用户名称："), txtUser);
    UserDialogs::addField(form, QStringLiteral("旧 密 码："), txtOld);
    UserDialogs::addField(form, QStringLiteral("新 密 码："), Text1[1]);
    UserDialogs::addField(form, QStringLiteral("确认密码："), Text1[2]);
    UserDialogs::addField(form, QStringLiteral("用户权限："), txtRight);

    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdOK->setDefault(true);
    UserDialogs::arrange(this, frame, {cmdOK, cmdCancel});

    connect(cmdOK, &QPushButton::clicked, this, &frmUserMod::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmUserMod::cmdCancel_Click);

    loadUser();
    UserDialogs::centreOnScreen(this);
    txtOld->setFocus();
}

void frmUserMod::loadUser()
{
    const auto user = Module1::ExecuteSQL(QStringLiteral("select * from \"User\" where User_ID = ?"),
                                          {session().CurrentUserID});
    if (!user || user->isEmpty())
        return;
    txtUser->setText(user->text(0, 0));
    txtRight->setText(user->text(0, 2));
    m_storedPassword = user->value(0, 1);
}

void frmUserMod::cmdOK_Click()
{
    if (!Password::matches(m_storedPassword, txtOld->text())) {
        Ui::message(this, QStringLiteral("旧密码不正确！"), Ui::Icon::Exclamation);
        txtOld->clear();
        txtOld->setFocus();
        return;
    }
    if (Text1[1]->text().isEmpty()) {
        Ui::message(this, QStringLiteral("请输入新密码！"), Ui::Icon::Exclamation);
        Text1[1]->setFocus();
        return;
    }
    if (Text1[2]->text().isEmpty()) {
        Ui::message(this, QStringLiteral("请确认新密码！"), Ui::Icon::Exclamation);
        Text1[2]->setFocus();
        return;
    }
    if (Text1[1]->text().trimmed() != Text1[2]->text().trimmed()) {
        Ui::message(this, QStringLiteral("两次输入的密码不相符！"), Ui::Icon::Exclamation);
        Text1[1]->clear();
        Text1[2]->clear();
        Text1[1]->setFocus();
        return;
    }

    // The hash is made of the password without the blanks around it, as the login compares it.
    int changed = 0;
    {
        Transaction transaction;
        const QString right = session().CurrentUserRight.trimmed();
        if (!transaction.isActive()
            || !Module1::ExecuteCommand(QStringLiteral("update \"User\" set User_Password = ? where User_ID = ?"),
                                        {Password::hash(Text1[1]->text()), session().CurrentUserID}, &changed)
            || (changed > 0
                && !History::recordAccount(History::Action::Modify, session().CurrentUserID, right, right,
                                           session().CurrentUserID, objectName(), QStringLiteral("修改密码")))
            || !transaction.commit())
            return; // reported by the gateway; the dialog stays open
    }
    if (changed == 0) {
        Ui::message(this, QStringLiteral("用户“%1”已经不存在，密码没有修改。").arg(session().CurrentUserID),
                    Ui::Icon::Exclamation);
        reject();
        return;
    }
    Ui::message(this, QStringLiteral("密码修改成功！"), Ui::Icon::Exclamation);
    accept();
}

void frmUserMod::cmdCancel_Click()
{
    reject();
}
