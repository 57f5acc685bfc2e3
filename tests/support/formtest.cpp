#include "formtest.h"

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

void FormTest::init()
{
    ui = std::make_unique<FakeUi>();
    db = std::make_unique<TestDatabase>();
}

void FormTest::cleanup()
{
    db.reset();
    ui.reset();
}
