#pragma once

// What the window tests share: a fresh FakeUi and database for every test function, and finding controls by
// their names.
#include "fakeui.h"
#include "testdatabase.h"

#include <QLineEdit>
#include <QObject>
#include <QStringList>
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

    // What one menu entry of a main window ran modally (by object name), and whether every one of those
    // windows had the main window as its parent. The session's right decides which entries work.
    struct MenuRun {
        QStringList windows;
        bool overMainWindow = true;
    };
    MenuRun runMenuEntry(const QString &entry);

    // Shows a dialog and waits until it is the active window.
    static void showActive(QWidget *dialog);
    // The object name of the control that has the dialog's focus.
    static QString focusName(QWidget *dialog);

    // A test class with more to prepare calls these from its own init() and cleanup().
protected slots:
    void init();
    void cleanup();
};
