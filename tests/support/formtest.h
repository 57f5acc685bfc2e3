#pragma once

// What the window tests share: a fresh FakeUi and database for every test function, and finding controls by
// their names.
#include "fakeui.h"
#include "testdatabase.h"

#include <QLineEdit>
#include <QObject>
#include <QWidget>
#include <memory>

class FormTest : public QObject {
    Q_OBJECT
protected:
    std::unique_ptr<FakeUi> ui;
    std::unique_ptr<TestDatabase> db;

    // A control by its object name; a missing one ends the test program with its name.
    template <typename T>
    static T *child(QObject *parent, const QString &name)
    {
        T *found = parent->findChild<T *>(name);
        if (!found)
            qFatal("no child %s", qPrintable(name));
        return found;
    }
    static QLineEdit *box(QObject *parent, const QString &name) { return child<QLineEdit>(parent, name); }

    // Shows a dialog and waits until it is the active window.
    static void showActive(QWidget *dialog);
    // The object name of the control that has the dialog's focus.
    static QString focusName(QWidget *dialog);

private slots:
    void init();
    void cleanup();
};
