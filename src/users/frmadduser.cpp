#include "users/frmadduser.h"

#include "data/dates.h"
#include "data/gateway.h"
#include "data/history.h"
#include "shell/clock.h"
#include "shell/module1.h"
#include "shell/session.h"
#include "shell/uiservices.h"
#include "users/password.h"
#include "users/userdialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {
// The field names of the three boxes, as the messages name them.
const std::array<QString, 3> FieldNames = {QStringLiteral("用户名称"), QStringLiteral("用户密码"),
                                           QStringLiteral("确认密码")};
} // namespace

frmAdduser::frmAdduser(QWidget *parent)
    : QDialog(parent, UserDialogs::fixedDialogFlags())
    , Combo1(new QComboBox(this))
    , cmdSave(new QPushButton(QStringLiteral("确定(&O)"), this))
    , cmdExit(new QPushButton(QStringLiteral("取消(&C)"), this))
{
    setObjectName(QStringLiteral("frmAdduser"));
    setWindowTitle(QStringLiteral("用户信息"));

    auto *frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto *form = new QFormLayout(frame);
    for (int i = 0; i < 3; ++i) {
        txtItem[i] = new QLineEdit(frame);
        txtItem[i]->setObjectName(QStringLiteral("txtItem(%1)").arg(i));
        txtItem[i]->setMaxLength(6);
        txtItem[i]->setMinimumWidth(160);
        if (i > 0)
            UserDialogs::makePasswordBox(txtItem[i], 6);
        UserDialogs::addField(form, FieldNames[i] + QStringLiteral("："), txtItem[i]);
        Module1::installEnterToTab(txtItem[i]);
        txtItem[i]->installEventFilter(this);
        connect(txtItem[i], &QLineEdit::textChanged, this, [this] { m_changed = true; });
    }

    Combo1->setParent(frame);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert); // a typed right is checked, never added to the list
    Combo1->addItems({AdministratorRight, OrdinaryRight});
    Combo1->setCurrentIndex(-1);
    Combo1->setEditText(QString());
    UserDialogs::addField(form, QStringLiteral("用户权限："), Combo1);

    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    UserDialogs::arrange(this, frame, {cmdSave, cmdExit});
    UserDialogs::makeNoDefault({cmdSave, cmdExit});

    connect(cmdSave, &QPushButton::clicked, this, &frmAdduser::cmdSave_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmAdduser::cmdExit_Click);

    // The boxes top to bottom, then the buttons; the dialog opens on the name.
    const QList<QWidget *> order{txtItem[0], txtItem[1], txtItem[2], Combo1, cmdSave, cmdExit};
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
    txtItem[0]->setFocus();

    setWindowTitle(QStringLiteral("添加") + windowTitle());
    m_changed = false;
    UserDialogs::centreOnScreen(this);
}

bool frmAdduser::cmdSave_Click()
{
    for (int i = 0; i < 3; ++i) {
        if (txtItem[i]->text().trimmed().isEmpty()) {
            Ui::message(this, FieldNames[i] + QStringLiteral("不能为空！"), Ui::Icon::Exclamation);
            txtItem[i]->setFocus();
            return false;
        }
    }
    if (Combo1->currentText().isEmpty()) {
        Ui::message(this, QStringLiteral("用户权限不能为空！"), Ui::Icon::Exclamation);
        Combo1->setFocus();
        return false;
    }
    const QString right = Combo1->currentText().trimmed();
    if (right != AdministratorRight && right != OrdinaryRight) {
        Ui::message(this, QStringLiteral("请在列表中选择用户权限！"), Ui::Icon::Exclamation);
        Combo1->setFocus();
        return false;
    }
    // A password nobody typed twice the same would lock the new account's owner out.
    if (txtItem[1]->text().trimmed() != txtItem[2]->text().trimmed()) {
        Ui::message(this, QStringLiteral("两次输入的密码不相符！"), Ui::Icon::Exclamation);
        txtItem[1]->clear();
        txtItem[2]->clear();
        txtItem[1]->setFocus();
        return false;
    }

    const QString name = txtItem[0]->text().trimmed();
    // User_ID compares without regard to letter case, so "Admin" finds "admin".
    const auto existing = Module1::ExecuteSQL(QStringLiteral("select * from \"User\" where User_ID = ?"), {name});
    if (!existing)
        return false; // reported by the gateway
    if (!existing->isEmpty()) {
        Ui::message(this, QStringLiteral("已经存在此用户的记录！"), Ui::Icon::Exclamation);
        txtItem[0]->setFocus();
        return false;
    }

    {
        // The account and its history entry (without the password) are kept together or not at all.
        Transaction transaction;
        if (!transaction.isActive()
            || !Module1::ExecuteCommand(
                QStringLiteral("insert into \"User\" (User_ID, User_Password, User_Right, User_Time) values (?, ?, ?, ?)"),
                {name, Password::hash(txtItem[1]->text()), right, Dates::toText(Clock::now())})
            || !History::recordAccount(History::Action::Add, name, QString(), right, session().CurrentUserID,
                                       objectName())
            || !transaction.commit())
            return false; // reported by the gateway; the boxes keep their text
    }

    Ui::message(this, QStringLiteral("添加记录成功！"), Ui::Icon::Exclamation);
    for (QLineEdit *box : txtItem)
        box->clear();
    m_changed = false;
    return true;
}

void frmAdduser::cmdExit_Click()
{
    if (m_changed
        && Ui::message(this, QStringLiteral("保存当前记录的变化吗？"), Ui::Icon::Exclamation,
                       QMessageBox::Ok | QMessageBox::Cancel, QStringLiteral("警告"))
               == QMessageBox::Ok
        && !cmdSave_Click())
        return; // a check stopped the save: the dialog stays open with what was typed
    QDialog::reject();
}

void frmAdduser::keyPressEvent(QKeyEvent *event)
{
    // Esc presses the cancel button, with its question; the close box closes at once (QDialog::reject).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdExit->click();
        return;
    }
    if (UserDialogs::pressFocusedButton(this, event))
        return;
    QDialog::keyPressEvent(event);
}

bool frmAdduser::eventFilter(QObject *watched, QEvent *event)
{
    // Entering a box selects its whole text, also when it is entered by a click.
    if (event->type() == QEvent::FocusIn)
        if (auto *box = qobject_cast<QLineEdit *>(watched))
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
    return QDialog::eventFilter(watched, event);
}
