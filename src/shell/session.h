#pragma once

#include "data/kind.h"

class QWidget;

#include <QObject>
#include <QString>
#include <array>

// The values shared between windows for the life of the process, kept in one place.
struct Session {
    // Set by the login: the user name and the right ("系统管理员" or "普通用户").
    QString CurrentUserID;
    QString CurrentUserRight;

    // EntryModeYD … EntryModeSR: 1 the entry form adds records, 2 it modifies the record its SQL selects,
    // 0 after the kind's browse form has closed.
    std::array<int, KindCount> EntryMode{};
    // BrowseOpenYD … BrowseOpenSR: true while the kind's browse form is loaded.
    std::array<bool, KindCount> BrowseOpen{};
    // The SQL of each entry form (frmAddYD.SQL …): the query selecting the record to modify.
    std::array<QString, KindCount> EntrySQL;
    // The SQL of each browse form (frmYDResult.SQL …): the last query of its query bar.
    std::array<QString, KindCount> BrowseSQL;

    int &entryMode(Kind kind) { return EntryMode[indexOf(kind)]; }
    bool &browseOpen(Kind kind) { return BrowseOpen[indexOf(kind)]; }
    QString &entrySQL(Kind kind) { return EntrySQL[indexOf(kind)]; }
    QString &browseSQL(Kind kind) { return BrowseSQL[indexOf(kind)]; }

    // Prepares the opening of the kind's entry form for modifying the record with this ID: mode 2 and the
    // ID (trimmed) in entrySQL(kind).
    void requestModify(Kind kind, const QString &recordId);

    bool isAdministrator() const;

    // Reads the logged-in account again, after the accounts were replaced (a restore): empty while it is
    // there with the right it logged in with, otherwise why the user must log in again. A database that
    // cannot be read says nothing here (the gateway has told why).
    QString accountChange() const;
};

// Asks the program to end the session and show the login window again (the account gone or its right
// changed under it); main() answers it.
class SessionNotices : public QObject {
    Q_OBJECT
public:
    static SessionNotices &instance();
signals:
    void loginRequired();
};

// Tells the user why (a message with the exclamation icon), clears the session and asks for a new login,
// when the logged-in account is no longer as it was; returns whether it did.
bool endSessionIfAccountChanged(QWidget *parent);

// The process's session; reset() gives tests a fresh one.
Session &session();
void resetSession();

inline const QString AdministratorRight = QStringLiteral("系统管理员");
inline const QString OrdinaryRight = QStringLiteral("普通用户");
