#include "shell/module1.h"

#include "shell/clock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace Module1 {

namespace {
bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

class EnterToTabFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (!isEnter(key->key()) || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        if (auto *memo = qobject_cast<QPlainTextEdit *>(watched); memo && !memo->isReadOnly())
            memo->textCursor().insertText(QStringLiteral("\n"));
        else if (auto *rich = qobject_cast<QTextEdit *>(watched); rich && !rich->isReadOnly())
            rich->textCursor().insertText(QStringLiteral("\n"));
        EnterToTab(key->key());
        return true;
    }
};
} // namespace

void EnterToTab(int key)
{
    if (!isEnter(key))
        return;
    QWidget *focus = QApplication::focusWidget();
    QWidget *window = focus ? focus->window() : QApplication::activeWindow();
    if (!window)
        return;
    // A Tab sent to the window moves its focus chain on, as the Tab key itself does.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(window, &tab);
}

void installEnterToTab(QWidget *field)
{
    // One filter serves every field; installing it twice on a field has no further effect.
    static EnterToTabFilter *filter = new EnterToTabFilter(QCoreApplication::instance());
    field->installEventFilter(filter);
}

QString NewRecordID()
{
    const QDateTime now = Clock::now();
    return now.toString(QStringLiteral("yyyyMMddHHmmss")) + QString::number(RandomSource::between(10, 99));
}

} // namespace Module1
