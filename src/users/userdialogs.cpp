#include "users/userdialogs.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace UserDialogs {

Qt::WindowFlags fixedDialogFlags()
{
    return Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
        | Qt::CustomizeWindowHint;
}

void centreOnScreen(QWidget *dialog)
{
    dialog->adjustSize();
    const QScreen *screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

QLabel *addField(QFormLayout *form, const QString &caption, QWidget *field)
{
    auto *label = new QLabel(caption, field->parentWidget());
    label->setBuddy(field);
    form->addRow(label, field);
    return label;
}

void arrange(QWidget *dialog, QWidget *frame, std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *button : buttons)
        row->addWidget(button);
    arrange(dialog, frame, row);
}

void arrange(QWidget *dialog, QWidget *frame, QLayout *buttons)
{
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void makeNoDefault(std::initializer_list<QPushButton *> buttons)
{
    // An auto-default button would be made the dialog's default when it is shown.
    for (QPushButton *button : buttons)
        button->setAutoDefault(false);
}

bool pressFocusedButton(QWidget *dialog, const QKeyEvent *event)
{
    if ((event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        || (event->modifiers() & ~Qt::KeypadModifier))
        return false;
    auto *button = qobject_cast<QPushButton *>(dialog->focusWidget());
    if (!button || !button->isEnabled())
        return false;
    button->click();
    return true;
}

void makePasswordBox(QLineEdit *box, int maxLength)
{
    box->setMaxLength(maxLength);
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }")); // '*'
}

} // namespace UserDialogs
