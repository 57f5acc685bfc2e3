#include "shell/session.h"

#include "data/gateway.h"
#include "shell/uiservices.h"

namespace {
Session &instance()
{
    static Session s;
    return s;
}
} // namespace

Session &session()
{
    return instance();
}

void resetSession()
{
    instance() = Session{};
}

bool Session::isAdministrator() const
{
    return CurrentUserRight.trimmed() == AdministratorRight;
}

void Session::requestModify(Kind kind, const QString &recordId)
{
    entryMode(kind) = 2;
    entrySQL(kind) = recordId.trimmed();
}

QString Session::accountChange() const
{
    if (CurrentUserID.isEmpty())
        return {};
    const auto user = Module1::ExecuteSQL(QStringLiteral("select User_Right from \"User\" where User_ID = ?"),
                                          {CurrentUserID});
    if (!user)
        return {};
    if (user->RecordCount() == 0)
        return QStringLiteral("恢复后的数据中没有用户“%1”，请重新登录。").arg(CurrentUserID);
    const QString right = user->text(0, 0).trimmed();
    if (right != CurrentUserRight.trimmed())
        return QStringLiteral("恢复后的数据中，用户“%1”的权限是“%2”，请重新登录。").arg(CurrentUserID, right);
    return {};
}

SessionNotices &SessionNotices::instance()
{
    static SessionNotices notices;
    return notices;
}

bool endSessionIfAccountChanged(QWidget *parent)
{
    const QString change = session().accountChange();
    if (change.isEmpty())
        return false;
    Ui::message(parent, change, Ui::Icon::Exclamation);
    resetSession();
    emit SessionNotices::instance().loginRequired();
    return true;
}
