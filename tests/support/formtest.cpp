#include "formtest.h"

#include "shell/frmmain.h"

#include <QAction>
#include <QDialog>
#include "testserver.h"

#include <QTest>

void FormTest::showActive(QWidget *dialog)
{
    dialog->show();
    if (!QTest::qWaitForWindowActive(dialog))
        qFatal("dialog %s not activated", qPrintable(dialog->objectName()));
}

QString FormTest::focusName(QWidget *dialog)
{
    return dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString();
}

FormTest::MenuRun FormTest::runMenuEntry(const QString &entry)
{
    frmMain main;
    MenuRun run;
    ui->onDialog = [&](QDialog *dialog) {
        run.overMainWindow = run.overMainWindow && dialog->parentWidget() == &main;
        return int(QDialog::Rejected);
    };
    main.menuEntry(entry)->trigger();
    ui->onDialog = {};
    run.windows = ui->dialogsRun;
    return run;
}

void FormTest::init()
{
    SKIP_WITHOUT_TEST_ENGINE();
    ui = std::make_unique<FakeUi>();
    db = std::make_unique<TestDatabase>();
}

void FormTest::cleanup()
{
    db.reset();
    ui.reset();
}
