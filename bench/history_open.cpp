// Opening 修改记录 on 100,000 history entries, all within its default range of the last 30 days, each with
// a whole row before and after: the window reads its first page along the (hTime, hID) index. Prints the
// fastest of five openings (built, filled and painted once); the target is under 0.3 s, and the program
// exits 2 when it is missed. Then the same with an account filter that only one entry in a hundred meets.
#include "benchtiming.h"
#include "data/database.h"
#include "data/gateway.h"
#include "data/history.h"
#include "data/kinds.h"
#include "fakeui.h"
#include "maintenance/frmxgjl.h"
#include "shell/appsetup.h"
#include "shell/session.h"

#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int Entries = 100000;

bool fill()
{
    const QDateTime start = QDateTime::currentDateTime().addDays(-29);
    const QString insert = QStringLiteral("insert into xgjl (hID, hTime, hUser, hAction, hTable, hRecord, hWindow, "
                                          "hBefore, hAfter, hNote) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Transaction transaction;
    for (int i = 0; i < Entries; ++i) {
        const QDateTime time = start.addSecs(i * 25);
        const QString id = time.toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0'));
        const QVariantMap before{{"srid", id}, {"srydName", "东园"}, {"srname", "苹果"}, {"srje", 100.0 + i},
                                 {"srdate", "2024-09-01"}, {"srmemo", "头茬"}};
        QVariantMap after = before;
        after["srje"] = 200.0 + i;
        if (!Module1::ExecuteCommand(insert, {id, time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                              i % 100 == 0 ? QStringLiteral("老李") : QStringLiteral("管理员"),
                                              History::Action::Modify, QStringLiteral("srb"), QStringLiteral("R%1").arg(i),
                                              QStringLiteral("frmAddSR"), History::toJson(before), History::toJson(after),
                                              QString()}))
            return false;
    }
    return transaction.commit();
}

double opening(const QString &user, int *rows)
{
    return best(5, [&] {
        frmXGJL window;
        if (!user.isEmpty()) {
            window.cboUser->setCurrentText(user);
            window.query();
        }
        window.show();
        window.grab();
        *rows = window.grdHistory->model()->rowCount();
    });
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppSetup::configureApplication(app);
    FakeUi ui; // any message would be recorded and printed, not shown

    QTemporaryDir dir;
    if (!Database::open(dir.filePath(QStringLiteral("Duzudo.db"))).ok || !fill())
        return 1;
    session().CurrentUserID = QStringLiteral("管理员");
    session().CurrentUserRight = AdministratorRight;

    int rows = 0;
    const double all = opening({}, &rows);
    std::printf("修改记录 on %d entries, first page of %d rows: %.1f ms\n", Entries, rows, all);
    const double filtered = opening(QStringLiteral("老李"), &rows);
    std::printf("  filtered by an account with one entry in a hundred, %d rows: %.1f ms\n", rows, filtered);
    for (const QString &text : ui.messageTexts())
        std::printf("message: %s\n", qPrintable(text));
    Database::close();
    return all < 300 && filtered < 300 ? 0 : 2;
}
