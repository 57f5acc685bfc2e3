#include "users/frmlogin.h"

#include "data/dates.h"
#include "data/gateway.h"
#include "shell/clock.h"
#include "shell/session.h"
#include "shell/uiservices.h"
#include "users/password.h"
#include "users/userdialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmLogin::frmLogin(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , Combo1(new QComboBox(this))
    , txtPassword(new QLineEdit(this))
    , cmdOK(new QPushButton(QStringLiteral("确定(&O)"), this))
    , cmdCancel(new QPushButton(QStringLiteral("取消(&C)"), this))
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("登录"));

    auto *series = new QLabel(QStringLiteral("岚杉软件园系列软件"), this);
    auto *product = new QLabel(QStringLiteral("岚杉果园管理软件"), this);
    QFont big = product->font();
    big.setPointSize(12);
    big.setBold(true);
    product->setFont(big);
    series->setAlignment(Qt::AlignCenter);
    product->setAlignment(Qt::AlignCenter);

    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(false); // names are picked, never typed
    Combo1->setMinimumWidth(160);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    UserDialogs::makePasswordBox(txtPassword, 8);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdOK->setDefault(true);

    auto *frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto *form = new QFormLayout(frame);
    auto *nameLabel = new QLabel(QStringLiteral("用户名称"), frame);
    auto *passwordLabel = new QLabel(QStringLiteral("用户密码"), frame);
    nameLabel->setBuddy(Combo1);
    passwordLabel->setBuddy(txtPassword);
    form->addRow(nameLabel, Combo1);
    form->addRow(passwordLabel, txtPassword);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(series);
    layout->addWidget(product);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::cmdCancel_Click);

    m_loadTime = Dates::toText(Clock::now());
    loadUsers();
    OK = false;
    m_attempts = 0;
}

void frmLogin::loadUsers()
{
    const auto users = Module1::ExecuteSQL(QStringLiteral("select * from \"User\" order by User_Time desc nulls last, User_ID"));
    if (!users)
        return;
    for (int row = 0; row < users->RecordCount(); ++row)
        Combo1->addItem(users->text(row, 0));
    if (Combo1->count() > 0) {
        Combo1->setCurrentIndex(0);
        txtPassword->setFocus(); // the most recent user is already chosen: the password comes next
    }
}

void frmLogin::cmdOK_Click()
{
    Session &s = session();
    s.CurrentUserID.clear();
    const QString name = Combo1->currentText();
    bool succeeded = false;
    if (name.isEmpty()) {
        Ui::message(this, QStringLiteral("没有这个用户，请重新选择用户名！"), Ui::Icon::Exclamation);
        Combo1->setFocus();
    } else {
        const auto user = Module1::ExecuteSQL(QStringLiteral("select * from \"User\" where User_ID = ?"), {name});
        if (!user)
            return; // reported by the gateway; the attempt is not counted
        if (user->isEmpty()) {
            Ui::message(this, QStringLiteral("没有这个用户，请重新选择用户名!"), Ui::Icon::Exclamation);
            Combo1->setFocus();
        } else if (Password::matches(user->value(0, 1), txtPassword->text())) {
            OK = true;
            s.CurrentUserID = user->text(0, 0);
            s.CurrentUserRight = user->text(0, 2);
            // The login is noted with the moment the login window opened.
            if (!Module1::ExecuteCommand(QStringLiteral("update \"User\" set User_Time = ? where User_ID = ?"),
                                         {m_loadTime.trimmed(), name}))
                return; // reported by the gateway; the window stays open
            succeeded = true;
        } else {
            Ui::message(this, QStringLiteral("输入密码不正确，请重新输入！"), Ui::Icon::Exclamation);
            txtPassword->setFocus();
            txtPassword->clear();
        }
    }
    ++m_attempts;
    if (succeeded)
        accept();
    else if (m_attempts >= 3)
        reject(); // the third failed attempt ends the program
}

void frmLogin::cmdCancel_Click()
{
    OK = false;
    reject();
}
