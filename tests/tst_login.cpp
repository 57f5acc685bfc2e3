// The login window: the user list, the password check, the attempts, and the login noted in User_Time.
#include "data/dates.h"
#include "formtest.h"
#include "shell/clock.h"
#include "shell/session.h"
#include "users/frmfirstadmin.h"
#include "users/frmlogin.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class TestLogin : public FormTest {
    Q_OBJECT
private:
    static QComboBox *list(frmLogin &w) { return child<QComboBox>(&w, QStringLiteral("Combo1")); }
    static QLineEdit *password(frmLogin &w) { return box(&w, QStringLiteral("txtPassword")); }
    static void pick(frmLogin &w, const QString &name) { list(w)->setCurrentText(name); }

private slots:

    void windowAsDesigned()
    {
        frmLogin w;
        QCOMPARE(w.windowTitle(), QStringLiteral("登录"));
        QVERIFY(!list(w)->isEditable());
        QCOMPARE(password(w)->echoMode(), QLineEdit::Password);
        QCOMPARE(password(w)->maxLength(), 8);
        auto *ok = w.findChild<QPushButton *>(QStringLiteral("cmdOK"));
        QVERIFY(ok && ok->isDefault());
        QCOMPARE(ok->text(), QStringLiteral("确定(&O)"));
        QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("cmdCancel"))->text(), QStringLiteral("取消(&C)"));
    }

    void listsUsersByLatestLoginFirst()
    {
        db->addUser("old", "1", "普通用户", "2025-01-01 08:00:00");
        db->addUser("newest", "1", "普通用户", "2026-06-01 08:00:00");
        db->addUser("middle", "1", "系统管理员", "2026-01-01 08:00:00");
        frmLogin w;
        QStringList names;
        for (int i = 0; i < list(w)->count(); ++i)
            names << list(w)->itemText(i);
        QCOMPARE(names, (QStringList{"newest", "middle", "old"}));
        QCOMPARE(list(w)->currentText(), QStringLiteral("newest"));
    }

    void emptyTableRefusesThreeTimesThenEnds()
    {
        frmLogin w;
        QCOMPARE(list(w)->count(), 0);
        for (int attempt = 1; attempt <= 3; ++attempt) {
            w.cmdOK_Click();
            QCOMPARE(ui->messages.size(), attempt);
            QCOMPARE(ui->lastMessage().text, QStringLiteral("没有这个用户，请重新选择用户名！"));
            QCOMPARE(ui->lastMessage().icon, Ui::Icon::Exclamation);
            QCOMPARE(w.result(), attempt < 3 ? 0 : int(QDialog::Rejected));
        }
        QVERIFY(!w.OK);
        QVERIFY(session().CurrentUserID.isEmpty());
    }

    void wrongPasswordThreeTimesEndsTheProgram()
    {
        db->addUser("grower", "secret", "普通用户", "2026-01-01 08:00:00");
        frmLogin w;
        w.show();
        for (int attempt = 1; attempt <= 3; ++attempt) {
            password(w)->setText(QStringLiteral("wrong%1").arg(attempt));
            w.cmdOK_Click();
            QCOMPARE(ui->lastMessage().text, QStringLiteral("输入密码不正确，请重新输入！"));
            QCOMPARE(ui->lastMessage().icon, Ui::Icon::Exclamation);
            QVERIFY(password(w)->text().isEmpty());
        }
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QCOMPARE(w.attempts(), 3);
        QVERIFY(!w.OK);
        QCOMPARE(db->rows("select User_Time from \"User\"").value(0).value(0).toString(),
                 QStringLiteral("2026-01-01 08:00:00"));
    }

    void rightPasswordAtTheThirdAttemptLogsIn()
    {
        db->addUser("grower", "secret", "普通用户", "2026-01-01 08:00:00");
        frmLogin w;
        for (const char *typed : {"a", "b", "secret"}) {
            password(w)->setText(QString::fromLatin1(typed));
            w.cmdOK_Click();
        }
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(w.OK);
        QCOMPARE(ui->messages.size(), 2);
        QCOMPARE(session().CurrentUserID, QStringLiteral("grower"));
        QCOMPARE(session().CurrentUserRight, QStringLiteral("普通用户"));
    }

    void passwordComparison_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("same") << "abc" << "abc" << true;
        QTest::newRow("blanks around the stored one") << " abc  " << "abc" << true;
        QTest::newRow("blanks around the typed one") << "abc" << "  abc " << true;
        QTest::newRow("letter case matters") << "abc" << "ABC" << false;
        QTest::newRow("inner blank matters") << "a bc" << "abc" << false;
        QTest::newRow("empty accepts all blanks") << "" << "   " << true;
        QTest::newRow("null never logs in") << QString() << "" << false;
    }
    void passwordComparison()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        db->addUser("u1", stored, "系统管理员", "2026-01-01 08:00:00");
        frmLogin w;
        password(w)->setText(typed);
        w.cmdOK_Click();
        QCOMPARE(w.OK, accepted);
        QCOMPARE(w.result(), accepted ? int(QDialog::Accepted) : 0);
        QCOMPARE(session().CurrentUserID, accepted ? QStringLiteral("u1") : QString());
        if (!accepted)
            QCOMPARE(ui->lastMessage().text, QStringLiteral("输入密码不正确，请重新输入！"));
    }

    void passwordIsNeverStoredInTheClear()
    {
        db->addUser("u1", "abc", "系统管理员", "2026-01-01 08:00:00");
        const QString stored = db->rows("select User_Password from \"User\"").value(0).value(0).toString();
        QVERIFY(stored.startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(!stored.contains(QStringLiteral("abc")));
        // A password column that holds clear text (not a hash) does not let anybody in.
        db->exec("update \"User\" set User_Password = 'abc'");
        frmLogin w;
        password(w)->setText("abc");
        w.cmdOK_Click();
        QVERIFY(!w.OK);
    }

    void userDeletedAfterTheListWasFilled()
    {
        db->addUser("gone", "1", "普通用户", "2026-01-01 08:00:00");
        frmLogin w;
        db->exec("delete from \"User\"");
        password(w)->setText("1");
        w.cmdOK_Click();
        QCOMPARE(ui->lastMessage().text, QStringLiteral("没有这个用户，请重新选择用户名!"));
        QCOMPARE(w.attempts(), 1);
        QVERIFY(!w.OK);
    }

    void loginNotesTheLoadTimeAndComesFirstNextTime()
    {
        db->addUser("early", "1", "普通用户", "2026-03-01 08:00:00");
        db->addUser("late", "2", "普通用户", "2026-04-01 08:00:00");
        Clock::setSource([] { return QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)); });
        frmLogin w;
        Clock::setSource([] { return QDateTime(QDate(2026, 5, 6), QTime(7, 30, 0)); });
        pick(w, "early");
        password(w)->setText("1");
        w.cmdOK_Click();
        QVERIFY(w.OK);
        QCOMPARE(db->rows("select User_Time from \"User\" where User_ID = 'early'").value(0).value(0).toString(),
                 QStringLiteral("2026-05-06 07:08:09"));
        QCOMPARE(db->rows("select User_Time from \"User\" where User_ID = 'late'").value(0).value(0).toString(),
                 QStringLiteral("2026-04-01 08:00:00"));
        frmLogin next;
        QCOMPARE(list(next)->currentText(), QStringLiteral("early"));
    }

    void nameWithAQuoteIsLookedUp()
    {
        db->addUser("o'k", "pw", "普通用户", "2026-01-01 08:00:00");
        frmLogin w;
        password(w)->setText("pw");
        w.cmdOK_Click();
        QVERIFY(w.OK);
        QCOMPARE(session().CurrentUserID, QStringLiteral("o'k"));
        QVERIFY(ui->messages.isEmpty());
    }

    void firstAdministratorIsAskedFor_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << "  " << "abc" << "abc" << "用户名称不能为空！";
        QTest::newRow("no password") << "admin" << " " << " " << "用户密码不能为空！";
        QTest::newRow("not the same twice") << "admin" << "abc" << "abd" << "两次输入的密码不相符！";
        QTest::newRow("accepted, blanks removed") << " admin " << "abc " << " abc" << "";
    }
    void firstAdministratorIsAskedFor()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        frmFirstAdmin first;
        first.findChild<QLineEdit *>(QStringLiteral("txtName"))->setText(name);
        first.findChild<QLineEdit *>(QStringLiteral("txtPassword"))->setText(password);
        first.findChild<QLineEdit *>(QStringLiteral("txtConfirm"))->setText(confirmation);
        first.CmdOK_Click();
        if (!message.isEmpty()) {
            QCOMPARE(ui->lastMessage().text, message);
            QCOMPARE(db->count("User"), 0);
            QCOMPARE(first.result(), 0);
            return;
        }
        QVERIFY(ui->messages.isEmpty());
        QCOMPARE(first.result(), int(QDialog::Accepted));
        const auto rows = db->rows("select * from \"User\"");
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toString(), QStringLiteral("admin"));
        QCOMPARE(rows[0][2].toString(), QStringLiteral("系统管理员"));
        QVERIFY(rows[0][1].toString().startsWith(QStringLiteral("$argon2id$")));
        // The new account logs in with the password typed.
        frmLogin login;
        TestLogin::password(login)->setText(QStringLiteral("abc"));
        login.cmdOK_Click();
        QVERIFY(login.OK);
        QCOMPARE(session().CurrentUserRight, QStringLiteral("系统管理员"));
    }

    void cancelEnds()
    {
        db->addUser("u", "1", "普通用户", "2026-01-01 08:00:00");
        frmLogin w;
        w.findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QVERIFY(!w.OK);
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
