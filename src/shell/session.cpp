#include "shell/session.h"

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
