// The account dialogs: adding a user, changing the own password, deleting a user, and the menu entries
// that open them.
#include "data/database.h"
#include "data/dates.h"
#include "formtest.h"
#include "shell/clock.h"
#include "shell/frmmain.h"
#include "shell/session.h"
#include "users/frmadduser.h"
#include "users/frmdeluser.h"
#include "users/frmlogin.h"
#include "users/frmusermod.h"
#include "users/password.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// Admin and Ordinary hold the two right texts the dialogs accept, and some data rows pad them with
// blanks or add a letter to test how rights are matched. CreatedAt is the creation time given to
// seeded accounts; only the account added through the dialog takes its time from the Clock.
const QString Admin = AdministratorRight;
const QString Ordinary = OrdinaryRight;
const QString CreatedAt = QStringLiteral("2024-01-02 03:04:05");
} // namespace

// Each slot drives a real dialog against the FormTest fixture: db is the test database, ui records
// every message box shown and answers from its answers queue, and session() holds the logged-in
// user and right that the dialogs read.
class TestUsers : public FormTest {
    Q_OBJECT
private:

    // An account; a null password is stored as NULL, any other as its hash (an empty text as itself).
    void addAccount(const QString &name, const QString &password, const QString &right)
    {
        // A null password leaves stored as an invalid QVariant, so the insert binds NULL; an empty
        // one goes in unhashed, and only non-empty text is hashed through TestDatabase::hashOf.
        QVariant stored;
        if (!password.isNull())
            stored = password.isEmpty() ? QString() : TestDatabase::hashOf(password);
        // Columns are, in order, ID, password, right and creation time; the add test reads a saved
        // row back by these same positions.
        db->exec(QStringLiteral("insert into \"User\" values (?, ?, ?, ?)"), {name, stored, right, CreatedAt});
    }
    QStringList accountNames()
    {
        QStringList names;
        // Ordering by Database::insertionOrder() lists accounts in the order they were added, not
        // by name, so the expected lists in the delete tests follow the order of the addAccount
        // calls.
        for (const QVariantList &row : db->rows(QStringLiteral("select User_ID from \"User\" order by ") + Database::insertionOrder()))
            names << row[0].toString();
        return names;
    }
    QVariant storedPassword(const QString &name)
    {
        // QList::value returns a default value when there is no row, so a deleted account yields
        // an invalid QVariant instead of failing on an index.
        return db->rows(QStringLiteral("select User_Password from \"User\" where User_ID = ?"), {name})
            .value(0)
            .value(0);
    }
    // Logs in through the real login window; true when it let the user in.
    bool logsIn(const QString &name, const QString &password)
    {
        // The session is cleared first, so a user set earlier by logInAs cannot make the final ID
        // comparison pass on its own.
        resetSession();
        frmLogin login;
        child<QComboBox>(&login, QStringLiteral("Combo1"))->setCurrentText(name);
        box(&login, QStringLiteral("txtPassword"))->setText(password);
        login.cmdOK_Click();
        // Both the dialog's OK flag and the session user must agree; a rejected password leaves at
        // least one of them unset.
        return login.OK && session().CurrentUserID == name;
    }
    void fillAdd(frmAdduser &dialog, const QString &name, const QString &password, const QString &confirm,
                 const QString &right)
    {
        box(&dialog, QStringLiteral("txtItem(0)"))->setText(name);
        box(&dialog, QStringLiteral("txtItem(1)"))->setText(password);
        box(&dialog, QStringLiteral("txtItem(2)"))->setText(confirm);
        // setEditText puts in raw text rather than picking a list entry, so blank-padded or
        // unknown rights reach the save checks as typed.
        child<QComboBox>(&dialog, QStringLiteral("Combo1"))->setEditText(right);
    }
    void logInAs(const QString &name, const QString &right)
    {
        // Sets the session directly, skipping the login window and any password check, so the
        // password dialog and the delete checks see this user as logged in.
        session().CurrentUserID = name;
        session().CurrentUserRight = right;
    }

private slots:

    // ---- the three windows ----

    void windows_data()
    {
        // The title both names the expected caption and chooses, in windows(), which of the three
        // dialogs is built.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("passwordBoxes");
        QTest::newRow("add") << "添加用户信息" << QStringList{"txtItem(1)", "txtItem(2)"};
        QTest::newRow("password") << "修改密码" << QStringList{"txtOld", "Text1(1)", "Text1(2)"};
        QTest::newRow("delete") << "删除用户" << QStringList{"txtPassword"};
    }
    void windows()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, passwordBoxes);
        std::unique_ptr<QDialog> dialog;
        // Dispatches on the title string, so a new data row needs a matching branch here or it
        // falls through to frmDelUser.
        if (title == QStringLiteral("添加用户信息"))
            dialog = std::make_unique<frmAdduser>();
        else if (title == QStringLiteral("修改密码"))
            dialog = std::make_unique<frmUserMod>();
        else
            dialog = std::make_unique<frmDelUser>();
        QCOMPARE(dialog->windowTitle(), title);
        // Neither the minimize hint nor the maximize hint may be set; a dialog with either one
        // fails.
        QVERIFY(!(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

        // Every input has its caption as buddy.
        QSet<QWidget *> labelled;
        // Collects every widget that some label names as its buddy, which gives each input a
        // caption and a mnemonic target.
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (label->buddy())
                labelled << label->buddy();
        for (QWidget *input : dialog->findChildren<QLineEdit *>()) {
            // A QComboBox owns a QLineEdit child for its edit text; that child has no label of its
            // own, so it is skipped and the combo box itself is checked below.
            if (qobject_cast<QComboBox *>(input->parentWidget()))
                continue; // the combo box's own edit line
            QVERIFY2(labelled.contains(input), qPrintable(input->objectName()));
        }
        for (QComboBox *combo : dialog->findChildren<QComboBox *>())
            QVERIFY(labelled.contains(combo));

        for (const QString &name : passwordBoxes) {
            QLineEdit *password = box(dialog.get(), name);
            QCOMPARE(password->echoMode(), QLineEdit::Password);
            // The delete dialog's txtPassword allows 10 characters and every other password box
            // allows 6, which matches the six-character cap on the add dialog's name box.
            QCOMPARE(password->maxLength(), name == QStringLiteral("txtPassword") ? 10 : 6);
        }
    }

    // ---- adding a user ----

    void addChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QStringList>("emptied");
        // The rows follow the order of the save checks: name, password, confirmation, right
        // present, right in the list, passwords equal, name not yet used. "name of blanks" leaves
        // every other box empty and still gets the name message, so the name is checked first and
        // trimmed before the check. "right of blanks" gets the list message rather than the empty
        // one, so the empty-right check does not trim. " ADMIN " collides with the seeded "admin",
        // so names are compared after trimming and without regard to letter case.
        QTest::newRow("no name") << "" << "pw" << "pw" << Ordinary << "用户名称不能为空！" << "txtItem(0)"
                                 << QStringList{};
        QTest::newRow("name of blanks") << "   " << "" << "" << "" << "用户名称不能为空！" << "txtItem(0)"
                                        << QStringList{};
        QTest::newRow("no password") << "bob" << "" << "pw" << Ordinary << "用户密码不能为空！" << "txtItem(1)"
                                     << QStringList{};
        QTest::newRow("confirmation of blanks") << "bob" << "pw" << "  " << Ordinary << "确认密码不能为空！"
                                                << "txtItem(2)" << QStringList{};
        QTest::newRow("no right") << "bob" << "pw" << "pw" << "" << "用户权限不能为空！" << "Combo1"
                                  << QStringList{};
        QTest::newRow("right of blanks") << "bob" << "pw" << "pw" << "  " << "请在列表中选择用户权限！"
                                         << "Combo1" << QStringList{};
        QTest::newRow("unknown right") << "bob" << "pw" << "pw" << "管理员" << "请在列表中选择用户权限！"
                                       << "Combo1" << QStringList{};
        // When the passwords differ, both password boxes are emptied and the focus goes back to
        // the first one, not the confirmation box.
        QTest::newRow("confirmation differs") << "bob" << "pw1" << "pw2" << Ordinary << "两次输入的密码不相符！"
                                              << "txtItem(1)" << QStringList{"txtItem(1)", "txtItem(2)"};
        QTest::newRow("name in other letter case") << " ADMIN " << "pw" << "pw" << Ordinary
                                                   << "已经存在此用户的记录！" << "txtItem(0)" << QStringList{};
    }
    void addChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, right);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(QStringList, emptied);
        // The seeded "admin" account serves the duplicate-name row; the count of 1 checked
        // afterwards shows that no failing row inserted anything.
        addAccount(QStringLiteral("admin"), QStringLiteral("pw"), Admin);

        frmAdduser dialog;
        showActive(&dialog);
        fillAdd(dialog, name, password, confirm, right);
        // cmdSave_Click returns false when a check stops the save, and the dialog stays open
        // showing the one message.
        QVERIFY(!dialog.cmdSave_Click());

        QCOMPARE(ui->messageTexts(), QStringList{message});
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Exclamation);
        QCOMPARE(focusName(&dialog), focus);
        QCOMPARE(db->count(QStringLiteral("User")), 1);
        QVERIFY(dialog.isVisible());
        for (const QString &boxName : emptied)
            QVERIFY(box(&dialog, boxName)->text().isEmpty());
    }

    void addStoresHashAndTheAccountLogsIn()
    {
        addAccount(QStringLiteral("admin"), QStringLiteral("pw"), Admin);
        // A fixed clock makes the creation time predictable: 2024-03-05 09:07:03 must be saved as
        // "2024-03-05 09:07:03", zero-padded in year-month-day hour:minute:second order.
        Clock::setSource([] { return QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)); });
        frmAdduser dialog;
        showActive(&dialog);
        // Every value is blank-padded: " Ann " must be saved as "Ann", " pw12 " must match the
        // confirmation "pw12", and the padded right must be saved as Ordinary, so name, password
        // and right are all trimmed before use.
        fillAdd(dialog, QStringLiteral(" Ann "), QStringLiteral(" pw12 "), QStringLiteral("pw12"),
                QStringLiteral(" 普通用户 "));
        QVERIFY(dialog.isChanged());
        QVERIFY(dialog.cmdSave_Click());

        QCOMPARE(ui->messageTexts(), QStringList{"添加记录成功！"});
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Exclamation);
        const QList<QVariantList> rows =
            db->rows(QStringLiteral("select * from \"User\" where User_ID = 'Ann'"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toString(), QStringLiteral("Ann"));
        const QString stored = rows[0][1].toString();
        // The stored value must be an argon2id encoded hash and must not contain the plain
        // password.
        QVERIFY(stored.startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(!stored.contains(QStringLiteral("pw12")));
        QCOMPARE(rows[0][2].toString(), Ordinary);
        QCOMPARE(rows[0][3].toString(), QStringLiteral("2024-03-05 09:07:03"));
        // The history keeps the new account and its right, never its password or its hash.
        const QList<QVariantList> entries =
            db->rows(QStringLiteral("select hAction, hRecord, hAfter from xgjl where hTable = 'User'"));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0][0].toString(), QStringLiteral("添加"));
        QCOMPARE(entries[0][1].toString(), QStringLiteral("Ann"));
        // The history entry records the added account and its right, and its after-image must hold
        // no hash.
        QVERIFY(entries[0][2].toString().contains(Ordinary));
        QVERIFY(!entries[0][2].toString().contains(QStringLiteral("argon2")));

        // Ready for the next account: boxes empty, nothing unsaved, the right kept.
        for (int i = 0; i < 3; ++i)
            QVERIFY(box(&dialog, QStringLiteral("txtItem(%1)").arg(i))->text().isEmpty());
        QVERIFY(!dialog.isChanged());
        QCOMPARE(child<QComboBox>(&dialog, QStringLiteral("Combo1"))->currentText(), QStringLiteral(" 普通用户 "));
        QVERIFY(dialog.isVisible());

        // Logging in with "pw12" shows that the trimmed password is the one that was hashed.
        QVERIFY(logsIn(QStringLiteral("Ann"), QStringLiteral("pw12")));
        QCOMPARE(session().CurrentUserRight, Ordinary);
    }

    void addPickedRightAndKeyboard()
    {
        frmAdduser dialog;
        showActive(&dialog);
        auto *name = box(&dialog, QStringLiteral("txtItem(0)"));
        // It opens on the name, and Tab goes through the boxes top to bottom, then the buttons.
        QCOMPARE(focusName(&dialog), QStringLiteral("txtItem(0)"));
        // Six Tab presses cover the three boxes, the combo box and both buttons, then wrap back to
        // the name box.
        QStringList tabOrder;
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
            tabOrder << focusName(&dialog);
        }
        QCOMPARE(tabOrder, (QStringList{"txtItem(1)", "txtItem(2)", "Combo1", "cmdSave", "cmdExit", "txtItem(0)"}));
        QTest::keyClicks(name, QStringLiteral("toolongname"));
        // The name box takes at most six characters, so "toolongname" becomes "toolon", and that
        // is the account name checked at the end of the test.
        QCOMPARE(name->text(), QStringLiteral("toolon")); // six characters at most
        // Return in a text box moves the focus to the next box instead of pressing a button.
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(focusName(&dialog), QStringLiteral("txtItem(1)"));
        QTest::keyClicks(dialog.focusWidget(), QStringLiteral("pw"));
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
        QCOMPARE(focusName(&dialog), QStringLiteral("txtItem(2)"));
        QTest::keyClicks(dialog.focusWidget(), QStringLiteral("pw"));

        // Entering a box by a click selects its whole text.
        QTest::mouseClick(name, Qt::LeftButton);
        // QTRY_COMPARE keeps checking while it runs the event loop, so a selection applied after
        // the click returns is still seen.
        QTRY_COMPARE(name->selectedText(), QStringLiteral("toolon"));

        auto *right = child<QComboBox>(&dialog, QStringLiteral("Combo1"));
        QCOMPARE(right->currentText(), QString()); // nothing preselected
        // The list holds exactly two rights, and index 0 is the administrator right, as the saved
        // row at the end of the test shows.
        QCOMPARE(right->count(), 2);
        right->setCurrentIndex(0);
        // No default button: Enter in the list presses nothing, Enter on a button presses that button.
        auto *save = child<QPushButton>(&dialog, QStringLiteral("cmdSave"));
        QVERIFY(!save->isDefault());
        right->setFocus();
        // The save button is not the default, so Return in the combo box must produce no message
        // and no save.
        QTest::keyClick(right, Qt::Key_Return);
        QVERIFY(ui->messages.isEmpty());
        save->setFocus();
        // Return on the focused save button saves "toolon" with password "pw" and the
        // administrator right picked from the list.
        QTest::keyClick(save, Qt::Key_Return);
        QCOMPARE(ui->messageTexts(), QStringList{"添加记录成功！"});
        QCOMPARE(db->rows(QStringLiteral("select User_Right from \"User\" where User_ID = 'toolon'")).value(0).value(0),
                 QVariant(Admin));
    }

    void leaving_data()
    {
        // An empty name means leaving() types nothing at all; otherwise the same text goes into
        // both password boxes.
        QTest::addColumn<QString>("name"); // typed into the dialog; empty: nothing typed
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("byEsc");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("accounts");
        const QString question = QStringLiteral("保存当前记录的变化吗？");
        // For "nothing typed" the queued Ok is never used, because an untouched dialog closes
        // without asking. The other rows answer the save question: Cancel closes without saving,
        // Ok saves, and an Ok whose save fails a check keeps the dialog open.
        QTest::newRow("nothing typed") << "" << "" << int(QMessageBox::Ok) << false << QStringList{} << 0;
        QTest::newRow("typed, cancelled") << "bob" << "pw" << int(QMessageBox::Cancel) << true
                                          << QStringList{question} << 0;
        QTest::newRow("typed, saved") << "bob" << "pw" << int(QMessageBox::Ok) << false
                                      << QStringList{question, "添加记录成功！"} << 1;
        QTest::newRow("typed, save stops at a check") << "bob" << "" << int(QMessageBox::Ok) << true
                                                      << QStringList{question, "用户密码不能为空！"} << 0;
    }
    void leaving()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(int, answer);
        QFETCH(bool, byEsc);
        QFETCH(QStringList, messages);
        QFETCH(int, accounts);
        frmAdduser dialog;
        showActive(&dialog);
        if (!name.isEmpty())
            fillAdd(dialog, name, password, password, Ordinary);
        // The queued answer is taken by the first question the dialog asks, the save-changes
        // question.
        ui->answers.enqueue(QMessageBox::StandardButton(answer));
        if (byEsc)
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape);
        else
            child<QPushButton>(&dialog, QStringLiteral("cmdExit"))->click();

        QCOMPARE(ui->messageTexts(), messages);
        // The first recorded message is the save question, which has the warning title, the
        // exclamation icon and Ok plus Cancel.
        if (!messages.isEmpty()) {
            const FakeUi::Message &asked = ui->messages.first();
            QCOMPARE(asked.title, QStringLiteral("警告"));
            QCOMPARE(asked.icon, Ui::Icon::Exclamation);
            QCOMPARE(asked.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        }
        // A save stopped by a check keeps the dialog open with what was typed.
        const bool stopped = messages.size() == 2 && accounts == 0;
        QCOMPARE(dialog.isVisible(), stopped);
        if (stopped)
            QCOMPARE(box(&dialog, QStringLiteral("txtItem(0)"))->text(), name);
        QCOMPARE(db->count(QStringLiteral("User")), accounts);
    }

    void closeBoxLeavesWithoutQuestion()
    {
        frmAdduser dialog;
        showActive(&dialog);
        fillAdd(dialog, QStringLiteral("bob"), QStringLiteral("pw"), QStringLiteral("pw"), Ordinary);
        // close(), the path of the window's close box, returns true and asks nothing even with
        // unsaved text, unlike Esc and cmdExit.
        QVERIFY(dialog.close());
        QVERIFY(ui->messages.isEmpty());
        QCOMPARE(db->count(QStringLiteral("User")), 0);
    }

    // ---- changing the password ----

    void passwordDialogShowsUserNeverHash()
    {
        addAccount(QStringLiteral("carol"), QStringLiteral("old1"), Ordinary);
        logInAs(QStringLiteral("carol"), Ordinary);
        frmUserMod dialog;
        // The dialog takes the user and right from the session when it is built, shows them in
        // disabled boxes, and no box may show the stored hash.
        QCOMPARE(box(&dialog, QStringLiteral("txtUser"))->text(), QStringLiteral("carol"));
        QCOMPARE(box(&dialog, QStringLiteral("txtRight"))->text(), Ordinary);
        QVERIFY(!box(&dialog, QStringLiteral("txtUser"))->isEnabled());
        QVERIFY(!box(&dialog, QStringLiteral("txtRight"))->isEnabled());
        for (QLineEdit *edit : dialog.findChildren<QLineEdit *>())
            QVERIFY(!edit->text().contains(QStringLiteral("argon")));
        // Here cmdOK is the default button, unlike the add dialog, which has none.
        QVERIFY(child<QPushButton>(&dialog, QStringLiteral("cmdOK"))->isDefault());
    }

    void passwordChecks_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("typedNew");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QStringList>("emptied");
        // "OLD1" is refused, so the old password is compared with its letter case. " old1", with a
        // leading blank, passes that check and stops at the new password instead, so the old
        // password is trimmed. A wrong old password empties only txtOld.
        QTest::newRow("wrong old password") << "old2" << "new1" << "new1" << "旧密码不正确！" << "txtOld"
                                            << QStringList{"txtOld"};
        QTest::newRow("old password in other case") << "OLD1" << "new1" << "new1" << "旧密码不正确！" << "txtOld"
                                                    << QStringList{"txtOld"};
        QTest::newRow("no new password") << " old1" << "" << "new1" << "请输入新密码！" << "Text1(1)"
                                         << QStringList{};
        QTest::newRow("no confirmation") << "old1" << "new1" << "" << "请确认新密码！" << "Text1(2)"
                                         << QStringList{};
        QTest::newRow("confirmation differs") << "old1" << "new1" << "new2" << "两次输入的密码不相符！"
                                              << "Text1(1)" << QStringList{"Text1(1)", "Text1(2)"};
    }
    void passwordChecks()
    {
        QFETCH(QString, old);
        QFETCH(QString, typedNew);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(QStringList, emptied);
        addAccount(QStringLiteral("carol"), QStringLiteral("old1"), Ordinary);
        logInAs(QStringLiteral("carol"), Ordinary);
        // The stored value is kept so that every failing row can show that the account row was not
        // rewritten.
        const QVariant before = storedPassword(QStringLiteral("carol"));

        frmUserMod dialog;
        showActive(&dialog);
        box(&dialog, QStringLiteral("txtOld"))->setText(old);
        box(&dialog, QStringLiteral("Text1(1)"))->setText(typedNew);
        box(&dialog, QStringLiteral("Text1(2)"))->setText(confirm);
        dialog.cmdOK_Click();

        QCOMPARE(ui->messageTexts(), QStringList{message});
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Exclamation);
        QCOMPARE(focusName(&dialog), focus);
        for (const QString &name : emptied)
            QVERIFY(box(&dialog, name)->text().isEmpty());
        QVERIFY(dialog.isVisible());
        QCOMPARE(storedPassword(QStringLiteral("carol")), before);
    }

    void passwordChangeStoresTrimmedNewPassword()
    {
        addAccount(QStringLiteral("carol"), QStringLiteral("old1"), Ordinary);
        // dave has the same old password, and checking his row afterwards shows that only the
        // logged-in account was changed.
        addAccount(QStringLiteral("dave"), QStringLiteral("old1"), Ordinary);
        logInAs(QStringLiteral("carol"), Ordinary);
        frmUserMod dialog;
        showActive(&dialog);
        // The padded " old1 " is accepted and the padded " new9 " matches "new9", so the login
        // afterwards with "new9" proves that the trimmed text was hashed.
        box(&dialog, QStringLiteral("txtOld"))->setText(QStringLiteral(" old1 "));
        box(&dialog, QStringLiteral("Text1(1)"))->setText(QStringLiteral(" new9 "));
        box(&dialog, QStringLiteral("Text1(2)"))->setText(QStringLiteral("new9"));
        dialog.cmdOK_Click();

        QCOMPARE(ui->messageTexts(), QStringList{"密码修改成功！"});
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Exclamation);
        QVERIFY(!dialog.isVisible());
        // A successful change closes the dialog with Accepted; a vanished account closes it with
        // Rejected instead.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!storedPassword(QStringLiteral("carol")).toString().contains(QStringLiteral("new9")));
        QCOMPARE(storedPassword(QStringLiteral("dave")), QVariant(TestDatabase::hashOf(QStringLiteral("old1"))));
        QVERIFY(logsIn(QStringLiteral("carol"), QStringLiteral("new9")));
        // Password::matches against the new stored value shows that the old password no longer
        // opens the account.
        QVERIFY(!Password::matches(storedPassword(QStringLiteral("carol")), QStringLiteral("old1")));
        // Told in the history by its note alone: no hash goes there.
        const QList<QVariantList> entries =
            db->rows(QStringLiteral("select hAction, hRecord, hNote, hBefore || hAfter from xgjl where hTable = 'User'"));
        QCOMPARE(entries.size(), 1);
        // The first three columns must be the action, the account and a note that names the
        // password change.
        QCOMPARE(entries[0].mid(0, 3), (QVariantList{"修改", "carol", "修改密码"}));
        QVERIFY(!entries[0][3].toString().contains(QStringLiteral("argon2")));
    }

    void passwordChangeOfVanishedAccount()
    {
        addAccount(QStringLiteral("carol"), QStringLiteral("old1"), Ordinary);
        addAccount(QStringLiteral("root"), QStringLiteral("old1"), Admin);
        logInAs(QStringLiteral("carol"), Ordinary);
        frmUserMod dialog;
        showActive(&dialog);
        // The account is deleted after the dialog has read it from the session, so the save finds
        // no row to update.
        db->exec(QStringLiteral("delete from \"User\" where User_ID = 'carol'"));
        box(&dialog, QStringLiteral("txtOld"))->setText(QStringLiteral("old1"));
        box(&dialog, QStringLiteral("Text1(1)"))->setText(QStringLiteral("new9"));
        box(&dialog, QStringLiteral("Text1(2)"))->setText(QStringLiteral("new9"));
        dialog.cmdOK_Click();

        QCOMPARE(ui->messages.size(), 1);
        // The only message names the account and says it no longer exists; the other account and
        // its password stay untouched.
        QVERIFY(ui->lastMessage().text.contains(QStringLiteral("carol")));
        QVERIFY(ui->lastMessage().text.contains(QStringLiteral("不存在")));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(accountNames(), QStringList{"root"});
        QCOMPARE(storedPassword(QStringLiteral("root")), QVariant(TestDatabase::hashOf(QStringLiteral("old1"))));
    }

    // ---- deleting a user ----

    void navigation_data()
    {
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<QString>("shown");
        QTest::newRow("opens on the first") << QStringList{} << "A";
        QTest::newRow("next") << QStringList{"nextCommand"} << "B";
        // Three nexts from A go B, C and back to A, and previous from A wraps to C, so both
        // directions wrap around.
        QTest::newRow("next past the last wraps") << QStringList{"nextCommand", "nextCommand", "nextCommand"}
                                                  << "A";
        QTest::newRow("previous from the first wraps") << QStringList{"previousCommand"} << "C";
        QTest::newRow("previous") << QStringList{"lastCommand", "previousCommand"} << "B";
        QTest::newRow("last") << QStringList{"lastCommand"} << "C";
        QTest::newRow("first") << QStringList{"lastCommand", "firstCommand"} << "A";
    }
    void navigation()
    {
        QFETCH(QStringList, presses);
        QFETCH(QString, shown);
        // Added in this order, listed in this order whatever the names or times.
        addAccount(QStringLiteral("C"), QString(), Admin);
        db->exec(QStringLiteral("update \"User\" set User_ID = 'A' where User_ID = 'C'"));
        addAccount(QStringLiteral("B"), QString(), Ordinary);
        addAccount(QStringLiteral("C"), QString(), Ordinary);
        frmDelUser dialog;
        showActive(&dialog);
        // The dialog opens on the first account with the focus on nextCommand.
        QCOMPARE(focusName(&dialog), QStringLiteral("nextCommand"));
        for (const QString &name : presses) {
            // By the keyboard: Enter presses the button that has the focus.
            auto *button = child<QPushButton>(&dialog, name);
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Return);
        }
        QCOMPARE(box(&dialog, QStringLiteral("txtName"))->text(), shown);
    }

    void passwordBoxShowsOnlyWhetherThereIsOne_data()
    {
        // A null QString makes addAccount store NULL, while the empty literal is stored unhashed;
        // neither may produce masked text.
        QTest::addColumn<QString>("password"); // null: no value at all
        QTest::addColumn<bool>("masked");
        QTest::newRow("hashed password") << "pw" << true;
        QTest::newRow("null") << QString() << false;
        QTest::newRow("empty") << QStringLiteral("") << false;
    }
    void passwordBoxShowsOnlyWhetherThereIsOne()
    {
        QFETCH(QString, password);
        QFETCH(bool, masked);
        addAccount(QStringLiteral("A"), password, Admin);
        frmDelUser dialog;
        QLineEdit *shown = box(&dialog, QStringLiteral("txtPassword"));
        // Only an account with a real hash shows text in the box, and that text never contains the
        // hash itself.
        QCOMPARE(shown->text().isEmpty(), !masked);
        QVERIFY(!shown->text().contains(QStringLiteral("argon")));
        QVERIFY(shown->isReadOnly());
        QVERIFY(box(&dialog, QStringLiteral("txtName"))->isReadOnly());
    }

    void deleting_data()
    {
        // Every account is added with an empty password, and loggedIn is put in the session with
        // the administrator right whatever its stored right.
        QTest::addColumn<QStringList>("rights"); // of the accounts u0, u1, … in the database's order
        QTest::addColumn<QString>("loggedIn");
        QTest::addColumn<int>("row");            // the account shown when Delete is pressed
        QTest::addColumn<QString>("message");    // after the confirmation
        QTest::addColumn<QStringList>("remaining");
        QTest::newRow("first row") << QStringList{Admin, Ordinary, Admin} << "u0" << 0 << "已经删除。"
                                   << QStringList{"u1", "u2"};
        QTest::newRow("middle row") << QStringList{Admin, Ordinary, Admin} << "u0" << 1 << "已经删除。"
                                    << QStringList{"u0", "u2"};
        QTest::newRow("last row") << QStringList{Ordinary, Admin, Ordinary} << "u1" << 2 << "已经删除。"
                                  << QStringList{"u0", "u1"};
        QTest::newRow("last row, an administrator with another left")
            << QStringList{Admin, Ordinary, Admin} << "u0" << 2 << "已经删除。" << QStringList{"u0", "u1"};
        // u1 is the only administrator, so deleting it is refused and both accounts remain.
        QTest::newRow("last row, the last administrator")
            << QStringList{Ordinary, Admin} << "u0" << 1 << "“u1”是最后一个系统管理员，不能删除！"
            << QStringList{"u0", "u1"};
        // "last administrator" has the ordinary u1 logged in and still refuses to delete u0, so
        // the rule guards the count of administrators and not only the logged-in user's own
        // account.
        QTest::newRow("only account") << QStringList{Admin} << "u0" << 0 << "“u0”是最后一个系统管理员，不能删除！"
                                      << QStringList{"u0"};
        QTest::newRow("last administrator") << QStringList{Admin, Ordinary} << "u1" << 0
                                            << "“u0”是最后一个系统管理员，不能删除！" << QStringList{"u0", "u1"};
        // u0's blank-padded right counts as administrator, while Admin with an added letter does
        // not, so u0 is the last one and cannot be deleted.
        QTest::newRow("last administrator, right with blanks")
            << QStringList{" 系统管理员 ", Admin + "x", Ordinary} << "u0" << 0
            << "“u0”是最后一个系统管理员，不能删除！" << QStringList{"u0", "u1", "u2"};
        // Admin with a trailing blank counts as a second administrator, so the logged-in u1 may
        // delete itself.
        QTest::newRow("logged-in administrator, another one left")
            << QStringList{Ordinary, Admin, Admin + " "} << "u1" << 1 << "已经删除。" << QStringList{"u0", "u2"};
    }
    void deleting()
    {
        QFETCH(QStringList, rights);
        QFETCH(QString, loggedIn);
        QFETCH(int, row);
        QFETCH(QString, message);
        QFETCH(QStringList, remaining);
        for (int i = 0; i < rights.size(); ++i)
            addAccount(QStringLiteral("u%1").arg(i), QStringLiteral(""), rights[i]);
        logInAs(loggedIn, Admin);
        frmDelUser dialog;
        showActive(&dialog);
        for (int i = 0; i < row; ++i)
            child<QPushButton>(&dialog, QStringLiteral("nextCommand"))->click();
        const QString name = QStringLiteral("u%1").arg(row);
        child<QPushButton>(&dialog, QStringLiteral("deleteCommand"))->click();

        // No answer is queued, and the rows still expect the deletion to go ahead after the
        // confirmation. The question has two spaces on each side of the name, no icon, and Ok plus
        // Cancel.
        QCOMPARE(ui->messageTexts(), (QStringList{"是否删除用户  " + name + "  ？", message}));
        const FakeUi::Message &asked = ui->messages.first();
        QCOMPARE(asked.title, QStringLiteral("删除当前记录"));
        QCOMPARE(asked.icon, Ui::Icon::None);
        QCOMPARE(asked.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(ui->lastMessage().icon, Ui::Icon::Exclamation);
        QCOMPARE(accountNames(), remaining);
        // Whether anything was deleted is worked out from the count: a deletion closes the dialog,
        // while a refusal keeps it open on the same account and row.
        const bool deleted = remaining.size() < rights.size();
        QCOMPARE(dialog.isVisible(), !deleted);
        if (!deleted) {
            QCOMPARE(box(&dialog, QStringLiteral("txtName"))->text(), name);
            QCOMPARE(dialog.currentRow(), row);
        }
    }

    void cancelledConfirmationCloses()
    {
        addAccount(QStringLiteral("A"), QStringLiteral(""), Admin);
        addAccount(QStringLiteral("B"), QStringLiteral(""), Admin);
        frmDelUser dialog;
        showActive(&dialog);
        // Cancelling the confirmation shows nothing more, deletes nothing and still closes the
        // dialog.
        ui->answers.enqueue(QMessageBox::Cancel);
        child<QPushButton>(&dialog, QStringLiteral("deleteCommand"))->click();
        QCOMPARE(ui->messages.size(), 1);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(accountNames(), (QStringList{"A", "B"}));
    }

    void deletingVanishedAccountSaysSo()
    {
        addAccount(QStringLiteral("A"), QStringLiteral(""), Ordinary);
        addAccount(QStringLiteral("B"), QStringLiteral(""), Admin);
        frmDelUser dialog;
        showActive(&dialog);
        // A is deleted behind the open dialog, so the delete attempt finds no row. The second
        // message says the account is gone, and the dialog closes.
        db->exec(QStringLiteral("delete from \"User\" where User_ID = 'A'"));
        child<QPushButton>(&dialog, QStringLiteral("deleteCommand"))->click();
        QCOMPARE(ui->messageTexts().value(1), QStringLiteral("用户“A”已经不存在。"));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(accountNames(), QStringList{"B"});
    }

    // ---- the menu entries ----

    void menuEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("AddUser") << "AddUser" << "frmAdduser";
        QTest::newRow("chpwd") << "chpwd" << "frmUserMod";
        QTest::newRow("deluser") << "deluser" << "frmDelUser";
    }
    void menuEntries()
    {
        QFETCH(QString, entry);
        QFETCH(QString, dialog);
        // The root administrator exists and is logged in before the menu runs, so each entry may
        // open its dialog.
        addAccount(QStringLiteral("root"), QStringLiteral(""), Admin);
        logInAs(QStringLiteral("root"), Admin);
        // The entry must open exactly the named dialog class, shown over the main window.
        const MenuRun run = runMenuEntry(entry);
        QCOMPARE(run.windows, QStringList{dialog});
        QVERIFY(run.overMainWindow);
    }
};

// QTEST_MAIN builds the application object and runs each private slot in turn, running the _data
// rows before their test.
QTEST_MAIN(TestUsers)
#include "tst_users.moc"
