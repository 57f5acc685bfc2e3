#pragma once

#include <QString>
#include <Qt>
#include <initializer_list>

class QFormLayout;
class QKeyEvent;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// What the three account dialogs share: their window frame, their captioned fields and their password
// boxes.
namespace UserDialogs {

// A fixed dialog border with a title and a close box, without minimize and maximize buttons.
Qt::WindowFlags fixedDialogFlags();

// Sizes the dialog to its layout and places it in the middle of its screen.
void centreOnScreen(QWidget *dialog);

// Adds a row with its caption label; the label is the field's buddy.
QLabel *addField(QFormLayout *form, const QString &caption, QWidget *field);

// Lays the dialog out: the frame above, the buttons below it on the right; the dialog keeps that size.
void arrange(QWidget *dialog, QWidget *frame, std::initializer_list<QPushButton *> buttons);
void arrange(QWidget *dialog, QWidget *frame, QLayout *buttons);

// Buttons that Enter does not press unless they have the focus: the dialog then has no default button.
// Call pressFocusedButton from the dialog's keyPressEvent; it tells whether it took the key.
void makeNoDefault(std::initializer_list<QPushButton *> buttons);
bool pressFocusedButton(QWidget *dialog, const QKeyEvent *event);

// A text box of at most maxLength characters whose input shows as "*".
void makePasswordBox(QLineEdit *box, int maxLength);

} // namespace UserDialogs
